#include "tools/sim/line_pacing.h"
#include "tools/sim/line_service.h"
#include "tools/sim/plc_animation.h"
#include "tools/sim/plc_ascii.h"

#include "sim_frames.h"

#include <gtest/gtest.h>

#include <QSet>

namespace dvpsim {
namespace {

using test::Ascii;

SimOptions WithFaults(double drop, double exception, double corrupt, uint32_t seed = 1)
{
    SimOptions options;
    options.faults.dropProbability = drop;
    options.faults.exceptionProbability = exception;
    options.faults.corruptProbability = corrupt;
    options.faults.seed = seed;
    return options;
}

TEST(LineServiceTest, InjectedFaultsDoWhatTheySay)
{
    const QByteArray writeD0 = Ascii("010610000007");

    LineService dropping(WithFaults(1, 0, 0));
    EXPECT_TRUE(dropping.respond(writeD0, "t").reply.isEmpty());
    EXPECT_EQ(dropping.line()[1].value(Area::D, 0), 0u);

    LineService refusing(WithFaults(0, 1, 0));
    EXPECT_EQ(refusing.respond(writeD0, "t").reply, Ascii("018604"));
    EXPECT_EQ(refusing.line()[1].value(Area::D, 0), 0u);

    for (uint32_t seed = 1; seed <= 50; ++seed) {
        LineService corrupting(WithFaults(0, 0, 1, seed));
        const QByteArray reply = corrupting.respond(writeD0, "t").reply;
        EXPECT_EQ(reply.size(), writeD0.size()) << seed;
        EXPECT_NE(reply, writeD0) << seed;
        EXPECT_TRUE(reply.startsWith(':') && reply.endsWith("\r\n")) << seed;
        EXPECT_FALSE(DecodeAsciiFrame(reply)) << seed;
        EXPECT_EQ(corrupting.line()[1].value(Area::D, 0), 7u) << seed;
    }

    LineService clean(WithFaults(0, 0, 0));
    EXPECT_EQ(clean.respond(writeD0, "t").reply, writeD0);
}

TEST(LineServiceTest, EchoingAdapterEchoesEveryRequest)
{
    const QByteArray read = Ascii("010310000001");
    const QByteArray otherStation = Ascii("030310000001");
    SimOptions options = WithFaults(0, 0, 0);
    options.faults.echo = true;
    LineService echoing(options);
    const Outgoing answered = echoing.respond(read, "t");
    EXPECT_EQ(answered.echo, read);
    EXPECT_EQ(answered.reply, Ascii("0103020000"));
    const Outgoing unanswered = echoing.respond(otherStation, "t");
    EXPECT_EQ(unanswered.echo, otherStation);
    EXPECT_TRUE(unanswered.reply.isEmpty());

    options.faults.dropProbability = 1;
    LineService dropping(options);
    EXPECT_EQ(dropping.respond(read, "t").echo, read);

    LineService plain(WithFaults(0, 0, 0));
    EXPECT_TRUE(plain.respond(read, "t").echo.isEmpty());
}

TEST(LineServiceTest, LateAndRepeatedRepliesStayInTheirSpan)
{
    const QByteArray read = Ascii("010310000001");
    SimOptions options = WithFaults(0, 0, 0, 9);
    options.delayMs = 5;
    options.faults.lateProbability = 0.5;
    options.faults.lateMaxMs = 100;
    options.faults.duplicateProbability = 0.5;
    options.faults.duplicateMaxMs = 10;
    LineService service(options);
    int onTime = 0, late = 0, once = 0;
    QSet<int> copyTimes;
    for (int i = 0; i < 200; ++i) {
        const Outgoing outgoing = service.respond(read, "t");
        EXPECT_EQ(outgoing.reply, Ascii("0103020000")) << i;
        EXPECT_GE(outgoing.delayUs, 5000) << i;
        EXPECT_LE(outgoing.delayUs, 105000) << i;
        (outgoing.delayUs == 5000 ? onTime : late) += 1;
        EXPECT_GE(outgoing.copyAfterMs, -1) << i;
        EXPECT_LE(outgoing.copyAfterMs, 10) << i;
        if (outgoing.copyAfterMs < 0)
            ++once;
        else
            copyTimes.insert(outgoing.copyAfterMs);
    }
    EXPECT_GT(onTime, 50);
    EXPECT_GT(late, 50);
    EXPECT_GT(once, 50);
    EXPECT_EQ(copyTimes.size(), 11); // every millisecond from 0 to 10

    // Every reply, when asked for every one.
    options.faults.lateProbability = 1;
    options.faults.duplicateProbability = 1;
    LineService always(options);
    for (int i = 0; i < 20; ++i) {
        const Outgoing outgoing = always.respond(read, "t");
        EXPECT_GE(outgoing.copyAfterMs, 0) << i;
        EXPECT_GT(outgoing.delayUs, 5000) << i;
    }
}

TEST(LineServiceTest, SameSeedSameFaults)
{
    const QByteArray read = Ascii("010310000001");
    LineService first(WithFaults(0.3, 0.3, 0.3, 42));
    LineService second(WithFaults(0.3, 0.3, 0.3, 42));
    int faults = 0;
    for (int i = 0; i < 100; ++i) {
        const QByteArray a = first.respond(read, "t").reply;
        EXPECT_EQ(a, second.respond(read, "t").reply) << i;
        faults += a != Ascii("0103020000") ? 1 : 0;
    }
    EXPECT_GT(faults, 0);
    EXPECT_LT(faults, 100);
}

TEST(LineServiceTest, RepliesWaitForTheDelayAndTheLine)
{
    const struct {
        int delay, baud, request, reply;
        qint64 expectedUs;
    } cases[] = {
        {0, 0, 17, 15, 0},          {25, 0, 17, 15, 25000},
        {0, 9600, 17, 15, 33334},   // 320 bits at 9600 baud: 33333.3 us, rounded up
        {10, 19200, 48, 48, 60000}, // 960 bits: exactly 50 ms
        {0, 115200, 17, 51, 5903},  // 680 bits: 5902.8 us
        {0, 115200, 1, 0, 87},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyDelayUs(c.delay, c.baud, c.request, c.reply), c.expectedUs) << c.baud;

    SimOptions options;
    options.delayMs = 5;
    options.lineRate = 9600;
    LineService service(options);
    EXPECT_EQ(service.respond(Ascii("010310000001"), "t").delayUs, 5000 + 33334);
}

TEST(PlcAnimationTest, CounterBlinkAndTimerMove)
{
    PlcMemory memory;
    memory.setValue(Area::D, 0, 0xFFFE);
    bool blinkSeen[2] = {false, false};
    int timerClosedAt = -1;
    for (int tick = 1; tick <= 40; ++tick) {
        AdvanceAnimation(memory, tick);
        blinkSeen[memory.bit(Area::M, 0) ? 1 : 0] = true;
        if (timerClosedAt < 0 && memory.bit(Area::T, 0))
            timerClosedAt = tick;
    }
    EXPECT_EQ(memory.value(Area::D, 0), 38u); // wrapped past 0xFFFF
    EXPECT_TRUE(blinkSeen[0] && blinkSeen[1]);
    EXPECT_EQ(timerClosedAt, 30);
    EXPECT_EQ(memory.value(Area::TV, 0), 0u); // tick 40 starts the timer again
    EXPECT_FALSE(memory.bit(Area::T, 0));
}

} // namespace
} // namespace dvpsim
