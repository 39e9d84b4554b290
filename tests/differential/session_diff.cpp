// Two builds of the driver library side by side, driven through the same
// random host sessions in lockstep: every result of every export compared,
// each difference put down to the host's slip that could have caused it.
// A tool for a change of behaviour, not a test:
//
//   dvp-session-diff OLD_LIBRARY NEW_LIBRARY [FIRST_SEED [SEEDS [JOBS]]]
//
// Each seed turns on some kinds of slip (the issue items they stand for:
// 1 a station no frame carries, 2 a single-station record's own
// station, 3 a 32-bit counter read in the binary variant, 4 a point's byte
// neither 0 nor 1, 5 a record of the other access kind, 6 an odd DevCV32
// word count to copy, 8 a RequestTag change without a rebuild, 10 address
// texts past the image) and plays a session of rebuilds, once-reads, writes,
// value reads and exchanges against a simulated PLC line per library, with
// reply faults. Differences that leave the driver's state alone (a value
// read, ReadPassDone, an address conversion) are counted and the session
// goes on; the first one that changes state ends the session's comparison.
// Item 7 (a write accepted after an abandoned job) needs no slip: it is put
// down to a write frame sent while the job before it had been given up.
// A difference no slip or rule accounts for is counted as unexplained.
#include "dvp_driver.h"
#include "tools/sim/plc_answer.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Slip kinds by the item they stand for; a bit each.
constexpr int kStationSlip = 1;
constexpr int kRecordStationSlip = 2;
constexpr int kBinaryCounterSlip = 3;
constexpr int kPointByteSlip = 4;
constexpr int kAccessKindSlip = 5;
constexpr int kHalfCounterSlip = 6;
constexpr int kWriteAfterAbandon = 7;
constexpr int kTagChange = 8;
constexpr int kAddressTextSlip = 10;
constexpr int kSlipKinds[] = {kStationSlip,   kRecordStationSlip, kBinaryCounterSlip,
                              kPointByteSlip, kAccessKindSlip,    kHalfCounterSlip,
                              kTagChange,     kAddressTextSlip};

constexpr int Bit(int item)
{
    return 1 << item;
}

constexpr int kIterations = 400;
constexpr int kDrainSteps = 400;

struct Api {
    decltype(&::SetComInfo) setComInfo;
    decltype(&::RegistCallBackFuncIntf) registerCallback;
    decltype(&::ComCommunication) comCommunication;
    decltype(&::DataCom) dataCom;
    decltype(&::PLCAddressChangeIntef) addressChange;
    decltype(&::AddListReadVar) addListReadVar;
    decltype(&::AddListWriteVar) addListWriteVar;
    decltype(&::AddListOnceReadVar) addListOnceReadVar;
    decltype(&::ReCreatReadVarList) rebuild;
    decltype(&::GetRegisterData) getRegisterData;
    decltype(&::SetRegisterData) setRegisterData;
};

template <typename Function> bool Resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool LoadApi(const char *path, Api &api)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dvp-session-diff: %s\n", dlerror());
        return false;
    }
    return Resolve(library, "SetComInfo", api.setComInfo)
        && Resolve(library, "RegistCallBackFuncIntf", api.registerCallback)
        && Resolve(library, "ComCommunication", api.comCommunication)
        && Resolve(library, "DataCom", api.dataCom)
        && Resolve(library, "PLCAddressChangeIntef", api.addressChange)
        && Resolve(library, "AddListReadVar", api.addListReadVar)
        && Resolve(library, "AddListWriteVar", api.addListWriteVar)
        && Resolve(library, "AddListOnceReadVar", api.addListOnceReadVar)
        && Resolve(library, "ReCreatReadVarList", api.rebuild)
        && Resolve(library, "GetRegisterData", api.getRegisterData)
        && Resolve(library, "SetRegisterData", api.setRegisterData);
}

// One library with its host's record, its PLC line and what its callback told.
struct Side {
    Api api{};
    ComInfo info{};
    dvpsim::PlcLine line;
    std::vector<std::vector<int32_t>> calls;
    QByteArray lastReply;
};

Side g_sides[2];

