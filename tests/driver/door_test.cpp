// What the lists let in, a PLC answers; what a write job sends, the image
// holds.
#include "support/host_fixture.h"
#include "support/request_builder.h"
#include "support/sim_areas.h"

#include "device/device_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using dvp::IsBitDevice;
using dvpsim::Area;

// The address text of an element as the host writes it.
QString AddressText(int deviceType, int element)
{
    if (deviceType == DevX || deviceType == DevY)
        return QString::number(element, 8);
    return QString::number(deviceType == DevCV32 ? element + 200 : element);
}

class DoorTest : public HostFixture {
protected:
    // Every exchange until nothing is left to send, each of which must be accepted.
    int ExchangeUntilIdle()
    {
        int sent = 0;
        for (int i = 0; i < 200; ++i) {
            const ExchangeResult exchange = Exchange();
            if (!exchange.sent)
                return sent;
            ++sent;
            EXPECT_EQ(exchange.result.status, StatusAccepted)
                << exchange.request.constData() << " -> " << exchange.reply.constData();
        }
        ADD_FAILURE() << "still sending";
        return sent;
    }

    uint32_t PlcElement(int deviceType, int element)
    {
        return IsBitDevice(deviceType) ? uint32_t(Plc().bit(AreaOf(deviceType), element))
                                       : Plc().value(AreaOf(deviceType), element);
    }

    uint32_t ImageElement(int deviceType, int element)
    {
        const int hostCount = deviceType == DevCV32 ? 2 : 1;
        const QByteArray bytes = Get(deviceType, AddressText(deviceType, element), hostCount);
        uint32_t value = 0;
        for (int b = int(bytes.size()) - 1; b >= 0; --b)
            value = (value << 8) | uint8_t(bytes.at(b));
        return value;
    }

    // The same value in the PLC and in the image, through the image's own
    // store (write mode 0 sends nothing).
    void SetBoth(int deviceType, int element, uint32_t value)
    {
        if (IsBitDevice(deviceType))
            Plc().setBit(AreaOf(deviceType), element, value != 0);
        else
            Plc().setValue(AreaOf(deviceType), element, value);
        const int width = IsBitDevice(deviceType) ? 1 : deviceType == DevCV32 ? 4 : 2;
        QByteArray bytes;
        for (int b = 0; b < width; ++b)
            bytes.append(char((value >> (8 * b)) & 0xFF));
        const int32_t writeMode = info.WriteMode;
        info.WriteMode = WriteModeImageOnly;
        const QString name = QStringLiteral("preset");
        const QString address = AddressText(deviceType, element);
        ASSERT_EQ(
            driver->SetRegisterData(name, deviceType, address, 0, bytes, width == 4 ? 2 : 1, 0, 0),
            1);
        info.WriteMode = writeMode;
    }

    // Every byte of the image, and the number of station entries.
    QByteArray ImageFingerprint()
    {
        QByteArray fingerprint;
        driver->withImage(
            [&](const dvp::RegisterImage &image, const dvp::StationRegisterList &store) {
                fingerprint.resize(int(sizeof image));
                std::memcpy(fingerprint.data(), &image, sizeof image);
                fingerprint.append(QByteArray::number(qlonglong(store.size())));
            });
        return fingerprint;
    }
};

enum class Entry { ReadList, OnceVerbatim, OnceByText };

