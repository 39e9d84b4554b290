// Sessions of random settings, PLC memory, variable lists, host calls and
// reply faults, each from a fixed seed: invariants after every exchange, and
// at the end, with the faults off, the image and the PLC must agree.
#include "support/host_fixture.h"
#include "support/no_device.h"
#include "support/sim_areas.h"

#include "device/address_text.h"
#include "device/device_map.h"
#include "lists/request_lists.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>

namespace {

using dvp::IsBitDevice;
using dvp::kListLimit;

constexpr int kIterations = 400;
constexpr int kSeeds = 32;

// Elements the PLC model holds; its 32-bit counters end at C255.
int DeviceSize(int deviceType)
{
    return dvpsim::PlcMemory::size(AreaOf(deviceType));
}

QString AddressText(int deviceType, int offset)
{
    if (deviceType == DevX || deviceType == DevY)
        return QString::number(offset, 8);
    return QString::number(deviceType == DevCV32 ? offset + 200 : offset);
}

// The host's value bytes of elements [start, start + count) of the PLC.
QByteArray PlcValueBytes(const dvpsim::PlcMemory &plc, int deviceType, int start, int count)
{
    QByteArray bytes;
    for (int i = start; i < start + count; ++i) {
        if (IsBitDevice(deviceType)) {
            bytes.append(char(plc.bit(AreaOf(deviceType), i)));
            continue;
        }
        const uint32_t value = plc.value(AreaOf(deviceType), i);
        const int width = deviceType == DevCV32 ? 4 : 2;
        for (int b = 0; b < width; ++b)
            bytes.append(char((value >> (8 * b)) & 0xFF));
    }
    return bytes;
}

// A resend, an accepted reply, or a failure code of either path.
bool IsDocumentedStatus(int32_t status)
{
    if (status == StatusResendPending || status == StatusAccepted
        || status == StatusAcceptedOutdated)
        return true;
    const int32_t decodingPath =
        status > StatusOutdatedOffset ? status - StatusOutdatedOffset : status;
    for (int32_t base : {StatusRejected, StatusNothingReceived, StatusWrongLength}) {
        if (decodingPath > base && decodingPath <= base + StatusHostCodeLast + 1)
            return true;
    }
    return false;
}

struct Range {
    int deviceType;
    int start; // points, words or counters
    int count;
};

// One SetRegisterData call, kept to know what each of its write frames carries.
struct HostWrite {
    int deviceType;
    int offset;
    QByteArray values;
};

using ElementKey = std::tuple<int, int, int>; // station, device type, element

class RandomSessionTest : public HostFixture, public testing::WithParamInterface<int> {
protected:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    int RandomStation()
    {
        return info.MultiStation ? stations_[size_t(Uniform(0, int(stations_.size()) - 1))]
                                 : info.Station;
    }

    // 0 or 1, and with the chance given a byte that is neither.
    int RandomPointByte(double other)
    {
        return Chance(other) ? (Chance(0.5) ? 2 : 0xFF) : Uniform(0, 1);
    }

    void ChooseSettings()
    {
        info.MultiStation = Uniform(0, 1);
        info.FrameVariant = Uniform(0, 1);
        info.MaxBlockLength = Uniform(1, 40);
        info.RetryLimit = Uniform(0, 3);
        info.WriteMode = WriteModeQueued;
        info.Station = Uniform(1, 3);
        stations_ = {1, 2, 3};
        std::shuffle(stations_.begin(), stations_.end(), rng_);
        stations_.resize(size_t(Uniform(1, 3)));
        if (!info.MultiStation)
            stations_ = {info.Station};
        faultRate_ = Uniform(0, 30) / 100.0;
    }

    void FillPlcMemory()
    {
        for (int station : {1, 2, 3}) {
            dvpsim::PlcMemory &plc = Plc(station);
            for (int type = DevX; type <= kLastDeviceType; ++type) {
                for (int i = 0; i < DeviceSize(type); ++i) {
                    const uint32_t random = uint32_t(rng_());
                    if (IsBitDevice(type))
                        plc.setBit(AreaOf(type), i, random & 1);
                    else
                        plc.setValue(AreaOf(type), i, type == DevCV32 ? random : random & 0xFFFF);
                }
            }
        }
    }

