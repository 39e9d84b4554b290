/*
 * Checks the host's side of the register data: what SetRegisterData and GetRegisterData accept,
 * and when a value set by the host becomes readable. Depending on info.WriteMode, a set either
 * stores into the image only or queues write blocks, which ComCommunication later turns into
 * frames. The failure flag, the host code and the frame variant then decide at which of these
 * steps the image changes. With several stations the values live in a separate store, whose
 * entries are made on first use.
 */
#include "support/host_fixture.h"

#include <limits>

namespace {

class RegisterDataTest : public HostFixture {
protected:
    // Returns the driver's own count: 0 for a refused call, 1 for a local store, and in queued
    // mode the number of blocks.
    int32_t Set(int deviceType, const QString &address, const QByteArray &values, int count,
                int hostCode = 0, int station = 0)
    {
        const QString name = QStringLiteral("var");
        return driver->SetRegisterData(name, deviceType, address, station, values, count, hostCode,
                                       1);
    }

    // An abandoned once-read leaves the failure flag set and the lists empty.
    void FailTheLink()
    {
        // With no retries left, a single corrupt reply abandons the read. The limit is then put
        // back for the jobs that follow.
        const int32_t limit = info.RetryLimit;
        info.RetryLimit = 0;
        ASSERT_GT(AddOnceRead(DevD, 0, 1), 0);
        CorruptNextReply();
        Exchange();
        info.RetryLimit = limit;
        ASSERT_TRUE(driver->communicationFailed());
    }
};

TEST_F(RegisterDataTest, RangesOutsideTheDeviceChangeNothing)
{
    // Each range starts on or near the device's last element and ends just past it: X377 is octal
    // for 255, and five points from S1020 reach S1024. A 32-bit counter takes two host units, so
    // four from 311 would reach 312. With the largest int as count, start plus count no longer
    // fits an int for the counter at 200.
    struct Case {
        int deviceType;
        const char *address;
        int count; // host units
    } const cases[] = {
        {DevD, "9999", 2},
        {DevM, "4095", 2},
        {DevX, "377", 2},
        {DevS, "1020", 5},
        {DevTV, "255", 2},
        {DevCV, "199", 2},
        {DevCV32, "311", 4},
        {DevY, "0", std::numeric_limits<int>::max()},
        {DevD, "0", std::numeric_limits<int>::max()},
        {DevCV32, "200", std::numeric_limits<int>::max()},
    };
    for (int32_t multiStation : {0, 1}) {
        for (int32_t writeMode : {0, 2}) {
            info.MultiStation = multiStation;
            info.WriteMode = writeMode;
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << c.deviceType << " " << c.address << " mode "
                                                << writeMode << " multi " << multiStation);
                const QString address = QString::fromLatin1(c.address);
                QByteArray values(8, 1);
                EXPECT_EQ(driver->GetRegisterData(c.deviceType, address, 1, values, c.count), 0);
                // The caller's buffer keeps its bytes when a read is refused.
                EXPECT_EQ(values, QByteArray(8, 1));
                EXPECT_EQ(Set(c.deviceType, address, values, c.count), 0);
            }
        }
    }
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    // The image is indexed by stored element: M4095 lies in group 4095 / 8 = 511, and counter 311
    // is element 311 - 200 = 111. The station store has to stay empty too, although an accepted
    // read creates entries there.
    driver->withImage([](const dvp::RegisterImage &image, const dvp::StationRegisterList &store) {
        EXPECT_EQ(dvp::StoredElement(image, DevD, 9999), 0u);
        EXPECT_EQ(dvp::StoredElement(image, DevM, 511), 0u);
        EXPECT_EQ(dvp::StoredElement(image, DevCV32, 111), 0u);
        EXPECT_EQ(store.size(), 0);
    });

    // The last element alone is in range, which pins the limit from the other side.
    info.MultiStation = 0;
    info.WriteMode = WriteModeImageOnly;
    EXPECT_EQ(Set(DevD, QStringLiteral("9999"), Words({7}), 1), 1);
    EXPECT_EQ(Get(DevD, QStringLiteral("9999"), 1), Words({7}));
    EXPECT_EQ(Set(DevCV32, QStringLiteral("311"), DoubleWords({9}), 2), 1);
    EXPECT_EQ(Get(DevCV32, QStringLiteral("311"), 2), DoubleWords({9}));
}

