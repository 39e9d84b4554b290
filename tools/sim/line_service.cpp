#include "tools/sim/line_service.h"

#include "tools/common/frame_log.h"
#include "tools/sim/line_pacing.h"
#include "tools/sim/plc_animation.h"
#include "tools/sim/plc_modbus.h"

#include <QStringList>

namespace dvpsim {

namespace {

// "->", with the faults the reply carries in brackets.
QString ReplyEvent(bool corrupted, qint64 lateUs, int copyAfterMs)
{
    QStringList marks;
    if (corrupted)
        marks.append(QStringLiteral("corrupted"));
    if (lateUs > 0)
        marks.append(QStringLiteral("late by %1 ms").arg(double(lateUs) / 1000, 0, 'f', 1));
    if (copyAfterMs >= 0)
        marks.append(QStringLiteral("copy %1 ms after").arg(copyAfterMs));
    if (marks.isEmpty())
        return QStringLiteral("->");
    return QStringLiteral("-> (%1)").arg(marks.join(QStringLiteral(", ")));
}

} // namespace

LineService::LineService(const SimOptions &options)
    : faults_(options.faults), delayMs_(options.delayMs), lineRate_(options.lineRate),
      log_(options.log)
{
    for (int station : options.stations)
        line_.insert(station, PlcMemory());
    ApplyInitialValues(line_, options.initialValues);
}

Outgoing LineService::respond(const QByteArray &request, const QString &peer)
{
    log(peer, QStringLiteral("<-"), request);
    Outgoing outgoing;
    // The adapter echoes what is on the line, whatever the stations make of it.
    if (faults_.echoes()) {
        outgoing.echo = request;
        log(peer, QStringLiteral("-> (echo)"), request);
    }
    QByteArray reply;
    switch (faults_.nextRequestFault()) {
    case FaultKind::Drop: log(peer, QStringLiteral("request dropped")); return outgoing;
    case FaultKind::Exception: reply = AnswerWithException(line_, request, kDeviceFailure); break;
    case FaultKind::None: reply = Answer(line_, request); break;
    }
    if (reply.isEmpty()) {
        log(peer, QStringLiteral("no reply"));
        return outgoing;
    }
    outgoing.reply = faults_.maybeCorrupt(reply);
    const qint64 lateUs = faults_.lateByUs();
    outgoing.delayUs =
        ReplyDelayUs(delayMs_, lineRate_, int(request.size()), int(outgoing.reply.size())) + lateUs;
    outgoing.copyAfterMs = faults_.copyAfterMs();
    log(peer, ReplyEvent(outgoing.reply != reply, lateUs, outgoing.copyAfterMs), outgoing.reply);
    return outgoing;
}

void LineService::animate(int tick)
{
    for (PlcMemory &memory : line_)
        AdvanceAnimation(memory, tick);
}

void LineService::log(const QString &peer, const QString &event, const QByteArray &frame) const
{
    if (log_)
        dvptools::LogFrame(peer, event, frame);
}

} // namespace dvpsim
