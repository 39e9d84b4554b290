/*
 * Checks what the driver makes of a reply that is accepted, damaged, missing, short, foreign or an
 * echo. A test queues requests, arranges a fault for the next reply and calls Exchange, or calls
 * ComCommunication and DataCom itself when something has to happen in between. It then looks at
 * the status, the lists, the image, the callbacks and the counters in info. Retry and pass
 * counters carry over from one job to the next, so the order of exchanges matters. RenewDriver
 * gives a table's case a fresh driver, while the settings in info outlive it.
 */
#include "support/host_fixture.h"

#include "protocol/ascii_frame.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ReplyHandlingTest = HostFixture;

enum class Fault { Corrupt, Drop, Shorten };

TEST_F(ReplyHandlingTest, AbandonedJobReportsItsFailureCode)
{
    // The code is a base for the fault, plus the host code, plus 1. The bases are 10 for corrupt,
    // 40 for dropped and 70 for shortened replies, so a drop with host code 3 gives 40 + 3 + 1 =
    // 44. The check-only path adds 100: 100 + 10 + 5 + 1 = 116. Host code 11 is still added,
    // giving 22, but 12 and -1 count as 0, giving 71.
    struct Case {
        Fault fault;
        bool decodingPath;
        int hostCode;
        int32_t code;
    } const cases[] = {
        {Fault::Corrupt, true, 0, 11},   {Fault::Corrupt, true, 11, 22},
        {Fault::Drop, true, 3, 44},      {Fault::Shorten, true, 3, 74},
        {Fault::Shorten, true, 12, 71},  {Fault::Shorten, true, -1, 71},
        {Fault::Corrupt, false, 5, 116}, {Fault::Drop, false, 11, 152},
        {Fault::Shorten, false, 0, 171}, {Fault::Shorten, false, 12, 171},
    };
    info.RetryLimit = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostCode << " " << c.code);
        RenewDriver();
        // A request keeps the tag it was queued under. Queued under 9 and answered under 0, it is
        // outdated and its reply is checked without being decoded.
        info.RequestTag = c.decodingPath ? 0 : 9;
        ASSERT_GT(AddOnceRead(DevD, 0, 1, c.hostCode, 4), 0);
        info.RequestTag = 0;
        switch (c.fault) {
        case Fault::Corrupt: CorruptNextReply(); break;
        case Fault::Drop: DropNextReply(); break;
        case Fault::Shorten: ShortenNextReply(1); break;
        }
        const ExchangeResult exchange = Exchange();
        ASSERT_TRUE(exchange.answered);
        EXPECT_EQ(exchange.result.status, c.code);
        // The record holds the host code as it was given, even 12 and -1, which the status does
        // not include.
        EXPECT_EQ(exchange.result.hostCode, c.hostCode);
        EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
        EXPECT_TRUE(driver->communicationFailed());
    }
}

TEST_F(ReplyHandlingTest, AcceptedRepliesReportByPath)
{
    Plc().setValue(dvpsim::Area::D, 0, 0x1234);
    ASSERT_GT(AddOnceRead(DevD, 0, 1, 3, 4), 0);
    info.RequestTag = 9; // the request above now takes the check-only path
    ASSERT_GT(AddOnceRead(DevD, 0, 1, 5, 6), 0);

    const ExchangeResult checked = Exchange();
    EXPECT_EQ(checked.result.status, StatusAcceptedOutdated);
    // The PLC already holds 0x1234, so zeros here mean the outdated reply was not stored.
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), QByteArray(2, 0));
    EXPECT_EQ(info.ReadPassDone, 0);
    EXPECT_TRUE(Callbacks().empty());

    const ExchangeResult decoded = Exchange();
    EXPECT_EQ(decoded.result.status, StatusAccepted);
    // The host gets registers low byte first: 0x1234 arrives as 34 12.
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), QByteArray("\x34\x12", 2));
    EXPECT_EQ(Callbacks(), (std::vector<CallbackCall>{{kCallbackHandle, 5, 6, OnceReadAccepted}}));
    EXPECT_EQ(info.ReadPassDone, 0); // a once-read reads no block of the read list
}

TEST_F(ReplyHandlingTest, RejectedFramesAreResentUntilTheRetryLimit)
{
    // A limit of n allows n resends after the first sending. With limit 2 the third rejection ends
    // the job and sets the count back to 0. With limit 3 two rejections are followed by an
    // accepted reply, and the count stays at 2.
    struct Case {
        int retryLimit;
        int rejections;
        std::vector<int32_t> statuses;
        int32_t retryCountAfter;
    } const cases[] = {
        {0, 1, {StatusRejected + 1}, 0},
        {2, 3, {StatusResendPending, StatusResendPending, StatusRejected + 1}, 0},
        {3, 2, {StatusResendPending, StatusResendPending, StatusAccepted}, 2}, // the third accepted
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.retryLimit);
        info.RetryLimit = c.retryLimit;
        // The cases share one driver and an accepted reply leaves the count as it is, so each case
        // has to start it from 0.
        info.RetryCount = 0;
        ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
        for (int i = 0; i < c.rejections; ++i)
            CorruptNextReply();
        std::vector<int32_t> statuses;
        QByteArray firstFrame;
        for (const ExchangeResult &exchange : RunExchanges(int(c.statuses.size()))) {
            if (firstFrame.isEmpty())
                firstFrame = exchange.request;
            // A resend repeats the first frame byte for byte instead of moving on to other work.
            EXPECT_EQ(exchange.request, firstFrame);
            statuses.push_back(exchange.result.status);
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(info.RetryCount, c.retryCountAfter);
        EXPECT_EQ(driver->frameQueueSize(), 0);
        EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
    }
}