TEST_F(DoorTest, ReadsNoPlcAnswersAreRefused)
{
    struct Case {
        const char *what;
        Entry entry;
        int deviceType;
        int start; // list form; by text the number as the PLC writes it
        int count; // list form; by text as the host counts
        int station;
        int32_t result; // with one entry waiting: 0 refused, 1 nothing queued, 2 queued
    } const cases[] = {
        {"no word", Entry::ReadList, DevD, 0, 0, 1, 0},
        {"no group", Entry::ReadList, DevM, 8, 0, 1, 0},
        {"no group from inside one", Entry::ReadList, DevM, 13, 0, 1, 0},
        {"a negative count", Entry::ReadList, DevD, 0, -1, 1, 0},
        {"once, no word", Entry::OnceVerbatim, DevD, 0, 0, 1, 0},
        {"once, no group", Entry::OnceVerbatim, DevY, 8, 0, 1, 0},
        {"by text, no word", Entry::OnceByText, DevD, 0, 0, 1, 1},
        {"by text, no point", Entry::OnceByText, DevM, 3, 0, 1, 1},
        {"by text, half a counter", Entry::OnceByText, DevCV32, 200, 1, 1, 1},
        {"by text, negative words", Entry::OnceByText, DevD, 0, -5, 1, 1},
        {"by text, negative points", Entry::OnceByText, DevM, 0, -3, 1, 1},
        {"125 registers", Entry::ReadList, DevD, 0, 125, 1, 2},
        {"126 registers", Entry::ReadList, DevD, 0, 126, 1, 0},
        {"4000 registers", Entry::ReadList, DevD, 0, 4000, 1, 0},
        {"2000 points", Entry::ReadList, DevM, 0, 250, 1, 2},
        {"2008 points", Entry::ReadList, DevM, 0, 251, 1, 0},
        {"once, 126 timer values", Entry::OnceVerbatim, DevTV, 0, 126, 1, 0},
        {"C255", Entry::ReadList, DevCV32, 55, 1, 1, 2},
        {"C256", Entry::ReadList, DevCV32, 56, 1, 1, 0},
        {"once, C250 to C256", Entry::OnceVerbatim, DevCV32, 50, 7, 1, 0},
        {"by text, C256 and C257", Entry::OnceByText, DevCV32, 256, 4, 1, 0},
        {"by text, C254 and C255", Entry::OnceByText, DevCV32, 254, 4, 1, 2},
        {"broadcast", Entry::ReadList, DevD, 0, 1, 0, 0},
        {"once, broadcast", Entry::OnceVerbatim, DevD, 0, 1, 0, 0},
        {"by text, broadcast", Entry::OnceByText, DevD, 0, 1, 0, 0},
    };
    info.MultiStation = 1; // so that by text keeps the request's station
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RenewDriver();
        VarRequest waiting{};
        waiting.deviceType = DevD;
        waiting.start = 100;
        waiting.count = 1;
        waiting.station = 1;
        ASSERT_EQ(driver->AddListReadVar(&waiting), 1);
        ASSERT_EQ(driver->AddListOnceReadVar(&waiting, AddAsGiven), 1);

        VarRequest request{};
        request.deviceType = c.deviceType;
        request.start = c.start;
        request.count = c.count;
        request.station = c.station;
        request.addressText = QString::number(c.start);
        switch (c.entry) {
        case Entry::ReadList: EXPECT_EQ(driver->AddListReadVar(&request), c.result); break;
        case Entry::OnceVerbatim:
            EXPECT_EQ(driver->AddListOnceReadVar(&request, AddAsGiven), c.result);
            break;
        case Entry::OnceByText:
            EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), c.result);
            break;
        }
        const bool queued = c.result == 2;
        EXPECT_EQ(driver->readListSnapshot().size(), queued && c.entry == Entry::ReadList ? 2 : 1);
        EXPECT_EQ(driver->onceReadListSnapshot().size(),
                  queued && c.entry != Entry::ReadList ? 2 : 1);
        // Whatever got in, the PLC answers.
        RunExchanges(2);
        if (queued && c.entry == Entry::ReadList) {
            EXPECT_EQ(Exchange().result.status, StatusAccepted);
        }
        EXPECT_FALSE(driver->communicationFailed());
    }
}

// Every door a host's record or call passes, and what it must not let by:
// a station no frame carries (its low 8 bits would reach another station,
// 256 every station), a 32-bit counter read in the binary variant (its
// reply carries half a value), a point's byte neither 0 nor 1, a record
// whose access kind is not its list's, an odd DevCV32 word count to copy
// (half a value). Each refused case sends nothing, queues nothing and
// leaves the image; its neighbour on the right side of the line goes in.
enum class Door { ReadList, OnceVerbatim, OnceByText, Write, SetQueued, SetImage, Get, Rebuild };

struct SlipCase {
    const char *what;
    Door door;
    int32_t multiStation;
    int32_t frameVariant;
    int32_t settingsStation;
    int deviceType;
    int element; // device offset; list-form start as given
    int count;   // list form as given; by text or call as the host counts
    int station;
    int32_t accessKind;
    QByteArray values;
    bool refused;
};

