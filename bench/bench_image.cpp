// Cost of the work DataCom and GetRegisterData do under the image mutex:
// checking a reply, storing its data, reading stored words of the station
// store at random.
#include "image/data_access.h"
#include "image/reply_decoding.h"
#include "protocol/ascii_frame.h"
#include "protocol/read_frames.h"
#include "rules/reply_check.h"
#include "stored_words.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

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

// The driver's frame for kWords words from D100 of station 1.
ComFrame WordFrame()
{
    VarRequest request{};
    request.deviceType = DevD;
    request.start = 100;
    request.station = 1;
    request.count = kWords;
    return dvp::EncodeReadRequest(request).front();
}

void CheckWordReply(benchmark::State &state)
{
    const QByteArray reply = WordReply();
    const ComFrame frame = WordFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dvp::CheckReply(reply, int(reply.size()), frame, dvp::FrameVariant::Ascii));
}
BENCHMARK(CheckWordReply);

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

// Heap bytes in use, from the allocator's own count.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// `elements` D words written into the store.
void FillStore(dvp::StationRegisterList &store, dvp::RegisterImage &image, int elements)
{
    for (const dvpbench::WordRun &run : dvpbench::FillingWrites(elements)) {
        VarRequest write{};
        write.deviceType = DevD;
        write.station = run.station;
        write.start = run.start;
        write.count = run.count;
        write.valueBytes = QByteArray(2 * run.count, '\x5A');
        dvp::ApplyWriteToImage(write, true, image, store);
    }
}

// GetRegisterData's work in multi-station mode: 10 stored words at a random
// place of a store of range(0) elements.
void ReadStoredWords(benchmark::State &state)
{
    const int elements = int(state.range(0));
    const auto image = std::make_unique<dvp::RegisterImage>();
    const size_t heapBefore = HeapInUse();
    dvp::StationRegisterList store;
    FillStore(store, *image, elements);
    const size_t heapAfter = HeapInUse();
    const std::vector<dvpbench::WordRun> reads = dvpbench::RandomReads(elements);
    const size_t mask = reads.size() - 1;
    QByteArray out(2 * dvpbench::kWordsRead, '\0');
    size_t next = 0;
    for (auto _ : state) {
        const dvpbench::WordRun &read = reads[next];
        dvp::FetchRegisterData(DevD, read.start, read.station, read.count, true, *image, store,
                               out);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) & mask;
    }
    state.counters["heap_bytes_per_element"] = double(heapAfter - heapBefore) / elements;
    state.counters["stored"] = double(store.size());
}
BENCHMARK(ReadStoredWords)->RangeMultiplier(10)->Range(1000, 1000000);

} // namespace
