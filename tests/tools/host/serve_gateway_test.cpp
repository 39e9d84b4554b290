// dvp-host serve's gateway between Modbus TCP requests and the driver, fed
// requests and the communication thread's events on a clock of the test's
// own, against a driver that records what it is asked: what is answered,
// when, and with what.
#include "tools/host/serve/serve_gateway.h"

#include "dvp_driver.h"
#include "host_frames.h"
#include "tools/host/line/comm_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace dvphost {
namespace {

// One call to the driver's write function, kept as it was made. The address is text, and the
// values are in the driver's byte order, low byte first.
struct QueuedWrite {
    int deviceType;
    QString address;
    int station;
    QByteArray values;
    int count;
    int hostRef;
};

// The driver as the gateway sees it: a write list that records, an image
// whose words are 1000 * station + offset, a read list rebuilt on request.
struct FakeDriver {
    std::vector<QueuedWrite> writes;
    int rebuilds = 0;
    // Length of the read list at the latest rebuild, which tells whether a learned block was added
    // or dropped.
    int lastItems = 0;
};
// The driver's functions are plain function pointers with no argument for a context, so the fakes
// find the running test's driver here. The fixture sets and clears it.
FakeDriver *g_driver = nullptr;

// Records the write and returns the new length of the list, which is above 0. Nothing is completed
// here: a job ends when the test sends its exchange.
int32_t DVP_CALL FakeSetRegisterData(QString &, int32_t deviceType, QString &address,
                                     int32_t station, QByteArray &values, int32_t count, int32_t,
                                     int32_t hostRef)
{
    g_driver->writes.push_back({deviceType, address, station, values, count, hostRef});
    return int32_t(g_driver->writes.size());
}

// Answers whatever is asked, read before or not, so it is up to the gateway to keep back values
// that are missing or too old. Words are stored low byte first: D0 of station 1 is 1000, or
// 0x03E8, stored as E8 03, and the gateway has to turn it round for Modbus.
int32_t DVP_CALL FakeGetRegisterData(void *, int32_t, QString &address, int32_t station,
                                     QByteArray &values, int32_t count)
{
    values.clear();
    for (int i = 0; i < count; ++i) {
        const int word = 1000 * station + address.toInt() + i;
        values.append(char(word & 0xFF));
        values.append(char(word >> 8));
    }
    return 1;
}

int32_t DVP_CALL FakeReCreate(QList<ReadVarItem> *items)
{
    ++g_driver->rebuilds;
    g_driver->lastItems = int(items->size());
    return 0;
}

// Time stands still until a test sets it, so ages and waiting times can be checked to the
// millisecond without sleeping.
class ManualClock : public Clock {
public:
    qint64 nowMs() const override { return now; }
    qint64 now = 0;
};

using test::Bytes;

class GatewayTest : public ::testing::Test {
protected:
    // The link factory returns null because the loop is not run here; the tests hand its events to
    // the gateway themselves. The coverage is the page of D0 to D9, with learning on and room for
    // two more blocks. The fake driver is registered in the body, after the members are built, so
    // their constructors must not call the driver's functions.
    GatewayTest()
        : loop_(
            Api(), info_, [] { return std::unique_ptr<Link>(); }, CommSettings{}, clock_),
          gateway_(Api(), loop_, Settings(), ReadCoverage(Page(), true, 2), clock_)
    {
        g_driver = &driver_;
        // A later answer with the same id would replace the earlier one, so each request within a
        // test uses an id of its own.
        gateway_.setAnswerSink([this](quint64 id, const QByteArray &pdu) { answers_[id] = pdu; });
    }
    ~GatewayTest() override { g_driver = nullptr; }

