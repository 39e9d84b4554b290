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

// Per variable, what the jobs of the running pass said: 0 nothing yet,
// 1 read, any other value the code of a job given up.
void NoteFinishedJob(const Exchange &job, const QList<Variable> &variables, bool multiStation,
                     QVector<int> &seen)
{
    for (int i = 0; i < int(variables.size()); ++i) {
        if (!BlockCovers(job, variables.at(i), multiStation))
            continue;
        if (IsFailure(job.status))
            seen[i] = IsFailure(seen[i]) ? seen[i] : job.status;
        else if (seen[i] == 0)
            seen[i] = 1;
    }
}

void UpdateReports(Session &session, const QVector<int> &seen, QList<VariableReport> &reports)
{
    for (int i = 0; i < int(reports.size()); ++i) {
        VariableReport &report = reports[i];
        if (IsFailure(seen[i])) {
            report.outcome = VariableReport::Failed;
            report.status = seen[i];
            report.failure = DescribeStatus(seen[i]);
        } else if (seen[i] == 1) {
            report.outcome = VariableReport::Values;
        }
        if (report.outcome == VariableReport::Values)
            report.values = FetchValues(session, report.variable);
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
    QVector<int> seen(int(options.variables.size()), 0);
    bool anyGivenUp = false;
    int shownLines = 0;
    while (!g_interrupted.load()) {
        CommEvent event;
        if (!session.loop.events().pop(event, kEventWaitMs))
            continue;
        if (event.kind == CommEvent::Exchanged) {
            const Exchange &done = event.exchange;
            if (IsAccepted(done.status))
                ++pass.goodExchanges;
            else
                ++pass.failedExchanges;
            anyGivenUp = anyGivenUp || IsFailure(done.status);
            if (done.jobEnded && done.accessKind == 0)
                NoteFinishedJob(done, options.variables, options.multiStation, seen);
            continue;
        }
        if (event.kind != CommEvent::PassDone)
            continue;
        ++pass.pass;
        pass.scanMs = event.scanMs;
        UpdateReports(session, seen, pass.variables);
        seen.fill(0);
        if (options.json) {
            PrintJson(PassJson(pass, session.style));
        } else {
            const QStringList lines = PassLines(pass, session.style);
            if (redraw)
                EraseLines(shownLines);
            PrintLines(redraw ? lines : lines + QStringList{QString()});
            shownLines = int(lines.size());
        }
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