void DVP_CALL RecordCallback(int32_t handle, int32_t hostCode, int32_t hostRef, int32_t outcome)
{
    g_sides[handle == 1 ? 1 : 0].calls.push_back({hostCode, hostRef, outcome});
}

// Elements of a device on the PLC (CV32: C200 to C255).
int DeviceSize(int deviceType)
{
    return dvpsim::PlcMemory::size(dvpsim::Area(deviceType));
}

bool IsBit(int deviceType)
{
    return deviceType <= DevC;
}

QString AddressText(int deviceType, int offset)
{
    if (deviceType == DevX || deviceType == DevY)
        return QString::number(offset, 8);
    return QString::number(deviceType == DevCV32 ? offset + 200 : offset);
}

// The session's end: where the libraries first parted, and why.
struct Outcome {
    int itemsSeen = 0; // items of the differences counted
    bool unexplained = false;
    std::string firstUnexplained;
};

class Session {
public:
    explicit Session(uint32_t seed) : rng_(seed) {}

    Outcome run()
    {
        chooseSettings();
        for (Side &side : g_sides) {
            side.api.setComInfo(&side.info);
            side.api.registerCallback(&RecordCallback, 0);
        }
        fillPlcMemory();
        rebuildReadList();
        for (int i = 0; i < kIterations && !parted_; ++i)
            randomAction();
        for (int i = 0; i < kDrainSteps && !parted_; ++i)
            step(false);
        for (const Range &range : readRanges_) {
            if (parted_)
                break;
            compareGet(range.deviceType, range.start, range.count, range.station, 0);
        }
        return outcome_;
    }

private:
    struct Range {
        int deviceType;
        int start;
        int count; // elements; of readRanges_, as the host counts them
        int station;
    };

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    bool slip(int item, double p) { return (slips_ & Bit(item)) != 0 && chance(p); }

    template <typename Set> void setBoth(Set set)
    {
        for (Side &side : g_sides)
            set(side.info);
    }

    void chooseSettings()
    {
        for (int item : kSlipKinds) {
            if (chance(0.25))
                slips_ |= Bit(item);
        }
        const int multi = uniform(0, 1);
        const int variant = uniform(0, 1);
        const int maxBlock = uniform(1, 40);
        const int retries = uniform(0, 3);
        int station = uniform(1, 3);
        stations_ = {1, 2, 3};
        std::shuffle(stations_.begin(), stations_.end(), rng_);
        stations_.resize(size_t(uniform(1, 3)));
        if (!multi && slip(kStationSlip, 0.3))
            station = chance(0.5) ? 256 : 257;
        if (!multi)
            stations_ = {station};
        faultRate_ = uniform(0, 30) / 100.0;
        setBoth([&](ComInfo &info) {
            info = ComInfo{};
            info.MultiStation = multi;
            info.FrameVariant = variant;
            info.MaxBlockLength = maxBlock;
            info.RetryLimit = retries;
            info.Station = station;
            info.WriteMode = WriteModeQueued;
        });
        g_sides[0].info.CallbackHandle = 0;
        g_sides[1].info.CallbackHandle = 1;
    }

    const ComInfo &info() const { return g_sides[0].info; }

    void fillPlcMemory()
    {
        for (int station : {1, 2, 3}) {
            for (int type = DevX; type <= DevCV32; ++type) {
                for (int i = 0; i < DeviceSize(type); ++i) {
                    const uint32_t random = uint32_t(rng_());
                    for (Side &side : g_sides) {
                        dvpsim::PlcMemory &plc = side.line[station];
                        if (IsBit(type))
                            plc.setBit(dvpsim::Area(type), i, random & 1);
                        else
                            plc.setValue(dvpsim::Area(type), i,
                                         type == DevCV32 ? random : random & 0xFFFF);
                    }
                }
            }
        }
    }

    int randomStation()
    {
        if (slip(kStationSlip, 0.05)) {
            const int wide[] = {256, 257, -1, 511};
            return wide[uniform(0, 3)];
        }
        if (info().MultiStation && chance(0.02))
            return 0; // a broadcast
        return stations_[size_t(uniform(0, int(stations_.size()) - 1))];
    }

