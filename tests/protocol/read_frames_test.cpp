#include "protocol/read_frames.h"

#include "request_samples.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ExpectedRead {
    const char *text; // without CR LF
    int start;
    int count;
    int replyLength;
    int dataLength;
};

struct ReadCase {
    const char *name;
    int deviceType;
    int start;
    int count;
    int station;
    std::vector<ExpectedRead> frames;
};

const ReadCase kReadCases[] = {
    {"D0 one word", DevD, 0, 1, 1, {{":010310000001EB", 0, 1, 15, 4}}},
    {"M0 two groups", DevM, 0, 2, 1, {{":010108000010E6", 0, 2, 15, 4}}},
    {"D4060 sum of 256", DevD, 4060, 1, 1, {{":01031FDC000100", 4060, 1, 15, 4}}},
    {"D4090:10 split",
     DevD,
     4090,
     10,
     1,
     {{":01031FFA0006DD", 4090, 6, 35, 24}, {":01039000000468", 4096, 4, 27, 16}}},
    {"D4086:10 ends at D4095", DevD, 4086, 10, 1, {{":01031FF6000ADD", 4086, 10, 51, 40}}},
    {"D4096:10 upper segment", DevD, 4096, 10, 1, {{":01039000000A62", 4096, 10, 51, 40}}},
    {"M1528:2 split",
     DevM,
     1528,
     2,
     1,
     {{":01010DF80008F1", 1528, 1, 13, 2}, {":0101B000000846", 1536, 1, 13, 2}}},
    {"M1528:1 ends at M1535", DevM, 1528, 1, 1, {{":01010DF80008F1", 1528, 1, 13, 2}}},
    {"X8 discrete inputs", DevX, 8, 1, 1, {{":010204080008E9", 8, 1, 13, 2}}},
    {"T8 coils", DevT, 8, 1, 1, {{":010106080008E8", 8, 1, 13, 2}}},
    {"TV10, station's low 8 bits", DevTV, 10, 2, 0x1FF, {{":FF03060A0002EC", 10, 2, 19, 8}}},
    {"CV32 C200:3", DevCV32, 0, 3, 1, {{":01030EC8000323", 0, 3, 35, 24}}},
    {"no device", kNoDevice, 0, 1, 1, {}},
    {"device type -1", -1, 0, 1, 1, {}},
};

TEST(ReadFrames, EncodesEachRequestIntoItsFrames)
{
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(c.name);
        const VarRequest request = SampleRequest(c.deviceType, c.start, c.count, c.station);
        const dvp::FrameList frames = dvp::EncodeReadRequest(request);
        ASSERT_EQ(int(frames.size()), int(c.frames.size()));
        for (int i = 0; i < int(frames.size()); ++i) {
            const ComFrame &entry = frames.at(i);
            const ExpectedRead &expected = c.frames.at(i);
            EXPECT_EQ(entry.frame, QByteArray(expected.text) + "\r\n");
            EXPECT_EQ(entry.sendLength, 17);
            EXPECT_EQ(entry.replyLength, expected.replyLength);
            EXPECT_EQ(entry.dataOffset, 7);
            EXPECT_EQ(entry.dataLength, expected.dataLength);
            ExpectPartOf(entry.request, request, expected.start, expected.count);
            EXPECT_EQ(entry.reserved80 | entry.reserved84 | entry.reserved88, 0);
        }
    }
}

// A verbatim start that is no multiple of 8 goes out as it is; the split's
// group counts are whole groups of the points sent.
TEST(ReadFrames, UnalignedRelayStartIsEncodedAsGiven)
{
    const dvp::FrameList frames = dvp::EncodeReadRequest(SampleRequest(DevM, 1530, 2, 1));
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.at(0).frame.left(13), QByteArray(":01010DFA0006"));
    EXPECT_EQ(frames.at(0).request.count, 0);
    EXPECT_EQ(frames.at(1).frame.left(13), QByteArray(":0101B000000A"));
    EXPECT_EQ(frames.at(1).request.count, 1);
}

} // namespace
