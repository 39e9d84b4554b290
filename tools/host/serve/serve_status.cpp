/*
 * Renders one status snapshot in two forms, a line of text for people and a compact JSON object
 * for programs. Both take their numbers from the same ServeStatus and keep no state; the
 * percentage appears in the text alone, while the JSON carries the two counts it is made from.
 */
#include "tools/host/serve/serve_status.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace dvphost {

namespace {

int PercentFromImage(const ServeStatus &status)
{
    // Before the first request the share is 0, which avoids a division by zero. The result is cut,
    // not rounded: 2 of 3 gives 66.
    return status.requests > 0 ? int(100 * status.fromImage / status.requests) : 0;
}

} // namespace

QString StatusText(const ServeStatus &status)
{
    // The bare percent sign after %4 is followed by a space, so arg does not take it for a
    // placeholder.
    return QString("%1 %2 clients, %3 requests/s, %4 % from the image, %5 exceptions, scan %6 ms, "
                   "%7 stations off scan, link %8")
        .arg(status.time.toString(QStringLiteral("HH:mm:ss")))
        .arg(status.clients)
        .arg(status.requestsPerSecond, 0, 'f', 1)
        .arg(PercentFromImage(status))
        .arg(status.exceptions)
        .arg(status.scanMs)
        .arg(status.stationsOffScan)
        .arg(status.linkUp ? QStringLiteral("up") : QStringLiteral("down"));
}

QByteArray StatusJson(const ServeStatus &status)
{
    QJsonObject object;
    // The JSON time is converted to UTC, unlike the text, which shows the time as it was given.
    object.insert(QStringLiteral("time"), status.time.toUTC().toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("clients"), status.clients);
    object.insert(QStringLiteral("requestsPerSecond"), status.requestsPerSecond);
    // As doubles the counts stay exact up to 2 to the power of 53.
    object.insert(QStringLiteral("requests"), double(status.requests));
    object.insert(QStringLiteral("fromImage"), double(status.fromImage));
    object.insert(QStringLiteral("exceptions"), double(status.exceptions));
    object.insert(QStringLiteral("scanMs"), double(status.scanMs));
    object.insert(QStringLiteral("offScan"), status.stationsOffScan);
    object.insert(QStringLiteral("linkUp"), status.linkUp);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace dvphost
