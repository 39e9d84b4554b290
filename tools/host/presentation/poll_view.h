// What the live poll view shows, kept from pass to pass: every element with
// its last good value, the state of each station and of the link, and the
// recent values that the trends draw. Pure: fed with the line's events
// (passes, requests, exchanges, the link's) and their times.
#pragma once

#include "tools/host/line/comm_events.h"
#include "tools/host/presentation/report.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

namespace dvphost {

// Values kept per element for the trend: the last passes' good values.
constexpr int kTrendPasses = 8;

struct ViewElement {
    QString name;
    QString value = QStringLiteral("-"); // the last good value, "-" before the first
    QString mark;                        // empty, "stale", or the failure's word
    bool numeric = false;                // a word or counter, not a point
    int valueWidth = 1;                  // the widest value text of its type
    // An untyped 16-bit register shown unsigned: its signed reading can
    // stand beside the value, "65484 (-52)".
    bool signedBeside = false;
    QString signedText; // that reading, where it differs from the value
    bool seen = false;  // one good value at least
    double lowest = 0;
    double highest = 0;
    QString lowestText;
    QString highestText;
    QVector<double> recent; // oldest first, at most kTrendPasses
};

struct ViewStation {
    // LinkDown: the link is lost; Reconnected: it is back, the station not read on it yet.
    enum State { NotReadYet, OnScan, Failing, OffScan, LinkDown, Reconnected };

    int station = 0;
    State state = NotReadYet;
    QDateTime lastGood; // its last block read
    bool failedThisPass = false;
    QDateTime nextProbe; // OffScan: the earliest probe
    QString failure;     // Failing: the first failure's words
    int good = 0;        // variables read in the last pass
    int failed = 0;      // variables that failed or went unread in it
    QList<ViewElement> elements;
};

struct ViewLink {
    QString endpoint;
    bool up = true;
    QDateTime since;
    QString lossReason;
    QDateTime nextTry;     // lost: when it is opened again
    QString reopenFailure; // lost: why the last try to open it failed
};

// What the line does now: a request out and how long its reply may take,
// or nothing, between two passes.
struct ViewLineNow {
    bool sending = false;
    LineTry request;
    QString lastFailure; // the try before, of the same request: "no reply (41)"
};

class PollView {
public:
    // endpoint: the link's, opened at opened.
    PollView(const QList<Variable> &variables, const ReportStyle &style, const QString &endpoint,
             const QDateTime &opened);

    void notePass(const PassReport &pass);
    // During a pass: a request about to go out, and what came of it, with
    // the values of a read block accepted (the image at that time).
    void noteSending(const LineTry &request);
    void noteExchange(const Exchange &exchange, const PassValues &values, const QDateTime &time);
    void noteLinkLost(const QString &reason, const QDateTime &time, const QDateTime &nextTry);
    void noteReopenFailed(const QString &reason, const QDateTime &nextTry);
    void noteLinkRestored(const QDateTime &time);

    const QList<ViewStation> &stations() const { return stations_; }
    const ViewLink &link() const { return link_; }
    const ViewLineNow &lineNow() const { return line_; }
    const PassReport &lastPass() const { return last_; }

private:
    void noteVariable(const VariableReport &report, ViewStation &station, int firstElement);
    void noteGoodValue(ViewElement &element, const Variable &variable, qint64 pattern) const;
    ViewStation *stationNumbered(int number);

    ReportStyle style_;
    ViewLink link_;
    ViewLineNow line_;
    QList<Variable> variables_;
    QList<ViewStation> stations_;
    QVector<int> stationOf_; // per variable: its index in stations_
    QVector<int> firstOf_;   // per variable: its first element's index there
    int variableCount_ = 0;
    PassReport last_; // counts and times; its variables are not kept
};

// The short word a cell carries for a failed value: "no reply", "offline",
// "link lost", "checksum"...
QString FailureMark(const VariableReport &report);
// The widest word FailureMark gives a read, which every cell leaves room
// for so that no column moves when a mark comes or goes.
int WidestMark();
// The widest text a value of the variable's type takes as printed.
int TypicalValueWidth(const Variable &variable, const ValueStyle &style);

} // namespace dvphost
