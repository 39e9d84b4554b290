// Fields taken one after the other from a fuzz input; missing bytes read as
// zero, so every input is a whole case.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class InputReader {
public:
    InputReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return used_ >= size_; }
    int32_t Byte() { return int8_t(Take(1)); }
    int32_t UnsignedByte() { return int32_t(Take(1)); }
    int32_t Short() { return int16_t(Take(2)); }
    int32_t Int() { return int32_t(Take(4)); }
    QByteArray Bytes(int count)
    {
        const size_t left = size_ - used_;
        const size_t taken = count < 0 ? 0 : (size_t(count) < left ? size_t(count) : left);
        QByteArray bytes(reinterpret_cast<const char *>(data_ + used_), int(taken));
        used_ += taken;
        return bytes;
    }
    QByteArray Rest() { return Bytes(int(size_ - used_)); }

private:
    uint32_t Take(size_t bytes)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes && used_ < size_; ++i, ++used_)
            value |= uint32_t(data_[used_]) << (8 * i);
        return value;
    }

    const uint8_t *data_;
    size_t size_;
    size_t used_ = 0;
};
