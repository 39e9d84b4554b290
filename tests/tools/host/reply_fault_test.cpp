#include "tools/host/line/link_backoff.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/presentation/status_text.h"

#include "host_frames.h"

#include <QFile>

#include <gtest/gtest.h>

namespace dvphost {
namespace {

using test::Frame;

// The frame entry of the driver's read of D0 and D1 from station 1.
ComFrame ReadD0Two()
{
    ComFrame frame{};
    frame.frame = Frame({0x01, 0x03, 0x10, 0x00, 0x00, 0x02});
    frame.sendLength = int(frame.frame.size());
    frame.replyLength = 19;
    frame.dataOffset = 7;
    frame.dataLength = 8;
    frame.request.station = 1;
    frame.request.accessKind = AccessRead;
    return frame;
}

TEST(ReplyFaultTest, NamesWhatIsWrongWithTheReplyToItsRequest)
{
    const QByteArray good = Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C});
    QByteArray badLrc = good;
    badLrc[good.size() - 3] = badLrc.at(good.size() - 3) == '0' ? '1' : '0';
    const struct {
        const char *name;
        QByteArray reply;
        ReplyFault::Kind kind;
        const char *words;
    } cases[] = {
        {"nothing", QByteArray(), ReplyFault::NoReply, "no reply"},
        {"sound", good, ReplyFault::None, ""},
        {"cut short", good.left(9), ReplyFault::Incomplete, "incomplete reply"},
        {"cut at a digit pair", good.left(11), ReplyFault::Incomplete, "incomplete reply"},
        {"bad checksum", badLrc, ReplyFault::BadChecksum, "bad checksum"},
        {"lower-case LRC", good.left(15) + good.mid(15).toLower(), ReplyFault::BadChecksum,
         "bad checksum"},
        {"lower-case data", good.left(15).toLower() + good.mid(15), ReplyFault::None, ""},
        {"not hex", QByteArray(":01G30400000000F7\r\n"), ReplyFault::Garbled, "garbled reply"},
        {"NUL bytes", QByteArray(19, '\0'), ReplyFault::Garbled, "garbled reply"},
        {"zeros without LF", ':' + QByteArray(18, '0'), ReplyFault::NoCrLf,
         "reply ends without CR LF"},
        {"other station", Frame({0x03, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::ForeignStation, "reply from station 3"},
        {"other station's exception", Frame({0x03, 0x83, 0x02}), ReplyFault::ForeignStation,
         "reply from station 3"},
        {"exception 02", Frame({0x01, 0x83, 0x02}), ReplyFault::PlcException,
         "PLC exception 02 (illegal data address)"},
        {"exception 04", Frame({0x01, 0x83, 0x04}), ReplyFault::PlcException,
         "PLC exception 04 (device failure)"},
        {"exception 0B", Frame({0x01, 0x83, 0x0B}), ReplyFault::PlcException,
         "PLC exception 0B (gateway target failed to respond)"},
        {"unnamed exception", Frame({0x01, 0x83, 0x7F}), ReplyFault::PlcException,
         "PLC exception 7F (unknown)"},
        {"LF alone", Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}, "\n"), ReplyFault::NoCrLf,
         "reply ends without CR LF"},
        {"CR alone", Frame({0x01, 0x03, 0x04, 0x00, 0x0B, 0x00, 0x0C}, "\r"), ReplyFault::NoCrLf,
         "reply ends without CR LF"},
        {"exception to another function", Frame({0x01, 0x84, 0x02}), ReplyFault::WrongFunction,
         "wrong function 84"},
        {"function 04 for 03", Frame({0x01, 0x04, 0x04, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongFunction, "wrong function 04"},
        {"byte count above the data", Frame({0x01, 0x03, 0x06, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongByteCount, "wrong byte count"},
        {"byte count below the data", Frame({0x01, 0x03, 0x02, 0x00, 0x0B, 0x00, 0x0C}),
         ReplyFault::WrongByteCount, "wrong byte count"},
        {"fewer words than asked", Frame({0x01, 0x03, 0x02, 0x00, 0x0B}),
         ReplyFault::WrongByteCount, "wrong byte count"},
        {"no byte count", Frame({0x01, 0x03}), ReplyFault::WrongByteCount, "wrong byte count"},
        {"the request itself", ReadD0Two().frame, ReplyFault::EchoOfRequest, "echo of the request"},
    };
    const ComFrame asked = ReadD0Two();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ReplyFault fault = ClassifyReply(asked, dvp::FrameVariant::Ascii, c.reply);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(FaultWords(fault), QLatin1String(c.words));
    }
}

TEST(ReplyFaultTest, EachKindHasItsWordsKeyAndMark)
{
    ReplyFault foreign;
    foreign.kind = ReplyFault::ForeignStation;
    foreign.station = 3;
    ReplyFault function;
    function.kind = ReplyFault::WrongFunction;
    function.function = 0x84;
    ReplyFault exception;
    exception.kind = ReplyFault::PlcException;
    exception.exception = 0x0A;
    ReplyFault lost;
    lost.kind = ReplyFault::LinkLost;
    lost.reason = QStringLiteral("The connection was closed");
    ReplyFault late;
    late.kind = ReplyFault::LateReply;
    late.lateMs = 1320;
    late.timeoutMs = 1000;
    const auto plain = [](ReplyFault::Kind kind) {
        ReplyFault fault;
        fault.kind = kind;
        return fault;
    };
    const struct {
        ReplyFault fault;
        const char *words;
        const char *key;
        const char *mark;
    } cases[] = {
        {plain(ReplyFault::None), "", "", "failed"},
        {plain(ReplyFault::NoReply), "no reply", "no-reply", "no reply"},
        {plain(ReplyFault::Incomplete), "incomplete reply", "incomplete", "cut short"},
        {plain(ReplyFault::Garbled), "garbled reply", "garbled", "garbled"},
        {plain(ReplyFault::NoCrLf), "reply ends without CR LF", "no-cr-lf", "no CR LF"},
        {plain(ReplyFault::BadChecksum), "bad checksum", "bad-checksum", "checksum"},
        {foreign, "reply from station 3", "foreign-station", "station"},
        {exception, "PLC exception 0A (gateway path unavailable)", "plc-exception", "exception"},
        {function, "wrong function 84", "wrong-function", "function"},
        {plain(ReplyFault::WrongByteCount), "wrong byte count", "wrong-byte-count", "bytes"},
        {plain(ReplyFault::WrongLength), "wrong length", "wrong-length", "length"},
        {plain(ReplyFault::EchoOfRequest), "echo of the request", "echo", "echo"},
        {plain(ReplyFault::WriteOtherAddress), "write reply for another address",
         "write-other-address", "write reply"},
        {plain(ReplyFault::WriteOtherQuantity), "write reply for another quantity",
         "write-other-quantity", "write reply"},
        {plain(ReplyFault::WriteOtherValue), "write reply for another value", "write-other-value",
         "write reply"},
        {plain(ReplyFault::UncheckedRequest), "reply to a request that no reply answers",
         "unchecked-request", "request"},
        {lost, "link lost: The connection was closed", "link-lost", "link lost"},
        {plain(ReplyFault::Offline), "offline (no reply)", "offline", "offline"},
        {late, "late reply (1.3 s after the request; --timeout 1000)", "late-reply", "late reply"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FaultWords(c.fault), QLatin1String(c.words));
        EXPECT_EQ(FaultKey(c.fault.kind), QLatin1String(c.key));
        EXPECT_EQ(FaultMark(c.fault.kind), QLatin1String(c.mark));
    }
}

#ifdef DVP_SOURCE_DIR
QString SourceText(const char *path)
{
    QFile file(QStringLiteral(DVP_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

// The README and dvp-host(1) list the JSON keys by hand: a kind added to the
// table is added to both.
TEST(ReplyFaultTest, TheReadmeAndTheManualPageNameEveryJsonKey)
{
    const QString readme = SourceText("README.md");
    const QString page = SourceText("man/dvp-host.h2m");
    ASSERT_FALSE(readme.isEmpty());
    ASSERT_FALSE(page.isEmpty());
    for (int kind = ReplyFault::None + 1; kind < kFaultKinds; ++kind) {
        const QString key = FaultKey(ReplyFault::Kind(kind));
        EXPECT_TRUE(readme.contains('`' + key + '`')) << key.toStdString();
        const QString manKey = QString(key).replace('-', QStringLiteral("\\-"));
        EXPECT_TRUE(page.contains(QStringLiteral("\\fB") + manKey + QStringLiteral("\\fP")))
            << key.toStdString();
    }
}
#endif

// What --help says of the exceptions that end a job, from their table.
TEST(ReplyFaultTest, NamesTheExceptionsThatEndAJob)
{
    EXPECT_EQ(FinalExceptionCodes(), QStringLiteral("01, 02, 03, 0A or 0B"));
}

TEST(ReplyFaultTest, FailuresReadAsTheFaultWithTheDriversCode)
{
    ReplyFault foreign;
    foreign.kind = ReplyFault::ForeignStation;
    foreign.station = 3;
    EXPECT_EQ(DescribeFailure(11, foreign), QStringLiteral("reply from station 3 (11)"));
    EXPECT_EQ(DescribeFailure(41, ReplyFault()), QStringLiteral("no reply (41)"));
    ReplyFault late;
    late.kind = ReplyFault::LateReply;
    late.lateMs = 1320;
    late.timeoutMs = 1000;
    EXPECT_EQ(DescribeFailure(41, late),
              QStringLiteral("late reply (1.3 s after the request; --timeout 1000) (41)"));
    ReplyFault lost;
    lost.kind = ReplyFault::LinkLost;
    lost.reason = QStringLiteral("The connection was closed");
    EXPECT_EQ(DescribeFailure(0, lost), QStringLiteral("link lost: The connection was closed"));
}

TEST(LinkBackoffTest, WaitsAQuarterSecondDoublingUpToOne)
{
    const int expected[] = {250, 500, 1000, 1000};
    for (int attempt = 0; attempt < 4; ++attempt)
        EXPECT_EQ(ReconnectDelayMs(attempt), expected[attempt]) << attempt;
    EXPECT_EQ(ReconnectDelayMs(1000), 1000);
}

} // namespace
} // namespace dvphost
