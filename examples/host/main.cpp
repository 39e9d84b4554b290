// The smallest complete host of the driver library: one communication thread
// that alternates ComCommunication and DataCom over a TCP link, and a main
// thread that reads and writes values in the driver's image.
//
//   dvp_host_example HOST PORT     e.g. against dvp-sim --tcp 127.0.0.1:5020
//
// It polls D100..D103 and M0..M7 of station 1, prints them after a complete
// pass, writes 1234 to D100, and prints D100 again after the next passes.
#include <dvp_driver.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtNetwork/QTcpSocket>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr int kReplyTimeoutMs = 1000;
constexpr int kPassTimeoutMs = 10000;
// The PLC's station: the settings' in single-station mode, and what the value
// functions name, so that the same calls stay right in multi-station mode,
// where station 0 would be every station.
constexpr int32_t kStation = 1;

ComInfo g_info{};    // lent to the driver for its whole life
QSemaphore g_passes; // released after every complete pass
std::atomic<bool> g_stopping{false};

// Told of finished once-reads; runs with the driver's list lock held, so it
// must not call back into the driver. This host queues none.
void DVP_CALL OnOnceReadDone(int32_t, int32_t, int32_t, int32_t)
{
}

// Sends one frame and waits for its reply: it ends at LF, or when the length
// the driver expects has arrived. An empty reply tells the driver nothing came.
QByteArray Exchange(QTcpSocket &link, const ComFrame &frame)
{
    link.write(frame.frame.left(frame.sendLength));
    link.waitForBytesWritten(kReplyTimeoutMs);
    QByteArray reply;
    const QDeadlineTimer deadline(kReplyTimeoutMs);
    while (!reply.endsWith('\n') && (frame.replyLength <= 0 || reply.size() < frame.replyLength)
           && !deadline.hasExpired()) {
        if (link.waitForReadyRead(int(deadline.remainingTime())))
            reply += link.readAll();
    }
    return reply;
}

bool IsAccepted(int32_t status)
{
    return status == StatusAccepted || status == StatusAcceptedOutdated;
}

bool IsFailure(int32_t status)
{
    return status != StatusResendPending && !IsAccepted(status);
}

// The communication thread: the only caller of ComCommunication and DataCom,
// which must never overlap. ReadPassDone is written by DataCom, so this thread
// is also the one that reads and clears it.
void Communicate(const QString &host, quint16 port)
{
    QTcpSocket link;
    link.connectToHost(host, port);
    if (!link.waitForConnected(3000)) {
        std::fprintf(stderr, "cannot connect to %s:%u: %s\n", qPrintable(host), port,
                     qPrintable(link.errorString()));
        return;
    }
    while (!g_stopping.load()) {
        ComFrame *frame = ComCommunication(); // null: nothing to send now
        if (!frame) {
            QThread::msleep(10);
            continue;
        }
        QByteArray reply = Exchange(link, *frame);
        const VarRequest *result = DataCom(&reply, int32_t(reply.size()));
        // The driver counts failed replies across requests until it gives a
        // job up; counted afresh after each accepted reply, RetryLimit is the
        // resends of each request.
        if (result && IsAccepted(result->status))
            g_info.RetryCount = 0;
        if (result && IsFailure(result->status))
            std::fprintf(stderr, "%s failed with status %d\n", qPrintable(result->nameText),
                         result->status);
        if (g_info.ReadPassDone) {
            g_info.ReadPassDone = 0;
            g_passes.release();
        }
    }
}

// False when no pass completes in time, or the communication thread gave up.
bool WaitForPass(const QThread &communication)
{
    const QDeadlineTimer deadline(kPassTimeoutMs);
    while (communication.isRunning() && !deadline.hasExpired()) {
        if (g_passes.tryAcquire(1, 50))
            return true;
    }
    return false;
}

// Values from the image, without traffic on the link.
int Word(const QString &number)
{
    QString address = number;
    QByteArray values;
    if (!GetRegisterData(nullptr, DevD, address, kStation, values, 1) || values.size() < 2)
        return -1;
    // Two bytes per word, low byte first.
    return int(quint8(values[0])) | int(quint8(values[1])) << 8;
}

QByteArray Points(const QString &number, int count)
{
    QString address = number;
    QByteArray values;
    GetRegisterData(nullptr, DevM, address, kStation, values, count); // one byte per point
    return values;
}

void PrintValues()
{
    for (int i = 0; i < 4; ++i)
        std::printf("D%d = %d\n", 100 + i, Word(QString::number(100 + i)));
    const QByteArray points = Points(QStringLiteral("0"), 8);
    for (int i = 0; i < points.size(); ++i)
        std::printf("M%d = %d\n", i, int(points[i]));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }

    g_info.MaxBlockLength = 32;
    g_info.Station = kStation;
    g_info.RetryLimit = 3;
    g_info.WriteMode = WriteModeQueued; // SetRegisterData sends writes to the PLC
    SetComInfo(&g_info);
    RegistCallBackFuncIntf(OnOnceReadDone, 0);

    QList<ReadVarItem> items;
    ReadVarItem words{};
    words.deviceType = DevD;
    words.addressText = QStringLiteral("100");
    words.count = 4;
    items.append(words);
    ReadVarItem points{};
    points.deviceType = DevM;
    points.addressText = QStringLiteral("0");
    points.count = 8;
    items.append(points);
    ReCreatReadVarList(&items);

    std::unique_ptr<QThread> communication(
        QThread::create(Communicate, QString::fromLocal8Bit(argv[1]),
                        quint16(QString::fromLocal8Bit(argv[2]).toUInt())));
    communication->start();

    int status = 0;
    if (WaitForPass(*communication)) {
        PrintValues();
        QString name = QStringLiteral("setpoint");
        QString address = QStringLiteral("100");
        QByteArray value("\xD2\x04", 2);                                // 1234, low byte first
        SetRegisterData(name, DevD, address, kStation, value, 1, 0, 0); // queued as a write job
        // Passes that ended while the values were printed read D100 before
        // the write: forget them. Writes go first, so the pass after next has
        // read D100 back from the PLC.
        g_passes.tryAcquire(g_passes.available());
        if (WaitForPass(*communication) && WaitForPass(*communication)) {
            std::printf("after writing: D100 = %d\n", Word(QStringLiteral("100")));
        } else {
            std::fprintf(stderr, "no complete pass after the write\n");
            status = 1;
        }
    } else {
        std::fprintf(stderr, "no complete pass\n");
        status = 1;
    }
    g_stopping.store(true);
    communication->wait();
    return status;
}
