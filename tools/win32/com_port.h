// A serial port through the Win32 communications API, read and written with
// blocking calls bounded by time-outs. No event waits: wine cannot wake one
// on a pseudo terminal, and a blocking read with a time-out serves both tools.
#pragma once

#include "tools/common/line_options.h"

#include <QByteArray>
#include <QString>

namespace dvpwin32 {

class ComPort {
public:
    ComPort() = default;
    ~ComPort();
    ComPort(const ComPort &) = delete;
    ComPort &operator=(const ComPort &) = delete;

    // Closes the port if open, then opens device (COM3, or \\.\COM3) with
    // the write time-out the line's baud rate needs. False with the reason
    // in `error`.
    bool open(const QString &device, const dvptools::SerialLine &line, QString &error);
    // Baud rate, framing and flow control. False with the reason in `error`
    // when the port refuses them (wine's pseudo terminals take 8N1 only).
    bool setLine(const dvptools::SerialLine &line, QString &error);
    void close();

    // Appends up to maxBytes to `into`: returns once maxBytes arrived, once
    // the line went quiet after some bytes, or after timeoutMs with what
    // came. False when the port failed, with the reason in failure().
    bool read(QByteArray &into, int maxBytes, int timeoutMs);
    // All of bytes, within the write time-out set at open. False otherwise;
    // failure() tells whether the port failed or time ran out.
    bool write(const QByteArray &bytes);
    // Drops what was received and not read yet.
    void discardInput();
    // Empty while the port works; why it failed, once it has.
    const QString &failure() const { return failure_; }

private:
    bool setReadTimeout(int timeoutMs);
    bool fail();

    void *handle_ = nullptr; // the HANDLE, null while closed
    int readTimeoutMs_ = -1; // what the port is set to, -1 before the first read
    QString failure_;
};

// \\.\COM3 for COM3: the only form that reaches ports above COM9.
QString Win32DeviceName(const QString &device);

} // namespace dvpwin32