const QByteArray kWord("\x05\x00", 2);

// clang-format off
const SlipCase kSlips[] = {
    {"read list, station 256", Door::ReadList, 1, 0, 1, DevD, 0, 1, 256, AccessRead, {}, true},
    {"read list, station 257", Door::ReadList, 1, 0, 1, DevD, 0, 1, 257, AccessRead, {}, true},
    {"read list, station 255", Door::ReadList, 1, 0, 1, DevD, 0, 1, 255, AccessRead, {}, false},
    {"once as given, station 257", Door::OnceVerbatim, 1, 0, 1, DevD, 0, 1, 257, AccessRead, {}, true},
    {"once by text, station 257", Door::OnceByText, 1, 0, 1, DevD, 0, 1, 257, AccessRead, {}, true},
    {"once by text, station -1", Door::OnceByText, 1, 0, 1, DevD, 0, 1, -1, AccessRead, {}, true},
    {"write, station 256", Door::Write, 1, 0, 1, DevD, 100, 1, 256, AccessWrite, kWord, true},
    {"write, station 257", Door::Write, 1, 0, 1, DevD, 100, 1, 257, AccessWrite, kWord, true},
    {"write, station 0: a broadcast", Door::Write, 1, 0, 1, DevD, 100, 1, 0, AccessWrite, kWord, false},
    {"set, station 256", Door::SetQueued, 1, 0, 1, DevD, 100, 1, 256, AccessWrite, kWord, true},
    {"set, station 257", Door::SetQueued, 1, 0, 1, DevD, 100, 1, 257, AccessWrite, kWord, true},
    {"set, station 0: a broadcast", Door::SetQueued, 1, 0, 1, DevD, 100, 1, 0, AccessWrite, kWord, false},
    {"set the image, station 257", Door::SetImage, 1, 0, 1, DevD, 100, 1, 257, AccessWrite, kWord, true},
    {"get, station 257", Door::Get, 1, 0, 1, DevD, 100, 1, 257, AccessRead, {}, true},
    {"get, station 255", Door::Get, 1, 0, 1, DevD, 100, 1, 255, AccessRead, {}, false},
    {"settings' station 257, rebuild", Door::Rebuild, 0, 0, 257, DevD, 0, 4, 1, AccessRead, {}, true},
    {"settings' station 257, set", Door::SetQueued, 0, 0, 257, DevD, 100, 1, 1, AccessWrite, kWord, true},
    {"settings' station 256, once by text", Door::OnceByText, 0, 0, 256, DevD, 0, 1, 1, AccessRead, {}, true},
    {"settings' station 256, write", Door::Write, 0, 0, 256, DevD, 100, 1, 1, AccessWrite, kWord, true},
    {"binary, counters in the read list", Door::ReadList, 0, 1, 1, DevCV32, 0, 1, 1, AccessRead, {}, true},
    {"binary, counters once as given", Door::OnceVerbatim, 1, 1, 1, DevCV32, 0, 2, 1, AccessRead, {}, true},
    {"binary, counters once by text", Door::OnceByText, 0, 1, 1, DevCV32, 0, 2, 1, AccessRead, {}, true},
    {"binary, counters rebuilt", Door::Rebuild, 1, 1, 1, DevCV32, 0, 1, 1, AccessRead, {}, true},
    {"binary, words in the read list", Door::ReadList, 0, 1, 1, DevCV, 0, 1, 1, AccessRead, {}, false},
    {"ASCII, counters in the read list", Door::ReadList, 0, 0, 1, DevCV32, 0, 1, 1, AccessRead, {}, false},
    {"write a point from 0xFF", Door::Write, 0, 0, 1, DevY, 0, 1, 1, AccessWrite, "\xFF", true},
    {"write a point from 2", Door::Write, 1, 1, 1, DevM, 8, 1, 1, AccessWrite, "\x02", true},
    {"write a point from 1", Door::Write, 0, 0, 1, DevM, 8, 1, 1, AccessWrite, "\x01", false},
    {"set points from 1 and 0xFF", Door::SetQueued, 0, 0, 1, DevM, 0, 2, 1, AccessWrite, "\x01\xFF", true},
    {"set a point in the image from 2", Door::SetImage, 0, 0, 1, DevY, 0, 1, 1, AccessWrite, "\x02", true},
    {"set points from 0 and 1", Door::SetQueued, 1, 0, 1, DevM, 0, 2, 1, AccessWrite, QByteArray("\x00\x01", 2), false},
    {"write of the read kind", Door::Write, 0, 0, 1, DevD, 100, 1, 1, AccessRead, kWord, true},
    {"write of kind 2", Door::Write, 1, 0, 1, DevD, 100, 1, 1, 2, kWord, true},
    {"read list of the write kind", Door::ReadList, 0, 0, 1, DevD, 0, 1, 1, AccessWrite, {}, true},
    {"once as given of the write kind", Door::OnceVerbatim, 0, 0, 1, DevD, 0, 1, 1, AccessWrite, {}, true},
    {"once by text of the write kind", Door::OnceByText, 1, 0, 1, DevD, 0, 1, 1, AccessWrite, {}, true},
    {"get one word of a counter", Door::Get, 0, 0, 1, DevCV32, 0, 1, 1, AccessRead, {}, true},
    {"get three words of counters", Door::Get, 1, 0, 1, DevCV32, 0, 3, 1, AccessRead, {}, true},
    {"get two words of a counter", Door::Get, 0, 0, 1, DevCV32, 0, 2, 1, AccessRead, {}, false},
};
// clang-format on

