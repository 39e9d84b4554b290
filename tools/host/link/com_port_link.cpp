#include "tools/host/link/com_port_link.h"

namespace dvphost {

namespace {

// What one read asks for.
constexpr int kReadChunk = 512;

} // namespace

ComPortLink::ComPortLink(const SerialLinkSettings &settings) : settings_(settings)
{
}

bool ComPortLink::open(QString &error)
{
    givenUp_.clear();
    if (port_.open(settings_.device, settings_.line, error) && port_.setLine(settings_.line, error))
        return true;
    port_.close();
    error = QString("cannot open %1: %2").arg(settings_.device, error);
    return false;
}

bool ComPortLink::write(const QByteArray &bytes)
{
    return lossReason().isEmpty() && port_.write(bytes);
}

bool ComPortLink::readSome(QByteArray &into, int waitMs)
{
    const int before = int(into.size());
    return lossReason().isEmpty() && port_.read(into, kReadChunk, waitMs) && into.size() > before;
}

void ComPortLink::dropArrived(Discarded & /*discarded*/)
{
    // Purged unseen: a read that could show them costs a wait on each send.
    port_.discardInput();
}

QString ComPortLink::lossReason()
{
    return givenUp_.isEmpty() ? port_.failure() : givenUp_;
}

void ComPortLink::giveUp(const QString &reason)
{
    givenUp_ = reason;
    port_.close();
}

} // namespace dvphost
