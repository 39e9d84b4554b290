/*
 * Answers Modbus requests by way of the driver's image and its write list. A read is refused,
 * answered at once or parked in waiting_, where communication events and expire judge it again.
 * Writes are cut into pieces and queued in writes_; just the front one is under way, marked by its
 * watch, and followWrite carries it from piece to piece until it leaves the queue. Exchanges also
 * update the line state, the image's ages and the scan time on which the time limits rest. Nothing
 * here is locked, so all calls belong on one thread.
 */
#include "tools/host/serve/serve_gateway.h"

#include "rules/exception_codes.h"
#include "tools/common/frame_log.h"
#include "tools/host/line/reply_fault.h"
#include "tools/host/line/status_codes.h"
#include "tools/host/model/plc_variable.h"
#include "tools/host/serve/element_variable.h"

namespace dvphost {

namespace {

// A read job's block in elements: bit devices come in 8-point groups.
ElementRange BlockOf(const Exchange &exchange)
{
    // A bit device's count of 4 therefore becomes 32 points, in the unit that the coverage and the
    // image work with.
    const int units = ValueWidth(exchange.deviceType) == 1 ? 8 : 1;
    return ElementRange{exchange.deviceType, exchange.start, exchange.count * units};
}

// The client's answer to a write the line gave up: the PLC's own refusal
// of the request as it is, silence as the gateway's target failing, any
// other fault as a device failure.
int WriteFailureCode(const ReplyFault &fault)
{
    // Only the codes from kIllegalFunction to kIllegalDataValue blame the request itself and are
    // passed on; the PLC's other codes reach the client as a device failure.
    if (fault.kind == ReplyFault::PlcException)
        return fault.exception >= kIllegalFunction && fault.exception <= kIllegalDataValue
            ? fault.exception
            : kDeviceFailure;
    switch (ReachOf(fault.kind)) {
    case FaultReach::Unanswered:
    case FaultReach::NotSent: return kGatewayTargetFailed;
    case FaultReach::LinkGone: return kGatewayPathUnavailable;
    case FaultReach::Answered: break;
    }
    return kDeviceFailure;
}

// Why a request was refused before anything was asked of the driver.
QString RefusalWords(int code)
{
    switch (code) {
    case kIllegalFunction: return QStringLiteral("the PLC has no such function");
    case kIllegalDataAddress: return QStringLiteral("the PLC has no such elements");
    default: return QStringLiteral("a quantity, byte count or value out of range");
    }
}

void Log(const QString &peer, const QString &sentence)
{
    dvptools::LogFrame(peer, sentence);
}

} // namespace

// The loop and the clock are held by reference and must outlive the gateway.
ServeGateway::ServeGateway(const DriverApi &api, CommLoop &loop, const GatewaySettings &settings,
                           ReadCoverage coverage, const Clock &clock)
    : api_(api), loop_(loop), settings_(settings), coverage_(std::move(coverage)), clock_(clock)
{
}

qint64 ServeGateway::maxAgeMs() const
{
    if (settings_.maxAgeMs > 0)
        return settings_.maxAgeMs;
    // At a scan time of 200 ms the floor of 1000 ms applies; at 500 ms the limit grows to 1500 ms.
    // Before a scan has been measured scanMs_ is 0, which also leaves the floor.
    return qMax<qint64>(kLeastMaxAgeMs, 3 * scanMs_);
}

qint64 ServeGateway::readWaitMs() const
{
    // The setting is a lower bound: with 1000 ms set and a scan of 800 ms, a read may wait 1600
    // ms, so that a newly learned block has time to come round.
    return qMax<qint64>(settings_.readWaitMs, 2 * scanMs_);
}

void ServeGateway::reply(quint64 id, const QByteArray &pdu)
{
    // Without a sink the answer is dropped, though the caller has already counted it.
    if (answer_)
        answer_(id, pdu);
}

void ServeGateway::refuse(quint64 id, const QString &peer, const ModbusRequest &request, int code,
                          const QString &why)
{
    // Exception answers all pass through here, which keeps this count complete. A refused write is
    // logged even when logging is off.
    ++counts_.exceptions;
    if (settings_.log || request.isWrite)
        Log(peer,
            QString("%1 at 0x%2: exception %3 (%4): %5")
                .arg(FunctionWords(request.function))
                .arg(request.address, 4, 16, QLatin1Char('0'))
                .arg(code, 2, 16, QLatin1Char('0'))
                .arg(QLatin1String(dvp::ExceptionName(code)), why));
    reply(id, ExceptionPdu(request.function, code));
}

void ServeGateway::takeRequest(const ClientRequest &client)
{
    ++counts_.requests;
    const ModbusRequest request = ParseRequest(client.frame.pdu);
    if (request.exception != 0) {
        refuse(client.id, client.peer, request, request.exception, RefusalWords(request.exception));
        return;
    }
    // Station 0 stands for a unit that maps to no station, so it is turned away before anything is
    // queued.
    const int station = StationOfUnit(client.frame.unit, settings_.defaultStation);
    if (station == 0) {
        refuse(client.id, client.peer, request, kGatewayPathUnavailable,
               QString("unit %1 is no station").arg(client.frame.unit));
        return;
    }
    if (request.isWrite) {
        WriteOrder order;
        order.id = client.id;
        order.peer = client.peer;
        order.station = station;
        order.request = request;
        order.pdu = client.frame.pdu;
        takeWrite(std::move(order));
        return;
    }
    // The waiting time runs from this moment, not from when the read is parked.
    takeRead(PendingRead{client.id, client.peer, station, request, clock_.nowMs()});
}

void ServeGateway::takeRead(PendingRead read)
{
    // What the PLC refused once is not learned again.
    const int refused = image_.lookUp(read.station, read.request.elements).plcException;
    // Without this check each repeat of the request would learn the block, rebuild the list, be
    // refused by the PLC and forget the block again. Elements that are covered go on to judge,
    // since the driver still polls them and a later read may succeed.
    if (refused != 0 && !coverage_.covers(read.station, read.request.elements)) {
        refuse(read.id, read.peer, read.request, refused,
               QString("the PLC refused a read of %1")
                   .arg(ElementsName(read.station, read.request.elements)));
        return;
    }
    switch (coverage_.take(read.station, read.request.elements)) {
    case ReadCoverage::Covered: break;
    case ReadCoverage::Learned:
        rebuildReadList(QString("learned %1 into the read list")
                            .arg(ElementsName(read.station, read.request.elements)));
        break;
    case ReadCoverage::Refused:
        refuse(read.id, read.peer, read.request, kIllegalDataAddress,
               QString("%1 is not in the read list, and it learns no more")
                   .arg(ElementsName(read.station, read.request.elements)));
        return;
    }
    // Fresh values are answered right here. Otherwise the read is parked with its full waiting
    // time ahead, hence the false.
    if (!judge(read, false))
        waiting_.push_back(std::move(read));
}

bool ServeGateway::judge(const PendingRead &read, bool waitedOut)
{
    // The verdict combines the line state, the age of the block and whether the waiting time is
    // used up. On Wait nothing has been sent and the caller keeps the read; after true it must
    // drop it, or the client would be answered twice.
    const ReadVerdict verdict = JudgeRead(line_, image_, read.station, read.request.elements,
                                          clock_.nowMs(), ReadRules{maxAgeMs(), waitedOut});
    switch (verdict.kind) {
    case ReadVerdict::Wait: return false;
    case ReadVerdict::Refuse:
        refuse(read.id, read.peer, read.request, verdict.exception, verdict.why);
        return true;
    case ReadVerdict::Answer: break;
    }
    const ElementRange &elements = read.request.elements;
    const Variable variable = VariableOfElements(read.station, elements);
    QString address = AddressText(variable);
    QByteArray values;
    api_.getRegisterData(nullptr, elements.deviceType, address, read.station, values,
                         TransferCount(variable));
    ++counts_.fromImage;
    reply(read.id, ReadAnswerPdu(read.request, values));
    return true;
}

void ServeGateway::judgeWaiting(bool expireOld)
{
    const qint64 now = clock_.nowMs();
    const qint64 longest = readWaitMs();
    // Judging may call the answer sink, which must not add to waiting_ meanwhile: growing a deque
    // invalidates its iterators.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (judge(*it, expireOld && now - it->sinceMs >= longest))
            it = waiting_.erase(it);
        else
            ++it;
    }
}

