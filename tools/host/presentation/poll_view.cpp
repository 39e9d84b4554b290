/*
 * Keeps the state that a live poll display shows: the condition of each station, and for each
 * element its last good text, extremes, recent numbers and failure mark. The constructor groups
 * the variables by station and notes where each one's elements begin; later calls find elements by
 * a variable's position, so reports and values must come in the constructor's order.
 * noteExchange() takes in single exchanges and notePass() the reports of a whole pass, while the
 * link calls set all stations at once when the connection drops or returns.
 */
#include "tools/host/presentation/poll_view.h"

#include "tools/host/line/status_codes.h"
#include "tools/host/presentation/block_match.h"
#include "tools/host/presentation/status_text.h"

#include <cmath>

namespace dvphost {

namespace {

// Turns a formatted value back into a number for the extremes and the trend: 0x001F gives 31. Text
// that is no finite number, such as nan, counts as 0.
double NumberOf(const QString &text)
{
    bool ok = false;
    const double number = text.startsWith(QLatin1String("0x"))
        ? double(text.mid(2).toULongLong(&ok, 16))
        : text.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

void NoteGood(ViewElement &element, const QString &text)
{
    element.value = text;
    element.mark.clear();
    const double number = NumberOf(text);
    // The first value becomes both lowest and highest, so seen may be set only after both tests.
    // The comparisons are strict: an equal value later leaves the text as it is.
    if (!element.seen || number < element.lowest) {
        element.lowest = number;
        element.lowestText = text;
    }
    if (!element.seen || number > element.highest) {
        element.highest = number;
        element.highestText = text;
    }
    element.seen = true;
    element.recent.append(number);
    // Each call adds one number, so dropping one from the front is enough to hold the list at
    // kTrendPasses.
    if (element.recent.size() > kTrendPasses)
        element.recent.removeFirst();
}

// A station's state after a pass: off scan once a job of it went unsent,
// failing once one failed on the line.
void NoteStationOutcome(const VariableReport &report, ViewStation &station)
{
    if (report.outcome == VariableReport::Values) {
        ++station.good;
        return;
    }
    ++station.failed;
    // A stale or unread variable counts as failed but leaves the station's state alone, since no
    // failure of its own was reported.
    if (report.outcome != VariableReport::Failed)
        return;
    if (report.fault.kind == ReplyFault::Offline) {
        // The earliest probe wins: 10:05 and then 10:02 leaves 10:02. The state test lets the
        // first off-scan report of a pass replace a time left from an earlier pass.
        if (station.state != ViewStation::OffScan || report.fault.nextProbe < station.nextProbe)
            station.nextProbe = report.fault.nextProbe;
        station.state = ViewStation::OffScan;
    } else if (station.state != ViewStation::OffScan) {
        // The first failure of the pass stays as the station's reason; later ones do not replace
        // it.
        if (station.state != ViewStation::Failing)
            station.failure = report.failure;
        station.state = ViewStation::Failing;
    }
}

} // namespace

QString FailureMark(const VariableReport &report)
{
    switch (report.outcome) {
    case VariableReport::Values: return QString();
    case VariableReport::Stale: return QStringLiteral("stale");
    case VariableReport::NotReadYet: return QStringLiteral("not read");
    case VariableReport::Failed:
    case VariableReport::Unknown: break;
    }
    return FaultMark(report.fault.kind);
}

// Asks FailureMark() for each mark it can give to a read, so the width follows the wording. The
// loop relies on the fault kinds being numbered without gaps from None up to kFaultKinds.
int WidestMark()
{
    int widest = 0;
    VariableReport report;
    for (const auto outcome : {VariableReport::Stale, VariableReport::NotReadYet}) {
        report.outcome = outcome;
        widest = qMax(widest, int(FailureMark(report).size()));
    }
    report.outcome = VariableReport::Failed;
    for (int kind = ReplyFault::None; kind < kFaultKinds; ++kind) {
        report.fault.kind = ReplyFault::Kind(kind);
        if (!IsWriteReplyFault(report.fault.kind))
            widest = qMax(widest, int(FailureMark(report).size()));
    }
    return widest;
}

int TypicalValueWidth(const Variable &variable, const ValueStyle &style)
{
    const int width = ElementWidth(variable);
    if (width == 1)
        return 1;
    // Shortest float texts take up to 9 digits and an exponent; most are
    // shorter, and a longer one widens its column.
    if (variable.type == ValueType::F32)
        return 8;
    const bool hex =
        variable.type == ValueType::Hex || (variable.type == ValueType::Native && style.hex);
    // 0x and two digits a byte: a 2-byte element takes 6 characters, a 4-byte one 10.
    if (hex)
        return 2 + 2 * width;
    const bool isSigned = variable.type == ValueType::I16 || variable.type == ValueType::I32
        || (variable.type == ValueType::Native && style.isSigned);
    // 65535 has 5 digits and 4294967295 has 10; a signed type needs one more for the minus, as in
    // -32768.
    return (width == 2 ? 5 : 10) + (isSigned ? 1 : 0);
}

PollView::PollView(const QList<Variable> &variables, const ReportStyle &style,
                   const QString &endpoint, const QDateTime &opened)
    : style_(style), variables_(variables), variableCount_(int(variables.size()))
{
    link_.endpoint = endpoint;
    link_.since = opened;
    for (const Variable &variable : variables) {
        // Stations are kept in the order they first appear. Variables at stations 3, 1, 3 with 2,
        // 1 and 4 elements give stations 3 and 1, stationOf_ 0, 1, 0 and firstOf_ 0, 0, 2.
        int index = 0;
        while (index < int(stations_.size()) && stations_.at(index).station != variable.station)
            ++index;
        if (index == int(stations_.size())) {
            ViewStation station;
            station.station = variable.station;
            stations_.append(station);
        }
        // The reference is taken after the append, which may move the stations in memory.
        ViewStation &station = stations_[index];
        stationOf_.append(index);
        // Must be noted before this variable's elements are added, while the size is still the
        // index of its first one.
        firstOf_.append(int(station.elements.size()));
        VariableReport report;
        report.variable = variable;
        for (int i = 0; i < variable.count; ++i) {
            ViewElement element;
            element.name = ElementLabel(report, i, style);
            element.numeric = ElementWidth(variable) > 1;
            element.valueWidth = TypicalValueWidth(variable, style.values);
            // Only a 16-bit value of native type, shown in unsigned decimal, gets its signed
            // reading beside it.
            element.signedBeside = ElementWidth(variable) == 2 && variable.type == ValueType::Native
                && !style.values.hex && !style.values.isSigned;
            station.elements.append(element);
        }
    }
}

void PollView::noteGoodValue(ViewElement &element, const Variable &variable, qint64 pattern) const
{
    NoteGood(element, FormatValue(variable, pattern, style_.values));
    // The pattern 0xFFFE gives -2. Below 0x8000 both readings are the same, so the second is left
    // empty.
    element.signedText = element.signedBeside && pattern >= 0x8000
        ? QString::number(qint16(quint16(pattern)))
        : QString();
    // The width only grows, so a column does not shrink again after a long value.
    element.valueWidth = qMax(element.valueWidth, int(element.value.size()));
}

// The report must have the element count its variable had in the constructor, because the count
// runs straight into the elements laid out there.
void PollView::noteVariable(const VariableReport &report, ViewStation &station, int firstElement)
{
    const QString mark = FailureMark(report);
    for (int i = 0; i < report.variable.count; ++i) {
        ViewElement &element = station.elements[firstElement + i];
        if (report.outcome == VariableReport::Values && i < int(report.values.size())) {
            noteGoodValue(element, report.variable, report.values.at(i));
        } else {
            // The last good value stays where it was, marked.
            element.mark = mark;
        }
    }
}

void PollView::notePass(const PassReport &pass)
{
    last_ = pass;
    // The values and marks are taken into the elements below, so the kept copy drops the reports
    // and holds just the rest of the pass.
    last_.variables.clear();
    line_ = ViewLineNow();
    // Every station starts again as on scan with zero counts, and the reports below can only
    // worsen that. Without the reset, an old failure would outlive a good pass.
    for (ViewStation &station : stations_) {
        station.state = ViewStation::OnScan;
        station.good = station.failed = 0;
        station.failure.clear();
        station.failedThisPass = false;
    }
    for (int i = 0; i < int(pass.variables.size()) && i < variableCount_; ++i) {
        ViewStation &station = stations_[stationOf_.at(i)];
        noteVariable(pass.variables.at(i), station, firstOf_.at(i));
        NoteStationOutcome(pass.variables.at(i), station);
    }
    // A pass the link's loss cut, or one of a failed reopen, read nothing.
    if (!link_.up) {
        for (ViewStation &station : stations_)
            station.state = ViewStation::LinkDown;
    }
}

// Returns null when no variable of the view belongs to that station; noteExchange() then ignores
// the exchange.
ViewStation *PollView::stationNumbered(int number)
{
    for (ViewStation &station : stations_) {
        if (station.station == number)
            return &station;
    }
    return nullptr;
}

void PollView::noteSending(const LineTry &request)
{
    line_.sending = true;
    line_.request = request;
}

void PollView::noteExchange(const Exchange &exchange, const PassValues &values,
                            const QDateTime &time)
{
    // Cleared before the checks below, since the request is over whatever its station or kind of
    // access.
    line_.sending = false;
    ViewStation *station = stationNumbered(exchange.station);
    if (!station || exchange.accessKind != AccessRead)
        return;
    const bool accepted = IsAccepted(exchange.status);
    if (!exchange.jobEnded) {
        // A resend follows: the station is failing until it answers.
        if (!accepted) {
            // Its code says a resend is pending; the fault says what was wrong.
            line_.lastFailure = exchange.fault.kind == ReplyFault::None
                ? QStringLiteral("reply refused")
                : FaultWords(exchange.fault);
            // A failed try does not turn an off-scan station into a failing one.
            if (station->state != ViewStation::OffScan) {
                station->state = ViewStation::Failing;
                station->failure = line_.lastFailure;
            }
        }
        return;
    }
    line_.lastFailure.clear();
    VariableReport failed;
    if (accepted) {
        station->lastGood = time;
        // Once a job has failed in this pass, a later good one updates lastGood but does not hide
        // the failure. notePass() clears the flag for the next pass.
        if (!station->failedThisPass)
            station->state = ViewStation::OnScan;
    } else {
        MarkFailed(failed, exchange.status, exchange.fault);
        station->failedThisPass = true;
        if (exchange.fault.kind == ReplyFault::Offline) {
            station->state = ViewStation::OffScan;
            station->nextProbe = exchange.fault.nextProbe;
        } else {
            station->state = ViewStation::Failing;
            station->failure = failed.failure;
        }
    }
    const QString mark = FailureMark(failed);
    for (int i = 0; i < variableCount_; ++i) {
        const Variable &variable = variables_.at(i);
        // One exchange can cover elements of several variables or part of one, so each variable is
        // asked for its share. A range from 2 up to but not including 5, in a variable whose
        // elements begin at 4, touches elements 6, 7 and 8.
        const ElementRange covered = CoveredElements(exchange, variable, style_.multiStation);
        for (int e = covered.first; e < covered.end; ++e) {
            ViewElement &element = stations_[stationOf_.at(i)].elements[firstOf_.at(i) + e];
            // Only the mark changes on a failure, so the last good value and the extremes stay
            // visible.
            if (!accepted)
                element.mark = mark;
            else if (e < int(values.value(i).size()))
                noteGoodValue(element, variable, values.at(i).at(e));
        }
    }
}

void PollView::noteLinkLost(const QString &reason, const QDateTime &time, const QDateTime &nextTry)
{
    link_.up = false;
    link_.lossReason = reason;
    link_.since = time;
    link_.nextTry = nextTry;
    // Drops the request under way and the last failure, which belonged to the lost link.
    line_ = ViewLineNow();
    for (ViewStation &station : stations_)
        station.state = ViewStation::LinkDown;
}

// The loss reason and its time stay as noteLinkLost() set them, so the outage still counts from
// its start however many reopens fail.
void PollView::noteReopenFailed(const QString &reason, const QDateTime &nextTry)
{
    link_.reopenFailure = reason;
    link_.nextTry = nextTry;
}

void PollView::noteLinkRestored(const QDateTime &time)
{
    link_.up = true;
    link_.lossReason.clear();
    link_.reopenFailure.clear();
    // From here the time tells how long the link has been up, no longer how long it has been down.
    link_.since = time;
    // Nothing is known of the stations on the new link until they answer.
    for (ViewStation &station : stations_)
        station.state = ViewStation::Reconnected;
}

} // namespace dvphost