    // Device starts and ends, and the segment boundaries D4095/D4096 and
    // M1535/M1536, come up far more often than chance would have them.
    Range RandomRange(int deviceType, int maxCount)
    {
        const int size = DeviceSize(deviceType);
        const int count = Uniform(1, std::min(maxCount, size));
        const int boundary = deviceType == DevD ? 4096 : deviceType == DevM ? 1536 : 0;
        switch (Uniform(0, 3)) {
        case 0: return {deviceType, 0, count};
        case 1: return {deviceType, size - count, count};
        case 2:
            if (boundary > 0) {
                const int start = count == 1 ? Uniform(boundary - 1, boundary)
                                             : Uniform(boundary - count + 1, boundary - 1);
                return {deviceType, start, count};
            }
            return {deviceType, size - count, count};
        default: break;
        }
        return {deviceType, Uniform(0, size - count), count};
    }

    // D and M, whose ranges split at a segment boundary, come up more often.
    // Binary reads of 32-bit counters carry half a value by design.
    int RandomReadType()
    {
        if (Chance(0.4))
            return Chance(0.5) ? DevD : DevM;
        if (!info.FrameVariant)
            return Uniform(DevX, kLastDeviceType);
        const int type = Uniform(DevX, kLastDeviceType - 1); // any but the 32-bit counters
        return type >= DevCV32 ? type + 1 : type;
    }

    void RebuildReadList()
    {
        items_.clear();
        const int itemCount = Uniform(1, 16);
        for (int i = 0; i < itemCount; ++i) {
            const int type = RandomReadType();
            const Range range = RandomRange(type, IsBitDevice(type) ? 200 : 100);
            items_ << Item(type, AddressText(type, range.start), range.count, RandomStation());
        }
        Rebuild(items_);
    }

    // A flood reads a stretch of D cut into somewhat more pieces than the list
    // takes, when D holds that many blocks.
    void AddRandomOnceRead(bool flood)
    {
        const int type = flood ? DevD : RandomReadType();
        const int floodCount = std::min(DeviceSize(DevD), (kListLimit + 64) * info.MaxBlockLength);
        const Range range =
            flood ? Range{DevD, 0, floodCount} : RandomRange(type, IsBitDevice(type) ? 100 : 60);
        VarRequest request{};
        request.hostCode = Uniform(0, 12);
        request.hostRef = Uniform(0, 5); // equal pairs exercise the duplicate rule
        request.requestTag = info.RequestTag;
        request.deviceType = type;
        request.addressText = AddressText(type, range.start);
        request.count = type == DevCV32 ? 2 * range.count : range.count; // host units
        request.station = RandomStation();
        // Less than one element (half a counter, for DevCV32) queues nothing.
        const bool noElement = !flood && Chance(0.05);
        if (noElement)
            request.count = type == DevCV32 ? Uniform(-2, 1) : Uniform(-2, 0);
        onceReadCallers_.insert({request.hostCode, request.hostRef});
        const int sizeBefore = int(driver->onceReadListSnapshot().size());
        const int32_t result = driver->AddListOnceReadVar(&request, AddMerged);
        if (noElement) {
            EXPECT_EQ(result, sizeBefore);
            EXPECT_EQ(int(driver->onceReadListSnapshot().size()), sizeBefore);
        }
    }

    void SetRandomRegisters(bool flood)
    {
        const int type = flood ? DevM : Uniform(DevY, kLastDeviceType);
        const Range range = RandomRange(type, flood ? 600 : IsBitDevice(type) ? 20 : 60);
        // An odd last word of 32-bit counters is half a value: it is left out.
        const int hostCount = type == DevCV32 ? 2 * range.count + Uniform(0, 1) : range.count;
        QByteArray values;
        const int bytes = IsBitDevice(type) ? range.count : 2 * hostCount;
        // A point's byte other than 0 and 1 ("true" as 0xFF) refuses the whole call.
        for (int i = 0; i < bytes; ++i)
            values.append(char(IsBitDevice(type) ? RandomPointByte(0.02) : Uniform(0, 255)));
        const int hostRef = int(hostWrites_.size());
        hostWrites_.push_back({type, range.start, values});
        const int hostCode = Chance(0.2) ? 13 : Uniform(0, 12);
        driver->SetRegisterData(QStringLiteral("var"), type, AddressText(type, range.start),
                                RandomStation(), values, hostCount, hostCode, hostRef);
    }

