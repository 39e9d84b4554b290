#include "support/host_fixture.h"

#include "support/request_builder.h"

HostFixture *HostFixture::active_ = nullptr;

QByteArray Words(std::initializer_list<uint16_t> words)
{
    QByteArray bytes;
    for (uint16_t word : words)
        bytes.append(char(word & 0xFF)).append(char(word >> 8));
    return bytes;
}

QByteArray DoubleWords(std::initializer_list<uint32_t> values)
{
    QByteArray bytes;
    for (uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xFF));
    }
    return bytes;
}

bool CallbackCall::operator==(const CallbackCall &other) const
{
    return handle == other.handle && hostCode == other.hostCode && hostRef == other.hostRef
        && outcome == other.outcome;
}

HostFixture::HostFixture()
{
    info.MaxBlockLength = 16;
    info.Station = 1;
    info.RetryLimit = 2;
    info.CallbackHandle = kCallbackHandle;
    for (int station : {1, 2, 3})
        line[station] = dvpsim::PlcMemory();
    active_ = this;
    RenewDriver();
}

HostFixture::~HostFixture()
{
    active_ = nullptr;
}

void HostFixture::RenewDriver()
{
    driver = std::make_unique<Delta_DVP_Series>();
    driver->SetComInfo(&info);
    driver->RegistCallBackFuncIntf(&HostFixture::RecordCallback, 0);
}

void DVP_CALL HostFixture::RecordCallback(int32_t handle, int32_t hostCode, int32_t hostRef,
                                          int32_t outcome)
{
    std::lock_guard<std::mutex> lock(active_->callbackMutex_);
    active_->callbacks_.push_back({handle, hostCode, hostRef, outcome});
}

ExchangeResult HostFixture::Exchange()
{
    ExchangeResult exchange;
    const ComFrame *frame = driver->ComCommunication();
    if (!frame)
        return exchange;
    exchange.sent = true;
    exchange.jobKind = driver->jobKind();
    exchange.request = frame->frame.left(frame->sendLength);
    exchange.reply = dvpsim::Answer(line, exchange.request);
    if (!faults_.empty()) {
        exchange.reply = faults_.front()(exchange.reply);
        faults_.pop_front();
    }
    const VarRequest *result = driver->DataCom(&exchange.reply, int32_t(exchange.reply.size()));
    if (result) {
        exchange.answered = true;
        exchange.result = *result;
    }
    return exchange;
}

std::vector<ExchangeResult> HostFixture::RunExchanges(int count)
{
    std::vector<ExchangeResult> exchanges;
    for (int i = 0; i < count; ++i)
        exchanges.push_back(Exchange());
    return exchanges;
}

void HostFixture::FaultNextReply(ReplyFault fault)
{
    faults_.push_back(std::move(fault));
}

void HostFixture::DropNextReply()
{
    FaultNextReply([](const QByteArray &) { return QByteArray(); });
}

void HostFixture::CorruptNextReply()
{
    FaultNextReply([](const QByteArray &reply) {
        QByteArray corrupted = reply;
        const int lrcLow = int(corrupted.size()) - 3; // before CR LF
        if (lrcLow >= 0)
            corrupted[lrcLow] = corrupted[lrcLow] == '0' ? '1' : '0';
        return corrupted;
    });
}

void HostFixture::ShortenNextReply(int characters)
{
    FaultNextReply([characters](const QByteArray &reply) {
        return reply.left(int(reply.size()) - characters);
    });
}

void HostFixture::ReplaceNextReply(const QByteArray &reply)
{
    FaultNextReply([reply](const QByteArray &) { return reply; });
}

ReadVarItem HostFixture::Item(int deviceType, const QString &address, int count, int station)
{
    ReadVarItem item{};
    item.deviceType = uint8_t(deviceType);
    item.station = uint8_t(station);
    item.addressText = address;
    item.nameText = QStringLiteral("var");
    item.count = count;
    return item;
}

int32_t HostFixture::Rebuild(const QList<ReadVarItem> &items)
{
    return driver->ReCreatReadVarList(&items);
}

int32_t HostFixture::AddOnceRead(int deviceType, int start, int count, int hostCode, int hostRef,
                                 int station)
{
    VarRequest request = Request(deviceType, start, count, station)
                             .HostCode(hostCode)
                             .HostRef(hostRef)
                             .Tag(info.RequestTag);
    return driver->AddListOnceReadVar(&request, AddAsGiven);
}

int32_t HostFixture::AddWrite(int deviceType, int start, const QByteArray &values, int count,
                              int hostCode, int station)
{
    VarRequest request = Request(deviceType, start, count, station)
                             .HostCode(hostCode)
                             .Tag(info.RequestTag)
                             .Write(values);
    return driver->AddListWriteVar(&request, AddAsGiven);
}

QByteArray HostFixture::Get(int deviceType, const QString &address, int count, int station)
{
    QByteArray values;
    driver->GetRegisterData(deviceType, address, station, values, count);
    return values;
}

std::vector<CallbackCall> HostFixture::Callbacks()
{
    std::lock_guard<std::mutex> lock(callbackMutex_);
    return callbacks_;
}
