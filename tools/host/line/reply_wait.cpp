#include "tools/host/line/reply_wait.h"

namespace dvphost {

namespace {

// Waits grow in steps of this, so that the sentence names round figures.
constexpr int kWaitStepMs = 100;

} // namespace

int WireTimeMs(int characters, const LineRate &rate)
{
    if (rate.baud <= 0 || characters <= 0)
        return 0;
    const qint64 bits = qint64(characters) * rate.bitsPerCharacter;
    return int((bits * 1000 + rate.baud - 1) / rate.baud);
}

QString Seconds(int ms)
{
    QString text = QString::number(ms / 1000.0, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text + QLatin1String(" s");
}

StationWaits::StationWaits(int timeoutMs, int longestMs)
    : timeoutMs_(timeoutMs), longestMs_(qMax(timeoutMs, longestMs))
{
}

QString StationWaits::noteLate(int station, int lateMs)
{
    const int current = waitMs(station);
    const int steps = (lateMs * 3 / 2 + kWaitStepMs - 1) / kWaitStepMs;
    const int wanted = qMin(longestMs_, steps * kWaitStepMs);
    if (wanted <= current)
        return QString();
    const bool first = !waits_.contains(station);
    waits_.insert(station, wanted);
    if (!first)
        return QString();
    return QString("station %1 answers after %2; waiting up to %3 for it")
        .arg(station)
        .arg(Seconds(lateMs), Seconds(wanted));
}

} // namespace dvphost