TEST_F(DoorTest, EveryDoorRefusesWhatNoFrameCarriesAsTheHostMeantIt)
{
    for (const SlipCase &c : kSlips) {
        SCOPED_TRACE(c.what);
        info.MultiStation = c.multiStation;
        info.FrameVariant = c.frameVariant;
        info.Station = c.settingsStation;
        info.WriteMode = c.door == Door::SetQueued ? WriteModeQueued : WriteModeImageOnly;
        RenewDriver();
        const QByteArray fingerprint = ImageFingerprint();
        const QString text = AddressText(c.deviceType, c.element);

        VarRequest request{};
        request.accessKind = c.accessKind;
        request.deviceType = c.deviceType;
        request.start = c.element;
        request.count = c.count;
        request.station = c.station;
        request.addressText = text;
        request.valueBytes = c.values;
        QByteArray fetched("untouched");
        int32_t result = 0;
        switch (c.door) {
        case Door::ReadList: result = driver->AddListReadVar(&request); break;
        case Door::OnceVerbatim: result = driver->AddListOnceReadVar(&request, AddAsGiven); break;
        case Door::OnceByText: result = driver->AddListOnceReadVar(&request, AddMerged); break;
        case Door::Write: result = driver->AddListWriteVar(&request, AddMerged); break;
        case Door::SetQueued:
        case Door::SetImage:
            result = driver->SetRegisterData(QStringLiteral("tag"), c.deviceType, text, c.station,
                                             c.values, c.count, 0, 0);
            break;
        case Door::Get:
            result = driver->GetRegisterData(c.deviceType, text, c.station, fetched, c.count);
            break;
        case Door::Rebuild:
            Rebuild({Item(c.deviceType, text, c.count, c.station)});
            result = int32_t(driver->readListSnapshot().size());
            break;
        }
        const bool sends = c.door != Door::Get && c.door != Door::SetImage;
        if (c.refused) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fetched, QByteArray("untouched"));
            EXPECT_TRUE(driver->readListSnapshot().isEmpty());
            EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
            EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
            EXPECT_EQ(driver->ComCommunication(), nullptr);
            EXPECT_EQ(ImageFingerprint(), fingerprint);
        } else {
            EXPECT_GE(result, 1);
            if (sends) {
                EXPECT_NE(driver->ComCommunication(), nullptr);
            }
        }
    }
}

