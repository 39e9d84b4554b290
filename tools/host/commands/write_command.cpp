// dvp-host write: SetRegisterData in WriteModeQueued, one variable at a time;
// a variable is written once the driver has nothing left to send and no
// job of it was given up. A write whose confirmation never came may have
// been taken: a once-read of it says what the PLC holds.
#include "tools/host/commands/image_fetch.h"
#include "tools/host/presentation/output.h"
#include "tools/host/commands/session.h"
#include "tools/host/presentation/status_text.h"

#include <chrono>
#include <thread>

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
            MarkWriteFailed(report, exchange.status, exchange.fault);
            return report;
        }
        answered = answered || IsAccepted(exchange.status);
    }
}

// A once-read of the elements written, served like any job of the line;
// empty with the failure's words when it was not answered.
QVector<qint64> ReadOnce(Session &session, const Variable &variable, ReplyFault &fault,
                         QString &failure)
{
    VarRequest once{};
    once.hostRef = session.nextHostRef++;
    once.requestTag = session.info.RequestTag;
    once.deviceType = variable.deviceType;
    once.station = variable.station;
    once.addressText = AddressText(variable);
    once.count = TransferCount(variable);
    if (session.api.addListOnceReadVar(&once, AddMerged) == 0) {
        failure = QStringLiteral("refused by the driver");
        return {};
    }
    const unsigned long long epoch = session.loop.announceWork();
    bool accepted = false;
    failure = QStringLiteral("no result from the driver");
    for (;;) {
        CommEvent event;
        if (!TakeEvent(session.loop, event))
            continue;
        if (event.kind == CommEvent::Idle && event.workEpoch >= epoch)
            break;
        if (event.kind == CommEvent::LinkLost) {
            session.linkLoss = event.error;
            failure = QStringLiteral("link lost: ") + event.error;
            return {};
        }
        const Exchange &exchange = event.exchange;
        if (event.kind != CommEvent::Exchanged || exchange.hostRef != once.hostRef)
            continue;
        if (exchange.notified && exchange.notifiedHostRef == once.hostRef)
            accepted = exchange.notifiedOutcome == OnceReadAccepted;
        if (IsFailure(exchange.status)) {
            fault = exchange.fault;
            failure = DescribeFailure(exchange.status, exchange.fault);
        }
    }
    // The accepted reply went into the image, over what the write put there.
    return accepted ? FetchValues(session.api, variable, session.style.values.wordOrder)
                    : QVector<qint64>();
}

// The write's silence took its station off scan, where a read is answered
// at once as unanswered: the read waits for the station's next probe, which
// it then is, so that it is made once the station may answer again.
constexpr int kReadBackProbes = 1;
constexpr int kProbeMarginMs = 50;

QVector<qint64> ReadBack(Session &session, const Variable &variable, QString &failure)
{
    for (int attempt = 0;; ++attempt) {
        ReplyFault fault;
        const QVector<qint64> values = ReadOnce(session, variable, fault, failure);
        if (!values.isEmpty() || fault.kind != ReplyFault::Offline || attempt == kReadBackProbes)
            return values;
        // A little after the probe's time: the line reckons it on a clock of its own.
        const qint64 untilProbeMs =
            QDateTime::currentDateTime().msecsTo(fault.nextProbe) + kProbeMarginMs;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(qBound(qint64(0), untilProbeMs, qint64(30000))));
    }
}

int WriteStatus(const VariableReport &report)
{
    if (report.outcome == VariableReport::Values || ReadBackConfirms(report))
        return kExitOk;
    return report.outcome == VariableReport::Unknown ? kExitOutcomeUnknown : kExitExchangeFailed;
}

} // namespace

int RunWrite(Session &session)
{
    int status = kExitOk;
    for (const WriteItem &item : session.options.writes) {
        VariableReport report = WriteOnce(session, item);
        if (report.outcome == VariableReport::Unknown)
            report.readBack = ReadBack(session, report.variable, report.readBackFailure);
        report.time = QDateTime::currentDateTime();
        // A failure says more than an unknown outcome: the worst one stands.
        const int itemStatus = WriteStatus(report);
        if (itemStatus == kExitExchangeFailed || status == kExitOk)
            status = itemStatus;
        if (session.options.json)
            PrintJson(WriteJson(report, session.style));
        else
            PrintLines(WriteLines(report, session.style));
    }
    return status;
}

} // namespace dvphost
