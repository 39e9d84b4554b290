#include "image/register_image.h"

#include "dvp_driver.h"

namespace dvp {

namespace {

template <typename Element, int N> int Length(const Element (&)[N]) { return N; }

} // namespace

BitSpan BitsOf(RegisterImage &image, int deviceType)
{
    switch (deviceType) {
    case DevX: return {image.x, Length(image.x) * 8};
    case DevY: return {image.y, Length(image.y) * 8};
    case DevM: return {image.m, Length(image.m) * 8};
    case DevS: return {image.s, Length(image.s) * 8};
    case DevT: return {image.t, Length(image.t) * 8};
    case DevC: return {image.c, Length(image.c) * 8};
    default: return {};
    }
}

WordSpan WordsOf(RegisterImage &image, int deviceType)
{
    switch (deviceType) {
    case DevD: return {image.d, Length(image.d)};
    case DevTV: return {image.tv, Length(image.tv)};
    case DevCV: return {image.cv, Length(image.cv)};
    default: return {};
    }
}

DoubleWordSpan DoubleWordsOf(RegisterImage &image, int deviceType)
{
    if (deviceType == DevCV32)
        return {image.cv32, Length(image.cv32)};
    return {};
}

} // namespace dvp
