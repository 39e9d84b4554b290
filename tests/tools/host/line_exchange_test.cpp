#include "tools/host/line/line_exchange.h"
#include "tools/host/line/reply_wait.h"

#include "host_frames.h"

#include <gtest/gtest.h>

#include <deque>

namespace dvphost {
namespace {

using test::Frame;

// A line whose answers are scripted: each request written puts the next
// answer's pieces in reach of the reads; what is written is kept.
class ScriptedLink : public Link {
public:
    std::deque<QByteArray> answers;
    QList<QByteArray> written;
    QByteArray arrived;
    qint64 endless = 0; // bytes of noise that come after the answers, a chunk a read

    bool open(QString &) override { return true; }
    bool write(const QByteArray &bytes) override
    {
        written.append(bytes);
        if (!answers.empty()) {
            arrived += answers.front();
            answers.pop_front();
        }
        return true;
    }
    bool readSome(QByteArray &into, int) override
    {
        if (arrived.isEmpty() && endless > 0) {
            endless -= 4096;
            into += QByteArray(4096, '7');
            return true;
        }
        if (arrived.isEmpty())
            return false;
        // A piece at a time, as a serial line delivers it.
        into += arrived.left(5);
        arrived.remove(0, 5);
        return true;
    }
    QString lossReason() override { return QString(); }
    void giveUp(const QString &) override {}
};

const QByteArray kReadD0 = Frame({0x01, 0x03, 0x10, 0x00, 0x00, 0x02});
const QByteArray kReadD0Reply = Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C});
const QByteArray kReadD2 = Frame({0x01, 0x03, 0x10, 0x02, 0x00, 0x02});
const QByteArray kReadD2Reply = Frame({0x01, 0x03, 0x04, 0x00, 0x0D, 0x00, 0x0E});
const QByteArray kWriteY0 = Frame({0x01, 0x05, 0x05, 0x00, 0xFF, 0x00});
const QByteArray kReadY0 = Frame({0x01, 0x01, 0x05, 0x00, 0x00, 0x01});
const QByteArray kReadY0Reply = Frame({0x01, 0x01, 0x01, 0x01});
const QByteArray kWriteD0 = Frame({0x01, 0x10, 0x10, 0x00, 0x00, 0x02, 0x04, 0, 1, 0, 2});
const QByteArray kWriteD0Reply = Frame({0x01, 0x10, 0x10, 0x00, 0x00, 0x02});

QByteArray Exchange(LineExchange &line, const QByteArray &request, int replyLength)
{
    line.send(request);
    return line.receive(request, replyLength, 50);
}

TEST(LineExchangeTest, AnEchoAheadOfTheReplyIsDropped)
{
    for (const QByteArray &request : {kReadD0, kWriteD0}) {
        SCOPED_TRACE(request.constData());
        const QByteArray reply = request == kReadD0 ? kReadD0Reply : kWriteD0Reply;
        ScriptedLink link;
        link.answers = {request + reply};
        LineExchange line(link, true, QString());
        EXPECT_EQ(Exchange(line, request, int(reply.size())), reply);
    }
}

TEST(LineExchangeTest, AnEchoNotLookedForIsTheReply)
{
    ScriptedLink link;
    link.answers = {kReadD0 + kReadD0Reply};
    LineExchange line(link, false, QString());
    EXPECT_EQ(Exchange(line, kReadD0, int(kReadD0Reply.size())), kReadD0);
}

TEST(LineExchangeTest, AWriteOfOnePointLearnsFirstWhetherTheLineEchoes)
{
    const struct {
        const char *name;
        bool echoes;
        QByteArray probeAnswer;
    } lines[] = {
        {"echoing", true, kReadY0 + kReadY0Reply},
        {"echoing, PLC silent", true, kReadY0},
        {"plain", false, kReadY0Reply},
        {"plain, PLC silent", false, QByteArray()},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.name);
        ScriptedLink link;
        link.answers = {l.probeAnswer, l.echoes ? kWriteY0 + kWriteY0 : kWriteY0};
        LineExchange line(link, true, QString());
        line.learnEchoFor(kWriteY0, 50);
        EXPECT_EQ(Exchange(line, kWriteY0, int(kWriteY0.size())), kWriteY0);
        EXPECT_EQ(link.written, (QList<QByteArray>{kReadY0, kWriteY0}));
        // What the echo left over is not taken for the next reply.
        EXPECT_TRUE(link.arrived.isEmpty());
        // Learned once: the next write goes alone.
        link.answers = {l.echoes ? kWriteY0 + kWriteY0 : kWriteY0};
        line.learnEchoFor(kWriteY0, 50);
        EXPECT_EQ(Exchange(line, kWriteY0, int(kWriteY0.size())), kWriteY0);
        EXPECT_EQ(link.written.size(), 3);
    }
}

