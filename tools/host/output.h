// Lines and JSON objects to standard output, flushed at once so that
// scripts reading a pipe see every pass as it ends.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace dvphost {

void PrintLines(const QStringList &lines);
void PrintJson(const QJsonObject &object);
void PrintError(const QString &sentence); // "dvp-host: sentence" on standard error
bool OutputIsTerminal();
// Moves the cursor up over lines printed before and clears them.
void EraseLines(int count);

} // namespace dvphost
