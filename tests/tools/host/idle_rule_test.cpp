#include "tools/host/line/idle_rule.h"

#include "support/host_fixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using dvphost::IdleRule;
using dvphost::IdleStep;

using IdleRuleTest = HostFixture;

// The host's rule against the driver's own scheduler: with writes and
// once-reads waiting beyond a burst and no read list, the driver answers null
// once when it resets its bursts. That is no idle line; only the second null
// in a row, once every list is empty, is.
TEST_F(IdleRuleTest, ABurstResetIsNotIdle)
{
    for (int i = 0; i < 7; ++i) {
        ASSERT_GT(AddWrite(DevD, i, Words({uint16_t(i)}), 1), 0);
        ASSERT_GT(AddOnceRead(DevD, 100 + i, 1), 0);
    }
    IdleRule idle;
    std::string answers; // W write, O once-read, - null
    for (int call = 0; call < 40; ++call) {
        const ExchangeResult exchange = Exchange();
        if (exchange.sent) {
            answers += exchange.jobKind == JobWrite ? 'W' : 'O';
            idle.frameAnswer();
            continue;
        }
        answers += '-';
        if (idle.nullAnswer(0).reportIdle)
            break;
        idle.afterNullAnswer(0);
    }
    EXPECT_EQ(answers, "WWWWWOOOOO-WWOO--");
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
}

TEST(IdleRule, ReportsOnceAtTheSecondNullAnswerSinceTheLastWork)
{
    struct Answer {
        bool frame;
        unsigned long long epochAsked; // when ComCommunication was called
        unsigned long long epochAfter; // when the null answer was dealt with
        bool reportIdle;
        bool wait;
        unsigned long long servedUpTo; // emptySince() when idle is reported
    };
    const Answer answers[] = {
        {false, 0, 0, false, false, 0},
        {false, 0, 1, true, true, 0}, // new work came while waiting
        {false, 1, 1, false, false, 0},
        {true, 1, 1, false, false, 0}, // a frame starts the count again
        {false, 1, 1, false, false, 0},
        {false, 1, 2, true, true, 1},
        {false, 2, 3, false, false, 0}, // work announced after the first null
        {false, 3, 3, false, false, 0},
        {false, 4, 4, true, true, 3}, // announced just before the second: not yet served
        {false, 4, 4, false, false, 0},
        {false, 4, 4, true, true, 4},
        {false, 4, 4, false, true, 0}, // still nothing: wait, but say it once
    };
    IdleRule idle;
    for (size_t i = 0; i < std::size(answers); ++i) {
        const Answer &answer = answers[i];
        SCOPED_TRACE(i);
        if (answer.frame) {
            idle.frameAnswer();
            continue;
        }
        const IdleStep step = idle.nullAnswer(answer.epochAsked);
        EXPECT_EQ(step.reportIdle, answer.reportIdle);
        EXPECT_EQ(step.wait, answer.wait);
        if (step.reportIdle) {
            EXPECT_EQ(idle.emptySince(), answer.servedUpTo);
        }
        idle.afterNullAnswer(answer.epochAfter);
    }
}

} // namespace
