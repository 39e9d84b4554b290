// Public interface of the DVP-series PLC driver library.
//
// A host loads the library, lends it a ComInfo settings record, registers a
// status callback, hands it the variables to poll, and then runs one
// communication thread that alternates ComCommunication (frame to send) and
// DataCom (reply received). Other threads read and write values at any time
// through GetRegisterData and SetRegisterData. examples/host/main.cpp is a
// complete host in that order (installed in share/doc/dvpdriver/examples).
//
// One driver lives in each loaded library: every export works on it, none
// takes an object. The driver starts no thread, opens no file and reports
// nothing but results, status codes and the callback. The link to the PLC is
// the host's: the driver builds the frames and judges the replies.
//
// The records below are shared with the host byte for byte: keep field order
// and types exactly as they are.
//
// The comments of this header are also its manual pages, dvp_driver(3) and
// one page per export: a comment whose first line is in capitals is a section
// of dvp_driver(3); the comment above an export gives its page, with the
// paragraphs Returns:, Errors:, Example: and See also:.
#ifndef DVP_DRIVER_H
#define DVP_DRIVER_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

// VERSIONS
//
// An installed header has dvp_driver_config.h beside it: the library's
// version (DVP_DRIVER_VERSION_MAJOR, _MINOR, _PATCH, _STRING, and
// DVP_DRIVER_VERSION, 0x010000 for 1.0.0) and DVP_DRIVER_QT_MAJOR, the Qt
// major version it was built with. The records hold Qt types whose layout
// differs between Qt 5 and Qt 6: a host of the other Qt would link and then
// crash, so this header stops its compile with an #error that says which Qt
// the library wants, and one copied into a project without its
// dvp_driver_config.h stops it too. Only the library's own source tree,
// whose build defines DVP_DRIVER_SOURCE_TREE, compiles the header alone,
// under either Qt.
#if defined(__has_include)
#  if __has_include("dvp_driver_config.h")
#    include "dvp_driver_config.h"
#  endif
#endif
#if !defined(DVP_DRIVER_QT_MAJOR) && !defined(DVP_DRIVER_SOURCE_TREE)
#  error "dvp_driver.h needs dvp_driver_config.h beside it, as the library installs them"
#  error "copy both from the installation (include/), or build against the installed package"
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

// THREADS AND LOCKS
//
// SetComInfo and RegistCallBackFuncIntf at setup, before the other threads
// start; ComCommunication and DataCom on one communication thread, strictly
// one after the other, never overlapping; everything else on any thread at any
// time.
//
// The driver has two locks, neither recursive. Its list lock guards the three
// lists, the frame queue and the job: ComCommunication holds it for its whole
// call, DataCom while it ends a job, the list functions and ReCreatReadVarList
// while they change a list (the rebuild builds its new list outside the lock
// and only swaps it in). Its image lock guards the values: DataCom holds it
// while it stores a reply, GetRegisterData and SetRegisterData while they copy
// values. The list lock is always taken first.
//
// The status callback runs on the communication thread inside the list lock:
// it must not call the list functions, ReCreatReadVarList, ComCommunication,
// DataCom or SetRegisterData in WriteModeQueued. Called from it, each of
// these changes nothing and returns its failure result at once (0, or null);
// GetRegisterData, and SetRegisterData in the image-only modes, work there.
// A call of ComCommunication or DataCom while another thread is inside
// either of them returns null at once and changes nothing: the second
// communication thread gets nothing, the first goes on undisturbed.
//
// The fields of ComInfo that the driver writes (RetryCount, JobFrameCount,
// CompletedFrameCount, ReadPassDone) are written on the communication thread
// without a lock against the host's reads: read them there.

