#include "exchange_setup.h"

#include "protocol/ascii_frame.h"

namespace dvpbench {

namespace {

constexpr int kWords = 10;

QByteArray WordReply()
{
    QByteArray message;
    message.append(char(1)).append(char(3)).append(char(2 * kWords));
    for (int i = 0; i < kWords; ++i)
        message.append(char(i)).append(char(0x10 + i));
    return dvp::EncodeAsciiFrame(message);
}

} // namespace

WordReadExchange::WordReadExchange() : reply_(WordReply())
{
    info_.MaxBlockLength = 32;
    info_.Station = 1;
    info_.RetryLimit = 3;
    SetComInfo(&info_);
    ReadVarItem item{};
    item.deviceType = DevD;
    item.addressText = QStringLiteral("0");
    item.count = kWords;
    QList<ReadVarItem> items{item};
    ReCreatReadVarList(&items);
}

bool WordReadExchange::Run()
{
    if (!ComCommunication())
        return false;
    const VarRequest *result = DataCom(&reply_, int32_t(reply_.size()));
    return result && (result->status == StatusAccepted || result->status == StatusAcceptedOutdated);
}

} // namespace dvpbench
