// Where a poll pass ends: before a read job whose block the pass has read
// already. The driver takes its cyclic blocks round in a fixed order, so a
// pass cut there reads every block once, whether its jobs succeed or fail.
#pragma once

#include "dvp_driver.h"

#include <QSet>

namespace dvphost {

class PassCut {
public:
    // The first frame of a read job, before it is sent: true when it starts
    // the next pass.
    bool startsNextPass(const VarRequest &block);

private:
    QSet<quint64> read_; // the blocks of the running pass
};

} // namespace dvphost
