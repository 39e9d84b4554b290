#include "tools/host/presentation/csv_table.h"

#include <QStringList>

#include <algorithm>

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
    QList<int> missed;
    for (const VariableReport &report : reports) {
        if (report.outcome == VariableReport::Failed && report.fault.kind == ReplyFault::LinkLost)
            return QStringLiteral("link lost");
        if (report.outcome != VariableReport::Values && !missed.contains(report.variable.station))
            missed.append(report.variable.station);
    }
    if (missed.isEmpty())
        return QStringLiteral("ok");
    std::sort(missed.begin(), missed.end());
    QStringList stations;
    for (const int station : missed)
        stations.append(QString::number(station));
    return QStringLiteral("partial: ") + stations.join(QLatin1Char(' '));
}

CsvStart PlanCsvStart(const QString &header, const QByteArray &existingFirstLine, bool holdsData,
                      bool endsWithLineEnd)
{
    CsvStart start;
    if (!holdsData) {
        start.lines.append(header);
        return start;
    }
    const QString existing = QString::fromUtf8(existingFirstLine).trimmed();
    if (existing != header) {
        const QStringList theirs = existing.split(QLatin1Char(','));
        const QStringList ours = header.split(QLatin1Char(','));
        int column = 0;
        while (column < int(theirs.size()) && column < int(ours.size())
               && theirs.at(column) == ours.at(column))
            ++column;
        start.refusal = QString("the output holds a table of other columns (column %1 is \"%2\" "
                                "there, \"%3\" here): append to a file of the same columns, or "
                                "to a new one")
                            .arg(column + 1)
                            .arg(theirs.value(column), ours.value(column));
        return start;
    }
    // A last line without its line end would take the first row into it.
    if (!endsWithLineEnd)
        start.lines.append(QString());
    return start;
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
