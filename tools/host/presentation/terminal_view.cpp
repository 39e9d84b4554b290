#include "tools/host/presentation/terminal_view.h"

namespace dvphost {

namespace {

constexpr int kHeaderRows = 2;
constexpr int kFooterRows = 1;
constexpr int kMarkWidth = 9; // the longest failure word: "link lost"
constexpr int kGap = 2;       // between columns

struct BodyLine {
    QString text;
    int station = 0; // index in the view's stations
    bool heading = false;
};

QString Clock(const QDateTime &time, bool milliseconds)
{
    return time.toLocalTime().toString(milliseconds ? QStringLiteral("HH:mm:ss.zzz")
                                                    : QStringLiteral("HH:mm:ss"));
}

QString LinkLine(const ViewLink &link)
{
    QString line = link.endpoint + QStringLiteral("  ");
    line += link.up ? QStringLiteral("link up") : QStringLiteral("LINK LOST");
    if (link.since.isValid())
        line += QStringLiteral(" since ") + Clock(link.since, false);
    if (!link.up && !link.lossReason.isEmpty())
        line += QStringLiteral(": ") + link.lossReason + QStringLiteral(", reopening");
    return line;
}

QString PassLine(const PollView &view, const ViewControls &controls)
{
    const PassReport &pass = view.lastPass();
    if (pass.pass == 0) {
        const double seconds =
            controls.started.isValid() ? double(controls.started.msecsTo(controls.now)) / 1000 : 0;
        return QString("reading the first pass (%1 s); a silent station costs its time-outs")
            .arg(seconds, 0, 'f', 1);
    }
    return QString("pass %1 ended %2  %3")
        .arg(pass.pass)
        .arg(Clock(pass.time, true), PassCounts(pass));
}

QString StationHeading(const ViewStation &station)
{
    QString state;
    switch (station.state) {
    case ViewStation::NotReadYet: return QString("station %1  not read yet").arg(station.station);
    case ViewStation::OnScan: state = QStringLiteral("on scan"); break;
    case ViewStation::Failing: state = QStringLiteral("failing: ") + station.failure; break;
    case ViewStation::OffScan:
        state = QStringLiteral("off scan, next probe ") + Clock(station.nextProbe, false);
        break;
    }
    return QString("station %1  %2  good %3  failed %4")
        .arg(station.station)
        .arg(state)
        .arg(station.good)
        .arg(station.failed);
}

struct CellWidths {
    int name = 1;
    int value = 1;
    bool trends = false;
    int total() const
    {
        const int cell = name + 1 + value + 1 + kMarkWidth;
        return trends ? cell + 2 * (1 + value) + 1 + kTrendPasses : cell;
    }
};

// A name too long for its column ends in an ellipsis, so that its value stays in view.
QString NameCell(const QString &name, int width, bool unicode)
{
    if (name.size() <= width)
        return name.leftJustified(width);
    return name.left(width - 1)
        + (unicode ? QString::fromUtf8("\xE2\x80\xA6") : QStringLiteral("~"));
}

QString Cell(const ViewElement &element, const CellWidths &widths, bool unicode)
{
    QString cell = NameCell(element.name, widths.name, unicode) + QLatin1Char(' ')
        + element.value.rightJustified(widths.value) + QLatin1Char(' ')
        + element.mark.leftJustified(kMarkWidth);
    if (!widths.trends)
        return cell;
    const bool drawn = element.numeric && element.seen;
    cell += QLatin1Char(' ') + (drawn ? element.lowestText : QString()).rightJustified(widths.value)
        + QLatin1Char(' ') + (drawn ? element.highestText : QString()).rightJustified(widths.value)
        + QLatin1Char(' ') + (drawn ? TrendBars(element.recent, unicode) : QString());
    return cell.leftJustified(widths.total());
}

// A station's elements down the columns, so that its list reads from the
// top; each column as wide as its widest name and value type.
struct Grid {
    int lines = 0;
    QVector<CellWidths> columns;
};

Grid GridOf(const QList<ViewElement> &elements, int perLine, bool trends)
{
    Grid grid;
    const int count = int(elements.size());
    grid.lines = (count + perLine - 1) / perLine;
    for (int first = 0; first < count; first += grid.lines) {
        CellWidths widths;
        for (int i = first; i < qMin(first + grid.lines, count); ++i) {
            widths.name = qMax(widths.name, int(elements.at(i).name.size()));
            widths.value = qMax(widths.value, elements.at(i).valueWidth);
            // A column of points has no trends to make room for.
            widths.trends = widths.trends || (trends && elements.at(i).numeric);
        }
        grid.columns.append(widths);
    }
    return grid;
}

int GridWidth(const Grid &grid)
{
    int width = -kGap;
    for (const CellWidths &column : grid.columns)
        width += column.total() + kGap;
    return width;
}

// As many columns as fit, and one at least, its names cut to the width.
Grid FittedGrid(const QList<ViewElement> &elements, int columns, bool trends)
{
    const int count = int(elements.size());
    for (int perLine = qMax(count, 1); perLine > 1; --perLine) {
        const Grid grid = GridOf(elements, perLine, trends);
        if (GridWidth(grid) <= columns)
            return grid;
    }
    Grid grid = GridOf(elements, 1, trends);
    for (CellWidths &column : grid.columns)
        column.name = qMax(1, column.name - qMax(0, column.total() - columns));
    return grid;
}

QList<BodyLine> Body(const PollView &view, int columns, bool trends, bool unicode)
{
    QList<BodyLine> body;
    for (int s = 0; s < int(view.stations().size()); ++s) {
        const ViewStation &station = view.stations().at(s);
        QString heading = StationHeading(station);
        if (trends)
            heading += QString("  (value, lowest, highest, last %1 passes)").arg(kTrendPasses);
        body.append({heading, s, true});
        const Grid grid = FittedGrid(station.elements, columns, trends);
        for (int line = 0; line < grid.lines; ++line) {
            QString text;
            for (int column = 0; column < int(grid.columns.size()); ++column) {
                const int index = column * grid.lines + line;
                if (index >= int(station.elements.size()))
                    break;
                if (column > 0)
                    text += QString(kGap, QLatin1Char(' '));
                text += Cell(station.elements.at(index), grid.columns.at(column), unicode);
            }
            body.append({text, s, false});
        }
    }
    return body;
}

// A page that starts inside a station's list repeats its heading; a heading
// never ends a page alone.
QList<QStringList> Pages(const QList<BodyLine> &body, const PollView &view, int height)
{
    QList<QStringList> pages{QStringList()};
    const bool repeatHeadings = height >= 2;
    for (const BodyLine &line : body) {
        QStringList *page = &pages.last();
        const int room = height - int(page->size());
        if (room <= 0 || (line.heading && room == 1 && repeatHeadings && !page->isEmpty())) {
            pages.append(QStringList());
            page = &pages.last();
            if (!line.heading && repeatHeadings)
                page->append(StationHeading(view.stations().at(line.station))
                             + QStringLiteral("  (continued)"));
        }
        page->append(line.text);
    }
    return pages;
}

QString FooterLine(int page, int pages, bool trends, bool unicode)
{
    const QString dot = unicode ? QString::fromUtf8(" \xC2\xB7 ") : QStringLiteral(" | ");
    QStringList parts;
    if (pages > 1)
        parts << QString("page %1/%2").arg(page + 1).arg(pages);
    parts << QStringLiteral("q: quit")
          << (trends ? QStringLiteral("t: no trends") : QStringLiteral("t: trends"));
    if (pages > 1)
        parts << QStringLiteral("PgDn Space j: next") << QStringLiteral("PgUp k: back");
    return parts.join(dot);
}

QString Fitted(const QString &line, int columns)
{
    QString text = line.left(columns);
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
        const int level =
            highest > lowest ? int((value - lowest) / (highest - lowest) * 7 + 0.5) : 0;
        bars += levels.at(qBound(0, level, 7));
    }
    return bars;
}

ViewScreen LayOutView(const PollView &view, const ScreenSize &size, const ViewControls &controls)
{
    const int columns = qMax(size.columns, 1);
    const int height = qMax(size.rows - kHeaderRows - kFooterRows, 1);
    const QList<BodyLine> body = Body(view, columns, controls.trends, controls.unicode);
    const QList<QStringList> pages = Pages(body, view, height);
    ViewScreen screen;
    screen.pages = int(pages.size());
    screen.page = qBound(0, controls.page, screen.pages - 1);
    screen.lines << Fitted(LinkLine(view.link()), columns)
                 << Fitted(PassLine(view, controls), columns);
    for (const QString &line : pages.at(screen.page))
        screen.lines.append(Fitted(line, columns));
    while (screen.lines.size() < kHeaderRows + height)
        screen.lines.append(QString());
    screen.lines.append(
        Fitted(FooterLine(screen.page, screen.pages, controls.trends, controls.unicode), columns));
    // A screen lower than the header and the footer shows what it can of them.
    if (size.rows > 0 && screen.lines.size() > size.rows)
        screen.lines = screen.lines.mid(0, size.rows);
    return screen;
}

} // namespace dvphost
