// Qt SerialBus's QModbusTcpClient against dvp-host serve in front of
// dvp-sim started by serve_compiled_clients.py with D0=1234, D1=5, M1=1,
// X2=1, CV200=70000 and station 2's D0=99: every function code, writes read
// back, each exception, 32 clients at once and a client that disconnects
// while its write is under way.
//
// Usage: serve_qt_client PORT; prints one line per check and exits 0 when
// every check holds.
#include <QCoreApplication>
#include <QEventLoop>
#include <QModbusReply>
#include <QModbusTcpClient>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kD0 = 0x1000;
constexpr int kM0 = 0x0800;
constexpr int kY0 = 0x0500;
constexpr int kX0 = 0x0400;
constexpr int kC200 = 0x0EC8;

int g_port = 0;
int g_failures = 0;

void Check(bool ok, const char *what)
{
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what);
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

std::unique_ptr<QModbusTcpClient> Connect()
{
    auto client = std::make_unique<QModbusTcpClient>();
    client->setConnectionParameter(QModbusDevice::NetworkAddressParameter, "127.0.0.1");
    client->setConnectionParameter(QModbusDevice::NetworkPortParameter, g_port);
    client->setTimeout(5000);
    client->setNumberOfRetries(0);
    QEventLoop wait;
    QObject::connect(
        client.get(), &QModbusDevice::stateChanged, &wait, [&](QModbusDevice::State s) {
            if (s == QModbusDevice::ConnectedState || s == QModbusDevice::UnconnectedState)
                wait.quit();
        });
    client->connectDevice();
    if (client->state() != QModbusDevice::ConnectedState)
        wait.exec();
    if (client->state() != QModbusDevice::ConnectedState) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(client->errorString()));
        std::exit(1);
    }
    return client;
}