    // Fills in the write, the image read and the list rebuild; the other entries keep their
    // defaults.
    static DriverApi Api()
    {
        DriverApi api;
        api.setRegisterData = FakeSetRegisterData;
        api.getRegisterData = FakeGetRegisterData;
        api.reCreateReadVarList = FakeReCreate;
        return api;
    }
    // Small round figures that the tests count with: writes are cut after two words, values are
    // good for 1000 ms, and a read waits up to 500 ms.
    static GatewaySettings Settings()
    {
        GatewaySettings settings;
        settings.blockLength = 2;
        settings.maxAgeMs = 1000;
        settings.readWaitMs = 500;
        settings.writeWaitMs = 5000;
        return settings;
    }
    static QList<Variable> Page()
    {
        Variable d0;
        d0.deviceType = DevD;
        d0.count = 10;
        d0.station = 1;
        return {d0};
    }

    // The unit id is the station the request is for. The transaction number is the same
    // throughout, as answers are told apart by id.
    void request(quint64 id, const QByteArray &pdu, int unit = 1)
    {
        gateway_.takeRequest(
            ClientRequest{id, QStringLiteral("test"), MbapFrame{1, quint8(unit), pdu}});
    }
    // Delivers the event in the test's own thread, so an answer it causes is there when the call
    // returns.
    void exchanged(const Exchange &exchange)
    {
        CommEvent event;
        event.kind = CommEvent::Exchanged;
        event.exchange = exchange;
        gateway_.takeEvent(event);
    }
    // A read job of station's block, ended as status says at endedMs (-1: now).
    void readEnded(int station, int deviceType, int start, int count, int status = StatusAccepted,
                   qint64 endedMs = -1)
    {
        Exchange exchange;
        exchange.status = status;
        exchange.jobEnded = true;
        // The job's fields and the frame's fields are set alike: the frame on the wire belonged to
        // the job that ended.
        exchange.accessKind = exchange.frameAccessKind = AccessRead;
        exchange.station = exchange.frameStation = station;
        exchange.deviceType = deviceType;
        exchange.start = start;
        exchange.count = count;
        exchange.workEpoch = 1000;
        // The time of the reply can be set apart from the clock, to imitate an event that waited
        // in the queue before the gateway took it.
        exchange.endedMs = endedMs < 0 ? clock_.now : endedMs;
        exchanged(exchange);
    }
    // The latest queued write's job, as the line ended it.
    void writeExchanged(int status, bool ended, ReplyFault::Kind fault = ReplyFault::None)
    {
        // Needs a write already queued. Copying its hostRef is what lets the gateway recognise the
        // exchange as belonging to its own job.
        const QueuedWrite &write = driver_.writes.back();
        Exchange exchange;
        exchange.status = status;
        exchange.jobEnded = ended;
        exchange.accessKind = exchange.frameAccessKind = AccessWrite;
        exchange.hostRef = exchange.frameHostRef = write.hostRef;
        exchange.station = exchange.frameStation = write.station;
        exchange.fault.kind = fault;
        // A high epoch, so that the exchange ranks as later than the writes queued by the test.
        exchange.workEpoch = 1000;
        exchanged(exchange);
    }
    // Looks without inserting. Indexing the map with a missing id would add an empty answer, and
    // the request would then count as answered.
    bool answered(quint64 id) const { return answers_.count(id) > 0; }

