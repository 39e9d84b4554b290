// The host's entry points: thin shims onto the one driver object of the
// loaded module.
#include "dvp_driver.h"

#include "device/address_text.h"
#include "driver/delta_dvp_series.h"

namespace {

Delta_DVP_Series theDriver;

} // namespace

extern "C" {

void DVP_CALL SetComInfo(ComInfo *info)
{
    theDriver.SetComInfo(info);
}

void DVP_CALL RegistCallBackFuncIntf(StatusCallback callback, int32_t value)
{
    theDriver.RegistCallBackFuncIntf(callback, value);
}

void DVP_CALL FlashLocalRegister(int32_t a, int32_t b, int32_t c)
{
    theDriver.FlashLocalRegister(a, b, c);
}

int32_t DVP_CALL QueryFinishFlag()
{
    return theDriver.QueryFinishFlag();
}

ComFrame *DVP_CALL ComCommunication()
{
    return theDriver.ComCommunication();
}

VarRequest *DVP_CALL DataCom(QByteArray *reply, int32_t length)
{
    return theDriver.DataCom(reply, length);
}

int32_t DVP_CALL PLCAddressChangeIntef(int32_t deviceType, QString &addressText)
{
    return dvp::ConvertHostAddressText(deviceType, addressText);
}

int32_t DVP_CALL AddListReadVar(VarRequest *request)
{
    return theDriver.AddListReadVar(request);
}

int32_t DVP_CALL AddListWriteVar(VarRequest *request, int32_t mode)
{
    return theDriver.AddListWriteVar(request, mode);
}

int32_t DVP_CALL AddListOnceReadVar(VarRequest *request, int32_t mode)
{
    return theDriver.AddListOnceReadVar(request, mode);
}

int32_t DVP_CALL ReCreatReadVarList(QList<ReadVarItem> *items)
{
    return theDriver.ReCreatReadVarList(items);
}

int32_t DVP_CALL GetRegisterData(void *, int32_t deviceType, QString &addressText, int32_t station,
                                 QByteArray &values, int32_t count)
{
    return theDriver.GetRegisterData(deviceType, addressText, station, values, count);
}

int32_t DVP_CALL SetRegisterData(QString &nameText, int32_t deviceType, QString &addressText,
                                 int32_t station, QByteArray &values, int32_t count,
                                 int32_t hostCode, int32_t hostRef)
{
    return theDriver.SetRegisterData(nameText, deviceType, addressText, station, values, count,
                                     hostCode, hostRef);
}

} // extern "C"
