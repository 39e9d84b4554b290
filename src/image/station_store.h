// The multi-station copy of PLC memory: entries keyed by station, device type
// and key address, in order of creation, never removed.
//
// Each (station, device type) keeps the values of its entries side by side in
// pages of consecutive key addresses, so that a request finds its run of
// elements with one lookup of the pair and then indexes into it.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dvp {

// The value bytes of one entry, at most four (what a 32-bit counter holds).
class StationValue {
public:
    static constexpr int kMaxBytes = 4;

    bool exists() const { return size_ != kAbsent; }
    int size() const { return size_; }
    uint8_t at(int index) const { return bytes_[index]; }

    // Bytes past kMaxBytes are not kept: no element has more.
    void assign(const char *bytes, int count);
    void clear() { size_ = 0; }
    QByteArray bytes() const;

private:
    static constexpr uint8_t kAbsent = 0xFF;

    uint8_t size_ = kAbsent;
    uint8_t bytes_[kMaxBytes] = {};
};

// One listed entry, as the find-or-add lookup created it.
struct StationRegister {
    int32_t station = 0;
    int32_t deviceType = 0;
    int32_t keyAddress = 0; // bit devices: first point of a group of 8
    QByteArray value;       // value bytes, low byte first
};

// The entries of one (station, device type). The keys inside the device's
// range (for bit devices, the multiples of 8 there) have their slots in pages;
// any other key lands in a map beside them.
class StationDevice {
public:
    StationDevice(int id, int station, int deviceType);

    int id() const { return id_; }
    int station() const { return station_; }
    int deviceType() const { return deviceType_; }
    int keyStride() const { return 1 << keyShift_; }

    // Null when the device has no entry for the key.
    const StationValue *find(int address) const;
    // The slot for the key, created absent when there was none.
    StationValue &slot(int address)
    {
        const int key = gridKey(address);
        if (key >= 0)
            if (Page *page = pages_[size_t(key >> kPageBits)].get())
                return page->values[key & (kPageKeys - 1)];
        return newSlot(address);
    }

private:
    static constexpr int kPageBits = 8;
    static constexpr int kPageKeys = 1 << kPageBits;
    struct Page {
        StationValue values[kPageKeys];
    };

    // Index on the page grid, or -1 for a key off it.
    int gridKey(int address) const
    {
        const int key = address >> keyShift_;
        return address >= 0 && (key << keyShift_) == address && key < gridKeys_ ? key : -1;
    }
    // The slot of a key off the grid, or of one whose page is not there yet.
    StationValue &newSlot(int address);

    int id_;
    int station_;
    int deviceType_;
    int keyShift_;                             // keys are multiples of 1 << keyShift_
    int gridKeys_;                             // keys on the page grid
    std::vector<std::unique_ptr<Page>> pages_; // null until a key of the page is used
    std::unordered_map<int32_t, StationValue> offGrid_;
};

class StationRegisterList {
public:
    // The entries of (station, device type), begun empty when there are none:
    // the one lookup of a request.
    StationDevice &device(int station, int deviceType);

    // The entry of a key of `device`, appended with four zero bytes when there
    // is none.
    StationValue &findOrAdd(StationDevice &device, int address)
    {
        StationValue &value = device.slot(address);
        if (!value.exists())
            add(device, address, value);
        return value;
    }

    // Index of the entry in order of creation, appended when there is none.
    // The index of an existing entry comes from a walk of the creation runs:
    // a listing's cost, not a request's.
    int FindOrAddStationRegister(int station, int deviceType, int address);

    int size() const { return size_; }
    // Entry `index` in order of creation, and a change of its value.
    StationRegister entry(int index) const;
    void setValue(int index, const QByteArray &value);

private:
    // Entries created one after the other at keys one stride apart.
    struct CreatedRun {
        int32_t device;
        int32_t firstAddress;
        int32_t count;
    };
    struct Located {
        StationDevice *device;
        int address;
    };
    Located locate(int index) const;
    void add(const StationDevice &device, int address, StationValue &value);

    // Keyed by station and device type; nodes stay put, so the ids can
    // point at them.
    std::unordered_map<uint64_t, StationDevice> devices_;
    std::vector<StationDevice *> byId_;
    std::vector<CreatedRun> created_;
    int size_ = 0;
};

} // namespace dvp