// THE HOST'S DUTIES ON THE LINK
//
// The driver never sees the link. What it cannot do, the host does; in each
// duty below dvp-host(1), which loads this library, is the worked example.
//
// - Time-out. Wait for the reply until its LF, or until replyLength
//   characters have come, but no longer than the slowest answer of the line,
//   then pass what came to DataCom (length 0 when nothing did): it counts a
//   reply that did not come as a failure and resends up to RetryLimit
//   (counted across jobs unless the host clears RetryCount after each
//   accepted reply, see ComInfo). dvp-host waits --timeout (1000 ms) plus the
//   time the request and the reply take on the serial line (its baud, or
//   --line-rate behind a device server); a station whose reply came after
//   that is waited for half as long again as it took, up to --max-wait
//   (three time-outs), and standard error says so once. It clears
//   RetryCount after every accepted reply, so --retries N is N resends of
//   each request, and ends a job at once on a PLC exception that no resend
//   changes (01, 02, 03, 0A, 0B).
// - Late replies after a failure. Modbus ASCII carries no transaction number:
//   a reply that comes after its time-out passes for the answer to the next
//   request of the same shape (station, function, length), and its data would
//   be stored as that request's. After a failed reply, send nothing until the
//   line has been quiet for a while, and throw away what arrives meanwhile,
//   or make what a reply carries tell whose it is. dvp-host throws away (and
//   counts in its --log) whatever is waiting before each send, and sends a
//   read whose reply would have the shape of one still to come (the last
//   two requests, one unanswered within --max-wait, one within twice the
//   lateness the line has shown) with spare elements around its block,
//   inside the PLC's memory, so that its byte count is its own; it cuts the
//   reply back to the block before it passes it, and passes over a frame
//   that fits only an earlier request. A missed or refused try is then
//   resent after 30 ms of quiet. Where a reply cannot be told so (no room
//   for spare elements, the binary variant) and after a job's last try, it
//   waits until the line has been quiet for --settle (the time-out by
//   default, or the station's longer wait; after a PLC exception, the PLC's
//   whole answer, only a moment), and where it cannot be told so, after a
//   job's last try that got nothing, until the slowest reply --max-wait
//   allows would have come. A late reply caught either way lengthens its
//   station's wait.
// - What the line adds. An RS-485 adapter may echo every request ahead of
//   its reply, a repeater may send each reply twice; the driver refuses a
//   reply that is its own request (but a single-point write is answered with
//   its request byte for byte), so the host takes such bytes out before it
//   passes the reply. dvp-host (--echo auto) drops the echo of a request and
//   learns that the line echoes; before the first single-point write on a
//   line not yet known, one read of the same point finds out; when that
//   read's echo comes damaged, such a write is confirmed only by reading the
//   point back. A copy of an earlier reply is told by its byte count, as a
//   late reply is; one of the byte count in flight, by a reply that follows
//   it before a reply behind a copy would have begun to come (the request
//   carried, twice the slowest response seen, a character).
// - Reconnecting. A lost link (a TCP peer that closes, a serial adapter
//   pulled) is not the driver's to notice: pass what came for the frame on
//   the wire (usually nothing), reopen the link, and go on calling
//   ComCommunication, which hands out the job's frame again. Values the image
//   holds from before the loss are old until their blocks are read again.
//   dvp-host reopens after 1 s, then 2, 4, 8, 16 and 30 s between tries, and
//   shows the values not read since as stale. Over TCP it also gives up a
//   connection on which every station that answered before has gone silent
//   (a device server whose serial side hung), after 2 x (--retries + 1)
//   silent exchanges in a row or once all of them are off scan, and opens a
//   new one. On a new connection it probes every station off scan at once.
// - Broadcasts. A write to station 0 is executed by every station and
//   answered by none: in multi-station mode a request of station 0, in
//   single-station mode every write while Station is 0 (reads of station 0
//   are refused). A host tells one by request.station of the ComFrame, 0.
//   Its replyLength is 17, as for any write, though no reply comes: send
//   it, give the stations time to act, and pass length 0, which is its
//   success. dvp-host sends none (its variables name stations 1 to 247), but
//   its exchange still serves one: it waits one time-out for nothing, passes
//   what came, and never counts the silence against a station.
// - Dead stations. A station that does not answer costs a time-out and a
//   settle for each try of each of its jobs in every pass, and each abandoned
//   job discards its queued writes and once-reads. Keep it off the line for a
//   while and probe it now and then. dvp-host takes a station off scan when a
//   job of it was given up for want of any reply: its requests are passed to
//   DataCom as nothing received without being sent, one goes out as a probe
//   after --offline-retry (1 s), then twice as long each time it stays silent,
//   up to --offline-max (30 s), and its first good reply puts it back on scan.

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
//
// RequestTag marks the requests of one generation of the host's set-up. The
// driver copies it into the requests it builds (the blocks of
// ReCreatReadVarList, the writes of SetRegisterData); the host gives its own
// requests theirs. A reply is stored only while its request's tag equals
// RequestTag: after a change, replies to requests made before it (queued or
// on the wire) are checked but not stored (StatusAcceptedOutdated, 100), their
// failures are reported 100 higher, their once-reads call no callback, and
// ReadPassDone stays 0. So the read list must be rebuilt after every change:
// until then every cyclic reply is "accepted, nothing stored" (status 100)
// and the image stays frozen. A write accepted with status 100 was executed
// by the PLC all the same, and the image holds its values.
//
// ReadPassDone promises that every block of the read list has been read and
// its values stored since it was last 0: it goes to 1 once ReadList-size + 1
// cyclic reads in a row were accepted on the current RequestTag (one more
// than the blocks, for the block on the wire when the list was rebuilt).
// Writes and once-reads between them neither count nor break the row; a
// failed reply of any job does. With an empty read list it stays 0.
struct ComInfo {
    int32_t reserved0;
    int32_t reserved4;
    int32_t reserved8;
    int32_t reserved12;
    int32_t MaxBlockLength; // largest words or 8-point groups per request; 0 or
                            // less is taken as 1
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
    int32_t RequestTag;          // the generation of the host's requests, see below
    int32_t WriteMode;           // WriteModeQueued: SetRegisterData queues writes for
                                 // the PLC; otherwise it changes the local image only
    int32_t ReadPassDone;        // driver: 1 once every read block was read and stored
                                 // since it was last 0 (see below); 0 after a failed
                                 // reply and after ReCreatReadVarList. The host may
                                 // clear it to see the next pass.
    int32_t CallbackHandle;      // first argument of every StatusCallback call
};

