/*
 * Checks how variable reports turn into text lines and JSON for reads, writes and whole passes.
 * Small helpers parse a variable's text and set an outcome on a copy of the report, and the line
 * and JSON writers are then compared with exact expected output. Reports for faults, lost links
 * and unconfirmed writes go through the marking functions instead, so that the wording and the
 * outcome they choose are tested along with the formatting. The JSON is parsed back before its
 * fields are looked at, which also pins its exact bytes.
 */
#include "tools/host/presentation/report.h"

#include "dvp_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace dvphost {
namespace {

// Parses text such as "D100:4@9" into a report that has no outcome yet. A failed parse is recorded
// as a test failure but does not stop the test, so the caller still gets a report back.
VariableReport Report(const char *text)
{
    VariableReport report;
    QString error;
    EXPECT_TRUE(ParseVariable(QString::fromLatin1(text), report.variable, error));
    // Text without "@" leaves the station negative. Station 1 takes its place, while "X6:3@2"
    // keeps its 2.
    if (report.variable.station < 0)
        report.variable.station = 1;
    return report;
}

// Works on its own copy, so one parsed report can be reused. The values are raw register or bit
// contents, one per element, and the formatter applies the type: 0xFFFF goes in here even where -1
// is expected out.
VariableReport WithValues(VariableReport report, const QVector<qint64> &values)
{
    report.outcome = VariableReport::Values;
    report.values = values;
    return report;
}

// The object of a JSON line, which must be the very text Qt writes for it.
QJsonObject Parsed(const QByteArray &json)
{
    // Text that does not parse gives an empty object, which is written as {} and so fails the
    // comparison too. Differences in key order, spacing or escaping fail it as well.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(QJsonDocument(object).toJson(QJsonDocument::Compact), json);
    return object;
}

// Sets the failure words directly, with the code already inside them, so these tests depend on the
// formatter alone and not on how MarkFailed words a fault.
VariableReport Failed(VariableReport report, int status, const char *words)
{
    report.outcome = VariableReport::Failed;
    report.status = status;
    report.failure = QString::fromLatin1(words);
    return report;
}

TEST(ReportTest, ReadLinesNameEveryElementAndStationsOnlyInMultiStationMode)
{
    // X inputs are numbered in octal, so three elements from X6 are X6, X7 and X10.
    const VariableReport x = WithValues(Report("X6:3@2"), {1, 0, 1});
    EXPECT_EQ(ReadLines(x, ReportStyle{false, {}}), (QStringList{"X6 = 1", "X7 = 0", "X10 = 1"}));
    EXPECT_EQ(ReadLines(x, ReportStyle{true, {}}),
              (QStringList{"X6@2 = 1", "X7@2 = 0", "X10@2 = 1"}));
    // Hex output is padded to the width of a word: 1234 is 0x4D2 and appears as 0x04D2.
    ValueStyle hex;
    hex.hex = true;
    EXPECT_EQ(ReadLines(WithValues(Report("D100"), {1234}), ReportStyle{false, hex}),
              QStringList{"D100 = 0x04D2"});
}

TEST(ReportTest, FailuresAreOneLinePerVariable)
{
    // A failure concerns the whole variable, so its line carries the text with count and station,
    // "D100:4@9", and not one line for each of the four elements.
    const VariableReport failed = Failed(Report("D100:4@9"), 41, "no reply (41)");
    const ReportStyle multi{true, {}};
    EXPECT_EQ(ReadLines(failed, multi), QStringList{"D100:4@9 failed: no reply (41)"});
    EXPECT_EQ(WriteLines(failed, multi), QStringList{"D100:4@9 failed: no reply (41)"});
    EXPECT_EQ(WriteLines(WithValues(Report("D100:2"), {1, 2}), ReportStyle{}),
              (QStringList{"D100 = 1 ok", "D101 = 2 ok"}));
    // A freshly parsed report has neither values nor a failure, and its line has to say so rather
    // than show an empty or zero value.
    EXPECT_EQ(ReadLines(Report("M0"), ReportStyle{}), QStringList{"M0 not read yet"});
}

TEST(ReportTest, JsonCarriesValuesInElementOrderOrTheCode)
{
    const ReportStyle style{false, {}};
    // The /i16 type makes the raw word 0xFFFF read as -1. The second word, 10, shows that the
    // element name moves on to D10 while the values keep their order.
    const QJsonObject read = Parsed(ReadJson(WithValues(Report("D9:2/i16"), {0xFFFF, 10}), style));
    EXPECT_EQ(read.value("command").toString(), QStringLiteral("read"));
    EXPECT_TRUE(read.value("ok").toBool());
    const QJsonArray values = read.value("values").toArray();
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.at(0).toObject().value("name").toString(), QStringLiteral("D9"));
    EXPECT_EQ(values.at(0).toObject().value("value").toInt(), -1);
    EXPECT_EQ(read.value("variable").toString(), QStringLiteral("D9:2/i16"));
    EXPECT_EQ(values.at(1).toObject().value("name").toString(), QStringLiteral("D10"));

