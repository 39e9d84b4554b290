// Host threads queue once-reads and writes and read the image while the
// communication thread cycles; run under ThreadSanitizer to find races.
#include "support/host_fixture.h"
#include "support/request_builder.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using ConcurrencyTest = HostFixture;

// This must stay an even multiple of kWrittenWords: the write test expects the final eight rounds
// to cover each address once, and the accepted-reply test needs the last round to be odd. Rounds
// are also written as 16-bit values.
constexpr int kHostRounds = 2000;
constexpr int kWrittenWords = 8;

// Three host threads queue once-reads, queue writes and read the image while a fourth thread runs
// exchanges. Results are checked only after the threads have joined, once the leftover jobs are
// drained on the test's own thread.
TEST_F(ConcurrencyTest, HostThreadsAndTheCommunicationThreadShareTheDriver)
{
    info.WriteMode = WriteModeQueued;
    info.MaxBlockLength = 4;
    // The 40 words match the image reader below, which expects 80 bytes. D100 to D107, the written
    // words, are outside these ranges.
    Rebuild({Item(DevD, QStringLiteral("0"), 40), Item(DevM, QStringLiteral("0"), 64)});

    // This starts at the number of host threads, before any of them runs, so the communication
    // loop cannot end early. Each host counts itself down as its last step; one that did not would
    // leave the communication thread looping and its join waiting.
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
            // Odd rounds ask for D words and even rounds for M bits. The highest start is 31, so
            // three elements end at 33 at most, inside both cyclic ranges. Round 33, for example,
            // asks for D1 to D3.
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
            // The value is the round number, so a later write to the same address can be told from
            // an earlier one.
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
        // The loop limit keeps a list that never empties from hanging the test; the two checks
        // after the loop fail instead.
        if (driver->writeListSnapshot().isEmpty() && driver->onceReadListSnapshot().isEmpty())
            break;
        Exchange();
    }
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
    for (int i = 0; i < kWrittenWords; ++i) {
        // Writes to one address must take effect in queue order, so the last round wins. For i = 3
        // this gives 1995, and 1995 % 8 is 3, which is the round that wrote D103.
        const uint32_t last = uint32_t(kHostRounds - kWrittenWords + i);
        EXPECT_EQ(Plc().value(dvpsim::Area::D, 100 + i), last) << "D" << 100 + i;
        // No cyclic block or once-read covers these words, so the image can have the value only
        // through the write itself.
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
    // This runs after the join because only one thread at a time may be in the communication
    // functions.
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
    // Only this list has D100 and M9, so finding their values in the image shows that its second
    // and third blocks were read.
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
            // Exchanges without an answer are not counted; an answered one must be accepted even
            // when the list was replaced around it.
            const ExchangeResult exchange = Exchange();
            if (exchange.answered && exchange.result.status != StatusAccepted)
                ++notAccepted;
        }
    });
    // Odd rounds install the three-block list. The last round is 1999, so three blocks remain for
    // the size check below.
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

// What the pages forbid a host, refused at once rather than waited on: a
// call back into the driver from the status callback (the list lock held
// the callback's own thread for ever) and a second thread in the
// communication functions while one is inside (it tore the job apart).
class ForbiddenCallTest : public HostFixture {
protected:
    ForbiddenCallTest()
    {
        self_ = this;
        driver->RegistCallBackFuncIntf(&ForbiddenCallTest::Callback, 0);
    }
    ~ForbiddenCallTest() override { self_ = nullptr; }

    // Set this before an exchange that can report a status, since calling an empty std::function
    // throws. It runs inside the driver's DataCom call.
    std::function<void()> inCallback;

private:
    // The driver takes a plain function without a context pointer, so the current fixture is
    // reached through self_.
    static void DVP_CALL Callback(int32_t, int32_t, int32_t, int32_t) { self_->inCallback(); }
    static ForbiddenCallTest *self_;
};

ForbiddenCallTest *ForbiddenCallTest::self_ = nullptr;

