#include "tools/host/line/comm_loop.h"

#include "rules/exception_codes.h"
#include "rules/reply_form.h"
#include "tools/host/line/idle_rule.h"
#include "tools/host/line/line_frames.h"
#include "tools/host/line/link_backoff.h"
#include "tools/host/line/status_codes.h"

#include <QThread>

#include <chrono>

namespace dvphost {

namespace {

// The driver keeps one registered callback per process, so one loop at a time.
std::atomic<CommLoop *> g_activeLoop{nullptr};

// How long an idle thread sleeps before it asks the driver again on its own.
constexpr std::chrono::milliseconds kIdlePoll(50);

} // namespace

CommLoop::CommLoop(const DriverApi &api, ComInfo &info, LinkFactory makeLink,
                   const CommSettings &settings, Clock &clock)
    : api_(api), info_(info), makeLink_(std::move(makeLink)), settings_(settings),
      offline_(settings.offline), waits_(settings.timeoutMs, settings.longestWaitMs),
      attribution_(settings.longestWaitMs), clock_(clock)
{
    g_activeLoop.store(this);
}

CommLoop::~CommLoop()
{
    stop();
    g_activeLoop.store(nullptr);
}

StatusCallback CommLoop::statusCallback()
{
    return &CommLoop::OnOnceReadDone;
}

void DVP_CALL CommLoop::OnOnceReadDone(int32_t, int32_t, int32_t hostRef, int32_t outcome)
{
    // Runs under the driver's list lock: note the outcome, call nothing back.
    CommLoop *loop = g_activeLoop.load();
    if (!loop)
        return;
    loop->exchange_.notified = true;
    loop->exchange_.notifiedHostRef = hostRef;
    loop->exchange_.notifiedOutcome = outcome;
}

unsigned long long CommLoop::announceWork()
{
    unsigned long long epoch = 0;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        epoch = ++epoch_;
    }
    wake_.notify_all();
    return epoch;
}

void CommLoop::passConsumed()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        --passesUnconsumed_;
    }
    wake_.notify_all();
}

void CommLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    if (thread_)
        thread_->wait();
}

void CommLoop::start()
{
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
}

void CommLoop::waitForWork(unsigned long long seenEpoch)
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, kIdlePoll, [&] { return epoch_.load() != seenEpoch || stopping_.load(); });
}

bool CommLoop::pause(int ms)
{
    const qint64 untilMs = clock_.nowMs() + ms;
    clock_.pauseUntil(untilMs);
    std::unique_lock<std::mutex> lock(wakeMutex_);
    const auto left = std::chrono::milliseconds(qMax<qint64>(untilMs - clock_.nowMs(), 0));
    return !wake_.wait_for(lock, left, [this] { return stopping_.load(); });
}

void CommLoop::waitForStop()
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait(lock, [this] { return stopping_.load(); });
}

bool CommLoop::endPass(PassRecord &pass, long long scanMs)
{
    {
        // One pass ahead of the printing at most: a slow reader of the
        // output holds the line back rather than piling up passes.
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait(lock, [this] { return passesUnconsumed_ == 0 || stopping_.load(); });
        if (stopping_.load())
            return false;
        ++passesUnconsumed_;
    }
    pass.scanMs = scanMs;
    pass.ended = QDateTime::currentDateTime();
    if (settings_.passValues)
        pass.values = settings_.passValues();
    CommEvent done;
    done.kind = CommEvent::PassDone;
    done.pass = std::move(pass);
    pass = PassRecord();
    pass.started = QDateTime::currentDateTime();
    events_.push(std::move(done));
    if (settings_.passLimit > 0 && ++passesDone_ >= settings_.passLimit) {
        waitForStop();
        return false;
    }
    return true;
}

bool CommLoop::endLostPass(PassRecord &pass, const QString &reason)
{
    if (!settings_.cutIntoPasses)
        return true;
    pass.linkLoss = reason;
    return endPass(pass, pass.started.msecsTo(QDateTime::currentDateTime()));
}

void CommLoop::notePass(PassRecord &pass, const Exchange &exchange) const
{
    const bool offScan = exchange.fault.kind == ReplyFault::Offline;
    pass.sentNothing = pass.sentNothing && offScan;
    if (IsAccepted(exchange.status))
        ++pass.goodExchanges;
    else if (offScan)
        ++pass.offScanExchanges;
    else
        ++pass.failedExchanges;
    if (exchange.jobEnded && exchange.accessKind == AccessRead)
        pass.finishedReads.append(exchange);
}