void ServeGateway::takeWrite(WriteOrder order)
{
    // The pieces are cut once, on arrival; order.next then counts through them.
    order.pieces = CutWrite(order.request.elements, order.request.values, settings_.blockLength);
    writes_.push_back(std::move(order));
    startWrite();
}

void ServeGateway::startWrite()
{
    // A watch on the front order means that a write is under way, and the loop leaves it alone.
    // Otherwise orders are tried until one is submitted or none remains, so with the link down
    // three queued writes are all refused in one call.
    while (!writes_.empty() && !writes_.front().watch) {
        WriteOrder &order = writes_.front();
        QString why;
        int code = 0;
        if (!line_.linkUp()) {
            code = kGatewayPathUnavailable;
            why = QStringLiteral("the link is down: nothing written");
        } else if (line_.station(order.station) == StationState::OffScan) {
            code = kGatewayTargetFailed;
            why = QString("station %1 is off scan: nothing written").arg(order.station);
        }
        if (code == 0) {
            submitPiece(order);
            // The watch tells whether the driver took the piece; submitPiece has no other result.
            if (order.watch)
                return;
            code = kDeviceFailure;
            why = QStringLiteral("the driver refused the write");
        }
        refuse(order.id, order.peer, order.request, code, why);
        writes_.pop_front();
    }
}

