#include "tools/host/report.h"

#include "tools/host/status_text.h"

#include <QJsonArray>

namespace dvphost {

namespace {

int StationOf(const VariableReport &report, const ReportStyle &style)
{
    return style.multiStation ? report.variable.station : -1;
}

QString NameOf(const VariableReport &report, const ReportStyle &style)
{
    return report.variable.label.isEmpty() ? VariableName(report.variable, StationOf(report, style))
                                           : report.variable.label;
}

void InsertTime(QJsonObject &object, const QDateTime &time)
{
    if (time.isValid())
        object.insert("time", TimeText(time));
}

QString OutcomeWords(const VariableReport &report)
{
    if (report.outcome == VariableReport::NotReadYet)
        return QStringLiteral("not read yet");
    QString words = QStringLiteral("failed: ") + report.failure;
    const ReplyFault &fault = report.fault;
    if (fault.kind == ReplyFault::Offline && fault.nextProbe.isValid())
        words += QStringLiteral(", next probe at ")
            + fault.nextProbe.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    return words;
}

bool HasValues(const VariableReport &report)
{
    return report.outcome == VariableReport::Values || report.outcome == VariableReport::Stale;
}

void InsertFault(const ReplyFault &fault, QJsonObject &object)
{
    if (fault.kind == ReplyFault::None)
        return;
    object.insert("fault", FaultKey(fault.kind));
    if (fault.kind == ReplyFault::PlcException)
        object.insert("exception", fault.exception);
    if (fault.kind == ReplyFault::ForeignStation)
        object.insert("replyStation", fault.station);
    if (fault.kind == ReplyFault::Offline && fault.nextProbe.isValid())
        object.insert("nextProbe", TimeText(fault.nextProbe));
}

QJsonObject VariableJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object;
    object.insert("variable", VariableName(report.variable, StationOf(report, style)));
    if (!report.variable.label.isEmpty())
        object.insert("label", report.variable.label);
    object.insert("ok", report.outcome == VariableReport::Values);
    if (report.outcome == VariableReport::Stale)
        object.insert("stale", true);
    if (HasValues(report)) {
        QJsonArray values;
        for (int i = 0; i < int(report.values.size()); ++i) {
            QJsonObject element;
            element.insert("name", ElementName(report.variable, i, StationOf(report, style)));
            element.insert("value", ValueJson(report.variable, report.values.at(i), style.values));
            values.append(element);
        }
        object.insert("values", values);
    } else if (report.outcome == VariableReport::Failed) {
        object.insert("status", report.status);
        object.insert("error", report.failure);
        InsertFault(report.fault, object);
    } else {
        object.insert("error", OutcomeWords(report));
    }
    return object;
}

} // namespace

void MarkFailed(VariableReport &report, int status, const ReplyFault &fault)
{
    report.outcome = VariableReport::Failed;
    report.status = status;
    report.fault = fault;
    report.failure = DescribeFailure(status, fault);
}

void MarkLinkLost(VariableReport &report, const QString &reason)
{
    ReplyFault fault;
    fault.kind = ReplyFault::LinkLost;
    fault.reason = reason;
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

QString WriteLine(const VariableReport &report, const ReportStyle &style)
{
    return NameOf(report, style) + QLatin1Char(' ')
        + (report.outcome == VariableReport::Values ? QStringLiteral("ok") : OutcomeWords(report));
}

QStringList PassLines(const PassReport &pass, const ReportStyle &style)
{
    QString header = QString("pass %1  scan %2 ms  good %3  failed %4  off scan %5")
                         .arg(pass.pass)
                         .arg(pass.scanMs)
                         .arg(pass.goodExchanges)
                         .arg(pass.failedExchanges)
                         .arg(pass.offScanExchanges);
    if (!pass.linkLoss.isEmpty())
        header += QStringLiteral("  cut by the link loss");
    QStringList lines{header};
    for (const VariableReport &report : pass.variables)
        lines.append(ReadLines(report, style));
    return lines;
}

QJsonObject ReadJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object = VariableJson(report, style);
    object.insert("command", QStringLiteral("read"));
    InsertTime(object, report.time);
    return object;
}

QJsonObject WriteJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object = VariableJson(report, style);
    object.insert("command", QStringLiteral("write"));
    InsertTime(object, report.time);
    return object;
}

QJsonObject PassJson(const PassReport &pass, const ReportStyle &style)
{
    QJsonArray variables;
    for (const VariableReport &report : pass.variables)
        variables.append(VariableJson(report, style));
    QJsonObject object;
    object.insert("command", QStringLiteral("poll"));
    object.insert("pass", pass.pass);
    InsertTime(object, pass.time);
    if (pass.started.isValid())
        object.insert("started", TimeText(pass.started));
    object.insert("scanMs", double(pass.scanMs));
    object.insert("good", double(pass.goodExchanges));
    object.insert("failed", double(pass.failedExchanges));
    object.insert("offScan", double(pass.offScanExchanges));
    if (!pass.linkLoss.isEmpty())
        object.insert("linkLost", pass.linkLoss);
    object.insert("variables", variables);
    return object;
}

QString LinkEventLine(const QString &lossReason)
{
    return lossReason.isEmpty() ? QStringLiteral("link restored")
                                : QStringLiteral("link lost: ") + lossReason;
}

QJsonObject LinkEventJson(const QString &lossReason, const QDateTime &time)
{
    QJsonObject object;
    object.insert("command", QStringLiteral("poll"));
    InsertTime(object, time);
    if (lossReason.isEmpty()) {
        object.insert("event", QStringLiteral("link restored"));
    } else {
        object.insert("event", QStringLiteral("link lost"));
        object.insert("reason", lossReason);
    }
    return object;
}

} // namespace dvphost
