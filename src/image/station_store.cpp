#include "image/station_store.h"

namespace dvp {

bool StationRegisterList::Key::operator==(const Key &other) const
{
    return station == other.station && deviceType == other.deviceType
           && address == other.address;
}

size_t StationRegisterList::KeyHash::operator()(const Key &key) const
{
    // Stations and device types are small, addresses dense: mix all three so
    // neighbouring addresses do not crowd the same buckets.
    uint64_t h = uint32_t(key.address);
    h = h * 0x9E3779B97F4A7C15ull + uint32_t(key.deviceType);
    h = h * 0x9E3779B97F4A7C15ull + uint32_t(key.station);
    h ^= h >> 29;
    return size_t(h ^ (h >> 32));
}

int StationRegisterList::FindOrAddStationRegister(int station, int deviceType, int address)
{
    const Key key{station, deviceType, address};
    const auto found = index_.find(key);
    if (found != index_.end())
        return found->second;

    const int index = int(entries_.size());
    entries_.append(StationRegister{station, deviceType, address, QByteArray(4, '\0')});
    index_.emplace(key, index);
    return index;
}

} // namespace dvp
