#include "tools/host/line/reply_reception.h"

#include "host_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvphost {
namespace {

using test::Frame;

const QByteArray kReadD0 = Frame({0x01, 0x03, 0x10, 0x00, 0x00, 0x01});
const QByteArray kReadD0Reply = Frame({0x01, 0x03, 0x02, 0x00, 0x01});
const QByteArray kException = Frame({0x01, 0x83, 0x02});
// Another master asking station 2 for D100 to D109.
const QByteArray kOtherRequest = Frame({0x02, 0x03, 0x10, 0x64, 0x00, 0x0A});
const QByteArray kOtherWrite = Frame({0x02, 0x10, 0x10, 0x64, 0x00, 0x01, 0x02, 0x12, 0x34});

constexpr int kWaitMs = 1000;

struct Arrival {
    qint64 atMs;
    QByteArray bytes;
};

struct Received {
    QByteArray reply;
    qint64 doneMs = 0;
    qint64 discarded = 0;
    bool anotherMaster = false;
    bool outranTheRate = false;
    bool exceptionInDoubt = false;
    qsizetype earlierAnswers = 0; // frames passed over as answers to earlier requests
};

// What a reception sent at 0 takes of bytes arriving at their times: the
// machine fed as the driver feeds it, the clock moved to each arrival or to
// the end of each wait.
Received Receive(const std::vector<Arrival> &arrivals, const ReceptionSetup &setup,
                 LineLearning &learning)
{
    ReplyReception reception(setup, 0, learning);
    qint64 now = 0;
    size_t next = 0;
    for (LineStep step = reception.next(now); !step.done; step = reception.next(now)) {
        if (next < arrivals.size() && arrivals[next].atMs <= step.untilMs) {
            now = qMax(now, arrivals[next].atMs);
            reception.feed(arrivals[next++].bytes, now);
        } else {
            now = step.untilMs;
        }
    }
    return {reception.reply(),
            now,
            reception.discarded().count,
            reception.sawAnotherMaster(),
            reception.outranTheRate(),
            reception.exceptionInDoubt(),
            reception.earlierAnswers().size()};
}

Received Receive(const std::vector<Arrival> &arrivals, const ReceptionSetup &setup)
{
    LineLearning learning;
    return Receive(arrivals, setup, learning);
}

// rateProven: a reply has come in time on this line before.
ReceptionSetup ReadOfD0(LineRate rate = {}, bool rateProven = true)
{
    ReceptionSetup setup;
    setup.request = kReadD0;
    setup.replyLength = int(kReadD0Reply.size());
    setup.waitMs = kWaitMs;
    setup.stripEcho = true;
    setup.rate = rate;
    setup.rateProven = rateProven;
    return setup;
}

TEST(ReplyReceptionTest, FramesStartAtTheColonAndEndAtLineFeed)
{
    const QByteArray reply = kReadD0Reply;
    const QByteArray halfEcho = kReadD0.left(9);
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        qint64 doneMs;
        qint64 discarded; // bytes that belonged to no frame taken
    } cases[] = {
        {"a reply", {{20, reply}}, reply, 20, 0},
        {"an exception, shorter than a reply", {{20, kException}}, kException, 20, 0},
        {"still arriving at the wait's end", {{20, reply.left(9)}}, reply.left(9), kWaitMs, 0},
        {"a byte before it", {{20, "\x7F" + reply}}, reply, 20, 1},
        {"a turn-around glitch, then the reply",
         {{19, QByteArray(1, '\0')}, {20, reply}},
         reply,
         20,
         1},
        {"noise after it", {{20, reply + QByteArray(3, '\0')}}, reply, 20, 3},
        {"noise only", {{20, "ab\ncd\n"}}, QByteArray(), kWaitMs, 6},
        {"a clipped echo, then the whole reply", {{10, halfEcho}, {20, reply}}, reply, 20, 9},
        {"a reply cut short, then a whole one", {{10, reply.left(6)}, {30, reply}}, reply, 30, 6},
        // Without LF, what came by the wait's end, for the checker to name.
        {"a reply without CR LF",
         {{20, reply.left(13) + "\r\r"}},
         reply.left(13) + "\r\r",
         kWaitMs,
         0},
        {"nothing", {}, QByteArray(), kWaitMs, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Received received = Receive(c.arrivals, ReadOfD0());
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.doneMs, c.doneMs);
        EXPECT_EQ(received.discarded, c.discarded);
    }
}