TEST_F(ForbiddenCallTest, CallsFromTheStatusCallbackAreRefusedAtOnce)
{
    info.WriteMode = WriteModeQueued;
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    Plc().setValue(dvpsim::Area::D, 10, 0x0707);
    ASSERT_EQ(AddOnceRead(DevD, 10, 1, 1, 1), 1);

    struct Outcome {
        const char *call;
        int32_t result;
        int32_t expected;
    };
    std::vector<Outcome> outcomes;
    // Results are only recorded here and compared after the exchange returns. The braced list runs
    // its calls in the order written.
    inCallback = [&] {
        VarRequest once = Request(DevD, 20, 1);
        VarRequest write = Request(DevD, 30, 1).Write(Words({3}));
        const QList<ReadVarItem> items{Item(DevD, QStringLiteral("500"), 1)};
        QByteArray reply(":01030200007A\r\n");
        QByteArray values;
        outcomes = {
            {"AddListReadVar", driver->AddListReadVar(&once), 0},
            {"AddListOnceReadVar", driver->AddListOnceReadVar(&once, AddAsGiven), 0},
            {"AddListWriteVar", driver->AddListWriteVar(&write, AddAsGiven), 0},
            {"ReCreatReadVarList", driver->ReCreatReadVarList(&items), 0},
            {"SetRegisterData, queued",
             driver->SetRegisterData(QStringLiteral("w"), DevD, QStringLiteral("40"), 0, Words({4}),
                                     1, 0, 0),
             0},
            {"ComCommunication", driver->ComCommunication() != nullptr, 0},
            {"DataCom", driver->DataCom(&reply, int32_t(reply.size())) != nullptr, 0},
            // What the callback may do.
            {"GetRegisterData", driver->GetRegisterData(DevD, QStringLiteral("10"), 0, values, 1),
             1},
        };
        // The mode is switched for this one call and put back before the callback returns. An
        // image-only write queues nothing, which is why it is allowed here.
        info.WriteMode = WriteModeImageOnly;
        outcomes.push_back({"SetRegisterData, image only",
                            driver->SetRegisterData(QStringLiteral("w"), DevD, QStringLiteral("50"),
                                                    0, Words({5}), 1, 0, 0),
                            1});
        info.WriteMode = WriteModeQueued;
    };
    const ExchangeResult onceRead = Exchange();
    EXPECT_EQ(onceRead.result.status, StatusAccepted);
    // Eight listed calls plus the image-only write make nine; the vector would be empty had the
    // callback not run.
    ASSERT_EQ(outcomes.size(), 9u);
    for (const Outcome &outcome : outcomes)
        EXPECT_EQ(outcome.result, outcome.expected) << outcome.call;
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    const dvp::RequestList readList = driver->readListSnapshot();
    ASSERT_EQ(readList.size(), 1);
    // Start 0 shows that the refused rebuild, which asked for D500, left the list alone.
    EXPECT_EQ(readList.front().start, 0);
    // The driver goes on as before.
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_EQ(Get(DevD, QStringLiteral("50"), 1), Words({5}));
}

TEST_F(ForbiddenCallTest, ASecondCommunicationThreadIsRefusedAtOnce)
{
    ASSERT_EQ(AddOnceRead(DevD, 10, 1, 1, 1), 1);
    // Both flags start as true so that the test fails if the callback never runs.
    bool frameGiven = true;
    bool resultGiven = true;
    // The first thread is inside DataCom while the callback runs.
    inCallback = [&] {
        std::thread second([&] {
            QByteArray reply(":01030200007A\r\n");
            frameGiven = driver->ComCommunication() != nullptr;
            resultGiven = driver->DataCom(&reply, int32_t(reply.size())) != nullptr;
        });
        // Joining here keeps the first thread inside DataCom until the second has finished. If the
        // driver made the second thread wait instead of refusing it, neither could go on and the
        // test would hang.
        second.join();
    };
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_FALSE(frameGiven);
    EXPECT_FALSE(resultGiven);
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
}

} // namespace
