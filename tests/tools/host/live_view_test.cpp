#include "tools/host/presentation/pass_outcome.h"
#include "tools/host/presentation/poll_view.h"
#include "tools/host/presentation/terminal_view.h"
#include "tools/host/presentation/view_keys.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace dvphost {
namespace {

Variable Parsed(const QString &text, const QString &label = QString())
{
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
    return PollView(page, MultiStation(), ViewLink{"127.0.0.1:5020", true, {}, {}});
}

// Every element name on every page, with where it stands.
QMap<QString, QPair<int, int>> Places(const PollView &view, const ScreenSize &size,
                                      const ViewControls &controls, int &pages)
{
    QMap<QString, QPair<int, int>> places;
    static const QRegularExpression name(QStringLiteral("[a-z_0-9]+(\\[\\d+\\])?|[A-Z]+\\d+@\\d"));
    ViewControls paged = controls;
    pages = LayOutView(view, size, paged).pages;
    for (paged.page = 0; paged.page < pages; ++paged.page) {
        const ViewScreen screen = LayOutView(view, size, paged);
        EXPECT_EQ(screen.lines.size(), size.rows);
        for (int row = 2; row < int(screen.lines.size()) - 1; ++row) {
            const QString &line = screen.lines.at(row);
            EXPECT_LE(line.size(), size.columns) << line.toStdString();
            if (line.isEmpty() || line.startsWith(QLatin1String("station ")))
                continue;
            for (const QString &cell : line.split(QRegularExpression("  +(?=[a-zA-Z])"))) {
                const QString cellName = name.match(cell.trimmed()).captured(0);
                EXPECT_FALSE(places.contains(cellName)) << cellName.toStdString();
                places.insert(cellName, {paged.page * 1000 + row, int(line.indexOf(cell))});
            }
        }
    }
    return places;
}

TEST(LiveViewTest, EveryElementIsOnSomePageAtEverySizeAndTheHeaderStays)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    const struct {
        ScreenSize size;
        int pages;
    } cases[] = {{{24, 80}, 2}, {{30, 100}, 1}, {{50, 200}, 1}, {{8, 40}, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.columns);
        int pages = 0;
        const auto places = Places(view, c.size, ViewControls{}, pages);
        EXPECT_EQ(places.size(), 69);
        EXPECT_LE(pages, c.pages);
        const ViewScreen first = LayOutView(view, c.size, ViewControls{});
        EXPECT_TRUE(first.lines.at(0).startsWith("127.0.0.1:5020  link up"));
        EXPECT_TRUE(first.lines.at(1).startsWith("pass 1 ended"));
        EXPECT_EQ(first.lines.at(2), "station 1  on scan  good 10  failed 0");
        EXPECT_TRUE(first.lines.last().contains("q: quit")) << first.lines.last().toStdString();
    }
    // Wider screens take more columns: 200 columns hold it all in few rows.
    const ViewScreen wide = LayOutView(view, {50, 200}, ViewControls{});
    EXPECT_TRUE(wide.lines.at(20).isEmpty());
}

TEST(LiveViewTest, AFailedVariableKeepsItsPlaceAndItsLastGoodValue)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 7));
    int pages = 0;
    const auto before = Places(view, {24, 80}, ViewControls{}, pages);
    PassReport failing = PassOf(page, 9, 2);
    ReplyFault noReply;
    noReply.kind = ReplyFault::NoReply;
    MarkFailed(failing.variables[0], StatusNothingReceived + 1, noReply); // alarms1: M0:8@1
    ReplyFault offline;
    offline.kind = ReplyFault::Offline;
    offline.nextProbe = QDateTime::currentDateTime().addSecs(5);
    for (int i = 20; i < 30; ++i)
        MarkFailed(failing.variables[i], StatusNothingReceived + 1, offline);
    view.notePass(failing);
    EXPECT_EQ(Places(view, {24, 80}, ViewControls{}, pages), before);

    const QStringList lines = LayOutView(view, {50, 200}, ViewControls{}).lines;
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains(QRegularExpression("alarms1\\[7\\] +1 no reply")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QRegularExpression("tag_1_0 +9 ")));
    EXPECT_TRUE(all.contains(QRegularExpression("tag_3_4 +7 offline"))) << all.toStdString();
    EXPECT_TRUE(all.contains("station 1  failing: no reply (41)  good 9  failed 1"));
    EXPECT_TRUE(all.contains("station 3  off scan, next probe "
                             + offline.nextProbe.toLocalTime().toString("HH:mm:ss")
                             + "  good 0  failed 10"));
}

TEST(LiveViewTest, ANameLongerThanTheScreenIsCutAndItsValueStaysInView)
{
    const QList<Variable> page{Parsed("D0", QString(60, QLatin1Char('n'))), Parsed("D1", "b")};
    PollView view = ViewOf(page);
    view.notePass(PassOf(page, 1234));
    const QStringList lines = LayOutView(view, {10, 40}, ViewControls{}).lines;
    EXPECT_EQ(lines.at(3),
              QString(23, QLatin1Char('n')) + QString::fromUtf8("\xE2\x80\xA6") + "  1234");
    EXPECT_EQ(lines.at(4), "b" + QString(25, QLatin1Char(' ')) + "1234");
}

