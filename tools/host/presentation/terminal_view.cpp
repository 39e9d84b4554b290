/*
 * Lays out the poll view as a screen of text rows: three header rows, a body of element cells and
 * a footer. LayOutView first settles one cell width for the whole page, then flows the elements of
 * the stations into pages and copies the page to show between header and footer. Elements are
 * numbered through all stations, and these numbers are what page starts, station starts and the
 * controls' first element have in common. MovedFirstElement uses the starts of a finished screen
 * to find the element a move leads to. All times are judged against the one "now" in the controls.
 */
#include "tools/host/presentation/terminal_view.h"

#include "tools/host/presentation/fitted_fields.h"

namespace dvphost {

namespace {

constexpr int kHeaderRows = 3; // the link, what the line does now, the last pass
constexpr int kFooterRows = 1;
constexpr int kGap = 2; // between columns

QString Clock(const QDateTime &time, bool milliseconds)
{
    return time.toLocalTime().toString(milliseconds ? QStringLiteral("HH:mm:ss.zzz")
                                                    : QStringLiteral("HH:mm:ss"));
}

// A time to come, or "now" once it has come: the screen never shows a
// time already past as one to wait for.
QString Upcoming(const QDateTime &time, const QDateTime &now)
{
    return time.isValid() && time > now ? Clock(time, false) : QStringLiteral("now");
}

QString Seconds(qint64 ms)
{
    return QString("%1 s").arg(double(ms) / 1000, 0, 'f', 1);
}

QString LinkLine(const ViewLink &link, const QDateTime &now, int columns)
{
    QList<LineField> fields{{link.endpoint, 2}};
    QString state = link.up ? QStringLiteral("link up") : QStringLiteral("LINK LOST");
    if (link.since.isValid())
        state += QStringLiteral(" since ") + Clock(link.since, false);
    fields.append({state, 0});
    if (!link.up) {
        // "at " is added under the same comparison that makes Upcoming print a clock time, so the
        // text reads "reopening at 12:30:00" or "reopening now".
        fields.append({QStringLiteral("reopening ") + (link.nextTry > now ? "at " : "")
                           + Upcoming(link.nextTry, now),
                       0});
        fields.append({link.lossReason, 1});
        if (!link.reopenFailure.isEmpty())
            fields.append({QStringLiteral("last try: ") + link.reopenFailure, 3});
    }
    return FitFields(fields, columns);
}

// Shared by StationState and StationHeading: the heading compares the state with this text to
// decide whether to show the last good time.
constexpr char kOnScan[] = "on scan";

bool Overdue(const ViewLineNow &line, const QDateTime &now)
{
    // A wait that has just reached its limit counts as overdue: with waitMs 500, a request sent
    // 500 ms ago is. The sending flag comes first because the request's fields mean nothing while
    // none is out.
    return line.sending && line.request.sent.msecsTo(now) >= line.request.waitMs;
}

// The request out, "station 4: no reply (41), try 3 of 4", with how long it has waited.
QString NowLine(const PollView &view, const ViewControls &controls, int columns)
{
    const ViewLineNow &line = view.lineNow();
    QList<LineField> fields;
    // The link is asked before the line, so a lost link hides whatever request was noted last.
    if (!view.link().up) {
        fields.append({QStringLiteral("now: nothing sent until the link is open again"), 0});
    } else if (line.sending) {
        const LineTry &request = line.request;
        QString what = QString("now: station %1").arg(request.station);
        if (request.probe)
            what += QStringLiteral(", off scan, probed");
        else if (!line.lastFailure.isEmpty())
            what += QStringLiteral(": ") + line.lastFailure;
        fields.append({what, 0});
        if (!request.probe)
            fields.append({QString("try %1 of %2").arg(request.tryNumber).arg(request.tries), 0});
        // If now lies before the time of sending, the wait is shown as zero and not as a negative
        // number.
        const qint64 waited = qMax<qint64>(0, request.sent.msecsTo(controls.now));
        fields.append(
            {Overdue(line, controls.now)
                 ? QStringLiteral("no reply for ") + Seconds(waited)
                 : QString("waiting %1 of %2").arg(Seconds(waited), Seconds(request.waitMs)),
             1});
    } else if (view.lastPass().pass > 0) {
        // Before the first pass has ended and with no request out, no field is added, since there
        // is no next pass to speak of.
        fields.append({QStringLiteral("now: waiting for the next pass"), 0});
    }
    return FitFields(fields, columns);
}

QString PassLine(const PollView &view, const ViewControls &controls, int columns)
{
    const PassReport &pass = view.lastPass();
    // Pass number 0 is the default of an empty PassReport and means that no pass has ended yet, so
    // the time since the start is shown in place of counts.
    if (pass.pass == 0) {
        const double seconds =
            controls.started.isValid() ? double(controls.started.msecsTo(controls.now)) / 1000 : 0;
        return FitFields({{QString("reading the first pass (%1 s)").arg(seconds, 0, 'f', 1), 0}},
                         columns);
    }
    // The exchanges are counted over the whole poll, the stations' variables
    // over the last pass: their words differ so that neither passes for the other.
    QList<LineField> fields{
        {QString("pass %1 ended %2").arg(pass.pass).arg(Clock(pass.time, true)), 0},
        {QString("exchanges so far: good %1 failed %2 off scan %3")
             .arg(pass.goodExchanges)
             .arg(pass.failedExchanges)
             .arg(pass.offScanExchanges),
         2},
        {QString("scan %1 ms").arg(pass.scanMs), 3}};
    if (!pass.linkLoss.isEmpty())
        fields.append({QStringLiteral("cut by the link loss"), 1});
    return FitFields(fields, columns);
}

QString StationState(const ViewStation &station, const ViewLineNow &line, const QDateTime &now)
{
    // The request out to the station says more than the last pass did.
    if (line.sending && line.request.station == station.station) {
        const LineTry &request = line.request;
        const QString tries = QString(", try %1 of %2").arg(request.tryNumber).arg(request.tries);
        if (request.probe)
            return QStringLiteral("off scan, probing")
                + (Overdue(line, now) ? QStringLiteral(": no reply yet") : QString());
        if (Overdue(line, now))
            return QStringLiteral("not answering: no reply for ")
                + Seconds(request.sent.msecsTo(now)) + tries;
        // A first try still within its time falls through to the state from the last pass.
        // Otherwise a healthy station would flicker away from "on scan" at each ordinary request.
        if (request.tryNumber > 1)
            return QStringLiteral("failing: ") + line.lastFailure + tries;
    }
    switch (station.state) {
    case ViewStation::NotReadYet: return QStringLiteral("not read yet");
    case ViewStation::OnScan: return QLatin1String(kOnScan);
    case ViewStation::Failing: return QStringLiteral("failing: ") + station.failure;
    case ViewStation::OffScan:
        // A probe time already reached is not printed as one to wait for; the station is then said
        // to be due.
        return station.nextProbe > now
            ? QStringLiteral("off scan, next probe ") + Clock(station.nextProbe, false)
            : QStringLiteral("off scan, probe due");
    case ViewStation::LinkDown: return QStringLiteral("link lost");
    case ViewStation::Reconnected: return QStringLiteral("link back, not read yet");
    }
    // Reached just for a value outside the enum, since the cases above all return.
    return QString();
}

struct HeadingContext {
    // A reference into the view, so a context must not outlive the view it was made from.
    const ViewLineNow &line;
    bool passEnded = false; // the counts of a pass to show
    QDateTime now;
    QString trendLegend;
    int columns = 1;
};

QString StationHeading(const ViewStation &station, bool continued, const HeadingContext &context)
{
    const QString state = StationState(station, context.line, context.now);
    QList<LineField> fields{{QString("station %1").arg(station.station), 0}, {state, 0}};
    // Since when a station that does not answer now has not.
    if (station.lastGood.isValid() && state != QLatin1String(kOnScan))
        fields.append({QStringLiteral("last good ") + Clock(station.lastGood, false), 1});
    // Until a pass has ended the counts are still their initial zeros, which would read as a
    // result.
    if (context.passEnded)
        fields.append({QString("variables this pass: %1 good, %2 failed")
                           .arg(station.good)
                           .arg(station.failed),
                       3});
    if (continued)
        fields.append({QStringLiteral("(continued)"), 1});
    fields.append({context.trendLegend, 4});
    return FitFields(fields, context.columns);
}

// How much of a trend each numeric cell shows: a narrow screen drops the
// lowest and highest first, then the bars, before it cuts a name.
enum class TrendDetail { None, Bars, Full };

struct CellWidths {
    int name = 1;
    int value = 1;
    int mark = 1;
    TrendDetail trends = TrendDetail::None;
    int total() const
    {
        // Must add up the same columns that Cell writes. With name 10, value 6 and mark 9 a cell
        // takes 27; bars add 1 + 8 for 36, and lowest and highest add 2 * 7 for 50.
        int cell = name + 1 + value + 1 + mark;
        if (trends == TrendDetail::Full)
            cell += 2 * (1 + value);
        if (trends != TrendDetail::None)
            cell += 1 + kTrendPasses;
        return cell;
    }
};

QString TrendLegend(TrendDetail trends)
{
    switch (trends) {
    case TrendDetail::None: return QString();
    case TrendDetail::Bars: return QString("(value, last %1 passes)").arg(kTrendPasses);
    case TrendDetail::Full:
        return QString("(value, lowest, highest, last %1 passes)").arg(kTrendPasses);
    }
    return QString();
}

// A name too long for its column ends in an ellipsis, so that its value stays in view.
QString NameCell(const QString &name, int width, bool unicode)
{
    // The ellipsis takes one place of the width: "temperature" in 6 columns becomes "tempe~"
    // without Unicode. The width must be at least 1, which PageCellWidths sees to.
    if (name.size() <= width)
        return name.leftJustified(width);
    return name.left(width - 1)
        + (unicode ? QString::fromUtf8("\xE2\x80\xA6") : QStringLiteral("~"));
}

// Room for " (-32768)" beside a register's value.
constexpr int kSignedBesideWidth = 9;

QString ValueText(const ViewElement &element, bool signedBeside)
{
    // An empty signedText means that both readings are equal, so the value stands alone even when
    // the signed reading is switched on.
    if (!signedBeside || element.signedText.isEmpty())
        return element.value;
    return element.value + QStringLiteral(" (") + element.signedText + QLatin1Char(')');
}

QString Cell(const ViewElement &element, const CellWidths &widths, bool signedBeside, bool unicode)
{
    QString cell = NameCell(element.name, widths.name, unicode) + QLatin1Char(' ')
        + ValueText(element, signedBeside).rightJustified(widths.value) + QLatin1Char(' ')
        + element.mark.leftJustified(widths.mark);
    if (widths.trends == TrendDetail::None)
        return cell;
    // A word element, or one without a good value yet, leaves its trend columns blank but still
    // takes their room.
    const bool drawn = element.numeric && element.seen;
    if (widths.trends == TrendDetail::Full)
        cell += QLatin1Char(' ')
            + (drawn ? element.lowestText : QString()).rightJustified(widths.value)
            + QLatin1Char(' ')
            + (drawn ? element.highestText : QString()).rightJustified(widths.value);
    cell += QLatin1Char(' ') + (drawn ? TrendBars(element.recent, unicode) : QString());
    // Pads short trends: with 3 values recorded the bars take 3 of 8 places, and the next column
    // of cells would otherwise shift left.
    return cell.leftJustified(widths.total());
}

// One width for every column of every station: the widest name and the
// widest value of any type on the page, and room for the widest mark.
CellWidths PageCellWidths(const PollView &view, bool trends, bool signedBeside, int columns)
{
    CellWidths widths;
    widths.mark = WidestMark();
    bool anyNumeric = false;
    for (const ViewStation &station : view.stations()) {
        for (const ViewElement &element : station.elements) {
            widths.name = qMax(widths.name, int(element.name.size()));
            const bool beside = signedBeside && element.signedBeside;
            // The room depends on whether the element can have a signed reading, not on whether it
            // shows one now, so columns stay put when a value crosses into the range where the two
            // differ.
            widths.value =
                qMax(widths.value, element.valueWidth + (beside ? kSignedBesideWidth : 0));
            anyNumeric = anyNumeric || element.numeric;
        }
    }
    if (trends && anyNumeric) {
        widths.trends = TrendDetail::Full;
        // total() depends on the trends just set, so the full form is measured first and gives way
        // to bars if it is too wide.
        if (widths.total() > columns)
            widths.trends = TrendDetail::Bars;
    }
    // What is still too wide comes off the name: a total of 36 on 30 columns cuts a name of 10 to
    // 4. The name keeps at least 1, so a very narrow screen can still be exceeded, and Fitted then
    // cuts the row.
    widths.name = qMax(1, widths.name - qMax(0, widths.total() - columns));
    return widths;
}

struct Page {
    QStringList lines;
    // Counted through all stations, not within one, because it becomes an entry of pageStarts.
    int firstElement = 0;
};

struct FlowSettings {
    // Borrowed for the length of one layout; the settings do not own the view.
    const PollView *view = nullptr;
    QDateTime now;
    CellWidths widths;
    int perLine = 1; // columns of cells
    int height = 1;  // rows of a page between the header and the footer
    int columns = 1;
    bool signedBeside = false;
    bool unicode = true;
};

// The elements of one station from first to end (indexes in its list) on
// the pages: down the first column of a page, then the next; a page that
// starts inside the station's list repeats its heading, and a heading never
// ends a page alone.
void FlowStation(const ViewStation &station, int stationStart, int first, int end,
                 const FlowSettings &flow, QList<Page> &pages)
{
    const HeadingContext context{flow.view->lineNow(), flow.view->lastPass().pass > 0, flow.now,
                                 TrendLegend(flow.widths.trends), flow.columns};
    // A page of one row has no room for headings.
    const int headingRows = flow.height >= 2 ? 1 : 0;
    bool headed = false; // on the page being filled
    while (first < end) {
        const int used = int(pages.last().lines.size());
        // Asks for the heading and one row of cells together. With a height of 10 and 9 rows used,
        // a new station needs 2, so it starts on the next page.
        const int needed = (headed ? 0 : headingRows) + 1;
        if (used + needed > flow.height && used > 0) {
            // first counts within the station, so the station's start is added to get the number a
            // page carries.
            pages.append({{}, stationStart + first});
            headed = false;
        }
        // A first above 0 means that earlier elements of the station are on a page before, whether
        // the page filled up or the flow was started in mid-station.
        if (!headed && headingRows > 0)
            pages.last().lines.append(StationHeading(station, first > 0, context));
        headed = true;
        const int room = flow.height - int(pages.last().lines.size());
        const int left = end - first;
        // Rounds up and stays within the room: 10 elements at 3 per line need (10 + 2) / 3 = 4
        // rows. If just 2 rows are free, 6 elements are taken and 4 go to the next page.
        const int rows = qMin(room, (left + flow.perLine - 1) / flow.perLine);
        const int taken = qMin(left, rows * flow.perLine);
        for (int row = 0; row < rows; ++row) {
            QString text;
            // Stepping by rows makes the order run down the columns: with 10 elements in 4 rows,
            // the first row holds elements 0, 4 and 8, and the last holds 3 and 7.
            for (int index = first + row; index < first + taken; index += rows) {
                if (!text.isEmpty())
                    text += QString(kGap, QLatin1Char(' '));
                text +=
                    Cell(station.elements.at(index), flow.widths, flow.signedBeside, flow.unicode);
            }
            pages.last().lines.append(text);
        }
        first += taken;
    }
}

// The elements numbered from to end over every station, from a new page on.
void Flow(const PollView &view, const QVector<int> &stationStarts, int from, int end,
          const FlowSettings &flow, QList<Page> &pages)
{
    // An empty range adds no page, which LayOutView counts on when the first element shown is
    // element 0.
    if (from >= end)
        return;
    pages.append({{}, from});
    for (int s = 0; s < int(view.stations().size()); ++s) {
        const ViewStation &station = view.stations().at(s);
        const int start = stationStarts.at(s);
        const int stationEnd = start + int(station.elements.size());
        // Clips the range to this station, and the call below turns it into the station's own
        // indexes. For a station that starts at 10 and a flow from 15, that is index 5.
        const int first = qMax(start, from);
        const int last = qMin(stationEnd, end);
        if (first < last)
            FlowStation(station, start, first - start, last - start, flow, pages);
    }
}

QString FooterLine(int page, int pages, const ViewControls &controls, bool signedWords, int columns)
{
    const bool unicode = controls.unicode;
    const QString dot = unicode ? QString::fromUtf8(" \xC2\xB7 ") : QStringLiteral(" | ");
    QStringList parts;
    if (pages > 1)
        parts << QString("page %1/%2").arg(page + 1).arg(pages);
    parts << QStringLiteral("q: quit")
          << (controls.trends ? QStringLiteral("t: no trends") : QStringLiteral("t: trends"));
    if (signedWords)
        parts << (controls.signedBeside ? QStringLiteral("s: unsigned only")
                                        : QStringLiteral("s: signed too"));
    if (pages > 1)
        parts << QStringLiteral("PgDn Space j: next") << QStringLiteral("PgUp k: back")
              << QStringLiteral("Home End");
    QString line = parts.takeFirst();
    for (const QString &part : std::as_const(parts)) {
        // Stops at the first part that does not fit, even if a later one is shorter, so the parts
        // are listed in order of importance.
        if (line.size() + dot.size() + part.size() > columns)
            break;
        line += dot + part;
    }
    return line.left(columns);
}

QString Fitted(const QString &line, int columns)
{
    QString text = line.left(columns);
    // Cells are padded to full width, so the last one in a row leaves spaces that need not be sent
    // to the screen.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

QString TrendBars(const QVector<double> &values, bool unicode)
{
    static const QString blocks = QString::fromUtf8("\xE2\x96\x81\xE2\x96\x82\xE2\x96\x83\xE2\x96"
                                                    "\x84\xE2\x96\x85\xE2\x96\x86\xE2\x96\x87\xE2"
                                                    "\x96\x88");
    static const QString ascii = QStringLiteral("_.-=+*#@");
    const QString &levels = unicode ? blocks : ascii;
    // Must come before first(), which needs at least one value.
    if (values.isEmpty())
        return QString();
    double lowest = values.first();
    double highest = values.first();
    for (const double value : values) {
        lowest = qMin(lowest, value);
        highest = qMax(highest, value);
    }
    QString bars;
    for (const double value : values) {
        // Scaled to the lowest and highest of these values alone, so bars of different elements
        // cannot be compared in height. 10, 15 and 20 give levels 0, 4 and 7, or "_+@" without
        // Unicode. Equal values all take level 0, which also avoids dividing by zero.
        const int level =
            highest > lowest ? int((value - lowest) / (highest - lowest) * 7 + 0.5) : 0;
        bars += levels.at(qBound(0, level, 7));
    }
    return bars;
}

ViewScreen LayOutView(const PollView &view, const ScreenSize &size, const ViewControls &controls)
{
    const int columns = qMax(size.columns, 1);
    FlowSettings flow;
    flow.view = &view;
    flow.now = controls.now;
    flow.columns = columns;
    // A screen of 24 rows leaves 20 for the body. At least one row is kept, and surplus rows are
    // cut at the end.
    flow.height = qMax(size.rows - kHeaderRows - kFooterRows, 1);
    flow.unicode = controls.unicode;
    flow.signedBeside = controls.signedBeside;
    flow.widths = PageCellWidths(view, controls.trends, controls.signedBeside, columns);
    // The last cell of a line needs no gap after it, so one gap is added to the columns: cells of
    // 36 on 80 columns give 82 / 38 = 2.
    flow.perLine = qMax(1, (columns + kGap) / (flow.widths.total() + kGap));

    ViewScreen screen;
    int elements = 0;
    for (const ViewStation &station : view.stations()) {
        screen.stationStarts.append(elements);
        elements += int(station.elements.size());
    }
    // The pages before the first element shown, then the pages from it.
    const int first = qBound(0, controls.firstElement, qMax(elements - 1, 0));
    QList<Page> pages;
    Flow(view, screen.stationStarts, 0, first, flow, pages);
    // The number of pages before the first element shown is also the index of the page that begins
    // with it. That page starts exactly there, so the one before it may be partly filled, and the
    // page count can change with the first element.
    const int shown = int(pages.size());
    Flow(view, screen.stationStarts, first, elements, flow, pages);
    // With no elements neither flow adds a page; the blank one keeps the lookup below valid and
    // the page count at 1 or more.
    if (pages.isEmpty())
        pages.append(Page());
    screen.pages = int(pages.size());
    screen.page = qMin(shown, screen.pages - 1);
    for (const Page &page : pages)
        screen.pageStarts.append(page.firstElement);

    screen.lines << Fitted(LinkLine(view.link(), controls.now, columns), columns)
                 << Fitted(NowLine(view, controls, columns), columns)
                 << Fitted(PassLine(view, controls, columns), columns);
    for (const QString &line : pages.at(screen.page).lines)
        screen.lines.append(Fitted(line, columns));
    // Fills a short page with empty rows so that the footer stays in the same row from page to
    // page.
    while (screen.lines.size() < kHeaderRows + flow.height)
        screen.lines.append(QString());
    // Looks through all stations, not just the page shown, so the offer of the s key does not come
    // and go while paging.
    bool signedWords = false;
    for (const ViewStation &station : view.stations()) {
        for (const ViewElement &element : station.elements)
            signedWords = signedWords || element.signedBeside;
    }
    screen.lines.append(
        Fitted(FooterLine(screen.page, screen.pages, controls, signedWords, columns), columns));
    // A screen lower than the header and the footer shows what it can of them.
    if (size.rows > 0 && screen.lines.size() > size.rows)
        screen.lines = screen.lines.mid(0, size.rows);
    return screen;
}

int MovedFirstElement(const ViewScreen &screen, ViewMove move)
{
    const QVector<int> &pages = screen.pageStarts;
    const QVector<int> &stations = screen.stationStarts;
    if (pages.isEmpty())
        return 0;
    const int count = int(pages.size());
    // The element number at the top of the page shown, from which the station moves are measured.
    const int shown = pages.at(qBound(0, screen.page, count - 1));
    switch (move) {
    // Paging wraps round: from the last of 3 pages, (2 + 1) % 3 leads to the first.
    case ViewMove::NextPage: return pages.at((screen.page + 1) % count);
    // Adding count before taking 1 away keeps the remainder from going negative: page 0 of 3 leads
    // to page 2.
    case ViewMove::PreviousPage: return pages.at((screen.page + count - 1) % count);
    case ViewMove::FirstPage: return 0;
    case ViewMove::LastPage: return pages.last();
    case ViewMove::NextStation:
        // The starts are in rising order, so the first one beyond the element shown is the next
        // station. In the last station the view stays where it is.
        for (const int start : stations) {
            if (start > shown)
                return start;
        }
        return shown;
    case ViewMove::PreviousStation:
        // From inside a station this leads to its own start first. With starts 0, 10 and 30,
        // element 15 leads to 10, and from there the move leads to 0.
        for (int i = int(stations.size()) - 1; i >= 0; --i) {
            if (stations.at(i) < shown)
                return stations.at(i);
        }
        return 0;
    }
    return shown;
}

} // namespace dvphost
