// Public interface of the DVP-series PLC driver library.
//
// A host loads the library, lends it a ComInfo settings record, registers a
// status callback, hands it the variables to poll, and then runs one
// communication thread that alternates ComCommunication (frame to send) and
// DataCom (reply received). Other threads read and write values at any time
// through GetRegisterData and SetRegisterData. examples/host/main.cpp is a
// complete host in that order.
//
// One driver lives in each loaded library: every export works on it, none
// takes an object. The driver starts no thread, opens no file and reports
// nothing but results, status codes and the callback.
//
// Thread rules, in short: SetComInfo and RegistCallBackFuncIntf at setup,
// before the other threads start; ComCommunication and DataCom on one
// communication thread, strictly one after the other; everything else on any
// thread at any time. The driver's list lock guards the lists and the job, its
// image lock the values; the status callback runs inside the list lock.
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

// An installed header has dvp_driver_config.h beside it: the library's
// version (DVP_DRIVER_VERSION_MAJOR, _MINOR, _PATCH, _STRING, and
// DVP_DRIVER_VERSION, 0x010000 for 1.0.0) and DVP_DRIVER_QT_MAJOR, the Qt
// major version it was built with. The records hold Qt types whose layout
// differs between Qt 5 and Qt 6: a host of the other Qt would link and then
// crash, so it is stopped here. The source tree's header has no such file
// and compiles under either Qt.
#if defined(__has_include)
#  if __has_include("dvp_driver_config.h")
#    include "dvp_driver_config.h"
#  endif
#endif
#if defined(DVP_DRIVER_QT_MAJOR) && DVP_DRIVER_QT_MAJOR != QT_VERSION_MAJOR
#  if DVP_DRIVER_QT_MAJOR == 6
#    error "dvpdriver was built with Qt 6, but this program is compiled against Qt 5"
#    error "build the program with Qt 6, or dvpdriver with -DDVP_QT_MAJOR=5"
#  else
#    error "dvpdriver was built with Qt 5, but this program is compiled against Qt 6"
#    error "build the program with Qt 5, or dvpdriver with -DDVP_QT_MAJOR=6"
#  endif
#endif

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

// Settings record, owned by the host and kept by pointer: the driver reads the
// host's fields at every use, so a change takes effect at the next call that
// reads it. Offsets 0 to 15 and 20 belong to the host; the driver writes only
// the fields marked "driver", on the communication thread (ReadPassDone also
// in ReCreatReadVarList), and without a lock against the host's reads.
struct ComInfo {
    int32_t reserved0;
    int32_t reserved4;
    int32_t reserved8;
    int32_t reserved12;
    int32_t MaxBlockLength; // largest words or 8-point groups per request
    int32_t reserved20;
    int32_t Station;             // station of every request in single-station mode
    int32_t RetryLimit;          // a job is given up at the failed reply that takes
                                 // RetryCount past it: rejected, of the wrong length,
                                 // or nothing received (a time-out)
    int32_t RetryCount;          // driver: failed replies since the last abandoned job,
                                 // across frames and jobs; an accepted reply does not
                                 // reset it, so failures scattered over minutes add up.
                                 // For RetryLimit resends of each request, set it to 0
                                 // after every accepted reply (status 1 or 100), on the
                                 // communication thread, as dvp-host does
    int32_t MultiStation;        // 0: single-station image; otherwise per-station store
    int32_t reserved40;          // zeroed by SetComInfo
    int32_t JobFrameCount;       // driver: frames of the current job, set by every job
    int32_t CompletedFrameCount; // driver: frames of the current job answered
    int32_t reserved52;          // zeroed by SetComInfo
    int32_t FrameVariant;        // 0: Modbus ASCII; otherwise the binary variant
    int32_t RequestTag;          // replies decode only while a request carries this tag
    int32_t WriteMode;           // WriteModeQueued: SetRegisterData queues writes for
                                 // the PLC; otherwise it changes the local image only
    int32_t ReadPassDone;        // driver: 1 once ReadList-size + 1 jobs in a row were
                                 // accepted and decoded (writes and once-reads count);
                                 // 0 after a failed reply and after ReCreatReadVarList.
                                 // The host may clear it to see the next pass.
    int32_t CallbackHandle;      // first argument of every StatusCallback call
};

