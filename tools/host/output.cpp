#include "tools/host/output.h"

#include <QJsonDocument>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dvphost {

void PrintLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

void PrintJson(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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

void EraseLines(int count)
{
    if (count > 0)
        std::printf("\x1b[%dA\x1b[J", count);
}

} // namespace dvphost
