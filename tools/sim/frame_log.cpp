#include "tools/sim/frame_log.h"

#include "tools/sim/plc_ascii.h"

namespace dvpsim {

namespace {

QString Printable(const QByteArray &frame)
{
    if (!StartsAsciiFrame(frame))
        return QStringLiteral("[%1 bytes] %2").arg(frame.size()).arg(QString::fromLatin1(frame.toHex(' ')));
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
    QString line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + peer
        + QLatin1Char(' ') + event;
    if (!frame.isEmpty())
        line += QLatin1Char(' ') + Printable(frame);
    return line;
}

} // namespace dvpsim