    // The JSON holds the status as a number and the failure words unchanged in a field of their
    // own, so a program reading it need not take the code out of the text.
    const QJsonObject write =
        Parsed(WriteJson(Failed(Report("Y0"), StatusWrongLength + 1, "wrong length (71)"), style));
    EXPECT_EQ(write.value("command").toString(), QStringLiteral("write"));
    EXPECT_FALSE(write.value("ok").toBool());
    EXPECT_EQ(write.value("status").toInt(), StatusWrongLength + 1);
    EXPECT_EQ(write.value("error").toString(), QStringLiteral("wrong length (71)"));

    PassReport pass;
    pass.pass = 3;
    pass.scanMs = 12;
    pass.goodExchanges = 40;
    pass.failedExchanges = 2;
    pass.offScanExchanges = 7;
    // 0x3DCCCCCD is the 32-bit float nearest to 0.1. Widened to a double it would be about
    // 0.1000000015, so the exact comparison with 0.1 below passes only if the formatter goes by
    // the float's short decimal form.
    VariableReport speed = WithValues(Report("D20/f32"), {0x3DCCCCCD}); // 0.1
    // The quotes in the label must be escaped in the JSON and left as they are in the text line,
    // where the label stands in place of the name D20.
    speed.variable.label = QStringLiteral("pump \"speed\"");
    // One good, one failed and one labelled variable, whose order must survive into both the JSON
    // array and the lines.
    pass.variables = {WithValues(Report("M0"), {1}),
                      Failed(Report("D0"), StatusNothingReceived + 1, "no reply (41)"), speed};
    const QJsonObject json = Parsed(PassJson(pass, style));
    EXPECT_EQ(json.value("pass").toInt(), 3);
    EXPECT_EQ(json.value("good").toInt(), 40);
    EXPECT_EQ(json.value("failed").toInt(), 2);
    EXPECT_EQ(json.value("offScan").toInt(), 7);
    const QJsonArray variables = json.value("variables").toArray();
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(variables.at(2).toObject().value("label").toString(), speed.variable.label);
    EXPECT_EQ(variables.at(2).toObject().value("values").toArray().at(0).toObject().value("value"),
              QJsonValue(0.1));
    // The counters come first on one line, followed by the same lines that a plain read of these
    // variables would give.
    EXPECT_EQ(PassLines(pass, style),
              (QStringList{"pass 3  scan 12 ms  good 40  failed 2  off scan 7", "M0 = 1",
                           "D0 failed: no reply (41)", "pump \"speed\" = 0.1"}));
}

TEST(ReportTest, StaleValuesAreMarkedAndNeverOk)
{
    VariableReport stale = WithValues(Report("D0:2"), {111, 112});
    // WithValues has just set the outcome to Values, so Stale has to be set after it. The values
    // stay in the report because the last known ones are still shown.
    stale.outcome = VariableReport::Stale;
    const ReportStyle style{false, {}};
    EXPECT_EQ(ReadLines(stale, style), (QStringList{"D0 = 111 (stale)", "D1 = 112 (stale)"}));
    const QJsonObject json = Parsed(ReadJson(stale, style));
    EXPECT_FALSE(json.value("ok").toBool());
    EXPECT_TRUE(json.value("stale").toBool());
    EXPECT_EQ(json.value("values").toArray().at(1).toObject().value("value").toInt(), 112);
    // A good read leaves the key out altogether instead of writing false.
    EXPECT_FALSE(Parsed(ReadJson(WithValues(Report("D0"), {1}), style)).contains("stale"));
}

TEST(ReportTest, FaultsAndLinkEventsReachTheJson)
{
    // MarkFailed builds the words from the fault: exception 2 gives its two-digit code and its
    // name, and the status follows in brackets. The JSON repeats the kind of fault and the
    // exception as separate fields.
    ReplyFault exception;
    exception.kind = ReplyFault::PlcException;
    exception.exception = 2;
    VariableReport failed = Report("D0");
    MarkFailed(failed, 71, exception);
    const QJsonObject json = Parsed(ReadJson(failed, ReportStyle{}));
    EXPECT_EQ(json.value("error").toString(),
              QStringLiteral("PLC exception 02 (illegal data address) (71)"));
    EXPECT_EQ(json.value("fault").toString(), QStringLiteral("plc-exception"));
    EXPECT_EQ(json.value("exception").toInt(), 2);

    VariableReport lost = Report("D0");
    MarkLinkLost(lost, QStringLiteral("Input/output error"));
    EXPECT_EQ(ReadLines(lost, ReportStyle{}),
              QStringList{"D0 failed: link lost: Input/output error"});
    // The reason decides which event is meant: with one the link was lost, and a null string
    // stands for the link coming back.
    EXPECT_EQ(LinkEventLine(QStringLiteral("Input/output error")),
              QStringLiteral("link lost: Input/output error"));
    EXPECT_EQ(LinkEventLine(QString()), QStringLiteral("link restored"));

    ReplyFault offline;
    offline.kind = ReplyFault::Offline;
    // A fixed UTC time with milliseconds. The JSON must give it in UTC, while the text line shows
    // local time.
    offline.nextProbe = QDateTime(QDate(2026, 5, 4), QTime(12, 30, 1, 250), Qt::UTC);
    VariableReport skipped = Report("D0");
    MarkFailed(skipped, 41, offline);
    // Converted the same way as the expected line needs it, so the test passes in whatever time
    // zone it runs.
    const QString probeTime = offline.nextProbe.toLocalTime().toString("HH:mm:ss.zzz");
    EXPECT_EQ(ReadLines(skipped, ReportStyle{}),
              QStringList{"D0 failed: offline (no reply), next probe at " + probeTime});
    const QJsonObject skippedJson = Parsed(ReadJson(skipped, ReportStyle{}));
    // The probe time is part of the text line but not of the JSON's error words, since it has the
    // nextProbe field there.
    EXPECT_EQ(skippedJson.value("error").toString(), QStringLiteral("offline (no reply)"));
    EXPECT_EQ(skippedJson.value("status").toInt(), 41);
    EXPECT_EQ(skippedJson.value("fault").toString(), QStringLiteral("offline"));
    EXPECT_EQ(skippedJson.value("nextProbe").toString(),
              QStringLiteral("2026-05-04T12:30:01.250Z"));
    // The current time will do, because only the name of the event is compared.
    EXPECT_EQ(Parsed(LinkEventJson(QStringLiteral("x"), QDateTime::currentDateTime()))
                  .value("event")
                  .toString(),
              QStringLiteral("link lost"));
    EXPECT_EQ(
        Parsed(LinkEventJson(QString(), QDateTime::currentDateTime())).value("event").toString(),
        QStringLiteral("link restored"));
}