TEST_F(ReplyHandlingTest, AcceptedReplyDoesNotResetTheRetryCount)
{
    info.RetryLimit = 3;
    ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
    ASSERT_GT(AddOnceRead(DevD, 1, 1), 0);
    CorruptNextReply();
    EXPECT_EQ(Exchange().result.status, StatusResendPending);
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_EQ(info.RetryCount, 1);
    // The flag stands for an abandoned job; a resend that succeeds leaves it clear.
    EXPECT_FALSE(driver->communicationFailed());

    // The count is still 1 from the first read, so these rejections take it to 2 and 3, and the
    // third one finds the limit used up.
    for (int i = 0; i < 3; ++i)
        CorruptNextReply();
    std::vector<int32_t> statuses;
    for (const ExchangeResult &exchange : RunExchanges(3))
        statuses.push_back(exchange.result.status);
    EXPECT_EQ(statuses,
              (std::vector<int32_t>{StatusResendPending, StatusResendPending,
                                    StatusRejected + 1})); // two resends, not three
    EXPECT_EQ(info.RetryCount, 0);
}

TEST_F(ReplyHandlingTest, AcceptedWriteLeavesItsListAsAResultWithoutValues)
{
    // Starting from 1 shows that an accepted write leaves the count alone as well.
    info.RetryCount = 1;
    ASSERT_GT(AddWrite(DevD, 7, QByteArray("\x01\x02", 2), 1, 4), 0);
    const ExchangeResult exchange = Exchange();
    EXPECT_EQ(exchange.result.status, StatusAccepted);
    EXPECT_EQ(exchange.result.start, 7);
    EXPECT_EQ(exchange.result.hostCode, 4);
    EXPECT_TRUE(exchange.result.valueBytes.isEmpty());
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_EQ(info.RetryCount, 1);
    // The bytes 01 02 are low byte first, which makes 0x0201 in the PLC.
    EXPECT_EQ(Plc().value(dvpsim::Area::D, 7), 0x0201u);
}

TEST_F(ReplyHandlingTest, AbandonedJobDiscardsQueuedRequestsOfItsStation)
{
    // With several stations only the entries of the failed one go: of the requests for 2, 3 and 2,
    // station 3 keeps one write and one once-read. In single-station mode the station in a request
    // makes no difference, and both lists are emptied.
    struct Case {
        int32_t multiStation;
        std::vector<int> stationsLeft;
    } const cases[] = {{1, {3, 3}}, {0, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.multiStation);
        info.MultiStation = c.multiStation;
        info.RetryLimit = 0;
        RenewDriver();
        Rebuild({Item(DevD, QStringLiteral("0"), 1, 2)});
        for (int station : {2, 3, 2}) {
            ASSERT_GT(AddWrite(DevD, station, QByteArray(2, 0), 1, 0, station), 0);
            ASSERT_GT(AddOnceRead(DevD, station, 1, 0, 0, station), 0);
        }
        DropNextReply();
        const ExchangeResult exchange = Exchange();
        // Writes go out before once-reads and the read list, so the dropped reply belongs to the
        // first write, the one for station 2.
        EXPECT_EQ(exchange.jobKind, JobWrite);
        EXPECT_EQ(exchange.result.status, StatusNothingReceived + 1);

        std::vector<int> stationsLeft;
        for (const VarRequest &request : driver->writeListSnapshot())
            stationsLeft.push_back(request.station);
        for (const VarRequest &request : driver->onceReadListSnapshot())
            stationsLeft.push_back(request.station);
        EXPECT_EQ(stationsLeft, c.stationsLeft);
        // Discarding spares the read list; otherwise cyclic reading would stop until the next
        // rebuild.
        EXPECT_EQ(driver->readListSnapshot().size(), 1);
    }
}

