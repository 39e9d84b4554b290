/*
 * Tests the terminal view of polled variables as text: what is on each row, how elements fall into
 * columns and pages, and how keys move through them. Most tests build a PollView, feed it events
 * such as a finished pass, an exchange or a link loss, then have LayOutView turn it into lines for
 * a given screen size and set of controls. Position, trends and the time shown come in through
 * ViewControls, so one view can be laid out many times without new events. The last tests cover
 * key decoding, a timeline of single exchanges, and ApplyPass, which turns a pass record into
 * reports per variable.
 */
#include "tools/host/presentation/pass_outcome.h"
#include "tools/host/presentation/poll_view.h"
#include "tools/host/presentation/terminal_view.h"
#include "tools/host/presentation/view_keys.h"

#include "dvp_driver.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/line/status_codes.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dvphost {
namespace {

// The view's rows: the link, what the line does now, the last pass, then the stations.
constexpr int kPassRow = 2;
// The body runs from here to the row before the last, which holds the page number and the keys. A
// 24-row screen thus has 20 body rows, and a 5-row screen has one.
constexpr int kBodyRow = 3;

Variable Parsed(const QString &text, const QString &label = QString())
{
    // EXPECT rather than ASSERT, as ASSERT returns without a value and can't be used in a function
    // that returns one. A text that does not parse is reported, and the test goes on with the
    // variable as it stands.
    Variable variable;
    QString error;
    EXPECT_TRUE(ParseVariable(text, variable, error)) << error.toStdString();
    variable.label = label;
    return variable;
}

// A page of every kind on stations 1 to 3: 30 variables, 69 elements.
QList<Variable> Page()
{
    QList<Variable> page;
    // Each station adds 10 variables and 23 elements: 8 for M0:8, 4 each for D10:4 and X0:4, and
    // one each for D200, CV200 and the five tags. The tests below rely on these numbers: elements
    // 0, 23 and 46 start a station, and variables 20 to 29 belong to station 3.
    for (int station = 1; station <= 3; ++station) {
        const QString at = QString("@%1").arg(station);
        page << Parsed("M0:8" + at, QString("alarms%1").arg(station))
             << Parsed("D200/f32" + at, QString("speed%1").arg(station)) << Parsed("CV200" + at)
             << Parsed("D10:4/i16" + at) << Parsed("X0:4" + at);
        for (int i = 0; i < 5; ++i)
            page << Parsed(QString("D%1/u16%2").arg(100 + i).arg(at),
                           QString("tag_%1_%2").arg(station).arg(i));
    }
    return page;
}

// Builds a pass in which every variable was read well and all its elements hold the same value. A
// one-bit element gets the lowest bit: 7 gives 1 and 10 gives 0.
PassReport PassOf(const QList<Variable> &page, qint64 value, int pass = 1)
{
    PassReport report;
    report.pass = pass;
    report.time = QDateTime::currentDateTime();
    for (const Variable &variable : page) {
        VariableReport one;
        one.variable = variable;
        one.outcome = VariableReport::Values;
        one.values.fill(ElementWidth(variable) == 1 ? value & 1 : value, variable.count);
        report.variables.append(one);
    }
    return report;
}

ReportStyle MultiStation()
{
    ReportStyle style;
    style.multiStation = true;
    return style;
}

PollView ViewOf(const QList<Variable> &page)
{
    return PollView(page, MultiStation(), "127.0.0.1:5020", QDateTime());
}

// Every element name on every page, with where it stands.
QMap<QString, QPair<int, int>> Places(const PollView &view, const ScreenSize &size,
                                      const ViewControls &controls, int &pages)
{
    // The first layout tells where each page starts; each page is then laid out again from its
    // start. The place is page * 1000 + row with the column, so row 4 of the second page is 1004
    // and two maps compare equal when nothing has moved.
    QMap<QString, QPair<int, int>> places;
    static const QRegularExpression name(QStringLiteral("[a-z_0-9]+(\\[\\d+\\])?|[A-Z]+\\d+@\\d"));
    ViewControls paged = controls;
    const QVector<int> starts = LayOutView(view, size, paged).pageStarts;
    pages = int(starts.size());
    for (int page = 0; page < pages; ++page) {
        paged.firstElement = starts.at(page);
        const ViewScreen screen = LayOutView(view, size, paged);
        EXPECT_EQ(screen.page, page);
        EXPECT_EQ(screen.lines.size(), size.rows);
        for (int row = kBodyRow; row < int(screen.lines.size()) - 1; ++row) {
            const QString &line = screen.lines.at(row);
            EXPECT_LE(line.size(), size.columns) << line.toStdString();
            if (line.isEmpty() || line.startsWith(QLatin1String("station ")))
                continue;
            // Cells are parted at two or more spaces before a letter. A value starts with a digit
            // or a minus, and one space stands before a mark, so both stay with their name.
            for (const QString &cell : line.split(QRegularExpression("  +(?=[a-zA-Z])"))) {
                const QString cellName = name.match(cell.trimmed()).captured(0);
                // An element met a second time, on this page or an earlier one, fails here; the
                // callers compare the size of the map to find missing ones.
                EXPECT_FALSE(places.contains(cellName)) << cellName.toStdString();
                places.insert(cellName, {page * 1000 + row, int(line.indexOf(cell))});
            }
        }
    }
    return places;
}

// The element names of a screen's body in reading order: down each column,
// then the next.
QStringList ReadingOrder(const QStringList &lines, int cellWidth)
{
    // Names are gathered under the column at which their cell starts. cellWidth must be the exact
    // distance between two cells, or names are cut and land in wrong columns.
    QMap<int, QStringList> columns;
    for (int row = kBodyRow; row < int(lines.size()) - 1; ++row) {
        const QString &line = lines.at(row);
        if (line.startsWith(QLatin1String("station ")))
            continue;
        for (int at = 0; at < line.size(); at += cellWidth) {
            const QString name =
                line.mid(at, cellWidth).section(' ', 0, 0, QString::SectionSkipEmpty);
            if (!name.isEmpty())
                columns[at].append(name);
        }
    }
    QStringList order;
    // QMap goes through its keys in ascending order, so the columns follow from left to right.
    for (const QStringList &column : columns)
        order += column;
    return order;
}

TEST(LiveViewTest, EveryElementIsOnSomePageAtEverySizeAndTheHeaderStays)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    // The page counts are upper bounds. For 8 rows, 4 are left for the body and a heading takes
    // one: with 3 elements a page in a single column, 23 elements need 8 pages, or 24 for three
    // stations. With 5 rows each element may need its own page, hence 69.
    const struct {
        ScreenSize size;
        int pages;
    } cases[] = {{{24, 80}, 2}, {{30, 100}, 2}, {{50, 200}, 1}, {{8, 40}, 24}, {{5, 40}, 69}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.columns);
        int pages = 0;
        const auto places = Places(view, c.size, ViewControls{}, pages);
        EXPECT_EQ(places.size(), 69);
        EXPECT_LE(pages, c.pages);
        const ViewScreen first = LayOutView(view, c.size, ViewControls{});
        EXPECT_TRUE(first.lines.at(0).startsWith("127.0.0.1:5020  link up"));
        EXPECT_TRUE(first.lines.at(kPassRow).startsWith("pass 1 ended"));
        // A body of one row has no room for a heading.
        EXPECT_EQ(first.lines.at(kBodyRow).startsWith("station 1  on scan"), c.size.rows > 5);
        EXPECT_TRUE(first.lines.last().startsWith(pages > 1 ? "page 1/" : "q: quit"))
            << first.lines.last().toStdString();
    }
    // Wider screens take more columns: 200 columns hold it all in few rows.
    const ViewScreen wide = LayOutView(view, {50, 200}, ViewControls{});
    // An empty row 22 leaves rows 3 to 21 for everything: three headings and 16 rows of elements.
    // Four columns would need 6 rows a station, 18 in all, so at least five columns are used.
    EXPECT_TRUE(wide.lines.at(22).isEmpty());
}