TEST_F(RegisterDataTest, OtherWriteModesStoreLocallyOnly)
{
    EXPECT_EQ(Set(DevX, QStringLiteral("7"), QByteArray(1, 1), 1), 1);
    EXPECT_EQ(Set(DevD, QStringLiteral("100"), Words({0x1234}), 1), 1);
    EXPECT_EQ(Get(DevX, QStringLiteral("6"), 2), QByteArray("\0\1", 2));
    EXPECT_EQ(Get(DevD, QStringLiteral("100"), 1), Words({0x1234}));
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_FALSE(Exchange().sent);
    // Nothing was sent, so the PLC still holds 0 where the host already reads 0x1234.
    EXPECT_EQ(Plc().value(dvpsim::Area::D, 100), 0u);
}

TEST_F(RegisterDataTest, WriteModeTwoQueuesBlocksOfMaxBlockLength)
{
    info.WriteMode = WriteModeQueued;
    info.MaxBlockLength = 3;
    info.RequestTag = 6;
    const QByteArray values = Words({1, 2, 3, 4, 5, 6, 7});
    // Seven registers in blocks of at most 3 make blocks of 3, 3 and 1, starting at D20, D23 and
    // D26.
    EXPECT_EQ(Set(DevD, QStringLiteral("20"), values, 7, 4), 3);
    const dvp::RequestList writes = driver->writeListSnapshot();
    ASSERT_EQ(writes.size(), 3);
    const int starts[] = {20, 23, 26};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(writes.at(i).start, starts[i]);
        // The call passed station 0; the queued blocks carry the station from the settings.
        EXPECT_EQ(writes.at(i).station, info.Station);
        EXPECT_EQ(writes.at(i).requestTag, 6);
        EXPECT_EQ(writes.at(i).accessKind, AccessWrite);
        EXPECT_EQ(writes.at(i).hostCode, 4);
    }
    // Refused in queued mode: inputs cannot be written, counter 150 lies below the 32-bit
    // counters, which start at 200, and a count of 0 writes nothing.
    EXPECT_EQ(Set(DevX, QStringLiteral("0"), QByteArray(1, 1), 1), 0);
    EXPECT_EQ(Set(DevCV32, QStringLiteral("150"), DoubleWords({1}), 2), 0);
    EXPECT_EQ(Set(DevD, QStringLiteral("0"), values, 0), 0);
    EXPECT_EQ(driver->writeListSnapshot().size(), 3);
}

TEST_F(RegisterDataTest, QueuedWritesReachTheImageByTheFailureFlag)
{
    // On a working link the value enters the image when its frame is encoded, on a failed one as
    // soon as it is queued. Host code 13 holds a word write back at both steps while the link is
    // down, but has no such effect on a bit, and in the binary variant it delays the value only
    // until encoding.
    struct Case {
        const char *name;
        bool linkFailed;
        int32_t frameVariant;
        int deviceType;
        int hostCode;
        bool storedAtOnce;
        bool storedWhenEncoded;
    } const cases[] = {
        {"clear", false, 0, DevD, 0, false, true},
        {"failed", true, 0, DevD, 0, true, true},
        {"failed, held for the PLC", true, 0, DevD, 13, false, false},
        {"failed, bit with 13", true, 0, DevY, 13, true, true},
        {"binary, failed, held", true, 1, DevD, 13, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        info.WriteMode = WriteModeQueued;
        info.FrameVariant = 0;
        // A fresh driver starts with a clear failure flag and an empty image, so the value found
        // below comes from this case.
        RenewDriver();
        if (c.linkFailed)
            FailTheLink();
        info.FrameVariant = c.frameVariant;
        const QByteArray value = c.deviceType == DevY ? QByteArray(1, 1) : Words({0x0A0B});
        ASSERT_EQ(Set(c.deviceType, QStringLiteral("10"), value, 1, c.hostCode), 1);
        EXPECT_EQ(Get(c.deviceType, QStringLiteral("10"), 1) == value, c.storedAtOnce);

        const ComFrame *frame = driver->ComCommunication();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->request.accessKind, AccessWrite);
        EXPECT_EQ(Get(c.deviceType, QStringLiteral("10"), 1) == value, c.storedWhenEncoded);
    }
}

TEST_F(RegisterDataTest, MultiStationReadCreatesEntriesForUnseenElements)
{
    info.MultiStation = 1;
    // Station 3 was never read, so the host gets zeros, and D7 and D8 each get an entry.
    EXPECT_EQ(Get(DevD, QStringLiteral("7"), 2, 3), Words({0, 0}));
    driver->withImage([](const dvp::RegisterImage &, const dvp::StationRegisterList &store) {
        // ASSERT leaves only the lambda, but that is enough to keep entry(1) from being read in a
        // shorter store.
        ASSERT_EQ(store.size(), 2);
        EXPECT_EQ(store.entry(0).station, 3);
        EXPECT_EQ(store.entry(1).keyAddress, 8);
        EXPECT_EQ(store.entry(1).value, QByteArray(4, 0));
    });
}

} // namespace
