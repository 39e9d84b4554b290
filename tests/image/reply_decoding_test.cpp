#include "image/reply_decoding.h"

#include "image_fixture.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kDataOffset = 7;

// A read reply around `data`; its header and LRC do not matter to decoding.
QByteArray ReplyWith(const QByteArray &data)
{
    return ":010300" + data + "00\r\n";
}

ComFrame FrameFor(int deviceType, int start, int station, int dataLength)
{
    ComFrame frame{};
    frame.dataOffset = kDataOffset;
    frame.dataLength = dataLength;
    frame.request.deviceType = deviceType;
    frame.request.start = start;
    frame.request.station = station;
    return frame;
}

struct Element {
    int deviceType;
    int index;
    uint32_t value;
};

struct SingleCase {
    const char *what;
    int deviceType;
    int start;
    QByteArray data;
    int dataLength; // -1: all of data
    std::vector<Element> expected;
};

using SingleStationDecoding = ImageTest;

TEST_F(SingleStationDecoding, StoresEachElementAtItsOffset)
{
    // clang-format off
    const SingleCase cases[] = {
        {"words", DevD, 100, "000AFFFF0102", -1,
         {{DevD, 99, 0}, {DevD, 100, 10}, {DevD, 101, 0xFFFF}, {DevD, 102, 258}, {DevD, 103, 0}}},
        {"lower-case digits", DevTV, 100, "000Affff0102", -1,
         {{DevTV, 100, 10}, {DevTV, 101, 0xFFFF}, {DevTV, 102, 258}}},
        {"one group of inputs", DevX, 0, "A5", -1, {{DevX, 0, 0xA5}, {DevX, 1, 0}, {DevY, 0, 0}}},
        {"bit groups replace whole bytes", DevM, 16, "FF01", -1,
         {{DevM, 1, 0}, {DevM, 2, 0xFF}, {DevM, 3, 0x01}, {DevM, 4, 0}}},
        {"32-bit counter", DevCV32, 5, "0000012C", -1,
         {{DevCV32, 4, 0}, {DevCV32, 5, 300}, {DevCV32, 6, 0}}},
        {"32-bit counter, most significant digit first", DevCV32, 0, "12345678", -1,
         {{DevCV32, 0, 0x12345678}}},
        {"32-bit counter below C200", DevCV32, -1, "0000000100000002", -1,
         {{DevCV32, 0, 0}, {DevCV32, 1, 0}}},
        {"words past the end of the array", DevD, 9998, "000100020003", -1,
         {{DevD, 9998, 1}, {DevD, 9999, 2}, {DevTV, 0, 0}}},
        {"groups past the end of the array", DevM, 4088, "0102", -1,
         {{DevM, 511, 1}, {DevS, 0, 0}}},
        {"counters past the end of the array", DevCV32, 111, "0000000700000008", -1,
         {{DevCV32, 111, 7}}},
        {"words before the start of the array", DevCV, -1, "00010002", -1,
         {{DevCV, 0, 2}, {DevCV, 1, 0}}},
        {"data length longer than the reply", DevD, 0, "00010002", 16,
         {{DevD, 0, 1}, {DevD, 1, 2}, {DevD, 2, 0}}},
        {"incomplete last word", DevD, 0, "000100", 8, {{DevD, 0, 1}, {DevD, 1, 0}}},
    };
    // clang-format on
    for (const SingleCase &c : cases) {
        *guarded_ = GuardedImage{};
        const int dataLength = c.dataLength < 0 ? int(c.data.size()) : c.dataLength;
        // The reply ends right after the data so that a long data length
        // reaches past it.
        const QByteArray reply = QByteArray(":010300") + c.data;
        dvp::DecodeReply(reply, FrameFor(c.deviceType, c.start, 1, dataLength), false, image(),
                         store);
        for (const Element &e : c.expected)
            EXPECT_EQ(ElementAt(e.deviceType, e.index), e.value)
                << c.what << ": element " << e.index << " of device " << e.deviceType;
        EXPECT_EQ(store.size(), 0) << c.what;
    }
}