// An exception is the PLC's answer: its station is alive, so a job given up
// on one loses nothing else queued for that station. The same reply with a
// bad LRC proves nothing and discards as any failure does.
TEST_F(ReplyHandlingTest, AJobGivenUpOnAnExceptionKeepsItsStationsQueue)
{
    // The first write is the failed job and leaves its list in every case. What may be left is the
    // second write and the once-read.
    struct Case {
        int32_t multiStation;
        bool badLrc;
        int left; // writes and once-reads each
    } const cases[] = {{1, false, 1}, {0, false, 1}, {0, true, 0}, {1, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiStation << c.badLrc);
        info.MultiStation = c.multiStation;
        info.Station = 2; // single-station mode sends every request there
        info.RetryLimit = 0;
        RenewDriver();
        Rebuild({Item(DevD, QStringLiteral("0"), 1, 2)});
        ASSERT_GT(AddWrite(DevD, 5, Words({1}), 1, 0, 2), 0);
        ASSERT_GT(AddWrite(DevD, 6, Words({2}), 1, 0, 2), 0);
        ASSERT_GT(AddOnceRead(DevD, 7, 1, 0, 0, 2), 0);
        // Station 2's exception 02 to its write (0x10).
        QByteArray reply = dvp::EncodeAsciiFrame(QByteArray("\x02\x90\x02", 3));
        // The frame is a colon, six digits for the three bytes, then the LRC at positions 7 and 8.
        // Changing the last digit to one it does not have breaks the LRC but keeps the length.
        if (c.badLrc)
            reply[8] = reply[8] == '0' ? '1' : '0';
        ReplaceNextReply(reply);
        const ExchangeResult failed = Exchange();
        EXPECT_EQ(failed.jobKind, JobWrite);
        // An exception is shorter than the expected reply, so both variants report a wrong length.
        // Only the lists below tell a good LRC from a bad one.
        EXPECT_EQ(failed.result.status, StatusWrongLength + 1);
        EXPECT_EQ(driver->writeListSnapshot().size(), c.left);
        EXPECT_EQ(driver->onceReadListSnapshot().size(), c.left);
    }
}

// The result record still names the job before when the failed job's list
// was emptied meanwhile.
TEST_F(ReplyHandlingTest, DiscardTakesTheStationOfTheFailedJob)
{
    info.MultiStation = 1;
    info.RetryLimit = 0;
    RenewDriver();
    Rebuild({Item(DevD, QStringLiteral("0"), 1, 3), Item(DevD, QStringLiteral("0"), 1, 2)});
    // From here on the result record names station 3, the wrong station for the failure that
    // follows.
    ASSERT_EQ(Exchange().result.station, 3);
    const ComFrame *inFlight = driver->ComCommunication();
    ASSERT_NE(inFlight, nullptr);
    ASSERT_EQ(inFlight->request.station, 2);
    // Both stations get a queued write, so a discard for the wrong one would show in what is left.
    ASSERT_EQ(AddWrite(DevD, 5, Words({1}), 1, 0, 3), 1);
    ASSERT_EQ(AddWrite(DevD, 6, Words({2}), 1, 0, 2), 2);
    ASSERT_EQ(AddOnceRead(DevD, 7, 1, 0, 0, 3), 1);
    // Empties the read list while station 2's block is still in flight, so the failed job can no
    // longer be looked up there.
    driver->ReCreatReadVarList(nullptr);

    DropNextReply();
    const ExchangeResult failed = Exchange();
    EXPECT_EQ(failed.result.status, StatusNothingReceived + 1);
    std::vector<int> stationsLeft;
    for (const VarRequest &request : driver->writeListSnapshot())
        stationsLeft.push_back(request.station);
    for (const VarRequest &request : driver->onceReadListSnapshot())
        stationsLeft.push_back(request.station);
    // Station 3's write and once-read remain; station 2's write is gone.
    EXPECT_EQ(stationsLeft, (std::vector<int>{3, 3}));
    // The two survivors are still sent, and the write reaches station 3's PLC.
    RunExchanges(2);
    EXPECT_EQ(Plc(3).value(dvpsim::Area::D, 5), 1u);
}

// A host waiting for a once-read hears of it even when another job's failure
// discarded it: once per host variable, with that job's failure code.
TEST_F(ReplyHandlingTest, DiscardedOnceReadsReportTheFailureThatDiscardedThem)
{
    struct Case {
        int32_t multiStation;
        std::vector<CallbackCall> atTheFailure;
    };
    const int32_t noReply = StatusNothingReceived + 4 + 1; // the write's hostCode is 4
    // A host variable is the pair of host code and the number after it. It reports at the failure
    // only if none of its reads stays queued: with several stations (2, 2) still has a read at
    // station 3, while in single-station mode nothing stays and each pair reports.
    const Case cases[] = {
        // Station 3 keeps its own (2, 2), which reports when it is read.
        {1, {{kCallbackHandle, 1, 1, noReply}}},
        {0,
         {{kCallbackHandle, 1, 1, noReply},
          {kCallbackHandle, 2, 2, noReply},
          {kCallbackHandle, 5, 5, noReply}}},
    };
    info.RetryLimit = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.multiStation);
        info.MultiStation = c.multiStation;
        RenewDriver();
        // The recorded calls pile up over the cases, so only those after this point belong to the
        // current one.
        const size_t before = Callbacks().size();
        ASSERT_EQ(AddWrite(DevD, 0, Words({1}), 1, 4, 2), 1);
        // The arguments after the count are the host code, the second number of the pair and the
        // station.
        AddOnceRead(DevD, 0, 1, 1, 1, 2);
        AddOnceRead(DevD, 1, 1, 1, 1, 2); // the same host variable: one report
        AddOnceRead(DevD, 2, 1, 2, 2, 2);
        AddOnceRead(DevD, 3, 1, 2, 2, 3);
        AddOnceRead(DevD, 4, 1, 5, 5, 3);
        info.RequestTag = 9;
        AddOnceRead(DevD, 5, 1, 6, 6, 2); // outdated: it would not report when read either
        info.RequestTag = 0;

        DropNextReply();
        EXPECT_EQ(Exchange().result.status, noReply);
        const std::vector<CallbackCall> calls = Callbacks();
        EXPECT_EQ(std::vector<CallbackCall>(calls.begin() + long(before), calls.end()),
                  c.atTheFailure);
    }
}

