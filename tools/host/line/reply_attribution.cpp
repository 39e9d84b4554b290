#include "tools/host/line/reply_attribution.h"

#include "rules/function_codes.h"
#include "rules/read_areas.h"
#include "tools/host/line/line_frames.h"

#include <algorithm>

namespace dvphost {

namespace {

// Station, function, address, quantity or value.
constexpr int kPlainRequestBytes = 6;
// A read reply's bytes before its data: station, function, byte count.
constexpr int kReadHeadBytes = 3;
constexpr int kPointsPerByte = 8;
// Answers later than any seen yet come too (a copy behind a late reply):
// requests stay live for this many times the lateness seen.
constexpr int kLatenessMargin = 2;
// Requests kept, beyond those that may still be answered, for a copy of
// their replies to be known: on a fast line the longest wait holds
// thousands, and every request looks through them.
constexpr size_t kKeptAnswered = 64;

int WordAt(const QByteArray &message, int at)
{
    return quint8(message.at(at)) << 8 | quint8(message.at(at + 1));
}

struct ReadFields {
    int station = 0;
    int function = 0;
    int address = 0;
    int quantity = 0;
    const dvp::ReadArea *area = nullptr;
};

bool ParseRead(const QByteArray &request, ReadFields &read)
{
    const QByteArray message = MessageOf(request);
    if (message.size() != kPlainRequestBytes || !dvp::IsReadFunction(quint8(message.at(1))))
        return false;
    read.station = quint8(message.at(0));
    read.function = quint8(message.at(1));
    read.address = WordAt(message, 2);
    read.quantity = WordAt(message, 4);
    read.area = dvp::FindReadArea(read.function, read.address, read.quantity);
    return true;
}

QByteArray ReadRequest(const ReadFields &read, int address, int quantity)
{
    QByteArray message;
    message.append(char(read.station));
    message.append(char(read.function));
    message.append(char(address >> 8));
    message.append(char(address & 0xFF));
    message.append(char(quantity >> 8));
    message.append(char(quantity & 0xFF));
    return AsciiFrameOf(message);
}

// A read of `extra` more elements around the block, inside its area, its
// added elements above the block where there is room; false where none.
bool PadRead(const ReadFields &read, int extra, int &address)
{
    const dvp::ReadArea &area = *read.area;
    if (read.quantity + extra > area.maxQuantity)
        return false;
    int above = std::min(extra, area.end - (read.address + read.quantity));
    // Points stay in whole bytes, so that the block's bytes are cut out as they are.
    if (area.unitBytes == 0)
        above -= above % kPointsPerByte;
    address = read.address - (extra - above);
    return address >= area.first;
}

} // namespace

ReplyShape ShapeOfAnswer(const QByteArray &request)
{
    ReplyShape shape;
    ReadFields read;
    if (ParseRead(request, read)) {
        shape.station = read.station;
        shape.function = read.function;
        shape.byteCount =
            read.area ? dvp::ReadReplyBytes(*read.area, read.quantity) : 2 * read.quantity;
        return shape;
    }
    const QByteArray message = MessageOf(request);
    if (message.size() < kPlainRequestBytes || !dvp::IsWriteFunction(quint8(message.at(1))))
        return shape;
    shape.station = quint8(message.at(0));
    shape.function = quint8(message.at(1));
    shape.address = WordAt(message, 2);
    shape.field = WordAt(message, 4);
    return shape;
}

ReplyShape ShapeOfReply(const QByteArray &frame)
{
    ReplyShape shape;
    const QByteArray message = MessageOf(frame);
    if (message.size() < kReadHeadBytes)
        return shape;
    const int function = quint8(message.at(1));
    if (dvp::IsReadFunction(function)) {
        if (message.size() != kReadHeadBytes + quint8(message.at(2)))
            return shape;
        shape.byteCount = quint8(message.at(2));
    } else if (dvp::IsWriteFunction(function) && message.size() == kPlainRequestBytes) {
        shape.address = WordAt(message, 2);
        shape.field = WordAt(message, 4);
    } else {
        return shape;
    }
    shape.station = quint8(message.at(0));
    shape.function = function;
    return shape;
}

QByteArray UntagReply(const TaggedRequest &tagged, const QByteArray &reply)
{
    if (!tagged.padded)
        return reply;
    if (!reply.endsWith("\r\n"))
        return reply.left(tagged.askedLength);
    const QByteArray digits = reply.mid(1, reply.size() - 3);
    const bool upperHex = std::all_of(digits.begin(), digits.end(), [](char digit) {
        return (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F');
    });
    // Any other frame reaches the driver as it came, for it to name.
    if (reply.size() != tagged.replyLength || !upperHex || !reply.startsWith(':'))
        return reply;
    // Cut back field by field, whatever is wrong with it kept: a wrong
    // station, function or byte count as it came, a bad LRC as far off.
    const QByteArray bytes = QByteArray::fromHex(digits);
    const QByteArray message = bytes.chopped(1);
    const int lrcError = quint8(bytes.back()) - LrcOf(message);
    QByteArray data = message.mid(kReadHeadBytes + tagged.skipBytes, tagged.keptBytes);
    data[data.size() - 1] = char(quint8(data.back()) & tagged.lastByteMask);
    const int byteCount = quint8(message.at(2)) - (tagged.shape.byteCount - tagged.keptBytes);
    QByteArray cut = message.left(2) + char(byteCount) + data;
    cut.append(char(LrcOf(cut) + lrcError));
    return ':' + cut.toHex().toUpper() + "\r\n";
}

bool ReplyAttribution::isLive(size_t index, size_t before, qint64 nowMs) const
{
    const Sent &sent = sent_[index];
    const qint64 ageMs = nowMs - sent.sentAtMs;
    const bool recent = before - index <= size_t(kAlwaysApart);
    return sent.shape.isValid()
        && (recent || ageMs <= kLatenessMargin * lateSeenMs_
            || (!sent.answered && ageMs <= longestWaitMs_));
}

QList<ReplyShape> ReplyAttribution::liveShapes(qint64 nowMs, size_t before) const
{
    QList<ReplyShape> live;
    for (size_t i = 0; i < before; ++i) {
        if (isLive(i, before, nowMs))
            live.append(sent_[i].shape);
    }
    return live;
}

TaggedRequest ReplyAttribution::tag(const QByteArray &request, int replyLength, qint64 nowMs,
                                    bool mayWait)
{
    forget(nowMs);
    TaggedRequest tagged;
    tagged.request = request;
    tagged.replyLength = replyLength;
    tagged.shape = ShapeOfAnswer(request);
    const QList<ReplyShape> live = liveShapes(nowMs, sent_.size());
    ReadFields read;
    if (replyLength > 0 && live.contains(tagged.shape) && ParseRead(request, read) && read.area) {
        const int asked = tagged.shape.byteCount;
        const int step = read.area->unitBytes == 0 ? kPointsPerByte : 1;
        for (int extra = step; extra + read.quantity <= read.area->maxQuantity; extra += step) {
            int address = 0;
            if (!PadRead(read, extra, address))
                break;
            tagged.crowded = true;
            ReplyShape shape = tagged.shape;
            shape.byteCount = dvp::ReadReplyBytes(*read.area, read.quantity + extra);
            if (live.contains(shape))
                continue;
            const int below = read.address - address;
            tagged.request = ReadRequest(read, address, read.quantity + extra);
            tagged.replyLength = replyLength + 2 * (shape.byteCount - asked);
            tagged.shape = shape;
            tagged.padded = true;
            tagged.crowded = false;
            tagged.askedLength = replyLength;
            tagged.skipBytes =
                read.area->unitBytes == 0 ? below / kPointsPerByte : below * read.area->unitBytes;
            tagged.keptBytes = asked;
            const int lastPoints = read.quantity % kPointsPerByte;
            if (read.area->unitBytes == 0 && lastPoints != 0)
                tagged.lastByteMask = quint8((1 << lastPoints) - 1);
            break;
        }
    }
    tagged.apart = tagged.shape.isValid() && !live.contains(tagged.shape);
    tagged.crowded = tagged.crowded && mayWait;
    if (!tagged.crowded)
        sent_.push_back(
            {tagged.shape, BlockOf(request, replyLength), nowMs, false, {}, request, {}});
    return tagged;
}

void ReplyAttribution::forget(qint64 nowMs)
{
    const qint64 keptMs = std::max<qint64>(kLatenessMargin * lateSeenMs_, longestWaitMs_);
    while (sent_.size() > size_t(kAlwaysApart) && nowMs - sent_.front().sentAtMs > keptMs)
        sent_.pop_front();
    // Now and then, not at every request: the latest stay, and those that
    // may still be answered.
    if (sent_.size() <= 2 * kKeptAnswered)
        return;
    const size_t count = sent_.size();
    std::deque<Sent> kept;
    for (size_t i = 0; i < count; ++i) {
        if (count - i <= kKeptAnswered || isLive(i, count, nowMs))
            kept.push_back(std::move(sent_[i]));
    }
    sent_.swap(kept);
}

qint64 ReplyAttribution::nextFreeingMs(qint64 nowMs) const
{
    qint64 first = -1;
    const size_t timed = sent_.size() > size_t(kAlwaysApart) ? sent_.size() - kAlwaysApart : 0;
    for (size_t i = 0; i < timed; ++i) {
        const Sent &sent = sent_[i];
        qint64 liveMs = kLatenessMargin * lateSeenMs_;
        if (!sent.answered)
            liveMs = std::max<qint64>(liveMs, longestWaitMs_);
        const qint64 endMs = sent.sentAtMs + liveMs + 1;
        if (endMs > nowMs && (first < 0 || endMs < first))
            first = endMs;
    }
    return first;
}

QList<ReplyShape> ReplyAttribution::earlierShapes(qint64 nowMs) const
{
    if (sent_.empty())
        return {};
    QList<ReplyShape> live = liveShapes(nowMs, sent_.size() - 1);
    // A block that could not be set apart is answered by what fits it.
    live.removeAll(sent_.back().shape);
    return live;
}

QList<ExceptionSource> ReplyAttribution::exceptionSources(qint64 nowMs, bool lineRepeats) const
{
    QList<ExceptionSource> sources;
    if (sent_.empty())
        return sources;
    const size_t before = sent_.size() - 1;
    const bool copiesCome = lineRepeats || lateSeenMs_ > 0;
    for (size_t i = 0; i < before; ++i) {
        const Sent &sent = sent_[i];
        // A try of the same request before: its answer is this one's too.
        if (sent.answered || sent.asked == sent_.back().asked || !isLive(i, before, nowMs))
            continue;
        const qint64 ageMs = nowMs - sent.sentAtMs;
        const bool mayBeAnswered =
            ageMs <= std::max<qint64>(longestWaitMs_, kLatenessMargin * lateSeenMs_);
        if (sent.exception.isEmpty() ? !mayBeAnswered : !copiesCome)
            continue;
        const ExceptionSource source{sent.shape.station, sent.shape.function, sent.exception};
        if (!sources.contains(source))
            sources.append(source);
    }
    return sources;
}

EarlierRequests ReplyAttribution::earlier(qint64 nowMs, bool lineRepeats) const
{
    EarlierRequests earlier{earlierShapes(nowMs), exceptionSources(nowMs, lineRepeats), {}};
    if (sent_.empty())
        return earlier;
    const ReplyShape &inFlight = sent_.back().shape;
    for (auto it = sent_.begin(); it + 1 != sent_.end(); ++it) {
        // The same request before, an earlier pass or try: what it got
        // again carries the same elements' own values, and a slow station
        // answers a resend alike.
        if (it->asked == sent_.back().asked)
            continue;
        const bool sameAnswer = inFlight.isValid() && it->shape == inFlight;
        const bool sameCaller =
            it->shape.station == inFlight.station && it->shape.function == inFlight.function;
        const QByteArray &alike = sameAnswer && !it->reply.isEmpty() ? it->reply
            : sameCaller                                             ? it->exception
                                                                     : QByteArray();
        if (!alike.isEmpty() && !earlier.repliesAlike.contains(alike))
            earlier.repliesAlike.append(alike);
    }
    return earlier;
}

void ReplyAttribution::noteAnswered(const QByteArray &reply)
{
    if (sent_.empty())
        return;
    sent_.back().answered = true;
    sent_.back().reply = reply;
}

void ReplyAttribution::noteException(const QByteArray &exception)
{
    if (!sent_.empty())
        sent_.back().exception = exception;
}

EarlierAnswer ReplyAttribution::noteEarlierAnswer(const HeardFrame &heard)
{
    return noteAnswerOf(heard, 1);
}

EarlierAnswer ReplyAttribution::noteLateAnswer(const HeardFrame &heard)
{
    return noteAnswerOf(heard, 0);
}

EarlierAnswer ReplyAttribution::noteAnswerOf(const HeardFrame &heard, size_t skipped)
{
    const ReplyShape shape = ShapeOfReply(heard.frame);
    // Whose answer it is: the request whose reply or exception it repeats
    // byte for byte (a copy), else the latest unanswered one it fits, else
    // the latest it fits.
    const Sent *whose = nullptr;
    for (auto it = sent_.rbegin() + std::min(skipped, sent_.size()); it != sent_.rend(); ++it) {
        if (it->reply == heard.frame || it->exception == heard.frame) {
            whose = &*it;
            break;
        }
        if (it->shape != shape || !shape.isValid())
            continue;
        if (!whose || (whose->answered && !it->answered))
            whose = &*it;
    }
    if (!whose)
        return {};
    const EarlierAnswer answer{whose->shape.station, whose->block, heard.atMs - whose->sentAtMs,
                               !whose->answered};
    for (Sent &sent : sent_) {
        if (&sent == whose)
            sent.answered = true;
    }
    lateSeenMs_ = std::max(lateSeenMs_, std::min<qint64>(answer.ageMs, longestWaitMs_));
    return answer;
}

} // namespace dvphost
