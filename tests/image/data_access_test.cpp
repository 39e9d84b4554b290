#include "image/data_access.h"

#include "image_fixture.h"
#include "support/request_builder.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

namespace {

// Both forms of the copy must give back what was written.
class DataAccess : public ImageTest, public ::testing::WithParamInterface<bool> {
protected:
    bool multiStation() const { return GetParam(); }

    void Write(int deviceType, int start, int count, const QByteArray &values)
    {
        dvp::ApplyWriteToImage(Request(deviceType, start, count).Write(values), multiStation(),
                               image(), store);
    }
    QByteArray Read(int deviceType, int start, int count, QByteArray out = {})
    {
        dvp::FetchRegisterData(deviceType, start, 1, count, multiStation(), image(), store, out);
        return out;
    }
};

TEST_P(DataAccess, ReadsBackWhatWasWritten)
{
    struct Case {
        const char *what;
        int deviceType, start, count;
        QByteArray written;
        int readCount;
        QByteArray read;
    };
    const Case cases[] = {
        {"word", DevD, 100, 1, Bytes({0x34, 0x12}), 1, Bytes({0x34, 0x12})},
        {"words around an unwritten one", DevTV, 10, 1, Bytes({1, 2}), 2, Bytes({1, 2, 0, 0})},
        {"32-bit counter", DevCV32, 3, 2, Bytes({0x78, 0x56, 0x34, 0x12}), 2,
         Bytes({0x78, 0x56, 0x34, 0x12})},
        {"32-bit counter, odd count", DevCV32, 4, 3, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 3,
         Bytes({1, 2, 3, 4})},
        {"points 10 to 12 with 11 on", DevM, 10, 3, Bytes({0, 1, 0}), 3, Bytes({0, 1, 0})},
        {"only a byte of 1 is on", DevY, 0, 3, Bytes({1, 0, 5}), 3, Bytes({1, 0, 0})},
        {"points across a group", DevS, 6, 4, Bytes({1, 1, 1, 1}), 5, Bytes({1, 1, 1, 1, 0})},
        {"inputs are stored like any bit", DevX, 15, 1, Bytes({1}), 1, Bytes({1})},
        {"missing value bytes keep old values", DevCV, 0, 3, Bytes({9, 0, 8}), 3,
         Bytes({9, 0, 0, 0, 0, 0})},
        {"last element of the device", DevD, 9999, 1, Bytes({0xCD, 0xAB}), 1, Bytes({0xCD, 0xAB})},
    };
    for (const Case &c : cases) {
        Write(c.deviceType, c.start, c.count, c.written);
        EXPECT_EQ(Read(c.deviceType, c.start, c.readCount).toHex(), c.read.toHex()) << c.what;
    }
}

TEST_P(DataAccess, OutputKeepsItsBytesPastTheLastWritten)
{
    Write(DevD, 0, 2, Bytes({1, 2, 3, 4}));
    const QByteArray out = Read(DevD, 0, 2, QByteArray(10, '\xEE'));
    EXPECT_EQ(out.toHex(), Bytes({1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}).toHex());
}

TEST_P(DataAccess, NothingMovesForEmptyOrUnknownTransfers)
{
    struct Case {
        const char *what;
        int deviceType, start, count;
    };
    const Case cases[] = {
        {"one word of a 32-bit counter", DevCV32, 0, 1},
        {"count 0", DevD, 0, 0},
        {"negative count", DevM, 0, -4},
        {"unknown device type", kNoDevice, 0, 4},
        {"start past the device", DevCV, 200, 2},
    };
    const QByteArray before = Bytes({7, 7});
    for (const Case &c : cases) {
        Write(c.deviceType, c.start, c.count, Bytes({1, 1, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(Read(c.deviceType, c.start, c.count, before), before) << c.what;
    }
    EXPECT_TRUE(ImageIsZero());
    EXPECT_EQ(store.size(), 0);
}

TEST_P(DataAccess, RangesPastTheDeviceTouchOnlyItsElements)
{
    Write(DevD, 9999, 3, Bytes({1, 0, 2, 0, 3, 0}));
    Write(DevCV32, 111, 4, Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
    Write(DevM, 4094, 4, Bytes({1, 1, 1, 1}));
    EXPECT_EQ(Read(DevD, 9999, 3), Bytes({1, 0}));
    EXPECT_EQ(Read(DevCV32, 111, 4), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(Read(DevM, 4094, 4), Bytes({1, 1}));
    EXPECT_EQ(ElementAt(DevTV, 0), 0u);
    EXPECT_EQ(ElementAt(DevS, 0), 0u);

    // Storing before the start keeps the elements inside; reading from there
    // would leave a gap at the head of the output, so it reads nothing.
    Write(DevCV, -1, 2, Bytes({9, 0, 8, 0}));
    EXPECT_EQ(Read(DevCV, 0, 1), Bytes({8, 0}));
    EXPECT_EQ(Read(DevCV, -1, 2, Bytes({7})), Bytes({7}));
}

INSTANTIATE_TEST_SUITE_P(BothForms, DataAccess, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &form) {
                             return form.param ? "MultiStation" : "SingleStation";
                         });

using SingleStationAccess = ImageTest;

TEST_F(SingleStationAccess, ValuesLandInTheirArrays)
{
    dvp::ApplyWriteToImage(Request(DevM, 10, 3).Write(Bytes({0, 1, 0})), false, image(), store);
    dvp::ApplyWriteToImage(Request(DevCV32, 3, 2).Write(Bytes({0x78, 0x56, 0x34, 0x12})), false,
                           image(), store);
    dvp::ApplyWriteToImage(Request(DevD, 100, 1).Write(Bytes({0x34, 0x12})), false, image(), store);
    EXPECT_EQ(ElementAt(DevM, 1), 0x08u);
    EXPECT_EQ(ElementAt(DevCV32, 3), 0x12345678u);
    EXPECT_EQ(ElementAt(DevD, 100), 0x1234u);
    EXPECT_EQ(store.size(), 0);
}

using MultiStationAccess = ImageTest;

TEST_F(MultiStationAccess, BitWriteChangesOneBitOfAOneByteGroup)
{
    const int group = store.FindOrAddStationRegister(1, DevY, 8);
    store.setValue(group, Bytes({0x81, 0x55, 0x55, 0x55}));
    dvp::ApplyWriteToImage(Request(DevY, 13, 1).Write(Bytes({1})), true, image(), store);
    EXPECT_EQ(store.entry(group).value.toHex(), Bytes({0xA1}).toHex());
    dvp::ApplyWriteToImage(Request(DevY, 13, 1).Write(Bytes({0})), true, image(), store);
    EXPECT_EQ(store.entry(group).value.toHex(), Bytes({0x81}).toHex());
    EXPECT_EQ(store.size(), 1);
    EXPECT_TRUE(ImageIsZero());
}

TEST_F(MultiStationAccess, ReadingUnwrittenElementsCreatesZeroEntries)
{
    struct Case {
        int deviceType, start, count;
        QByteArray read;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {DevD, 5, 2, Bytes({0, 0, 0, 0}), {5, 6}},
        {DevCV32, 0, 2, Bytes({0, 0, 0, 0}), {0}},
        {DevM, 14, 3, Bytes({0, 0, 0}), {8, 16}},
    };
    for (const Case &c : cases) {
        store = dvp::StationRegisterList();
        QByteArray out;
        dvp::FetchRegisterData(c.deviceType, c.start, 4, c.count, true, image(), store, out);
        EXPECT_EQ(out, c.read) << c.deviceType;
        ASSERT_EQ(store.size(), int(c.keys.size())) << c.deviceType;
        for (int i = 0; i < store.size(); ++i) {
            const dvp::StationRegister entry = store.entry(i);
            EXPECT_EQ(entry.station, 4);
            EXPECT_EQ(entry.deviceType, c.deviceType);
            EXPECT_EQ(entry.keyAddress, c.keys[size_t(i)]);
            EXPECT_EQ(entry.value, QByteArray(4, '\0'));
        }
    }
}

TEST_F(MultiStationAccess, StationsKeepTheirOwnValues)
{
    dvp::ApplyWriteToImage(Request(DevD, 0, 1, 1).Write(Bytes({1, 0})), true, image(), store);
    dvp::ApplyWriteToImage(Request(DevD, 0, 1, 2).Write(Bytes({2, 0})), true, image(), store);
    QByteArray one, two;
    dvp::FetchRegisterData(DevD, 0, 1, 1, true, image(), store, one);
    dvp::FetchRegisterData(DevD, 0, 2, 1, true, image(), store, two);
    EXPECT_EQ(one, Bytes({1, 0}));
    EXPECT_EQ(two, Bytes({2, 0}));
}

TEST_F(MultiStationAccess, SparseElementsKeepTheirValuesAndOnlyTheirEntries)
{
    // Far apart, at both ends of a device and of the station range, and on
    // every kind of device: each keeps its own value, and only the elements
    // touched get entries.
    struct Element {
        int station, deviceType, start, count;
        QByteArray value;
        int entries; // entries this write adds
    };
    const Element elements[] = {
        {1, DevD, 0, 1, Bytes({1, 0}), 1},
        {1, DevD, 9999, 1, Bytes({2, 0}), 1},
        {247, DevD, 5000, 2, Bytes({3, 0, 4, 0}), 2},
        {247, DevTV, 255, 1, Bytes({5, 0}), 1},
        {2, DevCV32, 111, 2, Bytes({6, 0, 0, 7}), 1},
        {2, DevM, 4095, 1, Bytes({1}), 1},
        {2, DevM, 4088, 1, Bytes({1}), 0},
        {3, DevY, 0, 2, Bytes({0, 1}), 1},
    };
    int expectedSize = 0;
    for (const Element &e : elements) {
        dvp::ApplyWriteToImage(Request(e.deviceType, e.start, e.count, e.station).Write(e.value),
                               true, image(), store);
        expectedSize += e.entries;
        EXPECT_EQ(store.size(), expectedSize) << e.station << "/" << e.deviceType << "/" << e.start;
    }
    for (const Element &e : elements) {
        QByteArray out;
        dvp::FetchRegisterData(e.deviceType, e.start, e.station, e.count, true, image(), store,
                               out);
        EXPECT_EQ(out.toHex(), e.value.toHex())
            << e.station << "/" << e.deviceType << "/" << e.start;
    }
    EXPECT_EQ(store.size(), expectedSize);

    // A neighbour never touched reads as zero and only now has its entry.
    QByteArray neighbour;
    dvp::FetchRegisterData(DevD, 9998, 1, 2, true, image(), store, neighbour);
    EXPECT_EQ(neighbour, Bytes({0, 0, 2, 0}));
    ASSERT_EQ(store.size(), expectedSize + 1);
    const dvp::StationRegister created = store.entry(expectedSize);
    EXPECT_EQ(created.station, 1);
    EXPECT_EQ(created.deviceType, DevD);
    EXPECT_EQ(created.keyAddress, 9998);
    EXPECT_TRUE(ImageIsZero());
}

TEST_F(MultiStationAccess, ShortEntriesReadAsZero)
{
    // An entry emptied by an incomplete reply element holds fewer bytes than
    // its element needs.
    for (const int type : {int(DevD), int(DevCV32), int(DevM)})
        store.setValue(store.FindOrAddStationRegister(1, type, 0), QByteArray());
    store.setValue(store.FindOrAddStationRegister(1, DevCV32, 1), Bytes({5, 5}));
    QByteArray words, counters, bits;
    dvp::FetchRegisterData(DevD, 0, 1, 1, true, image(), store, words);
    dvp::FetchRegisterData(DevCV32, 0, 1, 4, true, image(), store, counters);
    dvp::FetchRegisterData(DevM, 0, 1, 2, true, image(), store, bits);
    EXPECT_EQ(words, Bytes({0, 0}));
    EXPECT_EQ(counters, QByteArray(8, '\0'));
    EXPECT_EQ(bits, Bytes({0, 0}));
}

} // namespace