// A zero-initialised record's station 0 would broadcast the write, and a
// record's own station would read another PLC into the one image.
TEST_F(DoorTest, SingleStationRequestsGoToTheSettingsStation)
{
    enum class Kind { Write, ReadBlock, OnceAsGiven };
    info.Station = 3;
    for (const Kind kind : {Kind::Write, Kind::ReadBlock, Kind::OnceAsGiven}) {
        for (const int recordStation : {0, 2, 300}) {
            SCOPED_TRACE(testing::Message() << int(kind) << " station " << recordStation);
            RenewDriver();
            Plc(3).setValue(Area::D, 100, kind == Kind::Write ? 0 : 0x0303);
            VarRequest request = Request(DevD, 100, 1, recordStation);
            switch (kind) {
            case Kind::Write:
                request = Request(DevD, 100, 1, recordStation).Write(Words({0x1234}));
                ASSERT_EQ(driver->AddListWriteVar(&request, AddAsGiven), 1);
                break;
            case Kind::ReadBlock: ASSERT_EQ(driver->AddListReadVar(&request), 1); break;
            case Kind::OnceAsGiven:
                ASSERT_EQ(driver->AddListOnceReadVar(&request, AddAsGiven), 1);
                break;
            }
            const ExchangeResult exchange = Exchange();
            EXPECT_TRUE(exchange.request.startsWith(":03")) << exchange.request.constData();
            EXPECT_EQ(exchange.result.status, StatusAccepted);
            EXPECT_EQ(exchange.result.station, 3);
            if (kind == Kind::Write) {
                for (const int station : {1, 2})
                    EXPECT_EQ(Plc(station).value(Area::D, 100), 0u) << station;
                EXPECT_EQ(Plc(3).value(Area::D, 100), 0x1234u);
            } else {
                EXPECT_EQ(Get(DevD, QStringLiteral("100"), 1), Words({0x0303}));
            }
        }
    }
}

TEST_F(DoorTest, ReadsOfStation0InSingleStationModeAreRefused)
{
    info.Station = 0;
    EXPECT_EQ(Rebuild({Item(DevD, QStringLiteral("0"), 4)}), 0);
    EXPECT_TRUE(driver->readListSnapshot().isEmpty());
    VarRequest request{};
    request.deviceType = DevD;
    request.addressText = QStringLiteral("0");
    request.count = 1;
    request.station = 1; // replaced by the settings' station
    EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), 0);
    EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());
}

TEST_F(DoorTest, ReadBlocksStayWithinOneFrameWhateverMaxBlockLength)
{
    struct Case {
        const char *what;
        bool onceRead; // by text; otherwise the rebuild
        int deviceType;
        int count;               // points or words from element 0
        std::vector<int> blocks; // counts in list form
    } const cases[] = {
        {"rebuild D0:4000", false, DevD, 4000, std::vector<int>(32, 125)},
        {"rebuild M0:2400", false, DevM, 2400, {250, 51}},
        {"once-read D0:300", true, DevD, 300, {125, 125, 50}},
        {"once-read M0:2400", true, DevM, 2400, {250, 51}},
    };
    info.MaxBlockLength = 1000;
    for (int i = 0; i < 4000; ++i)
        Plc().setValue(Area::D, i, uint32_t(i * 7));
    for (int i = 0; i < 2400; i += 3)
        Plc().setBit(Area::M, i, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RenewDriver();
        if (c.onceRead) {
            VarRequest request{};
            request.deviceType = c.deviceType;
            request.addressText = QStringLiteral("0");
            request.count = c.count;
            EXPECT_EQ(driver->AddListOnceReadVar(&request, AddMerged), int32_t(c.blocks.size()));
        } else {
            Rebuild({Item(c.deviceType, QStringLiteral("0"), c.count)});
        }
        std::vector<int> blocks;
        const dvp::RequestList list =
            c.onceRead ? driver->onceReadListSnapshot() : driver->readListSnapshot();
        for (const VarRequest &block : list)
            blocks.push_back(block.count);
        EXPECT_EQ(blocks, c.blocks);

        if (c.onceRead)
            ExchangeUntilIdle();
        else
            RunExchanges(int(c.blocks.size()) + 1); // M1536 splits one block in two frames
        EXPECT_FALSE(driver->communicationFailed());
        const int elements = std::min(c.count, dvpsim::PlcMemory::size(AreaOf(c.deviceType)));
        for (int e = 0; e < elements; e += 97)
            EXPECT_EQ(ImageElement(c.deviceType, e), PlcElement(c.deviceType, e)) << e;
    }
}

