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
    if (!port_.open(options.serialDevice, options.line, *error))
        return false;
    QString refused;
    if (!port_.setLine(options.line, refused))
        *warning = QStringLiteral("the port refused its line settings: %1").arg(refused);
    // A line without flow control takes every reply at its own pace: a
    // reply is written whether anybody reads the line or not.
    const auto send = [this](const QByteArray &reply) {
        port_.write(reply);
        return true;
    };
    const auto take = [this](qint64 most) { return this->take(most); };
    auto *session = new ReplySession(service_, options.serialDevice, take, send, clock_, this);
    reader_ = std::thread([this, session] { readUntilStopped(session); });
    return true;
}

QByteArray ComPortLine::take(qint64 most)
{
    std::lock_guard<std::mutex> lock(arrivedMutex_);
    const QByteArray taken = arrived_.left(int(most));
    arrived_.remove(0, taken.size());
    return taken;
}

void ComPortLine::readUntilStopped(ReplySession *session)
{
    while (!stop_) {
        bool full;
        {
            std::lock_guard<std::mutex> lock(arrivedMutex_);
            full = arrived_.size() >= kMaxPendingRequestBytes;
        }
        QByteArray bytes;
        // A full buffer leaves the bytes with the port until the session
        // catches up; a failing port must not spin.
        if (full || !port_.read(bytes, kReadChunk, kReadSliceMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadSliceMs));
            continue;
        }
        if (bytes.isEmpty())
            continue;
        {
            std::lock_guard<std::mutex> lock(arrivedMutex_);
            arrived_ += bytes;
        }
        QMetaObject::invokeMethod(session, &ReplySession::readable, Qt::QueuedConnection);
    }
}

} // namespace dvpsim
