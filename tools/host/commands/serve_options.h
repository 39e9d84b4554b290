// The options of dvp-host serve, beside the host's own.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace dvphost {

struct ServeSettings {
    QString listenHost = QStringLiteral("127.0.0.1");
    int listenPort = 5020;
    int maxAgeMs = 0; // 0: three scan times, at least a second
    bool learn = true;
    int maxLearned = 64; // blocks outside the page
    int maxClients = 128;
    int idleDropSeconds = 60;
    int statusSeconds = 10; // 0: no status line
    bool printMap = false;
};

QList<QCommandLineOption> ServeOptions();
// True when none of them is set: the other commands take none.
bool NoServeOption(const QCommandLineParser &parser);
bool ReadServeOptions(const QCommandLineParser &parser, ServeSettings &serve, QString &error);

} // namespace dvphost
