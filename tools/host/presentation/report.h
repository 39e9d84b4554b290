// What dvp-host prints: lines for people, one JSON object per read, write or
// poll pass for scripts (its compact text, one line). Pure formatting.
#pragma once

#include "tools/host/model/plc_variable.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/model/value_codec.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace dvphost {

struct VariableReport {
    // Stale: values of an earlier pass; this one did not read them.
    // Unknown: a write sent whose confirmation never came (no reply, or one
    // refused): the PLC may have taken it.
    enum Outcome { Values, Stale, Failed, NotReadYet, Unknown };

    Variable variable;
    Outcome outcome = NotReadYet;
    QVector<qint64> values; // Values, Stale: one bit pattern per element
    int status = -1;        // Failed, Unknown: the driver's code, -1 when it gave none
    QString failure;        // Failed, Unknown: in words, with the code
    ReplyFault fault;       // Failed, Unknown: what the host found wrong with the reply
    // Unknown: what a read of the same elements found afterwards, or why it failed.
    QVector<qint64> readBack;
    QString readBackFailure;
    QDateTime time; // when the outcome came
};

// Failed with the driver's code and the fault in words; a lost link has no code.
void MarkFailed(VariableReport &report, int status, const ReplyFault &fault);
void MarkLinkLost(VariableReport &report, const QString &reason);
// A write that failed so: Unknown when the PLC may have taken it (no reply,
// a reply refused), Failed when its exception refused it or nothing was sent.
void MarkWriteFailed(VariableReport &report, int status, const ReplyFault &fault);
// Unknown, and its read-back holds what was written.
bool ReadBackConfirms(const VariableReport &report);

struct PassReport {
    int pass = 0;
    qint64 scanMs = 0;
    // Counted over the whole poll; the off-scan ones went unsent and are
    // not failed exchanges.
    qint64 goodExchanges = 0;
    qint64 failedExchanges = 0;
    qint64 offScanExchanges = 0;
    QList<VariableReport> variables;
    QDateTime started;
    QDateTime time;   // when the pass ended: the time of its row and object
    QString linkLoss; // why the link was lost, when that ended the pass
};

struct ReportStyle {
    bool multiStation = false; // names carry their station
    ValueStyle values;
};

// ISO 8601 in UTC with milliseconds, 2026-05-04T12:30:00.250Z, as JSON and
// CSV carry times.
QString TimeText(const QDateTime &time);
// How output names element index of a variable: its page name (speed, or
// speed[1] of several), else its address (D101, D101@2 in multi-station mode).
QString ElementLabel(const VariableReport &report, int index, const ReportStyle &style);

// "D100 = 1234" per element, "D100 = 1234 (stale)", or "D100:4 failed: no
// reply (41)".
QStringList ReadLines(const VariableReport &report, const ReportStyle &style);
// What went where, "D200 = 3.5 ok" per element, "D100:3 failed: PLC exception
// 02 (illegal data address) (71)", or "D400 unknown: no reply (41); the PLC
// may have taken it; it reads back 1234".
QStringList WriteLines(const VariableReport &report, const ReportStyle &style);
// "scan 12 ms  good 40  failed 2  off scan 7", and "  cut by the link loss"
// for a pass a lost link ended: what every header of a pass says after its number.
QString PassCounts(const PassReport &pass);
// A header with the pass number and PassCounts, then ReadLines.
QStringList PassLines(const PassReport &pass, const ReportStyle &style);

QByteArray ReadJson(const VariableReport &report, const ReportStyle &style);
QByteArray WriteJson(const VariableReport &report, const ReportStyle &style);
QByteArray PassJson(const PassReport &pass, const ReportStyle &style);

// A poll's link events: "link lost: REASON" (an empty reason: restored).
QString LinkEventLine(const QString &lossReason);
QByteArray LinkEventJson(const QString &lossReason, const QDateTime &time);

} // namespace dvphost
