// --csv: a header row, then one row per read or poll pass: the time it ended,
// the time it started, its status (ok, partial with the stations it missed,
// link lost), then one column per element of every variable, empty where it
// was not read.
#pragma once

#include "tools/host/presentation/report.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace dvphost {

QString CsvHeader(const QList<VariableReport> &reports, const ReportStyle &style);
QString CsvRow(const QDateTime &started, const QDateTime &ended,
               const QList<VariableReport> &reports, const ReportStyle &style);
QString CsvRow(const PassReport &pass, const ReportStyle &style);
// ok: every variable read; link lost: one failed with the link; otherwise
// partial with the stations whose variables were not all read, "partial: 2 4".
QString RowStatus(const QList<VariableReport> &reports);

// What comes before the rows on an output that may hold a table already
// (`>> pump.csv`): the header on an empty one; on one whose header is this
// one, the line end its last line may lack; on one of other columns, a
// refusal, since rows under another header would be read as its columns.
struct CsvStart {
    QString refusal; // empty: go on
    QStringList lines;
};
CsvStart PlanCsvStart(const QString &header, const QByteArray &existingFirstLine, bool holdsData,
                      bool endsWithLineEnd);

} // namespace dvphost