// The first piece given up ends the host's variable, and its callback comes
// once, as for a read of one piece.
TEST_F(ReplyHandlingTest, SplitOnceReadGivenUpReportsOnce)
{
    info.RetryLimit = 0;
    VarRequest request{};
    request.hostCode = 3;
    request.hostRef = 4;
    request.deviceType = DevD;
    request.addressText = QStringLiteral("0");
    request.count = 40; // three pieces of 16
    // The request goes to the driver directly, as a host would pass it, and the list grows by one
    // entry per piece.
    ASSERT_EQ(driver->AddListOnceReadVar(&request, AddMerged), 3);
    DropNextReply();
    EXPECT_EQ(Exchange().result.status, StatusNothingReceived + 3 + 1);
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
    // The failed job's own variable is reported with OnceReadAbandoned and not with the status
    // code. The two pieces discarded along with it add no call of their own.
    EXPECT_EQ(Callbacks(), (std::vector<CallbackCall>{{kCallbackHandle, 3, 4, OnceReadAbandoned}}));
}

TEST_F(ReplyHandlingTest, OnceReadReportsOnceForRepeatedHostVariables)
{
    ASSERT_GT(AddOnceRead(DevD, 0, 1, 2, 8), 0);
    ASSERT_GT(AddOnceRead(DevD, 1, 1, 2, 8), 0); // same host variable
    // Host code 2 again, but with 9 in place of 8 this is a different host variable and reports
    // separately.
    ASSERT_GT(AddOnceRead(DevD, 2, 1, 2, 9), 0);
    RunExchanges(2);
    EXPECT_EQ(Callbacks(), (std::vector<CallbackCall>{{kCallbackHandle, 2, 8, OnceReadAccepted}}));

    // Without retries the read for (2, 9) is given up at its first corrupt reply, which triggers
    // the second callback.
    info.RetryLimit = 0;
    CorruptNextReply();
    Exchange();
    EXPECT_EQ(Callbacks().back(), (CallbackCall{kCallbackHandle, 2, 9, OnceReadAbandoned}));

    info.RetryLimit = 2;
    // With no callback registered the read is still accepted, and the recorded calls stay at two.
    driver->RegistCallBackFuncIntf(nullptr, 0);
    ASSERT_GT(AddOnceRead(DevD, 3, 1, 4, 4), 0);
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_EQ(Callbacks().size(), 2u);
}

TEST_F(ReplyHandlingTest, ReadPassDoneAfterMoreJobsInARowThanReadBlocks)
{
    Rebuild({Item(DevD, QStringLiteral("0"), 1), Item(DevD, QStringLiteral("100"), 1),
             Item(DevD, QStringLiteral("200"), 1)});
    ASSERT_EQ(driver->readListSnapshot().size(), 3);
    std::string passDone;
    for (int i = 0; i < 5; ++i) {
        Exchange();
        passDone += char('0' + info.ReadPassDone);
    }
    // Three blocks need a fourth job before the pass counts as done; the flag then stays set while
    // jobs keep succeeding.
    EXPECT_EQ(passDone, "00011");

    // One rejected reply clears the flag and the count starts over, so again four good jobs are
    // needed.
    CorruptNextReply();
    Exchange();
    EXPECT_EQ(info.ReadPassDone, 0);
    RunExchanges(4);
    EXPECT_EQ(info.ReadPassDone, 1);
    // A rebuild clears it too, since the new list has not been read yet.
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    EXPECT_EQ(info.ReadPassDone, 0);
}

TEST_F(ReplyHandlingTest, LowerCaseDigitsPassInDataButNotInTheLrc)
{
    // 0xAB00 puts letters in both places that matter: AB in the data and F in the LRC. With digits
    // alone, lower case would change nothing.
    Plc().setValue(dvpsim::Area::D, 0, 0xAB00); // reply digits 01 03 02 AB 00, LRC 4F
    struct Case {
        bool lowerLrc;
        int32_t status;
        QByteArray value;
    } const cases[] = {{false, StatusAccepted, QByteArray("\x00\xab", 2)},
                       {true, StatusResendPending, QByteArray(2, 0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lowerLrc);
        RenewDriver();
        ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
        const bool lowerLrc = c.lowerLrc;
        FaultNextReply([lowerLrc](const QByteArray &reply) -> QByteArray {
            // The last four characters are the two LRC digits, CR and LF; everything before them
            // is lowered in both cases.
            const int lrc = int(reply.size()) - 4;
            QByteArray changed = reply.left(lrc).toLower();
            const QByteArray tail = reply.mid(lrc);
            changed.append(lowerLrc ? tail.toLower() : tail);
            return changed;
        });
        EXPECT_EQ(Exchange().result.status, c.status);
        EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), c.value);
    }
}