TEST(LiveViewTest, APageReadsDownItsColumnsAndTheNextPageGoesOnFromThere)
{
    QList<Variable> page;
    // Names of equal length, with leading zeros, so that each begins with w0 and the start of the
    // second column can be found by that text.
    for (int i = 0; i < 100; ++i)
        page << Parsed(QString("D%1").arg(i), QString("w%1").arg(i, 3, 10, QLatin1Char('0')));
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 5));
    const ScreenSize size{24, 80};
    const ViewScreen first = LayOutView(view, size, ViewControls{});
    ASSERT_GE(first.pages, 2);
    // The search starts at 1 to pass over the name at the left edge; the next w0 on the row is the
    // head of the second column, and its position is the cell width. The row above holds the
    // station heading.
    const int cellWidth = int(first.lines.at(kBodyRow + 1).indexOf("w0", 1));
    ASSERT_GT(cellWidth, 0) << first.lines.at(kBodyRow + 1).toStdString();
    QStringList shown;
    // The pages are joined in order and must give w000 to w099 without a gap or a repeat, which
    // also proves that a page starts where the one before it ended.
    for (const int start : first.pageStarts) {
        ViewControls controls;
        controls.firstElement = start;
        shown += ReadingOrder(LayOutView(view, size, controls).lines, cellWidth);
    }
    QStringList expected;
    for (int i = 0; i < 100; ++i)
        expected << QString("w%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(first.lines.at(kBodyRow).startsWith("station "));
    ViewControls second;
    second.firstElement = first.pageStarts.at(1);
    EXPECT_TRUE(LayOutView(view, size, second).lines.at(kBodyRow).contains("(continued)"));
}