    // A write straight into the write list, as a host might make it: bit
    // writes of other than one point, half counters and value bytes short of
    // the count come up often. The door refuses what a frame cannot carry
    // whole, and the missing values go out, and into the image, as zeros.
    void AddRandomWrite()
    {
        const int type = Uniform(DevY, kLastDeviceType);
        const bool bit = IsBitDevice(type);
        const Range range = RandomRange(type, bit ? 1 : 60);
        const int count = bit ? Uniform(0, 3)
            : type == DevCV32 ? 2 * range.count - Uniform(0, 1)
                              : range.count;
        const int fullBytes = bit ? count : 2 * count;
        QByteArray values;
        const int given = Chance(0.5) ? fullBytes : Uniform(0, fullBytes);
        for (int i = 0; i < given; ++i)
            values.append(char(bit ? RandomPointByte(0.2) : Uniform(0, 255)));
        const bool pointByte = given == 0 || values.at(0) == 0 || values.at(0) == 1;
        const bool servable = bit ? count == 1 && pointByte : type != DevCV32 || count >= 2;

        VarRequest request{};
        request.hostCode = Uniform(0, 12);
        request.hostRef = int(hostWrites_.size());
        request.accessKind = AccessWrite;
        request.requestTag = info.RequestTag;
        request.deviceType = type;
        request.start = range.start;
        request.count = count;
        request.station = RandomStation();
        request.valueBytes = values;
        hostWrites_.push_back({type, range.start, values + QByteArray(fullBytes - given, '\0')});
        const int sizeBefore = int(driver->writeListSnapshot().size());
        const int32_t result = driver->AddListWriteVar(&request, AddMerged);
        if (!servable) {
            EXPECT_EQ(result, sizeBefore);
            EXPECT_EQ(int(driver->writeListSnapshot().size()), sizeBefore);
        } else {
            EXPECT_GE(result, 1);
        }
    }

    // The value element `element` gets from the write of `hostRef`.
    uint32_t WrittenValue(int hostRef, int element) const
    {
        if (hostRef < 0 || hostRef >= int(hostWrites_.size())) {
            ADD_FAILURE() << "write frame of no host write: " << hostRef;
            return 0;
        }
        const HostWrite &write = hostWrites_[size_t(hostRef)];
        const int k = element - write.offset;
        const int width = IsBitDevice(write.deviceType) ? 1 : write.deviceType == DevCV32 ? 4 : 2;
        if (k < 0 || width * (k + 1) > int(write.values.size())) {
            ADD_FAILURE() << "element " << element << " outside the host write at " << write.offset;
            return 0;
        }
        if (IsBitDevice(write.deviceType))
            return uint8_t(write.values.at(k)) == 1 ? 1 : 0;
        uint32_t value = 0;
        for (int b = width - 1; b >= 0; --b)
            value = (value << 8) | uint8_t(write.values.at(width * k + b));
        return value;
    }

    // Elements of a write request: points, words, or counters from 16-bit words.
    static std::pair<int, int> WrittenElements(const VarRequest &request)
    {
        return {request.start, request.deviceType == DevCV32 ? request.count / 2 : request.count};
    }

    // The PLC executes every frame it is sent, faults change only replies:
    // what was sent last is what the PLC holds.
    void RecordSentWrite(const VarRequest &request)
    {
        const auto [first, count] = WrittenElements(request);
        for (int e = first; e < first + count; ++e)
            expected_[{request.station, request.deviceType, e}] = WrittenValue(request.hostRef, e);
    }

    // Until a later write goes out, the PLC must hold what the driver reported accepted.
    void RecordAcceptedWrite(const VarRequest &request)
    {
        const auto [first, count] = WrittenElements(request);
        for (int e = first; e < first + count; ++e) {
            const ElementKey key{request.station, request.deviceType, e};
            expected_[key] = WrittenValue(request.hostRef, e);
            accepted_.insert(key);
        }
    }

