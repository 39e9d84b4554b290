/*
 * Keeps two views of what the driver is to poll: blocks_, the list of blocks as they were asked
 * for, and spans_, the same elements merged into sorted ranges for each station and device. Reads
 * are checked against spans_, while the driver's list is built from blocks_. The page's blocks are
 * entered first and stay for good; take appends learned ones behind them and forgetLearned removes
 * them again. Whatever changes blocks_ has to bring spans_ into line.
 */
#include "tools/host/serve/read_coverage.h"

#include "tools/host/serve/element_variable.h"

#include <algorithm>
#include <iterator>

namespace dvphost {

namespace {

// The elements of a variable in the driver's offsets: a pair type spans two
// registers per value.
ElementRange RangeOfVariable(const Variable &variable)
{
    return ElementRange{variable.deviceType, FirstOffset(variable), ListCount(variable)};
}

int KeyOfDevice(int station, int deviceType)
{
    // Two devices get different keys only while device types stay within 0 to 15.
    return station * 16 + deviceType;
}

} // namespace

ReadCoverage::ReadCoverage(const QList<Variable> &page, bool learn, int maxLearned)
    : learn_(learn), maxLearned_(maxLearned)
{
    for (const Variable &variable : page) {
        blocks_.append(Block{variable.station, RangeOfVariable(variable)});
        addSpan(variable.station, blocks_.back().elements);
    }
    pageSize_ = int(blocks_.size());
}

void ReadCoverage::addSpan(int station, const ElementRange &elements)
{
    QVector<Span> &spans = spans_[KeyOfDevice(station, elements.deviceType)];
    // Spans are half open: end is the first offset no longer inside.
    Span added{elements.offset, elements.offset + elements.count};
    QVector<Span> merged;
    for (const Span &span : std::as_const(spans)) {
        // Both comparisons are strict, so a span that merely touches is absorbed too. Adding 10-20
        // to 0-10 and 20-30 leaves the single span 0-30.
        if (span.end < added.first || span.first > added.end) {
            merged.append(span);
            continue;
        }
        added = Span{qMin(span.first, added.first), qMax(span.end, added.end)};
    }
    // The spans kept were in order and lie clear of the grown one, so inserting it at its lower
    // bound keeps the list sorted, as the binary search in covers requires.
    const auto place =
        std::lower_bound(merged.begin(), merged.end(), added,
                         [](const Span &a, const Span &b) { return a.first < b.first; });
    merged.insert(place, added);
    spans = merged;
}

bool ReadCoverage::covers(int station, const ElementRange &elements) const
{
    const auto found = spans_.constFind(KeyOfDevice(station, elements.deviceType));
    if (found == spans_.constEnd())
        return false;
    // The last span that begins at or before the read's first element.
    const auto after =
        std::upper_bound(found->cbegin(), found->cend(), elements.offset,
                         [](int offset, const Span &span) { return offset < span.first; });
    // Touching spans are already merged, so if this one does not reach the end of the read, no
    // combination of spans does.
    return after != found->cbegin() && std::prev(after)->end >= elements.offset + elements.count;
}

ReadCoverage::Outcome ReadCoverage::take(int station, const ElementRange &elements)
{
    if (covers(station, elements))
        return Covered;
    if (!learn_ || learned() >= maxLearned_)
        return Refused;
    // Learned blocks go behind the page's, which is why the index pageSize_ separates the two and
    // learned() can be a subtraction.
    blocks_.append(Block{station, elements});
    addSpan(station, elements);
    return Learned;
}

bool ReadCoverage::forgetLearned(int station, const ElementRange &elements)
{
    const auto overlaps = [&](const Block &block) {
        return block.station == station && block.elements.deviceType == elements.deviceType
            && block.elements.offset < elements.offset + elements.count
            && elements.offset < block.elements.offset + block.elements.count;
    };
    const int before = int(blocks_.size());
    // Running from the back keeps the remaining indexes valid after a removal, and stopping at
    // pageSize_ spares the page's blocks.
    for (int i = before - 1; i >= pageSize_; --i) {
        if (overlaps(blocks_[i]))
            blocks_.removeAt(i);
    }
    if (int(blocks_.size()) == before)
        return false;
    // A merged span no longer shows which block it came from, so the spans are built anew from the
    // blocks that remain.
    spans_.clear();
    for (const Block &block : std::as_const(blocks_))
        addSpan(block.station, block.elements);
    return true;
}

QList<ReadVarItem> ReadCoverage::items() const
{
    QList<ReadVarItem> items;
    for (const Block &block : blocks_) {
        const Variable variable = VariableOfElements(block.station, block.elements);
        ReadVarItem item{};
        item.deviceType = uint8_t(variable.deviceType);
        item.station = uint8_t(variable.station);
        item.addressText = AddressText(variable);
        item.nameText = VariableName(variable);
        item.count = ListCount(variable);
        items.append(item);
    }
    return items;
}

} // namespace dvphost