    // The station a request goes to, and whether a frame can carry it.
    int stationSlipOf(int station) const
    {
        const int effective = info().MultiStation ? station : info().Station;
        return effective < 0 || effective > 255 ? Bit(kStationSlip) : 0;
    }

    int randomReadType()
    {
        if (chance(0.4))
            return chance(0.5) ? DevD : DevM;
        if (!info().FrameVariant || slip(kBinaryCounterSlip, 0.3))
            return uniform(DevX, DevCV32);
        return uniform(DevX, DevCV);
    }

    int binarySlipOf(int deviceType) const
    {
        return info().FrameVariant && deviceType == DevCV32 ? Bit(kBinaryCounterSlip) : 0;
    }

    Range randomRange(int deviceType, int maxCount)
    {
        const int size = DeviceSize(deviceType);
        const int count = uniform(1, std::min(maxCount, size));
        switch (uniform(0, 2)) {
        case 0: return {deviceType, 0, count, 0};
        case 1: return {deviceType, size - count, count, 0};
        default: break;
        }
        return {deviceType, uniform(0, size - count), count, 0};
    }

    // Compares what each side gave; a difference of state ends the session.
    template <typename T>
    void compare(const T &a, const T &b, const char *what, int tags, bool stateful)
    {
        if (parted_ || a == b)
            return;
        int items = tags;
        if (!items && stateful)
            items = pending_;
        if (!items) {
            outcome_.unexplained = true;
            if (outcome_.firstUnexplained.empty())
                outcome_.firstUnexplained = what;
        }
        outcome_.itemsSeen |= items;
        if (stateful)
            parted_ = true;
    }

    void randomAction()
    {
        const int action = uniform(0, 99);
        if (action < 55)
            step(true);
        else if (action < 63)
            onceRead(AddMerged);
        else if (action < 65)
            onceRead(AddAsGiven);
        else if (action < 67)
            addReadBlock();
        else if (action < 77)
            setRegisters(true);
        else if (action < 79)
            setRegisters(false);
        else if (action < 85)
            addWrite();
        else if (action < 88)
            rebuildReadList();
        else if (action < 96)
            getRandomRange();
        else if (action < 98)
            convertAddressText();
        else if (slip(kTagChange, 0.5)) {
            setBoth([](ComInfo &info) { ++info.RequestTag; });
            passCountsOthers_ = true;
        }
    }

    void rebuildReadList()
    {
        QList<ReadVarItem> items;
        int tags = 0;
        const int itemCount = uniform(1, 12);
        for (int i = 0; i < itemCount; ++i) {
            const int type = randomReadType();
            const Range range = randomRange(type, IsBit(type) ? 200 : 100);
            const int station = stations_[size_t(uniform(0, int(stations_.size()) - 1))];
            ReadVarItem item{};
            item.deviceType = uint8_t(type);
            item.station = uint8_t(station);
            item.addressText = AddressText(type, range.start);
            item.count = range.count;
            items << item;
            tags |= binarySlipOf(type) | stationSlipOf(station);
            const int hostCount = type == DevCV32 ? 2 * range.count : range.count;
            readRanges_.push_back({type, range.start, hostCount, station});
        }
        int32_t results[2];
        for (int s = 0; s < 2; ++s)
            results[s] = g_sides[s].api.rebuild(&items);
        pending_ |= tags;
        compare(results[0], results[1], "ReCreatReadVarList", tags, true);
    }

