// Requests for the frame builder tests, and the check that an entry's request
// copy is the original with only start and count of its part changed.
#pragma once

#include "dvp_driver.h"
#include "support/request_builder.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

// Every field the builders must pass through carries a recognisable value.
inline VarRequest SampleRequest(int deviceType, int start, int count, int station,
                                const QByteArray &values = {})
{
    return Request(deviceType, start, count, station)
        .HostCode(31)
        .HostRef(77)
        .Access(values.isEmpty() ? AccessRead : AccessWrite)
        .Tag(5)
        .Texts(QStringLiteral("tag"), QStringLiteral("100"))
        .Aux(9, -4)
        .Values(values);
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