ReplyFault CommLoop::offlineFault(int station) const
{
    ReplyFault fault;
    fault.kind = ReplyFault::Offline;
    fault.nextProbe =
        QDateTime::currentDateTime().addMSecs(offline_.nextProbeMs(station) - clock_.nowMs());
    return fault;
}

LineWaits CommLoop::waitsFor(const Sent &sent) const
{
    return {settings_.settleMs, waits_.waitMs(sent.station, sent.block), waits_.longestMs()};
}

void CommLoop::noteLate(int station, const RequestBlock &block, qint64 lateMs)
{
    notify(waits_.noteLate(station, block, int(lateMs)));
}

void CommLoop::notify(const QString &sentence)
{
    if (sentence.isEmpty())
        return;
    CommEvent notice;
    notice.kind = CommEvent::Notice;
    notice.error = sentence;
    events_.push(std::move(notice));
}

Discarded CommLoop::settleAfterFailure(LineExchange &line, const Sent &sent, Exchange &exchange)
{
    FailedTry failed;
    failed.missed = sent.reply.isEmpty() || exchange.fault.kind == ReplyFault::Incomplete;
    failed.exception = exchange.fault.kind == ReplyFault::PlcException;
    failed.lastTry = exchange.jobEnded;
    failed.toldByContent = sent.toldByContent;
    failed.takesOffScan =
        failed.lastTry && settings_.offline.retryMs > 0 && !offline_.isOffline(sent.station);
    const SentTry since{clock_.nowMs() - sent.sentAtMs, sent.wireMs};
    const Discarded late = line.settle(SettleAfterFailure(failed, since, waitsFor(sent)));
    const qint64 lateMs =
        failed.missed ? noteSettledAnswers(line, sent, late, since.sinceSendMs) : -1;
    if (lateMs >= 0) {
        if (sent.reply.isEmpty()) {
            exchange.fault.kind = ReplyFault::LateReply;
            exchange.fault.lateMs = int(lateMs);
            exchange.fault.timeoutMs = settings_.timeoutMs;
        }
    }
    missedTry_ = failed.missed && !exchange.jobEnded;
    return late;
}

qint64 CommLoop::noteSettledAnswers(const LineExchange &line, const Sent &sent,
                                    const Discarded &late, qint64 sinceSendMs)
{
    qint64 ownLateMs = -1;
    bool placed = false;
    for (const HeardFrame &frame : line.settledFrames()) {
        const EarlierAnswer answer = attribution_.noteLateAnswer(frame);
        placed = placed || answer.station >= 0;
        if (!answer.wasMissed)
            continue;
        noteLate(answer.station, answer.block, answer.ageMs);
        if (answer.station == sent.station && ownLateMs < 0)
            ownLateMs = answer.ageMs;
    }
    // What fits no request sent is aged from this one's send.
    if (!placed && late.lineEndMs >= 0) {
        ownLateMs = sinceSendMs + late.lineEndMs;
        noteLate(sent.station, sent.block, ownLateMs);
    }
    return ownLateMs;
}

void CommLoop::guardAfterReply(LineExchange &line, const Sent &sent)
{
    const SentTry since{clock_.nowMs() - sent.sentAtMs, sent.wireMs};
    // A late reply or a copy that is told from the next reply by what it
    // carries needs no guard.
    if (!sent.toldByContent && missedTry_) {
        const Discarded late = line.settle(GuardAfterMissedTry(since, waitsFor(sent)));
        noteSettledAnswers(line, sent, late, since.sinceSendMs);
    } else if (!sent.toldByContent && line.repeats()) {
        line.dropCopy(CopyGuard(since));
    }
    missedTry_ = false;
}

void CommLoop::noteHearing(Link &link, int station, bool answered, bool heard)
{
    if (answered)
        answering_.insert(station);
    silentExchanges_ = heard ? 0 : silentExchanges_ + 1;
    if (heard || !settings_.silenceLosesLink || answering_.isEmpty())
        return;
    // Every station that answered before has stopped: a connection nobody
    // answers on any more, while a new one may be (a device server whose
    // serial side hung). A station that never answered proves nothing.
    bool allOffScan = settings_.offline.retryMs > 0;
    for (int known : std::as_const(answering_))
        allOffScan = allOffScan && offline_.isOffline(known);
    if (allOffScan || silentExchanges_ >= 2 * (info_.RetryLimit + 1))
        link.giveUp(QStringLiteral("no reply from any station"));
}