TEST(ReplyReceptionTest, AFrameThatAnswersAnEarlierRequestIsPassedOver)
{
    // The read in flight asks for D0 alone; an earlier one asked for two
    // registers, and a write of D10 went before.
    ReceptionSetup setup = ReadOfD0();
    setup.earlier.shapes = {ShapeOfAnswer(Frame({0x01, 0x03, 0x10, 0x64, 0x00, 0x02})),
                            ShapeOfAnswer(Frame({0x01, 0x06, 0x10, 0x0A, 0x00, 0x07}))};
    const QByteArray twoRegisters = Frame({0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x06});
    const QByteArray writeReply = Frame({0x01, 0x06, 0x10, 0x0A, 0x00, 0x07});
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        qint64 doneMs;
    } cases[] = {
        {"a late reply of the earlier read, then the reply",
         {{10, twoRegisters}, {30, kReadD0Reply}},
         kReadD0Reply,
         30},
        {"the earlier write's copy, then the reply",
         {{10, writeReply}, {30, kReadD0Reply}},
         kReadD0Reply,
         30},
        {"only the earlier read's reply", {{10, twoRegisters}}, QByteArray(), kWaitMs},
        // Another station's reply answers nothing earlier: the checker names it.
        {"a foreign station's reply",
         {{10, Frame({0x02, 0x03, 0x02, 0x00, 0x01})}},
         Frame({0x02, 0x03, 0x02, 0x00, 0x01}),
         10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Received received = Receive(c.arrivals, setup);
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.doneMs, c.doneMs);
    }
}

TEST(ReplyReceptionTest, AnExceptionThatMayAnswerAnEarlierRequestWaitsForTheReply)
{
    // D100 of station 1 went unanswered; D200 got illegal data address, and
    // a copy of it may come.
    const QByteArray busy = Frame({0x01, 0x83, 0x06});
    const QByteArray otherStation = Frame({0x02, 0x83, 0x02});
    const QByteArray otherMasterAsks = Frame({0x01, 0x03, 0x10, 0x64, 0x00, 0x0A});
    const struct {
        const char *name;
        QList<ExceptionSource> sources;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        qint64 doneMs;
        bool inDoubt;
    } cases[] = {
        {"the reply follows it",
         {{1, 3, {}}},
         {{10, busy}, {30, kReadD0Reply}},
         kReadD0Reply,
         30,
         false},
        {"so does the echo, then the reply",
         {{1, 3, {}}},
         {{5, busy}, {10, kReadD0}, {30, kReadD0Reply}},
         kReadD0Reply,
         30,
         false},
        {"nothing follows it", {{1, 3, {}}}, {{10, busy}}, busy, kWaitMs, true},
        {"a reply cut short follows it",
         {{1, 3, {}}},
         {{10, busy}, {30, kReadD0Reply.left(7)}},
         busy,
         kWaitMs,
         true},
        {"two of them, nothing else",
         {{1, 3, {}}},
         {{10, busy}, {20, kException}},
         kException,
         kWaitMs,
         true},
        {"another frame follows it: that is the reply",
         {{1, 3, {}}},
         {{10, busy}, {30, Frame({0x02, 0x03, 0x02, 0x00, 0x01})}},
         Frame({0x02, 0x03, 0x02, 0x00, 0x01}),
         30,
         false},
        {"the copy of an earlier exception",
         {{1, 3, kException}},
         {{10, kException}, {30, kReadD0Reply}},
         kReadD0Reply,
         30,
         false},
        {"after another master's request of the station and function",
         {},
         {{5, otherMasterAsks}, {10, busy}, {30, kReadD0Reply}},
         kReadD0Reply,
         30,
         false},
        // Taken at once: no earlier request can have it.
        {"no earlier request", {}, {{10, busy}, {30, kReadD0Reply}}, busy, 10, false},
        {"the earlier request another station's",
         {{1, 3, {}}},
         {{10, otherStation}},
         otherStation,
         10,
         false},
        {"the earlier request a write", {{1, 0x10, {}}}, {{10, kException}}, kException, 10, false},
        {"another code than the earlier one got",
         {{1, 3, kException}},
         {{10, busy}, {30, kReadD0Reply}},
         busy,
         10,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReceptionSetup setup = ReadOfD0();
        setup.earlier.exceptionSources = c.sources;
        const Received received = Receive(c.arrivals, setup);
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.doneMs, c.doneMs);
        EXPECT_EQ(received.exceptionInDoubt, c.inDoubt);
    }
}

TEST(ReplyReceptionTest, TheReplyThatFollowsAnotherMastersRequestIsItsOwn)
{
    // Another master asks station 1 for D100 alone: its reply has the shape
    // of the reply to D0, and comes right after its request.
    const QByteArray otherRequest = Frame({0x01, 0x03, 0x10, 0x64, 0x00, 0x01});
    const QByteArray otherReply = Frame({0x01, 0x03, 0x02, 0x00, 0x63});
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
    } cases[] = {
        {"its exchange, then the reply",
         {{5, otherRequest}, {8, otherReply}, {20, kReadD0Reply}},
         kReadD0Reply},
        {"the reply, then its exchange", {{5, kReadD0Reply}, {8, otherRequest}}, kReadD0Reply},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Receive(c.arrivals, ReadOfD0()).reply, c.reply);
    }
}

