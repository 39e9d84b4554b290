/*
 * Turns the result of a read, a write or a whole poll pass into text lines and JSON bytes, and a
 * driver code with its fault into a failed report. The marking functions come first in time: they
 * fill in outcome, status, fault and words, and the printers later work from those fields alone.
 * The outcome picks the branch in both forms: values, a failure, or a write in doubt with its
 * read-back. Text and JSON share the helpers for stations and outcome words, so both name a
 * station under the same condition. No state is kept between calls.
 */
#include "tools/host/presentation/report.h"

#include "tools/host/presentation/json_text.h"
#include "tools/host/presentation/status_text.h"

namespace dvphost {

namespace {

// The -1 stands for a name without a station, so a poll of a single station prints plain
// addresses.
int StationOf(const VariableReport &report, const ReportStyle &style)
{
    return style.multiStation ? report.variable.station : -1;
}

// Names the variable as a whole, for lines that have no element values to show; ElementLabel names
// the single elements.
QString NameOf(const VariableReport &report, const ReportStyle &style)
{
    return report.variable.label.isEmpty() ? VariableName(report.variable, StationOf(report, style))
                                           : report.variable.label;
}

void InsertTime(JsonObjectText &object, const QDateTime &time)
{
    // An invalid time leaves the key out of the object altogether.
    if (time.isValid())
        object.add("time", TimeText(time));
}

QString OutcomeWords(const VariableReport &report)
{
    // A report not read yet has no failure text, so it must leave before the words are built from
    // it.
    if (report.outcome == VariableReport::NotReadYet)
        return QStringLiteral("not read yet");
    QString words = QStringLiteral("failed: ") + report.failure;
    const ReplyFault &fault = report.fault;
    // The probe time is put in local time for people; InsertFault gives the same moment in UTC for
    // scripts.
    if (fault.kind == ReplyFault::Offline && fault.nextProbe.isValid())
        words += QStringLiteral(", next probe at ")
            + fault.nextProbe.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    return words;
}

QString ValuesText(const VariableReport &report, const QVector<qint64> &values,
                   const ReportStyle &style)
{
    QStringList texts;
    for (const qint64 value : values)
        texts.append(FormatValue(report.variable, value, style.values));
    return texts.join(QLatin1Char(','));
}

QString ReadBackWords(const VariableReport &report, const ReportStyle &style)
{
    // An empty readBack is the sign that the read-back itself failed, and readBackFailure then
    // says why.
    if (report.readBack.isEmpty())
        return QStringLiteral("reading it back failed: ") + report.readBackFailure;
    // Values that differ from the written ones are printed without a remark: 3 written and 5 found
    // gives "it reads back 5", while 3 found adds ", as written".
    return QStringLiteral("it reads back ") + ValuesText(report, report.readBack, style)
        + (ReadBackConfirms(report) ? QStringLiteral(", as written") : QString());
}

// Stale counts as having values, so an older value is still printed, and the callers add the stale
// mark themselves.
bool HasValues(const VariableReport &report)
{
    return report.outcome == VariableReport::Values || report.outcome == VariableReport::Stale;
}

void InsertFault(const ReplyFault &fault, JsonObjectText &object)
{
    if (fault.kind == ReplyFault::None)
        return;
    // The further keys depend on the kind, so a script has to look at "fault" before it expects
    // "exception", "replyStation" or "nextProbe".
    object.add("fault", FaultKey(fault.kind));
    if (fault.kind == ReplyFault::PlcException)
        object.add("exception", fault.exception);
    if (fault.kind == ReplyFault::ForeignStation)
        object.add("replyStation", fault.station);
    if (fault.kind == ReplyFault::Offline && fault.nextProbe.isValid())
        object.add("nextProbe", TimeText(fault.nextProbe));
}

void AddValues(const VariableReport &report, const ReportStyle &style, JsonArrayText &values)
{
    for (int i = 0; i < int(report.values.size()); ++i) {
        values.addObject([&](JsonObjectText &element) {
            // Elements go by address here even when the variable has a label, since AddVariable
            // writes the label once for the whole variable.
            element.add("name", ElementName(report.variable, i, StationOf(report, style)));
            element.add("value", ValueJson(report.variable, report.values.at(i), style.values));
        });
    }
}

// A write that may have been taken: what its read-back found.
void AddReadBack(const VariableReport &report, const ReportStyle &style, JsonObjectText &object)
{
    object.add("outcome", QStringLiteral("unknown"));
    if (report.readBack.isEmpty()) {
        object.add("readBackError", report.readBackFailure);
        return;
    }
    // AddValues prints report.values, so a copy carries the read-back in that field and gets the
    // same names and formats. ReadBackConfirms below must be given the original: in the copy both
    // lists are equal, and the answer would be true for any read-back.
    VariableReport readBack = report;
    readBack.values = report.readBack;
    object.addArray("readBack", [&](JsonArrayText &values) { AddValues(readBack, style, values); });
    object.add("readBackAsWritten", ReadBackConfirms(report));
}

void AddVariable(const VariableReport &report, const ReportStyle &style, JsonObjectText &object)
{
    object.add("variable", VariableName(report.variable, StationOf(report, style)));
    if (!report.variable.label.isEmpty())
        object.add("label", report.variable.label);
    // Stale values give "ok" false together with "stale" true and a "values" array, so "ok" alone
    // does not tell whether values are present.
    object.add("ok", report.outcome == VariableReport::Values);
    if (report.outcome == VariableReport::Stale)
        object.add("stale", true);
    if (HasValues(report)) {
        object.addArray("values", [&](JsonArrayText &values) { AddValues(report, style, values); });
    } else if (report.outcome == VariableReport::Failed
               || report.outcome == VariableReport::Unknown) {
        object.add("status", report.status);
        object.add("error", report.failure);
        InsertFault(report.fault, object);
    } else {
        // Of the five outcomes just NotReadYet gets here; its status and fault hold no result, so
        // they stay out.
        object.add("error", OutcomeWords(report));
    }
    if (report.outcome == VariableReport::Unknown)
        AddReadBack(report, style, object);
}

// A read's or a write's object.
QByteArray CommandJson(const char *command, const VariableReport &report, const ReportStyle &style)
{
    QByteArray json;
    JsonObjectText object(json);
    AddVariable(report, style, object);
    object.add("command", QString::fromLatin1(command));
    InsertTime(object, report.time);
    // The object has to be closed before json is returned, or the text would lack its end.
    object.close();
    return json;
}

} // namespace

// Leaves report.values as it was. For a write those are the values sent, and ReadBackConfirms
// compares the read-back with them.
void MarkFailed(VariableReport &report, int status, const ReplyFault &fault)
{
    report.outcome = VariableReport::Failed;
    report.status = status;
    report.fault = fault;
    report.failure = DescribeFailure(status, fault);
}

void MarkWriteFailed(VariableReport &report, int status, const ReplyFault &fault)
{
    // MarkFailed sets the outcome to Failed, so it has to run before the outcome is raised to
    // Unknown below.
    MarkFailed(report, status, fault);
    // An exception is the PLC's own refusal, and an offline station was sent nothing. With any
    // other fault, a lost link or a bad checksum for instance, the PLC may have acted on the
    // request.
    const bool refusedOrUnsent =
        fault.kind == ReplyFault::PlcException || fault.kind == ReplyFault::Offline;
    if (!refusedOrUnsent)
        report.outcome = VariableReport::Unknown;
}

bool ReadBackConfirms(const VariableReport &report)
{
    // Compares the bit patterns, not the printed text, and the lengths too: a read-back with fewer
    // elements than were written confirms nothing.
    return report.outcome == VariableReport::Unknown && !report.readBack.isEmpty()
        && report.readBack == report.values;
}

void MarkLinkLost(VariableReport &report, const QString &reason)
{
    ReplyFault fault;
    fault.kind = ReplyFault::LinkLost;
    fault.reason = reason;
    // The -1 does not show in the words, because DescribeFailure leaves out the code of a lost
    // link, but it does appear as "status" in the JSON.
    MarkFailed(report, -1, fault);
}

QString TimeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString ElementLabel(const VariableReport &report, int index, const ReportStyle &style)
{
    const QString &label = report.variable.label;
    if (label.isEmpty())
        return ElementName(report.variable, index, StationOf(report, style));
    return report.variable.count == 1 ? label : QString("%1[%2]").arg(label).arg(index);
}

QStringList ReadLines(const VariableReport &report, const ReportStyle &style)
{
    // Without values the whole variable takes one line, however many elements it has.
    if (!HasValues(report))
        return {NameOf(report, style) + QLatin1Char(' ') + OutcomeWords(report)};
    const QString mark =
        report.outcome == VariableReport::Stale ? QStringLiteral(" (stale)") : QString();
    QStringList lines;
    for (int i = 0; i < int(report.values.size()); ++i) {
        lines.append(ElementLabel(report, i, style) + QStringLiteral(" = ")
                     + FormatValue(report.variable, report.values.at(i), style.values) + mark);
    }
    return lines;
}

QStringList WriteLines(const VariableReport &report, const ReportStyle &style)
{
    // Has to be tested before the general failure branch, which would print a write in doubt as
    // plainly failed.
    if (report.outcome == VariableReport::Unknown)
        return {NameOf(report, style) + QStringLiteral(" unknown: ") + report.failure
                + QStringLiteral("; the PLC may have taken it; ") + ReadBackWords(report, style)};
    if (report.outcome != VariableReport::Values)
        return {NameOf(report, style) + QLatin1Char(' ') + OutcomeWords(report)};
    QStringList lines;
    for (int i = 0; i < int(report.values.size()); ++i) {
        // The values of a write report are the ones sent, so " ok" stands beside what was written,
        // not beside something read.
        lines.append(ElementLabel(report, i, style) + QStringLiteral(" = ")
                     + FormatValue(report.variable, report.values.at(i), style.values)
                     + QStringLiteral(" ok"));
    }
    return lines;
}

QString PassCounts(const PassReport &pass)
{
    QString counts = QString("scan %1 ms  good %2  failed %3  off scan %4")
                         .arg(pass.scanMs)
                         .arg(pass.goodExchanges)
                         .arg(pass.failedExchanges)
                         .arg(pass.offScanExchanges);
    if (!pass.linkLoss.isEmpty())
        counts += QStringLiteral("  cut by the link loss");
    return counts;
}

QStringList PassLines(const PassReport &pass, const ReportStyle &style)
{
    QStringList lines{QString("pass %1  %2").arg(pass.pass).arg(PassCounts(pass))};
    for (const VariableReport &report : pass.variables)
        lines.append(ReadLines(report, style));
    return lines;
}

QByteArray ReadJson(const VariableReport &report, const ReportStyle &style)
{
    return CommandJson("read", report, style);
}

QByteArray WriteJson(const VariableReport &report, const ReportStyle &style)
{
    return CommandJson("write", report, style);
}

QByteArray PassJson(const PassReport &pass, const ReportStyle &style)
{
    QByteArray json;
    // An estimate that saves regrowing the buffer: 10 variables reserve 64 + 960 = 1024 bytes.
    // Longer text still fits, since the array grows as needed.
    json.reserve(64 + 96 * pass.variables.size());
    JsonObjectText object(json);
    object.add("command", QStringLiteral("poll"));
    object.add("pass", pass.pass);
    InsertTime(object, pass.time);
    if (pass.started.isValid())
        object.add("started", TimeText(pass.started));
    object.add("scanMs", pass.scanMs);
    object.add("good", pass.goodExchanges);
    object.add("failed", pass.failedExchanges);
    object.add("offScan", pass.offScanExchanges);
    // The key is present just for a pass that a lost link ended, so its absence means the pass was
    // not cut short.
    if (!pass.linkLoss.isEmpty())
        object.add("linkLost", pass.linkLoss);
    object.addArray("variables", [&](JsonArrayText &variables) {
        for (const VariableReport &report : pass.variables) {
            variables.addObject(
                [&](JsonObjectText &variable) { AddVariable(report, style, variable); });
        }
    });
    object.close();
    return json;
}

QString LinkEventLine(const QString &lossReason)
{
    // The empty reason is what selects "link restored", so a caller reporting a loss must pass
    // some text.
    return lossReason.isEmpty() ? QStringLiteral("link restored")
                                : QStringLiteral("link lost: ") + lossReason;
}

QByteArray LinkEventJson(const QString &lossReason, const QDateTime &time)
{
    QByteArray json;
    JsonObjectText object(json);
    // Shares the command "poll" with PassJson; scripts tell the two apart by "event" here and
    // "pass" there.
    object.add("command", QStringLiteral("poll"));
    InsertTime(object, time);
    if (lossReason.isEmpty()) {
        object.add("event", QStringLiteral("link restored"));
    } else {
        object.add("event", QStringLiteral("link lost"));
        object.add("reason", lossReason);
    }
    object.close();
    return json;
}

} // namespace dvphost
