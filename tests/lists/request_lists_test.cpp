#include "lists/request_lists.h"

#include "device/range_check.h"
#include "support/request_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvp::RequestList;

// Entries with distinct targets, D 0, 10, 20, ...
RequestList WriteList(int entries)
{
    RequestList list;
    for (int i = 0; i < entries; ++i) {
        VarRequest entry = Request(DevD, 10 * i, 2);
        entry.hostRef = i;
        list.append(entry);
    }
    return list;
}

struct WriteCase {
    const char *what;
    int entries;
    int matches; // entry whose target the request has, -1 for none
    int mode;
    int size;
    int storedAt; // where the request ends up, -1 when dropped
};

const WriteCase kWrites[] = {
    {"a lone head is never matched", 1, 0, AddMerged, 2, 1},
    {"a waiting entry takes the newest values in place", 3, 2, AddMerged, 3, 2},
    {"the head of several is never matched", 3, 0, AddMerged, 4, 3},
    {"as given appends despite a waiting match", 3, 2, AddAsGiven, 4, 3},
    {"a full list drops a new target", 1024, -1, AddMerged, 1024, -1},
    {"a full list still overwrites a waiting match", 1024, 500, AddMerged, 1024, 500},
    {"as given appends past the limit", 1024, -1, AddAsGiven, 1025, 1024},
};

TEST(AddWriteRequest, MatchesWaitingEntriesButNeverTheHead)
{
    const int kMarker = 7777;
    for (const WriteCase &c : kWrites) {
        SCOPED_TRACE(c.what);
        RequestList list = WriteList(c.entries);
        VarRequest request =
            c.matches >= 0 ? Request(DevD, 10 * c.matches, 2) : Request(DevD, 10 * c.entries, 2);
        request.hostRef = kMarker;
        request.valueBytes = QByteArray("\x34\x12\x78\x56", 4);

        EXPECT_EQ(dvp::AddWriteRequest(list, request, c.mode), c.size);
        ASSERT_EQ(int(list.size()), c.size);
        int markers = 0;
        for (int i = 0; i < c.size; ++i) {
            if (list.at(i).hostRef != kMarker) {
                EXPECT_EQ(list.at(i).hostRef, i) << "entry " << i << " changed";
                continue;
            }
            ++markers;
            EXPECT_EQ(i, c.storedAt);
            EXPECT_EQ(list.at(i).valueBytes, request.valueBytes);
        }
        EXPECT_EQ(markers, c.storedAt >= 0 ? 1 : 0);
    }
}

TEST(AddWriteRequest, MatchNeedsStationDeviceStartAndCount)
{
    const VarRequest others[] = {Request(DevD, 10, 2, 2), Request(DevTV, 10, 2),
                                 Request(DevD, 11, 2), Request(DevD, 10, 3)};
    for (const VarRequest &other : others) {
        RequestList list = WriteList(2);
        EXPECT_EQ(dvp::AddWriteRequest(list, other, AddMerged), 3);
    }
}

struct BitStartCase {
    int deviceType;
    int start;
    int count;
    int listStart;
    int listCount;
};

const BitStartCase kBitStarts[] = {
    {DevM, 13, 1, 8, 2},      {DevM, 16, 2, 16, 2},     {DevX, 7, 1, 0, 2},
    {DevM, 4081, 1, 4080, 2}, {DevM, 4089, 0, 4089, 0}, // no group, nothing to cover
    {DevM, 4090, 1, 4088, 2},                           // past M4095 before and after
    {DevD, 13, 5, 13, 5},     {DevM, -3, 1, -3, 1},
};

TEST(NormaliseBitStart, RoundsDownAndCoversTheSamePoints)
{
    for (const BitStartCase &c : kBitStarts) {
        SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.start << "/" << c.count);
        VarRequest request = Request(c.deviceType, c.start, c.count);
        dvp::NormaliseBitStart(request);
        EXPECT_EQ(request.start, c.listStart);
        EXPECT_EQ(request.count, c.listCount);
    }
}

TEST(NormaliseBitStart, KeepsTheDoorVerdict)
{
    for (const int type : {DevY, DevS}) {
        for (int start = -1; start <= 1030; ++start) {
            for (int count = 0; count <= 3; ++count) {
                VarRequest request = Request(type, start, count);
                const bool before = dvp::ReadRangeServable(request);
                dvp::NormaliseBitStart(request);
                ASSERT_EQ(dvp::ReadRangeServable(request), before)
                    << type << " " << start << "/" << count;
            }
        }
    }
}