TEST(ReplyReceptionTest, NoReplyOutrunsTheLine)
{
    // 17 + 15 characters at 9600 baud: 33.4 ms on the wire; 17 + 11 for the
    // exception reply: 29.2 ms.
    const LineRate rate{9600, 10};
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        qint64 doneMs;
    } cases[] = {
        {"in time", {{33, kReadD0Reply}}, kReadD0Reply, 33},
        {"too early: another's, passed over",
         {{30, kReadD0Reply}, {40, kReadD0Reply}},
         kReadD0Reply,
         40},
        {"a short reply has less to send", {{29, kException}}, kException, 29},
        {"too early, and nothing after it", {{12, kReadD0Reply}}, QByteArray(), kWaitMs},
        // An echo ahead of the reply is not held to the reply's time.
        {"an echo", {{18, kReadD0}, {34, kReadD0Reply}}, kReadD0Reply, 34},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Received received = Receive(c.arrivals, ReadOfD0(rate));
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.doneMs, c.doneMs);
    }
    // Without a rate, a frame is as early as it comes.
    EXPECT_EQ(Receive({{1, kReadD0Reply}}, ReadOfD0()).reply, kReadD0Reply);
}

TEST(ReplyReceptionTest, ALineThatNeverKeptItsRateHasAnEarlyReplyTakenWhenNothingFollows)
{
    // A virtual serial port: no reply has come in time yet.
    const ReceptionSetup unproven = ReadOfD0(LineRate{9600, 10}, false);
    const Received alone = Receive({{12, kReadD0Reply}}, unproven);
    EXPECT_EQ(alone.reply, kReadD0Reply);
    EXPECT_EQ(alone.doneMs, kWaitMs);
    EXPECT_TRUE(alone.outranTheRate);
    const Received followed = Receive({{12, kReadD0Reply}, {40, kException}}, unproven);
    EXPECT_EQ(followed.reply, kException);
    EXPECT_FALSE(followed.outranTheRate);
}

TEST(ReplyReceptionTest, AFrameEqualToARecentReplyIsLookedBehindUntilAReplyWouldHaveBegun)
{
    // At 9600 baud the request takes 17.7 ms and a character 1.04 ms; a
    // station seen answering within 30 ms begins a reply by 17.7 + 2 * 30
    // ms, whose first character has come by 79 ms.
    const LineRate rate{9600, 10};
    const QByteArray copy = kReadD0Reply; // of the last reply, D0 = 1
    const QByteArray reply = Frame({0x01, 0x03, 0x02, 0x00, 0x02});
    const struct {
        const char *name;
        qint64 slowestResponseUs;
        bool repeats;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        qint64 doneMs;
        bool copySeen;
    } cases[] = {
        {"a copy, then a reply begun within the look",
         30000,
         false,
         {{40, copy}, {50, reply.left(1)}, {63, reply.mid(1)}},
         reply,
         63,
         true},
        {"alone, before a reply would have begun", 30000, false, {{63, copy}}, copy, 79, false},
        {"alone, after a reply would have begun", 30000, false, {{85, copy}}, copy, 85, false},
        // A reply that begins later is no reply behind a copy: the look
        // ends without it.
        {"a reply begun after the look", 30000, false, {{40, copy}, {85, reply}}, copy, 79, false},
        // Without a response seen, or on a line that has shown copies, the
        // look lasts as long as a copy's reply may take.
        {"no response seen yet", -1, false, {{63, copy}}, copy, 63 + 100, false},
        {"a line known to repeat", 30000, true, {{63, copy}}, copy, 63 + 100, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineLearning learning;
        learning.noteReply(copy, 0);
        learning.slowestResponseUs = c.slowestResponseUs;
        learning.repeats = c.repeats;
        const Received received = Receive(c.arrivals, ReadOfD0(rate), learning);
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.doneMs, c.doneMs);
        EXPECT_EQ(learning.repeats, c.copySeen);
    }
}

TEST(ReplyReceptionTest, AnotherRequestsReplyAgainIsACopyWhateverFollowsIt)
{
    // Equal to the last reply, to a read of two registers: no answer to a
    // read of one, however long the reply behind it takes.
    const QByteArray twoRegisters = Frame({0x01, 0x03, 0x04, 0x00, 0x05, 0x00, 0x06});
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
    } cases[] = {
        {"then the reply, late", {{40, twoRegisters}, {300, kReadD0Reply}}, kReadD0Reply},
        {"and nothing after it", {{40, twoRegisters}}, QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineLearning learning;
        learning.noteReply(twoRegisters, 0, true);
        learning.slowestResponseUs = 1000;
        EXPECT_EQ(Receive(c.arrivals, ReadOfD0(LineRate{9600, 10}), learning).reply, c.reply);
        EXPECT_TRUE(learning.repeats);
    }
}

