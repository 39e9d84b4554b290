#include "image/station_store.h"

#include "device/device_map.h"

#include <algorithm>

namespace dvp {

void StationValue::assign(const char *bytes, int count)
{
    size_ = uint8_t(std::clamp(count, 0, kMaxBytes));
    std::fill(std::begin(bytes_), std::end(bytes_), uint8_t(0));
    for (int b = 0; b < size_; ++b)
        bytes_[b] = uint8_t(bytes[b]);
}

QByteArray StationValue::bytes() const
{
    return exists() ? QByteArray(reinterpret_cast<const char *>(bytes_), size_) : QByteArray();
}

StationDevice::StationDevice(int id, int station, int deviceType)
    : id_(id), station_(station), deviceType_(deviceType),
      keyShift_(IsBitDevice(deviceType) ? 3 : 0), gridKeys_(ElementsHeld(deviceType) >> keyShift_),
      pages_(size_t((gridKeys_ + kPageKeys - 1) >> kPageBits))
{
}

const StationValue *StationDevice::find(int address) const
{
    const int key = gridKey(address);
    if (key < 0) {
        const auto found = offGrid_.find(address);
        return found == offGrid_.end() ? nullptr : &found->second;
    }
    const Page *page = pages_[size_t(key >> kPageBits)].get();
    if (!page)
        return nullptr;
    const StationValue &value = page->values[key & (kPageKeys - 1)];
    return value.exists() ? &value : nullptr;
}

StationValue &StationDevice::newSlot(int address)
{
    const int key = gridKey(address);
    if (key < 0)
        return offGrid_[address];
    std::unique_ptr<Page> &page = pages_[size_t(key >> kPageBits)];
    if (!page)
        page = std::make_unique<Page>();
    return page->values[key & (kPageKeys - 1)];
}

StationDevice &StationRegisterList::device(int station, int deviceType)
{
    const uint64_t key = (uint64_t(uint32_t(station)) << 32) | uint32_t(deviceType);
    const auto [found, added] = devices_.try_emplace(key, int(byId_.size()), station, deviceType);
    if (added)
        byId_.push_back(&found->second);
    return found->second;
}

void StationRegisterList::add(const StationDevice &device, int address, StationValue &value)
{
    value.assign("\0\0\0\0", StationValue::kMaxBytes);
    ++size_;
    if (!created_.empty()) {
        CreatedRun &last = created_.back();
        if (last.device == device.id()
            && int64_t(last.firstAddress) + int64_t(last.count) * device.keyStride() == address) {
            ++last.count;
            return;
        }
    }
    created_.push_back(CreatedRun{device.id(), address, 1});
}

int StationRegisterList::FindOrAddStationRegister(int station, int deviceType, int address)
{
    StationDevice &entries = device(station, deviceType);
    if (entries.find(address)) {
        int index = 0;
        for (const CreatedRun &run : created_) {
            const StationDevice &owner = *byId_[size_t(run.device)];
            const int64_t offset = int64_t(address) - run.firstAddress;
            if (&owner == &entries && offset >= 0 && offset % owner.keyStride() == 0
                && offset / owner.keyStride() < run.count)
                return index + int(offset / owner.keyStride());
            index += run.count;
        }
    }
    const int index = size_;
    findOrAdd(entries, address);
    return index;
}

StationRegisterList::Located StationRegisterList::locate(int index) const
{
    for (const CreatedRun &run : created_) {
        if (index < run.count) {
            StationDevice *owner = byId_[size_t(run.device)];
            return {owner, run.firstAddress + index * owner->keyStride()};
        }
        index -= run.count;
    }
    return {nullptr, 0};
}

StationRegister StationRegisterList::entry(int index) const
{
    const Located at = locate(index);
    if (!at.device)
        return {};
    const StationValue *value = at.device->find(at.address);
    return {at.device->station(), at.device->deviceType(), at.address,
            value ? value->bytes() : QByteArray()};
}

void StationRegisterList::setValue(int index, const QByteArray &value)
{
    const Located at = locate(index);
    if (at.device)
        at.device->slot(at.address).assign(value.constData(), int(value.size()));
}

} // namespace dvp