TEST(LiveViewTest, TheHeaderTellsTheLinkThePassAndTheCountsApart)
{
    const QList<Variable> page = Page();
    PollView view = ViewOf(page);
    ViewControls controls;
    controls.started = QDateTime::currentDateTime();
    controls.now = controls.started.addMSecs(2500);
    ViewScreen screen = LayOutView(view, {24, 80}, controls);
    EXPECT_EQ(screen.lines.at(1),
              "reading the first pass (2.5 s); a silent station costs its time-outs");
    EXPECT_EQ(screen.lines.at(2), "station 1  not read yet");
    EXPECT_TRUE(screen.lines.at(3).contains(QRegularExpression("alarms1\\[0\\] +- ")));

    PassReport pass = PassOf(page, 1, 12);
    pass.scanMs = 1380;
    pass.goodExchanges = 300;
    pass.failedExchanges = 4;
    pass.offScanExchanges = 96;
    view.notePass(pass);
    const QDateTime lost = QDateTime::currentDateTime();
    view.noteLinkLost("connection closed", lost);
    screen = LayOutView(view, {24, 80}, controls);
    EXPECT_EQ(screen.lines.at(0),
              "127.0.0.1:5020  LINK LOST since " + lost.toString("HH:mm:ss")
                  + ": connection closed, reopening");
    EXPECT_EQ(screen.lines.at(1),
              "pass 12 ended " + pass.time.toString("HH:mm:ss.zzz")
                  + "  scan 1380 ms  good 300  failed 4  off scan 96");
    view.noteLinkRestored(lost);
    EXPECT_EQ(LayOutView(view, {24, 80}, controls).lines.at(0),
              "127.0.0.1:5020  link up since " + lost.toString("HH:mm:ss"));
}

TEST(LiveViewTest, TrendsShowTheLowestTheHighestAndTheLastPasses)
{
    const QList<Variable> page{Parsed("D0", "level"), Parsed("M0", "run")};
    PollView view = ViewOf(page);
    for (int pass = 1; pass <= 10; ++pass)
        view.notePass(PassOf(page, pass % 5 * 10, pass));
    ViewControls controls;
    controls.trends = true;
    const QStringList lines = LayOutView(view, {10, 80}, controls).lines;
    // The last 8 of 10 20 30 40 0 10 20 30 40 0, and no trend for a point.
    const QString bars = QString::fromUtf8("\xE2\x96\x86\xE2\x96\x88\xE2\x96\x81\xE2\x96\x83"
                                           "\xE2\x96\x85\xE2\x96\x86\xE2\x96\x88\xE2\x96\x81");
    EXPECT_EQ(lines.at(3), "level     0" + QString(11, ' ') + "    0    40 " + bars + "  run 0")
        << lines.at(3).toStdString();
    EXPECT_EQ(TrendBars({1, 2, 3, 4, 5, 6, 7, 8}, false), "_.-=+*#@");
    EXPECT_EQ(TrendBars({5, 5, 5}, false), "___");
    EXPECT_EQ(TrendBars({}, true), QString());
}

TEST(ViewKeysTest, DecodesThePagingKeysAndQuitsOnQ)
{
    KeyDecoder keys;
    EXPECT_EQ(keys.decode(" jk\x1b[5~\x1b[6~tqx"),
              (QList<ViewKey>{ViewKey::NextPage, ViewKey::NextPage, ViewKey::PreviousPage,
                              ViewKey::PreviousPage, ViewKey::NextPage, ViewKey::ToggleTrends,
                              ViewKey::Quit}));
    EXPECT_EQ(keys.decode("\x1b["), QList<ViewKey>{}); // cut between two reads
    EXPECT_EQ(keys.decode("6~"), QList<ViewKey>{ViewKey::NextPage});
    EXPECT_EQ(keys.decode("\x1b[A\x1b[1;5Cq"), QList<ViewKey>{ViewKey::Quit}); // arrows: nothing
    // Ctrl-Space, then a Latin-1 à, each before a q: neither swallows it.
    EXPECT_EQ(keys.decode(QByteArray("\0q\xE0q", 4)),
              (QList<ViewKey>{ViewKey::Quit, ViewKey::Quit}));
}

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

TEST(PassOutcomeTest, ALinkLossEndsThePassAndFailsWhatItLeftUnread)
{
    QList<VariableReport> reports;
    for (const char *text : {"D0:2", "D100", "M0:8"}) {
        VariableReport report;
        report.variable = Parsed(text);
        reports.append(report);
    }
    reports[1].values = {5}; // read by an earlier pass
    PassRecord cut;
    cut.linkLoss = "connection closed";
    cut.finishedReads = {ReadExchange(DevD, 0, 2, StatusAccepted)};
    cut.values = {{11, 12}, {99}, QVector<qint64>(8, 0)};
    EXPECT_TRUE(ApplyPass(cut, false, reports));
    EXPECT_EQ(reports.at(0).outcome, VariableReport::Values);
    EXPECT_EQ(reports.at(0).values, (QVector<qint64>{11, 12}));
    for (int i : {1, 2}) {
        EXPECT_EQ(reports.at(i).outcome, VariableReport::Failed);
        EXPECT_EQ(reports.at(i).failure, "link lost: connection closed");
    }

    PassRecord whole;
    whole.finishedReads = {ReadExchange(DevD, 0, 2, StatusAccepted),
                           ReadExchange(DevM, 0, 1, StatusNothingReceived + 1)};
    whole.values = cut.values;
    EXPECT_TRUE(ApplyPass(whole, false, reports));
    EXPECT_EQ(reports.at(1).outcome, VariableReport::Stale); // D100: not in a block
    EXPECT_EQ(reports.at(2).failure, "no reply (41)");
    whole.finishedReads.removeLast();
    whole.finishedReads.append(ReadExchange(DevD, 100, 1, StatusAccepted));
    whole.finishedReads.append(ReadExchange(DevM, 0, 1, StatusAccepted));
    EXPECT_FALSE(ApplyPass(whole, false, reports));
    EXPECT_EQ(reports.at(1).values, QVector<qint64>{99});
}

} // namespace
} // namespace dvphost
