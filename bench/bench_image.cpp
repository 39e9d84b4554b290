// Cost of the work DataCom and GetRegisterData do under the image mutex:
// checking a reply, storing its data, reading stored words of the station
// store at random.
#include "image/data_access.h"
#include "image/reply_decoding.h"
#include "image/reply_validation.h"
#include "protocol/ascii_frame.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <random>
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

// Heap bytes in use, from the allocator's own count.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

constexpr int kWordsPerStation = 10000; // D0 to D9999
constexpr int kWordsRead = 10;

// `elements` D words written into the store, station after station from
// station 1, in writes of 100 words as a host's would come.
void FillStore(dvp::StationRegisterList &store, dvp::RegisterImage &image, int elements)
{
    constexpr int kWordsPerWrite = 100;
    for (int first = 0; first < elements; first += kWordsPerWrite) {
        VarRequest write{};
        write.deviceType = DevD;
        write.station = 1 + first / kWordsPerStation;
        write.start = first % kWordsPerStation;
        write.count = std::min(kWordsPerWrite, elements - first);
        write.valueBytes = QByteArray(2 * write.count, '\x5A');
        dvp::ApplyWriteToImage(write, true, image, store);
    }
}

struct StoredRead {
    int station;
    int offset;
};

// Reads of kWordsRead stored words at random places; a power of two of them,
// so that the timed loop steps through them with a mask.
std::vector<StoredRead> RandomReads(int elements)
{
    std::vector<StoredRead> reads(1 << 16);
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> element(0, elements - 1);
    for (StoredRead &read : reads) {
        const int e = element(random);
        const int station = e / kWordsPerStation;
        const int storedThere = std::min(kWordsPerStation, elements - station * kWordsPerStation);
        read.station = 1 + station;
        read.offset = std::min(e % kWordsPerStation, storedThere - kWordsRead);
    }
    return reads;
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
    const std::vector<StoredRead> reads = RandomReads(elements);
    const size_t mask = reads.size() - 1;
    QByteArray out(2 * kWordsRead, '\0');
    size_t next = 0;
    for (auto _ : state) {
        const StoredRead &read = reads[next];
        dvp::FetchRegisterData(DevD, read.offset, read.station, kWordsRead, true, *image, store,
                               out);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) & mask;
    }
    state.counters["heap_bytes_per_element"] = double(heapAfter - heapBefore) / elements;
    state.counters["stored"] = double(store.size());
}
BENCHMARK(ReadStoredWords)->RangeMultiplier(10)->Range(1000, 1000000);

} // namespace
