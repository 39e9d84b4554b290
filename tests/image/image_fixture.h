// A register image with guard words on both sides, so that a store outside
// its arrays shows, and a station store beside it.
#pragma once

#include "image/register_image.h"
#include "image/station_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <initializer_list>
#include <vector>

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

struct GuardedImage {
    uint32_t before[4] = {};
    dvp::RegisterImage image;
    uint32_t after[4] = {};
};

class ImageTest : public ::testing::Test {
protected:
    dvp::RegisterImage &image() { return guarded_->image; }
    dvp::StationRegisterList store;

    // Element `index` of a device's array: a byte of 8 points, a word or a
    // 32-bit value.
    uint32_t ElementAt(int deviceType, int index)
    {
        return dvp::StoredElement(image(), deviceType, index);
    }

    bool ImageIsZero() const
    {
        static const dvp::RegisterImage zero;
        return std::memcmp(&guarded_->image, &zero, sizeof zero) == 0;
    }

    void TearDown() override
    {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(guarded_->before[i], 0u) << "store before the image";
            EXPECT_EQ(guarded_->after[i], 0u) << "store after the image";
        }
    }

    // Owned by the fixture: the image is too large to copy around.
    std::unique_ptr<GuardedImage> guarded_ = std::make_unique<GuardedImage>();
};