void CommLoop::exchangeOnLine(LineExchange &line, Link &link, Sent &sent, int replyLength)
{
    line.learnEchoFor(
        sent.request,
        waits_.waitMs(sent.station, sent.block)
            + WireTimeMs(int(sent.request.size()) + qMax(replyLength, 0), settings_.rate));
    // Every byte count it could have is still awaited: it waits, the line
    // listened to, until one is free.
    TaggedRequest tagged = attribution_.tag(sent.request, replyLength, clock_.nowMs(), true);
    while (tagged.crowded) {
        const qint64 freeAtMs = attribution_.nextFreeingMs(clock_.nowMs());
        const qint64 waitMs = freeAtMs - clock_.nowMs();
        const bool mayWait = freeAtMs >= 0 && waitMs > 0 && link.lossReason().isEmpty();
        if (mayWait)
            line.settle({0, int(waitMs), int(waitMs)});
        tagged = attribution_.tag(sent.request, replyLength, clock_.nowMs(), mayWait);
    }
    sent.wireMs =
        WireTimeMs(int(tagged.request.size()) + qMax(tagged.replyLength, 0), settings_.rate);
    const int waitMs = waits_.waitMs(sent.station, sent.block) + sent.wireMs;
    if (settings_.reportEachExchange && replyLength != 0)
        reportSending(sent.station, waitMs);
    sent.sentAtMs = clock_.nowMs();
    if (line.send(tagged.request)) {
        const QByteArray reply = line.receive(tagged.request, tagged.replyLength, waitMs,
                                              attribution_.earlier(clock_.nowMs(), line.repeats()));
        sent.repliedAtMs = clock_.nowMs();
        sent.exceptionInDoubt = line.exceptionInDoubt();
        for (const HeardFrame &earlier : line.earlierAnswers()) {
            const EarlierAnswer answer = attribution_.noteEarlierAnswer(earlier);
            if (answer.wasMissed)
                noteLate(answer.station, answer.block, answer.ageMs);
        }
        sent.toldByContent = tagged.apart;
        sent.reply = UntagReply(tagged, reply);
        // Its own echo may be all that came: only the point read back
        // confirms it.
        if (line.echoUnsure() && RepliedWithItself(sent.request) && reply == sent.request
            && !line.readBackConfirms(sent.request, waitMs))
            sent.reply.clear();
        sent.replyAsCame = reply;
    }
}

void CommLoop::noteStation(Link &link, const Sent &sent, const Exchange &exchange, bool heard)
{
    if (IsAccepted(exchange.status)) {
        // A station back after an outage says the line may be back: the others
        // off scan that answered before are asked now rather than at the end
        // of their back-off; one that never answered waits.
        if (offline_.isOffline(sent.station))
            offline_.probeNow(answering_, clock_.nowMs());
        offline_.noteAnswered(sent.station);
    } else {
        // A station whose late reply came is there, its wait now grown.
        const bool absent =
            (IsNoReply(exchange.status) && exchange.fault.kind != ReplyFault::LateReply)
            || (exchange.fault.kind == ReplyFault::PlcException && !sent.exceptionInDoubt
                && dvp::SaysStationAbsent(exchange.fault.exception));
        offline_.noteUnanswered(sent.station, exchange.jobEnded && absent, clock_.nowMs());
    }
    noteHearing(link, sent.station, IsAccepted(exchange.status), heard);
}