    void InjectRandomFault()
    {
        switch (Uniform(0, 4)) {
        case 0: DropNextReply(); break;
        case 1: CorruptNextReply(); break;
        case 2: ShortenNextReply(Uniform(1, 4)); break;
        case 3: ReplaceNextReply(lastReply_); break;               // a stale reply
        default: ReplaceNextReply(QByteArray(":0103\r\n")); break; // too short for any reply
        }
    }

    // One exchange, when there is a frame to send, with the invariants of every exchange.
    // A write job that has just been encoded has put into the image what
    // its frame sends (the ASCII frames only while the link is good).
    void ExpectImageHoldsSentWrite(const VarRequest &sent)
    {
        const auto [first, count] = WrittenElements(sent);
        for (int e = first; e < first + count; ++e) {
            const int hostCount = sent.deviceType == DevCV32 ? 2 : 1;
            const QByteArray held =
                Get(sent.deviceType, AddressText(sent.deviceType, e), hostCount, sent.station);
            uint32_t value = 0;
            for (int b = int(held.size()) - 1; b >= 0; --b)
                value = (value << 8) | uint8_t(held.at(b));
            EXPECT_EQ(value, WrittenValue(sent.hostRef, e))
                << "type " << sent.deviceType << " element " << e << " station " << sent.station;
        }
    }

    void Step(bool faults)
    {
        const bool freshJob = driver->frameQueueSize() == 0;
        const bool imageTakesWrites = info.FrameVariant != 0 || !driver->communicationFailed();
        const ComFrame *frame = driver->ComCommunication();
        if (!frame)
            return;
        EXPECT_GT(frame->sendLength, 0);
        EXPECT_LE(frame->sendLength, int32_t(frame->frame.size()));
        const VarRequest sent = frame->request;
        const bool writeJob = driver->jobKind() == JobWrite;
        if (writeJob)
            RecordSentWrite(sent);
        if (writeJob && freshJob && imageTakesWrites)
            ExpectImageHoldsSentWrite(sent);
        if (faults && Chance(faultRate_))
            InjectRandomFault();
        const size_t callbacksBefore = Callbacks().size();

        const ExchangeResult exchange = Exchange();
        EXPECT_TRUE(exchange.sent && exchange.answered);
        lastReply_ = exchange.reply;
        const int32_t status = exchange.result.status;
        EXPECT_TRUE(IsDocumentedStatus(status)) << status;
        if (!faults) {
            EXPECT_EQ(status, StatusAccepted)
                << exchange.request.toHex().constData() << " -> " << exchange.reply.constData();
        }
        EXPECT_GE(info.RetryCount, 0);
        EXPECT_LE(info.RetryCount, info.RetryLimit);

        const std::vector<CallbackCall> calls = Callbacks();
        for (size_t i = callbacksBefore; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].handle, kCallbackHandle);
            // A once-read job's own end reports 1 or 2; a once-read discarded
            // after a job was given up reports that job's failure code.
            if (calls[i].outcome == OnceReadAccepted || calls[i].outcome == OnceReadAbandoned)
                EXPECT_EQ(exchange.jobKind, JobOnceRead);
            else
                EXPECT_EQ(calls[i].outcome, status);
            EXPECT_EQ(onceReadCallers_.count({calls[i].hostCode, calls[i].hostRef}), 1u);
        }