void ServeGateway::submitPiece(WriteOrder &order)
{
    const WritePiece &piece = order.pieces[order.next];
    const Variable variable = VariableOfElements(order.station, piece.elements);
    QString name = QString("serve %1").arg(order.peer);
    QString address = AddressText(variable);
    QByteArray values = piece.values;
    // Each piece gets a number of its own, by which its watch can tell its job from others.
    const int hostRef = nextHostRef_++;
    // hostCode 13: word values reach the image only once the PLC has them,
    // even while the link fails.
    constexpr int kAwaitPlc = 13;
    if (api_.setRegisterData(name, piece.elements.deviceType, address, order.station, values,
                             piece.transferCount, kAwaitPlc, hostRef)
        == 0) {
        // The watch of the piece before may still be set, and callers would take it for success.
        order.watch.reset();
        return;
    }
    // The work is announced after the driver has accepted it, and the new watch replaces that of
    // the piece before.
    order.watch.emplace(hostRef, loop_.announceWork());
    // The clock restarts with each piece, so writeWaitMs limits one piece and not the whole write.
    order.pieceSinceMs = clock_.nowMs();
}

void ServeGateway::endWrite(WriteOrder &order, WriteJobWatch::Step step, const Exchange &exchange)
{
    const ElementRange &all = order.request.elements;
    const ElementRange &piece = order.pieces[order.next].elements;
    // Pieces before this one are confirmed. If a write of D100 to D139 fails in a piece that
    // starts at D132, written is 32: D100 to D131 are named as written and the remaining 8 as
    // failed or unknown.
    const int written = piece.offset - all.offset;
    const QString done = written > 0
        ? ElementsName(order.station, ElementRange{all.deviceType, all.offset, written})
            + QStringLiteral(" written, ")
        : QString();
    const QString rest = ElementsName(
        order.station, ElementRange{all.deviceType, piece.offset, all.count - written});
    QString why;
    int code = kGatewayTargetFailed;
    if (step == WriteJobWatch::Discarded) {
        why = QString("%1%2 not sent: the driver dropped it with another job of the station")
                  .arg(done, rest);
    } else {
        code = WriteFailureCode(exchange.fault);
        const QString fault = exchange.fault.kind == ReplyFault::None
            ? QString("status %1").arg(exchange.status)
            : FaultWords(exchange.fault);
        // Silence or a lost link leaves open whether the PLC carried out the write, so the words
        // say unknown; other faults are reported as failed.
        why = NothingCameBack(exchange.fault) || exchange.fault.kind == ReplyFault::LinkLost
            ? QString("%1%2 unknown: %3").arg(done, rest, fault)
            : QString("%1%2 failed: %3").arg(done, rest, fault);
    }
    // The client already has its one answer, so the late outcome goes to the log alone. The order
    // stays in the queue here; followWrite removes it.
    if (order.answered) {
        Log(order.peer, QString("%1 (answered before)").arg(why));
        return;
    }
    refuse(order.id, order.peer, order.request, code, why);
}

// The client hears at once that its write may or may not have landed; the
// line goes on with it, and the log tells how it ended.
void ServeGateway::answerUnknown(WriteOrder &order, const QString &why)
{
    if (order.answered)
        return;
    // The order keeps its place and its watch, so the write behind it starts only after the line
    // has finished with this one.
    order.answered = true;
    refuse(order.id, order.peer, order.request, kGatewayTargetFailed,
           QString("%1 unknown: %2").arg(ElementsName(order.station, order.request.elements), why));
}

void ServeGateway::followWrite(const Exchange &exchange)
{
    if (writes_.empty() || !writes_.front().watch)
        return;
    WriteOrder &order = writes_.front();
    // Every exchange arrives here, including those of reads; the watch picks out what concerns its
    // job and reports Pending while the outcome is open.
    const WriteJobWatch::Step step = order.watch->note(exchange);
    switch (step) {
    case WriteJobWatch::Pending: return;
    case WriteJobWatch::FirstTryUnanswered:
        answerUnknown(order, QStringLiteral("no reply to its first try; the line tries again"));
        return;
    case WriteJobWatch::Confirmed:
        // With two pieces, the first confirmation raises next to 1 and submits the second; the
        // next one raises it to 2 and the client gets its answer.
        if (++order.next < order.pieces.size()) {
            submitPiece(order);
            if (order.watch)
                return;
            // Next already points at the piece the driver turned down, so endWrite names those
            // before it as written.
            endWrite(order, WriteJobWatch::Failed, exchange);
            break;
        }
        if (order.answered)
            Log(order.peer,
                QString("%1 written after all")
                    .arg(ElementsName(order.station, order.request.elements)));
        else
            reply(order.id, WriteAnswerPdu(order.request, order.pdu));
        break;
    case WriteJobWatch::Failed:
    case WriteJobWatch::Discarded: endWrite(order, step, exchange); break;
    }
    // This is reached only when the order is finished. The reference order is dead after the pop,
    // and startWrite takes up the next one.
    writes_.pop_front();
    startWrite();
}

