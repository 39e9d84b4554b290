#include "lists/read_list_rebuild.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvp::RebuildSettings;

struct Item {
    int deviceType;
    int station;
    const char *address;
    int count;
    const char *name;
};

struct Block {
    int deviceType;
    int station;
    int start;
    int count;
    const char *name; // nullptr: not checked
};

struct RebuildCase {
    const char *what;
    bool multiStation;
    int maxBlockLength;
    std::vector<Item> items;
    std::vector<Block> blocks;
};

const int kStation = 3;

// clang-format off
const RebuildCase kRebuilds[] = {
    {"words and bits by type, then start", false, 10,
     {{DevD, 0, "0", 2, "a"}, {DevD, 0, "5", 3, "b"}, {DevD, 0, "20", 4, "c"},
      {DevD, 0, "3", 1, "d"}, {DevM, 0, "3", 2, "e"}, {DevM, 0, "12", 1, "f"}},
     {{DevM, kStation, 0, 2, "e"}, {DevD, kStation, 0, 8, "a"}, {DevD, kStation, 20, 4, "c"}}},
    {"chunks whose span exceeds the limit stay apart", false, 100,
     {{DevD, 0, "0", 250, nullptr}},
     {{DevD, kStation, 0, 100, nullptr}, {DevD, kStation, 100, 100, nullptr},
      {DevD, kStation, 200, 50, nullptr}}},
    {"a request inside the block is dropped", false, 100,
     {{DevM, 0, "0", 100, nullptr}, {DevM, 0, "50", 1, nullptr}},
     {{DevM, kStation, 0, 13, nullptr}}},
    {"bit chunks of 8 x L points", false, 100,
     {{DevM, 0, "0", 1000, nullptr}},
     {{DevM, kStation, 0, 100, nullptr}, {DevM, kStation, 800, 26, nullptr}}},
    {"no gap limit while the span fits", false, 100,
     {{DevD, 0, "0", 1, nullptr}, {DevD, 0, "99", 1, nullptr}},
     {{DevD, kStation, 0, 100, nullptr}}},
    {"single-station CV32 chunks of L / 2", false, 10,
     {{DevCV32, 0, "200", 12, nullptr}},
     {{DevCV32, kStation, 0, 10, nullptr}, {DevCV32, kStation, 10, 2, nullptr}}},
    {"single-station CV32 with L 1 chunks of 1", false, 1,
     {{DevCV32, 0, "200", 3, nullptr}},
     {{DevCV32, kStation, 0, 1, nullptr}, {DevCV32, kStation, 1, 1, nullptr},
      {DevCV32, kStation, 2, 1, nullptr}}},
    {"identical items give one block", false, 10,
     {{DevTV, 0, "7", 3, nullptr}, {DevTV, 0, "7", 3, nullptr}},
     {{DevTV, kStation, 7, 3, nullptr}}},
    {"a merged bit block stops at M4095", false, 10,
     {{DevM, 0, "4080", 8, nullptr}, {DevM, 0, "4088", 8, nullptr}},
     {{DevM, kStation, 4080, 2, nullptr}}},
    {"a new bit block stops at M4095", false, 10,
     {{DevM, 0, "0", 8, nullptr}, {DevM, 0, "4088", 8, nullptr}},
     {{DevM, kStation, 0, 1, nullptr}, {DevM, kStation, 4088, 1, nullptr}}},
    {"items outside their device are skipped", false, 10,
     {{DevD, 0, "9999", 2, nullptr}, {DevCV32, 0, "199", 2, nullptr}, {kNoDevice, 0, "0", 1, nullptr},
      {DevM, 0, "4095", 2, nullptr}, {DevY, 0, "-1", 1, nullptr}, {DevS, 0, "8", -2, nullptr},
      {DevD, 0, "9998", 2, nullptr}},
     {{DevD, kStation, 9998, 2, nullptr}}},
    {"reads of no element or past C255 are skipped", false, 10,
     {{DevD, 0, "0", 0, nullptr}, {DevM, 0, "3", 0, nullptr}, {DevCV32, 0, "256", 1, nullptr},
      {DevCV32, 0, "250", 6, nullptr}},
     {{DevCV32, kStation, 50, 6, nullptr}}},
    {"at most 125 registers a block whatever L", false, 200,
     {{DevD, 0, "0", 300, nullptr}},
     {{DevD, kStation, 0, 125, nullptr}, {DevD, kStation, 125, 125, nullptr},
      {DevD, kStation, 250, 50, nullptr}}},
    {"at most 2000 points a block whatever L, spare group included", false, 300,
     {{DevM, 0, "0", 2400, nullptr}},
     {{DevM, kStation, 0, 250, nullptr}, {DevM, kStation, 2000, 51, nullptr}}},
    {"multi-station bits within the frame limit too", true, 300,
     {{DevY, 1, "0", 256, nullptr}, {DevM, 1, "0", 2001, nullptr}},
     {{DevY, 1, 0, 32, nullptr}, {DevM, 1, 0, 250, nullptr}, {DevM, 1, 2000, 1, nullptr}}},
    {"2000 whole groups of points are one block", false, 250,
     {{DevM, 0, "2000", 2000, nullptr}},
     {{DevM, kStation, 2000, 250, nullptr}}},
    {"2000 points from inside a group are cut within one frame", false, 250,
     {{DevM, 0, "3", 2000, nullptr}},
     {{DevM, kStation, 0, 250, nullptr}, {DevM, kStation, 1992, 2, nullptr}}},
    {"a merged span of 2000 points takes no spare group past the frame", false, 250,
     {{DevM, 0, "0", 8, nullptr}, {DevM, 0, "1992", 8, nullptr}},
     {{DevM, kStation, 0, 250, nullptr}}},
    {"an item of no element keeps its group's place in the order", true, 10,
     {{DevS, 1, "0", 0, nullptr}, {DevC, 1, "0", 8, nullptr}, {DevS, 1, "8", 8, nullptr}},
     {{DevS, 1, 8, 1, nullptr}, {DevC, 1, 0, 1, nullptr}}},
    {"block length 0 taken as 1", false, 0,
     {{DevD, 0, "0", 2, nullptr}},
     {{DevD, kStation, 0, 1, nullptr}, {DevD, kStation, 1, 1, nullptr}}},
    {"no items, no blocks", false, 10, {}, {}},
    {"stations grouped in order of first appearance", true, 10,
     {{DevD, 1, "0", 4, nullptr}, {DevD, 2, "2", 4, nullptr}, {DevD, 1, "8", 2, nullptr}},
     {{DevD, 1, 0, 10, nullptr}, {DevD, 2, 2, 4, nullptr}}},
    {"no station answers a read of station 0", true, 10,
     {{DevD, 255, "0", 2, nullptr}, {DevTV, 0, "0", 2, nullptr}},
     {{DevD, 255, 0, 2, nullptr}}},
    {"multi-station bits cut and merged by groups", true, 10,
     {{DevM, 1, "3", 2, nullptr}, {DevM, 2, "0", 8, nullptr}, {DevM, 1, "12", 1, nullptr},
      {DevM, 2, "0", 200, nullptr}},
     {{DevM, 1, 0, 2, nullptr}, {DevM, 2, 0, 10, nullptr}, {DevM, 2, 80, 11, nullptr},
      {DevM, 2, 160, 6, nullptr}}},
    {"multi-station CV32 chunks of L", true, 4,
     {{DevCV32, 1, "200", 6, nullptr}},
     {{DevCV32, 1, 0, 4, nullptr}, {DevCV32, 1, 4, 2, nullptr}}},
    // Under one key the newest item comes first among equal starts.
    {"multi-station: newest of equal starts leads", true, 10,
     {{DevD, 1, "0", 2, "older"}, {DevD, 1, "0", 4, "newer"}},
     {{DevD, 1, 0, 4, "newer"}}},
    {"single-station: oldest of equal starts leads", false, 10,
     {{DevD, 0, "0", 2, "older"}, {DevD, 0, "0", 4, "newer"}},
     {{DevD, kStation, 0, 4, "older"}}},
};
// clang-format on

