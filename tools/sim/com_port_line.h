// The line on a serial port on Windows, through the Win32 port: a reader
// thread hands what arrives to the session on the event loop's thread.
#pragma once

#include "tools/sim/line_service.h"
#include "tools/win32/com_port.h"

#include <QObject>

#include <atomic>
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

    LineService &service_;
    dvpwin32::ComPort port_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace dvpsim
