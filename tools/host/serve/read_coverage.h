// The read list the server keeps the driver polling: the page's variables
// and the blocks clients asked for outside it, up to a bound.
#pragma once

#include "dvp_driver.h"
#include "tools/host/model/plc_variable.h"
#include "tools/host/serve/protocol_map.h"

#include <QHash>
#include <QList>
#include <QVector>

namespace dvphost {

class ReadCoverage {
public:
    enum Outcome { Covered, Learned, Refused };

    ReadCoverage(const QList<Variable> &page, bool learn, int maxLearned);

    bool covers(int station, const ElementRange &elements) const;
    // Covered: in the list already; Learned: added, the read list is to be
    // rebuilt; Refused: learning is off, or the bound is reached.
    Outcome take(int station, const ElementRange &elements);
    // Drops the learned blocks of station that overlap elements (a block the
    // PLC refused, which the driver may have merged with the page's); true
    // when one went, and the read list is to be rebuilt.
    bool forgetLearned(int station, const ElementRange &elements);
    // The page and the learned blocks, for ReCreatReadVarList.
    QList<ReadVarItem> items() const;
    int learned() const { return int(blocks_.size() - pageSize_); }

private:
    struct Block {
        int station;
        ElementRange elements;
    };

    // The ranges of one station's device, sorted, those that touch merged:
    // a read is covered when one range holds it, as it may span two blocks.
    struct Span {
        int first;
        int end;
    };
    void addSpan(int station, const ElementRange &elements);

    QList<Block> blocks_;
    QHash<int, QVector<Span>> spans_; // by station and device
    int pageSize_ = 0;
    bool learn_;
    int maxLearned_;
};

} // namespace dvphost
