#include "tools/host/line/line_exchange.h"
#include "tools/host/line/reply_wait.h"

#include "host_frames.h"
#include "virtual_line.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

using test::Frame;
using test::VirtualLine;

const QByteArray kReadD0 = Frame({0x01, 0x03, 0x10, 0x00, 0x00, 0x02});
const QByteArray kReadD0Reply = Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C});
const QByteArray kReadD2 = Frame({0x01, 0x03, 0x10, 0x02, 0x00, 0x02});
const QByteArray kReadD2Reply = Frame({0x01, 0x03, 0x04, 0x00, 0x0D, 0x00, 0x0E});
const QByteArray kWriteY0 = Frame({0x01, 0x05, 0x05, 0x00, 0xFF, 0x00});
const QByteArray kReadY0 = Frame({0x01, 0x01, 0x05, 0x00, 0x00, 0x01});
const QByteArray kReadY0Reply = Frame({0x01, 0x01, 0x01, 0x01});
const QByteArray kWriteD0 = Frame({0x01, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 0, 1, 0, 2});
const QByteArray kWriteD0Reply = Frame({0x01, 0x10, 0x10, 0x00, 0x00, 0x02});

constexpr int kWaitMs = 500;

QByteArray SendAndReceive(LineExchange &line, const QByteArray &request, int replyLength)
{
    line.send(request);
    return line.receive(request, replyLength, kWaitMs);
}

int LengthOf(const QByteArray &reply)
{
    return int(reply.size());
}

TEST(LineExchangeTest, AnEchoAheadOfTheReplyIsDropped)
{
    for (const QByteArray &request : {kReadD0, kWriteD0}) {
        SCOPED_TRACE(request.constData());
        const QByteArray reply = request == kReadD0 ? kReadD0Reply : kWriteD0Reply;
        VirtualLine peer;
        peer.answers = {{{3, request.left(9)}, {8, request.mid(9)}, {30, reply}}};
        LineExchange line(peer, peer, LineRate{}, true, QString());
        EXPECT_EQ(SendAndReceive(line, request, LengthOf(reply)), reply);
        EXPECT_EQ(peer.now, 30); // the moment the reply came, not a wait's end
    }
}

TEST(LineExchangeTest, AnEchoNotLookedForIsTheReply)
{
    VirtualLine peer;
    peer.answers = {{{5, kReadD0 + kReadD0Reply}}};
    LineExchange line(peer, peer, LineRate{}, false, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0);
}

TEST(LineExchangeTest, AWriteOfOnePointLearnsFirstWhetherTheLineEchoes)
{
    const struct {
        const char *name;
        bool echoes;
        VirtualLine::Answer probeAnswer;
        qint64 writeAtMs; // the probe's reply came, or its wait ended
    } lines[] = {
        {"echoing", true, {{5, kReadY0}, {20, kReadY0Reply}}, 20},
        {"echoing, PLC silent", true, {{5, kReadY0}}, kWaitMs},
        {"plain", false, {{20, kReadY0Reply}}, 20},
        {"plain, PLC silent", false, {}, kWaitMs},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        const VirtualLine::Answer writeAnswer = l.echoes
            ? VirtualLine::Answer{{5, kWriteY0}, {20, kWriteY0}}
            : VirtualLine::Answer{{20, kWriteY0}};
        VirtualLine peer;
        peer.answers = {l.probeAnswer, writeAnswer};
        LineExchange line(peer, peer, LineRate{}, true, QString());
        line.learnEchoFor(kWriteY0, kWaitMs);
        EXPECT_EQ(SendAndReceive(line, kWriteY0, LengthOf(kWriteY0)), kWriteY0);
        EXPECT_EQ(peer.written, (QList<QByteArray>{kReadY0, kWriteY0}));
        EXPECT_EQ(peer.writtenAtMs.at(1), l.writeAtMs);
        // The reply ends the exchange, and what the echo left over is not
        // taken for the next reply.
        EXPECT_EQ(peer.now, l.writeAtMs + 20);
        EXPECT_TRUE(peer.quiet());
        // Learned once: the next write goes alone.
        peer.answers = {writeAnswer};
        line.learnEchoFor(kWriteY0, kWaitMs);
        EXPECT_EQ(SendAndReceive(line, kWriteY0, LengthOf(kWriteY0)), kWriteY0);
        EXPECT_EQ(peer.written.size(), 3);
    }
}

