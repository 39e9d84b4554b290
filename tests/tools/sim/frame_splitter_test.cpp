/*
 * Checks how a byte stream that mixes ASCII and binary requests is cut into frames, however the
 * bytes are divided into chunks. Each chunk is appended to a FrameSplitter, which is then emptied
 * of complete frames before the next one arrives, so unfinished input has to survive inside the
 * splitter. The tests cover whole, cut and damaged frames, then starts that never end and large
 * amounts of noise, after which the next good frame must still come out.
 */
#include "tools/sim/frame_splitter.h"

#include "sim_frames.h"

#include <gtest/gtest.h>

#include <QList>

namespace dvpsim {
namespace {

using test::Ascii;
using test::Binary;

// An empty result from takeFrame means that no complete frame is left, so the inner loop collects
// several frames from one chunk. The splitter belongs to the caller, who can still ask it
// afterwards about a partial frame.
QList<QByteArray> Split(const QList<QByteArray> &chunks, FrameSplitter &splitter)
{
    QList<QByteArray> frames;
    for (const QByteArray &chunk : chunks) {
        splitter.append(chunk);
        for (QByteArray frame = splitter.takeFrame(); !frame.isEmpty();
             frame = splitter.takeFrame())
            frames.append(frame);
    }
    return frames;
}

// The hardest division of a stream: no append brings more than one byte, so each frame has to be
// put together across calls.
QList<QByteArray> BytesOf(const QByteArray &stream)
{
    QList<QByteArray> chunks;
    for (char c : stream)
        chunks.append(QByteArray(1, c));
    return chunks;
}

struct SplitCase {
    const char *what;
    QList<QByteArray> chunks;
    QList<QByteArray> frames;
    bool partialLeft;
};

TEST(FrameSplitterTest, CutsStreamsIntoFrames)
{
    const QByteArray readD0 = Ascii("010310000001");
    const QByteArray writeY5 = Ascii("01050505FF00");
    QByteArray badLrc = readD0;
    // After the colon and twelve digits, index 13 is the first LRC digit. The LRC here is EB, so a
    // 0 makes it wrong while the frame keeps its shape.
    badLrc[13] = '0';
    const QByteArray binaryRead = Binary(0, 1, 6, 100, 10);
    QByteArray binaryBadSum = binaryRead;
    // Changes the last byte of the 22-byte frame. Unlike the ASCII frame with a bad LRC, which is
    // still handed out, this one must be skipped.
    binaryBadSum[21] = char(binaryBadSum.at(21) + 1);
    // 123 and 122 words: the length byte wraps to 12 and to LF.
    const QByteArray longWrite = Binary(1, 1, 6, 0, 123, QByteArray(246, '\x11'));
    // The 22 bytes besides the data make 244 + 22 = 266, which leaves 10, the code of LF, in one
    // byte; 246 + 22 = 268 leaves 12.
    const QByteArray lfWrite = Binary(1, 1, 6, 0, 122, QByteArray(244, '\x22'));
    const QByteArray bitWrite = Binary(1, 1, 2, 8, 1, QByteArray(1, '\x01'));

    const SplitCase cases[] = {
        {"two ASCII frames in one chunk", {readD0 + writeY5}, {readD0, writeY5}, false},
        {"one byte at a time", BytesOf(readD0), {readD0}, false},
        {"bad LRC is still a frame", {badLrc}, {badLrc}, false},
        {"stray line ends skipped", {"\r\n" + readD0}, {readD0}, false},
        {"cut frame dropped at the next start", {":0103", readD0}, {readD0}, false},
        {"binary then ASCII", {binaryRead + readD0}, {binaryRead, readD0}, false},
        {"binary byte by byte", BytesOf(binaryRead + bitWrite), {binaryRead, bitWrite}, false},
        {"bad checksum skipped up to the next frame", {binaryBadSum + readD0}, {readD0}, false},
        {"wrapped length byte", {longWrite, readD0}, {longWrite, readD0}, false},
        {"length byte equal to LF", {lfWrite}, {lfWrite}, false},
        {"frame behind noise and an unfinished long write",
         {"\x05" + longWrite.left(40) + readD0},
         {readD0},
         false},
        {"binary frame not complete", {binaryRead.left(21)}, {}, true},
        {"ASCII frame without LF yet", {readD0.left(16)}, {}, true},
    };
    for (const SplitCase &c : cases) {
        // A new splitter for each row keeps a partial frame left by one row out of the next.
        FrameSplitter splitter;
        EXPECT_EQ(Split(c.chunks, splitter), c.frames) << c.what;
        EXPECT_EQ(splitter.hasPartial(), c.partialLeft) << c.what;
    }
}

TEST(FrameSplitterTest, RecoversAfterAnAsciiStartWithoutEnd)
{
    FrameSplitter splitter;
    const QByteArray readD0 = Ascii("010310000001");
    // The 601 bytes hold a start but no line end. They must yield nothing, and the colon of the
    // next chunk must still be taken as a new start.
    const QList<QByteArray> frames = Split({":" + QByteArray(600, '0'), readD0}, splitter);
    EXPECT_EQ(frames, QList<QByteArray>{readD0});
}

TEST(FrameSplitterTest, WadesThroughMegabytesOfNoiseInOneChunk)
{
    // Each shape once made the splitter rescan or move the whole buffer per
    // byte, which stalled every client of the simulator.
    const QByteArray readD0 = Ascii("010310000001");
    const struct {
        const char *what;
        // The shapes run from 851,968 bytes (13 times 65,536) to 4 MiB. The real frame follows in
        // the same chunk and must be the only one found.
        QByteArray noise;
    } cases[] = {
        {"cut starts", QByteArray(":0").repeated(1 << 21)},
        {"letters", QByteArray(1 << 20, 'A')},
        {"one start without end", ":" + QByteArray(1 << 20, '0')},
        // Every 13 bytes a write header whose length byte wraps 131092 bytes.
        {"long write claims", "\x05" + test::Hex("1400010001000600000000FFFF").repeated(1 << 16)},
    };
    for (const auto &c : cases) {
        FrameSplitter splitter;
        EXPECT_EQ(Split({c.noise + readD0}, splitter), QList<QByteArray>{readD0}) << c.what;
    }
}

} // namespace
} // namespace dvpsim
