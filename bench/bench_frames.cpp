// Cost of turning one request into its frames, the work ComCommunication does
// under the list mutex for every job.
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

#include <benchmark/benchmark.h>

namespace {

VarRequest Request(int deviceType, int start, int count, const QByteArray &values = {})
{
    VarRequest request{};
    request.deviceType = deviceType;
    request.start = start;
    request.count = count;
    request.station = 1;
    request.valueBytes = values;
    return request;
}

void EncodeWordReadRequest(benchmark::State &state)
{
    const VarRequest request = Request(DevD, 100, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(dvp::EncodeReadRequest(request));
}
BENCHMARK(EncodeWordReadRequest);

void EncodeSplitReadRequest(benchmark::State &state)
{
    const VarRequest request = Request(DevD, 4090, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(dvp::EncodeReadRequest(request));
}
BENCHMARK(EncodeSplitReadRequest);

void Encode32WordWrite(benchmark::State &state)
{
    const VarRequest request = Request(DevD, 100, 32, QByteArray(64, '\x5A'));
    for (auto _ : state)
        benchmark::DoNotOptimize(dvp::EncodeWriteRequest(request));
}
BENCHMARK(Encode32WordWrite);

} // namespace
