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

} // namespace
