// Lines and JSON objects to standard output, flushed at once so that
// scripts reading a pipe see every pass as it ends. Each print says whether
// the output is still there: false once a reader such as `head` has closed it.
#pragma once

#include "tools/host/terminal_view.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace dvphost {

bool PrintLines(const QStringList &lines);
bool PrintJson(const QJsonObject &object);
void PrintError(const QString &sentence); // "dvp-host: sentence" on standard error
bool OutputIsTerminal();
// Rows and columns of the terminal on standard output; 0 by 0 if none.
ScreenSize TerminalSize();
// A closed pipe shows as a failed write rather than a signal that kills the program.
void TakeClosedOutputAsAnError();

// Redraws a table in place on the terminal: over the rows it took before,
// or over the whole screen once the terminal's size has changed.
class LiveTable {
public:
    bool show(const QStringList &lines, int headerLines);
    // Takes the table off the screen and prints lines where it was, as
    // ordinary output; the next show draws the table below them.
    bool printAbove(const QStringList &lines);

private:
    int shownRows_ = 0;
    ScreenSize size_;
};

} // namespace dvphost