// The PLC's reply with its message bytes changed, under a good LRC.
std::function<QByteArray(const QByteArray &)> Reframed(std::function<void(QByteArray &)> change)
{
    return [change](const QByteArray &reply) {
        // Five characters are not message digits: the colon, two for the LRC, CR and LF. A reply
        // of 15 characters therefore has 10 digits, or 5 message bytes. EncodeAsciiFrame then
        // computes a new LRC, so the changed field is the only thing wrong.
        QByteArray message = QByteArray::fromHex(reply.mid(1, reply.size() - 5));
        change(message);
        return dvp::EncodeAsciiFrame(message);
    };
}

// The PLC's reply with characters of its envelope changed.
std::function<QByteArray(const QByteArray &)> Framed(std::function<void(QByteArray &)> change)
{
    // Takes the reply by value, so the change works on a copy. The LRC is not computed again,
    // which suits changes to the colon, CR or LF.
    return [change](QByteArray reply) {
        change(reply);
        return reply;
    };
}

std::function<QByteArray(const QByteArray &)> Replaced(const QByteArray &reply)
{
    // Ignores what the PLC answered and returns the given bytes each time.
    return [reply](const QByteArray &) { return reply; };
}

TEST_F(ReplyHandlingTest, ForeignRepliesAreRejectedLikeABadChecksum)
{
    struct Case {
        const char *what;
        int32_t variant;
        bool decodingPath;
        std::function<QByteArray(const QByteArray &)> reply;
        int length; // -1: the size of the reply
        int32_t status;
    };
    // As for a bad checksum, with hostCode 3.
    constexpr int32_t kRejected = StatusRejected + 4;
    // An outdated request adds its offset to the same code: 100 + 10 + 3 + 1 = 114 against 14.
    constexpr int32_t kRejectedOutdated = StatusOutdatedOffset + StatusRejected + 4;
    // The request reads D0 and D1, whose good reply has 19 characters: the colon, 6 digits of
    // header, 8 of data, 2 of LRC, CR and LF. The replaced replies are given that length, so they
    // are refused for their content and not for their size.
    const Case cases[] = {
        {"reply from station 2", 0, true, Reframed([](QByteArray &m) { m[0] = 2; }), -1, kRejected},
        {"reply from station 0", 0, true, Reframed([](QByteArray &m) { m[0] = 0; }), -1, kRejected},
        {"function 04 for 03", 0, true, Reframed([](QByteArray &m) { m[1] = 4; }), -1, kRejected},
        {"byte count 3 for 4 bytes", 0, true, Reframed([](QByteArray &m) { m[2] = 3; }), -1,
         kRejected},
        {"byte count 8 for 4 bytes", 0, false, Reframed([](QByteArray &m) { m[2] = 8; }), -1,
         kRejectedOutdated},
        // What a host reads of ":" and 4 MB of "0" up to the reply's length.
        {"\":\" and many \"0\" without LF", 0, true, Replaced(":" + QByteArray(1 << 22, '0')), 19,
         kRejected},
        {"NUL bytes", 0, true, Replaced(QByteArray(19, '\0')), -1, kRejected},
        {"NUL bytes, check-only", 0, false, Replaced(QByteArray(19, '\0')), -1, kRejectedOutdated},
        {"binary: reply from station 2", 1, true, Reframed([](QByteArray &m) { m[0] = 2; }), -1,
         kRejected},
        {"binary: byte count 2 for 4 bytes", 1, true, Reframed([](QByteArray &m) { m[2] = 2; }), -1,
         kRejected},
        // Binary frames name no function: a read's reply carries one of a read.
        {"binary: function 04", 1, true, Reframed([](QByteArray &m) { m[1] = 4; }), -1,
         StatusAccepted},
        {"binary: function 10", 1, true, Reframed([](QByteArray &m) { m[1] = 0x10; }), -1,
         kRejected},
        {"no \":\" first", 0, true, Framed([](QByteArray &r) { r[0] = ';'; }), -1, kRejected},
        {"binary: no \":\" first", 1, true, Framed([](QByteArray &r) { r[0] = ' '; }), -1,
         kRejected},
        {"LF LF last", 0, true, Framed([](QByteArray &r) { r[r.size() - 2] = '\n'; }), -1,
         kRejected},
        {"CR CR last, check-only", 0, false, Framed([](QByteArray &r) { r[r.size() - 1] = '\r'; }),
         -1, kRejectedOutdated},
        {"binary: CR and space last", 1, true, Framed([](QByteArray &r) { r[r.size() - 1] = ' '; }),
         -1, kRejected},
    };
    info.RetryLimit = 0;
    Plc().setValue(dvpsim::Area::D, 0, 0xAAAA);
    Plc().setValue(dvpsim::Area::D, 1, 0xBBBB);
    const QByteArray before = Words({0x1111, 0x2222});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        info.FrameVariant = c.variant;
        RenewDriver();
        const QString name = QStringLiteral("d");
        const QString address = QStringLiteral("0");
        // Fills the image with values the PLC does not have, so that both a stored reply and a
        // cleared register would be noticed.
        ASSERT_EQ(driver->SetRegisterData(name, DevD, address, 0, before, 2, 0, 0), 1);
        info.RequestTag = c.decodingPath ? 0 : 9;
        ASSERT_EQ(AddOnceRead(DevD, 0, 2, 3, 4), 1);
        info.RequestTag = 0;
        // A second read, still queued, shows whether the reply counted as a failure: it stays
        // after an accepted reply and is discarded after a rejected one.
        ASSERT_EQ(AddOnceRead(DevD, 50, 1), 2);

        const ComFrame *frame = driver->ComCommunication();
        ASSERT_NE(frame, nullptr);
        QByteArray reply = c.reply(dvpsim::Answer(line, frame->frame));
        // The length is passed separately and may be smaller than the buffer. For the 4 MB reply
        // only the first 19 characters count.
        const VarRequest *result =
            driver->DataCom(&reply, c.length < 0 ? int32_t(reply.size()) : c.length);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->status, c.status);
        const bool accepted = c.status == StatusAccepted;
        EXPECT_EQ(Get(DevD, address, 2), accepted ? Words({0xAAAA, 0xBBBB}) : before);
        EXPECT_EQ(driver->communicationFailed(), !accepted);
        EXPECT_EQ(driver->onceReadListSnapshot().size(), accepted ? 1 : 0);
    }
}

