#include "tools/host/serve/read_coverage.h"

#include "tools/host/serve/element_variable.h"

namespace dvphost {

namespace {

// The elements of a variable in the driver's offsets: a pair type spans two
// registers per value.
ElementRange RangeOfVariable(const Variable &variable)
{
    return ElementRange{variable.deviceType, FirstOffset(variable), ListCount(variable)};
}

} // namespace

ReadCoverage::ReadCoverage(const QList<Variable> &page, bool learn, int maxLearned)
    : learn_(learn), maxLearned_(maxLearned)
{
    for (const Variable &variable : page)
        blocks_.append(Block{variable.station, RangeOfVariable(variable)});
    pageSize_ = int(blocks_.size());
}

bool ReadCoverage::covers(int station, const ElementRange &elements) const
{
    // Element by element: a read may span two variables of the page.
    for (int i = elements.offset; i < elements.offset + elements.count; ++i) {
        bool found = false;
        for (const Block &block : blocks_) {
            found = block.station == station && block.elements.deviceType == elements.deviceType
                && i >= block.elements.offset && i < block.elements.offset + block.elements.count;
            if (found)
                break;
        }
        if (!found)
            return false;
    }
    return true;
}

ReadCoverage::Outcome ReadCoverage::take(int station, const ElementRange &elements)
{
    if (covers(station, elements))
        return Covered;
    if (!learn_ || learned() >= maxLearned_)
        return Refused;
    blocks_.append(Block{station, elements});
    return Learned;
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
