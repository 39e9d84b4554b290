// VarRequest records for the tests: device, start and count (and station,
// 1 unless said) first, every other field named where a test needs it:
//   Request(DevD, 100, 2).HostCode(3).Write(Words({1, 2}))
#pragma once

#include "dvp_driver.h"

#include <QByteArray>
#include <QString>

class RequestBuilder {
public:
    RequestBuilder(int deviceType, int start, int count, int station)
    {
        request_.deviceType = deviceType;
        request_.start = start;
        request_.count = count;
        request_.station = station;
    }

    RequestBuilder &HostCode(int hostCode) { return Set(request_.hostCode, hostCode); }
    RequestBuilder &HostRef(int hostRef) { return Set(request_.hostRef, hostRef); }
    RequestBuilder &Access(int accessKind) { return Set(request_.accessKind, accessKind); }
    RequestBuilder &Tag(int requestTag) { return Set(request_.requestTag, requestTag); }
    RequestBuilder &Aux(int first, int second)
    {
        request_.auxValue1 = first;
        request_.auxValue2 = second;
        return *this;
    }
    RequestBuilder &Texts(const QString &name, const QString &address)
    {
        request_.nameText = name;
        request_.addressText = address;
        return *this;
    }
    RequestBuilder &Values(const QByteArray &values)
    {
        request_.valueBytes = values;
        return *this;
    }
    // A write of these value bytes.
    RequestBuilder &Write(const QByteArray &values) { return Access(AccessWrite).Values(values); }

    operator VarRequest() const { return request_; }

private:
    RequestBuilder &Set(int32_t &field, int value)
    {
        field = value;
        return *this;
    }

    VarRequest request_{};
};

inline RequestBuilder Request(int deviceType, int start, int count, int station = 1)
{
    return RequestBuilder(deviceType, start, count, station);
}
