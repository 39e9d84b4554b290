#include "rules/checksums.h"

namespace dvp {

// The count is a 16-bit quantity on the wire side; a missing buffer sums to 0.
int ComputeSum(const uint8_t *bytes, int length)
{
    if (bytes == nullptr)
        return 0;
    const int count = uint16_t(length);
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

int ComputeLrc(const uint8_t *bytes, int length)
{
    return LrcOfSum(ComputeSum(bytes, length));
}

int LrcOfSum(int sum)
{
    return (~sum & 0xFF) + 1;
}

} // namespace dvp