// Told of finished once-read jobs: (handle, hostCode, hostRef, outcome).
// handle is ComInfo::CallbackHandle, read at each call, not the value given to
// RegistCallBackFuncIntf; hostCode and hostRef are the once-read's own;
// outcome is an OnceReadOutcome, or a failure code. Called by DataCom, on the
// communication thread, at the end of a once-read whose request carries the
// current RequestTag, and for each such once-read discarded because another
// job was given up (outcome: that job's failure code), unless another waiting
// once-read has the same hostCode and hostRef (that one reports instead).
// Runs with the driver's list lock held: it must not call the list functions,
// ReCreatReadVarList, ComCommunication, DataCom or SetRegisterData
// (WriteModeQueued); reading values with GetRegisterData is allowed.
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

// SetRegisterData's hostCode for a word write whose values reach the image
// only by way of the PLC: not at once while the link is failing, but when
// its job is sent over a good link, or when the PLC accepts it.
enum HostCodeSetting : int32_t {
    HostCodeAwaitPlc = 13,
};

// The outcome StatusCallback reports. A once-read discarded unsent reports
// instead the StatusCode failure (11 and up) of the job whose abandonment
// discarded it, or OnceReadAbandoned when that job was a piece of the same
// once-read (same hostCode and hostRef).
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
    StatusNothingReceived = 40,   // nothing came (length 0): a time-out
    StatusWrongLength = 70,       // not the frame's replyLength characters
    StatusOutdatedOffset = 100,   // added for a request of an older RequestTag
    StatusHostCodeLast = 11,      // the highest hostCode that refines a code
    StatusUnknownFailure = 200,   // a failure of no known kind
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

