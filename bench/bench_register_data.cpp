// GetRegisterData through the exports in multi-station mode, as a host's
// display thread calls it: 10 stored D words at random places.
#include "dvp_driver.h"
#include "stored_words.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct AddressedRead {
    int station;
    QString address;
};

// The module's store never shrinks: the sizes run from small to large, and
// each fill writes the words of the last one again before it adds its own.
void GetStoredWords(benchmark::State &state)
{
    const int elements = int(state.range(0));
    static ComInfo info{};
    info.MaxBlockLength = 32;
    info.MultiStation = 1;
    info.WriteMode = WriteModeImageOnly;
    SetComInfo(&info);

    QString name;
    for (const dvpbench::WordRun &run : dvpbench::FillingWrites(elements)) {
        QString address = QString::number(run.start);
        QByteArray values(2 * run.count, '\x5A');
        SetRegisterData(name, DevD, address, run.station, values, run.count, 0, 0);
    }
    std::vector<AddressedRead> reads;
    for (const dvpbench::WordRun &run : dvpbench::RandomReads(elements))
        reads.push_back({run.station, QString::number(run.start)});
    const size_t mask = reads.size() - 1;

    QByteArray out(2 * dvpbench::kWordsRead, '\0');
    size_t next = 0;
    for (auto _ : state) {
        AddressedRead &read = reads[next];
        GetRegisterData(nullptr, DevD, read.address, read.station, out, dvpbench::kWordsRead);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) & mask;
    }
}
BENCHMARK(GetStoredWords)->RangeMultiplier(10)->Range(1000, 1000000);

} // namespace
