// The communication thread: alternates ComCommunication and DataCom over the
// link, and reports each exchange, or each poll pass, to the main thread
// through an EventQueue.
#pragma once

#include "dvp_driver.h"
#include "tools/host/line/clock.h"
#include "tools/host/line/comm_events.h"
#include "tools/host/line/driver_api.h"
#include "tools/host/line/line_exchange.h"
#include "tools/host/link/link.h"
#include "tools/host/line/offline_stations.h"
#include "tools/host/line/pass_cut.h"
#include "tools/host/line/reply_attribution.h"
#include "tools/host/line/reply_wait.h"

#include <QSet>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace dvphost {

// The times come from the command line, which holds their defaults.
struct CommSettings {
    int timeoutMs = 0; // for a complete reply
    int settleMs = 0;  // of quiet on the line after a reply was refused or missed
    // A station that answers later than timeoutMs is waited for longer, up
    // to this; and after a job's last unanswered try the line stays quiet
    // until a reply this late would have come.
    int longestWaitMs = 0;
    LineRate rate; // of the serial line, for the time frames take on it
    bool stripEcho = true;
    QString logPeer; // empty: no frame log
    // A link on which nobody answers is closed as lost and opened again
    // (TCP: a device server whose serial side hung answers a new connection).
    bool silenceLosesLink = false;
    // poll: the jobs are cut into passes of every read block once (a poll
    // queues no other reads), each reported as one PassDone; the thread runs
    // at most one pass ahead of passConsumed.
    bool cutIntoPasses = false;
    // A live view follows a pass as it goes: each exchange of it comes as
    // Sending before its request and Exchanged, with the image's values,
    // after it. Lines of output wait for the pass and are spared the cost.
    bool reportEachExchange = false;
    int passIntervalMs = 0; // from the start of one pass to the start of the next
    int passLimit = 0;      // passes to run; 0: no end
    // Called on the communication thread between two passes, and after each
    // accepted read job of a pass that reports each exchange.
    std::function<PassValues()> passValues;
    // A lost link is opened again with back-off; otherwise the thread
    // reports the loss and sends nothing more.
    bool reopenLostLink = false;
    OfflineSettings offline;
};

class CommLoop {
public:
    using LinkFactory = std::function<std::unique_ptr<Link>()>;

    // clock: what the line's timing reads; it outlives the loop.
    CommLoop(const DriverApi &api, ComInfo &info, LinkFactory makeLink,
             const CommSettings &settings, Clock &clock);
    ~CommLoop();
    CommLoop(const CommLoop &) = delete;
    CommLoop &operator=(const CommLoop &) = delete;

    // The function to register with RegistCallBackFuncIntf.
    static StatusCallback statusCallback();

    EventQueue &events() { return events_; }
    // The clock the loop reads, Exchange::endedMs among its times.
    const Clock &clock() const { return clock_; }
    // Call after queuing requests; the Idle event whose epoch reaches the
    // value returned says they are all served.
    unsigned long long announceWork();
    // The main thread is done with the oldest pass reported.
    void passConsumed();
    // Starts the thread, which opens the link first (LinkOpened or LinkFailed).
    void start();
    void stop();

private:
    void run();
    static void DVP_CALL OnOnceReadDone(int32_t handle, int32_t hostCode, int32_t hostRef,
                                        int32_t outcome);
    // One request as it went out.
    struct Sent {
        QByteArray request;
        int station = 0;
        RequestBlock block;
        int wireMs = 0; // the request's and the reply's time on the line
        qint64 sentAtMs = 0;
        qint64 repliedAtMs = 0;
        QByteArray reply;       // as the driver asked for it
        QByteArray replyAsCame; // with the spare elements read around its block
        // Its reply is told from any other by what it carries.
        bool toldByContent = false;
        // Its reply is an exception that may answer an earlier request.
        bool exceptionInDoubt = false;
    };

    Exchange exchangeFrame(LineExchange &line, Link &link, const ComFrame &frame);
    // Sends sent's request, set apart from the earlier ones, and takes its
    // reply as the driver is to see it.
    void exchangeOnLine(LineExchange &line, Link &link, Sent &sent, int replyLength);
    // What the exchange says of its station: on scan or off, heard or not.
    void noteStation(Link &link, const Sent &sent, const Exchange &exchange, bool heard);
    LineWaits waitsFor(const Sent &sent) const;
    void noteLate(int station, const RequestBlock &block, qint64 lateMs);
    // A Notice event, unless sentence is empty.
    void notify(const QString &sentence);
    // What the line brought while settling after a reply missed or refused.
    Discarded settleAfterFailure(LineExchange &line, const Sent &sent, Exchange &exchange);
    // The late answers a settle after sent threw away, each aged from its own
    // request; how late sent's station answered, -1 where it did not.
    qint64 noteSettledAnswers(const LineExchange &line, const Sent &sent, const Discarded &late,
                              qint64 sinceSendMs);
    void guardAfterReply(LineExchange &line, const Sent &sent);
    // After each exchange sent for real: whether its reply was accepted,
    // whether any byte came back at all.
    void noteHearing(Link &link, int station, bool answered, bool heard);
    // The fault of a frame answered without traffic, its station off scan.
    ReplyFault offlineFault(int station) const;
    bool recover(Link &link);
    // The link lost with nothing back since a complete reply, opened again;
    // false where it was not, or would not open.
    bool reopenAtOnce(Link &link);
    // What a new connection starts without.
    void startOver();
    // In passes: a request about to go out, and what came of it.
    void reportSending(int station, int waitMs);
    void reportExchange(const Exchange &exchange);
    // In passes: the pass the loss cut, then one pass of nothing read per
    // failed reopen. False when the loop is to end.
    bool endLostPass(PassRecord &pass, const QString &reason);
    void waitForWork(unsigned long long seenEpoch);
    // False once stopping, or once the last pass of passLimit is done.
    bool endPass(PassRecord &pass, long long scanMs);
    void notePass(PassRecord &pass, const Exchange &exchange) const;
    // False once stopping.
    bool pause(int ms);
    void waitForStop();

    DriverApi api_;
    ComInfo &info_;
    LinkFactory makeLink_;
    CommSettings settings_;
    EventQueue events_;
    std::atomic<unsigned long long> epoch_{0};
    std::atomic<bool> stopping_{false};
    // Guards the wake-ups: new work, a consumed pass, the stop.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    int passesUnconsumed_ = 0;
    int passesDone_ = 0;
    // A QThread, not a std::thread: Qt's serial port sets up socket notifiers
    // on the thread that opens it and warns on threads Qt did not start.
    std::unique_ptr<QThread> thread_;
    // The exchange of the running DataCom call: the status callback, which
    // runs inside it on this thread, notes what it reports here.
    Exchange exchange_;
    // The communication thread's own: when the stations off scan are probed.
    OfflineStations offline_;
    StationWaits waits_;
    ReplyAttribution attribution_;
    bool missedTry_ = false;        // the last try of the job open went unanswered
    int silentExchanges_ = 0;       // in a row, with no byte back
    bool lastAccepted_ = false;     // the last exchange's reply
    bool closedAfterReply_ = false; // the link went with nothing back since a reply
    QSet<int> answering_;           // stations that have answered on this link
    Clock &clock_;
};

} // namespace dvphost