// Lends the driver the host's settings record.
//
// The driver keeps the pointer for the rest of its life and never copies the
// record: it reads the host's fields at every use and writes its own into it.
// It zeroes reserved40 and reserved52; nothing else is reset (lists, job,
// image and the record's other fields stay as they are). A second call
// switches to the new record, and the first is no longer touched. Setup only:
// it takes no lock.
//
// Returns: nothing.
//
// Errors: none. Until it is called, the functions that read the settings
// (ComCommunication, DataCom, the list functions, ReCreatReadVarList,
// GetRegisterData, SetRegisterData) do nothing and return 0 or null.
//
// Example:
//     static ComInfo info{}; // lives as long as the driver may use it
//     info.MaxBlockLength = 32;
//     info.Station = 1;
//     info.RetryLimit = 3;
//     info.WriteMode = WriteModeQueued;
//     SetComInfo(&info);
//
// See also: RegistCallBackFuncIntf, ReCreatReadVarList, ComCommunication
DVP_EXPORT void DVP_CALL SetComInfo(ComInfo *info);

// Registers the status callback.
//
// callback (null: none) replaces any earlier registration; it is told of
// every finished once-read (see StatusCallback in dvp_driver(3)). value is
// stored and never read: it is not passed to the callback, whose first
// argument is ComInfo::CallbackHandle at the time of the call. Register
// before the first once-read is queued; setup only, it takes no lock.
//
// Returns: nothing.
//
// Errors: none. Without a callback, once-reads end without a word.
//
// Example:
//     std::atomic<int32_t> lastDone{0};
//     void DVP_CALL OnOnceRead(int32_t handle, int32_t hostCode,
//                              int32_t hostRef, int32_t outcome)
//     {
//         // In the list lock: note the outcome, call nothing back.
//         lastDone = outcome == OnceReadAccepted ? hostRef : -hostRef;
//     }
//     ...
//     info.CallbackHandle = 7; // what OnOnceRead receives as handle
//     RegistCallBackFuncIntf(OnOnceRead, 0);
//
// See also: AddListOnceReadVar, DataCom, SetComInfo
DVP_EXPORT void DVP_CALL RegistCallBackFuncIntf(StatusCallback callback, int32_t value);

// Stores three values that nothing reads.
//
// Kept for hosts that call it: it has no effect on any other export. Any
// thread.
//
// Returns: nothing.
//
// Errors: none.
//
// Example:
//     FlashLocalRegister(0, 0, 0); // no effect
//
// See also: QueryFinishFlag
DVP_EXPORT void DVP_CALL FlashLocalRegister(int32_t a, int32_t b, int32_t c);

// Reports the finish flag, which is always 1.
//
// Kept for hosts that call it; it does nothing else, before SetComInfo as
// after it. Any thread.
//
// Returns: 1, on every call.
//
// Errors: none.
//
// Example:
//     const bool ready = QueryFinishFlag() == 1; // always true
//
// See also: FlashLocalRegister
DVP_EXPORT int32_t DVP_CALL QueryFinishFlag();

// Communication: one thread, ComCommunication then DataCom, never overlapping -

// Gives the frame to send now.
//
// With no job under way it starts one: the head of the write list first, then
// of the once-read list (at most 5 of each between two read blocks), then the
// next block of the read list, in rotation; the job is encoded into one or
// more frames (JobFrameCount; CompletedFrameCount goes to 0). Until DataCom
// has accepted the head frame or abandoned its job, every call returns that
// frame again: that is the resend. Send frame.left(sendLength); the reply is
// complete at replyLength characters (17 for every write; a broadcast, a
// write of request.station 0, gets none, see THE HOST'S DUTIES ON THE LINK
// in dvp_driver(3)). The pointer stays valid until DataCom removes the
// entry. Requests that give no frame are passed over. Takes the list lock
// for its whole call.
//
// Returns: a pointer to the ComFrame at the head of the frame queue, or null.
//
// Errors: null when there is nothing to send (every list empty) or before
// SetComInfo; wait a little, or until the host adds work, and call again.
// Null at once, with nothing changed, from inside the status callback and
// while another thread is inside ComCommunication or DataCom.
//
// Example:
//     for (;;) {
//         ComFrame *frame = ComCommunication();
//         if (!frame) {
//             QThread::msleep(10);
//             continue;
//         }
//         link.write(frame->frame.left(frame->sendLength));
//         // Up to LF or replyLength characters, within the time-out.
//         QByteArray reply = Receive(link, frame->replyLength);
//         DataCom(&reply, int32_t(reply.size()));
//     }
//
// See also: DataCom, ReCreatReadVarList, AddListWriteVar, AddListOnceReadVar
DVP_EXPORT ComFrame *DVP_CALL ComCommunication();

