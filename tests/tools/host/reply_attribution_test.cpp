/*
 * Tests how replies are matched to requests on a line where answers can come late or twice and
 * carry no request number. tag() records each request with its time and may add spare elements, so
 * that its byte count differs from those of earlier ones; UntagReply() cuts the reply back for the
 * driver. noteAnswered() and noteException() close the request in flight, and the record then
 * decides which earlier requests may still be heard from. Times are plain milliseconds passed in
 * by the tests, so no clock runs and calls must follow the order of events on the line.
 */
#include "tools/host/line/reply_attribution.h"

#include "host_frames.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

using test::Frame;

// How long an unanswered request may still be answered. The limit itself is included: a request
// sent at 0 is let go at 4001, which is why the cases use one more than this.
constexpr int kLongestWaitMs = 4000;

// D registers start at address 0x1000, so 0x1064 is D100 and 0x10C8 is D200. Address and quantity
// go high byte first.
QByteArray ReadRegisters(int address, int quantity, int station = 1)
{
    return Frame({station, 0x03, address >> 8, address & 0xFF, quantity >> 8, quantity & 0xFF});
}

// Points come back eight to a byte, so 4 and 8 points both make one data byte while 12 make two.
QByteArray ReadCoils(int address, int quantity)
{
    return Frame({0x01, 0x01, address >> 8, address & 0xFF, quantity >> 8, quantity & 0xFF});
}

// ":", station, function, byte count, data, LRC, CR LF
int ReplyLength(int dataBytes)
{
    // Each data byte takes two digits and everything else 11 characters: 4 registers are 8 bytes
    // and make a reply of 27.
    return 11 + 2 * dataBytes;
}

// A reply of 16-bit values from first on.
QByteArray RegistersReply(int first, int quantity)
{
    QByteArray message;
    message.append(char(0x01));
    message.append(char(0x03));
    // The count is a single byte, so no more than 127 registers fit.
    message.append(char(2 * quantity));
    for (int i = 0; i < quantity; ++i) {
        // The high byte is fixed at 0 and the low byte wraps, so values repeat after 256: a reply
        // from 290 on carries 0x22 and 0x23, the same as one from 34 on.
        message.append(char(0));
        message.append(char(first + i));
    }
    int sum = 0;
    for (char byte : message)
        sum += quint8(byte);
    message.append(char(-sum & 0xFF));
    return ':' + message.toHex().toUpper() + "\r\n";
}

TEST(ReplyAttributionTest, EqualBlocksInTurnAreAnsweredWithByteCountsApart)
{
    ReplyAttribution attribution(kLongestWaitMs);
    const QByteArray blocks[] = {ReadRegisters(0x1000, 4), ReadRegisters(0x1064, 4),
                                 ReadRegisters(0x17D0, 4)};
    // Each differs from the two before it: 4, 5, 6 registers, then round again.
    const int expected[] = {4, 5, 6, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QByteArray &asked = blocks[i % 3];
        // The length passed in is that of the driver's own request. The one given back belongs to
        // the request really sent: 31 characters for 5 registers instead of 27.
        const TaggedRequest tagged = attribution.tag(asked, ReplyLength(8), 10 * i);
        // Closes the request without giving the bytes of its reply. An answer does not free the
        // byte count at once: the third request still keeps away from that of the first.
        attribution.noteAnswered({});
        const int address = (i % 3 == 0) ? 0x1000 : (i % 3 == 1) ? 0x1064 : 0x17D0;
        EXPECT_EQ(tagged.request, ReadRegisters(address, expected[i]));
        EXPECT_EQ(tagged.replyLength, ReplyLength(2 * expected[i]));
        EXPECT_EQ(tagged.padded, expected[i] != 4);
    }
}

