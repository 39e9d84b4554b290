#include "tools/host/report.h"

#include <QJsonArray>

namespace dvphost {

namespace {

int StationOf(const VariableReport &report, const ReportStyle &style)
{
    return style.multiStation ? report.variable.station : -1;
}

QString NameOf(const VariableReport &report, const ReportStyle &style)
{
    return VariableName(report.variable, StationOf(report, style));
}

QString OutcomeWords(const VariableReport &report)
{
    return report.outcome == VariableReport::NotReadYet ? QStringLiteral("not read yet")
                                                        : QStringLiteral("failed: ") + report.failure;
}

QJsonObject VariableJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object;
    object.insert("variable", NameOf(report, style));
    object.insert("ok", report.outcome == VariableReport::Values);
    if (report.outcome == VariableReport::Values) {
        QJsonArray values;
        for (int i = 0; i < int(report.values.size()); ++i) {
            QJsonObject element;
            element.insert("name", ElementName(report.variable, i, StationOf(report, style)));
            element.insert("value", double(report.values.at(i)));
            values.append(element);
        }
        object.insert("values", values);
    } else if (report.outcome == VariableReport::Failed) {
        object.insert("status", report.status);
        object.insert("error", report.failure);
    } else {
        object.insert("error", OutcomeWords(report));
    }
    return object;
}

} // namespace

QStringList ReadLines(const VariableReport &report, const ReportStyle &style)
{
    if (report.outcome != VariableReport::Values)
        return {NameOf(report, style) + QLatin1Char(' ') + OutcomeWords(report)};
    QStringList lines;
    for (int i = 0; i < int(report.values.size()); ++i) {
        lines.append(ElementName(report.variable, i, StationOf(report, style))
                     + QStringLiteral(" = ")
                     + FormatValue(report.variable.deviceType, report.values.at(i), style.values));
    }
    return lines;
}

QString WriteLine(const VariableReport &report, const ReportStyle &style)
{
    return NameOf(report, style) + QLatin1Char(' ')
           + (report.outcome == VariableReport::Values ? QStringLiteral("ok")
                                                       : OutcomeWords(report));
}

QStringList PassLines(const PassReport &pass, const ReportStyle &style)
{
    QStringList lines{QString("pass %1  scan %2 ms  good %3  failed %4")
                          .arg(pass.pass)
                          .arg(pass.scanMs)
                          .arg(pass.goodExchanges)
                          .arg(pass.failedExchanges)};
    for (const VariableReport &report : pass.variables)
        lines.append(ReadLines(report, style));
    return lines;
}

QJsonObject ReadJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object = VariableJson(report, style);
    object.insert("command", QStringLiteral("read"));
    return object;
}

QJsonObject WriteJson(const VariableReport &report, const ReportStyle &style)
{
    QJsonObject object = VariableJson(report, style);
    object.insert("command", QStringLiteral("write"));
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
    object.insert("scanMs", double(pass.scanMs));
    object.insert("good", double(pass.goodExchanges));
    object.insert("failed", double(pass.failedExchanges));
    object.insert("variables", variables);
    return object;
}

} // namespace dvphost
