#include "tools/host/line/comm_loop.h"
#include "tools/host/line/link_backoff.h"

#include "tools/sim/plc_answer.h"
#include "host_frames.h"
#include "virtual_line.h"

#include <gtest/gtest.h>

#include <memory>

namespace dvphost {
namespace {

using test::VirtualLine;

// The driver built into the test, through its plain exports, as the host
// calls the loaded library.
DriverApi DriverInTheTest()
{
    DriverApi api;
    api.setComInfo = &::SetComInfo;
    api.registerCallback = &::RegistCallBackFuncIntf;
    api.comCommunication = &::ComCommunication;
    api.dataCom = &::DataCom;
    api.addListOnceReadVar = &::AddListOnceReadVar;
    api.reCreateReadVarList = &::ReCreatReadVarList;
    api.getRegisterData = &::GetRegisterData;
    api.setRegisterData = &::SetRegisterData;
    return api;
}

// The loop owns its link: this one hands every call on to the test's line.
class BorrowedLink : public Link {
public:
    explicit BorrowedLink(Link &line) : line_(line) {}
    bool open(QString &error) override { return line_.open(error); }
    bool write(const QByteArray &bytes) override { return line_.write(bytes); }
    bool readSome(QByteArray &into, int waitMs) override { return line_.readSome(into, waitMs); }
    void dropArrived(Discarded &discarded) override { line_.dropArrived(discarded); }
    QString lossReason() override { return line_.lossReason(); }
    void giveUp(const QString &reason) override { line_.giveUp(reason); }

private:
    Link &line_;
};

ReadVarItem Words(const char *address, int count)
{
    ReadVarItem item{};
    item.deviceType = DevD;
    item.addressText = QLatin1String(address);
    item.count = count;
    return item;
}

struct LineFaults {
    QSet<int> lostReplies;  // of the requests so numbered, from 0
    QHash<int, int> lateMs; // request -> when its reply comes, 20 ms otherwise
    int loseLinkAt = -1;    // the request at which the link breaks
    int failedReopens = 0;  // after the break
    // request -> a frame that comes 5 ms after it, ahead of its reply
    QHash<int, QByteArray> ahead;
    int largeReadMs = 20; // when the reply to a read of more than 50 elements comes
};

// What the driver is set to.
struct DriverSettings {
    int maxBlockLength = 32;
    int retryLimit = 3;
};

int QuantityOf(const QByteArray &request)
{
    return request.mid(9, 4).toInt(nullptr, 16);
}

LineFaults Lost(const QSet<int> &replies)
{
    LineFaults faults;
    faults.lostReplies = replies;
    return faults;
}

struct Timeline {
    QList<qint64> requestsAtMs;
    QList<qint64> opensAtMs;
    QStringList notices;
    long long failedExchanges = 0;
    long long offScanExchanges = 0;
};

// passes of the read list polled back to back against a PLC that answers
// 20 ms after each request, with the faults asked for, on the line's own
// virtual time; every reply carries a count of its own, so that none looks
// like a copy of another.
Timeline Poll(QList<ReadVarItem> items, int passes, const LineFaults &faults = {},
              const DriverSettings &driver = {})
{
    const DriverApi api = DriverInTheTest();
    ComInfo info{};
    info.MaxBlockLength = driver.maxBlockLength;
    info.Station = 1;
    info.RetryLimit = driver.retryLimit;
    info.WriteMode = WriteModeQueued;
    api.setComInfo(&info);
    api.registerCallback(CommLoop::statusCallback(), 0);
    api.reCreateReadVarList(&items);

    dvpsim::PlcLine plc;
    plc[1] = dvpsim::PlcMemory();
    VirtualLine line;
    line.loseAtWrite = faults.loseLinkAt;
    line.failedOpens = faults.failedReopens;
    int requests = 0;
    line.respond = [&](const QByteArray &request) {
        for (int d : {0, 100})
            plc[1].setValue(dvpsim::Area::D, d, uint32_t(requests));
        const QByteArray reply = dvpsim::Answer(plc, request);
        const int number = requests++;
        VirtualLine::Answer answer;
        if (faults.ahead.contains(number))
            answer.push_back({5, faults.ahead.value(number)});
        const int usualMs = QuantityOf(request) > 50 ? faults.largeReadMs : 20;
        if (!faults.lostReplies.contains(number))
            answer.push_back({faults.lateMs.value(number, usualMs), reply});
        return answer;
    };
    // dvp-host's defaults.
    CommSettings settings;
    settings.timeoutMs = 1000;
    settings.settleMs = 1000;
    settings.longestWaitMs = 3000;
    settings.cutIntoPasses = true;
    settings.passLimit = passes;
    settings.reopenLostLink = true;
    CommLoop loop(
        api, info, [&line] { return std::make_unique<BorrowedLink>(line); }, settings, line);
    loop.start();
    // The loop runs on the line's time, as fast as it can: the waits here
    // are for its thread, and bounded only so that a fault cannot hang.
    Timeline timeline;
    for (int done = 0; done < passes;) {
        CommEvent event;
        if (!loop.events().pop(event, 10000))
            break;
        if (event.kind == CommEvent::Notice)
            timeline.notices.append(event.error);
        if (event.kind == CommEvent::PassDone) {
            timeline.failedExchanges += event.pass.failedExchanges;
            timeline.offScanExchanges += event.pass.offScanExchanges;
            ++done;
            loop.passConsumed();
        }
    }
    loop.stop();
    // The driver is the process's own: the job whose frame the loop held
    // when it stopped ends unanswered, so that the next poll starts with its
    // own list.
    QList<ReadVarItem> none;
    api.reCreateReadVarList(&none);
    QByteArray nothing;
    while (api.comCommunication())
        api.dataCom(&nothing, 0);
    timeline.requestsAtMs = line.writtenAtMs;
    timeline.opensAtMs = line.opensAtMs;
    return timeline;
}

TEST(CommLoopTest, ALostReplyCostsItsTimeoutAndAGap)
{
    const QList<ReadVarItem> blocks{Words("0", 2), Words("100", 2)};
    EXPECT_EQ(Poll(blocks, 2).requestsAtMs, (QList<qint64>{0, 20, 40, 60}));
    // D100's first reply lost: its time-out (1 s) and a gap of 30 ms, then
    // the resend. Whatever still comes of the lost try is told from the
    // resend's reply by its byte count: no settle, no hold after it.
    EXPECT_EQ(Poll(blocks, 2, Lost({1})).requestsAtMs, (QList<qint64>{0, 20, 1050, 1070, 1090}));
}

TEST(CommLoopTest, AReplyLaterThanItsTimeOutTeachesTheStationsPace)
{
    LineFaults faults;
    faults.lateMs = {{1, 1300}}; // D100's first reply, 300 ms past its time-out
    const Timeline timeline = Poll({Words("0", 2), Words("100", 2)}, 20, faults);
    EXPECT_EQ(timeline.notices,
              QStringList{"station 1 answers after 1.3 s; waiting up to 2 s for it"});
    // The resend goes after a gap and is answered at once; the late reply,
    // passed over when it comes in a later exchange, holds nothing up.
    ASSERT_EQ(timeline.requestsAtMs.size(), 41);
    EXPECT_EQ(timeline.requestsAtMs.mid(0, 4), (QList<qint64>{0, 20, 1050, 1070}));
    EXPECT_EQ(timeline.requestsAtMs.last(), 1050 + 38 * 20);
}

TEST(CommLoopTest, AnExceptionThatMayAnswerAnEarlierRequestEndsNoJobOnItsOwn)
{
    // Two passes; the first D100 finds an exception ahead of its reply.
    const QList<ReadVarItem> blocks{Words("0", 2), Words("100", 2)};
    const struct {
        const char *name;
        QSet<int> lost;
        int d100; // the first D100's request
        int code;
        QList<qint64> requestsAtMs;
        long long failed;
        bool offScan;
    } cases[] = {
        // D0's first try lost: the exception may be its late answer, and is
        // passed over for D100's reply. The lost try is the only failure.
        {"after an unanswered try, illegal address",
         {0},
         2,
         0x02,
         {0, 1030, 1050, 1070, 1090},
         1,
         false},
        {"after an unanswered try, the gateway's target failed",
         {0},
         2,
         0x0B,
         {0, 1030, 1050, 1070, 1090},
         1,
         false},
        // D100's reply lost too: the exception, taken at the end of its wait,
        // is a failed try, resent; the station stays on scan.
        {"after an unanswered try, the exception alone",
         {0, 2},
         2,
         0x0B,
         {0, 1030, 1050, 2080, 2100, 2120},
         2,
         false},
        // Nothing unanswered before: D100's own, taken at once and ending its
        // job (the reply behind it falls in the settle), and for the
        // gateway's word the station off scan.
        {"nothing before, illegal address", {}, 1, 0x02, {0, 20, 70, 90}, 1, false},
        {"nothing before, the gateway's target failed", {}, 1, 0x0B, {0, 20}, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineFaults faults = Lost(c.lost);
        faults.ahead = {{c.d100, test::Frame({0x01, 0x83, c.code})}};
        const Timeline timeline = Poll(blocks, 2, faults);
        EXPECT_EQ(timeline.requestsAtMs, c.requestsAtMs);
        EXPECT_EQ(timeline.failedExchanges, c.failed);
        EXPECT_EQ(timeline.offScanExchanges > 0, c.offScan);
    }
}

TEST(CommLoopTest, AStationLateOnlyOnItsLargeBlockWaitsLongForThatBlockAlone)
{
    const QList<ReadVarItem> largeLast{Words("0", 2), Words("100", 2), Words("200", 100)};
    const struct {
        const char *name;
        QList<ReadVarItem> blocks;
        int largeReadMs;
        QSet<int> lostReplies;
        int retryLimit;
        QString notice;
        QList<qint64> requestsAtMs;
    } cases[] = {
        // D200's first try answered 2 s after its send, while its second was
        // awaited; the third waits 3 s and is answered. D0's reply lost once
        // the wait is learned costs the plain time-out; D200 is answered 2 s
        // after its send.
        {"learned while a resend is awaited",
         largeLast,
         2000,
         {5},
         3,
         "station 1 answers its 100-register reads after 2 s; waiting up to 3 s for them",
         {0, 20, 40, 1070, 2100, 4100, 5130, 5150, 5170, 7170, 7190, 7210}},
        // Both tries answered 2.5 s after their own send, in the hold after
        // the last, which ends 1 s after the second reply (3570): the wait
        // learned is theirs, not the time since the last try, and the next
        // pass goes to the station, whose D200 is answered in its wait.
        {"learned after the last try",
         largeLast,
         2500,
         {},
         1,
         "station 1 answers its 100-register reads after 2.5 s; waiting up to 3 s for them",
         {0, 20, 40, 1070, 4570, 4590, 4610, 7110, 7130, 7150}},
        // Late on the only block it was sent yet, the station is late as a
        // whole, until D200 is answered at once: then the lateness is
        // D0's, and D200's lost reply costs the plain time-out.
        {"the large block first",
         {Words("0", 100), Words("200", 2), Words("300", 2)},
         2000,
         {6},
         3,
         "station 1 answers after 2 s; waiting up to 3 s for it",
         {0, 1030, 2060, 4060, 4080, 4100, 6100, 7130, 7150, 7170, 9170, 9190}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineFaults faults;
        faults.largeReadMs = c.largeReadMs;
        faults.lostReplies = c.lostReplies;
        const Timeline timeline = Poll(c.blocks, 3, faults, {100, c.retryLimit});
        EXPECT_EQ(timeline.notices, QStringList{c.notice});
        EXPECT_EQ(timeline.requestsAtMs, c.requestsAtMs);
    }
}

TEST(CommLoopTest, AStationWhoseJobWentUnansweredIsProbedAfterItsBackOff)
{
    const QList<ReadVarItem> blocks{Words("0", 2), Words("100", 2)};
    // Every try of D100 lost: three resends each a time-out and a gap
    // apart, the last held until a reply as late as the longest wait would
    // have come (3110 + 3030), in which a late reply would keep the station
    // on scan. Off scan, the next pass sends nothing, and the one after
    // waits for the probe due 1 s later: D0, answered, puts the station
    // back.
    EXPECT_EQ(Poll(blocks, 3, Lost({1, 2, 3, 4})).requestsAtMs,
              (QList<qint64>{0, 20, 1050, 2080, 3110, 6140 + 1000, 7160}));
}

TEST(CommLoopTest, ALostLinkIsOpenedAgainAfterABackOffThatDoubles)
{
    const struct {
        const char *name;
        int loseLinkAt;
        qint64 lostAtMs;
        bool atOnce;
    } cases[] = {
        // Gone before the first request: the back-off from the loss on.
        {"before any reply", 0, 0, false},
        // Gone right after D0's complete reply, before D100's request went
        // out (a device server that closes after each reply): tried again at
        // once, the back-off only after that failed.
        {"right after a complete reply", 1, 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineFaults faults;
        faults.loseLinkAt = c.loseLinkAt;
        faults.failedReopens = 2;
        const Timeline timeline = Poll({Words("0", 2), Words("100", 2)}, 5, faults);
        QList<qint64> opens{0};
        qint64 at = c.lostAtMs;
        if (c.atOnce)
            opens.append(at);
        for (int failed = 0; opens.size() < 4; ++failed)
            opens.append(at += ReconnectDelayMs(failed));
        EXPECT_EQ(timeline.opensAtMs, opens);
        // What was cut is sent at once on the new link.
        ASSERT_GE(timeline.requestsAtMs.size(), c.loseLinkAt + 1);
        EXPECT_EQ(timeline.requestsAtMs.at(c.loseLinkAt), opens.last());
    }
}

} // namespace
} // namespace dvphost