// Hands the driver what came back for the head frame.
//
// reply holds the characters, length says how many were received (0: nothing
// came; a null reply counts as empty). A reply is accepted when length is the
// frame's replyLength, it begins with ":" and ends with CR LF, has a good
// LRC, the frame's station and the function code the frame sent (binary
// frames send none: a read function for a read, a write function for a
// write), for a read the byte count the frame asked for (dataLength / 2), for
// an ASCII write the address and quantity or value the frame sent, and is not
// the frame itself, an adapter's echo (a single-coil write's reply is its
// frame byte for byte); any other is rejected as a bad LRC is. A host may
// leave CR and LF out of reply, but length still counts them: it stays
// replyLength (a 15-character reply passed as its 13 characters with length
// 13 is of the wrong length, 71). An accepted read reply is stored in the
// image when its request's requestTag equals RequestTag. For a frame to
// station 0, a broadcast that no station answers, a length of 0 is its
// success. When the job's last frame is answered, the write or once-read
// leaves its list and the read block goes to the back of the read list.
//
// Returns: the result record, a copy of the request with the status code,
// valid until the next call; null when no frame was pending (or before
// SetComInfo). The result of a frame that is not the job's last carries the
// status and the previous record's fields.
//
// Errors: the status tells the outcome. StatusAccepted: accepted and stored
// (StatusAcceptedOutdated for a request whose requestTag no longer equals
// RequestTag: checked, not stored; a write so accepted was executed by the
// PLC, and the image holds its values, as it holds those of every write the
// PLC accepted). StatusResendPending: the reply failed and the frame goes out
// again on the next ComCommunication. Any other code: the job failed after
// its retries and was abandoned (StatusCode says how the code is made up).
// Null at once, with nothing changed, from inside the status
// callback and while another thread is inside ComCommunication or DataCom.
//
// An abandoned job, of any kind, discards every write and once-read waiting
// at that moment: in multi-station mode those whose station is the abandoned
// job's, in single-station mode all. A job whose last reply was the PLC's
// exception reply to its frame (the frame's station, its function with bit 7
// set, one code byte, a good LRC) discards nothing: the station answers.
// A discarded once-read is told to the status callback. A discarded write is
// never sent and no result record ever comes for it (values SetRegisterData
// stored in the image at once, while the link was failing, stay until a read
// replaces them). So a host that must know which writes reached the PLC
// takes a failure status from DataCom, other than an exception's, as the end
// of every write it queued, and has not seen come back accepted, for the
// station of the frame it sent (request.station of the ComFrame; in
// single-station mode, every station). dvp-host writes one variable at a
// time and reports one whose job failed, or that got no result, as failed.
//
// Example:
//     const VarRequest *result = DataCom(&reply, int32_t(reply.size()));
//     if (!result)
//         return;
//     const int32_t status = result->status;
//     if (status == StatusAccepted || status == StatusAcceptedOutdated)
//         info.RetryCount = 0; // RetryLimit resends of each request
//     else if (status != StatusResendPending)
//         qWarning("%s failed: %d", qPrintable(result->nameText), status);
//
// See also: ComCommunication, RegistCallBackFuncIntf, GetRegisterData
DVP_EXPORT VarRequest *DVP_CALL DataCom(QByteArray *reply, int32_t length);

// Addresses ---------------------------------------------------------------