struct Piece {
    int start;
    int count;
};

struct OnceReadCase {
    const char *what;
    int deviceType;
    int offset;
    int count; // as the host gives it
    int maxBlockLength;
    std::vector<Piece> pieces;
};

const OnceReadCase kOnceReads[] = {
    {"M13 count 5: groups 8-15 and 16-23", DevM, 13, 5, 2, {{8, 2}}},
    {"D count 250 by 100", DevD, 10, 250, 100, {{10, 100}, {110, 100}, {210, 50}}},
    {"bits count 20 by 1 group", DevY, 0, 20, 1, {{0, 1}, {8, 1}, {16, 1}}},
    {"CV32 counts words", DevCV32, 0, 4, 2, {{0, 2}}},
    {"a multiple of 8 gets a spare group", DevM, 0, 8, 10, {{0, 2}}},
    {"no spare group past M4095", DevM, 4088, 8, 10, {{4088, 1}}},
    {"no spare group past Y377", DevY, 250, 6, 10, {{248, 1}}},
    {"word count 0 gives no piece", DevD, 5, 0, 10, {}},
    {"block length 0 taken as 1", DevD, 0, 2, 0, {{0, 1}, {1, 1}}},
    {"at most 125 registers a frame", DevD, 0, 300, 200, {{0, 125}, {125, 125}, {250, 50}}},
    {"at most 2000 points a frame", DevM, 0, 2400, 300, {{0, 250}, {2000, 51}}},
};

TEST(OnceRead, NormaliseAndSplit)
{
    for (const OnceReadCase &c : kOnceReads) {
        SCOPED_TRACE(c.what);
        VarRequest request = Request(c.deviceType, 0, c.count);
        dvp::NormaliseOnceRead(request, c.offset, false, 1);
        const RequestList pieces = dvp::SplitOnceRead(request, c.maxBlockLength);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (int i = 0; i < int(pieces.size()); ++i) {
            EXPECT_EQ(pieces.at(i).start, c.pieces[i].start) << "piece " << i;
            EXPECT_EQ(pieces.at(i).count, c.pieces[i].count) << "piece " << i;
        }
    }
}

TEST(OnceRead, NormaliseSetsStationByModeAndClearsAuxValues)
{
    for (const bool multiStation : {false, true}) {
        VarRequest request = Request(DevD, 0, 1, 9);
        request.auxValue1 = 5;
        request.auxValue2 = 6;
        dvp::NormaliseOnceRead(request, 100, multiStation, 3);
        EXPECT_EQ(request.station, multiStation ? 9 : 3);
        EXPECT_EQ(request.auxValue1, 0);
        EXPECT_EQ(request.auxValue2, 0);
        EXPECT_EQ(request.start, 100);
    }
}

class OnceReadList : public testing::Test {
protected:
    RequestList Pieces(int hostRef)
    {
        VarRequest request = Request(DevD, 0, 250);
        request.hostCode = 4;
        request.hostRef = hostRef;
        dvp::NormaliseOnceRead(request, 0, true, 0);
        return dvp::SplitOnceRead(request, 100);
    }
    RequestList list;
};

TEST_F(OnceReadList, PiecesAlreadyWaitingAreNotAddedAgain)
{
    dvp::AddOnceReadPieces(list, Pieces(1));
    ASSERT_EQ(list.size(), 3);
    dvp::AddOnceReadPieces(list, Pieces(1)); // the head counts as waiting too
    EXPECT_EQ(list.size(), 3);
    dvp::AddOnceReadPieces(list, Pieces(2)); // another hostRef is another request
    EXPECT_EQ(list.size(), 6);
}

TEST_F(OnceReadList, StopsAtTheLimit)
{
    for (int i = 0; i < dvp::kListLimit - 1; ++i)
        list.append(Request(DevM, 8 * i, 1));
    dvp::AddOnceReadPieces(list, Pieces(1));
    ASSERT_EQ(list.size(), dvp::kListLimit);
    EXPECT_EQ(list.last().start, 0);
    EXPECT_EQ(list.last().count, 100);
}

} // namespace
