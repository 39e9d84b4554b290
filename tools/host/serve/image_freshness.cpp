#include "tools/host/serve/image_freshness.h"

#include "tools/host/model/plc_variable.h"
#include "tools/host/serve/modbus_request.h"

namespace dvphost {

namespace {

int KeyOf(int station, int deviceType)
{
    return station * 16 + deviceType;
}

int ElementsOf(int deviceType)
{
    const HostDevice *device = FindHostDevice(deviceType);
    return device ? device->last - device->first + 1 : 0;
}

bool Within(const ElementRange &elements, int size)
{
    return elements.offset >= 0 && elements.count >= 0 && elements.offset + elements.count <= size;
}

} // namespace

ImageFreshness::DeviceReads *ImageFreshness::reads(int station, int deviceType)
{
    auto found = devices_.find(KeyOf(station, deviceType));
    if (found == devices_.end()) {
        const int size = ElementsOf(deviceType);
        found = devices_.insert(KeyOf(station, deviceType),
                                DeviceReads{QVector<qint64>(size, -1), QVector<int>(size, 0)});
    }
    return &found.value();
}

void ImageFreshness::noteRead(int station, const ElementRange &elements, qint64 nowMs)
{
    DeviceReads *device = reads(station, elements.deviceType);
    if (!Within(elements, int(device->readMs.size())))
        return;
    for (int i = elements.offset; i < elements.offset + elements.count; ++i) {
        device->readMs[i] = nowMs;
        device->exception[i] = 0;
    }
}

void ImageFreshness::noteRefused(int station, const ElementRange &elements, int exception)
{
    DeviceReads *device = reads(station, elements.deviceType);
    if (!Within(elements, int(device->readMs.size())))
        return;
    for (int i = elements.offset; i < elements.offset + elements.count; ++i)
        device->exception[i] = exception;
}

ElementsRead ImageFreshness::lookUp(int station, const ElementRange &elements) const
{
    ElementsRead read;
    const auto found = devices_.constFind(KeyOf(station, elements.deviceType));
    if (found == devices_.constEnd() || !Within(elements, int(found->readMs.size()))
        || elements.count < 1)
        return read;
    qint64 oldest = found->readMs[elements.offset];
    for (int i = elements.offset; i < elements.offset + elements.count; ++i) {
        oldest = qMin(oldest, found->readMs[i]);
        read.plcException = read.plcException != 0 ? read.plcException : found->exception[i];
    }
    if (oldest >= 0)
        read.oldestMs = oldest;
    return read;
}

void LineState::noteAnswered(int station)
{
    silent_.remove(station);
    offScan_.remove(station);
}

void LineState::noteUnanswered(int station)
{
    silent_.insert(station);
}

void LineState::noteOffScan(int station)
{
    silent_.insert(station);
    offScan_.insert(station);
}

StationState LineState::station(int station) const
{
    if (offScan_.contains(station))
        return StationState::OffScan;
    return silent_.contains(station) ? StationState::Silent : StationState::Answering;
}

ReadVerdict JudgeRead(const LineState &line, const ImageFreshness &image, int station,
                      const ElementRange &elements, qint64 nowMs, const ReadRules &rules)
{
    const auto refuse = [](int code, const QString &why) {
        return ReadVerdict{ReadVerdict::Refuse, code, why};
    };
    if (!line.linkUp())
        return refuse(kGatewayPathUnavailable, QStringLiteral("the link is down"));
    const StationState state = line.station(station);
    if (state == StationState::OffScan)
        return refuse(kGatewayTargetFailed, QString("station %1 is off scan").arg(station));
    const ElementsRead read = image.lookUp(station, elements);
    if (read.oldestMs && nowMs - *read.oldestMs <= rules.maxAgeMs)
        return ReadVerdict{ReadVerdict::Answer, 0, QString()};
    // A value not read in time is waited for while the station answers.
    if (state == StationState::Silent)
        return refuse(kGatewayTargetFailed, QString("station %1 does not answer").arg(station));
    if (read.plcException != 0)
        return refuse(read.plcException,
                      QString("station %1 refused the read with exception %2")
                          .arg(station)
                          .arg(read.plcException, 2, 16, QLatin1Char('0')));
    if (rules.waitedOut)
        return refuse(kGatewayTargetFailed,
                      read.oldestMs ? QString("not read again within the time allowed")
                                    : QString("not read yet within the time allowed"));
    return ReadVerdict{ReadVerdict::Wait, 0, QString()};
}

} // namespace dvphost
