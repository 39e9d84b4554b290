// One line of the --log output of both tools: time, peer, direction and the
// frame, ASCII frames as text with CR LF shown, binary frames as hex bytes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dvptools {

QString FormatLogLine(const QDateTime &when, const QString &peer, const QString &event,
                      const QByteArray &frame);

// FormatLogLine at the current time, written to standard error at once.
void LogFrame(const QString &peer, const QString &event, const QByteArray &frame = {});

} // namespace dvptools
