// The status line of dvp-host serve, every few seconds: clients, requests
// per second, the share answered from the image, the scan time, stations
// off scan.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dvphost {

struct ServeStatus {
    QDateTime time;
    int clients = 0;
    double requestsPerSecond = 0;
    qint64 requests = 0;  // since the last status line
    qint64 fromImage = 0; // of them, reads answered with values
    qint64 exceptions = 0;
    long long scanMs = 0;
    int stationsOffScan = 0;
    bool linkUp = true;
};

// "12:30:00 3 clients, 120.5 requests/s, 97 % from the image, 4 exceptions,
// scan 85 ms, 0 stations off scan, link up"
QString StatusText(const ServeStatus &status);
QByteArray StatusJson(const ServeStatus &status);

} // namespace dvphost
