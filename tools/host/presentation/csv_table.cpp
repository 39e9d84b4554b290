#include "tools/host/presentation/csv_table.h"

#include <QStringList>

namespace dvphost {

namespace {

// Quoted only when it must be, as spreadsheets write it.
QString Field(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString CsvHeader(const QList<VariableReport> &reports, const ReportStyle &style)
{
    QStringList fields{QStringLiteral("time"), QStringLiteral("started"), QStringLiteral("status")};
    for (const VariableReport &report : reports) {
        for (int i = 0; i < report.variable.count; ++i)
            fields.append(Field(ElementLabel(report, i, style)));
    }
    return fields.join(QLatin1Char(','));
}

QString RowStatus(const QList<VariableReport> &reports)
{
    bool all = true;
    for (const VariableReport &report : reports) {
        if (report.outcome == VariableReport::Failed && report.fault.kind == ReplyFault::LinkLost)
            return QStringLiteral("link lost");
        all = all && report.outcome == VariableReport::Values;
    }
    return all ? QStringLiteral("ok") : QStringLiteral("partial");
}

QString CsvRow(const PassReport &pass, const ReportStyle &style)
{
    return CsvRow(pass.started, pass.time, pass.variables, style);
}

QString CsvRow(const QDateTime &started, const QDateTime &ended,
               const QList<VariableReport> &reports, const ReportStyle &style)
{
    QStringList fields{TimeText(ended), started.isValid() ? TimeText(started) : QString(),
                       RowStatus(reports)};
    for (const VariableReport &report : reports) {
        const bool read = report.outcome == VariableReport::Values;
        for (int i = 0; i < report.variable.count; ++i) {
            fields.append(read && i < int(report.values.size()) ? Field(
                              FormatValue(report.variable, report.values.at(i), style.values))
                                                                : QString());
        }
    }
    return fields.join(QLatin1Char(','));
}

} // namespace dvphost