// Told of finished once-read jobs: (CallbackHandle, hostCode, hostRef,
// OnceReadOutcome). Called by DataCom, on the communication thread, at the
// end of a once-read whose request carries the current RequestTag, and for
// each such once-read discarded because another job was given up (outcome:
// that job's failure code), unless another waiting once-read has the same
// hostCode and hostRef (that one reports instead). Runs with the driver's
// list lock held: it must not call the list functions, ReCreatReadVarList,
// ComCommunication, DataCom or SetRegisterData (WriteModeQueued); reading
// values with GetRegisterData is allowed.
typedef void(DVP_CALL *StatusCallback)(int32_t handle, int32_t hostCode, int32_t hostRef,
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

// The values the records and the functions below take and report, by name;
// the records hold them as plain int32_t.

// VarRequest::accessKind.
enum AccessKind : int32_t {
    AccessRead = 0,
    AccessWrite = 1,
};

// ComInfo::WriteMode: where SetRegisterData sends the host's values.
enum WriteModeSetting : int32_t {
    WriteModeImageOnly = 0, // the local image only (so does every value but WriteModeQueued)
    WriteModeQueued = 2,    // write jobs for the PLC
};

// The mode of AddListWriteVar and AddListOnceReadVar.
enum AddMode : int32_t {
    AddMerged = 0,  // and every value but AddAsGiven: a write replaces an equal waiting
                    // one; a once-read is converted, split and not queued twice
    AddAsGiven = 1, // appended as it is
};

// The outcome StatusCallback reports. A once-read discarded unsent reports
// instead the StatusCode failure (11 and up) of the job whose abandonment
// discarded it.
enum OnceReadOutcome : int32_t {
    OnceReadAccepted = 1,
    OnceReadAbandoned = 2, // after its retries
};

// VarRequest::status in the result record DataCom returns. A job given up
// after its retries reports its failure's base, plus StatusOutdatedOffset for
// a request whose requestTag is not RequestTag, plus hostCode + 1 for a
// hostCode of 0 to StatusHostCodeLast (plus 1 for any other): a reply never
// received for hostCode 3 is 44.
enum StatusCode : int32_t {
    StatusResendPending = 0,      // the reply failed; the frame goes out again
    StatusAccepted = 1,           // reply accepted, its data stored
    StatusAcceptedOutdated = 100, // reply accepted, nothing stored
    StatusRejected = 10,          // bad LRC, or not the answer to the frame
    StatusNothingReceived = 40,
    StatusWrongLength = 70,
    StatusOutdatedOffset = 100,
    StatusHostCodeLast = 11,
    StatusUnknownFailure = 200, // a failure of no known kind
};

// One PLC variable request: list entry, frame request copy and result record.
// "List form", in which the lists hold it and the frame builders take it: bit
// devices (DevX to DevC) start at a multiple of 8 and count 8-point groups,
// words count words, DevCV32 counts 32-bit counters.
struct VarRequest {
    int32_t hostCode;    // the host's own; 0 to 11 refine the failure codes
    int32_t hostRef;     // the host's own; told back with hostCode
    int32_t accessKind;  // AccessKind
    int32_t variantFlag; // FrameVariant when the driver built the request
    int32_t requestTag;  // replies are decoded only while it equals RequestTag
    int32_t status;      // StatusCode, in the result record only
    QString nameText;
    QString addressText;
    int32_t deviceType;
    int32_t start; // device offset; bit devices in list form: a multiple of 8
    int32_t station;
    int32_t count; // bit reads: 8-point groups; words; CV32 reads: counters
    int32_t auxValue1;
    int32_t auxValue2;
    QByteArray valueBytes; // values of a write, host encoding (little-endian)
};

// One entry of the frame queue, handed to the host by ComCommunication.
struct ComFrame {
    QByteArray frame;    // the encoded request
    int32_t sendLength;  // bytes of frame to transmit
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
    uint8_t station; // multi-station mode only
    uint8_t reserved3;
    int32_t reserved4;
    QString addressText;
    QString nameText;
    int32_t count; // points, words or counters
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

// Set-up ------------------------------------------------------------------

// Lends the driver the host's settings record for the rest of its life (the
// driver never copies it) and zeroes its reserved40 and reserved52; nothing
// else is reset. Call it first: until then the functions that read the
// settings do nothing and return 0 or null. A second call switches to the new
// record. Setup only: it takes no lock.
DVP_EXPORT void DVP_CALL SetComInfo(ComInfo *info);

// Registers the status callback (null: none), replacing any earlier one;
// value is kept and not used. Before the first once-read is queued; setup
// only, it takes no lock.
DVP_EXPORT void DVP_CALL RegistCallBackFuncIntf(StatusCallback callback, int32_t value);

// Does nothing but store its three values, which nothing reads; kept for hosts
// that call it. Any thread.
DVP_EXPORT void DVP_CALL FlashLocalRegister(int32_t a, int32_t b, int32_t c);

// Does nothing and returns 1, always; kept for hosts that call it. Any thread.
DVP_EXPORT int32_t DVP_CALL QueryFinishFlag();

// Communication: one thread, ComCommunication then DataCom, never overlapping -

// The frame to send now, or null when there is nothing to send. With no job
// under way it starts one: the head of the write list first, then of the
// once-read list (at most 5 of each between two read blocks), then the next
// block of the read list, in rotation; the job is encoded into one or more
// frames (JobFrameCount; CompletedFrameCount goes to 0). Until DataCom has
// accepted the head frame or abandoned its job, every call returns that frame
// again: that is the resend. Send frame.left(sendLength); the reply is
// complete at replyLength characters. The pointer stays valid until DataCom
// removes the entry. Requests that give no frame are passed over. Takes the
// list lock for its whole call.
DVP_EXPORT ComFrame *DVP_CALL ComCommunication();

// Hands the driver what came back for the head frame: reply holds the
// characters, length says how many were received (0: nothing came; a null
// reply counts as empty). Returns the result record, a copy of the request
// with the status code (valid until the next call), or null when no frame was
// pending. Status: StatusAccepted (StatusAcceptedOutdated for a request whose
// requestTag no longer equals RequestTag: checked, not stored);
// StatusResendPending, the frame is resent; else the job's failure after its
// retries (StatusCode says how it is made up). The result of a frame that is
// not the job's last carries the status and the previous record's fields.
//
// An abandoned job, of any kind, discards every write and once-read waiting
// at that moment: in multi-station mode those whose station is the abandoned
// job's, in single-station mode all. A discarded once-read is told to the
// status callback (above). A discarded write is never sent and no result
// record ever comes for it (values SetRegisterData stored in the image at
// once, while the link was failing, stay until a read replaces them). So a
// host that must know which writes reached the PLC takes a failure status
// from DataCom as the end of every write it queued, and has not seen come
// back accepted, for the station of the frame it sent (request.station of
// the ComFrame; in single-station mode, every station). dvp-host writes one
// variable at a time and reports one whose job failed, or that got no
// result, as failed.
//
// A reply is accepted when it
// has the frame's replyLength, a good LRC, the frame's station, the function
// code the frame sent (binary frames send none) and, for a read, a byte count
// equal to the data it carries; any other is rejected as a bad LRC is. For a
// frame to station 0, a broadcast that no station answers, a length of 0 is
// its success.
DVP_EXPORT VarRequest *DVP_CALL DataCom(QByteArray *reply, int32_t length);

// Addresses ---------------------------------------------------------------

// The device offset of an address text as the host's own tables write it, or
// -1. Unlike every other export, which take X and Y numbers in octal ("17"),
// it takes X and Y texts as group.bit, two decimal numbers, the bit 0 to 7:
// "1.7" is X17 (offset 15); "17", "1.8" and "1.2.3" give -1. DevCV32 takes
// the counter number (200 gives 0, below 200 gives -1); the other devices a
// decimal number. Needs no settings, takes no lock; any thread.
//
// Every export that takes an address text refuses one that is not wholly a
// number of its device's base (octal for X and Y, decimal otherwise; blanks
// around it may stay), as it refuses -1: "1O0" (a letter O), "D100", "" and,
// for X and Y, "8" or "1.7" name no element.
DVP_EXPORT int32_t DVP_CALL PLCAddressChangeIntef(int32_t deviceType, QString &addressText);

// Lists: any thread (they take the list lock), never from the callback ------
//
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

// Appends a read block to the read list as given, in list form (a bit start
// is rounded down to a multiple of 8, one group more when that moved it).
// Returns the list size, or 0 when refused. Hosts normally use
// ReCreatReadVarList instead.
DVP_EXPORT int32_t DVP_CALL AddListReadVar(VarRequest *request);

// Queues a write (count: points, words, or for DevCV32 16-bit words, two per
// counter; valueBytes in the host encoding of GetRegisterData). AddAsGiven:
// appended as it is. Any other mode (AddMerged): it replaces a waiting entry (not the
// head, which is on the wire) with the same station, device, start and count,
// so the newest values go out in the oldest's place; otherwise it is appended
// while the list holds fewer than 1024 entries, else dropped. Returns the list
// size, also when refused or dropped.
DVP_EXPORT int32_t DVP_CALL AddListWriteVar(VarRequest *request, int32_t mode);

// Queues a read made once. AddAsGiven: the request as given, in list form
// (bit start rounded as for AddListReadVar), with no duplicate test; 0 when
// refused. Any other mode (AddMerged): addressText (X and Y in octal) and count (points,
// words, or for DevCV32 16-bit words) are brought into list form, station is
// Station in single-station mode, the range is cut into pieces of at most
// MaxBlockLength units and one frame, and each piece not already waiting
// (same hostCode, hostRef, station, device, start, count) is added while the
// list holds fewer than 1024; the caller's record is left holding the last
// piece. Returns the list size; 0 when refused or when the text gives no
// offset (the record untouched); less than one element queues nothing and
// returns the size, the record holding the list-form start, station and
// zeroed auxiliary values.
DVP_EXPORT int32_t DVP_CALL AddListOnceReadVar(VarRequest *request, int32_t mode);

// Replaces the read list with the host's variables (X and Y numbers in octal,
// counts in points, words or counters), merged and cut into blocks of at most
// MaxBlockLength units and one frame each; items whose text gives no offset,
// of no element, of elements the PLC does not have, or of station 0 are
// skipped (in multi-station mode an item of no element still places its
// device and station in the read order). Single-station mode:
// every block goes to Station, and the result is 0. Multi-station mode:
// blocks keep each item's station, and the result is the number of blocks. An
// empty or null list empties the read list and returns 0. Clears ReadPassDone
// (not for an empty list).
DVP_EXPORT int32_t DVP_CALL ReCreatReadVarList(QList<ReadVarItem> *items);

// Values: any thread, no traffic on the link ----------------------------

// Copies count elements from the local image into values, from addressText on
// (X and Y in octal, DevCV32 from 200), of station in multi-station mode
// (ignored otherwise). Host encoding: one byte per point (0 or 1), two per
// word and four per DevCV32 counter, least significant first; for DevCV32,
// count is in 16-bit words, two per counter. Bytes of values past those
// written stay. Returns 1, or 0 when the device code names no device, the
// text gives no offset or the range leaves the image (values untouched); for
// DevCV32 the image reaches C311, past the PLC's C255, for values kept
// locally. The first argument is not read. Takes the image lock; allowed in
// the status callback.
DVP_EXPORT int32_t DVP_CALL GetRegisterData(void *unused, int32_t deviceType, QString &addressText,
                                            int32_t station, QByteArray &values, int32_t count);

// Writes count elements from addressText on (as GetRegisterData counts them),
// values in its host encoding; 0 when the device code names no device, the
// text gives no offset or the range leaves the image, and nothing changes.
// WriteMode other than WriteModeQueued: the local image only, DevX included;
// returns 1. WriteModeQueued: cut into write jobs (bit devices one point
// each, words in blocks of MaxBlockLength) queued with AddListWriteVar
// (AddMerged) under name, hostCode and hostRef; the image takes the values
// when a job is encoded for sending, or at once while the link is failing
// (except word writes with hostCode 13, which wait for the PLC); returns the
// write list's size, or 0 with nothing queued for DevX, a count below 1 or a
// write the lists refuse. WriteModeQueued takes the list lock: not from the
// status callback.
DVP_EXPORT int32_t DVP_CALL SetRegisterData(QString &nameText, int32_t deviceType,
                                            QString &addressText, int32_t station,
                                            QByteArray &values, int32_t count, int32_t hostCode,
                                            int32_t hostRef);

} // extern "C"

#endif // DVP_DRIVER_H
