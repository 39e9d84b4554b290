// The store benchmarks' layout: D words stored station after station from
// station 1, and reads of 10 of them at random places.
#pragma once

#include <vector>

namespace dvpbench {

constexpr int kWordsPerStation = 10000; // D0 to D9999
constexpr int kWordsRead = 10;

// A run of words of one station.
struct WordRun {
    int station;
    int start;
    int count;
};

// The writes that store `elements` words, 100 at a time as a host's would come.
std::vector<WordRun> FillingWrites(int elements);

// Reads of kWordsRead stored words at random places; a power of two of them,
// so that a timed loop steps through them with a mask.
std::vector<WordRun> RandomReads(int elements);

} // namespace dvpbench
