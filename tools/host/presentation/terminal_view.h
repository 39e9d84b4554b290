// The live poll view laid out on a terminal of a given size: a header with
// the link and the pass, each station's elements in as many aligned columns
// as the width takes under a heading with the station's state, and a footer
// with the keys; pages when the rows do not fit. Every element keeps its
// place from pass to pass. Pure.
#pragma once

#include "tools/host/presentation/poll_view.h"

#include <QDateTime>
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

struct ViewControls {
    int page = 0;        // clamped to the pages there are
    bool trends = false; // per numeric value: lowest, highest, the last passes drawn
    bool unicode = true; // false: ASCII only, for a console that shows no more
    QDateTime now;       // for the line shown until the first pass ends
    QDateTime started;
};

struct ViewScreen {
    QStringList lines; // one per row, none wider than the screen
    int pages = 1;
    int page = 0; // the page shown
};

ViewScreen LayOutView(const PollView &view, const ScreenSize &size, const ViewControls &controls);

// The last passes' values as eight-level bars between their lowest and
// highest: "▁▃▅█"; ASCII "_.-=+*#@" where the console shows no more.
QString TrendBars(const QVector<double> &values, bool unicode);

} // namespace dvphost
