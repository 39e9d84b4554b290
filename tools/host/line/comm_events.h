// What the communication thread tells the main thread, through a queue that
// either side may touch at any time.
#pragma once

#include "dvp_driver.h"
#include "tools/host/line/reply_fault.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace dvphost {

// One DataCom call: the result record's fields and, when the driver called
// the status callback meanwhile, what it reported.
struct Exchange {
    int status = 0;
    bool jobEnded = false; // false: frames left, or a resend pending
    int hostRef = 0;
    int accessKind = AccessRead;
    int station = 0;
    int deviceType = 0;
    int start = 0; // list form: bit devices in points, a multiple of 8
    int count = 0; // list form: bit devices in 8-point groups
    bool notified = false;
    int notifiedHostRef = 0;
    int notifiedOutcome = 0; // an OnceReadOutcome, 0 before the callback
    ReplyFault fault;        // a refused reply: what was wrong with it
    // The frame's own request: a resend pending leaves the result record's
    // fields at the previous job's.
    int frameStation = 0;
    int frameHostRef = 0;
    int frameAccessKind = AccessRead;
    // The work epoch announced when the frame was taken: a frame taken at
    // or after an epoch came after the work announced with it.
    unsigned long long workEpoch = 0;
    // When the exchange ended, on the loop's clock: what its reply brought
    // is that old at most.
    qint64 endedMs = 0;
};

// Values of each variable of a poll, as the image held them at the end of a pass.
using PassValues = QVector<QVector<qint64>>;

// One poll pass: every block of the read list once.
struct PassRecord {
    QDateTime started;
    QDateTime ended; // as the communication thread saw it, before the next pass
    long long scanMs = 0;
    bool sentNothing = true; // every frame answered off scan
    long long goodExchanges = 0;
    long long failedExchanges = 0;  // sent, and not answered as they should be
    long long offScanExchanges = 0; // not sent: their station off scan
    // Why the link was lost, when that ended the pass; a pass of a reopen
    // that failed has no reads at all.
    QString linkLoss;
    QVector<Exchange> finishedReads; // the pass's read jobs, in their order
    PassValues values;
};

// A request on the line, from its send until its exchange is reported: what
// the line waits on now.
struct LineTry {
    int station = 0;
    int tryNumber = 1; // of tries: the driver's resends of one request
    int tries = 1;
    bool probe = false; // its station is off scan: does it answer again?
    QDateTime sent;
    int waitMs = 0; // for its reply, from the send
};

struct CommEvent {
    // Notice: a sentence for the user about the line (a station found late), to print as it is.
    // Sending and ReopenFailed come in passes only, beside the exchanges of the pass.
    enum Kind {
        LinkOpened,
        LinkFailed,
        LinkLost,
        ReopenFailed,
        LinkRestored,
        Sending,
        Exchanged,
        Idle,
        PassDone,
        Notice
    };

    Kind kind = Idle;
    QString error;                    // LinkFailed, LinkLost, ReopenFailed; Notice: its sentence
    QDateTime nextTry;                // LinkLost, ReopenFailed: when the link is opened again
    LineTry sending;                  // Sending
    Exchange exchange;                // Exchanged
    PassValues values;                // Exchanged in passes, a read job accepted: the image then
    unsigned long long workEpoch = 0; // Idle: every request announced up to here is served
    PassRecord pass;                  // PassDone
};

// How long the main thread waits for an event before it looks at its own
// state again (an interrupt, a deadline).
constexpr int kEventWaitMs = 100;

class EventQueue {
public:
    void push(CommEvent event);
    // False when nothing came within timeoutMs.
    bool pop(CommEvent &event, int timeoutMs);
    // Called on the pushing thread after each push, for a main thread that
    // waits in an event loop rather than in pop.
    void setPushListener(std::function<void()> listener);

private:
    std::mutex listenerMutex_;
    std::function<void()> listener_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<CommEvent> events_;
};

} // namespace dvphost
