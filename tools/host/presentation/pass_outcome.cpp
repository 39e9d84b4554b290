#include "tools/host/presentation/pass_outcome.h"

#include "tools/host/presentation/block_match.h"
#include "tools/host/presentation/status_text.h"

namespace dvphost {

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

QList<VariableReport> UnreadReports(const QList<Variable> &variables)
{
    QList<VariableReport> reports;
    for (const Variable &variable : variables) {
        VariableReport report;
        report.variable = variable;
        reports.append(report);
    }
    return reports;
}

namespace {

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

void NoteFinishedJob(const Exchange &exchange, const QList<Variable> &variables, bool multiStation,
                     QVector<PassMarks> &marks)
{
    for (int i = 0; i < int(variables.size()); ++i) {
        const ElementRange covered = CoveredElements(exchange, variables.at(i), multiStation);
        if (covered.isEmpty())
            continue;
        PassMarks &mark = marks[i];
        if (!IsFailure(exchange.status)) {
            for (int element = covered.first; element < covered.end; ++element)
                mark.read[element] = true;
        } else if (!mark.failed) {
            mark.failed = true;
            mark.status = exchange.status;
            mark.fault = exchange.fault;
        }
    }
}

// Only values that a reply of this pass brought are shown as good; the
// others keep what an earlier pass read, marked stale, or failed with the
// link when its loss ended the pass before their blocks.
void UpdateReports(const QVector<PassMarks> &marks, const PassRecord &record,
                   QList<VariableReport> &reports)
{
    for (int i = 0; i < int(reports.size()); ++i) {
        VariableReport &report = reports[i];
        const PassMarks &mark = marks.at(i);
        if (mark.failed) {
            MarkFailed(report, mark.status, mark.fault);
        } else if (!mark.read.contains(false)) {
            report.outcome = VariableReport::Values;
            report.values = record.values.value(i);
        } else if (!record.linkLoss.isEmpty()) {
            MarkLinkLost(report, record.linkLoss);
        } else {
            report.outcome =
                report.values.isEmpty() ? VariableReport::NotReadYet : VariableReport::Stale;
        }
    }
}

} // namespace

bool ApplyPass(const PassRecord &record, bool multiStation, QList<VariableReport> &reports)
{
    QList<Variable> variables;
    for (const VariableReport &report : reports)
        variables.append(report.variable);
    QVector<PassMarks> marks = FreshMarks(variables);
    bool anyFailed = !record.linkLoss.isEmpty();
    for (const Exchange &exchange : record.finishedReads) {
        anyFailed = anyFailed || IsFailure(exchange.status);
        NoteFinishedJob(exchange, variables, multiStation, marks);
    }
    UpdateReports(marks, record, reports);
    return anyFailed;
}

} // namespace dvphost
