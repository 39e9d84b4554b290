// What dvp-host serve answers from: the ages of the image's elements, the
// stations' states, the read list it learns into, and the write jobs it
// follows.
#include "tools/host/serve/image_freshness.h"
#include "tools/host/serve/modbus_request.h"
#include "tools/host/serve/read_coverage.h"
#include "tools/host/serve/serve_status.h"
#include "tools/host/serve/write_job_watch.h"
#include "tools/host/serve/write_pieces.h"

#include "dvp_driver.h"
#include "tools/host/line/status_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace dvphost {
namespace {

// The limit is inclusive: a value exactly 1000 ms old is still answered.
constexpr qint64 kMaxAgeMs = 1000;
const ElementRange kD0to9{DevD, 0, 10};

// Fixes station 1 and the maximum age, so the cases below differ in what was read and when.
// waitedOut stands for a request whose waiting time has run out, for which Wait is no longer a
// possible verdict.
ReadVerdict Judge(const LineState &line, const ImageFreshness &image, const ElementRange &range,
                  qint64 nowMs, bool waitedOut = false)
{
    return JudgeRead(line, image, 1, range, nowMs, ReadRules{kMaxAgeMs, waitedOut});
}

// A timeline of one station: never read, read, aging, silent, off scan,
// the link lost.
TEST(JudgeRead, AValueNeverReadOrTooOldIsNeverAnsweredAsGood)
{
    LineState line;
    ImageFreshness image;
    // Nothing has been read and nothing is wrong with the line, so waiting may still help. Once
    // the time is up the same state is refused.
    EXPECT_EQ(Judge(line, image, kD0to9, 0).kind, ReadVerdict::Wait);
    const ReadVerdict late = Judge(line, image, kD0to9, 900, true);
    EXPECT_EQ(late.kind, ReadVerdict::Refuse);
    EXPECT_EQ(late.exception, kGatewayTargetFailed);

    // Half of the range is not enough. The second half arrives 100 ms later, which gives D0 to D4
    // and D5 to D9 different ages.
    image.noteRead(1, ElementRange{DevD, 0, 5}, 1000);
    EXPECT_EQ(Judge(line, image, kD0to9, 1000).kind, ReadVerdict::Wait) << "D5 to D9 not read";
    image.noteRead(1, ElementRange{DevD, 5, 5}, 1100);
    EXPECT_EQ(Judge(line, image, kD0to9, 1100).kind, ReadVerdict::Answer);
    // The oldest element decides. At 2000 D0 is exactly 1000 ms old and passes; at 2001 it is too
    // old, though D5 to D9, read at 1100, can still be answered by themselves.
    EXPECT_EQ(Judge(line, image, kD0to9, 2000).kind, ReadVerdict::Answer) << "D0 is 1000 ms old";
    EXPECT_EQ(Judge(line, image, kD0to9, 2001).kind, ReadVerdict::Wait) << "D0 is too old";
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2001).kind, ReadVerdict::Answer);

    // One missed reply changes what happens to old values: they are refused at once instead of
    // waited for.
    line.noteUnanswered(1);
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2001).kind, ReadVerdict::Answer)
        << "a fresh value stands while the station is tried again";
    EXPECT_EQ(Judge(line, image, kD0to9, 2001).exception, kGatewayTargetFailed)
        << "a silent station's old value is not waited for";
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2002).kind, ReadVerdict::Answer);

    // Off scan is stronger than unanswered: even a fresh value is refused until the station
    // answers again. The value itself is kept, so it is good again right after noteAnswered.
    line.noteOffScan(1);
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2002).exception, kGatewayTargetFailed);
    line.noteAnswered(1);
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2002).kind, ReadVerdict::Answer);

    // A lost link is judged before the ages and has a code of its own, so the client can tell a
    // broken line from a silent station.
    line.noteLink(false);
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 5, 5}, 2002).exception,
              kGatewayPathUnavailable);
}

// The same offsets are read for D of station 2 and for TV of station 1. Neither may count as a
// read of D on station 1.
TEST(JudgeRead, StationsAndDevicesAreApart)
{
    LineState line;
    ImageFreshness image;
    image.noteRead(2, kD0to9, 0);
    image.noteRead(1, ElementRange{DevTV, 0, 10}, 0);
    EXPECT_EQ(Judge(line, image, kD0to9, 0).kind, ReadVerdict::Wait);
    EXPECT_EQ(JudgeRead(line, image, 2, kD0to9, 0, ReadRules{kMaxAgeMs, false}).kind,
              ReadVerdict::Answer);
    // Station 2 going off scan must leave station 1's values answerable.
    line.noteOffScan(2);
    EXPECT_EQ(Judge(line, image, ElementRange{DevTV, 0, 10}, 0).kind, ReadVerdict::Answer);
}

