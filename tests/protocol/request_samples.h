// Requests for the frame builder tests, and the check that an entry's request
// copy is the original with only start and count of its part changed.
#pragma once

#include "dvp_driver.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

// Every field the builders must pass through carries a recognisable value.
inline VarRequest SampleRequest(int deviceType, int start, int count, int station,
                                const QByteArray &values = {})
{
    VarRequest request{};
    request.hostCode = 31;
    request.hostRef = 77;
    request.accessKind = values.isEmpty() ? 0 : 1;
    request.requestTag = 5;
    request.nameText = QStringLiteral("tag");
    request.addressText = QStringLiteral("100");
    request.deviceType = deviceType;
    request.start = start;
    request.station = station;
    request.count = count;
    request.auxValue1 = 9;
    request.auxValue2 = -4;
    request.valueBytes = values;
    return request;
}

inline void ExpectPartOf(const VarRequest &copy, const VarRequest &original, int start, int count)
{
    EXPECT_EQ(copy.start, start);
    EXPECT_EQ(copy.count, count);
    EXPECT_EQ(copy.hostCode, original.hostCode);
    EXPECT_EQ(copy.hostRef, original.hostRef);
    EXPECT_EQ(copy.accessKind, original.accessKind);
    EXPECT_EQ(copy.requestTag, original.requestTag);
    EXPECT_EQ(copy.nameText, original.nameText);
    EXPECT_EQ(copy.addressText, original.addressText);
    EXPECT_EQ(copy.deviceType, original.deviceType);
    EXPECT_EQ(copy.station, original.station);
    EXPECT_EQ(copy.auxValue1, original.auxValue1);
    EXPECT_EQ(copy.auxValue2, original.auxValue2);
    EXPECT_EQ(copy.valueBytes, original.valueBytes);
}
