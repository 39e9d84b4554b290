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

    // False with the reason in `error` when the port cannot be opened or set.
    // `warning` stays empty: the port takes the whole framing or fails.
    bool open(const SimOptions &options, QString *error, QString *warning);

private:
    void readUntilStopped(ReplySession *session);

    LineService &service_;
    dvpwin32::ComPort port_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace dvpsim