// A view of one station with an element failed by every kind of fault, and
// its twin with every value good: each mark fits its column, so that the
// cells stand where they stood.
TEST(LiveViewTest, EveryMarkFitsItsColumn)
{
    QList<Variable> page;
    for (int i = 0; i < 40; ++i)
        page << Parsed(QString("D%1").arg(i), QString("tag%1").arg(i));
    PollView good = ViewOf(page);
    good.notePass(PassOf(page, 1234));
    // The failed view gets a good pass first, so that each element has a last good value, 1234, to
    // show beside its mark.
    PollView failed = ViewOf(page);
    failed.notePass(PassOf(page, 1234));
    PassReport pass = PassOf(page, 1234, 2);
    QStringList marks;
    QList<ReplyFault::Kind> readFaults;
    // Goes through the enum by number, so a fault kind added between None and NoCrLf is tested
    // without a change here. Faults that concern replies to writes are left out, as a poll reads.
    for (int kind = ReplyFault::None; kind <= ReplyFault::NoCrLf; ++kind) {
        if (!IsWriteReplyFault(ReplyFault::Kind(kind)))
            readFaults.append(ReplyFault::Kind(kind));
    }
    for (int i = 0; i < int(pass.variables.size()); ++i) {
        ReplyFault fault;
        // With fewer kinds than the 40 variables the list starts over. The first variable is
        // marked stale instead and does not use its kind.
        fault.kind = readFaults.at(i % int(readFaults.size()));
        VariableReport &report = pass.variables[i];
        if (i == 0)
            report.outcome = VariableReport::Stale;
        else
            MarkFailed(report, StatusNothingReceived + 1, fault);
        marks << FailureMark(report);
        ASSERT_LE(marks.last().size(), WidestMark()) << marks.last().toStdString();
    }
    failed.notePass(pass);
    for (const ScreenSize size : {ScreenSize{24, 80}, ScreenSize{30, 100}, ScreenSize{50, 200}}) {
        SCOPED_TRACE(size.columns);
        const QStringList before = LayOutView(good, size, ViewControls{}).lines;
        const QStringList after = LayOutView(failed, size, ViewControls{}).lines;
        const QString all = after.join('\n');
        // Limited to the first 20 elements, since a small screen need not show all 40 on its first
        // page. The pattern wants the old value, one space, the whole mark, then a space or the
        // end of the line.
        for (int i = 0; i < int(marks.size()) && i < 20; ++i) {
            EXPECT_TRUE(all.contains(QRegularExpression(
                QString("tag%1 +1234 %2( |$)").arg(i).arg(QRegularExpression::escape(marks.at(i))),
                QRegularExpression::MultilineOption)))
                << marks.at(i).toStdString() << "\n"
                << all.toStdString();
        }
        for (int row = kBodyRow + 1; row < int(before.size()) - 1; ++row) {
            // Finds each cell of the good view that does not start at the left edge and expects a
            // name at the same spot in the failed view. A mark wider than its column would push
            // the cells to its right out of place.
            for (int at = 0; (at = int(before.at(row).indexOf("tag", at + 1))) > 0;)
                EXPECT_EQ(after.at(row).mid(at, 3), "tag") << after.at(row).toStdString();
        }
    }
}

TEST(LiveViewTest, ColumnsLineUpAcrossStations)
{
    // Station 2 has the longest name and station 1 only short ones. The second cells, b and c,
    // must still start at the same column, so the width has to come from the elements of both
    // stations and not from each station alone.
    const QList<Variable> page{Parsed("D0@1", "a"), Parsed("D1@1", "b"),
                               Parsed("D0@2", "a_much_longer_name"), Parsed("D1@2", "c"),
                               Parsed("M0@2", "run")};
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 1));
    const QStringList lines = LayOutView(view, {20, 120}, ViewControls{}).lines;
    EXPECT_EQ(lines.at(kBodyRow).left(9), "station 1");
    EXPECT_EQ(lines.at(kBodyRow + 2).left(9), "station 2");
    // The two spaces in the search keep it from finding the letter inside a word such as the
    // heading's.
    EXPECT_EQ(lines.at(kBodyRow + 1).indexOf("  b"), lines.at(kBodyRow + 3).indexOf("  c"))
        << lines.join('\n').toStdString();
}

TEST(LiveViewTest, ANarrowScreenDropsTheTrendsExtremesBeforeItCutsANameAndKeepsTheBars)
{
    const QList<Variable> page{Parsed("D0", "p1_alpha"), Parsed("D1", "p1_beta"),
                               Parsed("D2", "p1_gamma"), Parsed("D3", "p1_delta")};
    PollView view = ViewOf(page);
    // Three passes with 10, 20 and 30 give the trend its lowest value, its highest value and three
    // bars.
    for (int pass = 1; pass <= 3; ++pass)
        view.notePass(PassOf(page, pass * 10, pass));
    ViewControls controls;
    controls.trends = true;
    for (const int columns : {40, 45, 60, 120}) {
        SCOPED_TRACE(columns);
        const QString all = LayOutView(view, {10, columns}, controls).lines.join('\n');
        // The space after the name matters: a name that was cut ends in an ellipsis and would not
        // match.
        for (const char *name : {"p1_alpha", "p1_beta", "p1_gamma", "p1_delta"})
            EXPECT_TRUE(all.contains(QString(name) + " ")) << all.toStdString();
        EXPECT_TRUE(all.contains(TrendBars({10, 20, 30}, true))) << all.toStdString();
        // Compared with a condition, so it checks both ways: the extremes must be there at 60 and
        // 120 columns and gone at 40 and 45, while the bars above are wanted at every width.
        EXPECT_EQ(all.contains(QRegularExpression(" 10 +30 " + TrendBars({10, 20, 30}, true))),
                  columns >= 60)
            << all.toStdString();
    }
}

