#include "tools/host/output.h"

#include <QJsonDocument>

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#  include <io.h>
#  include <windows.h>
#else
#  include <sys/ioctl.h>
#  include <unistd.h>
#endif

namespace dvphost {

namespace {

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

bool PrintJson(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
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

bool LiveTable::show(const QStringList &lines, int headerLines)
{
    const ScreenSize size = TerminalSize();
    const int columns = size.columns > 0 ? size.columns : 1 << 16;
    const QStringList shown = size.rows > 0 ? FitToScreen(lines, headerLines, size) : lines;
    if (shownRows_ > 0 && size != size_)
        std::fputs("\x1b[H", stdout); // a resize rewraps what was shown: start at the top
    else if (shownRows_ > 0)
        std::printf("\r\x1b[%dA", shownRows_);
    // Overwritten row by row rather than cleared first: no flicker, and a
    // terminal that keeps a cleared screen in its history does not fill it.
    for (const QString &line : shown) {
        std::fputs("\x1b[K", stdout);
        std::fputs(line.toUtf8().constData(), stdout);
        // Past a full last row the cursor waits at its end, where erasing
        // would take the row's last character.
        if (line.size() % columns != 0)
            std::fputs("\x1b[K", stdout);
        std::fputc('\n', stdout);
    }
    std::fputs("\x1b[J", stdout); // what is left of a longer table before
    size_ = size;
    shownRows_ = ScreenRows(shown, columns);
    return Flushed();
}

bool LiveTable::printAbove(const QStringList &lines)
{
    if (shownRows_ > 0)
        std::printf("\r\x1b[%dA\x1b[J", shownRows_);
    shownRows_ = 0;
    Write(lines);
    return Flushed();
}

} // namespace dvphost
