#include "tools/common/frame_log.h"

#include <cstdio>

namespace dvptools {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A binary frame starts with its length byte, which may happen to be ':'.
bool LooksAscii(const QByteArray &frame)
{
    return frame.size() >= 2 && frame.at(0) == ':' && IsHexDigit(frame.at(1));
}

QString Printable(const QByteArray &frame)
{
    if (!LooksAscii(frame))
        return QStringLiteral("[%1 bytes] %2")
            .arg(frame.size())
            .arg(QString::fromLatin1(frame.toHex(' ')));
    QString text;
    for (char c : frame) {
        if (c == '\r')
            text += QLatin1String("\\r");
        else if (c == '\n')
            text += QLatin1String("\\n");
        else if (c >= 0x20 && c < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(int(uint8_t(c)), 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

QString FormatLogLine(const QDateTime &when, const QString &peer, const QString &event,
                      const QByteArray &frame)
{
    QString line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ')
        + peer + QLatin1Char(' ') + event;
    if (!frame.isEmpty())
        line += QLatin1Char(' ') + Printable(frame);
    return line;
}

void LogFrame(const QString &peer, const QString &event, const QByteArray &frame)
{
    const QString line = FormatLogLine(QDateTime::currentDateTime(), peer, event, frame);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace dvptools
