// Public interface of the DVP-series PLC driver library.
//
// A host loads the library, lends it a ComInfo settings record, registers a
// status callback, hands it the variables to poll, and then runs one
// communication thread that alternates ComCommunication (frame to send) and
// DataCom (reply received). Other threads read and write values at any time
// through GetRegisterData and SetRegisterData.
//
// The records below are shared with the host byte for byte: keep field order
// and types exactly as they are.
#ifndef DVP_DRIVER_H
#define DVP_DRIVER_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#  if defined(DVP_BUILDING_DRIVER)
#    define DVP_EXPORT __declspec(dllexport)
#  else
#    define DVP_EXPORT __declspec(dllimport)
#  endif
#  define DVP_CALL __cdecl
#else
#  define DVP_EXPORT __attribute__((visibility("default")))
#  define DVP_CALL
#endif

// Settings record, owned by the host and kept by pointer. Offsets 0 to 15 and
// 20 belong to the host; the driver writes only its own counters.
struct ComInfo {
    int32_t reserved0;
    int32_t reserved4;
    int32_t reserved8;
    int32_t reserved12;
    int32_t MaxBlockLength;      // largest words or 8-point groups per request
    int32_t reserved20;
    int32_t Station;             // station of every request in single-station mode
    int32_t RetryLimit;          // resends after a rejected reply
    int32_t RetryCount;          // driver: rejected replies since the last abandoned job
    int32_t MultiStation;        // 0: single-station image; otherwise per-station store
    int32_t reserved40;          // zeroed by SetComInfo
    int32_t JobFrameCount;       // driver: frames of the current job, set by every job
    int32_t CompletedFrameCount; // driver: frames of the current job answered
    int32_t reserved52;          // zeroed by SetComInfo
    int32_t FrameVariant;        // 0: Modbus ASCII; otherwise the binary variant
    int32_t RequestTag;          // replies decode only while a request carries this tag
    int32_t WriteMode;           // 2: SetRegisterData queues writes for the PLC
    int32_t ReadPassDone;        // driver: 1 once a whole pass of ReadList succeeded
    int32_t CallbackHandle;      // first argument of every StatusCallback call
};

// Told of finished once-read jobs: (CallbackHandle, hostCode, hostRef,
// outcome 1 accepted / 2 abandoned). Runs with the driver's list lock held:
// it must not call back into the list functions, ComCommunication or DataCom.
typedef void (DVP_CALL *StatusCallback)(int32_t handle, int32_t hostCode, int32_t hostRef,
                                        int32_t outcome);

// Device type codes.
enum DeviceType : int32_t {
    DevX = 0,   // input relays X0..X377 (octal), read only
    DevY = 1,   // output relays Y0..Y377 (octal)
    DevM = 2,   // auxiliary relays M0..M4095
    DevS = 3,   // step relays S0..S1023
    DevT = 4,   // timer contacts T0..T255
    DevC = 5,   // counter contacts C0..C255
    DevD = 6,   // data registers D0..D9999
    DevTV = 7,  // timer values T0..T255
    DevCV = 8,  // 16-bit counter values C0..C199
    DevCV32 = 9 // 32-bit counter values C200..C255 (offset = number - 200); the
                // image keeps room up to C311 for local values
};

// One PLC variable request: list entry, frame request copy and result record.
struct VarRequest {
    int32_t hostCode;
    int32_t hostRef;
    int32_t accessKind;   // 0 read, 1 write
    int32_t variantFlag;
    int32_t requestTag;
    int32_t status;       // outcome code, in the result record only
    QString nameText;
    QString addressText;
    int32_t deviceType;
    int32_t start;        // device offset; bit devices in list form: a multiple of 8
    int32_t station;
    int32_t count;        // bit reads: 8-point groups; words; CV32 reads: counters
    int32_t auxValue1;
    int32_t auxValue2;
    QByteArray valueBytes; // values of a write, host encoding (little-endian)
};

// One entry of the frame queue, handed to the host by ComCommunication.
struct ComFrame {
    QByteArray frame;   // the encoded request
    int32_t sendLength; // bytes of frame to transmit
    int32_t replyLength; // characters the complete reply must have
    int32_t dataOffset;  // index of the first data character in the reply
    int32_t dataLength;  // data characters in the reply
    VarRequest request;  // the request this frame was built from
    int32_t reserved80;
    int32_t reserved84;
    int32_t reserved88;
};

// One entry of the host's variable list for ReCreatReadVarList.
struct ReadVarItem {
    uint8_t reserved0;
    uint8_t deviceType;
    uint8_t station;      // multi-station mode only
    uint8_t reserved3;
    int32_t reserved4;
    QString addressText;
    QString nameText;
    int32_t count;        // points, words or counters
};

