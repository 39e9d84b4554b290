// dvp-host serve's middle: Modbus TCP requests answered from the driver's
// image while it is fresh, reads outside the read list learned into it,
// writes queued on the driver's write list one job at a time and answered
// once the PLC confirmed them; the communication thread's events keep the
// image's ages and the stations' states.
#pragma once

#include "tools/host/line/clock.h"
#include "tools/host/line/comm_loop.h"
#include "tools/host/line/driver_api.h"
#include "tools/host/serve/image_freshness.h"
#include "tools/host/serve/modbus_request.h"
#include "tools/host/serve/client_request.h"
#include "tools/host/serve/read_coverage.h"
#include "tools/host/serve/write_job_watch.h"
#include "tools/host/serve/write_pieces.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

namespace dvphost {

struct GatewaySettings {
    int defaultStation = 1;
    int blockLength = 32;
    int maxAgeMs = 0;        // 0: three scan times, at least kLeastMaxAgeMs
    int readWaitMs = 1000;   // a read waits this long for its block, or two scan times
    int writeWaitMs = 10000; // a write not confirmed by then is answered 0B as unknown
    bool log = false;
};

struct GatewayCounts {
    qint64 requests = 0;
    qint64 fromImage = 0; // reads answered with values
    qint64 exceptions = 0;
};

class ServeGateway : public QObject {
public:
    // Where answers go: the request's id and its answer PDU.
    using AnswerSink = std::function<void(quint64, const QByteArray &)>;

    static constexpr int kLeastMaxAgeMs = 1000;

    // clock: the communication loop's, on which the exchanges say when they ended.
    ServeGateway(const DriverApi &api, CommLoop &loop, const GatewaySettings &settings,
                 ReadCoverage coverage, const Clock &clock);

    void setAnswerSink(AnswerSink sink) { answer_ = std::move(sink); }
    void takeRequest(const ClientRequest &request);
    // Every event of the communication thread, in order, on this thread.
    void takeEvent(const CommEvent &event);
    // Now and then: reads and writes that waited too long are answered.
    void expire();

    const GatewayCounts &counts() const { return counts_; }
    long long scanMs() const { return scanMs_; }
    int stationsOffScan() const { return line_.stationsOffScan(); }
    bool linkUp() const { return line_.linkUp(); }

private:
    struct PendingRead {
        quint64 id;
        QString peer;
        int station;
        ModbusRequest request;
        qint64 sinceMs;
    };
    struct WriteOrder {
        quint64 id;
        QString peer;
        int station;
        ModbusRequest request;
        QByteArray pdu;
        QVector<WritePiece> pieces;
        int next = 0;
        bool answered = false;
        std::optional<WriteJobWatch> watch;
        qint64 pieceSinceMs = 0;
    };

    void reply(quint64 id, const QByteArray &pdu);
    void refuse(quint64 id, const QString &peer, const ModbusRequest &request, int code,
                const QString &why);
    void takeRead(PendingRead read);
    // True when the read was answered.
    bool judge(const PendingRead &read, bool waitedOut);
    void judgeWaiting(bool expireOld);
    void takeWrite(WriteOrder order);
    void startWrite();
    void submitPiece(WriteOrder &order);
    void answerUnknown(WriteOrder &order, const QString &why);
    void followWrite(const Exchange &exchange);
    void endWrite(WriteOrder &order, WriteJobWatch::Step step, const Exchange &exchange);
    void noteExchange(const Exchange &exchange);
    void rebuildReadList(const QString &why);
    qint64 maxAgeMs() const;
    qint64 readWaitMs() const;

    DriverApi api_;
    CommLoop &loop_;
    GatewaySettings settings_;
    ReadCoverage coverage_;
    AnswerSink answer_;
    const Clock &clock_;
    LineState line_;
    ImageFreshness image_;
    std::deque<PendingRead> waiting_;
    std::deque<WriteOrder> writes_;
    QHash<qint64, qint64> lastBlockReadMs_; // by station, device and start
    long long scanMs_ = 0;
    int nextHostRef_ = 1;
    GatewayCounts counts_;
};

} // namespace dvphost