TEST(LineExchangeTest, ACopyOfAnEarlierReplyIsNotTheNextReply)
{
    VirtualLine peer;
    // The copy of D0's reply comes after the next request has gone out, and
    // the reply behind it as soon as the station answered D0.
    peer.answers = {{{5, kReadD0Reply}}, {{3, kReadD0Reply}, {8, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_FALSE(line.repeats());
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_TRUE(line.repeats());
    EXPECT_EQ(peer.now, 5 + 8);
}

TEST(LineExchangeTest, OnALineThatRepeatsACopyOfAnotherLengthWaitsForTheReply)
{
    VirtualLine peer;
    peer.answers = {{{5, kReadD0Reply + kReadD0Reply}},
                    {{10, kWriteD0Reply}},
                    {{10, kWriteD0Reply}, {450, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply));
    SendAndReceive(line, kWriteD0, LengthOf(kWriteD0Reply));
    ASSERT_TRUE(line.repeats());
    // The write's reply again, of another length than a read's: a copy, and
    // the read's reply comes much later than a copy's look would wait.
    const qint64 sentAt = peer.now;
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_EQ(peer.now, sentAt + 450);
}

TEST(LineExchangeTest, TheSameAnswerToAnotherRequestCostsALookOnAFewRepliesOnly)
{
    // Without a rate, a reply behind a copy would come within twice the
    // 5 ms the station took: the look waits that long, three times, then
    // no more. At 9600 baud it would have begun before the frame ended
    // (17.7 ms for the request, 1 ms of response, then 37.5 ms for both):
    // taken as it comes, every time.
    const struct {
        const char *name;
        LineRate rate;
        qint64 replyMs;
        std::vector<qint64> costsMs;
    } lines[] = {
        {"without a rate", LineRate{}, 5, {15, 15, 15, 5, 5}},
        {"at 9600 baud", LineRate{9600, 10}, 38, {38, 38, 38, 38, 38}},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        VirtualLine peer;
        for (int i = 0; i < 6; ++i)
            peer.answers.push_back({{l.replyMs, kReadD0Reply}});
        LineExchange line(peer, peer, l.rate, true, QString());
        SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply));
        for (qint64 costMs : l.costsMs) {
            const qint64 sentAt = peer.now;
            EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD0Reply)), kReadD0Reply);
            EXPECT_EQ(peer.now - sentAt, costMs);
        }
        EXPECT_FALSE(line.repeats());
    }
}

