// --csv: a header row, then one row per read or poll pass: the time, then one
// column per element of every variable, empty where it was not read.
#pragma once

#include "tools/host/report.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace dvphost {

QString CsvHeader(const QList<VariableReport> &reports, const ReportStyle &style);
QString CsvRow(const QDateTime &time, const QList<VariableReport> &reports,
               const ReportStyle &style);

} // namespace dvphost
