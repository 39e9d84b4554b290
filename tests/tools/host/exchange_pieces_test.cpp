#include "tools/host/presentation/block_match.h"
#include "tools/host/presentation/status_text.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

TEST(StatusTextTest, WordsEveryCodeTheDriverReports)
{
    const struct {
        int status;
        const char *words;
        bool failure;
    } cases[] = {
        {1, "ok (1)", false},
        {100, "ok, not stored (100)", false},
        {0, "resend pending (0)", false},
        {11, "bad checksum (11)", true},
        {22, "bad checksum (22)", true},
        {41, "no reply (41)", true},
        {52, "no reply (52)", true},
        {71, "wrong length (71)", true},
        {82, "wrong length (82)", true},
        {111, "bad checksum on an outdated request (111)", true},
        {141, "no reply to an outdated request (141)", true},
        {182, "wrong length on an outdated request (182)", true},
        {200, "unknown failure kind (200)", true},
        {23, "unknown status (23)", true},
        {-1, "unknown status (-1)", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(DescribeStatus(c.status), QLatin1String(c.words));
        EXPECT_EQ(IsFailure(c.status), c.failure);
    }
    const int noReply[] = {41, 52, 141, 152};
    for (int status : noReply)
        EXPECT_TRUE(IsNoReply(status)) << status;
    const int otherwise[] = {0, 1, 11, 40, 53, 71, 140, 200};
    for (int status : otherwise)
        EXPECT_FALSE(IsNoReply(status)) << status;
}

TEST(BlockMatchTest, BlocksInListFormCoverTheElementsTheyRead)
{
    auto readExchange = [](int deviceType, int start, int count, int station) {
        Exchange exchange;
        exchange.deviceType = deviceType;
        exchange.start = start;
        exchange.count = count;
        exchange.station = station;
        return exchange;
    };
    const auto variable = [](int deviceType, int number, int count, int station,
                             ValueType type = ValueType::Native) {
        Variable v;
        v.deviceType = deviceType;
        v.number = number;
        v.count = count;
        v.station = station;
        v.type = type;
        return v;
    };
    const struct {
        Exchange exchange;
        Variable variable;
        bool multiStation;
        int first;
        int end;
    } cases[] = {
        {readExchange(DevM, 8, 2, 1), variable(DevM, 23, 1, 1), false, 0, 1}, // points 8 to 23
        {readExchange(DevM, 8, 2, 1), variable(DevM, 24, 4, 1), false, 0, 0},
        {readExchange(DevM, 8, 2, 1), variable(DevM, 0, 9, 1), false, 8, 9},  // its last point only
        {readExchange(DevM, 8, 2, 1), variable(DevM, 20, 8, 1), false, 0, 4}, // its first half
        {readExchange(DevD, 100, 10, 1), variable(DevD, 109, 1, 1), false, 0, 1},
        {readExchange(DevD, 100, 10, 1), variable(DevD, 110, 1, 1), false, 0, 0},
        {readExchange(DevD, 100, 10, 1), variable(DevD, 95, 20, 1), false, 5, 15},
        // Pairs of registers: D99/D100 is served by a block from D100 on, in part.
        {readExchange(DevD, 100, 10, 1), variable(DevD, 99, 1, 1, ValueType::F32), false, 0, 1},
        {readExchange(DevD, 100, 10, 1), variable(DevD, 98, 1, 1, ValueType::I32), false, 0, 0},
        {readExchange(DevD, 100, 10, 1), variable(DevD, 96, 10, 1, ValueType::U32), false, 2, 7},
        {readExchange(DevD, 100, 10, 1), variable(DevTV, 100, 1, 1), false, 0, 0},
        {readExchange(DevCV32, 1, 1, 1), variable(DevCV32, 201, 1, 1), false, 0, 1},
        {readExchange(DevCV32, 1, 1, 1), variable(DevCV32, 200, 1, 1), false, 0, 0},
        {readExchange(DevD, 0, 4, 2), variable(DevD, 0, 1, 1), true, 0, 0},
        {readExchange(DevD, 0, 4, 2), variable(DevD, 0, 1, 1), false, 0, 1}, // one station only
    };
    for (int i = 0; i < int(sizeof cases / sizeof cases[0]); ++i) {
        SCOPED_TRACE(i);
        const ElementRange covered =
            CoveredElements(cases[i].exchange, cases[i].variable, cases[i].multiStation);
        if (cases[i].first == cases[i].end) {
            EXPECT_TRUE(covered.isEmpty());
        } else {
            EXPECT_EQ(covered.first, cases[i].first);
            EXPECT_EQ(covered.end, cases[i].end);
        }
    }
}

} // namespace
} // namespace dvphost
