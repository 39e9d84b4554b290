#include "tools/host/output.h"

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#  include <conio.h>
#  include <io.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <windows.h>
#else
#  include <sys/ioctl.h>
#  include <sys/stat.h>
#  include <termios.h>
#  include <unistd.h>
#endif

namespace dvphost {

namespace {

struct ConsoleAbilities {
    bool unicode = true;
    bool cursorMoves = true;
};

ConsoleAbilities g_console;
#if !defined(_WIN32)
termios g_savedTerminal{};
#endif

bool Flushed()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void Write(const QStringList &lines)
{
    for (const QString &line : lines) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
}

} // namespace

bool PrintLines(const QStringList &lines)
{
    Write(lines);
    return Flushed();
}

bool PrintJson(const QByteArray &json)
{
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return Flushed();
}

void PrintError(const QString &sentence)
{
    std::fprintf(stderr, "dvp-host: %s\n", sentence.toUtf8().constData());
}

bool OutputIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool OutputHoldsData()
{
#if defined(_WIN32)
    struct _stat64 status {};
    return _fstat64(_fileno(stdout), &status) == 0 && (status.st_mode & _S_IFREG) != 0
        && status.st_size > 0;
#else
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
#endif
}

ScreenSize TerminalSize()
{
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
#else
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return {};
    return {size.ws_row, size.ws_col};
#endif
}

void TakeClosedOutputAsAnError()
{
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool OutputTakesUnicode()
{
    return g_console.unicode;
}

void PrepareConsole()
{
#if defined(_WIN32)
    // Where the code page cannot be set, the console shows its own and the
    // view keeps to ASCII.
    g_console.unicode = !_isatty(_fileno(stdout)) || SetConsoleOutputCP(CP_UTF8) != 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    g_console.cursorMoves = GetConsoleMode(out, &mode) != 0
        && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#endif
}

LiveScreen::~LiveScreen()
{
    leave();
}

bool LiveScreen::enter()
{
    if (!g_console.cursorMoves)
        return false;
#if !defined(_WIN32)
    termios terminal{};
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal) == 0) {
        g_savedTerminal = terminal;
        // Ctrl-C still interrupts: ISIG stays.
        terminal.c_lflag &= tcflag_t(~(ICANON | ECHO));
        terminal.c_cc[VMIN] = 0;
        terminal.c_cc[VTIME] = 0;
        keys_ = tcsetattr(STDIN_FILENO, TCSANOW, &terminal) == 0;
    }
#else
    keys_ = _isatty(_fileno(stdin)) != 0;
#endif
    std::fputs("\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J", stdout);
    entered_ = true;
    return Flushed();
}

bool LiveScreen::draw(const QStringList &lines)
{
    const int columns = qMax(TerminalSize().columns, 1);
    QByteArray frame;
    for (int row = 0; row < int(lines.size()); ++row) {
        frame += "\x1b[" + QByteArray::number(row + 1) + ";1H";
        frame += lines.at(row).toUtf8();
        // A full row leaves the cursor at its end, where erasing would take
        // the row's last character.
        if (lines.at(row).size() < columns)
            frame += "\x1b[K";
    }
    frame += "\x1b[J";
    std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout);
    return Flushed();
}

QByteArray LiveScreen::pendingKeys()
{
    QByteArray bytes;
    if (!keys_)
        return bytes;
#if defined(_WIN32)
    while (_kbhit())
        bytes.append(char(_getch()));
#else
    char buffer[64];
    ssize_t got = 0;
    while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(got));
#endif
    return bytes;
}

void LiveScreen::leave()
{
    if (!entered_)
        return;
    entered_ = false;
    std::fputs("\x1b[?25h\x1b[?1049l", stdout);
    std::fflush(stdout);
#if !defined(_WIN32)
    if (keys_)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
#endif
    keys_ = false;
}

} // namespace dvphost