static_assert(offsetof(ComInfo, MaxBlockLength) == 16, "ComInfo layout");
static_assert(offsetof(ComInfo, reserved20) == 20, "ComInfo layout");
static_assert(offsetof(ComInfo, Station) == 24, "ComInfo layout");
static_assert(offsetof(ComInfo, RetryLimit) == 28, "ComInfo layout");
static_assert(offsetof(ComInfo, RetryCount) == 32, "ComInfo layout");
static_assert(offsetof(ComInfo, MultiStation) == 36, "ComInfo layout");
static_assert(offsetof(ComInfo, reserved40) == 40, "ComInfo layout");
static_assert(offsetof(ComInfo, JobFrameCount) == 44, "ComInfo layout");
static_assert(offsetof(ComInfo, CompletedFrameCount) == 48, "ComInfo layout");
static_assert(offsetof(ComInfo, reserved52) == 52, "ComInfo layout");
static_assert(offsetof(ComInfo, FrameVariant) == 56, "ComInfo layout");
static_assert(offsetof(ComInfo, RequestTag) == 60, "ComInfo layout");
static_assert(offsetof(ComInfo, WriteMode) == 64, "ComInfo layout");
static_assert(offsetof(ComInfo, ReadPassDone) == 68, "ComInfo layout");
static_assert(offsetof(ComInfo, CallbackHandle) == 72, "ComInfo layout");
static_assert(sizeof(ComInfo) == 76, "ComInfo layout");

// The layout hosts of the 32-bit Qt 5 runtime share.
#if QT_VERSION_MAJOR == 5 && (defined(__i386__) || defined(_M_IX86))
static_assert(sizeof(VarRequest) == 60, "VarRequest layout");
static_assert(sizeof(ComFrame) == 92, "ComFrame layout");
static_assert(offsetof(ComFrame, request) == 20, "ComFrame layout");
#endif

extern "C" {

DVP_EXPORT void DVP_CALL SetComInfo(ComInfo *info);
DVP_EXPORT void DVP_CALL RegistCallBackFuncIntf(StatusCallback callback, int32_t value);
DVP_EXPORT void DVP_CALL FlashLocalRegister(int32_t a, int32_t b, int32_t c);
DVP_EXPORT int32_t DVP_CALL QueryFinishFlag();

DVP_EXPORT ComFrame *DVP_CALL ComCommunication();
// A reply is accepted when it has the frame's replyLength, a good LRC, the
// frame's station, the function code the frame sent (binary frames send
// none) and, for a read, a byte count equal to the data bytes it carries;
// any other is rejected as a bad LRC is (10 + a, or 110 + a), and resent.
// For a frame to station 0, a broadcast that no station answers, a length
// of 0 is its success (1, or 100).
DVP_EXPORT VarRequest *DVP_CALL DataCom(QByteArray *reply, int32_t length);

DVP_EXPORT int32_t DVP_CALL PLCAddressChangeIntef(int32_t deviceType, QString &addressText);

// The list functions refuse what no PLC can serve, so that nothing queued
// fails on every pass or leaves the image apart from the PLC:
// - a request of elements the PLC does not have (past D9999, C256 and up
//   among the 32-bit counters, and so on), and a write of inputs (DevX);
// - a read of no element, or of station 0, which no station answers;
// - a read block asking more than one frame may (125 registers, 2000 points,
//   63 32-bit counters): the rebuild and the once-read by address text cut
//   their blocks there whatever MaxBlockLength says;
// - a bit write of other than one point, a word write of 0 or more than 123
//   words, a 32-bit counter write of less than one value (an odd last word
//   is dropped).
// A write's value bytes short of its count are queued padded with zeros,
// which the PLC and the image then both get.

// The list size, or 0 when refused.
DVP_EXPORT int32_t DVP_CALL AddListReadVar(VarRequest *request);
// The list size, also when refused (unchanged then).
DVP_EXPORT int32_t DVP_CALL AddListWriteVar(VarRequest *request, int32_t mode);
// The list size; 0 when refused, or when the address text names no offset
// (mode 0). In mode 0 a count of less than one element (less than one whole
// value, for DevCV32 in 16-bit words) queues nothing and returns the size.
DVP_EXPORT int32_t DVP_CALL AddListOnceReadVar(VarRequest *request, int32_t mode);
// Items of no element, of elements the PLC does not have, or of station 0
// are skipped; the others are merged and cut into blocks of one frame each.
DVP_EXPORT int32_t DVP_CALL ReCreatReadVarList(QList<ReadVarItem> *items);

DVP_EXPORT int32_t DVP_CALL GetRegisterData(void *unused, int32_t deviceType, QString &addressText,
                                            int32_t station, QByteArray &values, int32_t count);
DVP_EXPORT int32_t DVP_CALL SetRegisterData(QString &nameText, int32_t deviceType,
                                            QString &addressText, int32_t station,
                                            QByteArray &values, int32_t count, int32_t hostCode,
                                            int32_t hostRef);

} // extern "C"

#endif // DVP_DRIVER_H
