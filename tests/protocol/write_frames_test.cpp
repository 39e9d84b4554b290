#include "protocol/write_frames.h"

#include "request_samples.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ExpectedWrite {
    const char *text; // without CR LF
    int start;
    int count;
};

struct WriteCase {
    const char *name;
    int deviceType;
    int start;
    int count;
    int station;
    QByteArray values;
    std::vector<ExpectedWrite> frames;
};

const QByteArray kTwoWords("\x34\x12\x78\x56", 4);
const QByteArray kFourWords("\x11\x01\x22\x02\x33\x03\x44\x04", 8);

// clang-format off
const std::vector<WriteCase> kWriteCases = {
    {"D100", DevD, 100, 2, 1, kTwoWords, {{":011010640002041234567861", 100, 2}}},
    {"D5000 upper segment", DevD, 5000, 2, 1, kTwoWords,
     {{":0110938800020412345678BA", 5000, 2}}},
    {"D4094:4 split", DevD, 4094, 4, 1, kFourWords,
     {{":01101FFE0002040111022296", 4094, 2}, {":0110900000020403330444DB", 4096, 2}}},
    {"D4095:1 ends at D4095", DevD, 4095, 1, 1, QByteArray("\xCD\xAB", 2),
     {{":01101FFF000102ABCD56", 4095, 1}}},
    {"D4090:6 ends at D4095", DevD, 4090, 6, 1, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12),
     {{":01101FFA00060C02010403060508070A090C0B76", 4090, 6}}},
    {"CV32 C200 at the read address", DevCV32, 0, 2, 1, QByteArray("\x78\x56\x34\x12", 4),
     {{":01100EC800020456781234FF", 0, 2}}},
    {"missing value bytes go out as zero", DevD, 100, 2, 1, QByteArray("\x34\x12\x78", 3),
     {{":0110106400020412340078B7", 100, 2}}},
    {"Y5 on", DevY, 5, 1, 2, QByteArray("\x01", 1), {{":02050505FF00F0", 5, 1}}},
    {"M2000 on, upper segment", DevM, 2000, 1, 2, QByteArray("\x01", 1),
     {{":0205B1D0FF0079", 2000, 1}}},
    {"T10 value 2 is off", DevT, 10, 1, 2, QByteArray("\x02", 1), {{":0205060A0000E9", 10, 1}}},
    {"S0 without value is off", DevS, 0, 1, 1, QByteArray(), {{":010500000000FA", 0, 1}}},
    {"X is never written", DevX, 5, 1, 1, QByteArray("\x01", 1), {}},
    {"no device", kNoDevice, 0, 1, 1, kTwoWords, {}},
    {"device type -1", -1, 0, 1, 1, kTwoWords, {}},
    {"no registers", DevD, 100, 0, 1, kTwoWords, {}},
    {"more registers than the byte count holds", DevTV, 0, 128, 1, kTwoWords, {}},
    {"split half too long", DevD, 4000, 300, 1, kTwoWords, {}},
};
// clang-format on

TEST(WriteFrames, EncodesEachRequestIntoItsFrames)
{
    for (const WriteCase &c : kWriteCases) {
        SCOPED_TRACE(c.name);
        VarRequest request = SampleRequest(c.deviceType, c.start, c.count, c.station, c.values);
        request.accessKind = AccessWrite;
        const dvp::FrameList frames = dvp::EncodeWriteRequest(request);
        ASSERT_EQ(int(frames.size()), int(c.frames.size()));
        for (int i = 0; i < int(frames.size()); ++i) {
            const ComFrame &entry = frames.at(i);
            const ExpectedWrite &expected = c.frames.at(i);
            const QByteArray text = QByteArray(expected.text) + "\r\n";
            EXPECT_EQ(entry.frame, text);
            EXPECT_EQ(entry.sendLength, int(text.size()));
            EXPECT_EQ(entry.replyLength, 17);
            EXPECT_EQ(entry.dataOffset, 0);
            EXPECT_EQ(entry.dataLength, 0);
            ExpectPartOf(entry.request, request, expected.start, expected.count);
            EXPECT_EQ(entry.reserved80 | entry.reserved84 | entry.reserved88, 0);
        }
    }
}

TEST(WriteFrames, LargestRegisterCountFitsTheByteCount)
{
    const dvp::FrameList frames =
        dvp::EncodeWriteRequest(SampleRequest(DevD, 8, 127, 1, QByteArray(254, '\x01')));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).sendLength, 4 * 127 + 19);
    EXPECT_EQ(frames.at(0).frame.mid(1, 14), QByteArray("01101008007FFE"));
}

} // namespace
