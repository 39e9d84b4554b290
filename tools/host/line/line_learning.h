// What the line has shown of itself, across exchanges: whether it echoes
// requests, whether it repeats replies, the replies of late, whose copies
// may still come, and how slowly its stations answer.
#pragma once

#include <QByteArray>

#include <deque>

namespace dvphost {

struct LineLearning {
    // Unsure: the read that was to find out brought something that is
    // neither its echo nor its reply (an echo clipped or damaged).
    enum class Echo { Unknown, Echoes, Plain, Unsure };
    struct Answered {
        QByteArray reply;
        qint64 atMs = 0;             // when it came
        bool fitsItsRequest = false; // of the shape of its request's answer
    };

    // A frame equal to a reply that came this recently may be its copy.
    static constexpr qint64 kCopyAgeMs = 100;

    Echo echo = Echo::Unknown;
    bool repeats = false;
    int plainLooks = 0;            // looks behind a repeated reply that found no copy
    std::deque<Answered> recent;   // newest last
    qint64 slowestResponseUs = -1; // of the whole replies taken in time; -1: none yet

    bool isRecentReply(const QByteArray &frame, qint64 nowMs) const;
    // The same, of a reply that fitted the request it was taken for: a
    // frame refused again, as a peer that answers every try alike sends
    // it, is not one.
    bool isRecentAnswer(const QByteArray &frame, qint64 nowMs) const;
    // Forgets the replies too old to be copied; reply empty: no reply came.
    void noteReply(const QByteArray &reply, qint64 nowMs, bool fitsItsRequest = false);
};

} // namespace dvphost
