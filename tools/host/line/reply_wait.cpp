#include "tools/host/line/reply_wait.h"

namespace dvphost {

namespace {

// Waits grow in steps of this, so that the sentence names round figures.
constexpr int kWaitStepMs = 100;

} // namespace

qint64 WireTimeUs(int characters, const LineRate &rate)
{
    if (rate.baud <= 0 || characters <= 0)
        return 0;
    const qint64 bits = qint64(characters) * rate.bitsPerCharacter;
    return (bits * 1000000 + rate.baud - 1) / rate.baud;
}

int WireTimeMs(int characters, const LineRate &rate)
{
    return int((WireTimeUs(characters, rate) + 999) / 1000);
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

int StationWaits::waitMs(int station, const RequestBlock &block) const
{
    int waitMs = timeoutMs_;
    const auto learned = stations_.constFind(station);
    if (learned == stations_.cend())
        return waitMs;
    for (auto it = learned->waitMs.cbegin();
         it != learned->waitMs.cend() && it.key() <= block.characters; ++it)
        waitMs = qMax(waitMs, it.value());
    return waitMs;
}

void StationWaits::noteSent(int station, const RequestBlock &block)
{
    int &smallest = stations_[station].smallestCharacters;
    if (smallest < 0 || block.characters < smallest)
        smallest = block.characters;
}

QString StationWaits::noteLate(int station, const RequestBlock &block, int lateMs)
{
    const int current = waitMs(station, block);
    const int steps = (lateMs * 3 / 2 + kWaitStepMs - 1) / kWaitStepMs;
    const int wanted = qMin(longestMs_, steps * kWaitStepMs);
    if (wanted <= current)
        return QString();
    Learned &learned = stations_[station];
    // Late on the smallest block it was sent, the station is late as a
    // whole: a smaller block sent later (a write's read-back) waits as long.
    const bool smallerSent =
        learned.smallestCharacters >= 0 && learned.smallestCharacters < block.characters;
    const int fromCharacters = smallerSent ? block.characters : 0;
    const bool first = !learned.waitMs.contains(fromCharacters);
    if (!smallerSent)
        learned.wholeFromCharacters =
            first ? block.characters : qMin(learned.wholeFromCharacters, block.characters);
    learned.waitMs.insert(fromCharacters, wanted);
    if (!first)
        return QString();
    const QString words = WordsOf(block);
    if (!smallerSent || words.isEmpty())
        return QString("station %1 answers after %2; waiting up to %3 for it")
            .arg(station)
            .arg(Seconds(lateMs), Seconds(wanted));
    return QString("station %1 answers its %2 after %3; waiting up to %4 for them")
        .arg(station)
        .arg(words, Seconds(lateMs), Seconds(wanted));
}

void StationWaits::noteAnswered(int station, const RequestBlock &block, qint64 ageMs)
{
    const auto learned = stations_.find(station);
    if (learned == stations_.end() || ageMs > timeoutMs_)
        return;
    const auto whole = learned->waitMs.find(0);
    if (whole == learned->waitMs.end() || block.characters >= learned->wholeFromCharacters)
        return;
    const int wholeMs = *whole;
    learned->waitMs.erase(whole);
    int &larger = learned->waitMs[learned->wholeFromCharacters];
    larger = qMax(larger, wholeMs);
}

} // namespace dvphost