QList<ReadVarItem> Items(const std::vector<Item> &items)
{
    QList<ReadVarItem> list;
    for (const Item &item : items) {
        ReadVarItem entry{};
        entry.deviceType = uint8_t(item.deviceType);
        entry.station = uint8_t(item.station);
        entry.addressText = QString::fromLatin1(item.address);
        entry.nameText = item.name ? QString::fromLatin1(item.name) : QString();
        entry.count = item.count;
        list.append(entry);
    }
    return list;
}

TEST(BuildReadList, MergesItemsIntoBlocks)
{
    for (const RebuildCase &c : kRebuilds) {
        SCOPED_TRACE(c.what);
        RebuildSettings settings;
        settings.maxBlockLength = c.maxBlockLength;
        settings.station = kStation;
        settings.multiStation = c.multiStation;
        const dvp::RebuildResult rebuilt = dvp::BuildReadList(Items(c.items), settings);

        EXPECT_EQ(rebuilt.result, c.multiStation ? int(c.blocks.size()) : 0);
        ASSERT_EQ(rebuilt.readList.size(), c.blocks.size());
        for (int i = 0; i < int(c.blocks.size()); ++i) {
            SCOPED_TRACE(testing::Message() << "block " << i);
            const VarRequest &block = rebuilt.readList.at(i);
            const Block &expected = c.blocks[i];
            EXPECT_EQ(block.deviceType, expected.deviceType);
            EXPECT_EQ(block.station, expected.station);
            EXPECT_EQ(block.start, expected.start);
            EXPECT_EQ(block.count, expected.count);
            if (expected.name) {
                EXPECT_EQ(block.nameText, QString::fromLatin1(expected.name));
            }
        }
    }
}

