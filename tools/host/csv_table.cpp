#include "tools/host/csv_table.h"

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
    QStringList fields{QStringLiteral("time")};
    for (const VariableReport &report : reports) {
        for (int i = 0; i < report.variable.count; ++i)
            fields.append(Field(ElementLabel(report, i, style)));
    }
    return fields.join(QLatin1Char(','));
}

QString CsvRow(const QDateTime &time, const QList<VariableReport> &reports,
               const ReportStyle &style)
{
    QStringList fields{TimeText(time)};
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