TEST(JudgeRead, ThePlcsExceptionToTheBlockIsPassedOn)
{
    LineState line;
    ImageFreshness image;
    // The refused block is D8 to D11. It shares D8 and D9 with the range D0 to D9, which is enough
    // to refuse that range, while D0 to D7 lie outside it and are simply unread.
    image.noteRefused(1, ElementRange{DevD, 8, 4}, kIllegalDataAddress);
    EXPECT_EQ(Judge(line, image, kD0to9, 0).exception, kIllegalDataAddress);
    EXPECT_EQ(Judge(line, image, ElementRange{DevD, 0, 8}, 0).kind, ReadVerdict::Wait);
    // A later successful read over the same elements replaces the refusal.
    image.noteRead(1, ElementRange{DevD, 0, 16}, 10);
    EXPECT_EQ(Judge(line, image, kD0to9, 10).kind, ReadVerdict::Answer);
}

// Goes through the three results of take: elements already in the list, elements added to it, and
// elements it has no room for or may not add.
TEST(ReadCoverage, CoversThePageLearnsUpToItsBoundOrRefuses)
{
    Variable d0;
    d0.deviceType = DevD;
    d0.count = 10;
    d0.station = 1;
    Variable d10 = d0;
    d10.number = 10;
    d10.count = 2;
    // The two page variables adjoin, D0 to D9 and D10 to D11, so seven elements from D5 end at D11
    // and are covered. An eighth would be D12, which is not.
    ReadCoverage coverage({d0, d10}, true, 2);
    EXPECT_TRUE(coverage.covers(1, ElementRange{DevD, 5, 7})) << "across two variables";
    EXPECT_FALSE(coverage.covers(1, ElementRange{DevD, 5, 8}));
    EXPECT_FALSE(coverage.covers(2, ElementRange{DevD, 0, 1}));
    EXPECT_EQ(coverage.take(1, ElementRange{DevD, 0, 12}), ReadCoverage::Covered);
    // The bound of 2 counts learned blocks and not the page's. Asking again for a block that has
    // been learned uses up no second place.
    EXPECT_EQ(coverage.take(1, ElementRange{DevX, 8, 8}), ReadCoverage::Learned);
    EXPECT_EQ(coverage.take(1, ElementRange{DevX, 8, 8}), ReadCoverage::Covered);
    EXPECT_EQ(coverage.take(2, ElementRange{DevCV32, 3, 2}), ReadCoverage::Learned);
    EXPECT_EQ(coverage.take(3, ElementRange{DevD, 0, 1}), ReadCoverage::Refused);

    // The page's variables come first, then the learned blocks in the order they were added. The
    // text gives the device's own numbering: offset 8 of X is X10 in octal, and offset 3 of the
    // 32-bit counters is 203 because they start at 200.
    const QList<ReadVarItem> items = coverage.items();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2].addressText, QStringLiteral("10")) << "X10, octal";
    EXPECT_EQ(items[2].count, 8);
    EXPECT_EQ(items[3].addressText, QStringLiteral("203"));
    EXPECT_EQ(items[3].station, 2);
    EXPECT_EQ(items[3].count, 2) << "counters, not words";

    // Learned out of order, overlapping or apart: a read is covered only without a gap.
    ReadCoverage spans({}, true, 8);
    EXPECT_EQ(spans.take(1, ElementRange{DevD, 20, 5}), ReadCoverage::Learned);
    EXPECT_EQ(spans.take(1, ElementRange{DevD, 15, 6}), ReadCoverage::Learned);
    EXPECT_EQ(spans.take(1, ElementRange{DevD, 30, 2}), ReadCoverage::Learned);
    EXPECT_EQ(spans.take(1, ElementRange{DevD, 33, 2}), ReadCoverage::Learned);
    // D15 to D24 is made up of two learned blocks that overlap at D20. One element further on
    // either side, D14 or D25, is in no block.
    EXPECT_TRUE(spans.covers(1, ElementRange{DevD, 15, 10}));
    EXPECT_FALSE(spans.covers(1, ElementRange{DevD, 14, 2}));
    EXPECT_FALSE(spans.covers(1, ElementRange{DevD, 24, 2}));
    EXPECT_FALSE(spans.covers(1, ElementRange{DevD, 30, 5})) << "D32 is in no block";
    EXPECT_TRUE(spans.covers(1, ElementRange{DevD, 33, 2}));
    EXPECT_FALSE(spans.covers(1, ElementRange{DevTV, 20, 1}));

    // A learned block the PLC refused goes; the page stays.
    ReadCoverage forgetting({d0}, true, 8);
    EXPECT_EQ(forgetting.take(1, ElementRange{DevD, 10, 5}), ReadCoverage::Learned);
    EXPECT_EQ(forgetting.take(1, ElementRange{DevD, 100, 2}), ReadCoverage::Learned);
    // The refused range D5 to D12 touches the page and the learned block D10 to D14. The learned
    // block goes as a whole, the page's variable stays although it was hit, and D100 is untouched,
    // which leaves two items.
    EXPECT_TRUE(forgetting.forgetLearned(1, ElementRange{DevD, 5, 8}));
    EXPECT_FALSE(forgetting.covers(1, ElementRange{DevD, 10, 1}));
    EXPECT_TRUE(forgetting.covers(1, ElementRange{DevD, 0, 10}));
    EXPECT_TRUE(forgetting.covers(1, ElementRange{DevD, 100, 2}));
    EXPECT_EQ(forgetting.items().size(), 2);
    EXPECT_EQ(forgetting.learned(), 1);
    // The result tells whether a learned block was removed. With none in the range it is false,
    // and the list has not changed.
    EXPECT_FALSE(forgetting.forgetLearned(1, ElementRange{DevD, 0, 10})) << "the page is kept";

    // With learning off the room for 64 blocks makes no difference: what the page lacks is
    // refused.
    ReadCoverage fixed({d0}, false, 64);
    EXPECT_EQ(fixed.take(1, ElementRange{DevD, 100, 1}), ReadCoverage::Refused);
}

