// The live view's screen: a terminal's alternate screen, or a console
// screen buffer of its own on Windows, so that no redraw goes into the
// scrollback; drawn whole each time, keys read without waiting and without
// echo, and left as it was found when the view ends.
#pragma once

#include "tools/host/presentation/terminal_view.h"

#include <QByteArray>
#include <QStringList>

namespace dvphost {

// Windows: the console set to show UTF-8 where it can. Call once before
// printing.
void PrepareConsole();
// True when the console shows more than ASCII; elsewhere the view keeps to it.
bool OutputTakesUnicode();

class LiveScreen {
public:
    LiveScreen() = default;
    ~LiveScreen();
    LiveScreen(const LiveScreen &) = delete;
    LiveScreen &operator=(const LiveScreen &) = delete;

    // False where the output cannot be drawn on (not a terminal, or a
    // console that refuses a screen buffer): print plain lines there.
    bool enter();
    // Rows and columns the view has now, which follow a resize.
    ScreenSize size() const;
    // One line a row, none wider than the screen.
    bool draw(const QStringList &lines);
    // The bytes of the keys pressed since the last call.
    QByteArray pendingKeys();
    void leave();

private:
    bool entered_ = false;
    bool keys_ = false;
    void *buffer_ = nullptr;      // Windows: the view's console screen buffer
    void *shown_ = nullptr;       // Windows: the buffer it replaced
    unsigned long inputMode_ = 0; // Windows: the console input's mode before
};

} // namespace dvphost