Exchange CommLoop::exchangeFrame(LineExchange &line, Link &link, const ComFrame &frame)
{
    // The entry dies inside DataCom: take what the exchange needs first.
    const ComFrame asked = frame;
    Sent sent;
    sent.request = frame.frame.left(frame.sendLength);
    const int replyLength = frame.replyLength;
    sent.station = frame.request.station;
    const int frameHostRef = frame.request.hostRef;
    const int frameAccessKind = frame.request.accessKind;
    // A broadcast is never answered: silence says nothing of a station.
    const bool expectsReply = replyLength != 0;
    sent.block = BlockOf(sent.request, replyLength);
    if (expectsReply)
        waits_.noteSent(sent.station, sent.block);
    const bool onScan = !expectsReply || offline_.sends(sent.station, replyLength, clock_.nowMs());
    if (onScan)
        exchangeOnLine(line, link, sent, replyLength);
    // Judged once, and only where needed, as the driver judges it: before
    // DataCom a reply that may be the PLC's exception, whose answer a resend
    // may not change (the job then ends at once, unless it may be an earlier
    // request's); after it a refused reply.
    const dvp::FrameVariant variant = dvp::FrameVariantOf(info_.FrameVariant);
    const bool mayBeException = sent.reply.size() == dvp::kExceptionReplyLength;
    const ReplyFault early =
        mayBeException ? ClassifyReply(asked, variant, sent.reply) : ReplyFault();
    const bool isException = early.kind == ReplyFault::PlcException;
    if (isException && dvp::IsFinalException(early.exception) && !sent.exceptionInDoubt)
        info_.RetryCount = info_.RetryLimit;
    exchange_ = Exchange();
    const VarRequest *result = api_.dataCom(&sent.reply, int(sent.reply.size()));
    // Gone with nothing back since a complete reply: the peer closed the
    // connection after it, whether or not the request went into it.
    closedAfterReply_ =
        onScan && lastAccepted_ && sent.reply.isEmpty() && !link.lossReason().isEmpty();
    lastAccepted_ = result && IsAccepted(result->status);
    Exchange exchange = exchange_;
    exchange.frameStation = sent.station;
    exchange.frameHostRef = frameHostRef;
    exchange.frameAccessKind = frameAccessKind;
    if (!result)
        return exchange;
    exchange.status = result->status;
    // The driver counts failed replies across requests until a job is given
    // up; counted afresh after each accepted reply, --retries N is N resends
    // of each request, and failures scattered over minutes never add up.
    if (IsAccepted(exchange.status)) {
        info_.RetryCount = 0;
        attribution_.noteAnswered(sent.replyAsCame);
        if (onScan && expectsReply)
            waits_.noteAnswered(sent.station, sent.block,
                                sent.repliedAtMs - sent.sentAtMs - sent.wireMs);
    } else if (isException) {
        attribution_.noteException(sent.replyAsCame);
    }
    exchange.jobEnded = IsFailure(result->status)
        || (IsAccepted(result->status) && info_.CompletedFrameCount >= info_.JobFrameCount);
    const QString loss = link.lossReason();
    bool heard = !sent.reply.isEmpty();
    if (IsAccepted(exchange.status)) {
        if (onScan && loss.isEmpty())
            guardAfterReply(line, sent);
    } else if (!onScan) {
        exchange.fault = offlineFault(sent.station);
    } else if (loss.isEmpty()) {
        exchange.fault = mayBeException ? early : ClassifyReply(asked, variant, sent.reply);
        heard = !settleAfterFailure(line, sent, exchange).isEmpty() || heard;
    } else {
        exchange.fault.kind = ReplyFault::LinkLost;
        exchange.fault.reason = loss;
    }
    // After the settle: the back-off counts from the end of the exchange.
    if (onScan && expectsReply && loss.isEmpty())
        noteStation(link, sent, exchange, heard);
    for (const QString &notice : line.takeNotices())
        notify(notice);
    // A job's end, sent or answered off scan, leaves no try of it to wait for.
    if (exchange.jobEnded)
        missedTry_ = false;
    exchange.hostRef = result->hostRef;
    exchange.accessKind = result->accessKind;
    exchange.station = result->station;
    exchange.deviceType = result->deviceType;
    exchange.start = result->start;
    exchange.count = result->count;
    return exchange;
}

void CommLoop::reportSending(int station, int waitMs)
{
    CommEvent sending;
    sending.kind = CommEvent::Sending;
    sending.sending.station = station;
    sending.sending.tryNumber = info_.RetryCount + 1;
    sending.sending.tries = info_.RetryLimit + 1;
    sending.sending.probe = offline_.isOffline(station);
    sending.sending.sent = QDateTime::currentDateTime();
    sending.sending.waitMs = waitMs;
    events_.push(std::move(sending));
}

void CommLoop::reportExchange(const Exchange &exchange)
{
    CommEvent exchanged;
    exchanged.kind = CommEvent::Exchanged;
    exchanged.exchange = exchange;
    // The values a read brought, as the image holds them now, so that they
    // are shown before the pass ends.
    if (exchange.jobEnded && exchange.accessKind == AccessRead && IsAccepted(exchange.status)
        && settings_.passValues)
        exchanged.values = settings_.passValues();
    events_.push(std::move(exchanged));
}

// Reports the loss, then opens the link again with back-off until it opens
// or the loop stops; false when the loop is to end.
void CommLoop::startOver()
{
    // A new connection may be answered: the stations off scan are asked now,
    // and nothing sent on the old one can come any more.
    silentExchanges_ = 0;
    missedTry_ = false;
    attribution_ = ReplyAttribution(settings_.longestWaitMs);
    offline_.probeNow(answering_, clock_.nowMs());
}

