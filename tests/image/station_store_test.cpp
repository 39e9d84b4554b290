#include "image/station_store.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(StationStore, FindsTheFirstMatchAndAppendsNewKeysAtTheEnd)
{
    struct Step {
        int station, deviceType, address;
        int index; // expected result
        int size;  // expected list size afterwards
    };
    const Step steps[] = {
        {1, DevD, 7, 0, 1},  {1, DevD, 7, 0, 1},   // same key: no append
        {2, DevD, 7, 1, 2},  {1, DevTV, 7, 2, 3},  // each key field tells entries apart
        {1, DevD, 8, 3, 4},  {1, DevD, 7, 0, 4},
        {2, DevD, 7, 1, 4},  {0, 10, -5, 4, 5},    // any values make a key
    };
    dvp::StationRegisterList store;
    for (const Step &s : steps) {
        EXPECT_EQ(store.FindOrAddStationRegister(s.station, s.deviceType, s.address), s.index)
            << s.station << "/" << s.deviceType << "/" << s.address;
        EXPECT_EQ(store.size(), s.size);
    }
    for (const Step &s : steps) {
        const dvp::StationRegister &entry = store.entries().at(s.index);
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
    store[first].value = QByteArray("\x34\x12", 2);
    for (int address = 0; address < 1000; ++address)
        store.FindOrAddStationRegister(3, DevD, address);
    EXPECT_EQ(store.size(), 1000);
    EXPECT_EQ(store.FindOrAddStationRegister(3, DevD, 100), first);
    EXPECT_EQ(store.entries().at(first).value, QByteArray("\x34\x12", 2));
}

} // namespace