// What an adapter that echoes the request hands back in place of the reply:
// the request, up to the reply's expected length or its LF.
TEST_F(ReplyHandlingTest, TheEchoOfEveryRequestShapeIsRefused)
{
    // A read request has 17 characters. The reply for one register has 15, so its echo is cut to
    // the right length and must be refused for its content; for two registers it has 19, so the
    // echo is too short. Three groups of bits also make 17, and S768 is 0x0300, whose high byte 3
    // sits where the reply has its byte count.
    struct Case {
        const char *what;
        int32_t variant;
        AccessKind access;
        int deviceType;
        int start;
        int count; // groups of 8 points for bit reads
        int32_t status;
    };
    constexpr int32_t kRejected = StatusRejected + 1;
    constexpr int32_t kWrongLength = StatusWrongLength + 1;
    const Case cases[] = {
        {"bits, 1 group", 0, AccessRead, DevM, 0, 1, kRejected},
        // The one read whose echo has the reply's length and byte count.
        {"bits, 3 groups from S768", 0, AccessRead, DevS, 768, 3, kRejected},
        {"bits, 3 groups from S1000", 0, AccessRead, DevS, 1000, 3, kRejected},
        {"bits, 4 groups", 0, AccessRead, DevM, 0, 4, kWrongLength},
        {"1 register", 0, AccessRead, DevD, 0, 1, kRejected},
        {"2 registers", 0, AccessRead, DevD, 0, 2, kWrongLength},
        {"a 32-bit counter", 0, AccessRead, DevCV32, 0, 1, kWrongLength},
        // Its first 17 characters carry a good LRC.
        {"0x10 write of D220", 0, AccessWrite, DevD, 220, 1, kRejected},
        {"0x10 write of 2 registers", 0, AccessWrite, DevD, 0, 2, kRejected},
        {"0x05 write: its reply is its request", 0, AccessWrite, DevY, 0, 1, StatusAccepted},
        {"binary: bits, 1 group", 1, AccessRead, DevM, 0, 1, kRejected},
        {"binary: 1 register", 1, AccessRead, DevD, 0, 1, kRejected},
        {"binary: 3 registers", 1, AccessRead, DevD, 0, 3, kWrongLength},
        {"binary: write of 1 register", 1, AccessWrite, DevD, 0, 1, kRejected},
        // 58 bytes long: the length byte is ":".
        {"binary: write of 18 registers", 1, AccessWrite, DevD, 0, 18, kRejected},
        {"binary: write of a point", 1, AccessWrite, DevY, 0, 1, kRejected},
    };
    info.RetryLimit = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        info.FrameVariant = c.variant;
        RenewDriver();
        // Relies on the order of the device constants: those up to DevC are points, with one byte
        // per point in a write.
        const bool bits = c.deviceType <= DevC;
        if (c.access == AccessRead) {
            ASSERT_EQ(AddOnceRead(c.deviceType, c.start, c.count), 1);
        } else {
            const QByteArray values = bits ? QByteArray(1, 1) : QByteArray(2 * c.count, 7);
            ASSERT_EQ(AddWrite(c.deviceType, c.start, values, c.count), 1);
        }
        // The host counts 32-bit counters from 200, the list from 0. The only output used is Y0,
        // which reads the same in octal and decimal.
        const QString address = QString::number(c.deviceType == DevCV32 ? 200 : c.start);
        const ComFrame *frame = driver->ComCommunication();
        ASSERT_NE(frame, nullptr);
        // Has to come after ComCommunication: encoding a queued write can already put its value
        // into the image, and an earlier copy would blame the echo for that.
        const QByteArray before = Get(c.deviceType, address, 8);
        // The shorter of the two lengths is what a reader gets when it stops at the expected reply
        // size or at the end of the request.
        QByteArray echo = frame->frame.left(std::min(frame->sendLength, frame->replyLength));
        const VarRequest *result = driver->DataCom(&echo, int32_t(echo.size()));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(Get(c.deviceType, address, 8), before); // nothing of an echo is stored
    }
}