// Checks where a write is cut, and that the pieces put together again give the same elements and
// bytes.
TEST(CutWrite, OneJobPerPointAndPerBlockOfWords)
{
    struct Case {
        const char *what;
        ElementRange elements;
        int blockLength;
        std::vector<int> counts;
        std::vector<int> transferCounts;
    };
    // The block length is in words. A 32-bit counter takes two, so 32 words hold 16 counters and
    // 20 counters become 16 and 4, with transfer counts of 32 and 8. With a block length of 1 a
    // counter still goes out whole, as two words.
    const std::vector<Case> cases = {
        {"points one at a time", {DevM, 5, 3}, 32, {1, 1, 1}, {1, 1, 1}},
        {"words in blocks", {DevD, 100, 70}, 32, {32, 32, 6}, {32, 32, 6}},
        {"counters two words each", {DevCV32, 0, 20}, 32, {16, 4}, {32, 8}},
        {"a counter even with --block 1", {DevCV32, 0, 2}, 1, {1, 1}, {2, 2}},
    };
    for (const Case &c : cases) {
        // Bytes per element in the values: four for a 32-bit counter, two for a word, and one for
        // a point.
        const int width = c.elements.deviceType == DevCV32 ? 4
            : c.elements.deviceType == DevD                ? 2
                                                           : 1;
        QByteArray values;
        // The longest case has 140 bytes, so no byte value occurs twice and a piece that is
        // repeated, lost or out of place changes the joined result.
        for (int i = 0; i < c.elements.count * width; ++i)
            values.append(char(i));
        const QVector<WritePiece> pieces = CutWrite(c.elements, values, c.blockLength);
        ASSERT_EQ(pieces.size(), int(c.counts.size())) << c.what;
        // Each piece must start where the one before it ended.
        int offset = c.elements.offset;
        QByteArray joined;
        for (int i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].elements.offset, offset) << c.what;
            EXPECT_EQ(pieces[i].elements.count, c.counts[i]) << c.what;
            EXPECT_EQ(pieces[i].transferCount, c.transferCounts[i]) << c.what;
            offset += pieces[i].elements.count;
            joined += pieces[i].values;
        }
        EXPECT_EQ(joined, values) << c.what;
    }
}

// Sets the fields of the frame and not those of the job, since it is by its frame that the watch
// recognises an exchange.
Exchange ExchangeOf(int hostRef, int accessKind, int status, bool ended, unsigned long long epoch,
                    ReplyFault::Kind fault = ReplyFault::None)
{
    Exchange exchange;
    exchange.status = status;
    exchange.jobEnded = ended;
    exchange.frameHostRef = hostRef;
    exchange.frameAccessKind = accessKind;
    exchange.workEpoch = epoch;
    exchange.fault.kind = fault;
    return exchange;
}