TEST_F(SingleStationDecoding, StrayFrameFieldsTouchNothingOutside)
{
    struct Case {
        int deviceType, start, dataOffset, dataLength;
    };
    // clang-format off
    const Case cases[] = {
        {DevD, 0x7FFFFFF0, 7, 0x7FFFFFF0}, {DevM, -0x7FFFFFF0, 7, 64},
        {DevD, 0, -0x7FFFFFFF, 0x7FFFFFFF}, {DevCV32, 100, 0x7FFFFFFF, 0x7FFFFFFF},
        {DevD, 0, -3, 40}, {DevX, 248, 7, 40},
    };
    // clang-format on
    const QByteArray reply = ReplyWith("FFFFFFFFFFFFFFFFFFFFFFFF");
    for (const Case &c : cases) {
        ComFrame frame = FrameFor(c.deviceType, c.start, 1, c.dataLength);
        frame.dataOffset = c.dataOffset;
        dvp::DecodeReply(reply, frame, false, image(), store);
    }
    EXPECT_EQ(ElementAt(DevX, 31), 0xFFu); // the one group that lands inside
}

TEST_F(SingleStationDecoding, UnknownDeviceTypeChangesNothingInEitherForm)
{
    const QByteArray reply = ReplyWith("FFFFFFFF");
    for (const bool multiStation : {false, true})
        dvp::DecodeReply(reply, FrameFor(kNoDevice, 0, 1, 8), multiStation, image(), store);
    EXPECT_TRUE(ImageIsZero());
    EXPECT_EQ(store.size(), 0);
}

struct Entry {
    int station, deviceType, key;
    QByteArray value;
};

using MultiStationDecoding = ImageTest;

TEST_F(MultiStationDecoding, StoresOneEntryPerElement)
{
    struct Case {
        const char *what;
        int deviceType, start, station;
        QByteArray data;
        int dataLength;              // -1: all of data
        std::vector<Entry> expected; // the whole store, in order
    };
    // clang-format off
    const Case cases[] = {
        {"words, low byte first", DevD, 7, 3, "0102abcd", -1,
         {{3, DevD, 7, Bytes({0x02, 0x01})}, {3, DevD, 8, Bytes({0xCD, 0xAB})}}},
        {"bit groups, one byte each", DevM, 16, 1, "A55A", -1,
         {{1, DevM, 16, Bytes({0xA5})}, {1, DevM, 24, Bytes({0x5A})}}},
        {"32-bit counter, least significant first", DevCV32, 5, 2, "0000012C", -1,
         {{2, DevCV32, 5, Bytes({0x2C, 0x01, 0x00, 0x00})}}},
        {"incomplete element is emptied", DevTV, 0, 1, "0001", 8,
         {{1, DevTV, 0, Bytes({0x01, 0x00})}, {1, DevTV, 1, QByteArray()}}},
        {"elements outside the device are not kept", DevCV, 198, 1, "000100020003", -1,
         {{1, DevCV, 198, Bytes({0x01, 0x00})}, {1, DevCV, 199, Bytes({0x02, 0x00})}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        store = dvp::StationRegisterList();
        const int dataLength = c.dataLength < 0 ? int(c.data.size()) : c.dataLength;
        const QByteArray reply = QByteArray(":010300") + c.data;
        dvp::DecodeReply(reply, FrameFor(c.deviceType, c.start, c.station, dataLength), true,
                         image(), store);
        ASSERT_EQ(store.size(), int(c.expected.size())) << c.what;
        for (int i = 0; i < store.size(); ++i) {
            const dvp::StationRegister entry = store.entry(i);
            const Entry &e = c.expected[size_t(i)];
            EXPECT_EQ(entry.station, e.station) << c.what;
            EXPECT_EQ(entry.deviceType, e.deviceType) << c.what;
            EXPECT_EQ(entry.keyAddress, e.key) << c.what;
            EXPECT_EQ(entry.value.toHex(), e.value.toHex()) << c.what << ", key " << e.key;
        }
    }
    EXPECT_TRUE(ImageIsZero());
}

TEST_F(MultiStationDecoding, ReplacesTheValueOfAnExistingEntry)
{
    const int index = store.FindOrAddStationRegister(1, DevM, 0);
    store.setValue(index, Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    dvp::DecodeReply(ReplyWith("0F"), FrameFor(DevM, 0, 1, 2), true, image(), store);
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(store.entry(0).value, Bytes({0x0F}));
}

} // namespace