// Each reply is the PLC's answer to the write with one field changed, under
// a good LRC.
TEST_F(ReplyHandlingTest, AWriteReplyRepeatsItsRequest)
{
    struct Case {
        const char *what;
        int deviceType;
        std::function<void(QByteArray &)> change;
        int32_t status;
    };
    const auto unchanged = [](QByteArray &) {};
    // In both replies bytes 2 and 3 are the address, high byte first. Bytes 4 and 5 are the
    // quantity for 0x10 and the value for 0x05, where FF 00 means on, so setting byte 4 to 0 turns
    // the confirmed point off.
    const Case cases[] = {
        {"0x10, as the PLC sends it", DevD, unchanged, StatusAccepted},
        // D221 confirmed by the reply to D220.
        {"0x10 for the address before", DevD, [](QByteArray &m) { m[3] = char(m[3] - 1); },
         StatusRejected + 1},
        {"0x10 for another quantity", DevD, [](QByteArray &m) { m[5] = 2; }, StatusRejected + 1},
        {"0x05, as the PLC sends it", DevY, unchanged, StatusAccepted},
        {"0x05 for another point", DevY, [](QByteArray &m) { m[3] = char(m[3] + 1); },
         StatusRejected + 1},
        {"0x05 for the other value", DevY, [](QByteArray &m) { m[4] = 0; }, StatusRejected + 1},
    };
    info.RetryLimit = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RenewDriver();
        const QByteArray values = c.deviceType == DevY ? QByteArray(1, 1) : Words({0x1234});
        ASSERT_EQ(AddWrite(c.deviceType, 221, values, 1), 1);
        FaultNextReply(Reframed(c.change));
        const ExchangeResult exchange = Exchange();
        ASSERT_TRUE(exchange.answered);
        EXPECT_EQ(exchange.result.status, c.status);
        // With no retries, a reply that confirms something else counts as a failed job, even
        // though the PLC carried out the write.
        EXPECT_EQ(driver->communicationFailed(), c.status != StatusAccepted);
    }
}

TEST_F(ReplyHandlingTest, ForeignReplyIsResentAsToday)
{
    info.RetryLimit = 1;
    Plc().setValue(dvpsim::Area::D, 0, 0xAAAA);
    ASSERT_EQ(AddOnceRead(DevD, 0, 1), 1);
    FaultNextReply(Reframed([](QByteArray &m) { m[0] = 2; }));
    const ExchangeResult foreign = Exchange();
    EXPECT_EQ(foreign.result.status, StatusResendPending);
    // The PLC holds 0xAAAA and the reply carried it, but nothing of a foreign reply is stored.
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), Words({0}));
    // The one allowed resend repeats the same frame, and the PLC's unchanged answer is then
    // accepted and stored.
    const ExchangeResult resent = Exchange();
    EXPECT_EQ(resent.request, foreign.request);
    EXPECT_EQ(resent.result.status, StatusAccepted);
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), Words({0xAAAA}));
}