TEST(WriteJobWatch, FollowsItsJobThroughTheExchanges)
{
    constexpr int kOurs = 7;
    // Epochs order the jobs against ours: one taken up at 5 or before may have been under way when
    // ours was queued, and one at 6 was taken up later.
    constexpr unsigned long long kQueued = 5; // what announceWork returned
    const Exchange readBefore = ExchangeOf(0, AccessRead, StatusAccepted, true, 4);
    const Exchange readOnWire = ExchangeOf(0, AccessRead, StatusAccepted, true, 5);
    const Exchange readAfter = ExchangeOf(0, AccessRead, StatusAccepted, true, 6);
    const Exchange unanswered =
        ExchangeOf(kOurs, AccessWrite, StatusResendPending, false, 6, ReplyFault::NoReply);
    const Exchange garbled =
        ExchangeOf(kOurs, AccessWrite, StatusResendPending, false, 6, ReplyFault::BadChecksum);
    const Exchange confirmed = ExchangeOf(kOurs, AccessWrite, StatusAccepted, true, 6);
    const Exchange failed = ExchangeOf(kOurs, AccessWrite, 41, true, 6, ReplyFault::NoReply);
    // Our hostRef on a read is another job.
    const Exchange readOfSameRef = ExchangeOf(kOurs, AccessRead, StatusAccepted, true, 6);

    // The steps run parallel to the exchanges: the watch must return steps[i] for exchanges[i].
    struct Case {
        const char *what;
        std::vector<Exchange> exchanges;
        std::vector<WriteJobWatch::Step> steps;
    };
    using S = WriteJobWatch;
    // A job taken up after ours that ends before ours was seen means that ours was dropped unsent.
    // Once ours has been seen on the wire this no longer holds, and the watch goes on waiting.
    // Silence is reported once, so that the client is answered a single time, while a garbled
    // reply is not reported as silence.
    const std::vector<Case> cases = {
        {"confirmed at once", {confirmed}, {S::Confirmed}},
        {"behind the job on the wire and the events queued before it",
         {readBefore, readBefore, readOnWire, confirmed},
         {S::Pending, S::Pending, S::Pending, S::Confirmed}},
        {"dropped unsent: a second job taken after it ended first",
         {readOnWire, readAfter},
         {S::Pending, S::Discarded}},
        {"a job taken after it, ended once it was seen, is no sign",
         {unanswered, readOfSameRef, confirmed},
         {S::FirstTryUnanswered, S::Pending, S::Confirmed}},
        {"told unanswered once, then given up",
         {unanswered, unanswered, failed},
         {S::FirstTryUnanswered, S::Pending, S::Failed}},
        {"a refused reply is not silence", {garbled, confirmed}, {S::Pending, S::Confirmed}},
    };
    for (const Case &c : cases) {
        // A new watch for each case, because it remembers whether its job was seen and whether
        // silence was already reported.
        WriteJobWatch watch(kOurs, kQueued);
        for (size_t i = 0; i < c.exchanges.size(); ++i)
            EXPECT_EQ(watch.note(c.exchanges[i]), c.steps[i]) << c.what << ", exchange " << i;
    }
}

TEST(ServeStatus, TextAndJson)
{
    ServeStatus status;
    status.time = QDateTime(QDate(2026, 5, 4), QTime(12, 30), Qt::UTC);
    status.clients = 3;
    status.requestsPerSecond = 120.46;
    status.requests = 400;
    // 390 of 400 requests are 97.5 %, which the text shows as 97 %, so the share is cut off and
    // not rounded up.
    status.fromImage = 390;
    status.exceptions = 10;
    status.scanMs = 85;
    status.stationsOffScan = 1;
    status.linkUp = false;
    // Just the end of the text is compared, which leaves what comes before the counts unchecked.
    // The rate is rounded to one decimal here, 120.46 to 120.5, while the JSON keeps it as it is.
    EXPECT_TRUE(StatusText(status).endsWith(
        "3 clients, 120.5 requests/s, 97 % from the image, 10 exceptions, scan 85 ms, "
        "1 stations off scan, link down"))
        << StatusText(status).toStdString();
    // The keys are in alphabetical order because QJsonObject sorts them, whatever order they were
    // put in. The time is given in UTC with milliseconds.
    EXPECT_EQ(StatusJson(status),
              QByteArray("{\"clients\":3,\"exceptions\":10,\"fromImage\":390,\"linkUp\":false,"
                         "\"offScan\":1,\"requests\":400,\"requestsPerSecond\":120.46,"
                         "\"scanMs\":85,\"time\":\"2026-05-04T12:30:00.000Z\"}"));
}

} // namespace
} // namespace dvphost
