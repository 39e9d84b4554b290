// Lines and JSON objects to standard output, flushed at once so that
// scripts reading a pipe see every pass as it ends. Each print says whether
// the output is still there: false once a reader such as `head` has closed it.
#pragma once

#include "tools/host/terminal_view.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dvphost {

bool PrintLines(const QStringList &lines);
bool PrintJson(const QByteArray &json);   // one line of JSON text
void PrintError(const QString &sentence); // "dvp-host: sentence" on standard error
bool OutputIsTerminal();
// True when standard output is a regular file with something in it already
// (`>> pump.csv`).
bool OutputHoldsData();
// Rows and columns of the terminal on standard output; 0 by 0 if none.
ScreenSize TerminalSize();
// A closed pipe shows as a failed write rather than a signal that kills the program.
void TakeClosedOutputAsAnError();

// The live view's terminal: the alternate screen, so that no redraw goes
// into the scrollback, drawn whole each time; keys read without waiting,
// without echo. Left as it was found when the view ends.
class LiveScreen {
public:
    LiveScreen() = default;
    ~LiveScreen();
    LiveScreen(const LiveScreen &) = delete;
    LiveScreen &operator=(const LiveScreen &) = delete;

    // False where the terminal cannot take cursor movements (a console
    // without virtual-terminal processing): print plain lines there.
    bool enter();
    bool draw(const QStringList &lines);
    // The bytes of the keys pressed since the last call.
    QByteArray pendingKeys();
    void leave();

private:
    bool entered_ = false;
    bool keys_ = false;
};

// Windows: the console set to show UTF-8 and to take escape sequences where
// it can. Call once before printing.
void PrepareConsole();
// True when the console shows UTF-8 text; elsewhere the view keeps to ASCII.
bool OutputTakesUnicode();

} // namespace dvphost
