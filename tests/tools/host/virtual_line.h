// A peer on virtual time, for the line's tests: the link and the clock in
// one. Each request written starts the next scripted answer, whose pieces
// arrive at their times after the write; a read moves the clock on to the
// next arrival or to the end of its wait, so nothing waits on the wall clock.
#pragma once

#include "tools/host/line/clock.h"
#include "tools/host/link/link.h"

#include <QList>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace dvphost::test {

class VirtualLine : public Link, public Clock {
public:
    struct Piece {
        qint64 afterMs; // from the write that it answers
        QByteArray bytes;
    };
    using Answer = std::vector<Piece>;

    std::deque<Answer> answers; // one a write, in order
    // With no scripted answer left: the answer to a request; unset: silence.
    std::function<Answer(const QByteArray &request)> respond;
    QList<QByteArray> written;
    QList<qint64> writtenAtMs;
    QString loss;         // set by a test: the link breaks
    int loseAtWrite = -1; // the write (from 0) at which the link breaks, not sent
    int failedOpens = 0;  // opens after a loss that fail before one succeeds
    QList<qint64> opensAtMs;
    qint64 now = 0;

    // Bytes that arrive at atMs, whatever is written.
    void arriveAt(qint64 atMs, const QByteArray &bytes) { arrivals_.emplace(atMs, bytes); }
    bool quiet() const { return arrivals_.empty(); }

    qint64 nowMs() const override { return now; }
    void pauseUntil(qint64 untilMs) override { now = qMax(now, untilMs); }
    bool open(QString &error) override
    {
        opensAtMs.append(now);
        if (!loss.isEmpty() && failedOpens > 0) {
            --failedOpens;
            error = QStringLiteral("refused");
            return false;
        }
        loss.clear();
        return true;
    }
    bool write(const QByteArray &bytes) override
    {
        if (written.size() == loseAtWrite) {
            loss = QStringLiteral("connection closed");
            loseAtWrite = -1;
        }
        if (!loss.isEmpty())
            return false;
        written.append(bytes);
        writtenAtMs.append(now);
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else if (respond) {
            answer = respond(bytes);
        }
        for (const Piece &piece : answer)
            arriveAt(now + piece.afterMs, piece.bytes);
        return true;
    }
    bool readSome(QByteArray &into, int waitMs) override
    {
        if (!loss.isEmpty())
            return false;
        const auto first = arrivals_.begin();
        if (first == arrivals_.end() || first->first > now + waitMs) {
            now += qMax(waitMs, 0);
            return false;
        }
        now = qMax(now, first->first);
        into += first->second;
        arrivals_.erase(first);
        return true;
    }
    QString lossReason() override { return loss; }
    void giveUp(const QString &reason) override { loss = reason; }

private:
    std::multimap<qint64, QByteArray> arrivals_; // equal times in the order given
};

} // namespace dvphost::test