TEST_F(DoorTest, WriteJobsLeaveTheImageAsThePlc)
{
    struct Case {
        const char *what;
        int deviceType;
        int start;
        QByteArray values;
        int count;
        bool viaSetRegisterData; // WriteModeQueued; otherwise AddListWriteVar
        uint32_t before;         // every element from start, in the PLC and in the image
        bool queued;
        std::vector<uint32_t> after; // elements from start, in the PLC and in the image
    };
    const QByteArray counterAndAWord = DoubleWords({0x12345678}) + Words({9});
    const Case cases[] = {
        {"three points", DevY, 0, QByteArray(3, 1), 3, false, 0, false, {0, 0, 0}},
        {"no point", DevY, 0, QByteArray(1, 1), 0, false, 0, false, {0, 0}},
        {"a point without a value", DevM, 8, QByteArray(), 1, false, 1, true, {0, 1}},
        {"words short of the count", DevD, 10, Words({7}), 3, false, 5, true, {7, 0, 0, 5}},
        {"half a word", DevD, 10, QByteArray("\x07\x00\x08", 3), 2, false, 5, true, {7, 8, 5}},
        {"three words of counters",
         DevCV32,
         0,
         counterAndAWord,
         3,
         false,
         5,
         true,
         {0x12345678, 5}},
        {"three words of counters, set",
         DevCV32,
         0,
         counterAndAWord,
         3,
         true,
         5,
         true,
         {0x12345678, 5}},
        {"one word of a counter", DevCV32, 0, Words({9}), 1, false, 5, false, {5, 5}},
        {"one word of a counter, set", DevCV32, 0, Words({9}), 1, true, 5, false, {5, 5}},
        {"C255 and past it", DevCV32, 55, DoubleWords({1, 2}), 4, false, 5, false, {5}},
    };
    for (int32_t variant : {0, 1}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (variant ? ", binary" : ""));
            info.FrameVariant = variant;
            info.WriteMode = WriteModeQueued;
            RenewDriver();
            for (int i = 0; i < int(c.after.size()); ++i)
                SetBoth(c.deviceType, c.start + i, c.before);
            ASSERT_EQ(AddOnceRead(DevD, 100, 1), 1);

            int32_t listSize = 0;
            if (c.viaSetRegisterData) {
                const QString name = QStringLiteral("var");
                const QString address = AddressText(c.deviceType, c.start);
                listSize = driver->SetRegisterData(name, c.deviceType, address, 0, c.values,
                                                   c.count, 0, 0);
            } else {
                listSize = AddWrite(c.deviceType, c.start, c.values, c.count);
            }
            EXPECT_EQ(listSize, c.queued ? 1 : 0);
            EXPECT_EQ(ExchangeUntilIdle(), c.queued ? 2 : 1); // the once-read is never discarded
            for (int i = 0; i < int(c.after.size()); ++i) {
                EXPECT_EQ(PlcElement(c.deviceType, c.start + i), c.after[size_t(i)]) << i;
                EXPECT_EQ(ImageElement(c.deviceType, c.start + i), c.after[size_t(i)]) << i;
            }
        }
    }
}

TEST_F(DoorTest, BroadcastIsSentOnceAndSucceedsUnanswered)
{
    struct Case {
        int32_t variant;
        bool decodingPath;
        int32_t status;
    } const cases[] = {
        {0, true, StatusAccepted}, {0, false, StatusAcceptedOutdated}, {1, true, StatusAccepted}};
    info.MultiStation = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << c.decodingPath);
        info.FrameVariant = c.variant;
        RenewDriver();
        info.RequestTag = c.decodingPath ? 0 : 9;
        ASSERT_EQ(AddWrite(DevD, 5, Words({0x4321}), 1, 2, 0), 1);
        info.RequestTag = 0;
        ASSERT_EQ(AddWrite(DevD, 6, Words({0x0101}), 1, 0, 2), 2);
        ASSERT_EQ(AddOnceRead(DevD, 5, 1, 0, 0, 3), 1);

        const ExchangeResult broadcast = Exchange();
        EXPECT_TRUE(broadcast.reply.isEmpty());
        EXPECT_EQ(broadcast.result.status, c.status);
        EXPECT_EQ(broadcast.result.station, 0);
        EXPECT_FALSE(driver->communicationFailed());
        // Nothing is resent and nothing queued behind it is discarded.
        EXPECT_EQ(Exchange().result.station, 2);
        const ExchangeResult read = Exchange();
        EXPECT_EQ(read.result.status, StatusAccepted);
        EXPECT_EQ(Get(DevD, QStringLiteral("5"), 1, 3), Words({0x4321}));
        EXPECT_FALSE(Exchange().sent);
        for (int station : {1, 2, 3})
            EXPECT_EQ(Plc(station).value(Area::D, 5), 0x4321u) << station;
    }
}