bool CommLoop::reopenAtOnce(Link &link)
{
    QString error;
    if (!closedAfterReply_ || !settings_.reopenLostLink || !link.open(error))
        return false;
    startOver();
    return true;
}

bool CommLoop::recover(Link &link)
{
    CommEvent lost;
    lost.kind = CommEvent::LinkLost;
    lost.error = link.lossReason();
    lost.nextTry = QDateTime::currentDateTime().addMSecs(ReconnectDelayMs(0));
    events_.push(lost);
    if (!settings_.reopenLostLink) {
        waitForStop();
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        PassRecord down;
        down.started = QDateTime::currentDateTime();
        if (!pause(ReconnectDelayMs(attempt)))
            return false;
        QString error;
        if (link.open(error))
            break;
        if (settings_.cutIntoPasses) {
            CommEvent failed;
            failed.kind = CommEvent::ReopenFailed;
            failed.error = error;
            failed.nextTry = QDateTime::currentDateTime().addMSecs(ReconnectDelayMs(attempt + 1));
            events_.push(std::move(failed));
        }
        // A poll of N passes ends while the link stays down.
        if (!endLostPass(down, lost.error))
            return false;
    }
    startOver();
    CommEvent restored;
    restored.kind = CommEvent::LinkRestored;
    events_.push(restored);
    return true;
}

void CommLoop::run()
{
    std::unique_ptr<Link> link = makeLink_();
    LineExchange line(*link, clock_, settings_.rate, settings_.stripEcho, settings_.logPeer);
    CommEvent opened;
    if (!link->open(opened.error)) {
        opened.kind = CommEvent::LinkFailed;
        events_.push(opened);
        return;
    }
    opened.kind = CommEvent::LinkOpened;
    events_.push(opened);

    qint64 passStartMs = clock_.nowMs();
    IdleRule idle;
    PassCut cut;
    PassRecord pass;
    pass.started = QDateTime::currentDateTime();
    bool jobOpen = false; // the next frame continues a job, or resends its frame
    while (!stopping_.load()) {
        // A peer that closes its connection after each complete reply (a
        // device server) has it opened again at once, the pass going on.
        if (!link->lossReason().isEmpty() && reopenAtOnce(*link))
            continue;
        if (!link->lossReason().isEmpty()) {
            // The loss ends the pass: what follows comes after the outage.
            if (!endLostPass(pass, link->lossReason()) || !recover(*link))
                return;
            cut = PassCut();
            passStartMs = clock_.nowMs();
            pass.started = QDateTime::currentDateTime();
        }
        const unsigned long long epoch = epoch_.load();
        const ComFrame *frame = api_.comCommunication();
        if (!frame) {
            const IdleStep step = idle.nullAnswer(epoch);
            if (step.reportIdle) {
                CommEvent served;
                served.kind = CommEvent::Idle;
                served.workEpoch = idle.emptySince();
                events_.push(served);
            }
            if (step.wait)
                waitForWork(idle.emptySince());
            idle.afterNullAnswer(epoch_.load());
            continue;
        }
        idle.frameAnswer();
        if (settings_.cutIntoPasses && !jobOpen && frame->request.accessKind == AccessRead
            && cut.startsNextPass(frame->request)) {
            // The frame stays at the head of the driver's queue meanwhile.
            const bool passSentNothing = pass.sentNothing;
            if (!endPass(pass, clock_.nowMs() - passStartMs))
                return;
            qint64 rest = settings_.passIntervalMs - (clock_.nowMs() - passStartMs);
            // A pass that sent nothing would only come round again unchanged
            // until the first probe is due.
            if (passSentNothing)
                rest = qMax(rest, offline_.firstProbeMs() - clock_.nowMs());
            if (rest > 0 && !pause(int(rest)))
                return;
            passStartMs = clock_.nowMs();
            pass.started = QDateTime::currentDateTime();
        }
        const Exchange exchange = exchangeFrame(line, *link, *frame);
        jobOpen = !exchange.jobEnded;
        if (settings_.cutIntoPasses) {
            notePass(pass, exchange);
            if (settings_.reportEachExchange)
                reportExchange(exchange);
            continue;
        }
        CommEvent exchanged;
        exchanged.kind = CommEvent::Exchanged;
        exchanged.exchange = exchange;
        exchanged.exchange.workEpoch = epoch;
        exchanged.exchange.endedMs = clock_.nowMs();
        events_.push(std::move(exchanged));
    }
}

} // namespace dvphost
