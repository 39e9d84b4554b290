#include "tools/host/line/offline_stations.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

constexpr int kStation = 5;
// Of the station's one block, where its size does not matter.
constexpr int kReplyLength = 19;

// Takes the station off scan at 0 ms with a back-off of 1 s up to 4 s.
OfflineStations TakenOffAtZero()
{
    OfflineStations stations(OfflineSettings{1000, 4000});
    stations.noteUnanswered(kStation, true, 0);
    return stations;
}

TEST(OfflineStationsTest, OnlyAnAbandonedJobTakesAStationOffScan)
{
    OfflineStations stations(OfflineSettings{});
    stations.noteUnanswered(kStation, false, 0); // a resend is still pending
    EXPECT_FALSE(stations.isOffline(kStation));
    EXPECT_TRUE(stations.sends(kStation, kReplyLength, 0));
    stations.noteUnanswered(kStation, true, 0);
    EXPECT_TRUE(stations.isOffline(kStation));
    EXPECT_FALSE(stations.isOffline(kStation + 1));
    EXPECT_TRUE(stations.sends(kStation + 1, kReplyLength, 0));
}

TEST(OfflineStationsTest, AProbeGoesWithTheStationsSmallestBlock)
{
    // A large block (411 characters) and a small one (19), read in turn.
    OfflineStations stations(OfflineSettings{1000, 4000});
    EXPECT_TRUE(stations.sends(kStation, 19, 0));
    EXPECT_TRUE(stations.sends(kStation, 411, 0));
    stations.noteUnanswered(kStation, true, 0); // the large one, too slow
    EXPECT_FALSE(stations.sends(kStation, 19, 999));
    // Due: the large block is passed over, the small one probes.
    EXPECT_FALSE(stations.sends(kStation, 411, 1000));
    EXPECT_TRUE(stations.sends(kStation, 19, 1000));
    stations.noteAnswered(kStation);
    EXPECT_TRUE(stations.sends(kStation, 411, 1000));
    // Where the small block no longer comes, the large one probes after a few.
    stations.noteUnanswered(kStation, true, 1000);
    int passedOver = 0;
    while (!stations.sends(kStation, 411, 2000))
        ASSERT_LT(++passedOver, 100);
    EXPECT_GT(passedOver, 0);
}

TEST(OfflineStationsTest, ProbesOncePerIntervalDoublingUpToTheLongest)
{
    OfflineStations stations = TakenOffAtZero();
    // (time of the probe, next probe after it went unanswered)
    const struct {
        qint64 probeMs;
        qint64 nextMs;
    } probes[] = {{1000, 3000}, {3000, 7000}, {7000, 11000}, {11000, 15000}};
    for (const auto &p : probes) {
        SCOPED_TRACE(p.probeMs);
        EXPECT_FALSE(stations.sends(kStation, kReplyLength, p.probeMs - 1));
        EXPECT_TRUE(stations.sends(kStation, kReplyLength, p.probeMs));
        stations.noteUnanswered(kStation, false, p.probeMs);
        EXPECT_EQ(stations.nextProbeMs(kStation), p.nextMs);
        EXPECT_FALSE(stations.sends(kStation, kReplyLength, p.probeMs));
    }
}

TEST(OfflineStationsTest, TheFirstProbeIsTheEarliestOfAllStations)
{
    OfflineStations stations(OfflineSettings{1000, 4000});
    EXPECT_EQ(stations.firstProbeMs(), 0);
    stations.noteUnanswered(kStation, true, 500);
    stations.noteUnanswered(kStation + 1, true, 200);
    EXPECT_EQ(stations.firstProbeMs(), 1200);
    stations.noteAnswered(kStation + 1);
    EXPECT_EQ(stations.firstProbeMs(), 1500);
}

TEST(OfflineStationsTest, AnAnswerPutsTheStationBackAndResetsTheBackOff)
{
    OfflineStations stations = TakenOffAtZero();
    stations.noteUnanswered(kStation, true, 1000); // the first probe: next at 3000
    stations.noteAnswered(kStation);
    EXPECT_FALSE(stations.isOffline(kStation));
    EXPECT_TRUE(stations.sends(kStation, kReplyLength, 1001));
    // Lost again: the back-off starts from its first interval.
    stations.noteUnanswered(kStation, true, 5000);
    EXPECT_EQ(stations.nextProbeMs(kStation), 6000);
}

TEST(OfflineStationsTest, ALinkOpenedAnewProbesAtOnceAndBeginsTheBackOffAfresh)
{
    OfflineStations stations = TakenOffAtZero();
    const int neverAnswered = kStation + 1;
    stations.noteUnanswered(neverAnswered, true, 0);
    for (const qint64 probeMs : {1000, 3000, 7000}) {
        stations.noteUnanswered(kStation, false, probeMs); // 4 s between probes by now
        stations.noteUnanswered(neverAnswered, false, probeMs);
    }
    stations.probeNow({kStation}, 9000);
    EXPECT_TRUE(stations.sends(kStation, kReplyLength, 9000));
    EXPECT_FALSE(stations.sends(neverAnswered, kReplyLength, 9000)); // its back-off goes on: 11000
    EXPECT_EQ(stations.nextProbeMs(neverAnswered), 11000);
    stations.noteUnanswered(kStation, false, 9000);
    EXPECT_EQ(stations.nextProbeMs(kStation), 10000);
    stations.noteUnanswered(kStation, false, 10000);
    EXPECT_EQ(stations.nextProbeMs(kStation), 12000);
}

TEST(OfflineStationsTest, ARetryOfZeroKeepsEveryStationOnScan)
{
    OfflineStations stations(OfflineSettings{0, 30000});
    stations.noteUnanswered(kStation, true, 0);
    EXPECT_FALSE(stations.isOffline(kStation));
    EXPECT_TRUE(stations.sends(kStation, kReplyLength, 0));
}

} // namespace
} // namespace dvphost
