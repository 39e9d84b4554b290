#include "tools/host/link/serial_link.h"

#include "tools/common/serial_port_settings.h"
#include "tools/host/link/blocking_io.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace dvphost {

namespace {

// Time to push the longest frame through a slow line, on top of the reply
// time-out.
int WriteTimeoutMs(const SerialLinkSettings &settings)
{
    constexpr int kLongestFrameBits = 600 * 11;
    return settings.timeoutMs + 1000 * kLongestFrameBits / qMax(settings.line.baud, 1);
}

// A file or a device that is no terminal fails the port's settings with
// ENOTTY, whose words ("Inappropriate ioctl for device") say nothing useful.
QString OpenFailure(const QString &device, const QString &words)
{
    struct stat status {};
    if (stat(QFile::encodeName(device).constData(), &status) != 0)
        return words;
    if (S_ISREG(status.st_mode))
        return QStringLiteral("not a serial port but a file");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("not a serial port but a directory");
    if (words == QString::fromLocal8Bit(std::strerror(ENOTTY)))
        return QStringLiteral("not a serial port");
    return words;
}

} // namespace

SerialLink::SerialLink(const SerialLinkSettings &settings) : settings_(settings)
{
}

bool SerialLink::write(const QByteArray &bytes)
{
    return lossReason().isEmpty() && WriteWhole(port_, bytes, WriteTimeoutMs(settings_));
}

bool SerialLink::readSome(QByteArray &into, int waitMs)
{
    return lossReason().isEmpty() && ReadSome(port_, into, waitMs);
}

void SerialLink::giveUp(const QString &reason)
{
    givenUp_ = reason;
    port_.close();
}

bool SerialLink::open(QString &error)
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
    givenUp_.clear();
    // Set the line before opening: some ports (ptys) refuse changes once open.
    port_.setPortName(settings_.device);
    port_.setBaudRate(settings_.line.baud);
    port_.setParity(dvptools::SerialPortParity(settings_.line.parity));
    port_.setDataBits(QSerialPort::DataBits(settings_.line.dataBits));
    port_.setStopBits(settings_.line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(dvptools::SerialPortFlow(settings_.line.flow));
    if (port_.open(QIODevice::ReadWrite))
        return true;
    error = QString("cannot open %1: %2")
                .arg(settings_.device, OpenFailure(settings_.device, port_.errorString()));
    return false;
}

QString SerialLink::lossReason()
{
    if (!givenUp_.isEmpty())
        return givenUp_;
    switch (port_.error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return port_.isOpen() ? QString() : QStringLiteral("the port was closed");
    case QSerialPort::PermissionError: return port_.errorString();
    case QSerialPort::ResourceError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::NotOpenError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // An adapter pulled or a pty closed, whatever the system's own
        // words ("Inappropriate ioctl for device"): only opening it again
        // can help.
        return QStringLiteral("the serial device went away");
    default: return QString();
    }
}

} // namespace dvphost