TEST(LiveViewTest, HeaderLinesDropWholeFieldsNeverAWord)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    // Long counts, a scan time and a link loss fill the header rows, so that fields have to be
    // dropped at many of the widths tried.
    PassReport pass = PassOf(page, 1, 1234);
    pass.scanMs = 1380;
    pass.goodExchanges = 123456;
    pass.failedExchanges = 382;
    pass.offScanExchanges = 38200;
    pass.linkLoss = "connection closed";
    view.notePass(pass);
    view.noteLinkLost("connection refused by the peer", pass.time, pass.time.addSecs(1));
    // At 400 columns the rows serve as the full text that the narrower ones are measured by.
    const QStringList full = LayOutView(view, {24, 400}, ViewControls{}).lines;
    for (int columns = 20; columns <= 200; ++columns) {
        const QStringList lines = LayOutView(view, {24, columns}, ViewControls{}).lines;
        for (const int row : {0, 1, 2}) {
            SCOPED_TRACE(lines.at(row).toStdString());
            const QStringList words = full.at(row).split(' ', Qt::SkipEmptyParts);
            // A word of a narrow row must be in the full row as it stands, or there with a comma,
            // which goes when the field after it is dropped. Half a word or a number cut short
            // matches neither.
            for (const QString &word : lines.at(row).split(' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(words.contains(word) || words.contains(word + ',')) << columns;
            EXPECT_LE(lines.at(row).size(), columns);
        }
    }
    const QString narrow = LayOutView(view, {24, 80}, ViewControls{}).lines.at(kPassRow);
    EXPECT_TRUE(narrow.startsWith("pass 1234 ended ")) << narrow.toStdString();
    EXPECT_TRUE(narrow.contains("cut by the link loss")) << narrow.toStdString();
}

TEST(LiveViewTest, TrendsAndAResizeKeepTheFirstElementShown)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    const ViewScreen first = LayOutView(view, {24, 80}, ViewControls{});
    ASSERT_GE(first.pages, 2);
    ViewControls controls;
    // The position is kept as an element index and not as a page number, since page numbers change
    // with the size and with trends.
    controls.firstElement = MovedFirstElement(first, ViewMove::NextPage);
    const QString top =
        LayOutView(view, {24, 80}, controls).lines.at(kBodyRow + 1).section(' ', 0, 0);
    const struct {
        ScreenSize size;
        bool trends;
    } cases[] = {{{24, 80}, true},
                 {{30, 100}, false},
                 {{30, 100}, true},
                 {{12, 60}, false},
                 {{50, 200}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.columns);
        controls.trends = c.trends;
        const ViewScreen screen = LayOutView(view, c.size, controls);
        EXPECT_EQ(screen.lines.at(kBodyRow + 1).section(' ', 0, 0), top)
            << screen.lines.join('\n').toStdString();
    }
}

TEST(LiveViewTest, HomeEndAndTheArrowsMoveByPageAndByStation)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    ViewControls controls;
    const ViewScreen first = LayOutView(view, {24, 80}, controls);
    // With 23 elements a station, the second starts at 23 and the third at 46.
    ASSERT_EQ(first.stationStarts, (QVector<int>{0, 23, 46}));
    EXPECT_EQ(MovedFirstElement(first, ViewMove::LastPage), first.pageStarts.last());
    // Paging back from the first page goes round to the last, while going back a station from the
    // first one stays at element 0.
    EXPECT_EQ(MovedFirstElement(first, ViewMove::PreviousPage), first.pageStarts.last());
    EXPECT_EQ(MovedFirstElement(first, ViewMove::PreviousStation), 0);
    controls.firstElement = MovedFirstElement(first, ViewMove::NextStation);
    EXPECT_EQ(controls.firstElement, 23);
    const ViewScreen second = LayOutView(view, {24, 80}, controls);
    EXPECT_TRUE(second.lines.at(kBodyRow).startsWith("station 2  on scan"));
    EXPECT_EQ(MovedFirstElement(second, ViewMove::NextStation), 46);
    EXPECT_EQ(MovedFirstElement(second, ViewMove::PreviousStation), 0);
    EXPECT_EQ(MovedFirstElement(second, ViewMove::FirstPage), 0);
}

TEST(LiveViewTest, AFailedVariableKeepsItsPlaceAndItsLastGoodValue)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    int pages = 0;
    const auto before = Places(view, {24, 80}, ViewControls{}, pages);
    // The second pass reads 9 where the first read 7, so the value on the screen tells which pass
    // it came from.
    PassReport failing = PassOf(page, 9, 2);
    ReplyFault noReply;
    noReply.kind = ReplyFault::NoReply;
    MarkFailed(failing.variables[0], StatusNothingReceived + 1, noReply); // alarms1: M0:8@1
    ReplyFault offline;
    offline.kind = ReplyFault::Offline;
    offline.nextProbe = QDateTime::currentDateTime().addSecs(5);
    // Variables 20 to 29 are all ten of station 3, so the whole station is off scan.
    for (int i = 20; i < 30; ++i)
        MarkFailed(failing.variables[i], StatusNothingReceived + 1, offline);
    view.notePass(failing);
    // Every name must be on the same page, row and column as before the failures.
    EXPECT_EQ(Places(view, {24, 80}, ViewControls{}, pages), before);

    const QStringList lines = LayOutView(view, {50, 200}, ViewControls{}).lines;
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains(QRegularExpression("alarms1\\[7\\] +1 no reply")))
        << all.toStdString();
    // tag_1_0 was read and shows the new 9 without a mark; tag_3_4 failed and keeps 7 from the
    // first pass beside its mark.
    EXPECT_TRUE(
        all.contains(QRegularExpression("tag_1_0 +9( |$)", QRegularExpression::MultilineOption)))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QRegularExpression("tag_3_4 +7 offline"))) << all.toStdString();
    // The counts are of variables, not elements: alarms1 has eight points and counts as one
    // failure among the station's ten.
    EXPECT_TRUE(
        all.contains("station 1  failing: no reply (41)  variables this pass: 9 good, 1 failed"));
    EXPECT_TRUE(all.contains("station 3  off scan, next probe "
                             + offline.nextProbe.toLocalTime().toString("HH:mm:ss")
                             + "  variables this pass: 0 good, 10 failed"));
}