TEST(ReportTest, AWriteWithoutItsConfirmationIsUnknownAndSaysWhatItReadsBack)
{
    // Pairs each fault with the outcome a failed write must get. Where the request may have
    // reached the PLC the outcome is Unknown, because the value may have been taken although no
    // valid confirmation came back.
    const struct {
        ReplyFault::Kind kind;
        VariableReport::Outcome outcome;
    } cases[] = {
        {ReplyFault::NoReply, VariableReport::Unknown},
        {ReplyFault::LateReply, VariableReport::Unknown},
        {ReplyFault::BadChecksum, VariableReport::Unknown},
        {ReplyFault::Incomplete, VariableReport::Unknown},
        {ReplyFault::WriteOtherValue, VariableReport::Unknown},
        {ReplyFault::PlcException, VariableReport::Failed}, // the PLC said no
        {ReplyFault::Offline, VariableReport::Failed},      // nothing was sent
    };
    for (const auto &c : cases) {
        // Adds the fault's key to a failure message, since the cases share the same expectation
        // line.
        SCOPED_TRACE(FaultKey(c.kind).toStdString());
        VariableReport report = Report("D400");
        ReplyFault fault;
        fault.kind = c.kind;
        MarkWriteFailed(report, StatusNothingReceived + 1, fault);
        EXPECT_EQ(report.outcome, c.outcome);
    }

    VariableReport write = Report("D400:2");
    // For a write these are the values that were sent. They stay in the report after the failure
    // so that the read-back can be compared with them.
    write.values = {1234, 65535};
    ReplyFault noReply;
    noReply.kind = ReplyFault::NoReply;
    MarkWriteFailed(write, StatusNothingReceived + 1, noReply);
    const ReportStyle style;
    // First the case where reading back failed too: the line gives both failures, and without
    // read-back values nothing can be confirmed.
    write.readBackFailure = "no reply (41)";
    EXPECT_EQ(WriteLines(write, style),
              QStringList{"D400:2 unknown: no reply (41); the PLC may have taken it; reading it "
                          "back failed: no reply (41)"});
    QJsonObject object = Parsed(WriteJson(write, style));
    EXPECT_EQ(object.value("outcome").toString(), "unknown");
    EXPECT_FALSE(object.value("ok").toBool());
    EXPECT_EQ(object.value("fault").toString(), "no-reply");
    EXPECT_EQ(object.value("readBackError").toString(), "no reply (41)");
    EXPECT_FALSE(ReadBackConfirms(write));

    // The first word matches and the second does not (0 instead of 65535), so this is no
    // confirmation. The read-back failure set above is still in the report, and the values take
    // precedence over it in the line.
    write.readBack = {1234, 0};
    EXPECT_EQ(WriteLines(write, style),
              QStringList{"D400:2 unknown: no reply (41); the PLC may have taken it; it reads "
                          "back 1234,0"});
    EXPECT_FALSE(ReadBackConfirms(write));
    // Equal in length and content, which is what ReadBackConfirms asks for.
    write.readBack = write.values;
    EXPECT_TRUE(ReadBackConfirms(write));
    EXPECT_TRUE(WriteLines(write, style).first().endsWith("it reads back 1234,65535, as written"));
    object = Parsed(WriteJson(write, style));
    EXPECT_TRUE(object.value("readBackAsWritten").toBool());
    // D400:2 names no type, so the word 0xFFFF comes out as 65535 and not as -1.
    EXPECT_EQ(object.value("readBack").toArray().at(1).toObject().value("value").toInt(), 65535);
}

} // namespace
} // namespace dvphost
