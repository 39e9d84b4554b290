// dvp-host read: the variables become the driver's read list and one pass
// of it is read, as a poll pass reads it: in merged blocks, each once; a
// block that fails costs only its variables.
#include "tools/host/presentation/csv_table.h"
#include "tools/host/presentation/output.h"
#include "tools/host/presentation/pass_outcome.h"
#include "tools/host/commands/session.h"

namespace dvphost {

namespace {

// The one pass, or the loss of the link before it ended.
PassRecord ReadPass(Session &session)
{
    for (;;) {
        CommEvent event;
        if (!TakeEvent(session.loop, event))
            continue;
        if (event.kind == CommEvent::PassDone)
            return event.pass;
    }
}

} // namespace

int RunRead(Session &session)
{
    const HostOptions &options = session.options;
    QList<VariableReport> reports = UnreadReports(options.variables);
    // Before anything is read: a table of other columns takes no row.
    const CsvOpening opening =
        options.csv ? OpenCsvTable(CsvHeader(reports, session.style)) : CsvOpening::Open;
    if (opening == CsvOpening::Refused)
        return kExitUsage;
    QList<ReadVarItem> items = ReadItems(options.variables);
    session.api.reCreateReadVarList(&items);
    session.loop.announceWork();
    const PassRecord pass = ReadPass(session);
    ApplyPass(pass, options.multiStation, reports);
    int status = kExitOk;
    for (VariableReport &report : reports) {
        report.time = pass.ended;
        if (report.outcome != VariableReport::Values)
            status = kExitExchangeFailed;
    }
    bool outputOpen = opening == CsvOpening::Open;
    if (options.csv && outputOpen)
        outputOpen = PrintLines({CsvRow(pass.started, pass.ended, reports, session.style)});
    for (int i = 0; i < int(reports.size()) && outputOpen && !options.csv; ++i) {
        outputOpen = options.json ? PrintJson(ReadJson(reports.at(i), session.style))
                                  : PrintLines(ReadLines(reports.at(i), session.style));
    }
    // A reader that closed the output (| head) has seen what it wanted.
    return outputOpen ? status : kExitOk;
}

} // namespace dvphost
