#include "tools/sim/line_service.h"

#include "tools/common/frame_log.h"
#include "tools/sim/line_pacing.h"
#include "tools/sim/plc_animation.h"
#include "tools/sim/plc_modbus.h"

namespace dvpsim {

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
    QByteArray reply;
    switch (faults_.nextRequestFault()) {
    case FaultKind::Drop: log(peer, QStringLiteral("request dropped")); return {};
    case FaultKind::Exception: reply = AnswerWithException(line_, request, kDeviceFailure); break;
    case FaultKind::None: reply = Answer(line_, request); break;
    }
    if (reply.isEmpty()) {
        log(peer, QStringLiteral("no reply"));
        return {};
    }
    const QByteArray sent = faults_.maybeCorrupt(reply);
    log(peer, sent == reply ? QStringLiteral("->") : QStringLiteral("-> (corrupted)"), sent);
    return {sent, ReplyDelayUs(delayMs_, lineRate_, int(request.size()), int(sent.size()))};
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
