#include "tools/host/image_fetch.h"

namespace dvphost {

QVector<qint64> FetchValues(Session &session, const Variable &variable)
{
    QString address = AddressText(variable);
    QByteArray bytes;
    session.api.getRegisterData(nullptr, variable.deviceType, address, variable.station, bytes,
                                TransferCount(variable));
    return DecodeValues(variable, bytes, session.style.values.wordOrder);
}

} // namespace dvphost
