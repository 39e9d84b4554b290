// The host side of the driver tests: one driver object, its settings record,
// a line of simulated PLC stations and the exchange loop between them.
#pragma once

#include "driver/delta_dvp_series.h"
#include "tools/sim/plc_answer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

struct CallbackCall {
    int32_t handle;
    int32_t hostCode;
    int32_t hostRef;
    int32_t outcome;
    bool operator==(const CallbackCall &other) const;
};

// Value bytes as the host encodes them: low byte first.
QByteArray Words(std::initializer_list<uint16_t> words);
QByteArray DoubleWords(std::initializer_list<uint32_t> values);

struct ExchangeResult {
    bool sent = false; // ComCommunication handed out a frame
    int32_t jobKind = JobNone;
    QByteArray request;    // the bytes sent
    QByteArray reply;      // the bytes given to DataCom
    bool answered = false; // DataCom returned the result record
    VarRequest result{};   // copy of the result record
};

class HostFixture : public ::testing::Test {
protected:
    using ReplyFault = std::function<QByteArray(const QByteArray &)>;

    static constexpr int32_t kCallbackHandle = 77;

    HostFixture();
    ~HostFixture() override;

    // A new driver object on the same settings record, callback and line.
    void RenewDriver();

    // ComCommunication, the PLC's answer to the frame, DataCom.
    ExchangeResult Exchange();
    std::vector<ExchangeResult> RunExchanges(int count);

    // Each fault changes one reply, the next one not yet changed.
    void FaultNextReply(ReplyFault fault);
    void DropNextReply();
    void CorruptNextReply(); // the last LRC digit changes
    void ShortenNextReply(int characters);
    void ReplaceNextReply(const QByteArray &reply);

    static ReadVarItem Item(int deviceType, const QString &address, int count, int station = 0);
    int32_t Rebuild(const QList<ReadVarItem> &items);
    // A once-read in list form, stored as given.
    int32_t AddOnceRead(int deviceType, int start, int count, int hostCode = 0, int hostRef = 0,
                        int station = 1);
    int32_t AddWrite(int deviceType, int start, const QByteArray &values, int count,
                     int hostCode = 0, int station = 1);
    QByteArray Get(int deviceType, const QString &address, int count, int station = 0);

    std::vector<CallbackCall> Callbacks();

    dvpsim::PlcMemory &Plc(int station = 1) { return line[station]; }

    ComInfo info{};
    dvpsim::PlcLine line;
    std::unique_ptr<Delta_DVP_Series> driver;

private:
    static void DVP_CALL RecordCallback(int32_t handle, int32_t hostCode, int32_t hostRef,
                                        int32_t outcome);
    static HostFixture *active_;

    std::mutex callbackMutex_;
    std::vector<CallbackCall> callbacks_;
    std::deque<ReplyFault> faults_;
};