    // The order of these members matters: the loop is built from info_ and clock_, and the gateway
    // from loop_ and clock_, so those must be declared first.
    FakeDriver driver_;
    ComInfo info_{};
    ManualClock clock_;
    CommLoop loop_;
    ServeGateway gateway_;
    std::map<quint64, QByteArray> answers_;
};

TEST_F(GatewayTest, AReadWaitsForItsBlocksFirstReadThenComesFromTheImage)
{
    request(1, Bytes({0x03, 0x10, 0x00, 0x00, 2}));
    EXPECT_FALSE(answered(1)) << "never read";
    // The read ends at time 0 and covers D0 to D9, which includes the two words asked for.
    readEnded(1, DevD, 0, 10);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(answers_[1], Bytes({0x03, 4, 0x03, 0xE8, 0x03, 0xE9})); // 1000, 1001
    // The values are now 1001 ms old, one more than allowed, so the second read waits for a new
    // one.
    clock_.now = 1001;
    request(2, Bytes({0x03, 0x10, 0x00, 0x00, 2}));
    EXPECT_FALSE(answered(2)) << "older than --max-age";
    // The waiting time of 500 ms, counted from 1001, is over. Function 0x03 comes back with its
    // top bit set, as 0x83, and code 0x0B says that the target did not respond.
    clock_.now = 1501;
    gateway_.expire();
    EXPECT_EQ(answers_[2], Bytes({0x83, 0x0B}));
}

TEST_F(GatewayTest, AValuesAgeCountsFromItsReplyNotFromWhenItsEventWasTaken)
{
    clock_.now = 900;
    // The event is taken at 900 but the reply dates from 0. At 900 the value is still good; at
    // 1001 it is too old, whereas counting from 900 would make it 101 ms old and answer the
    // request.
    readEnded(1, DevD, 0, 10, StatusAccepted, 0);
    request(1, Bytes({0x03, 0x10, 0x00, 0x00, 1}));
    EXPECT_TRUE(answered(1));
    clock_.now = 1001;
    request(2, Bytes({0x03, 0x10, 0x00, 0x00, 1}));
    EXPECT_FALSE(answered(2));
}

TEST_F(GatewayTest, AReadOutsideThePageIsLearnedUpToTheBound)
{
    // Register 0x1064 is D100, outside the page. The read list is rebuilt with the page and the
    // new block, two items in all.
    request(1, Bytes({0x03, 0x10, 0x64, 0x00, 1}));
    EXPECT_EQ(driver_.rebuilds, 1);
    EXPECT_EQ(driver_.lastItems, 2);
    readEnded(1, DevD, 100, 1);
    EXPECT_EQ(answers_[1], Bytes({0x03, 2, 0x04, 0x4C})); // 1100
    // D200 of station 2 takes the second and last place, as the bound counts blocks across
    // stations. D300 is then refused at once and causes no rebuild.
    request(2, Bytes({0x03, 0x10, 0xC8, 0x00, 1}), 2);
    request(3, Bytes({0x03, 0x11, 0x2C, 0x00, 1}));
    EXPECT_EQ(driver_.rebuilds, 2);
    EXPECT_EQ(answers_[3], Bytes({0x83, 0x02})) << "a third block is past the bound of 2";
}

TEST_F(GatewayTest, ABlockThePlcRefusesIsForgottenAndNotLearnedAgain)
{
    request(1, Bytes({0x03, 0x10, 0x0A, 0x00, 2})); // D10, D11: learned beside the page
    EXPECT_EQ(driver_.rebuilds, 1);
    // The PLC refuses a read the driver has merged from the page's block and the learned one. The
    // refusal covers D0 to D11, but just the learned part may be dropped.
    Exchange refused;
    refused.status = 71;
    refused.jobEnded = true;
    refused.accessKind = refused.frameAccessKind = AccessRead;
    refused.station = refused.frameStation = 1;
    refused.deviceType = DevD;
    refused.start = 0; // the driver merged it with the page's D0 to D9
    refused.count = 12;
    refused.fault.kind = ReplyFault::PlcException;
    refused.fault.exception = 0x02;
    exchanged(refused);
    // The PLC's own exception code is passed on to the client that was waiting.
    EXPECT_EQ(answers_[1], Bytes({0x83, 0x02}));
    EXPECT_EQ(driver_.rebuilds, 2) << "back to the page alone";
    EXPECT_EQ(driver_.lastItems, 1);
    // D10 lies in the refused range. The refusal is remembered, so the request is answered at once
    // and the bad block does not return to the list to spoil the merged read again.
    request(2, Bytes({0x03, 0x10, 0x0A, 0x00, 1}));
    EXPECT_EQ(answers_[2], Bytes({0x83, 0x02}));
    EXPECT_EQ(driver_.rebuilds, 2) << "not learned again";
    // The refusal also marked D0 to D9. A successful read of them clears that mark.
    readEnded(1, DevD, 0, 10);
    request(3, Bytes({0x03, 0x10, 0x00, 0x00, 1}));
    EXPECT_EQ(answers_[3], Bytes({0x03, 2, 0x03, 0xE8})) << "the page reads again";
}

TEST_F(GatewayTest, TheLineStatesAnswerReadsAtOnce)
{
    readEnded(1, DevD, 0, 10);
    CommEvent lost;
    lost.kind = CommEvent::LinkLost;
    gateway_.takeEvent(lost);
    // The value is fresh, yet with the link down the answer is 0x0A, path unavailable.
    request(1, Bytes({0x03, 0x10, 0x00, 0x00, 1}));
    EXPECT_EQ(answers_[1], Bytes({0x83, 0x0A}));
    CommEvent restored;
    restored.kind = CommEvent::LinkRestored;
    gateway_.takeEvent(restored);
    // The clock has not moved, so the value read before the loss is still young enough and no new
    // read is needed.
    request(2, Bytes({0x03, 0x10, 0x00, 0x00, 1}));
    EXPECT_EQ(answers_[2], Bytes({0x03, 2, 0x03, 0xE8}));

    // Station 2 goes silent on its first try: its never-read block is not waited for.
    request(3, Bytes({0x03, 0x10, 0x00, 0x00, 1}), 2);
    EXPECT_FALSE(answered(3));
    // Names just the station of the frame and the fault; this is enough for the gateway to end the
    // wait of a request for that station with 0x0B.
    Exchange silence;
    silence.frameStation = 2;
    silence.fault.kind = ReplyFault::NoReply;
    exchanged(silence);
    EXPECT_EQ(answers_[3], Bytes({0x83, 0x0B}));
}

TEST_F(GatewayTest, AWriteIsAnsweredOnceThePlcConfirmedEachPiece)
{
    // D5 to D7 with --block 2: two jobs, the second queued after the first.
    request(1, Bytes({0x10, 0x10, 0x05, 0x00, 3, 6, 0, 1, 0, 2, 0, 3}));
    // The first piece holds D5 and D6. Modbus sends 00 01 00 02 and the driver gets 01 00 02 00,
    // each word turned round.
    ASSERT_EQ(driver_.writes.size(), 1u);
    EXPECT_EQ(driver_.writes[0].address, QStringLiteral("5"));
    EXPECT_EQ(driver_.writes[0].count, 2);
    EXPECT_EQ(driver_.writes[0].values, Bytes({1, 0, 2, 0}));
    // Held back although it is for another register: one client write is under way at a time, and
    // its remaining pieces go first.
    request(2, Bytes({0x06, 0x10, 0x09, 0x00, 9})); // waits its turn
    EXPECT_EQ(driver_.writes.size(), 1u);
    writeExchanged(StatusAccepted, true);
    ASSERT_EQ(driver_.writes.size(), 2u);
    EXPECT_EQ(driver_.writes[1].address, QStringLiteral("7"));
    // Two of the three words are confirmed, which is not yet a success to report.
    EXPECT_FALSE(answered(1));
    writeExchanged(StatusAccepted, true);
    // Function 0x10 is answered with the start address and the count, and 0x06 further down with
    // an echo of the request.
    EXPECT_EQ(answers_[1], Bytes({0x10, 0x10, 0x05, 0x00, 3}));
    ASSERT_EQ(driver_.writes.size(), 3u) << "the next client's write goes out only now";
    EXPECT_EQ(driver_.writes[2].address, QStringLiteral("9"));
    writeExchanged(StatusAccepted, true);
    EXPECT_EQ(answers_[2], Bytes({0x06, 0x10, 0x09, 0x00, 9}));
}

TEST_F(GatewayTest, AWriteWithoutReplyIsAnsweredAfterItsFirstTry)
{
    request(1, Bytes({0x06, 0x10, 0x00, 0x00, 7}));
    // The driver is going to send again, so the job has not ended. The client gets 0x0B now and
    // does not have to sit through the repeats.
    writeExchanged(StatusResendPending, false, ReplyFault::NoReply);
    EXPECT_EQ(answers_[1], Bytes({0x86, 0x0B}));
    // Having answered the client does not free the line: the next write stays with the gateway
    // until the first job ends.
    request(2, Bytes({0x06, 0x10, 0x01, 0x00, 8}));
    EXPECT_EQ(driver_.writes.size(), 1u) << "the first job is still on the line";
    writeExchanged(StatusAccepted, true);
    EXPECT_EQ(driver_.writes.size(), 2u);
}

TEST_F(GatewayTest, AFailurePartWayEndsTheWriteWithTheFaultsCode)
{
    // Three coils, M0 to M2, are written as one job per point even though the block length is 2.
    request(1, Bytes({0x0F, 0x08, 0x00, 0x00, 3, 1, 0x07}));
    writeExchanged(StatusAccepted, true);
    ASSERT_EQ(driver_.writes.size(), 2u);
    writeExchanged(71, true, ReplyFault::PlcException);
    // The exchange names a PLC exception but leaves its number at 0. That is no valid Modbus code,
    // so 0x04, device failure, is sent.
    EXPECT_EQ(answers_[1], Bytes({0x8F, 0x04})) << "exception 00 is no code to pass on";
    // M0 has been written by now and stays so; the failure of M1 just keeps M2 from being queued.
    EXPECT_EQ(driver_.writes.size(), 2u) << "the rest is not sent";
}

// Silence and a station off scan as the gateway's target failing, a lost
// link as its path gone, any reply refused as a device failure.
TEST_F(GatewayTest, AFailedWriteIsAnsweredWithTheCodeOfHowFarItGot)
{
    const struct {
        ReplyFault::Kind fault;
        int code;
    } cases[] = {
        {ReplyFault::NoReply, 0x0B},     {ReplyFault::LateReply, 0x0B},
        {ReplyFault::Offline, 0x0B},     {ReplyFault::LinkLost, 0x0A},
        {ReplyFault::BadChecksum, 0x04}, {ReplyFault::WriteOtherValue, 0x04},
        {ReplyFault::None, 0x04},
    };
    // A station of its own each, so that no case finds the station off scan.
    int station = 0;
    for (const auto &c : cases) {
        ++station;
        request(quint64(station), Bytes({0x06, 0x10, 0x00, 0x00, 7}), station);
        // Each job is ended, so the next case's write is queued straight away and is the latest
        // one in the driver's list.
        writeExchanged(71, true, c.fault);
        EXPECT_EQ(answers_[quint64(station)], Bytes({0x86, c.code}))
            << FaultKey(c.fault).toStdString();
    }
}

TEST_F(GatewayTest, WritesToAStationOffScanOrWhileTheLinkIsDownAreNotQueued)
{
    // Station 1 is reported off scan before it is asked for anything, so the write to Y5 is
    // refused with 0x0B without being queued.
    Exchange offScan;
    offScan.frameStation = 1;
    offScan.fault.kind = ReplyFault::Offline;
    exchanged(offScan);
    request(1, Bytes({0x05, 0x05, 0x00, 0xFF, 0x00}));
    EXPECT_EQ(answers_[1], Bytes({0x85, 0x0B}));
    CommEvent lost;
    lost.kind = CommEvent::LinkLost;
    gateway_.takeEvent(lost);
    // Station 3 is not off scan, so the code 0x0A comes from the lost link alone.
    request(2, Bytes({0x05, 0x05, 0x00, 0xFF, 0x00}), 3);
    EXPECT_EQ(answers_[2], Bytes({0x85, 0x0A}));
    EXPECT_TRUE(driver_.writes.empty());
}

} // namespace
} // namespace dvphost