TEST(ReplyReceptionTest, AFrameRefusedBeforeIsNoCopyWhenItComesAgain)
{
    // A peer that answers every try with the same wrong frame: the resend's
    // reply is that frame again, to be refused in words, not passed over.
    const QByteArray otherStation = Frame({0x03, 0x03, 0x02, 0x00, 0x05});
    LineLearning learning;
    learning.noteReply(otherStation, 0, false);
    learning.slowestResponseUs = 1000;
    EXPECT_EQ(Receive({{40, otherStation}}, ReadOfD0(LineRate{9600, 10}), learning).reply,
              otherStation);
    EXPECT_FALSE(learning.repeats);
}

TEST(ReplyReceptionTest, AnEarlierReplyAgainLaterThanTheStationsPaceIsItsCopy)
{
    // A read of D0 at 9600 baud: request and reply take 33.3 ms on the wire,
    // the station has answered within 5 ms, so its reply has come by 44 ms,
    // 64 ms with what a loaded host may take to read it.
    // D100's reply of before has the same shape and other values.
    const QByteArray earlierReply = Frame({0x01, 0x03, 0x02, 0x00, 0x07});
    const struct {
        const char *name;
        qint64 slowestResponseUs;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        bool passedOver;
    } cases[] = {
        {"in time: the reply", 5000, {{60, earlierReply}}, earlierReply, false},
        {"late, alone: no reply", 5000, {{80, earlierReply}}, QByteArray(), true},
        {"late, then the reply",
         5000,
         {{80, earlierReply}, {120, kReadD0Reply}},
         kReadD0Reply,
         true},
        {"no pace shown yet: the reply", -1, {{80, earlierReply}}, earlierReply, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReceptionSetup setup = ReadOfD0(LineRate{9600, 10});
        setup.earlier.repliesAlike = {earlierReply};
        LineLearning learning;
        learning.slowestResponseUs = c.slowestResponseUs;
        const Received received = Receive(c.arrivals, setup, learning);
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.earlierAnswers, c.passedOver ? 1 : 0);
    }
}

TEST(ReplyReceptionTest, AWholeReplyInTimeTellsHowSlowlyTheStationAnswers)
{
    // 17 + 15 characters at 9600 baud: 33.3 ms on the wire.
    const struct {
        const char *name;
        LineRate rate;
        bool rateProven;
        std::vector<Arrival> arrivals;
        qint64 slowestResponseUs; // from -1
    } cases[] = {
        {"at a rate", {9600, 10}, true, {{40, kReadD0Reply}}, 40000 - 33334},
        {"without a rate", {}, true, {{40, kReadD0Reply}}, 40000},
        {"in the millisecond it could come", {9600, 10}, true, {{33, kReadD0Reply}}, 0},
        {"incomplete at the wait's end", {}, true, {{40, kReadD0Reply.left(9)}}, -1},
        {"sooner than the rate allows", {9600, 10}, false, {{12, kReadD0Reply}}, -1},
        // What came ahead of it held the line: 17 + 17 + 15 and 17 + 5 + 15.
        {"behind its echo", {9600, 10}, true, {{35, kReadD0}, {60, kReadD0Reply}}, 60000 - 51042},
        {"behind bytes outside frames",
         {9600, 10},
         true,
         {{20, QByteArray(5, '\0')}, {45, kReadD0Reply}},
         45000 - 38542},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineLearning learning;
        Receive(c.arrivals, ReadOfD0(c.rate, c.rateProven), learning);
        EXPECT_EQ(learning.slowestResponseUs, c.slowestResponseUs);
    }
}

TEST(ReplyReceptionTest, AnotherMastersRequestIsNoReplyAndIsNoticed)
{
    // A reply of 24 coils is as long as a read request: a reply it may be.
    const QByteArray coils = Frame({0x01, 0x01, 0x03, 1, 2, 3});
    const struct {
        const char *name;
        std::vector<Arrival> arrivals;
        QByteArray reply;
        bool anotherMaster;
    } cases[] = {
        {"a read request", {{10, kOtherRequest}, {40, kReadD0Reply}}, kReadD0Reply, true},
        {"a write of several", {{10, kOtherWrite}, {40, kReadD0Reply}}, kReadD0Reply, true},
        {"a read reply of request length", {{10, coils}}, coils, false},
        {"its own request, echoed", {{10, kReadD0}, {40, kReadD0Reply}}, kReadD0Reply, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReceptionSetup setup = ReadOfD0();
        setup.replyLength = int(c.reply.size());
        const Received received = Receive(c.arrivals, setup);
        EXPECT_EQ(received.reply, c.reply);
        EXPECT_EQ(received.anotherMaster, c.anotherMaster);
    }
}

} // namespace
} // namespace dvphost
