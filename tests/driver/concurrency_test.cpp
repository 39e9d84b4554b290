// Host threads queue once-reads and writes and read the image while the
// communication thread cycles; run under ThreadSanitizer to find races.
#include "support/host_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using ConcurrencyTest = HostFixture;

constexpr int kHostRounds = 2000;
constexpr int kWrittenWords = 8;

TEST_F(ConcurrencyTest, HostThreadsAndTheCommunicationThreadShareTheDriver)
{
    info.WriteMode = WriteModeQueued;
    info.MaxBlockLength = 4;
    Rebuild({Item(DevD, QStringLiteral("0"), 40), Item(DevM, QStringLiteral("0"), 64)});

    std::atomic<int> hostThreadsRunning{3};
    std::atomic<bool> readFailed{false};
    std::thread communication([&] {
        while (hostThreadsRunning.load() > 0)
            Exchange();
    });
    std::vector<std::thread> hosts;
    hosts.emplace_back([&] {
        for (int round = 0; round < kHostRounds; ++round) {
            VarRequest request{};
            request.hostCode = round % 12;
            request.hostRef = round;
            request.deviceType = round % 2 ? DevD : DevM;
            request.addressText = QString::number(round % 32);
            request.count = 3;
            driver->AddListOnceReadVar(&request, AddMerged);
        }
        --hostThreadsRunning;
    });
    hosts.emplace_back([&] {
        const QString name = QStringLiteral("w");
        for (int round = 0; round < kHostRounds; ++round) {
            QString address = QString::number(100 + round % kWrittenWords);
            QByteArray value = Words({uint16_t(round)});
            driver->SetRegisterData(name, DevD, address, 0, value, 1, 0, round);
        }
        --hostThreadsRunning;
    });
    hosts.emplace_back([&] {
        for (int round = 0; round < kHostRounds; ++round) {
            QByteArray values;
            if (driver->GetRegisterData(DevD, QStringLiteral("0"), 0, values, 40) != 1
                || values.size() != 80)
                readFailed = true;
        }
        --hostThreadsRunning;
    });
    for (std::thread &host : hosts)
        host.join();
    communication.join();
    EXPECT_FALSE(readFailed);

    // Drain what the host threads left queued, then one more read pass.
    for (int i = 0; i < 4 * kHostRounds; ++i) {
        if (driver->writeListSnapshot().isEmpty() && driver->onceReadListSnapshot().isEmpty())
            break;
        Exchange();
    }
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
    for (int i = 0; i < kWrittenWords; ++i) {
        const uint32_t last = uint32_t(kHostRounds - kWrittenWords + i);
        EXPECT_EQ(Plc().value(dvpsim::Area::D, 100 + i), last) << "D" << 100 + i;
        EXPECT_EQ(Get(DevD, QString::number(100 + i), 1), Words({uint16_t(last)}));
    }
    EXPECT_FALSE(Callbacks().empty());
}

TEST_F(ConcurrencyTest, RebuildsRunWhileRepliesAreRejected)
{
    info.Station = 9; // no PLC answers: every reply is rejected
    info.RetryLimit = 1;
    const QList<ReadVarItem> items{Item(DevD, QStringLiteral("0"), 4)};
    Rebuild(items);

    std::atomic<bool> rebuilding{true};
    std::thread communication([&] {
        while (rebuilding.load())
            Exchange();
    });
    for (int round = 0; round < kHostRounds; ++round)
        EXPECT_EQ(Rebuild(items), 0);
    rebuilding = false;
    communication.join();
    Exchange();
    EXPECT_EQ(info.ReadPassDone, 0);
    EXPECT_TRUE(driver->communicationFailed());
}

// The communication thread meets each rebuilt list whole: every reply is
// accepted against the block it was sent for, and the list ends as the last
// rebuild made it.
TEST_F(ConcurrencyTest, RebuildsRunWhileRepliesAreAccepted)
{
    const QList<ReadVarItem> one{Item(DevD, QStringLiteral("0"), 4)};
    const QList<ReadVarItem> three{Item(DevD, QStringLiteral("0"), 4),
                                   Item(DevD, QStringLiteral("100"), 4),
                                   Item(DevM, QStringLiteral("0"), 16)};
    Plc().setValue(dvpsim::Area::D, 100, 0x2222);
    Plc().setBit(dvpsim::Area::M, 9, true);
    Rebuild(three);

    std::atomic<bool> rebuilding{true};
    std::atomic<int> notAccepted{0};
    std::thread communication([&] {
        while (rebuilding.load()) {
            const ExchangeResult exchange = Exchange();
            if (exchange.answered && exchange.result.status != StatusAccepted)
                ++notAccepted;
        }
    });
    for (int round = 0; round < kHostRounds; ++round)
        EXPECT_EQ(Rebuild(round % 2 ? three : one), 0);
    rebuilding = false;
    communication.join();
    EXPECT_EQ(notAccepted.load(), 0);

    ASSERT_EQ(driver->readListSnapshot().size(), 3);
    for (const ExchangeResult &exchange : RunExchanges(3))
        EXPECT_EQ(exchange.result.status, StatusAccepted);
    EXPECT_EQ(Get(DevD, QStringLiteral("100"), 1), Words({0x2222}));
    EXPECT_EQ(Get(DevM, QStringLiteral("9"), 1), QByteArray(1, '\1'));
}

} // namespace