// The finished reply, or null when none came.
std::unique_ptr<QModbusReply> Finish(QModbusReply *reply)
{
    if (!reply)
        return nullptr;
    if (!reply->isFinished()) {
        QEventLoop wait;
        QObject::connect(reply, &QModbusReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return std::unique_ptr<QModbusReply>(reply);
}

std::unique_ptr<QModbusReply> Read(QModbusTcpClient &client, QModbusDataUnit::RegisterType type,
                                   int address, int count, int unit = 1)
{
    return Finish(client.sendReadRequest(QModbusDataUnit(type, address, quint16(count)), unit));
}

std::unique_ptr<QModbusReply> Write(QModbusTcpClient &client, QModbusDataUnit::RegisterType type,
                                    int address, const QVector<quint16> &values, int unit = 1)
{
    return Finish(client.sendWriteRequest(QModbusDataUnit(type, address, values), unit));
}

bool Values(const std::unique_ptr<QModbusReply> &reply, const QVector<quint16> &expected,
            bool report = true)
{
    // Qt unpacks every bit of a coil reply's bytes: the first ones are those asked for.
    const bool same = reply && reply->error() == QModbusDevice::NoError
        && reply->result().values().mid(0, expected.size()) == expected;
    if (!same && reply && report) {
        std::fprintf(stderr, "  got error %d (%s), values", int(reply->error()),
                     qPrintable(reply->errorString()));
        for (quint16 value : reply->result().values())
            std::fprintf(stderr, " %u", unsigned(value));
        std::fprintf(stderr, "\n");
    }
    return same;
}

bool Fine(const std::unique_ptr<QModbusReply> &reply)
{
    return reply && reply->error() == QModbusDevice::NoError;
}

bool Exception(const std::unique_ptr<QModbusReply> &reply, QModbusPdu::ExceptionCode code)
{
    return reply && reply->error() == QModbusDevice::ProtocolError
        && reply->rawResult().exceptionCode() == code;
}

void ReadsWritesAndExceptions(QModbusTcpClient &client)
{
    using T = QModbusDataUnit;
    Check(Values(Read(client, T::HoldingRegisters, kD0, 2), {1234, 5}), "03 D0 D1");
    Check(Values(Read(client, T::Coils, kM0, 4), {0, 1, 0, 0}), "01 M0 to M3");
    Check(Values(Read(client, T::DiscreteInputs, kX0, 4), {0, 0, 1, 0}), "02 X0 to X3");
    Check(Values(Read(client, T::HoldingRegisters, kC200, 2), {1, 0x1170}),
          "03 CV200 as two registers");
    Check(Values(Read(client, T::HoldingRegisters, kD0, 1, 2), {99}), "unit 2");
    Check(Values(Read(client, T::HoldingRegisters, kD0, 1, 0), {1234}),
          "unit 0 is the default station");

    Check(Fine(Write(client, T::HoldingRegisters, kD0 + 10, {0xBEEF})), "10 D10");
    Check(Fine(Write(client, T::HoldingRegisters, kD0 + 20, {11, 22, 33})), "10 D20 to D22");
    Check(Fine(Write(client, T::Coils, kY0 + 3, {1})), "0F Y3");
    Check(Fine(Write(client, T::Coils, kM0 + 24, {1, 1, 0, 1})), "0F M24 to M27");
    Check(Values(Read(client, T::HoldingRegisters, kD0 + 10, 1), {0xBEEF}), "D10 read back");
    Check(Values(Read(client, T::HoldingRegisters, kD0 + 20, 3), {11, 22, 33}),
          "D20 to D22 read back");
    Check(Values(Read(client, T::Coils, kM0 + 24, 4), {1, 1, 0, 1}), "M24 to M27 read back");
    Check(Values(Read(client, T::Coils, kY0 + 3, 1), {1}), "Y3 read back");

    // Single writes go out as 05 and 06 when asked for by the raw PDU.
    Check(Fine(Finish(client.sendRawRequest(
              QModbusRequest(QModbusPdu::WriteSingleRegister, quint16(kD0 + 11), quint16(77)), 1))),
          "06 D11");
    Check(Fine(Finish(client.sendRawRequest(
              QModbusRequest(QModbusPdu::WriteSingleCoil, quint16(kY0 + 4), quint16(0xFF00)), 1))),
          "05 Y4");
    Check(Values(Read(client, T::HoldingRegisters, kD0 + 11, 1), {77}), "D11 read back");

    Check(Exception(Read(client, T::InputRegisters, 0, 1), QModbusPdu::IllegalFunction), "04");
    Check(
        Exception(Read(client, T::HoldingRegisters, kD0 + 4095, 2), QModbusPdu::IllegalDataAddress),
        "past D4095");
    Check(Exception(Read(client, T::HoldingRegisters, kC200, 1), QModbusPdu::IllegalDataValue),
          "half a 32-bit counter");
    Check(Exception(Read(client, T::HoldingRegisters, kD0, 1, 250),
                    QModbusPdu::GatewayPathUnavailable),
          "unit 250");
    Check(Exception(Read(client, T::HoldingRegisters, kD0, 1, 9),
                    QModbusPdu::GatewayTargetDeviceFailedToRespond),
          "station 9, silent");
}

// 32 clients, each with its next read sent as its last one is answered.
void ManyClients()
{
    std::vector<std::unique_ptr<QModbusTcpClient>> clients;
    for (int i = 0; i < 32; ++i)
        clients.push_back(Connect());
    int open = 32;
    int wrong = 0;
    QEventLoop wait;
    std::vector<int> left(32, 25);
    std::function<void(int)> next = [&](int index) {
        QModbusReply *reply = clients[index]->sendReadRequest(
            QModbusDataUnit(QModbusDataUnit::HoldingRegisters, kD0, 10), 1 + index % 2);
        QObject::connect(reply, &QModbusReply::finished, &wait, [&, reply, index] {
            const quint16 expected = index % 2 ? 99 : 1234;
            if (reply->error() != QModbusDevice::NoError || reply->result().value(0) != expected)
                ++wrong;
            reply->deleteLater();
            if (--left[index] > 0)
                next(index);
            else if (--open == 0)
                wait.quit();
        });
    };
    for (int i = 0; i < 32; ++i)
        next(i);
    wait.exec();
    Check(wrong == 0, "32 clients, 25 reads each");
}

void DisconnectsMidWrite()
{
    auto leaving = Connect();
    QModbusReply *reply = leaving->sendWriteRequest(
        QModbusDataUnit(QModbusDataUnit::HoldingRegisters, kD0 + 42, QVector<quint16>{4242}), 1);
    // Long enough for the request to go out, not for the PLC's answer,
    // which the simulator delays.
    QEventLoop sending;
    QTimer::singleShot(10, &sending, &QEventLoop::quit);
    sending.exec();
    leaving->disconnectDevice();
    delete reply;
    leaving.reset();
    auto client = Connect();
    bool landed = false;
    for (int i = 0; i < 100 && !landed; ++i) {
        landed =
            Values(Read(*client, QModbusDataUnit::HoldingRegisters, kD0 + 42, 1), {4242}, false);
        if (!landed)
            QThread::msleep(50);
    }
    Check(landed, "a write whose client disconnected still reaches the PLC");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    g_port = std::atoi(argv[1]);
    auto client = Connect();
    ReadsWritesAndExceptions(*client);
    client->disconnectDevice();
    ManyClients();
    DisconnectsMidWrite();
    return g_failures == 0 ? 0 : 1;
}