        const VarRequest &result = exchange.result;
        if (writeJob && status != StatusResendPending && driver->frameQueueSize() == 0) {
            // The job just ended: the record is the write whose frame went out.
            EXPECT_EQ(result.hostRef, sent.hostRef);
            EXPECT_EQ(result.deviceType, sent.deviceType);
            EXPECT_EQ(result.station, sent.station);
            if (status == StatusAccepted)
                RecordAcceptedWrite(result);
        }
        EXPECT_LE(int(driver->writeListSnapshot().size()), kListLimit);
        EXPECT_LE(int(driver->onceReadListSnapshot().size()), kListLimit);
    }

    void GetRandomItem()
    {
        const ReadVarItem &item = items_.at(Uniform(0, int(items_.size()) - 1));
        const int hostCount = item.deviceType == DevCV32 ? 2 * item.count : item.count;
        const int width = IsBitDevice(item.deviceType) ? 1 : 2; // DevCV32: 4 bytes per 2 words
        QByteArray values;
        EXPECT_EQ(driver->GetRegisterData(item.deviceType, item.addressText, item.station, values,
                                          hostCount),
                  1);
        EXPECT_EQ(int(values.size()), width * hostCount);
    }

    void RunRandomPhase()
    {
        for (int i = 0; i < kIterations && !HasFailure(); ++i) {
            const int action = Uniform(0, 99);
            if (action < 60)
                Step(true);
            else if (action < 71)
                AddRandomOnceRead(false);
            else if (action < 72)
                AddRandomOnceRead(true);
            else if (action < 80)
                SetRandomRegisters(false);
            else if (action < 81)
                SetRandomRegisters(true);
            else if (action < 87)
                AddRandomWrite();
            else if (action < 90)
                RebuildReadList();
            else
                GetRandomItem();
        }
    }

    // Faults off: the queued writes and once-reads go out and are accepted.
    void DrainQueuedRequests()
    {
        const int bound = 4 * kListLimit + 2 * int(driver->readListSnapshot().size()) + 100;
        for (int i = 0; i < bound && !HasFailure(); ++i) {
            if (driver->writeListSnapshot().isEmpty() && driver->onceReadListSnapshot().isEmpty()
                && driver->frameQueueSize() == 0)
                return;
            Step(false);
        }
        ADD_FAILURE() << "writes or once-reads still queued";
    }

    // Twice: the first pass may count jobs that were not cyclic reads; the
    // second then starts from a cleared count with nothing else queued.
    void CompleteReadPass()
    {
        const int bound = 3 * (int(driver->readListSnapshot().size()) + 2);
        for (int pass = 0; pass < 2; ++pass) {
            info.ReadPassDone = 0;
            for (int i = 0; i < bound && info.ReadPassDone == 0 && !HasFailure(); ++i)
                Step(false);
            ASSERT_EQ(info.ReadPassDone, 1);
        }
    }

    void ExpectImageMatchesPlc()
    {
        for (const ReadVarItem &item : items_) {
            const int station = info.MultiStation ? item.station : info.Station;
            const int start = dvp::ConvertAddressText(item.deviceType, item.addressText);
            const int hostCount = item.deviceType == DevCV32 ? 2 * item.count : item.count;
            EXPECT_EQ(Get(item.deviceType, item.addressText, hostCount, item.station).toHex(),
                      PlcValueBytes(Plc(station), item.deviceType, start, item.count).toHex())
                << "type " << int(item.deviceType) << " at " << start << " count " << item.count
                << " station " << station;
        }
    }

    void ExpectAcceptedWritesInPlc()
    {
        for (const ElementKey &key : accepted_) {
            const auto [station, type, element] = key;
            const dvpsim::PlcMemory &plc = Plc(station);
            const uint32_t held = IsBitDevice(type) ? uint32_t(plc.bit(AreaOf(type), element))
                                                    : plc.value(AreaOf(type), element);
            EXPECT_EQ(held, expected_.at(key))
                << "type " << type << " element " << element << " station " << station;
        }
    }

    std::mt19937 rng_{0};
    std::vector<int> stations_;
    double faultRate_ = 0;
    QList<ReadVarItem> items_;
    std::vector<HostWrite> hostWrites_; // indexed by hostRef
    std::set<std::pair<int, int>> onceReadCallers_;
    std::map<ElementKey, uint32_t> expected_; // PLC values after the writes sent
    std::set<ElementKey> accepted_;
    QByteArray lastReply_;
};

TEST_P(RandomSessionTest, InvariantsHoldAndImageEndsEqualToPlc)
{
    rng_.seed(uint32_t(GetParam()));
    ChooseSettings();
    SCOPED_TRACE(testing::Message()
                 << "seed " << GetParam() << " multi " << info.MultiStation << " variant "
                 << info.FrameVariant << " L " << info.MaxBlockLength << " retries "
                 << info.RetryLimit << " faults " << faultRate_);
    FillPlcMemory();
    RebuildReadList();

    RunRandomPhase();
    DrainQueuedRequests();
    ExpectAcceptedWritesInPlc();
    // The PLC's own program changes every value, so what the image ends with
    // can only have come from the reads.
    FillPlcMemory();
    CompleteReadPass();
    if (!HasFailure())
        ExpectImageMatchesPlc();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSessionTest, testing::Range(1, kSeeds + 1));

} // namespace
