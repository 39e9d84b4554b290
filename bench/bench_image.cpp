// Cost of the work DataCom and GetRegisterData do under the image mutex:
// checking a reply, storing its data, finding station store entries.
#include "image/reply_decoding.h"
#include "image/reply_validation.h"
#include "protocol/ascii_frame.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWords = 32;

// A valid reply of station 1 carrying kWords words.
QByteArray WordReply()
{
    QByteArray message;
    message.append(char(1)).append(char(3)).append(char(2 * kWords));
    for (int i = 0; i < kWords; ++i)
        message.append(char(i)).append(char(0xA0 + i));
    return dvp::EncodeAsciiFrame(message);
}

ComFrame WordFrame()
{
    ComFrame frame{};
    frame.dataOffset = 7;
    frame.dataLength = 4 * kWords;
    frame.replyLength = 4 * kWords + 11;
    frame.request.deviceType = DevD;
    frame.request.start = 100;
    frame.request.station = 1;
    frame.request.count = kWords;
    return frame;
}

void ValidateWordReply(benchmark::State &state)
{
    const QByteArray reply = WordReply();
    const ComFrame frame = WordFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(dvp::ValidateReply(reply, int(reply.size()), frame, 0x03));
}
BENCHMARK(ValidateWordReply);

// Argument 0: single-station image, 1: station store.
void DecodeWordReply(benchmark::State &state)
{
    const QByteArray reply = WordReply();
    const ComFrame frame = WordFrame();
    const bool multiStation = state.range(0) != 0;
    const auto image = std::make_unique<dvp::RegisterImage>();
    dvp::StationRegisterList store;
    for (auto _ : state) {
        dvp::DecodeReply(reply, frame, multiStation, *image, store);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DecodeWordReply)->Arg(0)->Arg(1);

// Lookup of an existing entry in a store that holds range(0) entries.
void FindStationRegister(benchmark::State &state)
{
    const int entries = int(state.range(0));
    dvp::StationRegisterList store;
    for (int i = 0; i < entries; ++i)
        store.FindOrAddStationRegister(i / 10000, DevD, i % 10000);
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.FindOrAddStationRegister(next / 10000, DevD, next % 10000));
        next = (next + 7919) % entries;
    }
    state.counters["entries"] = double(store.size());
}
BENCHMARK(FindStationRegister)->Arg(10)->Arg(1000000);

} // namespace
