/*
 * Draws the view on the terminal's alternate screen with escape sequences and reads keys from
 * standard input with line buffering and echo off. enter() saves the terminal's settings before it
 * changes them and leave(), which the destructor also calls, puts them back. The saved settings
 * are shared by the whole process, so only one screen should be entered at a time.
 */
#include "tools/host/presentation/live_screen.h"

#include "tools/host/presentation/output.h"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace dvphost {

namespace {

termios g_savedTerminal{};

} // namespace

void PrepareConsole()
{
}

bool OutputTakesUnicode()
{
    return true;
}

LiveScreen::~LiveScreen()
{
    leave();
}

ScreenSize LiveScreen::size() const
{
    return TerminalSize();
}

bool LiveScreen::enter()
{
    termios terminal{};
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal) == 0) {
        g_savedTerminal = terminal;
        // Ctrl-C still interrupts: ISIG stays.
        terminal.c_lflag &= tcflag_t(~(ICANON | ECHO));
        // With both at zero, read() returns 0 at once when no key is waiting, which ends the loop
        // in pendingKeys().
        terminal.c_cc[VMIN] = 0;
        terminal.c_cc[VTIME] = 0;
        keys_ = tcsetattr(STDIN_FILENO, TCSANOW, &terminal) == 0;
    }
    std::fputs("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J", stdout);
    // Set before the flush is checked, so that leave() still restores the terminal when this
    // returns false.
    entered_ = true;
    return std::fflush(stdout) == 0;
}

bool LiveScreen::draw(const QStringList &lines)
{
    const int columns = qMax(TerminalSize().columns, 1);
    QByteArray frame;
    for (int row = 0; row < int(lines.size()); ++row) {
        // Terminal rows count from 1. Placing each row by number needs no newline, which would
        // scroll the screen at its last row.
        frame += "\x1b[" + QByteArray::number(row + 1) + ";1H";
        frame += lines.at(row).toUtf8();
        // A full row leaves the cursor at its end, where erasing would take
        // the row's last character.
        if (lines.at(row).size() < columns)
            frame += "\x1b[K";
    }
    frame += "\x1b[J";
    std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

QByteArray LiveScreen::pendingKeys()
{
    QByteArray bytes;
    char buffer[64];
    ssize_t got = 0;
    while (keys_ && (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(got));
    return bytes;
}

void LiveScreen::leave()
{
    // A second call, such as the destructor's after an explicit leave(), does nothing.
    if (!entered_)
        return;
    entered_ = false;
    std::fputs("\x1b[?25h\x1b[?1049l", stdout);
    std::fflush(stdout);
    if (keys_)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    keys_ = false;
}

} // namespace dvphost
