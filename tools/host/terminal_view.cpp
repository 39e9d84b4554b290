#include "tools/host/terminal_view.h"

namespace dvphost {

namespace {

int RowsOf(const QString &line, int columns)
{
    const int width = int(line.size());
    return width <= columns ? 1 : (width + columns - 1) / columns;
}

QString MoreLine(int hidden)
{
    return QString::fromUtf8("\xE2\x80\xA6 %1 more").arg(hidden);
}

} // namespace

int ScreenRows(const QStringList &lines, int columns)
{
    int rows = 0;
    for (const QString &line : lines)
        rows += RowsOf(line, qMax(columns, 1));
    return rows;
}

QStringList FitToScreen(const QStringList &lines, int headerLines, const ScreenSize &screen)
{
    const int columns = qMax(screen.columns, 1);
    // The last row stays free: the newline after the last line moves the
    // cursor there, and one more line would scroll the header away.
    const int budget = qMax(screen.rows - 1, 1);
    if (ScreenRows(lines, columns) <= budget)
        return lines;
    QStringList shown = lines.mid(0, headerLines);
    int used = ScreenRows(shown, columns);
    const int tableLines = int(lines.size()) - int(shown.size());
    int taken = 0;
    for (; taken < tableLines; ++taken) {
        const QString &line = lines.at(int(shown.size()));
        const int hiddenAfter = tableLines - taken - 1;
        // Room for this line and, if any stay hidden, the "more" line.
        const int needed =
            RowsOf(line, columns) + (hiddenAfter > 0 ? RowsOf(MoreLine(hiddenAfter), columns) : 0);
        if (used + needed > budget)
            break;
        shown.append(line);
        used += RowsOf(line, columns);
    }
    if (taken < tableLines && used + 1 <= budget)
        shown.append(MoreLine(tableLines - taken));
    return shown;
}

} // namespace dvphost