TEST(LiveViewTest, ANameLongerThanTheScreenIsCutAndItsValueStaysInView)
{
    const QList<Variable> page{Parsed("D0", QString(60, QLatin1Char('n'))), Parsed("D1", "b")};
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 1234));
    const QStringList lines = LayOutView(view, {10, 40}, ViewControls{}).lines;
    // The name takes what the value, the widest mark and their spaces leave.
    const int nameWidth = 40 - (1 + 5 + 1 + WidestMark());
    // The ellipsis takes the last place of the name's width. Behind it come one space and the
    // value, set to the right in five columns, which gives two spaces before the four digits of
    // 1234.
    EXPECT_EQ(lines.at(kBodyRow + 1),
              QString(nameWidth - 1, QLatin1Char('n')) + QString::fromUtf8("\xE2\x80\xA6")
                  + "  1234");
    // The short name is padded to the same width, so both values end in the same column.
    EXPECT_EQ(lines.at(kBodyRow + 2), "b" + QString(nameWidth + 1, QLatin1Char(' ')) + "1234");
}

TEST(LiveViewTest, TheHeaderTellsTheLinkThePassAndTheCountsApart)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    ViewControls controls;
    // The view takes the time from the controls: 2500 ms after the start reads as 2.5 s. Before
    // the first pass ends, each value is a dash.
    controls.started = QDateTime::currentDateTime();
    controls.now = controls.started.addMSecs(2500);
    ViewScreen screen = LayOutView(view, {24, 80}, controls);
    EXPECT_EQ(screen.lines.at(kPassRow), "reading the first pass (2.5 s)");
    EXPECT_EQ(screen.lines.at(kBodyRow), "station 1  not read yet");
    EXPECT_TRUE(screen.lines.at(kBodyRow + 1).contains(QRegularExpression("alarms1\\[0\\] +- ")));

    PassReport pass = PassOf(page, 1, 12);
    pass.scanMs = 1380;
    pass.goodExchanges = 300;
    pass.failedExchanges = 4;
    pass.offScanExchanges = 96;
    view.notePass(pass);
    const QDateTime lost = QDateTime::currentDateTime();
    // The next try is due 250 ms after the loss, and the controls' time is already 2.5 s past the
    // start, so the header says that the link is reopening now and not at a time gone by.
    view.noteLinkLost("connection closed", lost, lost.addMSecs(250));
    screen = LayOutView(view, {24, 80}, controls);
    EXPECT_EQ(screen.lines.at(0),
              "127.0.0.1:5020  LINK LOST since " + lost.toString("HH:mm:ss")
                  + "  reopening now  connection closed");
    EXPECT_EQ(screen.lines.at(kPassRow),
              "pass 12 ended " + pass.time.toString("HH:mm:ss.zzz")
                  + "  exchanges so far: good 300 failed 4 off scan 96");
    // The scan time is the field that an 80-column row leaves out; the comparison above has no
    // room for it, and 100 columns bring it back.
    EXPECT_TRUE(
        LayOutView(view, {24, 100}, controls).lines.at(kPassRow).endsWith("  scan 1380 ms"));
    EXPECT_TRUE(screen.lines.at(kBodyRow).endsWith("variables this pass: 10 good, 0 failed"))
        << screen.lines.at(kBodyRow).toStdString();
    view.noteLinkRestored(lost);
    EXPECT_EQ(LayOutView(view, {24, 80}, controls).lines.at(0),
              "127.0.0.1:5020  link up since " + lost.toString("HH:mm:ss"));
}

TEST(LiveViewTest, TrendsShowTheLowestTheHighestAndTheLastPasses)
{
    const QList<Variable> page{Parsed("D0", "level"), Parsed("M0", "run")};
    PollView view = ViewOf(page);
    // The odd factor is gone after the multiplication by 10: all values are even, so the point M0
    // stays 0 in every pass.
    for (int pass = 1; pass <= 10; ++pass)
        view.notePass(PassOf(page, pass % 5 * 10, pass));
    ViewControls controls;
    controls.trends = true;
    const QStringList lines = LayOutView(view, {10, 80}, controls).lines;
    // The last 8 of 10 20 30 40 0 10 20 30 40 0, and no trend for a point.
    const QString bars = QString::fromUtf8("\xE2\x96\x86\xE2\x96\x88\xE2\x96\x81\xE2\x96\x83"
                                           "\xE2\x96\x85\xE2\x96\x86\xE2\x96\x88\xE2\x96\x81");
    // The row is the name, the last value, an empty column for a mark, the lowest 0, the highest
    // 40 and the bars. The column for marks is kept although nothing failed. Bars are scaled
    // between the two extremes: 0 gets the lowest block, 20 the fifth and 40 the full one.
    EXPECT_EQ(lines.at(kBodyRow + 1),
              "level     0" + QString(WidestMark() + 2, ' ') + "    0    40 " + bars)
        << lines.at(kBodyRow + 1).toStdString();
    EXPECT_EQ(lines.at(kBodyRow + 2), "run       0");
    // Without Unicode there are eight characters for eight heights, so eight evenly spaced values
    // use each once. Equal values have no span to scale by and take the lowest; no values give no
    // bars.
    EXPECT_EQ(TrendBars({1, 2, 3, 4, 5, 6, 7, 8}, false), "_.-=+*#@");
    EXPECT_EQ(TrendBars({5, 5, 5}, false), "___");
    EXPECT_EQ(TrendBars({}, true), QString());
}