    // keptStation: a read block, or a once-read as given, kept the record's
    // station in single-station mode too.
    VarRequest readRecord(int &tags, bool keptStation)
    {
        const int type = randomReadType();
        const Range range = randomRange(type, IsBit(type) ? 100 : 60);
        VarRequest request{};
        request.hostCode = uniform(0, 12);
        request.hostRef = uniform(0, 5);
        request.requestTag = info().RequestTag;
        request.deviceType = type;
        request.station = randomStation();
        request.accessKind = AccessRead;
        if (slip(kAccessKindSlip, 0.1)) {
            request.accessKind = chance(0.8) ? AccessWrite : 2;
            tags |= Bit(kAccessKindSlip);
        }
        request.addressText = AddressText(type, range.start);
        request.start = IsBit(type) ? range.start - range.start % 8 : range.start;
        request.count = IsBit(type) ? (range.count + 7) / 8 : range.count;
        if (!info().MultiStation && slip(kRecordStationSlip, 0.3))
            request.station = chance(0.5) ? 0 : uniform(1, 300);
        tags |= binarySlipOf(type) | stationSlipOf(request.station);
        if (keptStation) {
            const bool wide = request.station < 0 || request.station > 255;
            tags |= wide ? Bit(kStationSlip) : 0;
            if (!info().MultiStation && request.station != info().Station)
                tags |= Bit(kRecordStationSlip);
        }
        return request;
    }

    void onceRead(int mode)
    {
        int tags = 0;
        VarRequest request = readRecord(tags, mode == AddAsGiven);
        if (mode == AddMerged && request.deviceType == DevCV32)
            request.count *= 2; // host units
        else if (mode == AddMerged && IsBit(request.deviceType))
            request.count = uniform(1, 100);
        int32_t results[2];
        VarRequest records[2] = {request, request};
        for (int s = 0; s < 2; ++s)
            results[s] = g_sides[s].api.addListOnceReadVar(&records[s], mode);
        pending_ |= tags;
        compare(results[0], results[1], "AddListOnceReadVar", tags, true);
    }

    void addReadBlock()
    {
        int tags = 0;
        VarRequest request = readRecord(tags, true);
        int32_t results[2];
        for (int s = 0; s < 2; ++s)
            results[s] = g_sides[s].api.addListReadVar(&request);
        pending_ |= tags;
        compare(results[0], results[1], "AddListReadVar", tags, true);
    }