TEST(ReplyAttributionTest, APaddedReplyIsCutBackToTheBlock)
{
    // Spare elements go above the block where there is room, and then the end of the data is cut
    // off. Where they went below, the front is cut: of 12 34 only 34 is left. With 4 points wanted
    // out of 12, the second byte goes and the first is masked, FF to 0F.
    const struct {
        const char *name;
        QByteArray block;
        QByteArray sent; // the second request, set apart from the first
        QByteArray reply;
        QByteArray driverReply;
    } cases[] = {
        {"spare registers above", ReadRegisters(0x1000, 2), ReadRegisters(0x1000, 3),
         RegistersReply(1, 3), RegistersReply(1, 2)},
        // D4095 ends its area: the spare one goes below it.
        {"a spare register below", ReadRegisters(0x1FFF, 1), ReadRegisters(0x1FFE, 2),
         RegistersReply(7, 2), RegistersReply(8, 1)},
        // Points go in whole bytes; those past the block's are cleared.
        {"spare points", ReadCoils(0x0800, 4), ReadCoils(0x0800, 12),
         Frame({0x01, 0x01, 0x02, 0xFF, 0x0F}), Frame({0x01, 0x01, 0x01, 0x0F})},
        {"spare points below", ReadCoils(0x05F8, 8), ReadCoils(0x05F0, 16),
         Frame({0x01, 0x01, 0x02, 0x12, 0x34}), Frame({0x01, 0x01, 0x01, 0x34})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        // The data bytes the driver expects: 4 for two registers, 1 for four points.
        const int asked = int(ShapeOfAnswer(c.block).byteCount);
        // Left unanswered, so its byte count is still awaited and the same block 10 ms later has
        // to be padded.
        attribution.tag(c.block, ReplyLength(asked), 0);
        const TaggedRequest tagged = attribution.tag(c.block, ReplyLength(asked), 10);
        EXPECT_EQ(tagged.request, c.sent);
        EXPECT_EQ(tagged.replyLength, int(c.reply.size()));
        EXPECT_EQ(UntagReply(tagged, c.reply), c.driverReply);
        // Whatever is not the padded reply reaches the driver as it came.
        const QByteArray exception = Frame({0x01, 0x83, 0x02});
        EXPECT_EQ(UntagReply(tagged, exception), exception);
        // The replies have the LRCs F0, E9, EE and B6, each with a letter, so lower case is a real
        // change to every one of them.
        EXPECT_EQ(UntagReply(tagged, c.reply.toLower()), c.reply.toLower());
        // A bad LRC stays as far off.
        QByteArray badLrc = c.reply;
        badLrc[badLrc.size() - 3] = badLrc.at(badLrc.size() - 3) == '0' ? '1' : '0';
        // The reply is cut all the same, but the new LRC must come out wrong too, or the driver
        // would accept data that arrived damaged.
        const QByteArray cut = UntagReply(tagged, badLrc);
        EXPECT_EQ(cut.size(), c.driverReply.size());
        EXPECT_NE(cut, c.driverReply);
        // Leaves out the last four characters, LRC and CR LF: the data are cut as usual and only
        // the checksum shows the damage.
        EXPECT_EQ(cut.left(cut.size() - 4), c.driverReply.left(c.driverReply.size() - 4));
        // Without its line end the reply is only shortened to the length the driver expects; no
        // LRC is made anew for it.
        EXPECT_EQ(UntagReply(tagged, c.reply.chopped(2)), c.reply.left(c.driverReply.size()));
        // A reply that already has the block's own byte count must not be cut a second time.
        EXPECT_EQ(UntagReply(tagged, c.driverReply), c.driverReply);
    }
}

TEST(ReplyAttributionTest, ABlockThatFillsItsAreaGoesAsAskedAndIsAnsweredByWhatFitsIt)
{
    ReplyAttribution attribution(kLongestWaitMs);
    // 256 inputs from 0x0400 on, 32 data bytes. The block takes up its whole area, so there is no
    // room for a spare element on either side.
    const QByteArray allInputs = Frame({0x01, 0x02, 0x04, 0x00, 0x01, 0x00});
    attribution.tag(allInputs, ReplyLength(32), 0);
    attribution.noteAnswered({});
    const TaggedRequest again = attribution.tag(allInputs, ReplyLength(32), 10);
    EXPECT_EQ(again.request, allInputs);
    // The first request was the one just before and has the same shape, yet it is not listed as
    // one that may still be answered.
    EXPECT_TRUE(attribution.earlierShapes(10).isEmpty());
}

TEST(ReplyAttributionTest, WhichEarlierRequestsMayStillBeAnswered)
{
    // Quantities from 1 to 4 give four different byte counts, so nothing is padded and firstShape
    // belongs to the first request alone.
    const QByteArray first = ReadRegisters(0x1000, 1);
    const QByteArray others[] = {ReadRegisters(0x1000, 2), ReadRegisters(0x1000, 3),
                                 ReadRegisters(0x1000, 4)};
    const ReplyShape firstShape = ShapeOfAnswer(first);
    // Two limits are at work. An unanswered request stays live for the longest wait, an answered
    // one for twice the lateness seen: 200 gives 400, so it is live at 400 and gone at 401. In the
    // last case the late reply has closed the unanswered request, which is why 401 is too late for
    // it although the longest wait is far from over.
    const struct {
        const char *name;
        bool firstAnswered;
        qint64 lateSeenMs; // an answer to an earlier request this late was seen
        qint64 atMs;       // of the last request
        bool firstLive;
    } cases[] = {
        {"answered, three requests ago", true, 0, 30, false},
        {"unanswered, within the longest wait", false, 0, 30, true},
        {"unanswered, past the longest wait", false, 0, kLongestWaitMs + 1, false},
        // Twice the lateness seen: a later one may come yet.
        {"answered, within the lateness seen", true, 200, 400, true},
        {"answered, past the lateness seen", true, 200, 401, false},
        {"unanswered, its late reply seen", false, 200, 401, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        attribution.tag(first, ReplyLength(2), 0);
        if (c.firstAnswered)
            attribution.noteAnswered({});
        attribution.tag(others[0], ReplyLength(4), 1);
        if (c.lateSeenMs > 0) {
            // The first request's answer came again, that late, while the
            // second was in flight.
            const EarlierAnswer answer = attribution.noteEarlierAnswer(
                {Frame({0x01, 0x03, 0x02, 0x00, 0x09}), c.lateSeenMs});
            // The first request was sent at 0, so the time at which the frame was heard is also
            // its age.
            EXPECT_EQ(attribution.lateSeenMs(), c.lateSeenMs);
            EXPECT_EQ(answer.station, 1);
            EXPECT_EQ(answer.ageMs, c.lateSeenMs);
            // Missed means that the request had no answer before this one; otherwise the frame is
            // a second copy.
            EXPECT_EQ(answer.wasMissed, !c.firstAnswered);
        }
        // Answers others[0], which is still in flight: the late frame before it closed only the
        // first request.
        attribution.noteAnswered({});
        attribution.tag(others[1], ReplyLength(6), 2);
        attribution.noteAnswered({});
        attribution.tag(others[2], ReplyLength(8), c.atMs);
        EXPECT_EQ(attribution.earlierShapes(c.atMs).contains(firstShape), c.firstLive);
    }
}

TEST(ReplyAttributionTest, ACopyIsAgedFromTheRequestWhoseReplyItRepeats)
{
    // Two replies to the same block with different values, so that their bytes can tell which
    // request each belongs to.
    const QByteArray first = Frame({0x01, 0x03, 0x02, 0x00, 0x01});
    const QByteArray second = Frame({0x01, 0x03, 0x02, 0x00, 0x02});
    const struct {
        const char *name;
        QByteArray frame;
        qint64 ageMs;
    } cases[] = {
        {"the first reply's copy", first, 100},
        {"the second reply's copy", second, 70},
        // Fits both: the latest of them.
        {"another of the same shape", Frame({0x01, 0x03, 0x02, 0x00, 0x03}), 70},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        // D0 at 0 and at 30, other blocks between and after.
        attribution.tag(ReadRegisters(0x1000, 1), ReplyLength(2), 0);
        attribution.noteAnswered(first);
        attribution.tag(ReadRegisters(0x1064, 2), ReplyLength(4), 10);
        attribution.noteAnswered({});
        attribution.tag(ReadRegisters(0x17D0, 3), ReplyLength(6), 20);
        attribution.noteAnswered({});
        // The two requests in between took 2 and 3 registers, so a count of 1 is free again. Both
        // reads of D0 now have the same shape, and only the bytes noted with noteAnswered() set
        // their replies apart.
        EXPECT_FALSE(attribution.tag(ReadRegisters(0x1000, 1), ReplyLength(2), 30).padded);
        attribution.noteAnswered(second);
        attribution.tag(ReadRegisters(0x1064, 2), ReplyLength(4), 40);
        // Heard at 100: a copy of the reply to the request sent at 0 is 100 old, one of the reply
        // to the request sent at 30 is 70.
        const EarlierAnswer answer = attribution.noteEarlierAnswer({c.frame, 100});
        EXPECT_EQ(answer.ageMs, c.ageMs);
        EXPECT_FALSE(answer.wasMissed);
        // The age found becomes the lateness of the line, so a match with the wrong request would
        // also change how long answered requests stay live.
        EXPECT_EQ(attribution.lateSeenMs(), c.ageMs);
    }
}

TEST(ReplyAttributionTest, TheRepliesAlikeAreThoseOfOtherRequestsOfTheShapeInFlight)
{
    const QByteArray d0 = Frame({0x01, 0x03, 0x02, 0x00, 0x01});
    const QByteArray refused = Frame({0x01, 0x83, 0x02});
    // Three registers make six data bytes, so this reply cannot pass for the answer to a
    // one-register read and is in neither list.
    const QByteArray d300 = Frame({0x01, 0x03, 0x06, 0, 3, 0, 4, 0, 5});
    // An exception carries no byte count and so fits a read of any length: it is listed in both
    // cases, although the request it answered was for two registers.
    const struct {
        const char *name;
        QByteArray inFlight;
        QList<QByteArray> alike;
    } cases[] = {
        {"another block of D0's shape", ReadRegisters(0x17D0, 1), {d0, refused}},
        // Its own reply again carries its own elements' values.
        {"D0 again", ReadRegisters(0x1000, 1), {refused}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        attribution.tag(ReadRegisters(0x1000, 1), ReplyLength(2), 0);
        attribution.noteAnswered(d0);
        attribution.tag(ReadRegisters(0x1064, 2), ReplyLength(4), 10);
        attribution.noteException(refused);
        attribution.tag(ReadRegisters(0x112C, 3), ReplyLength(6), 20);
        attribution.noteAnswered(d300);
        // Three requests after D0: sent as asked.
        EXPECT_FALSE(attribution.tag(c.inFlight, ReplyLength(2), 30).padded);
        EXPECT_EQ(attribution.earlier(30, false).repliesAlike, c.alike);
        // The exception again is aged from the request it answered.
        const EarlierAnswer answer = attribution.noteEarlierAnswer({refused, 110});
        // Heard at 110, and the refused request was sent at 10.
        EXPECT_EQ(answer.ageMs, 100);
        EXPECT_EQ(answer.station, 1);
    }
}

TEST(ReplyAttributionTest, OfManyRequestsSinceTheUnansweredAndTheLatestAreKept)
{
    // A fast line: 300 requests answered within the longest wait of a lost one.
    ReplyAttribution attribution(kLongestWaitMs);
    const QByteArray lost = ReadRegisters(0x17D0, 7);
    // Not followed by noteAnswered(), so this request has to outlast the 300 answered ones after
    // it.
    attribution.tag(lost, ReplyLength(14), 0);
    for (int i = 1; i <= 300; ++i) {
        attribution.tag(ReadRegisters(0x1064, 2), ReplyLength(4), i);
        attribution.noteAnswered(RegistersReply(i, 2));
    }
    EXPECT_TRUE(attribution.earlierShapes(301).contains(ShapeOfAnswer(lost)));
    // A copy of a recent reply is aged from its request; of the first, long
    // forgotten, from the latest request it fits.
    EXPECT_EQ(attribution.noteEarlierAnswer({RegistersReply(290, 2), 301}).ageMs, 11);
    // A match with the first request, sent at 1, would give exactly 300.
    EXPECT_LT(attribution.noteEarlierAnswer({RegistersReply(1, 2), 301}).ageMs, 300);
}

TEST(ReplyAttributionTest, ALateAnswerIsAgedFromTheTryItAnswers)
{
    // The byte count tells the tries apart: 100 registers answer the one sent at 0, 101 the one
    // sent at 1030. So 101 registers heard at 4230 are 4230 - 1030 = 3200 old, and 102 fit
    // neither.
    const struct {
        const char *name;
        int quantity; // of the answer
        qint64 atMs;
        bool afterTheWait; // of the try in flight, which it may answer too
        int station;
        qint64 ageMs;
    } cases[] = {
        {"the first try's, while the last is awaited", 100, 3200, false, 1, 3200},
        {"the first try's, after the last try's wait", 100, 3200, true, 1, 3200},
        // Its own reply, passed over by no reception.
        {"the last try's, while awaited", 101, 4230, false, -1, 0},
        {"the last try's, after its wait", 101, 4230, true, 1, 3200},
        {"of no try", 102, 4230, true, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        // D200:100 sent at 0 and resent at 1030, its byte count apart.
        const QByteArray block = ReadRegisters(0x10C8, 100);
        attribution.tag(block, ReplyLength(200), 0);
        ASSERT_EQ(attribution.tag(block, ReplyLength(200), 1030).request,
                  ReadRegisters(0x10C8, 101));
        const HeardFrame heard{RegistersReply(0, c.quantity), c.atMs};
        // noteEarlierAnswer() leaves out the request in flight, whose reply would be no late one;
        // noteLateAnswer() counts it too, as its wait is over.
        const EarlierAnswer answer = c.afterTheWait ? attribution.noteLateAnswer(heard)
                                                    : attribution.noteEarlierAnswer(heard);
        // A station of -1 says that no request fits, and the age is then 0.
        EXPECT_EQ(answer.station, c.station);
        EXPECT_EQ(answer.ageMs, c.ageMs);
        EXPECT_EQ(answer.wasMissed, c.station >= 0);
        // The block as the driver asked for it, whichever try is answered.
        EXPECT_EQ(WordsOf(answer.block), c.station >= 0 ? "100-register reads" : "");
    }
}

TEST(ReplyAttributionTest, ARequestWithEveryByteCountAwaitedWaitsForOneToBeFree)
{
    // D0:124 has room for one spare register: 248 or 250 data bytes.
    const QByteArray block = ReadRegisters(0x1000, 124);
    ReplyAttribution attribution(kLongestWaitMs);
    attribution.tag(block, ReplyLength(248), 0); // never answered
    // Two answered requests in between, so that the byte count of the first is no longer avoided
    // for being recent. What still holds 248 at 30 is that its answer never came.
    attribution.tag(ReadRegisters(0x1064, 3), ReplyLength(6), 10);
    attribution.noteAnswered({});
    attribution.tag(ReadRegisters(0x17D0, 3), ReplyLength(6), 20);
    attribution.noteAnswered({});
    EXPECT_EQ(attribution.tag(block, ReplyLength(248), 30).request, ReadRegisters(0x1000, 125));
    attribution.noteAnswered({});
    // 248 is still awaited from the request at 0 and 250 was used by the one just before, so
    // neither is free.
    const TaggedRequest crowded = attribution.tag(block, ReplyLength(248), 40, true);
    EXPECT_TRUE(crowded.crowded);
    // The first, unanswered, may be answered until the longest wait is over.
    EXPECT_EQ(attribution.nextFreeingMs(40), kLongestWaitMs + 1);
    // One past the longest wait the first request is let go and 248 is free, so the block goes out
    // unpadded and is still told apart.
    const TaggedRequest later = attribution.tag(block, ReplyLength(248), kLongestWaitMs + 1, true);
    EXPECT_FALSE(later.crowded);
    EXPECT_TRUE(later.apart);
    EXPECT_EQ(later.request, block);
}

TEST(ReplyAttributionTest, AnExceptionMayAnswerAnotherRequestUnansweredOrItsCopy)
{
    // Both blocks are one register long. Padding sets their data replies apart, but an exception
    // names only station, function and code, so it could belong to either.
    const QByteArray d0 = ReadRegisters(0x1000, 1);
    const QByteArray d100 = ReadRegisters(0x1064, 1);
    const QByteArray refused = Frame({0x01, 0x83, 0x02});
    enum Fate { Unanswered, Answered, Refused };
    const struct {
        const char *name;
        QByteArray earlier; // sent at 0, before D0
        Fate fate;
        qint64 d0AtMs;
        bool lineRepeats;
        // Station and function of each request the exception may belong to. The frame is filled in
        // when it would be a copy of an exception already received, and empty when the request has
        // had no answer yet.
        QList<ExceptionSource> sources;
    } cases[] = {
        {"another block unanswered", d100, Unanswered, 10, false, {{1, 0x03, {}}}},
        {"another station's", ReadRegisters(0x1064, 1, 2), Unanswered, 10, false, {{2, 0x03, {}}}},
        {"another block answered", d100, Answered, 10, false, {}},
        {"unanswered longer ago than the longest wait",
         d100,
         Unanswered,
         kLongestWaitMs + 1,
         false,
         {}},
        {"another block refused, on a line that repeats",
         d100,
         Refused,
         10,
         true,
         {{1, 0x03, refused}}},
        {"another block refused, on a line that never brought a late answer",
         d100,
         Refused,
         10,
         false,
         {}},
        // The same request's answer, whichever try it came for.
        {"an earlier try of the same block", d0, Unanswered, 10, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAttribution attribution(kLongestWaitMs);
        attribution.tag(c.earlier, ReplyLength(2), 0);
        if (c.fate == Answered)
            attribution.noteAnswered(RegistersReply(7, 1));
        if (c.fate == Refused)
            attribution.noteException(refused);
        // D0 is the request in flight. The exception is its own answer by default, so D0 is not
        // among the sources, not even through an earlier try.
        attribution.tag(d0, ReplyLength(2), c.d0AtMs);
        EXPECT_EQ(attribution.exceptionSources(c.d0AtMs, c.lineRepeats), c.sources);
    }
}

TEST(ReplyAttributionTest, WhatAReplyCarries)
{
    // In order: station, function, byte count, address and quantity, with -1 for what such a reply
    // does not carry. 0x100A is D10.
    const ReplyShape read{1, 0x03, 4, -1, -1};
    const ReplyShape write{1, 0x10, -1, 0x100A, 2};
    // Exceptions and frames that are damaged or contradict themselves give the default shape, not
    // a partly filled one. replace(7, 1, "9") changes the first data digit and leaves the LRC,
    // which then no longer fits.
    const struct {
        const char *name;
        QByteArray frame;
        ReplyShape shape;
    } cases[] = {
        {"a read reply", Frame({0x01, 0x03, 0x04, 0, 1, 0, 2}), read},
        {"a write reply", Frame({0x01, 0x10, 0x10, 0x0A, 0x00, 0x02}), write},
        {"an exception", Frame({0x01, 0x83, 0x02}), ReplyShape()},
        {"a byte count that is not its data's", Frame({0x01, 0x03, 0x04, 0, 1}), ReplyShape()},
        {"a bad LRC", Frame({0x01, 0x03, 0x04, 0, 1, 0, 2}).replace(7, 1, "9"), ReplyShape()},
        {"no frame", QByteArray(":\r\n"), ReplyShape()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShapeOfReply(c.frame), c.shape);
    }
    // The shape foretold from a request must equal the one read from its reply, or no answer would
    // be matched: 2 registers give 4 data bytes. For a write, the request's own byte count and
    // data are left out, as the reply has neither.
    EXPECT_EQ(ShapeOfAnswer(ReadRegisters(0x1000, 2)), read);
    EXPECT_EQ(ShapeOfAnswer(Frame({0x01, 0x10, 0x10, 0x0A, 0x00, 0x02, 0x04, 0, 1, 0, 2})), write);
}

} // namespace
} // namespace dvphost
