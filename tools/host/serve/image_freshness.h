// When each element of the image was last read from the PLC, and what the
// line says of each station and of the link: what a read may be answered
// from. Times are milliseconds of a monotonic clock the caller reads.
#pragma once

#include "tools/host/serve/protocol_map.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

namespace dvphost {

struct ElementsRead {
    std::optional<qint64> oldestMs; // the oldest element's last read; none: one never read
    int plcException = 0;           // the PLC's exception to the latest read of one of them
};

class ImageFreshness {
public:
    // A read the PLC answered and the image stored.
    void noteRead(int station, const ElementRange &elements, qint64 nowMs);
    // A read the PLC refused with its exception code.
    void noteRefused(int station, const ElementRange &elements, int exception);
    ElementsRead lookUp(int station, const ElementRange &elements) const;

private:
    struct DeviceReads {
        QVector<qint64> readMs; // -1: never
        QVector<int> exception;
    };
    DeviceReads *reads(int station, int deviceType);

    QHash<int, DeviceReads> devices_; // by station and device
};

enum class StationState {
    Answering, // or not heard from yet
    Silent,    // its latest exchange got no reply
    OffScan,   // the line answers its frames without sending them
};

class LineState {
public:
    bool linkUp() const { return linkUp_; }
    void noteLink(bool up) { linkUp_ = up; }
    void noteAnswered(int station);
    void noteUnanswered(int station);
    void noteOffScan(int station);
    StationState station(int station) const;
    int stationsOffScan() const { return int(offScan_.size()); }

private:
    bool linkUp_ = true;
    QSet<int> silent_;
    QSet<int> offScan_;
};

struct ReadVerdict {
    enum Kind { Answer, Wait, Refuse };
    Kind kind = Wait;
    int exception = 0;
    QString why; // Refuse: for the log
};

struct ReadRules {
    qint64 maxAgeMs = 0;
    bool waitedOut = false; // the request has waited as long as a read may
};

// A value never read, or older than maxAgeMs, is never answered as good.
ReadVerdict JudgeRead(const LineState &line, const ImageFreshness &image, int station,
                      const ElementRange &elements, qint64 nowMs, const ReadRules &rules);

} // namespace dvphost
