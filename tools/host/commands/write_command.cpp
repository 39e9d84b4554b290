// dvp-host write: SetRegisterData in WriteModeQueued, one variable at a time;
// a variable is written once the driver has nothing left to send and no
// job of it was given up.
#include "tools/host/presentation/output.h"
#include "tools/host/commands/session.h"
#include "tools/host/presentation/status_text.h"

namespace dvphost {

namespace {

VariableReport WriteOnce(Session &session, const WriteItem &item)
{
    const Variable &variable = item.variable;
    VariableReport report;
    report.variable = variable;
    report.values = item.values;
    if (!session.linkLoss.isEmpty()) {
        MarkLinkLost(report, session.linkLoss);
        return report;
    }
    QString name = VariableName(variable);
    QString address = AddressText(variable);
    QByteArray bytes = EncodeValues(variable, item.values, session.style.values.wordOrder);
    const int hostRef = session.nextHostRef++;
    if (session.api.setRegisterData(name, variable.deviceType, address, variable.station, bytes,
                                    TransferCount(variable), 0, hostRef)
        == 0) {
        report.outcome = VariableReport::Failed;
        report.failure = QStringLiteral("refused by the driver");
        return report;
    }
    const unsigned long long epoch = session.loop.announceWork();
    bool answered = false;
    for (;;) {
        CommEvent event;
        if (!TakeEvent(session.loop, event))
            continue;
        if (event.kind == CommEvent::Idle && event.workEpoch >= epoch) {
            if (answered) {
                report.outcome = VariableReport::Values;
            } else {
                report.outcome = VariableReport::Failed;
                report.failure = QStringLiteral("no result from the driver");
            }
            return report;
        }
        if (event.kind == CommEvent::LinkLost) {
            session.linkLoss = event.error;
            MarkLinkLost(report, event.error);
            return report;
        }
        const Exchange &exchange = event.exchange;
        if (event.kind != CommEvent::Exchanged || exchange.hostRef != hostRef
            || exchange.accessKind != AccessWrite)
            continue;
        if (IsFailure(exchange.status)) {
            // The driver drops the rest of this write with the failed job.
            MarkFailed(report, exchange.status, exchange.fault);
            return report;
        }
        answered = answered || IsAccepted(exchange.status);
    }
}

} // namespace

int RunWrite(Session &session)
{
    int status = kExitOk;
    for (const WriteItem &item : session.options.writes) {
        VariableReport report = WriteOnce(session, item);
        report.time = QDateTime::currentDateTime();
        if (report.outcome != VariableReport::Values)
            status = kExitExchangeFailed;
        if (session.options.json)
            PrintJson(WriteJson(report, session.style));
        else
            PrintLines(WriteLines(report, session.style));
    }
    return status;
}

} // namespace dvphost