TEST(LineExchangeTest, AnIncompleteReplyIsWhatCameByTheEndOfTheWait)
{
    VirtualLine peer;
    peer.answers = {{{5, kReadD0Reply.left(7)}, {kWaitMs + 1, kReadD0Reply.mid(7)}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply.left(7));
    EXPECT_EQ(peer.now, kWaitMs);
}

TEST(LineExchangeTest, AFrameEndsAtLineFeedOrAtTheNextStartAndTheReplyAtItsLength)
{
    VirtualLine peer;
    const QByteArray runOn = kReadD0Reply.left(kReadD0Reply.size() - 2) + "7777";
    const QByteArray tooLong = Frame({0x01, 0x03, 0x08, 0, 1, 0, 2, 0, 3, 0, 4});
    peer.answers = {{{5, runOn}, {8, kReadD0Reply}}, {{5, tooLong}}, {{5, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_EQ(peer.now, 8);
    // Cut, for the checker to refuse; its rest is no reply to the next.
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)),
              tooLong.left(kReadD2Reply.size()));
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_EQ(peer.now, 18);
}

TEST(LineExchangeTest, WhatCameAfterAReplyIsThrownAwayBeforeTheNextRequest)
{
    VirtualLine peer;
    // Noise teaches nothing; the last reply again shows a repeater.
    peer.answers = {
        {{5, kReadD0Reply + ":0103"}}, {{5, kReadD2Reply + kReadD2Reply}}, {{5, kReadD0Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_FALSE(line.repeats());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_TRUE(line.repeats());
}

TEST(LineExchangeTest, ASettleEndsAfterQuietAfterItsLeastTimeAndAtItsLimit)
{
    const struct {
        const char *name;
        std::vector<qint64> bytesAtMs;
        int quietMs, leastMs, limitMs;
        qint64 endMs, lineEndMs;
    } cases[] = {
        {"a quiet line", {}, 100, 0, 1000, 100, -1},
        {"every byte restarts the quiet", {50, 120, 210}, 100, 0, 1000, 310, 50},
        {"quiet early, held to its least", {10}, 100, 400, 1000, 400, 10},
        {"bytes past the least", {10, 390}, 100, 400, 1000, 490, 10},
        {"never quiet, cut at the limit", {90, 180, 270, 360}, 100, 0, 300, 300, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualLine peer;
        for (qint64 at : c.bytesAtMs)
            peer.arriveAt(at, kReadD0Reply);
        LineExchange line(peer, peer, LineRate{}, true, QString());
        const Discarded discarded = line.settle({c.quietMs, c.leastMs, c.limitMs});
        EXPECT_EQ(peer.now, c.endMs);
        EXPECT_EQ(discarded.lineEndMs, c.lineEndMs);
        const qint64 taken = std::count_if(c.bytesAtMs.begin(), c.bytesAtMs.end(),
                                           [&](qint64 at) { return at <= c.endMs; });
        EXPECT_EQ(discarded.count, taken * kReadD0Reply.size());
    }
}

TEST(LineExchangeTest, ACopyIsDroppedAsSoonAsItHasComeWhole)
{
    VirtualLine peer;
    peer.answers = {{{5, kReadD0Reply}, {20, kReadD0Reply.left(6)}, {25, kReadD0Reply.mid(6)}},
                    {{5, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply));
    const Discarded copy = line.dropCopy({kCopyGapMs, 0, 1000});
    EXPECT_EQ(peer.now, 25);
    EXPECT_EQ(copy.count, kReadD0Reply.size());
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
}

TEST(LineExchangeTest, ASettleCountsWhatItDiscardsAndKeepsOnlyItsStart)
{
    VirtualLine peer;
    peer.arriveAt(0, kReadD0Reply);
    const int chunks = 4096;
    for (int i = 1; i <= chunks; ++i)
        peer.arriveAt(i, QByteArray(4096, '7'));
    LineExchange line(peer, peer, LineRate{}, true, QString());
    // Never quiet until the noise ends.
    const Discarded discarded = line.settle({200, 0, 1000000});
    EXPECT_EQ(peer.now, chunks + 200);
    EXPECT_EQ(discarded.count, kReadD0Reply.size() + qint64(chunks) * 4096);
    EXPECT_EQ(discarded.head.size(), Discarded::kKeptBytes);
    EXPECT_TRUE(discarded.head.startsWith(kReadD0Reply));
    EXPECT_EQ(discarded.lineEndMs, 0);
}

TEST(LineExchangeTest, ASettleKeepsTheWholeFramesItThrewAwayWithTheirTimes)
{
    VirtualLine peer;
    // Noise ahead of a frame, a frame in two pieces, a frame cut short by
    // the next, a run without LF far longer than any frame.
    peer.arriveAt(10, "\x00\x7F" + kReadD0Reply.left(9));
    peer.arriveAt(40, kReadD0Reply.mid(9));
    peer.arriveAt(60, kReadD2Reply.left(8) + kReadD2Reply);
    peer.arriveAt(80, ':' + QByteArray(2000, '7') + "\r\n");
    LineExchange line(peer, peer, LineRate{}, true, QString());
    line.settle({100, 0, 1000});
    const QList<HeardFrame> frames = line.settledFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].frame, kReadD0Reply);
    EXPECT_EQ(frames[0].atMs, 40);
    EXPECT_EQ(frames[1].frame, kReadD2Reply);
    EXPECT_EQ(frames[1].atMs, 60);
    // Each settle keeps its own.
    line.settle({100, 0, 1000});
    EXPECT_TRUE(line.settledFrames().isEmpty());
}

TEST(LineExchangeTest, ALostLinkEndsAnExchangeWithWhatCame)
{
    VirtualLine peer;
    peer.answers = {{{5, kReadD0Reply.left(7)}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    line.send(kReadD0);
    peer.loss = QStringLiteral("connection closed");
    EXPECT_EQ(line.receive(kReadD0, LengthOf(kReadD0Reply), kWaitMs), QByteArray());
    EXPECT_EQ(line.settle({100, 100, 1000}).count, 0);
    EXPECT_EQ(peer.now, 0);
}

TEST(LineExchangeTest, ARateTheRepliesOutrunIsDroppedAndSaidOnce)
{
    // 17 + 15 characters at 9600 baud take 33.4 ms; replies come at once.
    VirtualLine peer;
    peer.answers = {{{2, kReadD0Reply}}, {{2, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{9600, 10}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_EQ(peer.now, kWaitMs);
    EXPECT_EQ(line.takeNotices(),
              QStringList{"replies come sooner than 9600 baud carries them (a virtual serial "
                          "port?): they are no longer timed against it"});
    const qint64 sentAt = peer.now;
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_EQ(peer.now - sentAt, 2);
    EXPECT_TRUE(line.takeNotices().isEmpty());
}

TEST(LineExchangeTest, ALineThatStopsKeepingItsRateIsDoubtedAfterTwoReceptions)
{
    // The first reply comes in time (a virtual port's stall); then replies come
    // at once, sooner than 9600 baud carries them: passed over twice, the
    // third is taken at the end of its wait and the rate is dropped.
    VirtualLine peer;
    peer.answers = {{{40, kReadD0Reply}},
                    {{2, kReadD2Reply}},
                    {{2, kReadD2Reply}},
                    {{2, kReadD2Reply}},
                    {{2, kReadD0Reply}}};
    LineExchange line(peer, peer, LineRate{9600, 10}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_TRUE(line.takeNotices().isEmpty());
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), QByteArray());
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), QByteArray());
    qint64 sentAt = peer.now;
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_EQ(peer.now - sentAt, kWaitMs);
    EXPECT_EQ(line.takeNotices(),
              QStringList{"replies come sooner than 9600 baud carries them (a virtual serial "
                          "port?): they are no longer timed against it"});
    sentAt = peer.now;
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_EQ(peer.now - sentAt, 2);
}

TEST(LineExchangeTest, AnotherMasterIsSaidOnce)
{
    const QByteArray otherRequest = Frame({0x02, 0x03, 0x10, 0x64, 0x00, 0x0A});
    VirtualLine peer;
    // Seen before a request went out, and while a reply was awaited.
    peer.arriveAt(0, otherRequest);
    peer.answers = {{{5, otherRequest}, {20, kReadD0Reply}}, {{20, kReadD2Reply}}};
    LineExchange line(peer, peer, LineRate{}, true, QString());
    EXPECT_EQ(SendAndReceive(line, kReadD0, LengthOf(kReadD0Reply)), kReadD0Reply);
    EXPECT_EQ(line.takeNotices(), QStringList{"another master on this line"});
    EXPECT_EQ(SendAndReceive(line, kReadD2, LengthOf(kReadD2Reply)), kReadD2Reply);
    EXPECT_TRUE(line.takeNotices().isEmpty());
}

TEST(ReplyWaitTest, FramesTakeTheirTimeOnTheLine)
{
    EXPECT_EQ(WireTimeMs(139, LineRate{1200, 10}), 1159);
    EXPECT_EQ(WireTimeMs(139, LineRate{9600, 11}), 160);
    EXPECT_EQ(WireTimeMs(139, LineRate{}), 0); // TCP without --line-rate
}

TEST(ReplyWaitTest, ABlockIsMeasuredAndNamedByWhatItsRequestAsks)
{
    const struct {
        const char *name;
        QByteArray request;
        int replyLength;
        QString words;
    } cases[] = {
        {"registers read", Frame({1, 0x03, 0x10, 0xC8, 0x00, 0x64}), 411, "100-register reads"},
        {"points read", Frame({1, 0x01, 0x05, 0x00, 0x00, 0x10}), 15, "16-point reads"},
        {"inputs read", Frame({1, 0x02, 0x04, 0x00, 0x00, 0x08}), 13, "8-point reads"},
        {"one point written", kWriteY0, 17, "1-point writes"},
        {"one register written", Frame({1, 0x06, 0x10, 0x00, 0x00, 0x07}), 17, "1-register writes"},
        {"registers written", kWriteD0, int(kWriteD0Reply.size()), "2-register writes"},
        {"points written", Frame({1, 0x0F, 0x05, 0x00, 0x00, 0x0A, 0x02, 0xFF, 0x03}), 17,
         "10-point writes"},
        // Nothing to name: a function the driver never sends, a broken frame.
        {"another function", Frame({1, 0x08, 0x00, 0x00, 0x12, 0x34}), 17, ""},
        {"a bad LRC", QByteArray(":010310C800640F\r\n"), 411, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RequestBlock block = BlockOf(c.request, c.replyLength);
        EXPECT_EQ(WordsOf(block), c.words);
        EXPECT_EQ(block.characters, c.request.size() + c.replyLength);
    }
}

TEST(ReplyWaitTest, ALateBlockAndLargerOnesAreWaitedForLongerWithinTheBound)
{
    const RequestBlock small = BlockOf(kReadD0, int(kReadD0Reply.size()));
    const RequestBlock middle = BlockOf(kReadY0, int(kReadY0Reply.size()) + 40);
    const RequestBlock large = BlockOf(Frame({1, 0x03, 0x10, 0xC8, 0x00, 0x64}), 411);
    StationWaits waits(1000, 5000);
    for (const RequestBlock &block : {large, small, middle})
        waits.noteSent(1, block);
    // Late only on its large block: its smaller ones keep the time-out.
    EXPECT_EQ(waits.noteLate(1, large, 3200),
              "station 1 answers its 100-register reads after 3.2 s; waiting up to 4.8 s for "
              "them");
    EXPECT_EQ(waits.waitMs(1, large), 4800);
    EXPECT_EQ(waits.waitMs(1, middle), 1000);
    EXPECT_EQ(waits.waitMs(1, small), 1000);
    EXPECT_EQ(waits.waitMs(2, large), 1000);
    // Its smallest block late: every block waits as long at least, the
    // large one still longer.
    EXPECT_EQ(waits.noteLate(1, small, 1300),
              QStringLiteral("station 1 answers after 1.3 s; waiting up to 2 s for it"));
    EXPECT_EQ(waits.waitMs(1, small), 2000);
    EXPECT_EQ(waits.waitMs(1, middle), 2000);
    EXPECT_EQ(waits.waitMs(1, large), 4800);
    EXPECT_EQ(waits.waitMs(1, RequestBlock{int(kReadD0.size()) + 11}), 2000);
    // One block sent, late: the station as a whole, a smaller block sent
    // after it (a write's read-back) waits as long.
    waits.noteSent(2, large);
    EXPECT_EQ(waits.noteLate(2, large, 1300),
              QStringLiteral("station 2 answers after 1.3 s; waiting up to 2 s for it"));
    EXPECT_EQ(waits.waitMs(2, small), 2000);
    // Until a smaller block is answered within the time-out: then the
    // lateness was the large block's.
    waits.noteSent(2, small);
    waits.noteAnswered(2, middle, 1001);
    EXPECT_EQ(waits.waitMs(2, small), 2000);
    waits.noteAnswered(2, large, 20);
    EXPECT_EQ(waits.waitMs(2, small), 2000);
    waits.noteAnswered(2, small, 20);
    EXPECT_EQ(waits.waitMs(2, small), 1000);
    EXPECT_EQ(waits.waitMs(2, middle), 1000);
    EXPECT_EQ(waits.waitMs(2, large), 2000);
    // No later than its wait already is: nothing learned, nothing said.
    EXPECT_EQ(waits.noteLate(1, middle, 1300), QString());
    // Said once; the wait still grows, up to the bound.
    EXPECT_EQ(waits.noteLate(1, small, 2900), QString());
    EXPECT_EQ(waits.waitMs(1, middle), 4400);
    EXPECT_EQ(waits.noteLate(1, large, 4000), QString());
    EXPECT_EQ(waits.waitMs(1, large), 5000);
    EXPECT_EQ(waits.noteLate(1, large, 900), QString());
    EXPECT_EQ(waits.waitMs(1, large), 5000);
}

} // namespace
} // namespace dvphost
