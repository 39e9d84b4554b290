#include "tools/host/presentation/live_screen.h"

#include <cstdio>
#include <string>

#include <io.h>
#include <windows.h>

namespace dvphost {

namespace {

bool g_unicode = true;

// The bytes a terminal sends for the keys the view knows that carry no character.
const char *KeySequence(WORD virtualKey)
{
    switch (virtualKey) {
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    default: return nullptr;
    }
}

// The size of a buffer's window, which a resize of the console changes.
ScreenSize WindowOf(HANDLE buffer)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info))
        return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
}

} // namespace

void PrepareConsole()
{
    // Where the code page cannot be set, the view keeps to ASCII.
    g_unicode = !_isatty(_fileno(stdout)) || SetConsoleOutputCP(CP_UTF8) != 0;
}

bool OutputTakesUnicode()
{
    return g_unicode;
}

LiveScreen::~LiveScreen()
{
    leave();
}

ScreenSize LiveScreen::size() const
{
    return entered_ ? WindowOf(HANDLE(buffer_)) : ScreenSize{};
}

// A screen buffer of the view's own rather than escape sequences, which not
// every console takes: written cell by cell, it never scrolls, and the one
// the user had comes back unchanged.
bool LiveScreen::enter()
{
    const HANDLE shown = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(shown, &info))
        return false;
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE)
        return false;
    const COORD size{SHORT(info.srWindow.Right - info.srWindow.Left + 1),
                     SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
    SetConsoleScreenBufferSize(buffer, size);
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    SetConsoleCursorInfo(buffer, &cursor);
    if (!SetConsoleActiveScreenBuffer(buffer)) {
        CloseHandle(buffer);
        return false;
    }
    buffer_ = buffer;
    shown_ = shown;
    // Keys one at a time, unechoed; Ctrl-C still interrupts.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inputMode = 0;
    keys_ = GetConsoleMode(input, &inputMode) != 0
        && SetConsoleMode(input,
                          (inputMode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT))
                              | ENABLE_PROCESSED_INPUT)
            != 0;
    inputMode_ = inputMode;
    entered_ = true;
    return true;
}

bool LiveScreen::draw(const QStringList &lines)
{
    // A buffer as large as its window: after a resize, no cell is cut off
    // and none left over.
    const ScreenSize window = WindowOf(HANDLE(buffer_));
    if (window.rows > 0 && window.columns > 0)
        SetConsoleScreenBufferSize(HANDLE(buffer_),
                                   COORD{SHORT(window.columns), SHORT(window.rows)});
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(HANDLE(buffer_), &info))
        return false;
    const int columns = qMax(int(info.dwSize.X), 1);
    for (int row = 0; row < int(lines.size()) && row < info.dwSize.Y; ++row) {
        const std::wstring text =
            lines.at(row).leftJustified(columns, QLatin1Char(' '), true).toStdWString();
        DWORD written = 0;
        if (!WriteConsoleOutputCharacterW(HANDLE(buffer_), text.c_str(), DWORD(text.size()),
                                          COORD{0, SHORT(row)}, &written))
            return false;
    }
    return true;
}

// Key presses out of the console's input events, as a terminal would send
// them: PgUp and PgDn as their escape sequences, characters as themselves.
QByteArray LiveScreen::pendingKeys()
{
    QByteArray bytes;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD waiting = 0;
    while (keys_ && WaitForSingleObject(input, 0) == WAIT_OBJECT_0
           && GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0)
            break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
        if (const char *sequence = KeySequence(key.wVirtualKeyCode))
            bytes += sequence;
        else if (key.uChar.UnicodeChar > 0 && key.uChar.UnicodeChar < 0x80)
            bytes += char(key.uChar.UnicodeChar);
    }
    return bytes;
}

void LiveScreen::leave()
{
    if (!entered_)
        return;
    entered_ = false;
    // A console that draws only the cells that change (wine's on a
    // terminal) would keep the view's last screen: it is cleared first.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(HANDLE(buffer_), &info)) {
        DWORD cleared = 0;
        FillConsoleOutputCharacterW(HANDLE(buffer_), L' ',
                                    DWORD(info.dwSize.X) * DWORD(info.dwSize.Y), COORD{0, 0},
                                    &cleared);
    }
    SetConsoleActiveScreenBuffer(HANDLE(shown_));
    if (keys_)
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), DWORD(inputMode_));
    CloseHandle(HANDLE(buffer_));
    buffer_ = shown_ = nullptr;
    keys_ = false;
}

} // namespace dvphost
