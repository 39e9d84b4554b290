// The line on a serial port on Windows, through the Win32 port: a reader
// thread gathers what arrives and tells the session on the event loop's
// thread, which takes it as it answers.
#pragma once

#include "tools/sim/line_service.h"
#include "tools/sim/system_session_clock.h"
#include "tools/win32/com_port.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <mutex>
#include <thread>

namespace dvpsim {

class ReplySession;

class ComPortLine : public QObject {
public:
    explicit ComPortLine(LineService &service, QObject *parent = nullptr);
    ~ComPortLine() override;

    // False with the reason in `error` when the port cannot be opened. Line
    // settings the port refuses leave it open, named in `warning`.
    bool open(const SimOptions &options, QString *error, QString *warning);

private:
    void readUntilStopped(ReplySession *session);
    QByteArray take(qint64 most);

    LineService &service_;
    SystemSessionClock clock_;
    dvpwin32::ComPort port_;
    std::mutex arrivedMutex_;
    QByteArray arrived_; // read from the port, not taken by the session yet
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace dvpsim
