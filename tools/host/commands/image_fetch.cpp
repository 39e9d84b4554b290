/*
 * Reads a variable's raw bytes by its driver address and decodes them into numbers.
 */
#include "tools/host/commands/image_fetch.h"

namespace dvphost {

QVector<qint64> FetchValues(const DriverApi &api, const Variable &variable, WordOrder order)
{
    QString address = AddressText(variable);
    QByteArray bytes;
    api.getRegisterData(nullptr, variable.deviceType, address, variable.station, bytes,
                        TransferCount(variable));
    // Word order matters only here; the fetch above doesn't depend on it.
    return DecodeValues(variable, bytes, order);
}

} // namespace dvphost