TEST(LiveViewTest, AnUntypedRegisterCanShowItsSignedReadingBesideItsValue)
{
    const QList<Variable> page{Parsed("D0", "raw"), Parsed("D1/u16", "counts"),
                               Parsed("D2/i16", "offset"), Parsed("D3", "small"),
                               Parsed("CV200", "big")};
    PollView view = ViewOf(page);
    // 65484 as a signed 16-bit word is 65484 - 65536 = -52.
    view.notePass(PassOf(page, 65484));
    PassReport small = PassOf(page, 65484, 2);
    // The second pass gives D3 the value 12, which reads the same signed and unsigned and so must
    // get nothing beside it.
    small.variables[3].values = {12};
    view.notePass(small);
    ViewControls controls;
    QString all = LayOutView(view, {10, 120}, controls).lines.join('\n');
    // The brackets count: offset is typed i16 and shows -52 as its own value with or without the
    // signed reading.
    EXPECT_FALSE(all.contains("(-52)")) << all.toStdString();
    EXPECT_TRUE(all.contains("s: signed too"));
    controls.signedBeside = true;
    all = LayOutView(view, {10, 120}, controls).lines.join('\n');
    EXPECT_TRUE(all.contains(QRegularExpression("raw +65484 \\(-52\\)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(
        QRegularExpression("counts +65484( |$)", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        all.contains(QRegularExpression("offset +-52( |$)", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        all.contains(QRegularExpression("small +12( |$)", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        all.contains(QRegularExpression("big +65484( |$)", QRegularExpression::MultilineOption)));
    // The key line names what the next press of s will do, so its text changes with the state.
    EXPECT_TRUE(all.contains("s: unsigned only"));

    // Where the words are signed already, or hex, there is nothing to show beside them.
    ReportStyle signedStyle = MultiStation();
    signedStyle.values.isSigned = true;
    PollView signedView(page, signedStyle, "127.0.0.1:5020", QDateTime());
    signedView.notePass(PassOf(page, 65484));
    all = LayOutView(signedView, {10, 120}, controls).lines.join('\n');
    EXPECT_FALSE(all.contains("(-52)")) << all.toStdString();
    // With nothing to switch, the key line must not offer the key at all.
    EXPECT_FALSE(all.contains("s: signed") || all.contains("s: unsigned"));
}

TEST(ViewKeysTest, DecodesThePagingKeysAndQuitsOnQ)
{
    KeyDecoder keys;
    // Space, j and Page Down go forward, k and Page Up go back. The x at the end is bound to
    // nothing and gives no key.
    EXPECT_EQ(keys.decode(" jk\x1b[5~\x1b[6~tsqx"),
              (QList<ViewKey>{ViewKey::NextPage, ViewKey::NextPage, ViewKey::PreviousPage,
                              ViewKey::PreviousPage, ViewKey::NextPage, ViewKey::ToggleTrends,
                              ViewKey::ToggleSigned, ViewKey::Quit}));
    // The decoder keeps an unfinished escape sequence until the next call, so one KeyDecoder has
    // to serve all reads of a terminal. The rest, 6~, then completes Page Down.
    EXPECT_EQ(keys.decode("\x1b["), QList<ViewKey>{}); // cut between two reads
    EXPECT_EQ(keys.decode("6~"), QList<ViewKey>{ViewKey::NextPage});
    // Home, End and the arrows in both cursor modes; Ctrl-Right is no key of the view.
    EXPECT_EQ(keys.decode("\x1b[H\x1bOF\x1b[1~\x1b[4~\x1b[A\x1bOB\x1b[C\x1bOD\x1b[1;5Cq"),
              (QList<ViewKey>{ViewKey::FirstPage, ViewKey::LastPage, ViewKey::FirstPage,
                              ViewKey::LastPage, ViewKey::PreviousStation, ViewKey::NextStation,
                              ViewKey::NextPage, ViewKey::PreviousPage, ViewKey::Quit}));
    // Ctrl-Space, then a Latin-1 à, each before a q: neither swallows it.
    EXPECT_EQ(keys.decode(QByteArray("\0q\xE0q", 4)),
              (QList<ViewKey>{ViewKey::Quit, ViewKey::Quit}));
}

// A finished exchange for station 1 with no fault set; a test that needs a cause adds it itself.
Exchange ReadExchange(int deviceType, int start, int count, int status)
{
    Exchange exchange;
    exchange.status = status;
    exchange.jobEnded = true;
    exchange.station = 1;
    exchange.deviceType = deviceType;
    exchange.start = start;
    exchange.count = count;
    return exchange;
}

// A line as a commissioning engineer meets it: stations 1 and 2 answer,
// station 4 is silent; the view is fed the line's events and a time.
class LineTimeline : public ::testing::Test {
protected:
    const QList<Variable> page{Parsed("D0:2@1", "level"), Parsed("M0@1", "run"),
                               Parsed("D10@2", "flow"), Parsed("D0@4", "remote")};
    // A fixed start, with every event and screen given as milliseconds after it, keeps the clock
    // of the machine out of the results.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1777898400000);
    // Built from page, so page has to be declared above it: members are initialised in the order
    // of their declaration.
    PollView view = ViewOf(page);

    // Draws the view as it would look at that moment. This only sets the time in the controls and
    // adds no event, so a test can look at several times between two events.
    QString screenAt(qint64 ms, ScreenSize size = {24, 80}) const
    {
        ViewControls controls;
        controls.started = start;
        controls.now = start.addMSecs(ms);
        return LayOutView(view, size, controls).lines.join('\n');
    }
    // Tells the view that a request goes out now, as one of 4 tries with a wait of 1000 ms; the
    // screens show these as try 1 of 4 and of 1.0 s.
    void send(int station, qint64 ms, int tryNumber = 1, bool probe = false)
    {
        view.noteSending(LineTry{station, tryNumber, 4, probe, start.addMSecs(ms), 1000});
    }
    Exchange block(int station, int deviceType, int first, int count, int status,
                   bool jobEnded = true) const
    {
        Exchange exchange = ReadExchange(deviceType, first, count, status);
        exchange.station = station;
        exchange.jobEnded = jobEnded;
        // A status that is not accepted gets the cause no reply. jobEnded is false while the same
        // request is still to be sent again.
        if (!IsAccepted(status))
            exchange.fault.kind = ReplyFault::NoReply;
        return exchange;
    }
    // The image as the blocks of stations 1 and 2 leave it.
    PassValues image() const { return {{11, 12}, {1}, {65484}, {0}}; }
};

TEST_F(LineTimeline, ValuesComeAsTheirBlocksAnswerAndASilentStationShowsWithinItsWait)
{
    send(1, 0);
    view.noteExchange(block(1, DevD, 0, 2, StatusAccepted), image(), start.addMSecs(40));
    send(1, 40);
    view.noteExchange(block(1, DevM, 0, 1, StatusAccepted), image(), start.addMSecs(80));
    send(2, 80);
    view.noteExchange(block(2, DevD, 10, 1, StatusAccepted), image(), start.addMSecs(120));
    send(4, 120);
    // Station 4 was asked at 120 ms, so at 500 ms it has waited 380 ms, shown as 0.4 s. The image
    // holds 0 for its D0, but no block of station 4 has answered, so the cell must stay a dash.
    QString screen = screenAt(500);
    EXPECT_TRUE(screen.contains("reading the first pass (0.5 s)")) << screen.toStdString();
    for (const char *cell : {"level\\[0\\] +11( |$)", "level\\[1\\] +12( |$)", "run +1( |$)",
                             "flow +65484( |$)", "remote +-( |$)"})
        EXPECT_TRUE(screen.contains(QRegularExpression(cell, QRegularExpression::MultilineOption)))
            << cell << "\n"
            << screen.toStdString();
    EXPECT_TRUE(screen.contains("station 1  on scan")) << screen.toStdString();
    EXPECT_TRUE(screen.contains("now: station 4  try 1 of 4  waiting 0.4 s of 1.0 s"))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains("station 4  not read yet"));
    // The wait is over: the silence shows at once, though the settle after it
    // keeps the exchange from ending for as long again.
    screen = screenAt(1120);
    EXPECT_TRUE(screen.contains("now: station 4  try 1 of 4  no reply for 1.0 s"))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains("station 4  not answering: no reply for 1.0 s, try 1 of 4"))
        << screen.toStdString();

    // The first try has failed but the job goes on, so the station is shown as failing together
    // with the number of the new try.
    view.noteExchange(block(4, DevD, 0, 1, StatusResendPending, false), {}, start.addMSecs(2120));
    send(4, 2120, 2);
    screen = screenAt(2200);
    EXPECT_TRUE(screen.contains("now: station 4: no reply  try 2 of 4")) << screen.toStdString();
    EXPECT_TRUE(screen.contains("station 4  failing: no reply, try 2 of 4"))
        << screen.toStdString();
    // The last try ends the job. The element was never read, so it shows a dash with the mark, and
    // the station's row now gives the status code 41.
    view.noteExchange(block(4, DevD, 0, 1, StatusNothingReceived + 1), {}, start.addMSecs(4200));
    screen = screenAt(4300);
    EXPECT_TRUE(screen.contains(QRegularExpression("remote +- no reply"))) << screen.toStdString();
    EXPECT_TRUE(screen.contains("station 4  failing: no reply (41)"));
    // Station 1 fell silent later: its last good time says since when.
    send(1, 4300);
    // Asked at 4300 ms, station 1 has been silent for 1.1 s. Its last good time is 80 ms, when the
    // block with M0 was answered.
    screen = screenAt(5400);
    EXPECT_TRUE(
        screen.contains("station 1  not answering: no reply for 1.1 s, try 1 of 4  last good "
                        + start.addMSecs(80).toLocalTime().toString("HH:mm:ss")))
        << screen.toStdString();
}

TEST_F(LineTimeline, TheLinkAndTheStationsAgreeAndNoTimeShownIsPast)
{
    send(1, 0);
    view.noteExchange(block(1, DevD, 0, 2, StatusAccepted), image(), start.addMSecs(40));
    // The loss is at 100 ms and the next try to open is due at 350 ms. At 200 ms the time of the
    // try is shown; at 400 ms it has passed.
    view.noteLinkLost("connection closed", start.addMSecs(100), start.addMSecs(350));
    QString screen = screenAt(200);
    EXPECT_TRUE(screen.contains("LINK LOST since")) << screen.toStdString();
    EXPECT_TRUE(
        screen.contains("reopening at " + start.addMSecs(350).toLocalTime().toString("HH:mm:ss")));
    EXPECT_TRUE(screen.contains("now: nothing sent until the link is open again"));
    // The link outranks what is known of a station: even station 1, read just before the loss, is
    // shown as link lost.
    for (const char *station :
         {"station 1  link lost", "station 2  link lost", "station 4  link lost"})
        EXPECT_TRUE(screen.contains(station)) << station << "\n" << screen.toStdString();
    // A try that is due and not yet made is not shown as a time to wait for.
    EXPECT_TRUE(screenAt(400).contains("reopening now"));
    view.noteReopenFailed("Connection refused", start.addMSecs(2000));
    // The cause of the last try is looked for at 120 columns. At 80 columns the checks ask for the
    // loss and its first cause, which must not give way to the newer one.
    screen = screenAt(1200, {24, 120});
    EXPECT_TRUE(screen.contains("last try: Connection refused")) << screen.toStdString();
    EXPECT_TRUE(screenAt(1200).contains("LINK LOST since")) << screen.toStdString();
    EXPECT_TRUE(screenAt(1200).contains("connection closed")) << screen.toStdString();

    view.noteLinkRestored(start.addMSecs(2100));
    screen = screenAt(2150);
    EXPECT_TRUE(screen.contains("link up since")) << screen.toStdString();
    EXPECT_FALSE(screen.contains("link lost")) << screen.toStdString();
    // Station 2 had not been read before the loss, and the open link alone does not make it count
    // as on scan.
    EXPECT_TRUE(screen.contains("station 2  link back, not read yet"));

    ReplyFault offline;
    offline.kind = ReplyFault::Offline;
    offline.nextProbe = start.addMSecs(5000);
    // An exchange that was not sent because the station is off scan; its fault carries the time of
    // the next probe, 5000 ms.
    Exchange unsent = block(4, DevD, 0, 1, StatusNothingReceived + 1);
    unsent.fault = offline;
    view.noteExchange(unsent, {}, start.addMSecs(2200));
    EXPECT_TRUE(screenAt(3000).contains("station 4  off scan, next probe "
                                        + offline.nextProbe.toLocalTime().toString("HH:mm:ss")));
    // At exactly the probe's time the row already says that the probe is due, so a time that has
    // come is not shown as one to wait for.
    EXPECT_TRUE(screenAt(5000).contains("station 4  off scan, probe due"));
    // Sending with probe set changes both rows: the station's says probing, and the line's says
    // that it is waiting on a probed station.
    send(4, 5100, 1, true);
    EXPECT_TRUE(screenAt(5200).contains("station 4  off scan, probing"));
    EXPECT_TRUE(screenAt(5200).contains("now: station 4, off scan, probed  waiting"));
}

TEST(PassOutcomeTest, ALinkLossEndsThePassAndFailsWhatItLeftUnread)
{
    QList<VariableReport> reports;
    for (const char *text : {"D0:2", "D100", "M0:8"}) {
        VariableReport report;
        report.variable = Parsed(text);
        reports.append(report);
    }
    // Gives D100 an old value, so that the later cases can tell a value that was kept from a new
    // one.
    reports[1].values = {5}; // read by an earlier pass
    PassRecord cut;
    cut.linkLoss = "connection closed";
    cut.finishedReads = {ReadExchange(DevD, 0, 2, StatusAccepted)};
    // The image has a value for every variable, also for those not read. D100's 99 must not be
    // taken as read here, as only the block with D0 and D1 had finished.
    cut.values = {{11, 12}, {99}, QVector<qint64>(8, 0)};
    // True here, where two variables were not read, and false further down, where all three were.
    EXPECT_TRUE(ApplyPass(cut, false, reports));
    EXPECT_EQ(reports.at(0).outcome, VariableReport::Values);
    EXPECT_EQ(reports.at(0).values, (QVector<qint64>{11, 12}));
    for (int i : {1, 2}) {
        EXPECT_EQ(reports.at(i).outcome, VariableReport::Failed);
        EXPECT_EQ(reports.at(i).failure, "link lost: connection closed");
    }

    PassRecord whole;
    // Without a link loss the two gaps differ: D100 was in no finished block and is stale, while
    // M0's block was tried and failed, and its report carries that status.
    whole.finishedReads = {ReadExchange(DevD, 0, 2, StatusAccepted),
                           ReadExchange(DevM, 0, 1, StatusNothingReceived + 1)};
    whole.values = cut.values;
    EXPECT_TRUE(ApplyPass(whole, false, reports));
    EXPECT_EQ(reports.at(1).outcome, VariableReport::Stale); // D100: not in a block
    EXPECT_EQ(reports.at(2).failure, "no reply (41)");
    // The failed read of M0 is replaced by a good one, and D100 gets a block of its own. Now
    // nothing is missing, and 99 takes the place of the old 5.
    whole.finishedReads.removeLast();
    whole.finishedReads.append(ReadExchange(DevD, 100, 1, StatusAccepted));
    whole.finishedReads.append(ReadExchange(DevM, 0, 1, StatusAccepted));
    EXPECT_FALSE(ApplyPass(whole, false, reports));
    EXPECT_EQ(reports.at(1).values, QVector<qint64>{99});
}

} // namespace
} // namespace dvphost
