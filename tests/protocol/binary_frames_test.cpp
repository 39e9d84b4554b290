#include "protocol/binary_frames.h"

#include "request_samples.h"
#include "support/request_builder.h"

#include <gtest/gtest.h>

namespace {

TEST(BinaryFrames, ReadCarriesTheRequestFieldsAndTheirSum)
{
    const VarRequest request = Request(DevD, 100, 10).Tag(5);
    const ComFrame entry = dvp::EncodeBinaryRead(request);
    EXPECT_EQ(entry.frame.toHex(' '),
              QByteArray("16 00 00 05 01 00 06 00 00 00 64 00 0a 00 00 00 00 00 00 00 00 90"));
    EXPECT_EQ(entry.sendLength, 22);
    EXPECT_EQ(entry.replyLength, 51);
    EXPECT_EQ(entry.dataOffset, 7);
    EXPECT_EQ(entry.dataLength, 40);
    ExpectPartOf(entry.request, request, 100, 10);
}

TEST(BinaryFrames, WriteAppendsTheValueBytesBeforeTheSum)
{
    const VarRequest request = Request(DevD, 0, 1).Write(QByteArray("\x34\x12", 2));
    const ComFrame entry = dvp::EncodeBinaryWrite(request);
    EXPECT_EQ(
        entry.frame.toHex(' '),
        QByteArray("18 00 01 00 01 00 06 00 00 00 00 00 01 00 00 00 00 00 00 00 00 34 12 67"));
    EXPECT_EQ(entry.sendLength, 24);
    EXPECT_EQ(entry.replyLength, 17);
    EXPECT_EQ(entry.dataOffset, 0);
    EXPECT_EQ(entry.dataLength, 0);
    ExpectPartOf(entry.request, request, 0, 1);
}

TEST(BinaryFrames, ReadReplyShapeDependsOnlyOnBitOrNot)
{
    struct Case {
        int deviceType;
        int count;
        int replyLength;
        int dataLength;
    };
    const Case cases[] = {
        {DevM, 2, 15, 4},     {DevC, 1, 13, 2},
        {DevCV32, 3, 23, 12}, // four characters per counter, unlike the ASCII read
        {DevD, 1, 15, 4},     {10, 2, 19, 8},
        {-1, 2, 19, 8}, // tested unsigned, so not a bit device
    };
    for (const Case &c : cases) {
        const ComFrame entry = dvp::EncodeBinaryRead(Request(c.deviceType, 0, c.count));
        EXPECT_EQ(entry.replyLength, c.replyLength) << c.deviceType;
        EXPECT_EQ(entry.dataLength, c.dataLength) << c.deviceType;
        EXPECT_EQ(entry.frame.size(), 22) << c.deviceType;
    }
}

TEST(BinaryFrames, WideFieldsKeepTheirLowBits)
{
    VarRequest request = Request(0x12345, -2, 0x10005, 0x1FF).Access(0x101).Tag(0x2FE);
    request.hostCode = 0x1AB;
    request.auxValue1 = 0x01020304;
    request.auxValue2 = -1;
    const ComFrame entry = dvp::EncodeBinaryRead(request);
    EXPECT_EQ(entry.frame.left(21).toHex(' '),
              QByteArray("16 ab 01 fe ff 23 45 ff ff ff fe 00 05 01 02 03 04 ff ff ff ff"));
    int sum = 0;
    for (int i = 0; i < 21; ++i)
        sum += uint8_t(entry.frame.at(i));
    EXPECT_EQ(uint8_t(entry.frame.at(21)), sum & 0xFF);
}

TEST(BinaryFrames, LengthByteWrapsPast255)
{
    const ComFrame entry =
        dvp::EncodeBinaryWrite(Request(DevD, 0, 117).Write(QByteArray(234, '\x01')));
    EXPECT_EQ(entry.sendLength, 256);
    EXPECT_EQ(entry.frame.size(), 256);
    EXPECT_EQ(uint8_t(entry.frame.at(0)), 0x00);
}

} // namespace