    QByteArray pointBytes(int count, int &tags)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            if (slip(kPointByteSlip, 0.05)) {
                bytes.append(char(chance(0.5) ? 0xFF : 2));
                tags |= Bit(kPointByteSlip);
            } else {
                bytes.append(char(uniform(0, 1)));
            }
        }
        return bytes;
    }

    void setRegisters(bool queued)
    {
        const int type = uniform(DevY, DevCV32);
        const Range range = randomRange(type, IsBit(type) ? 20 : 60);
        const int hostCount = type == DevCV32 ? 2 * range.count + uniform(0, 1) : range.count;
        int tags = 0;
        QByteArray values;
        if (IsBit(type)) {
            values = pointBytes(range.count, tags);
        } else {
            for (int i = 0; i < 2 * hostCount; ++i)
                values.append(char(uniform(0, 255)));
        }
        const int station = randomStation();
        tags |= info().MultiStation ? stationSlipOf(station) : queued ? stationSlipOf(0) : 0;
        const int hostCode = chance(0.2) ? HostCodeAwaitPlc : uniform(0, 12);
        if (!queued)
            setBoth([](ComInfo &info) { info.WriteMode = WriteModeImageOnly; });
        const QString name = QStringLiteral("var");
        const QString address = AddressText(type, range.start);
        int32_t results[2];
        for (int s = 0; s < 2; ++s) {
            QString nameText = name;
            QString addressText = address;
            QByteArray bytes = values;
            results[s] = g_sides[s].api.setRegisterData(nameText, type, addressText, station, bytes,
                                                        hostCount, hostCode, 0);
        }
        if (!queued)
            setBoth([](ComInfo &info) { info.WriteMode = WriteModeQueued; });
        pending_ |= tags;
        compare(results[0], results[1], "SetRegisterData", tags, true);
    }

    void addWrite()
    {
        const int type = uniform(DevY, DevCV32);
        const bool bit = IsBit(type);
        const Range range = randomRange(type, bit ? 1 : 60);
        const int count = bit ? 1 : type == DevCV32 ? 2 * range.count : range.count;
        int tags = 0;
        VarRequest request{};
        request.hostCode = uniform(0, 12);
        request.accessKind = AccessWrite;
        if (slip(kAccessKindSlip, 0.1)) {
            request.accessKind = chance(0.8) ? AccessRead : 2;
            tags |= Bit(kAccessKindSlip);
        }
        request.requestTag = info().RequestTag;
        request.deviceType = type;
        request.start = range.start;
        request.count = count;
        request.station = randomStation();
        if (!info().MultiStation && slip(kRecordStationSlip, 0.5))
            request.station = chance(0.5) ? 0 : uniform(1, 300);
        if (!info().MultiStation && request.station != info().Station)
            tags |= Bit(kRecordStationSlip);
        tags |= stationSlipOf(request.station);
        if (bit) {
            request.valueBytes = pointBytes(1, tags);
        } else {
            for (int i = 0; i < 2 * count; ++i)
                request.valueBytes.append(char(uniform(0, 255)));
        }
        const int mode = chance(0.9) ? AddMerged : AddAsGiven;
        int32_t results[2];
        for (int s = 0; s < 2; ++s)
            results[s] = g_sides[s].api.addListWriteVar(&request, mode);
        pending_ |= tags;
        compare(results[0], results[1], "AddListWriteVar", tags, true);
    }

    void compareGet(int type, int start, int hostCount, int station, int tags)
    {
        QByteArray values[2];
        int32_t results[2];
        for (int s = 0; s < 2; ++s) {
            QString address = AddressText(type, start);
            results[s] = g_sides[s].api.getRegisterData(nullptr, type, address, station, values[s],
                                                        hostCount);
        }
        compare(results[0], results[1], "GetRegisterData result", tags, false);
        // Both copied: what differs in the image came from an earlier call.
        compare(values[0], values[1], "GetRegisterData values",
                results[0] == results[1] ? pending_ : tags, false);
    }

    void getRandomRange()
    {
        const int type = uniform(DevX, DevCV32);
        const Range range = randomRange(type, IsBit(type) ? 64 : 40);
        int hostCount = type == DevCV32 ? 2 * range.count : range.count;
        int tags = 0;
        if (type == DevCV32 && slip(kHalfCounterSlip, 0.3)) {
            hostCount += chance(0.5) ? 1 : -1;
            tags |= Bit(kHalfCounterSlip);
        }
        const int station = randomStation();
        if (info().MultiStation)
            tags |= stationSlipOf(station);
        compareGet(type, range.start, hostCount, station, tags);
    }

    void convertAddressText()
    {
        // Texts of elements the image holds convert as before; only those
        // past it, or of no device, are the slip.
        const bool known = slips_ & Bit(kAddressTextSlip) ? chance(0.5) : true;
        const int type = known ? uniform(DevX, DevCV32) : uniform(-1, 11);
        QString text;
        int tags = 0;
        if (!known) {
            text = QString::number(uniform(0, 12000));
            tags = Bit(kAddressTextSlip);
        } else if (type == DevX || type == DevY) {
            text = QStringLiteral("%1.%2").arg(uniform(0, 31)).arg(uniform(0, 7));
        } else {
            text = AddressText(type, uniform(0, DeviceSize(type) - 1));
        }
        int32_t results[2];
        for (int s = 0; s < 2; ++s) {
            QString copy = text;
            results[s] = g_sides[s].api.addressChange(type, copy);
        }
        compare(results[0], results[1], "PLCAddressChangeIntef", tags, false);
    }

    // The reply fault, the same for both sides.
    QByteArray fault(int kind, const Side &side, const QByteArray &reply)
    {
        switch (kind) {
        case 0: return QByteArray();
        case 1: {
            QByteArray corrupted = reply;
            const int lrcLow = int(corrupted.size()) - 3;
            if (lrcLow >= 0)
                corrupted[lrcLow] = corrupted[lrcLow] == '0' ? '1' : '0';
            return corrupted;
        }
        case 2: return reply.left(int(reply.size()) - shorten_);
        case 3: return side.lastReply;
        default: return QByteArray(":0103\r\n");
        }
    }

    static bool IsFailure(int32_t status)
    {
        return status != StatusResendPending && status != StatusAccepted
            && status != StatusAcceptedOutdated;
    }

    void step(bool faults)
    {
        const ComFrame *frames[2];
        for (int s = 0; s < 2; ++s)
            frames[s] = g_sides[s].api.comCommunication();
        compare(frames[0] != nullptr, frames[1] != nullptr, "ComCommunication", 0, true);
        if (parted_ || !frames[0])
            return;
        const int sent = frames[0]->request.accessKind == AccessWrite && lastAbandoned_
            ? Bit(kWriteAfterAbandon)
            : 0;
        pending_ |= sent;
        const auto frameOf = [](const ComFrame *frame) {
            const VarRequest &r = frame->request;
            return std::vector<QByteArray>{
                frame->frame.left(frame->sendLength),
                QByteArray::number(frame->replyLength) + ' ' + QByteArray::number(frame->dataOffset)
                    + ' ' + QByteArray::number(frame->dataLength),
                QByteArray::number(r.station) + ' ' + QByteArray::number(r.deviceType) + ' '
                    + QByteArray::number(r.start) + ' ' + QByteArray::number(r.count) + ' '
                    + QByteArray::number(r.hostCode) + ' ' + QByteArray::number(r.hostRef) + ' '
                    + QByteArray::number(r.accessKind) + ' ' + QByteArray::number(r.requestTag)};
        };
        compare(frameOf(frames[0]), frameOf(frames[1]), "frame", 0, true);
        if (parted_)
            return;
        const int faultKind = faults && chance(faultRate_) ? uniform(0, 4) : -1;
        shorten_ = uniform(1, 4);
        int32_t statuses[2] = {0, 0};
        std::vector<QByteArray> results[2];
        for (int s = 0; s < 2; ++s) {
            Side &side = g_sides[s];
            const size_t callsBefore = side.calls.size();
            QByteArray reply =
                dvpsim::Answer(side.line, frames[s]->frame.left(frames[s]->sendLength));
            if (faultKind >= 0)
                reply = fault(faultKind, side, reply);
            side.lastReply = reply;
            const VarRequest *result = side.api.dataCom(&reply, int32_t(reply.size()));
            QByteArray record = "none";
            if (result) {
                statuses[s] = result->status;
                record = QByteArray::number(result->status) + ' '
                    + QByteArray::number(result->station) + ' '
                    + QByteArray::number(result->deviceType) + ' '
                    + QByteArray::number(result->start) + ' ' + QByteArray::number(result->count)
                    + ' ' + QByteArray::number(result->hostCode) + ' '
                    + QByteArray::number(result->hostRef);
            }
            QByteArray counters = QByteArray::number(side.info.RetryCount) + ' '
                + QByteArray::number(side.info.JobFrameCount) + ' '
                + QByteArray::number(side.info.CompletedFrameCount);
            QByteArray calls;
            for (size_t i = callsBefore; i < side.calls.size(); ++i) {
                for (int32_t field : side.calls[i])
                    calls += QByteArray::number(field) + ' ';
            }
            results[s] = {record, counters, calls};
        }
        compare(results[0], results[1], "DataCom", 0, true);
        // ReadPassDone tells the host, and changes nothing the driver does;
        // it counted writes and once-reads, and replies of a newer
        // RequestTag than the blocks'.
        const VarRequest &sentRequest = frames[0]->request;
        if (statuses[0] == StatusAccepted
            && (sentRequest.accessKind != AccessRead || sentRequest.hostRef != -1))
            passCountsOthers_ = true;
        compare(g_sides[0].info.ReadPassDone, g_sides[1].info.ReadPassDone, "ReadPassDone",
                passCountsOthers_ ? Bit(kTagChange) : 0, false);
        if (statuses[0] == StatusAccepted || statuses[0] == StatusAcceptedOutdated)
            lastAbandoned_ = false;
        else if (IsFailure(statuses[0]))
            lastAbandoned_ = true;
    }

    std::mt19937 rng_;
    int slips_ = 0;
    int pending_ = 0; // items of the calls so far whose effect may come later
    bool parted_ = false;
    bool lastAbandoned_ = false;
    // A job other than a cyclic read was accepted, or RequestTag changed.
    bool passCountsOthers_ = false;
    int shorten_ = 1;
    double faultRate_ = 0;
    std::vector<int> stations_;
    std::vector<Range> readRanges_;
    Outcome outcome_;
};

