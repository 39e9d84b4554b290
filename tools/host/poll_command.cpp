// dvp-host poll: the variables become the driver's cyclic read list; the
// communication thread reports each pass with the values it ended with, and
// a pass is printed while the next one runs.
#include "tools/host/block_match.h"
#include "tools/host/csv_table.h"
#include "tools/host/image_fetch.h"
#include "tools/host/output.h"
#include "tools/host/session.h"
#include "tools/host/status_text.h"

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
        item.count = ListCount(variable); // the list counts 32-bit counters, not words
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
void UpdateReports(const QVector<PassMarks> &marks, const PassValues &values,
                   QList<VariableReport> &reports)
{
    for (int i = 0; i < int(reports.size()); ++i) {
        VariableReport &report = reports[i];
        const PassMarks &mark = marks.at(i);
        if (mark.failed) {
            MarkFailed(report, mark.status, mark.fault);
        } else if (!mark.read.contains(false)) {
            report.outcome = VariableReport::Values;
            report.values = values.value(i);
        } else {
            report.outcome =
                report.values.isEmpty() ? VariableReport::NotReadYet : VariableReport::Stale;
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

bool PrintPass(const PassReport &pass, const ReportStyle &style, const HostOptions &options,
               bool redraw, LiveTable &table)
{
    if (options.json)
        return PrintJson(PassJson(pass, style));
    if (options.csv)
        return PrintLines({CsvRow(pass.time, pass.variables, style)});
    const QStringList lines = PassLines(pass, style);
    if (redraw)
        return table.show(lines, kPassHeaderLines);
    return PrintLines(lines + QStringList{QString()});
}

// A link event is a line of its own; on a terminal it goes above the table,
// which is drawn again below it. CSV output keeps to its rows: the event
// goes to standard error there.
bool PrintLinkEvent(const QString &lossReason, const PassReport &pass, const ReportStyle &style,
                    const HostOptions &options, bool redraw, LiveTable &table)
{
    if (options.json)
        return PrintJson(LinkEventJson(lossReason, QDateTime::currentDateTime()));
    if (options.csv) {
        PrintError(LinkEventLine(lossReason));
        return true;
    }
    if (!redraw)
        return PrintLines({LinkEventLine(lossReason)});
    return table.printAbove({LinkEventLine(lossReason)})
        && (pass.pass == 0 || table.show(PassLines(pass, style), kPassHeaderLines));
}

} // namespace

std::function<PassValues()> PollValues(const DriverApi &api, const HostOptions &options)
{
    return [&api, &options] {
        PassValues values;
        values.reserve(int(options.variables.size()));
        for (const Variable &variable : options.variables)
            values.append(FetchValues(api, variable, options.style.wordOrder));
        return values;
    };
}

int RunPoll(Session &session)
{
    const HostOptions &options = session.options;
    QList<ReadVarItem> items = ReadItems(options.variables);
    session.api.reCreateReadVarList(&items);
    session.loop.announceWork();
    std::signal(SIGINT, OnInterrupt);

    const bool redraw = !options.json && !options.csv && OutputIsTerminal();
    LiveTable table;
    PassReport pass;
    for (const Variable &variable : options.variables) {
        VariableReport report;
        report.variable = variable;
        pass.variables.append(report);
    }
    bool anyGivenUp = false;
    bool outputOpen = !options.csv || PrintLines({CsvHeader(pass.variables, session.style)});
    while (outputOpen && !g_interrupted.load()) {
        CommEvent event;
        if (!session.loop.events().pop(event, kEventWaitMs))
            continue;
        if (event.kind == CommEvent::LinkLost || event.kind == CommEvent::LinkRestored) {
            const QString reason = event.kind == CommEvent::LinkLost ? event.error : QString();
            if (event.kind == CommEvent::LinkLost) {
                anyGivenUp = true;
                MarkAllStale(pass.variables);
            }
            outputOpen = PrintLinkEvent(reason, pass, session.style, options, redraw, table);
            continue;
        }
        if (event.kind != CommEvent::PassDone)
            continue;
        const PassRecord &record = event.pass;
        ++pass.pass;
        pass.scanMs = record.scanMs;
        pass.goodExchanges += record.goodExchanges;
        pass.failedExchanges += record.failedExchanges;
        pass.time = record.ended;
        QVector<PassMarks> marks = FreshMarks(options.variables);
        for (const Exchange &done : record.finishedReads) {
            anyGivenUp = anyGivenUp || IsFailure(done.status);
            NoteFinishedJob(done, options.variables, options.multiStation, marks);
        }
        UpdateReports(marks, record.values, pass.variables);
        outputOpen = PrintPass(pass, session.style, options, redraw, table);
        if (!outputOpen || (options.cycles > 0 && pass.pass >= options.cycles))
            break;
        session.loop.passConsumed();
    }
    std::signal(SIGINT, SIG_DFL);
    // A reader that closed the output (| head) has seen what it wanted.
    if (!outputOpen)
        return kExitOk;
    return anyGivenUp ? kExitExchangeFailed : kExitOk;
}

} // namespace dvphost
