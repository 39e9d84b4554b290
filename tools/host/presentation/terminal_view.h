// The live poll view laid out on a terminal of a given size: a header with
// the link and the pass, each station's elements under a heading with the
// station's state, and a footer with the keys. The elements flow down the
// first column of a page, then the next, then on to the next page; every
// column is as wide as every other, so that nothing moves from pass to pass
// and the stations' columns line up. Pure.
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
    // The element shown first, counted over every station: a page begins
    // there whatever the size or the trends, so that neither moves the view.
    int firstElement = 0;
    bool trends = false;       // per numeric value: lowest, highest, the last passes drawn
    bool signedBeside = false; // an untyped 16-bit register's signed reading beside its value
    bool unicode = true;       // false: ASCII only, for a console that shows no more
    QDateTime now;             // for the line shown until the first pass ends
    QDateTime started;
};

struct ViewScreen {
    QStringList lines; // one per row, none wider than the screen
    int pages = 1;
    int page = 0;               // the page shown
    QVector<int> pageStarts;    // each page's first element
    QVector<int> stationStarts; // each station's first element
};

ViewScreen LayOutView(const PollView &view, const ScreenSize &size, const ViewControls &controls);

// Where the keys take the first element shown: the next or the previous
// page (round the end), the first or the last, the next or the previous station.
enum class ViewMove { NextPage, PreviousPage, FirstPage, LastPage, NextStation, PreviousStation };
int MovedFirstElement(const ViewScreen &screen, ViewMove move);

// The last passes' values as eight-level bars between their lowest and
// highest: "▁▃▅█"; ASCII "_.-=+*#@" where the console shows no more.
QString TrendBars(const QVector<double> &values, bool unicode);

} // namespace dvphost