// Converts an address text of the host's tables into a device offset.
//
// Unlike every other export, which take X and Y numbers in octal ("17"), it
// takes X and Y texts as group.bit, two decimal numbers, the bit 0 to 7:
// "1.7" is X17 (offset 15). DevCV32 takes the counter number (200 gives 0);
// the other devices a decimal number. Needs no settings, takes no lock; any
// thread.
//
// Every export that takes an address text refuses one that is not wholly a
// number of its device's base (octal for X and Y, decimal otherwise; blanks
// around it may stay), as it refuses -1: "1O0" (a letter O), "D100", "" and,
// for X and Y, "8" or "1.7" name no element.
//
// Returns: the device offset, or -1.
//
// Errors: -1 for a text that names no element: one that is not wholly a
// number ("1O0", ""); for X and Y one that is not group.bit ("17", "1.8",
// "1.2.3"); for DevCV32 a number below 200; one past the device's image
// (D "10000", X or Y "32.0" and up, M "4096", DevCV32 "312"), and any text
// of a device code that names no device.
//
// Example:
//     QString input = "1.7";
//     const int32_t x17 = PLCAddressChangeIntef(DevX, input); // 15
//     QString counter = "205";
//     const int32_t c205 = PLCAddressChangeIntef(DevCV32, counter); // 5
//
// See also: GetRegisterData, ReCreatReadVarList
DVP_EXPORT int32_t DVP_CALL PLCAddressChangeIntef(int32_t deviceType, QString &addressText);

// Lists: any thread (they take the list lock), never from the callback ------

// WHAT THE LISTS REFUSE
//
// The list functions refuse what no PLC can serve, so that nothing queued
// fails on every pass or leaves the image apart from the PLC:
// - a request of elements the PLC does not have (past D9999, C256 and up
//   among the 32-bit counters, and so on), and a write of inputs (DevX);
// - a request of a station outside 0 to 255: a frame carries 8 bits of it,
//   so 257 would reach station 1 and 256 every station (in single-station
//   mode the station is Station of ComInfo);
// - a request whose accessKind is not its list's: AccessWrite for the write
//   list, AccessRead for the read and once-read lists (the reply is checked
//   by the kind, so it would fail on every try);
// - a read of no element, or of station 0, which no station answers;
// - in the binary variant (FrameVariant not 0), a read of DevCV32: its
//   replies carry 4 characters per counter, half a value. A block of them
//   already in the read list when the host switches is passed over unread;
// - a read block asking more than one frame may (125 registers, 2000 points,
//   63 32-bit counters): the rebuild and the once-read by address text cut
//   their blocks there whatever MaxBlockLength says;
// - a bit write of other than one point, or from a value byte other than 0
//   (off) and 1 (on): 0xFF, a common "true", is refused rather than sent as
//   off; a word write of 0 or more than 123 words, a 32-bit counter write of
//   less than one value (an odd last word is dropped).
//
// Called from inside the status callback, each list function refuses
// whatever it is given and returns 0.
//
// A write's value bytes short of its count are queued padded with zeros,
// which the PLC and the image then both get.

// Appends a read block to the read list as given.
//
// The block is taken in list form (a bit start is rounded down to a multiple
// of 8, one group more when that moved it), to Station of ComInfo in
// single-station mode, and read in rotation with the others. Give it the current RequestTag, or its
// replies are not stored. Hosts normally use ReCreatReadVarList instead.
//
// Returns: the size of the read list.
//
// Errors: 0 when the block is refused (see WHAT THE LISTS REFUSE in
// dvp_driver(3)), or before SetComInfo; the list is then unchanged.
//
// Example:
//     VarRequest block{};
//     block.requestTag = info.RequestTag;
//     block.deviceType = DevD;
//     block.start = 0;
//     block.station = 1;
//     block.count = 10; // D0 to D9
//     if (AddListReadVar(&block) == 0)
//         qWarning("D0:10 refused");
//
// See also: ReCreatReadVarList, AddListOnceReadVar
DVP_EXPORT int32_t DVP_CALL AddListReadVar(VarRequest *request);

