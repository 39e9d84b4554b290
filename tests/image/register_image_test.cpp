#include "image/register_image.h"

#include "image_fixture.h"
#include "support/no_device.h"

#include <gtest/gtest.h>

namespace {

using RegisterImageTest = ImageTest;

// Units of a device's run: bytes of 8 points, words or 32-bit values.
int UnitsHeld(const dvp::DeviceRow &device)
{
    return device.kind == dvp::ElementKind::Bit ? device.elementsHeld / 8 : device.elementsHeld;
}

// Marks the first and last unit of a device's run through its span.
void MarkEnds(dvp::RegisterImage &image, const dvp::DeviceRow &device)
{
    const int last = UnitsHeld(device) - 1;
    switch (device.kind) {
    case dvp::ElementKind::Bit: {
        const dvp::BitSpan bits = dvp::BitsOf(image, device);
        ASSERT_EQ(bits.points, device.elementsHeld);
        bits.data[0] = bits.data[last] = 0xFF;
        break;
    }
    case dvp::ElementKind::Word: {
        const dvp::WordSpan words = dvp::WordsOf(image, device);
        ASSERT_EQ(words.count, device.elementsHeld);
        words.data[0] = words.data[last] = 0xFFFF;
        break;
    }
    case dvp::ElementKind::DoubleWord: {
        const dvp::DoubleWordSpan values = dvp::DoubleWordsOf(image, device);
        ASSERT_EQ(values.count, device.elementsHeld);
        values.data[0] = values.data[last] = 0xFFFFFFFFu;
        break;
    }
    case dvp::ElementKind::None: FAIL(); break;
    }
}

TEST_F(RegisterImageTest, EveryDeviceHasARunOfItsOwnOfTheSizeItHolds)
{
    for (const dvp::DeviceRow &device : dvp::kDeviceTable) {
        SCOPED_TRACE(device.deviceType);
        image() = dvp::RegisterImage{};
        MarkEnds(image(), device);
        const int last = UnitsHeld(device) - 1;
        EXPECT_NE(ElementAt(device.deviceType, 0), 0u);
        EXPECT_NE(ElementAt(device.deviceType, last), 0u);
        EXPECT_EQ(ElementAt(device.deviceType, last + 1), 0u); // outside the run
        for (const dvp::DeviceRow &other : dvp::kDeviceTable) {
            if (other.deviceType == device.deviceType)
                continue;
            for (int unit = 0; unit < UnitsHeld(other); ++unit)
                ASSERT_EQ(ElementAt(other.deviceType, unit), 0u) << "device " << other.deviceType;
        }
    }
}

TEST_F(RegisterImageTest, CodesOfNoDeviceHaveNoRun)
{
    for (int deviceType : {-1, kNoDevice})
        EXPECT_EQ(ElementAt(deviceType, 0), 0u);
    const dvp::DeviceRow &bits = *dvp::FindDevice(DevM);
    EXPECT_EQ(dvp::WordsOf(image(), bits).data, nullptr); // another kind
    EXPECT_EQ(dvp::DoubleWordsOf(image(), bits).data, nullptr);
    EXPECT_EQ(dvp::BitsOf(image(), *dvp::FindDevice(DevD)).data, nullptr);
}

} // namespace
