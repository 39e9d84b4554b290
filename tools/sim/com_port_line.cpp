#include "tools/sim/com_port_line.h"

#include "tools/sim/reply_session.h"

#include <QMetaObject>

#include <chrono>

namespace dvpsim {

namespace {

// How long one read waits: bounds how late the reader notices the end, and,
// as Windows serialises the calls on one port, how long a reply waits for it.
constexpr int kReadSliceMs = 10;
constexpr int kReadChunk = 512;

} // namespace

ComPortLine::ComPortLine(LineService &service, QObject *parent) : QObject(parent), service_(service)
{
}

ComPortLine::~ComPortLine()
{
    stop_ = true;
    if (reader_.joinable())
        reader_.join();
}

bool ComPortLine::open(const SimOptions &options, QString *error, QString *warning)
{
    dvpwin32::ComPortSettings settings;
    settings.device = options.serialDevice;
    settings.baud = options.baud;
    settings.parity = options.parity;
    settings.dataBits = options.dataBits;
    settings.stopBits = options.stopBits;
    if (!port_.open(settings, *error))
        return false;
    QString refused;
    if (!port_.setLine(settings, refused))
        *warning = QStringLiteral("the port refused its line settings: %1").arg(refused);
    auto *session = new ReplySession(
        service_, options.serialDevice, [this](const QByteArray &reply) { port_.write(reply); }, this);
    reader_ = std::thread([this, session] { readUntilStopped(session); });
    return true;
}

void ComPortLine::readUntilStopped(ReplySession *session)
{
    while (!stop_) {
        QByteArray bytes;
        if (!port_.read(bytes, kReadChunk, kReadSliceMs)) {
            // A failing port must not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadSliceMs));
        } else if (!bytes.isEmpty()) {
            QMetaObject::invokeMethod(session, [session, bytes] { session->receive(bytes); },
                                      Qt::QueuedConnection);
        }
    }
}

} // namespace dvpsim