TEST(BuildReadList, BlocksCarryTheTemplateFields)
{
    RebuildSettings settings;
    settings.maxBlockLength = 10;
    settings.station = kStation;
    settings.frameVariant = 1;
    settings.requestTag = 42;
    const dvp::RebuildResult rebuilt =
        dvp::BuildReadList(Items({{DevX, 0, "17", 3, "in"}, {DevD, 0, "100", 2, "d"}}), settings);
    ASSERT_EQ(rebuilt.readList.size(), 2);
    for (const VarRequest &block : rebuilt.readList) {
        EXPECT_EQ(block.hostCode, 0);
        EXPECT_EQ(block.hostRef, -1);
        EXPECT_EQ(block.accessKind, AccessRead);
        EXPECT_EQ(block.variantFlag, 1);
        EXPECT_EQ(block.requestTag, 42);
        EXPECT_EQ(block.status, 0);
        EXPECT_EQ(block.auxValue1, 0);
        EXPECT_EQ(block.auxValue2, 0);
        EXPECT_TRUE(block.valueBytes.isEmpty());
    }
    EXPECT_EQ(rebuilt.readList.at(0).start, 8); // X17 is point 15, in the group from X10
    EXPECT_EQ(rebuilt.readList.at(0).count, 2);
    EXPECT_EQ(rebuilt.readList.at(0).addressText, QStringLiteral("17"));
}

TEST(BuildReadList, SingleStationZeroReadsNothing)
{
    RebuildSettings settings;
    settings.maxBlockLength = 10;
    settings.station = 0;
    EXPECT_TRUE(dvp::BuildReadList(Items({{DevD, 0, "0", 2, "d"}}), settings).readList.isEmpty());
}

TEST(NthChunk, CutsAtTheLengthAndKeepsTheRemainder)
{
    EXPECT_EQ(dvp::ChunkCount(250, 100), 3);
    const dvp::Chunk middle = dvp::NthChunk(10, 250, 100, 7, 1);
    EXPECT_EQ(middle.start, 110);
    EXPECT_EQ(middle.count, 100);
    const dvp::Chunk last = dvp::NthChunk(10, 250, 100, 7, 2);
    EXPECT_EQ(last.start, 210);
    EXPECT_EQ(last.count, 50);
    EXPECT_EQ(last.item, 7);
    EXPECT_EQ(dvp::ChunkCount(0, 100), 0);
    EXPECT_EQ(dvp::ChunkCount(-3, 100), 0);
}

TEST(SortChunks, KeepsTheOrderOfEqualStarts)
{
    dvp::ChunkList chunks;
    const int starts[] = {5, -2, 5, 0, 5};
    for (int i = 0; i < 5; ++i)
        chunks.push_back(dvp::Chunk{starts[i], 1, i});
    dvp::SortChunks(chunks.data(), chunks.data() + chunks.size());
    const int order[] = {1, 3, 0, 2, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(chunks[size_t(i)].item, order[i]) << "position " << i;
}

} // namespace
