// The poll table on a terminal: fitted to its rows, counted as the screen
// shows them (a line wider than the terminal takes several rows), so that a
// redraw never scrolls and the header stays in view. Pure.
#pragma once

#include <QStringList>

namespace dvphost {

struct ScreenSize {
    int rows = 0;
    int columns = 0;
    bool operator==(const ScreenSize &other) const
    {
        return rows == other.rows && columns == other.columns;
    }
    bool operator!=(const ScreenSize &other) const { return !(*this == other); }
};

// Rows the lines take on a screen of that many columns.
int ScreenRows(const QStringList &lines, int columns);

// The first headerLines lines, then as many of the others as fit in the
// screen's rows less one (the cursor's), and "… N more" for the rest.
QStringList FitToScreen(const QStringList &lines, int headerLines, const ScreenSize &screen);

} // namespace dvphost
