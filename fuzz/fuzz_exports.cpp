// The whole exported interface as a careless host might drive it: settings
// changed at any time, list additions with any fields, rebuilds, exchanges
// answered with noise, with nothing, or with a well-formed reply whose LRC is
// right, value reads and writes of any type, address and length, calls back
// into the driver from the status callback. Nothing may crash, hang, touch
// memory it does not own, or hand out a frame longer than itself.
//
// Input: a sequence of operations, each an opcode byte and its fields.
#include "dvp_driver.h"
#include "input_reader.h"
#include "src/device/device_table.h"
#include "tests/support/no_device.h"

#include <climits>
#include <cstdlib>
#include <iterator>

namespace {

ComInfo g_info;
// The host calls back into the driver from its status callback.
bool g_callsBack = false;

void Check(bool sound)
{
    if (!sound)
        std::abort();
}

// Every call back into the driver that would wait for the list lock is
// refused at once; nothing it names is queued.
void DVP_CALL CallBackIntoTheDriver(int32_t, int32_t, int32_t, int32_t)
{
    if (!g_callsBack)
        return;
    VarRequest request{};
    request.deviceType = DevD;
    request.station = 1;
    request.count = 1;
    request.addressText = QStringLiteral("0");
    Check(AddListReadVar(&request) == 0);
    Check(AddListOnceReadVar(&request, AddMerged) == 0);
    request.accessKind = AccessWrite;
    request.valueBytes = QByteArray(2, '\0');
    Check(AddListWriteVar(&request, AddMerged) == 0);
    QList<ReadVarItem> items{ReadVarItem{0, DevD, 1, 0, 0, QStringLiteral("0"), {}, 1}};
    Check(ReCreatReadVarList(&items) == 0);
    Check(ComCommunication() == nullptr);
    QByteArray reply;
    Check(DataCom(&reply, 0) == nullptr);
    QString name = QStringLiteral("v");
    QString address = QStringLiteral("0");
    QByteArray values(2, '\0');
    if (g_info.WriteMode == WriteModeQueued)
        Check(SetRegisterData(name, DevD, address, 1, values, 1, 0, 0) == 0);
    Check(GetRegisterData(nullptr, DevD, address, 1, values, 1) == 1);
}

QString AddressText(InputReader &input)
{
    // Mostly numbers the address parser knows, sometimes any characters.
    const int kind = input.UnsignedByte();
    if (kind < 200)
        return QString::number(input.Short());
    return QString::fromLatin1(input.Bytes(kind - 200));
}

// One byte: mostly a device of the driver's table, each as often as the
// others, so that a device added to it is fuzzed at once; else a code that
// names none, just past the table, below it or far off.
int32_t AnyDeviceType(InputReader &input)
{
    constexpr int kKnown = int(std::size(dvp::kDeviceTable));
    const int pick = input.UnsignedByte();
    if (pick < 240)
        return dvp::kDeviceTable[pick % kKnown].deviceType;
    switch (pick % 4) {
    case 0: return kNoDevice;
    case 1: return -1;
    case 2: return kNoDevice + pick;
    default: return pick % 8 < 4 ? INT_MIN : INT_MAX;
    }
}

// Mostly counts a host would ask for, sometimes any: a huge count makes
// thousands of write blocks, and a run full of them tells little more.
int32_t Count(InputReader &input)
{
    const int kind = input.UnsignedByte();
    return kind < 240 ? kind % 64 : input.Short();
}

VarRequest Request(InputReader &input)
{
    VarRequest request{};
    request.hostCode = input.Byte();
    request.hostRef = input.Short();
    request.accessKind = input.Byte() & 3;
    request.variantFlag = input.Byte();
    request.requestTag = input.Byte() & 3;
    request.deviceType = AnyDeviceType(input);
    request.start = input.Short();
    // Now and then a station no frame carries.
    request.station = input.UnsignedByte() < 240 ? input.Byte() : input.Short();
    request.count = Count(input);
    request.auxValue1 = input.Byte();
    request.auxValue2 = input.Byte();
    request.addressText = AddressText(input);
    request.valueBytes = input.Bytes(input.UnsignedByte());
    return request;
}

void ChangeSettings(InputReader &input)
{
    g_info.MaxBlockLength = input.Short();
    g_info.Station = input.Byte();
    g_info.RetryLimit = input.Byte() % 5;
    g_info.MultiStation = input.Byte() & 1;
    g_info.FrameVariant = input.Byte() & 1;
    g_info.RequestTag = input.Byte() & 3;
    g_info.WriteMode = input.Byte() % 4;
    g_info.ReadPassDone = input.Byte() & 1;
    g_callsBack = (input.Byte() & 7) == 0;
}

void Rebuild(InputReader &input)
{
    QList<ReadVarItem> items;
    for (int n = input.UnsignedByte() % 8; n > 0; --n) {
        ReadVarItem item{};
        item.deviceType = uint8_t(AnyDeviceType(input));
        item.station = uint8_t(input.UnsignedByte());
        item.addressText = AddressText(input);
        item.count = Count(input);
        items.append(item);
    }
    ReCreatReadVarList(&items);
}

// A reply of the expected length from the frame's own station and function,
// hex digits from the input, with the LRC made right.
QByteArray WellFormedReply(const ComFrame &frame, InputReader &input)
{
    const int length = frame.replyLength > 0 && frame.replyLength < 4096 ? frame.replyLength : 11;
    QByteArray message;
    message.append(char(frame.request.station));
    const QByteArray function = QByteArray::fromHex(frame.frame.mid(3, 2));
    message.append(function.isEmpty() ? char(0x03) : function.at(0));
    const int dataBytes = (length - 11) / 2 + 1;
    message.append(char(dataBytes - 1));
    message.append(input.Bytes(dataBytes - 1).leftJustified(dataBytes - 1, '\0'));
    int sum = 0;
    for (char byte : message)
        sum += uint8_t(byte);
    message.append(char(-sum & 0xFF));
    return ':' + message.toHex().toUpper() + "\r\n";
}

void Exchange(InputReader &input)
{
    ComFrame *frame = ComCommunication();
    if (frame)
        Check(frame->sendLength >= 0 && frame->sendLength <= frame->frame.size());
    const int answer = input.UnsignedByte() % 4;
    QByteArray reply;
    if (answer == 1)
        reply = input.Bytes(input.UnsignedByte());
    else if (answer >= 2 && frame)
        reply = WellFormedReply(*frame, input);
    // A host may pass a length that does not match the bytes.
    const int32_t length = answer == 3 ? input.Short() : int32_t(reply.size());
    DataCom(&reply, length);
}

void ReadValues(InputReader &input)
{
    QString address = AddressText(input);
    QByteArray values = input.Bytes(input.UnsignedByte() % 16);
    const int32_t type = AnyDeviceType(input);
    const int32_t station = input.Byte();
    GetRegisterData(nullptr, type, address, station, values, Count(input));
}

void WriteValues(InputReader &input)
{
    QString name = QStringLiteral("v");
    const int32_t type = AnyDeviceType(input);
    QString address = AddressText(input);
    const int32_t station = input.Byte();
    const int32_t count = Count(input);
    QByteArray values = input.Bytes(input.UnsignedByte());
    const int32_t hostCode = input.Byte();
    const int32_t hostRef = input.Short();
    SetRegisterData(name, type, address, station, values, count, hostCode, hostRef);
}

// Leaves the driver as a fresh host would find it, so that every input runs
// alone: one job given up in single-station mode discards every queued write
// and once-read.
void Reset()
{
    g_info = ComInfo{};
    g_info.MaxBlockLength = 32;
    g_info.Station = 1;
    g_info.WriteMode = WriteModeQueued;
    g_callsBack = false;
    SetComInfo(&g_info);
    RegistCallBackFuncIntf(&CallBackIntoTheDriver, 0);
    QList<ReadVarItem> none;
    ReCreatReadVarList(&none);
    QByteArray nothing;
    for (int i = 0; i < 4 && ComCommunication(); ++i)
        DataCom(&nothing, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    Reset();
    InputReader input(data, size);
    while (!input.atEnd()) {
        switch (input.UnsignedByte() % 11) {
        case 0: ChangeSettings(input); break;
        case 1: {
            VarRequest request = Request(input);
            AddListReadVar(&request);
            break;
        }
        case 2: {
            VarRequest request = Request(input);
            AddListWriteVar(&request, input.Byte());
            break;
        }
        case 3: {
            VarRequest request = Request(input);
            AddListOnceReadVar(&request, input.Byte());
            break;
        }
        case 4: Rebuild(input); break;
        case 5:
        case 6: Exchange(input); break;
        case 7: ReadValues(input); break;
        case 8: WriteValues(input); break;
        case 9: {
            QString address = AddressText(input);
            PLCAddressChangeIntef(AnyDeviceType(input), address);
            break;
        }
        case 10: {
            const int32_t a = input.Byte();
            const int32_t b = input.Byte();
            FlashLocalRegister(a, b, input.Byte());
            QueryFinishFlag();
            break;
        }
        }
    }
    return 0;
}