// Queues a write for the PLC.
//
// count is in points, words, or for DevCV32 16-bit words, two per counter;
// valueBytes in the host encoding of GetRegisterData; accessKind
// AccessWrite. In single-station mode the write goes to Station of ComInfo,
// whatever the record's station says. AddAsGiven: appended as it is, however
// long the list is already. Any other mode (AddMerged): it replaces a waiting
// entry (not the head, which is on the wire) with the same station, device,
// start and count, so the newest values go out in the oldest's place;
// otherwise it is appended while the list holds fewer than 1024 entries,
// else dropped. Writes have no callback: the result record of its job's last
// DataCom tells its outcome.
//
// Returns: the size of the write list, also when the write is refused or
// dropped.
//
// Errors: a write the lists refuse (see WHAT THE LISTS REFUSE in
// dvp_driver(3)) or dropped on a full list leaves the list as it was; before
// SetComInfo and from inside the status callback the result is 0. A queued
// write is discarded, with no result record ever, when a job of its station
// (in single-station mode, any job) is abandoned before it is sent, unless on
// the PLC's exception; see DataCom(3).
//
// Example:
//     VarRequest write{};
//     write.accessKind = AccessWrite;
//     write.requestTag = info.RequestTag;
//     write.deviceType = DevD;
//     write.start = 100;
//     write.station = 1;
//     write.count = 2;
//     write.valueBytes = QByteArray("\x01\x00\x02\x00", 4); // 1 and 2
//     AddListWriteVar(&write, AddMerged);
//
// See also: SetRegisterData, DataCom, ComCommunication
DVP_EXPORT int32_t DVP_CALL AddListWriteVar(VarRequest *request, int32_t mode);

// Queues a read made once.
//
// accessKind is AccessRead. Give it the current RequestTag: a once-read of
// any other (0, that of a VarRequest{}, once the host changed RequestTag) is
// read and checked but stores nothing and never calls back. In
// single-station mode it goes to Station, whatever the record's station
// says. AddAsGiven: the request as given, in list form (bit start rounded as
// for AddListReadVar), with no duplicate test. Any other mode (AddMerged):
// addressText (X and Y in octal) and count (points, words, or for DevCV32
// 16-bit words) are brought into list form, the range is cut into pieces of at most MaxBlockLength
// units and one frame, and each piece not already waiting (same hostCode,
// hostRef, station, device, start, count) is added while the list holds fewer
// than 1024; the caller's record is left holding the last piece. The status
// callback tells when it is done.
//
// Returns: the size of the once-read list.
//
// Errors: 0 when refused (see WHAT THE LISTS REFUSE in dvp_driver(3)), when
// the text gives no offset (the record untouched), before SetComInfo, or
// from inside the status callback. Less than one element queues nothing and
// returns the size, the record holding the list-form start, station and
// zeroed auxiliary values.
//
// Example:
//     VarRequest once{};
//     once.hostCode = 1;
//     once.hostRef = 42; // told back to the callback
//     once.requestTag = info.RequestTag;
//     once.deviceType = DevD;
//     once.station = 1; // in multi-station mode; single-station: Station
//     once.addressText = "200";
//     once.count = 4; // D200 to D203
//     AddListOnceReadVar(&once, AddMerged);
//
// See also: RegistCallBackFuncIntf, GetRegisterData, AddListReadVar
DVP_EXPORT int32_t DVP_CALL AddListOnceReadVar(VarRequest *request, int32_t mode);

// Replaces the read list with the host's variables.
//
// Addresses are X and Y numbers in octal, counts in points, words or
// counters. The items are merged and cut into blocks of at most
// MaxBlockLength units and one frame each, with the current RequestTag.
// Single-station mode: every block goes to Station. Multi-station mode:
// blocks keep each item's station. The new list is built outside the list
// lock, so the communication thread goes on meanwhile. Clears ReadPassDone
// (not for an empty list).
//
// Returns: 0 in single-station mode; in multi-station mode the number of
// blocks.
//
// Errors: items whose text gives no offset, of no element, of elements the
// PLC does not have, of station 0 or of a Station outside 0 to 255, and in
// the binary variant of DevCV32, are skipped (see WHAT THE LISTS REFUSE in
// dvp_driver(3)); in multi-station mode an item of no element still places
// its device and station in the read order. An
// empty or null list empties the read list and returns 0; before SetComInfo,
// and from inside the status callback, nothing changes and the result is 0.
//
// Example:
//     QList<ReadVarItem> items;
//     ReadVarItem d100{};
//     d100.deviceType = DevD;
//     d100.addressText = "100";
//     d100.count = 10; // D100 to D109
//     items.append(d100);
//     ReCreatReadVarList(&items);
//
// See also: AddListReadVar, GetRegisterData, ComCommunication
DVP_EXPORT int32_t DVP_CALL ReCreatReadVarList(QList<ReadVarItem> *items);

