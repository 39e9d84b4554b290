#include "tools/sim/serial_line.h"

#include "tools/sim/reply_session.h"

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

bool SerialLine::open(const SimOptions &options, QString *error)
{
    port_.setPortName(options.serialDevice);
    const bool configured = port_.open(QIODevice::ReadWrite) && port_.setBaudRate(options.baud)
        && port_.setParity(ParityOf(options.parity))
        && port_.setDataBits(options.dataBits == 8 ? QSerialPort::Data8 : QSerialPort::Data7)
        && port_.setStopBits(options.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        *error = port_.errorString();
        port_.close();
        return false;
    }
    auto *session = new ReplySession(
        service_, options.serialDevice, [this](const QByteArray &reply) { port_.write(reply); }, this);
    connect(&port_, &QSerialPort::readyRead, session, [this, session] { session->receive(port_.readAll()); });
    return true;
}

} // namespace dvpsim
