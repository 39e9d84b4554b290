#include "tools/host/line/pass_cut.h"

namespace dvphost {

namespace {

// Stations and device codes fit in 8 bits, starts and counts in 24.
quint64 BlockKey(const VarRequest &block)
{
    return quint64(quint8(block.station)) << 56 | quint64(quint8(block.deviceType)) << 48
        | quint64(quint32(block.start) & 0xFFFFFF) << 24 | (quint32(block.count) & 0xFFFFFF);
}

} // namespace

bool PassCut::startsNextPass(const VarRequest &block)
{
    const quint64 key = BlockKey(block);
    if (!read_.contains(key)) {
        read_.insert(key);
        return false;
    }
    read_.clear();
    read_.insert(key);
    return true;
}

} // namespace dvphost