// Values: any thread, no traffic on the link ----------------------------

// VALUE BYTES
//
// GetRegisterData and SetRegisterData, and the valueBytes of a write, hold
// one byte per point (0 off, 1 on), two per 16-bit word and four per
// 32-bit counter, least significant byte first. A 32-bit value a host keeps
// in two data registers (a long, or an IEEE 754 float) goes low word first,
// as the PLC's 32-bit instructions store it: the float 3.5 (0x40600000) in
// D200 and D201 is D200 = 0x0000, D201 = 0x4060, the value bytes
// 00 00 60 40 with count 2; a device that puts the high word first wants the
// two words swapped before SetRegisterData and after GetRegisterData.

// Copies values from the local image.
//
// count elements from addressText on (X and Y in octal, DevCV32 from 200), of
// station in multi-station mode (ignored otherwise). Host encoding: one byte
// per point (0 or 1), two per word and four per DevCV32 counter, least
// significant first; for DevCV32, count is in 16-bit words, two per counter.
// Bytes of values past those written stay. For DevCV32 the image reaches
// C311, past the PLC's C255, for values kept locally. The first argument is
// not read. Takes the image lock; allowed in the status callback.
//
// Returns: 1 when the values were copied.
//
// Errors: 0 when the device code names no device, the text gives no offset,
// the range leaves the image, for DevCV32 an odd count (half a counter), in
// multi-station mode a station outside 0 to 255, or before SetComInfo;
// values is then untouched.
//
// Example:
//     QString address = "100";
//     QByteArray values;
//     const int32_t station = 1; // read in multi-station mode only
//     if (GetRegisterData(nullptr, DevD, address, station, values, 2)) {
//         const int d100 = quint8(values[0]) | quint8(values[1]) << 8;
//         const int d101 = quint8(values[2]) | quint8(values[3]) << 8;
//     }
//
// See also: SetRegisterData, ReCreatReadVarList, DataCom
DVP_EXPORT int32_t DVP_CALL GetRegisterData(void *unused, int32_t deviceType, QString &addressText,
                                            int32_t station, QByteArray &values, int32_t count);

// Writes values into the image, or queues them for the PLC.
//
// count elements from addressText on (as GetRegisterData counts them), values
// in its host encoding. WriteMode other than WriteModeQueued: the local image
// only, DevX included. WriteModeQueued: cut into write jobs (bit devices one
// point each, words in blocks of MaxBlockLength) queued with AddListWriteVar
// (AddMerged) under name, hostCode and hostRef, to station in multi-station
// mode (0: a broadcast to every station) and to Station otherwise; the image
// takes the values when a job is encoded for sending, or at once while the
// link is failing (except word writes with hostCode HostCodeAwaitPlc, 13,
// which wait for the PLC), and in any case when the PLC accepts the job.
// Points take one value byte each, 0 or 1; any other refuses the call.
// WriteModeQueued takes the list lock: not from the status callback, where
// it returns 0 at once.
//
// Returns: 1 in the image-only modes; in WriteModeQueued the size of the
// write list.
//
// Errors: 0, with nothing changed, when the device code names no device, the
// text gives no offset, the range leaves the image, a point's byte is neither
// 0 nor 1, in multi-station mode the station is outside 0 to 255, or before
// SetComInfo; in WriteModeQueued also, with nothing queued, for DevX, a count
// below 1, a write the lists refuse (see WHAT THE LISTS REFUSE in
// dvp_driver(3)), or from inside the status callback.
//
// Example:
//     QString name = "setpoint";
//     QString address = "100";
//     QByteArray value("\x34\x12", 2); // 0x1234, low byte first
//     const int32_t station = 1; // 0 in multi-station mode: every station
//     SetRegisterData(name, DevD, address, station, value, 1, 0, 0);
//
// See also: GetRegisterData, AddListWriteVar, SetComInfo
DVP_EXPORT int32_t DVP_CALL SetRegisterData(QString &nameText, int32_t deviceType,
                                            QString &addressText, int32_t station,
                                            QByteArray &values, int32_t count, int32_t hostCode,
                                            int32_t hostRef);

} // extern "C"

#endif // DVP_DRIVER_H
