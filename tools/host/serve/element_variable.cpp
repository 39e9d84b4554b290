#include "tools/host/serve/element_variable.h"

namespace dvphost {

Variable VariableOfElements(int station, const ElementRange &elements)
{
    Variable variable;
    variable.deviceType = elements.deviceType;
    const HostDevice *device = FindHostDevice(elements.deviceType);
    variable.number = (device ? device->first : 0) + elements.offset;
    variable.count = elements.count;
    variable.station = station;
    return variable;
}

QString ElementsName(int station, const ElementRange &elements)
{
    const Variable variable = VariableOfElements(station, elements);
    QString name = ElementName(variable, 0);
    if (elements.count > 1)
        name += QLatin1Char('-') + ElementName(variable, elements.count - 1);
    return name + QLatin1Char('@') + QString::number(station);
}

} // namespace dvphost
