#include "image/station_store.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(StationStore, FindsTheFirstMatchAndAppendsNewKeysAtTheEnd)
{
    struct Step {
        int station, deviceType, address;
        int index; // expected result
        int size;  // expected list size afterwards
    };
    const Step steps[] = {
        {1, DevD, 7, 0, 1}, {1, DevD, 7, 0, 1},  // same key: no append
        {2, DevD, 7, 1, 2}, {1, DevTV, 7, 2, 3}, // each key field tells entries apart
        {1, DevD, 8, 3, 4}, {1, DevD, 7, 0, 4},
        {2, DevD, 7, 1, 4}, {0, 10, -5, 4, 5}, // any values make a key
    };
    dvp::StationRegisterList store;
    for (const Step &s : steps) {
        EXPECT_EQ(store.FindOrAddStationRegister(s.station, s.deviceType, s.address), s.index)
            << s.station << "/" << s.deviceType << "/" << s.address;
        EXPECT_EQ(store.size(), s.size);
    }
    for (const Step &s : steps) {
        const dvp::StationRegister entry = store.entry(s.index);
        EXPECT_EQ(entry.station, s.station);
        EXPECT_EQ(entry.deviceType, s.deviceType);
        EXPECT_EQ(entry.keyAddress, s.address);
        EXPECT_EQ(entry.value, QByteArray(4, '\0'));
    }
}

TEST(StationStore, ChangedValueStaysWithItsEntry)
{
    dvp::StationRegisterList store;
    const int first = store.FindOrAddStationRegister(3, DevD, 100);
    store.setValue(first, QByteArray("\x34\x12", 2));
    for (int address = 0; address < 1000; ++address)
        store.FindOrAddStationRegister(3, DevD, address);
    EXPECT_EQ(store.size(), 1000);
    EXPECT_EQ(store.FindOrAddStationRegister(3, DevD, 100), first);
    EXPECT_EQ(store.entry(first).value, QByteArray("\x34\x12", 2));
}

TEST(StationStore, KeepsTheOrderOfCreationAcrossInterleavedDevices)
{
    // Runs of consecutive keys of one device are created in turns with
    // another's; bit groups step by 8, a key off that grid is an entry of its
    // own, and so is a key outside every device.
    struct Key {
        int station, deviceType, address;
    };
    const Key created[] = {
        {1, DevD, 0},  {2, DevD, 0},  {1, DevD, 1},  {1, DevD, 2},     {2, DevD, 1},  {1, DevM, 8},
        {1, DevM, 16}, {1, DevM, 12}, {1, DevM, 24}, {1, DevD, 10000}, {1, DevD, -1}, {1, DevD, 3},
    };
    dvp::StationRegisterList store;
    for (int i = 0; i < int(std::size(created)); ++i) {
        const Key &k = created[i];
        EXPECT_EQ(store.FindOrAddStationRegister(k.station, k.deviceType, k.address), i);
    }
    for (int i = 0; i < int(std::size(created)); ++i) {
        const Key &k = created[i];
        const dvp::StationRegister entry = store.entry(i);
        EXPECT_EQ(entry.station, k.station) << i;
        EXPECT_EQ(entry.deviceType, k.deviceType) << i;
        EXPECT_EQ(entry.keyAddress, k.address) << i;
        EXPECT_EQ(store.FindOrAddStationRegister(k.station, k.deviceType, k.address), i);
    }
    EXPECT_EQ(store.size(), int(std::size(created)));
}

} // namespace
