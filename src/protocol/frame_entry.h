// The queue entry every builder fills: the frame, the shape of the reply it
// asks for, and a copy of the request (or of its part, for a split range).
#pragma once

#include "dvp_driver.h"
#include "rules/reply_form.h"

#include <QList>

#include <cstdint>

namespace dvp {

using FrameList = QList<ComFrame>;

// Frames of one request: one, or two for a range split at a segment boundary.
constexpr int kMaxJobFrames = 2;

// Characters per element in a read reply's data: 2 per group of 8 points, 4
// per word, 8 per 32-bit counter; 0 for no device.
int ReplyCharsPerElement(int deviceType);
// Characters of `count` units of `charsPerUnit` each. Absurd counts wrap as
// the 32-bit fields they fill would, instead of overflowing.
int ScaledCount(int count, int charsPerUnit);

ComFrame MakeReadEntry(const QByteArray &frame, const VarRequest &request, int dataLength);
ComFrame MakeWriteEntry(const QByteArray &frame, const VarRequest &request);

// 64-bit so that no start or count of a bad request overflows the test.
bool CrossesBoundary(int64_t start, int64_t units, int boundary);
// The request with the start and count of one part of a split range.
VarRequest RequestPart(const VarRequest &request, int start, int count);
// Both parts or neither: a job never reads or writes part of its range.
FrameList JoinParts(const FrameList &lower, const FrameList &upper);

} // namespace dvp
