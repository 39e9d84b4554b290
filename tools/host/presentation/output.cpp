/*
 * Writes the program's lines, JSON and errors to its standard streams and finds out what standard
 * output is: a terminal and its size, or a file that already holds data. PrintLines() and
 * PrintJson() end in a flush whose result tells the caller whether the output still takes data.
 * Where SIGPIPE exists, TakeClosedOutputAsAnError() has to run before the first print for a closed
 * pipe to be reported that way.
 */
#include "tools/host/presentation/output.h"

#include "tools/host/presentation/csv_table.h"

#include <QFile>

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#  include <io.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <windows.h>
#else
#  include <sys/ioctl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace dvphost {

namespace {

bool Flushed()
{
    // A flush can succeed after an earlier write has failed; the stream's error flag remembers
    // that failure, and nothing here clears it.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void Write(std::FILE *stream, const QStringList &lines)
{
#if defined(_WIN32)
    // A console takes UTF-16 whatever its code page; files and pipes get UTF-8.
    const HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // This fails for a file or a pipe, which sends redirected output on to the UTF-8 path below.
    if (GetConsoleMode(console, &mode)) {
        // WriteConsoleW goes past the C stream's buffer, so text still waiting there must go out
        // first to keep the order.
        std::fflush(stream);
        for (const QString &line : lines) {
            const std::wstring text = (line + QLatin1Char('\n')).toStdWString();
            DWORD written = 0;
            WriteConsoleW(console, text.c_str(), DWORD(text.size()), &written, nullptr);
        }
        return;
    }
#endif
    for (const QString &line : lines) {
        std::fputs(line.toUtf8().constData(), stream);
        std::fputc('\n', stream);
    }
}

} // namespace

bool PrintLines(const QStringList &lines)
{
    Write(stdout, lines);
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
    Write(stderr, {QStringLiteral("dvp-host: ") + sentence});
}

bool OutputIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

ExistingOutput ReadExistingOutput()
{
    ExistingOutput existing;
#if defined(_WIN32)
    struct _stat64 status {};
    existing.holdsData = _fstat64(_fileno(stdout), &status) == 0 && (status.st_mode & _S_IFREG) != 0
        && status.st_size > 0;
    wchar_t path[MAX_PATH + 1] = {};
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle on standard output was opened to write; the file is read through one of its own.
    QFile file(existing.holdsData
                       && GetFinalPathNameByHandleW(output, path, MAX_PATH, FILE_NAME_NORMALIZED)
                           > 0
                   ? QString::fromWCharArray(path)
                   : QString());
#else
    struct stat status {};
    existing.holdsData =
        fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    // A shell's >> opens the file for writing only, so reading needs an open of its own through
    // the descriptor's path.
    QFile file(existing.holdsData ? QStringLiteral("/dev/fd/1") : QString());
#endif
    // A file that cannot be read back still reports holdsData, with an empty first line.
    if (!existing.holdsData || !file.open(QIODevice::ReadOnly))
        return existing;
    // At most 65536 bytes are read, so a large file without line ends is not loaded whole. The
    // loop then strips CR LF as well as a lone LF.
    existing.firstLine = file.readLine(1 << 16);
    while (existing.firstLine.endsWith('\n') || existing.firstLine.endsWith('\r'))
        existing.firstLine.chop(1);
    char last = '\n';
    // Only the last byte is looked at: a file ending in "1,2" gives false. If the seek or the read
    // fails, the file counts as properly ended.
    existing.endsWithLineEnd = !file.seek(file.size() - 1) || !file.getChar(&last) || last == '\n';
    return existing;
}

CsvOpening OpenCsvTable(const QString &header)
{
    // This must come before anything is printed, or the program would find its own header in the
    // file.
    const ExistingOutput existing = ReadExistingOutput();
    const CsvStart start =
        PlanCsvStart(header, existing.firstLine, existing.holdsData, existing.endsWithLineEnd);
    if (!start.refusal.isEmpty()) {
        PrintError(start.refusal);
        return CsvOpening::Refused;
    }
    return PrintLines(start.lines) ? CsvOpening::Open : CsvOpening::Closed;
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
    // The signal setting holds for the whole process. A write to a pipe without a reader then
    // fails, and Flushed() returns false.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace dvphost
