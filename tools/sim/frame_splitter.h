// Cuts the byte stream of one connection into complete request frames:
// Modbus ASCII up to LF, binary frames by their length byte.
#pragma once

#include <QByteArray>

namespace dvpsim {

class FrameSplitter {
public:
    void append(const QByteArray &bytes);
    // The next complete frame, or an empty array until more bytes arrive.
    // Bytes that cannot start a frame are skipped, one at a time.
    QByteArray takeFrame();
    bool hasPartial() const { return !buffer_.isEmpty(); }
    qint64 size() const { return buffer_.size(); } // bytes held, not yet taken as frames
    // Drops the bytes held. What follows is likely the rest of them, so it
    // is skipped as noise up to the next good frame.
    void drop()
    {
        buffer_.clear();
        resyncing_ = true;
    }

private:
    QByteArray nextFrame();
    void skipByte();

    QByteArray buffer_;
    int consumed_ = 0;       // bytes at the front that nextFrame has done with
    bool resyncing_ = false; // bytes were skipped since the last good frame
};

} // namespace dvpsim