// One seed in a child of its own, so that each library starts afresh.
std::string RunSeed(const char *oldLibrary, const char *newLibrary, uint32_t seed)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "error pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string line = "error load";
        if (LoadApi(oldLibrary, g_sides[0].api) && LoadApi(newLibrary, g_sides[1].api)) {
            const Outcome outcome = Session(seed).run();
            line = "items " + std::to_string(outcome.itemsSeen);
            if (outcome.unexplained)
                line += " unexplained " + outcome.firstUnexplained;
        }
        line += "\n";
        if (write(pipeEnds[1], line.data(), line.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string line;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        line.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "error child " + std::to_string(status) + "\n";
    return line;
}

struct Tally {
    long sessions = 0;
    long same = 0;
    long unexplained = 0;
    long errors = 0;
    std::map<int, long> byItem;
    std::vector<std::string> unexplainedSeeds;
};

void Count(Tally &tally, uint32_t seed, const std::string &line)
{
    ++tally.sessions;
    int items = 0;
    if (std::sscanf(line.c_str(), "items %d", &items) != 1) {
        ++tally.errors;
        tally.unexplainedSeeds.push_back(std::to_string(seed) + " " + line);
        return;
    }
    if (items == 0 && line.find("unexplained") == std::string::npos)
        ++tally.same;
    for (int item = 0; item < 16; ++item) {
        if (items & Bit(item))
            ++tally.byItem[item];
    }
    if (line.find("unexplained") != std::string::npos) {
        ++tally.unexplained;
        tally.unexplainedSeeds.push_back(std::to_string(seed) + " " + line);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OLD_LIBRARY NEW_LIBRARY [FIRST_SEED [SEEDS [JOBS]]]\n",
                     argv[0]);
        return 2;
    }
    const uint32_t first = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1;
    const long seeds = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1000;
    const int jobs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;

    // Each job a process of its own, forked before any library is loaded;
    // it runs the seeds that fall to it, each in a child, and reports a
    // line per seed.
    std::vector<int> reports;
    for (int job = 0; job < jobs; ++job) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return 3;
        if (fork() == 0) {
            close(pipeEnds[0]);
            for (long k = job; k < seeds; k += jobs) {
                const uint32_t seed = first + uint32_t(k);
                const std::string line =
                    std::to_string(seed) + " " + RunSeed(argv[1], argv[2], seed);
                if (write(pipeEnds[1], line.data(), line.size()) < 0)
                    _exit(2);
            }
            _exit(0);
        }
        close(pipeEnds[1]);
        reports.push_back(pipeEnds[0]);
    }
    Tally tally;
    std::vector<std::string> partial(reports.size());
    std::vector<pollfd> open;
    for (int fd : reports)
        open.push_back({fd, POLLIN, 0});
    size_t left = open.size();
    while (left > 0) {
        poll(open.data(), open.size(), -1);
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i].fd < 0 || !(open[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = read(open[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(open[i].fd);
                open[i].fd = -1;
                --left;
                continue;
            }
            partial[i].append(buffer, size_t(got));
            size_t end = 0;
            while ((end = partial[i].find('\n')) != std::string::npos) {
                const std::string line = partial[i].substr(0, end);
                partial[i].erase(0, end + 1);
                const size_t space = line.find(' ');
                Count(tally, uint32_t(std::strtoul(line.c_str(), nullptr, 10)),
                      space == std::string::npos ? line : line.substr(space + 1));
            }
        }
    }
    while (wait(nullptr) > 0) {
    }

    std::printf("sessions %ld, seeds %u to %ld\n", tally.sessions, first, long(first) + seeds - 1);
    std::printf("no difference: %ld\n", tally.same);
    for (const auto &[item, count] : tally.byItem)
        std::printf("item %d: %ld sessions\n", item, count);
    std::printf("unexplained: %ld, errors: %ld\n", tally.unexplained, tally.errors);
    for (size_t i = 0; i < tally.unexplainedSeeds.size() && i < 20; ++i)
        std::printf("  seed %s\n", tally.unexplainedSeeds[i].c_str());
    return tally.unexplained == 0 && tally.errors == 0 ? 0 : 1;
}
