#include "tools/sim/serial_line.h"

#include "tools/sim/reply_session.h"

#include <QStringList>

namespace dvpsim {

namespace {

QSerialPort::Parity ParityOf(char parity)
{
    switch (parity) {
    case 'O':
        return QSerialPort::OddParity;
    case 'N':
        return QSerialPort::NoParity;
    default:
        return QSerialPort::EvenParity;
    }
}

} // namespace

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
        {port_.setBaudRate(options.baud), "baud rate"},
        {port_.setDataBits(options.dataBits == 8 ? QSerialPort::Data8 : QSerialPort::Data7), "data bits"},
        {port_.setParity(ParityOf(options.parity)), "parity"},
        {port_.setStopBits(options.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop), "stop bits"},
        {port_.setFlowControl(QSerialPort::NoFlowControl), "flow control"},
    };
    QStringList refused;
    for (const auto &setting : settings) {
        if (!setting.taken)
            refused.append(QLatin1String(setting.setting));
    }
    if (!refused.isEmpty())
        *warning = QStringLiteral("the port refused its %1").arg(refused.join(QLatin1String(", ")));
    auto *session = new ReplySession(
        service_, options.serialDevice, [this](const QByteArray &reply) { port_.write(reply); }, this);
    connect(&port_, &QSerialPort::readyRead, session, [this, session] { session->receive(port_.readAll()); });
    return true;
}

} // namespace dvpsim
