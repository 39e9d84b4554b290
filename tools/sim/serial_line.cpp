#include "tools/sim/serial_line.h"

#include "tools/common/serial_port_settings.h"
#include "tools/sim/reply_session.h"

#include <QStringList>

namespace dvpsim {

SerialLine::SerialLine(LineService &service, QObject *parent) : QObject(parent), service_(service)
{
}

bool SerialLine::open(const SimOptions &options, QString *error, QString *warning)
{
    port_.setPortName(options.serialDevice);
    if (!port_.open(QIODevice::ReadWrite)) {
        *error = port_.errorString();
        return false;
    }
    const struct {
        bool taken;
        const char *setting;
    } settings[] = {
        {port_.setBaudRate(options.line.baud), "baud rate"},
        {port_.setDataBits(options.line.dataBits == 8 ? QSerialPort::Data8 : QSerialPort::Data7),
         "data bits"},
        {port_.setParity(dvptools::SerialPortParity(options.line.parity)), "parity"},
        {port_.setStopBits(options.line.stopBits == 2 ? QSerialPort::TwoStop
                                                      : QSerialPort::OneStop),
         "stop bits"},
        {port_.setFlowControl(dvptools::SerialPortFlow(options.line.flow)), "flow control"},
    };
    QStringList refused;
    for (const auto &setting : settings) {
        if (!setting.taken)
            refused.append(QLatin1String(setting.setting));
    }
    if (!refused.isEmpty())
        *warning = QStringLiteral("the port refused its %1").arg(refused.join(QLatin1String(", ")));
    // Nobody reading the line must not cost it its memory: replies that
    // pile up are thrown away, and the line keeps answering.
    const auto send = [this, device = options.serialDevice](const QByteArray &reply) {
        if (port_.bytesToWrite() > kMaxUnsentBytes) {
            service_.note(device, QStringLiteral("unread replies thrown away"));
            port_.clear(QSerialPort::Output);
        }
        port_.write(reply);
        return true;
    };
    port_.setReadBufferSize(kMaxPendingRequestBytes);
    const auto take = [this](qint64 most) { return port_.read(most); };
    auto *session = new ReplySession(service_, options.serialDevice, take, send, clock_, this);
    connect(&port_, &QSerialPort::readyRead, session, &ReplySession::readable);
    return true;
}

} // namespace dvpsim
