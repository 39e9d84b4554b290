// dvp-host read: one once-read per variable, waited for one at a time so
// that a failure, which makes the driver drop the queued once-reads, costs
// only the variable that failed.
#include "tools/host/csv_table.h"
#include "tools/host/image_fetch.h"
#include "tools/host/output.h"
#include "tools/host/session.h"
#include "tools/host/status_text.h"

namespace dvphost {

namespace {

void FailWith(VariableReport &report, int status, const QString &words)
{
    report.outcome = VariableReport::Failed;
    report.status = status;
    report.failure = words;
}

void MarkGivenUp(VariableReport &report, const Exchange &done)
{
    if (IsFailure(done.status))
        MarkFailed(report, done.status, done.fault);
    else
        FailWith(report, done.status, QStringLiteral("given up"));
}

VariableReport ReadOnce(Session &session, const Variable &variable)
{
    VariableReport report;
    report.variable = variable;
    if (!session.linkLoss.isEmpty()) {
        MarkLinkLost(report, session.linkLoss);
        return report;
    }
    VarRequest request{};
    request.hostRef = session.nextHostRef++;
    request.accessKind = AccessRead;
    request.variantFlag = session.info.FrameVariant;
    request.requestTag = session.info.RequestTag;
    request.nameText = VariableName(variable);
    request.addressText = AddressText(variable);
    request.deviceType = variable.deviceType;
    request.station = variable.station;
    request.count = TransferCount(variable);
    const int hostRef = request.hostRef;
    if (session.api.addListOnceReadVar(&request, AddMerged) == 0) {
        FailWith(report, -1, QStringLiteral("refused by the driver"));
        return report;
    }
    const unsigned long long epoch = session.loop.announceWork();
    for (;;) {
        CommEvent event;
        if (!session.loop.events().pop(event, kEventWaitMs))
            continue;
        if (event.kind == CommEvent::Idle && event.workEpoch >= epoch) {
            FailWith(report, -1, QStringLiteral("no result from the driver"));
            return report;
        }
        if (event.kind == CommEvent::LinkLost) {
            session.linkLoss = event.error;
            MarkLinkLost(report, event.error);
            return report;
        }
        if (event.kind != CommEvent::Exchanged)
            continue;
        const Exchange &done = event.exchange;
        if (done.notified && done.notifiedHostRef == hostRef) {
            if (done.notifiedOutcome == OnceReadAccepted) {
                report.outcome = VariableReport::Values;
                report.values = FetchValues(session.api, variable, session.style.values.wordOrder);
            } else {
                MarkGivenUp(report, done);
            }
            return report;
        }
        // The result record of the job given up tells as well.
        if (IsFailure(done.status) && done.hostRef == hostRef) {
            MarkGivenUp(report, done);
            return report;
        }
    }
}

} // namespace

int RunRead(Session &session)
{
    int status = kExitOk;
    QList<VariableReport> reports; // --csv prints them in one row at the end
    for (const Variable &variable : session.options.variables) {
        VariableReport report = ReadOnce(session, variable);
        report.time = QDateTime::currentDateTime();
        if (report.outcome != VariableReport::Values)
            status = kExitExchangeFailed;
        bool outputOpen = true;
        if (session.options.csv)
            reports.append(report);
        else if (session.options.json)
            outputOpen = PrintJson(ReadJson(report, session.style));
        else
            outputOpen = PrintLines(ReadLines(report, session.style));
        // A reader that closed the output (| head) has seen what it wanted.
        if (!outputOpen)
            return kExitOk;
    }
    if (session.options.csv
        && !PrintLines({CsvHeader(reports, session.style),
                        CsvRow(reports.constLast().time, reports, session.style)}))
        return kExitOk;
    return status;
}

} // namespace dvphost