void ServeGateway::noteExchange(const Exchange &exchange)
{
    // The line state goes by the station of the frame, whereas the image below goes by the station
    // of the job. An exception from the PLC counts as an answer, since it proves the station is
    // there; faults outside these three cases leave the state as it was.
    const int station = exchange.frameStation;
    if (exchange.fault.kind == ReplyFault::Offline)
        line_.noteOffScan(station);
    else if (IsAccepted(exchange.status) || exchange.fault.kind == ReplyFault::PlcException)
        line_.noteAnswered(station);
    else if (NothingCameBack(exchange.fault))
        line_.noteUnanswered(station);
    // Tries before the last one and writes say nothing about the age of a block.
    if (!exchange.jobEnded || exchange.accessKind != AccessRead)
        return;
    const ElementRange block = BlockOf(exchange);
    if (exchange.status == StatusAccepted) {
        const qint64 now = exchange.endedMs;
        image_.noteRead(exchange.station, block, now);
        // Station, device and start take separate bits of the key. The cast to quint32 keeps a
        // negative start from spreading into the upper half.
        const qint64 key = (qint64(exchange.station) << 40) | (qint64(exchange.deviceType) << 32)
            | quint32(exchange.start);
        const auto previous = lastBlockReadMs_.constFind(key);
        // The scan time is the gap between two reads of the same block: 5000 and then 5400 give
        // 400 ms. A block's first read has nothing to compare with and leaves scanMs_ alone.
        if (previous != lastBlockReadMs_.constEnd())
            scanMs_ = now - *previous;
        lastBlockReadMs_.insert(key, now);
    } else if (exchange.fault.kind == ReplyFault::PlcException) {
        // The refusal is noted in the image before the block is forgotten; takeRead looks it up
        // there to turn away the next request for it.
        image_.noteRefused(exchange.station, block, exchange.fault.exception);
        // A block learned where the PLC has no elements would fail in every
        // scan, and with it the page's block the driver merged it into.
        if (dvp::IsFinalException(exchange.fault.exception)
            && coverage_.forgetLearned(exchange.station, block))
            rebuildReadList(QString("forgot the blocks learned in %1: the PLC refused them")
                                .arg(ElementsName(exchange.station, block)));
    }
}

void ServeGateway::rebuildReadList(const QString &why)
{
    QList<ReadVarItem> items = coverage_.items();
    // The whole list is handed over each time, page and learned blocks alike, and the loop is told
    // afterwards that there is work.
    api_.reCreateReadVarList(&items);
    loop_.announceWork();
    if (settings_.log)
        Log(QStringLiteral("serve"), why);
}

void ServeGateway::takeEvent(const CommEvent &event)
{
    switch (event.kind) {
    case CommEvent::LinkLost:
        // The state changes before the waiting reads are judged below, so they are judged against
        // the link as it now is.
        line_.noteLink(false);
        Log(QStringLiteral("serve"), QString("link lost: %1").arg(event.error));
        if (!writes_.empty() && writes_.front().watch)
            answerUnknown(writes_.front(),
                          QStringLiteral("the link was lost while it was under way"));
        break;
    case CommEvent::LinkRestored:
        line_.noteLink(true);
        Log(QStringLiteral("serve"), QStringLiteral("link restored"));
        break;
    case CommEvent::Exchanged:
        // This comes first because followWrite may start the next write, and startWrite looks at
        // the station state that this exchange has just updated.
        noteExchange(event.exchange);
        followWrite(event.exchange);
        break;
    // A notice changes neither the line nor the image, so the waiting reads need no new judgement.
    case CommEvent::Notice: Log(QStringLiteral("serve"), event.error); return;
    default: return;
    }
    judgeWaiting(false);
}

void ServeGateway::expire()
{
    judgeWaiting(true);
    if (writes_.empty() || !writes_.front().watch)
        return;
    WriteOrder &order = writes_.front();
    // Only the front write is timed; those behind it have not been submitted. The late order is
    // answered but stays in front until its watch reports an end, so that two writes are never
    // under way together.
    if (!order.answered && clock_.nowMs() - order.pieceSinceMs >= settings_.writeWaitMs) {
        order.answered = true;
        refuse(order.id, order.peer, order.request, kGatewayTargetFailed,
               QString("%1 unknown: no outcome within %2 ms")
                   .arg(ElementsName(order.station, order.request.elements))
                   .arg(settings_.writeWaitMs));
    }
}

} // namespace dvphost