// The PLC executed every accepted write: the image holds its values, also
// when the link was failing as its job was built (another station's job
// abandoned just before it, or a word write that waits for the PLC).
TEST_F(ReplyHandlingTest, EveryWriteThePlcAcceptedIsInTheImage)
{
    struct Case {
        const char *what;
        int32_t multiStation;
        int32_t hostCode;
    } const cases[] = {
        {"queued while station 2's job was on the wire", 1, 0},
        {"waiting for the PLC while the link failed", 0, HostCodeAwaitPlc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        info.MultiStation = c.multiStation;
        info.WriteMode = WriteModeQueued;
        info.RetryLimit = 0;
        RenewDriver();
        Rebuild({Item(DevD, QStringLiteral("0"), 1, 2)});
        // Puts a cyclic read in flight first, so that its failure raises the flag before the
        // write's frame is built.
        const ComFrame *onTheWire = driver->ComCommunication();
        ASSERT_NE(onTheWire, nullptr);
        // With several stations the write can be queued before the failure, since only station 2's
        // entries are discarded. In single-station mode it would be discarded too, so there it is
        // queued afterwards.
        if (c.multiStation) {
            ASSERT_EQ(driver->SetRegisterData(QStringLiteral("setpoint"), DevD,
                                              QStringLiteral("100"), 1, Words({0x1234}), 1,
                                              c.hostCode, 0),
                      1);
        }
        // Station 2 (the settings' station 1, single-station) says nothing.
        const VarRequest *abandoned = driver->DataCom(nullptr, 0);
        // No buffer and length 0 stand for silence on the line; with a retry limit of 0 that ends
        // the read at once.
        ASSERT_NE(abandoned, nullptr);
        EXPECT_EQ(abandoned->status, StatusNothingReceived + 1);
        if (!c.multiStation) {
            ASSERT_EQ(driver->SetRegisterData(QStringLiteral("setpoint"), DevD,
                                              QStringLiteral("100"), 1, Words({0x1234}), 1,
                                              c.hostCode, 0),
                      1);
            EXPECT_EQ(Get(DevD, QStringLiteral("100"), 1), Words({0})); // not before the PLC has it
        }
        const ExchangeResult write = Exchange();
        EXPECT_EQ(write.jobKind, JobWrite);
        EXPECT_EQ(write.result.status, StatusAccepted);
        EXPECT_EQ(Plc(1).value(dvpsim::Area::D, 100), 0x1234u);
        // The accepted reply is the last chance for the value to enter the image, as neither
        // queuing nor encoding has to store it on a failed link.
        EXPECT_EQ(Get(DevD, QStringLiteral("100"), 1, 1), Words({0x1234}));
        // The simulated PLC is not renewed with the driver. Without this reset the next case could
        // find the value of this one.
        Plc(1).setValue(dvpsim::Area::D, 100, 0);
    }
}

// A finished pass promises every block of the read list read and stored
// since the pass began: writes and once-reads queued ahead of the blocks
// do not count, and replies to blocks of an older RequestTag store nothing.
TEST_F(ReplyHandlingTest, AFinishedPassHasStoredEveryBlock)
{
    info.WriteMode = WriteModeQueued;
    // D0, D100 and D200 get 1, 2 and 3, so a block that was not stored is told apart by its zero.
    for (int block = 0; block < 3; ++block)
        Plc().setValue(dvpsim::Area::D, 100 * block, uint32_t(block + 1));
    Rebuild({Item(DevD, QStringLiteral("0"), 1), Item(DevD, QStringLiteral("100"), 1),
             Item(DevD, QStringLiteral("200"), 1)});
    // Six writes are more than the three blocks. If they counted as reads, the pass would be done
    // before any block was read.
    for (int w = 0; w < 6; ++w)
        driver->SetRegisterData(QStringLiteral("w"), DevD, QString::number(300 + w), 0,
                                Words({uint16_t(w)}), 1, 0, 0);
    int exchanges = 0;
    // The bound of 20 ends the loop if the flag never comes, and the check below then fails.
    for (; exchanges < 20 && info.ReadPassDone == 0; ++exchanges)
        Exchange();
    ASSERT_EQ(info.ReadPassDone, 1);
    for (int block = 0; block < 3; ++block)
        EXPECT_EQ(Get(DevD, QString::number(100 * block), 1), Words({uint16_t(block + 1)}))
            << block;

    // A new generation without a rebuild: the blocks' replies store nothing.
    info.RequestTag = 5;
    // Cleared by hand, so that a 1 seen later was set by the jobs that follow.
    info.ReadPassDone = 0;
    // Each round queues one write and runs two jobs, leaving one for a block. Eight rounds go
    // round the three blocks more than twice, enough for a pass if outdated replies counted.
    for (int round = 0; round < 8; ++round) {
        driver->SetRegisterData(QStringLiteral("w"), DevD, QStringLiteral("300"), 0,
                                Words({uint16_t(round)}), 1, 0, 0);
        RunExchanges(2);
        EXPECT_EQ(info.ReadPassDone, 0) << round;
    }
    // The rebuilt block carries the current tag, so with one block in the list the second job
    // completes the pass.
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    RunExchanges(2);
    EXPECT_EQ(info.ReadPassDone, 1);
}

TEST_F(ReplyHandlingTest, RebuildDuringAPendingReadRotatesTheNewList)
{
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    // Leaves the read of D0 waiting for its reply while the list it came from is replaced.
    ASSERT_NE(driver->ComCommunication(), nullptr);
    Rebuild({Item(DevM, QStringLiteral("0"), 8), Item(DevD, QStringLiteral("50"), 1)});
    QByteArray reply = dvpsim::Answer(line, driver->ComCommunication()->frame);
    const VarRequest *result = driver->DataCom(&reply, int32_t(reply.size()));
    ASSERT_NE(result, nullptr);
    // The pending job came from a list that held only D0, yet the result is taken from the head of
    // the new list, the M block.
    EXPECT_EQ(result->deviceType, DevM);
    const dvp::RequestList readList = driver->readListSnapshot();
    ASSERT_EQ(readList.size(), 2);
    // The M block, first in the rebuild, has moved to the end as if it had just been read, and D50
    // is next.
    EXPECT_EQ(readList.at(0).deviceType, DevD);
    EXPECT_EQ(readList.at(1).deviceType, DevM);
}

} // namespace