// A mistyped tag must not become a read or a write of the device's first
// element.
TEST_F(DoorTest, AddressTextsThatAreNoNumbersAreRefusedByEveryExport)
{
    struct Case {
        int deviceType;
        const char *text;
    } const cases[] = {
        {DevD, "1O0"},  {DevD, "abc"},    {DevD, ""},        {DevD, "D100"}, {DevD, "10.5"},
        {DevX, "8"},    {DevX, "18"},     {DevX, "1.7"},     {DevY, ""},     {DevY, "Y17"},
        {DevM, "1O"},   {DevS, "x"},      {DevT, "0x10"},    {DevC, "C5"},   {DevTV, "T5"},
        {DevCV, "1e2"}, {DevCV32, "2OO"}, {DevCV32, "C235"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " text \"" << c.text << "\"");
        RenewDriver();
        const QString text = QString::fromLatin1(c.text);
        const int hostCount = c.deviceType == DevCV32 ? 2 : 1;
        const QByteArray fingerprint = ImageFingerprint();

        VarRequest once{};
        once.deviceType = c.deviceType;
        once.addressText = text;
        once.count = hostCount;
        once.start = 55;
        EXPECT_EQ(driver->AddListOnceReadVar(&once, AddMerged), 0);
        EXPECT_EQ(once.start, 55);
        EXPECT_TRUE(driver->onceReadListSnapshot().isEmpty());

        Rebuild({Item(c.deviceType, text, hostCount), Item(DevD, QStringLiteral("50"), 1)});
        const dvp::RequestList blocks = driver->readListSnapshot();
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(blocks.front().deviceType, DevD);

        QByteArray values("untouched");
        EXPECT_EQ(driver->GetRegisterData(c.deviceType, text, 0, values, hostCount), 0);
        EXPECT_EQ(values, QByteArray("untouched"));

        const QByteArray bytes(4, '\x01');
        for (int32_t writeMode : {WriteModeQueued, WriteModeImageOnly}) {
            info.WriteMode = writeMode;
            EXPECT_EQ(driver->SetRegisterData(QStringLiteral("tag"), c.deviceType, text, 0, bytes,
                                              hostCount, 0, 0),
                      0)
                << "write mode " << writeMode;
        }
        info.WriteMode = WriteModeImageOnly;
        EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
        EXPECT_EQ(ImageFingerprint(), fingerprint);
    }
}

TEST_F(DoorTest, UnknownDeviceCodesAreRefusedByTheValueExports)
{
    for (int32_t multiStation : {0, 1}) {
        info.MultiStation = multiStation;
        for (int deviceType : {10, -1, 200}) {
            SCOPED_TRACE(testing::Message() << "type " << deviceType << " multi " << multiStation);
            RenewDriver();
            const QByteArray fingerprint = ImageFingerprint();
            QByteArray values("untouched");
            EXPECT_EQ(driver->GetRegisterData(deviceType, QStringLiteral("0"), 1, values, 2), 0);
            EXPECT_EQ(values, QByteArray("untouched"));
            for (int32_t writeMode : {WriteModeQueued, WriteModeImageOnly}) {
                info.WriteMode = writeMode;
                EXPECT_EQ(driver->SetRegisterData(QStringLiteral("tag"), deviceType,
                                                  QStringLiteral("0"), 1, Words({7, 8}), 2, 0, 0),
                          0)
                    << "write mode " << writeMode;
            }
            info.WriteMode = WriteModeImageOnly;
            EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
            EXPECT_EQ(ImageFingerprint(), fingerprint);
        }
    }
}

} // namespace
