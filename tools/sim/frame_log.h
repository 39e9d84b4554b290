// One line of the --log output: time, peer, direction and the frame, ASCII
// frames as text with CR LF shown, binary frames as hex bytes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dvpsim {

QString FormatLogLine(const QDateTime &when, const QString &peer, const QString &event,
                      const QByteArray &frame);

} // namespace dvpsim
