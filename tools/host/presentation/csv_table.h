// --csv: a header row, then one row per read or poll pass: the time it ended,
// the time it started, its status (ok, partial, link lost), then one column
// per element of every variable, empty where it was not read.
#pragma once

#include "tools/host/presentation/report.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace dvphost {

QString CsvHeader(const QList<VariableReport> &reports, const ReportStyle &style);
QString CsvRow(const QDateTime &started, const QDateTime &ended,
               const QList<VariableReport> &reports, const ReportStyle &style);
QString CsvRow(const PassReport &pass, const ReportStyle &style);
// ok: every variable read; link lost: one failed with the link; partial otherwise.
QString RowStatus(const QList<VariableReport> &reports);

} // namespace dvphost
