// A pass of the cyclic read list, as poll and read take it: the variables
// become the list, and each variable's report after a pass says what that
// pass's jobs did to it.
#pragma once

#include "dvp_driver.h"
#include "tools/host/line/comm_events.h"
#include "tools/host/presentation/report.h"

#include <QList>

namespace dvphost {

// The read list of the variables, one item each; the driver merges them
// into blocks.
QList<ReadVarItem> ReadItems(const QList<Variable> &variables);

// A report per variable, none read yet, for ApplyPass to fill.
QList<VariableReport> UnreadReports(const QList<Variable> &variables);

// Values for the variables that the pass read whole; the failure of a
// variable whose block failed; link lost for the ones a loss of the link
// left unread; stale (or not read yet) for the others. True when a job of
// the pass failed, or the link was lost.
bool ApplyPass(const PassRecord &record, bool multiStation, QList<VariableReport> &reports);

} // namespace dvphost
