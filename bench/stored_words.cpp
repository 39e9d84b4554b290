#include "stored_words.h"

#include <algorithm>
#include <random>

namespace dvpbench {

std::vector<WordRun> FillingWrites(int elements)
{
    constexpr int kWordsPerWrite = 100;
    std::vector<WordRun> writes;
    for (int first = 0; first < elements; first += kWordsPerWrite)
        writes.push_back({1 + first / kWordsPerStation, first % kWordsPerStation,
                          std::min(kWordsPerWrite, elements - first)});
    return writes;
}

std::vector<WordRun> RandomReads(int elements)
{
    std::vector<WordRun> reads(1 << 16);
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> element(0, elements - 1);
    for (WordRun &read : reads) {
        const int e = element(random);
        const int station = e / kWordsPerStation;
        const int storedThere = std::min(kWordsPerStation, elements - station * kWordsPerStation);
        read = {1 + station, std::min(e % kWordsPerStation, storedThere - kWordsRead), kWordsRead};
    }
    return reads;
}

} // namespace dvpbench