TEST(LineExchangeTest, ACopyOfAnEarlierReplyIsNotTheNextReply)
{
    ScriptedLink link;
    // The copy of D0's reply comes after the next request has gone out.
    link.answers = {kReadD0Reply, kReadD0Reply + kReadD2Reply};
    LineExchange line(link, true, QString());
    EXPECT_EQ(Exchange(line, kReadD0, int(kReadD0Reply.size())), kReadD0Reply);
    EXPECT_FALSE(line.repeats());
    EXPECT_EQ(Exchange(line, kReadD2, int(kReadD2Reply.size())), kReadD2Reply);
    EXPECT_TRUE(line.repeats());
}

TEST(LineExchangeTest, TheSameAnswerToAnotherRequestIsTakenWhenNothingFollows)
{
    ScriptedLink link;
    link.answers = {kReadD0Reply, kReadD0Reply};
    LineExchange line(link, true, QString());
    Exchange(line, kReadD0, int(kReadD0Reply.size()));
    EXPECT_EQ(Exchange(line, kReadD2, int(kReadD0Reply.size())), kReadD0Reply);
    EXPECT_FALSE(line.repeats());
}

TEST(LineExchangeTest, WhatCameAfterAReplyIsThrownAwayBeforeTheNextRequest)
{
    ScriptedLink link;
    // Noise teaches nothing; the last reply again shows a repeater.
    link.answers = {kReadD0Reply + ":0103", kReadD2Reply + kReadD2Reply, kReadD0Reply};
    LineExchange line(link, true, QString());
    EXPECT_EQ(Exchange(line, kReadD0, int(kReadD0Reply.size())), kReadD0Reply);
    EXPECT_EQ(Exchange(line, kReadD2, int(kReadD2Reply.size())), kReadD2Reply);
    EXPECT_FALSE(line.repeats());
    EXPECT_EQ(Exchange(line, kReadD0, int(kReadD0Reply.size())), kReadD0Reply);
    EXPECT_TRUE(line.repeats());
}

TEST(LineExchangeTest, ASettleCountsWhatItDiscardsAndKeepsOnlyItsStart)
{
    ScriptedLink link;
    link.arrived = kReadD0Reply;
    link.endless = 16 << 20;
    LineExchange line(link, true, QString());
    // Never quiet until the noise ends, however slowly the test runs.
    const Discarded discarded = line.settle(200, 0, 1000000);
    EXPECT_EQ(discarded.count, kReadD0Reply.size() + (16 << 20));
    EXPECT_EQ(discarded.head.size(), Discarded::kKeptBytes);
    EXPECT_TRUE(discarded.head.startsWith(kReadD0Reply));
    EXPECT_GE(discarded.lineEndMs, 0);
}

TEST(ReplyWaitTest, FramesTakeTheirTimeOnTheLine)
{
    EXPECT_EQ(WireTimeMs(139, LineRate{1200, 10}), 1159);
    EXPECT_EQ(WireTimeMs(139, LineRate{9600, 11}), 160);
    EXPECT_EQ(WireTimeMs(139, LineRate{}), 0); // TCP without --line-rate
}

TEST(ReplyWaitTest, ALateStationIsWaitedForLongerWithinTheBound)
{
    StationWaits waits(1000, 3000);
    EXPECT_EQ(waits.waitMs(1), 1000);
    EXPECT_EQ(waits.noteLate(1, 1300),
              QStringLiteral("station 1 answers after 1.3 s; waiting up to 2 s for it"));
    EXPECT_EQ(waits.waitMs(1), 2000);
    EXPECT_EQ(waits.waitMs(2), 1000);
    // Said once; the wait still grows, up to the bound.
    EXPECT_EQ(waits.noteLate(1, 2900), QString());
    EXPECT_EQ(waits.waitMs(1), 3000);
    EXPECT_EQ(waits.noteLate(1, 900), QString());
    EXPECT_EQ(waits.waitMs(1), 3000);
}

} // namespace
} // namespace dvphost
