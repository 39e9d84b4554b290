// The multi-station copy of PLC memory: entries keyed by station, device type
// and key address, in order of creation, never removed.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace dvp {

struct StationRegister {
    int32_t station = 0;
    int32_t deviceType = 0;
    int32_t keyAddress = 0; // bit devices: first point of a group of 8
    QByteArray value;       // value bytes, low byte first
};

class StationRegisterList {
public:
    // Index of the entry, appended with four zero bytes when there is none.
    // Hashed, so a lookup costs the same with a million entries as with ten.
    int FindOrAddStationRegister(int station, int deviceType, int address);

    // Callers change only the value: the key fields are indexed.
    StationRegister &operator[](int index) { return entries_[index]; }
    const QList<StationRegister> &entries() const { return entries_; }
    int size() const { return int(entries_.size()); }

private:
    struct Key {
        int32_t station;
        int32_t deviceType;
        int32_t address;
        bool operator==(const Key &other) const;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const;
    };

    QList<StationRegister> entries_;
    std::unordered_map<Key, int, KeyHash> index_;
};

} // namespace dvp
