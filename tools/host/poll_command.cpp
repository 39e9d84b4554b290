// dvp-host poll: the variables become the driver's cyclic read list; after
// each pass the communication thread halts, the values are printed, and the
// next pass starts when the interval is up.
#include "tools/host/block_match.h"
#include "tools/host/image_fetch.h"
#include "tools/host/output.h"
#include "tools/host/session.h"
#include "tools/host/status_text.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <csignal>

namespace dvphost {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int)
{
    g_interrupted.store(true);
}

QList<ReadVarItem> ReadItems(const QList<Variable> &variables)
{
    QList<ReadVarItem> items;
    for (const Variable &variable : variables) {
        ReadVarItem item{};
        item.deviceType = uint8_t(variable.deviceType);
        item.station = uint8_t(variable.station);
        item.addressText = AddressText(variable);
        item.nameText = VariableName(variable);
        item.count = variable.count; // the list counts 32-bit counters, not words
        items.append(item);
    }
    return items;
}

// What the jobs of the running pass said of one variable.
struct PassMarks {
    QVector<bool> read; // per element: served by an accepted block this pass
    bool failed = false;
    int status = 0;
    ReplyFault fault;
};

QVector<PassMarks> FreshMarks(const QList<Variable> &variables)
{
    QVector<PassMarks> marks(int(variables.size()));
    for (int i = 0; i < int(variables.size()); ++i)
        marks[i].read.fill(false, variables.at(i).count);
    return marks;
}

void NoteFinishedJob(const Exchange &job, const QList<Variable> &variables, bool multiStation,
                     QVector<PassMarks> &marks)
{
    for (int i = 0; i < int(variables.size()); ++i) {
        const ElementRange covered = CoveredElements(job, variables.at(i), multiStation);
        if (covered.isEmpty())
            continue;
        PassMarks &mark = marks[i];
        if (!IsFailure(job.status)) {
            for (int element = covered.first; element < covered.end; ++element)
                mark.read[element] = true;
        } else if (!mark.failed) {
            mark.failed = true;
            mark.status = job.status;
            mark.fault = job.fault;
        }
    }
}

// Only values that a reply of this pass brought are shown as good; the
// others keep what an earlier pass read, marked stale.
void UpdateReports(Session &session, const QVector<PassMarks> &marks,
                   QList<VariableReport> &reports)
{
    for (int i = 0; i < int(reports.size()); ++i) {
        VariableReport &report = reports[i];
        const PassMarks &mark = marks.at(i);
        if (mark.failed) {
            MarkFailed(report, mark.status, mark.fault);
        } else if (!mark.read.contains(false)) {
            report.outcome = VariableReport::Values;
            report.values = FetchValues(session, report.variable);
        } else {
            report.outcome = report.values.isEmpty() ? VariableReport::NotReadYet
                                                     : VariableReport::Stale;
        }
    }
}

void MarkAllStale(QList<VariableReport> &reports)
{
    for (VariableReport &report : reports) {
        if (report.outcome == VariableReport::Values)
            report.outcome = VariableReport::Stale;
    }
}

// Sleeps out the rest of the interval, waking early on Ctrl-C.
void WaitForNextPass(qint64 restMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < restMs && !g_interrupted.load())
        QThread::msleep(ulong(qMin<qint64>(restMs - clock.elapsed(), kEventWaitMs)));
}

} // namespace

int RunPoll(Session &session)
{
    const HostOptions &options = session.options;
    QList<ReadVarItem> items = ReadItems(options.variables);
    session.api.reCreateReadVarList(&items);
    session.loop.announceWork();
    std::signal(SIGINT, OnInterrupt);

    const bool redraw = !options.json && OutputIsTerminal();
    PassReport pass;
    for (const Variable &variable : options.variables) {
        VariableReport report;
        report.variable = variable;
        pass.variables.append(report);
    }
    QVector<PassMarks> marks = FreshMarks(options.variables);
    bool anyGivenUp = false;
    int shownLines = 0;
    // A pass's table, or link events; on a terminal the table is redrawn
    // in place below the events.
    auto show = [&](const QStringList &events) {
        if (options.json)
            return;
        if (!redraw) {
            PrintLines(events.isEmpty() ? PassLines(pass, session.style) + QStringList{QString()}
                                        : events);
            return;
        }
        const QStringList table = pass.pass > 0 ? PassLines(pass, session.style) : QStringList();
        EraseLines(shownLines);
        PrintLines(events + table);
        shownLines = int(table.size());
    };
    while (!g_interrupted.load()) {
        CommEvent event;
        if (!session.loop.events().pop(event, kEventWaitMs))
            continue;
        if (event.kind == CommEvent::LinkLost || event.kind == CommEvent::LinkRestored) {
            const QString reason = event.kind == CommEvent::LinkLost ? event.error : QString();
            if (event.kind == CommEvent::LinkLost) {
                anyGivenUp = true;
                MarkAllStale(pass.variables);
            }
            if (options.json)
                PrintJson(LinkEventJson(reason));
            show({LinkEventLine(reason)});
            continue;
        }
        if (event.kind == CommEvent::Exchanged) {
            const Exchange &done = event.exchange;
            if (IsAccepted(done.status))
                ++pass.goodExchanges;
            else
                ++pass.failedExchanges;
            anyGivenUp = anyGivenUp || IsFailure(done.status);
            if (done.jobEnded && done.accessKind == 0)
                NoteFinishedJob(done, options.variables, options.multiStation, marks);
            continue;
        }
        if (event.kind != CommEvent::PassDone)
            continue;
        ++pass.pass;
        pass.scanMs = event.scanMs;
        UpdateReports(session, marks, pass.variables);
        marks = FreshMarks(options.variables);
        if (options.json)
            PrintJson(PassJson(pass, session.style));
        show({});
        if (options.cycles > 0 && pass.pass >= options.cycles)
            break;
        // The pass is consumed: the driver may report the next one.
        session.info.ReadPassDone = 0;
        WaitForNextPass(options.intervalMs - event.scanMs);
        session.loop.resumePass();
    }
    std::signal(SIGINT, SIG_DFL);
    return anyGivenUp ? kExitExchangeFailed : kExitOk;
}

} // namespace dvphost
