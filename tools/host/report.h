// What dvp-host prints: lines for people, one JSON object per read, write or
// poll pass for scripts. Pure formatting.
#pragma once

#include "tools/host/value_codec.h"
#include "tools/host/plc_variable.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace dvphost {

struct VariableReport {
    enum Outcome { Values, Failed, NotReadYet };

    Variable variable;
    Outcome outcome = NotReadYet;
    QVector<qint64> values; // Values: one per element
    int status = -1;        // Failed: the driver's code, -1 when it gave none
    QString failure;        // Failed: in words, with the code
};

struct PassReport {
    int pass = 0;
    qint64 scanMs = 0;
    qint64 goodExchanges = 0;
    qint64 failedExchanges = 0;
    QList<VariableReport> variables;
};

struct ReportStyle {
    bool multiStation = false; // names carry their station
    ValueStyle values;
};

// "D100 = 1234" per element, or "D100:4 failed: no reply (41)".
QStringList ReadLines(const VariableReport &report, const ReportStyle &style);
// "D100:3 ok", or "D100:3 failed: no reply (41)".
QString WriteLine(const VariableReport &report, const ReportStyle &style);
// A header with the pass number, scan time and exchange counts, then ReadLines.
QStringList PassLines(const PassReport &pass, const ReportStyle &style);

QJsonObject ReadJson(const VariableReport &report, const ReportStyle &style);
QJsonObject WriteJson(const VariableReport &report, const ReportStyle &style);
QJsonObject PassJson(const PassReport &pass, const ReportStyle &style);

} // namespace dvphost
