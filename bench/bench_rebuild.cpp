// ReCreatReadVarList through the exports while a communication thread keeps
// calling ComCommunication and DataCom, as a host's does: the rebuild's time,
// and the longest the communication thread waited in one of its calls.
#include "dvp_driver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One kind of variable of the rebuild's mix: its address texts cycle
// through the device, `step` apart.
struct Kind {
    DeviceType deviceType;
    int first, step, span, base; // address numbers first + (k * step) % span, in `base`
    int count;
};

const Kind kKinds[] = {
    {DevD, 0, 7, 9990, 10, 2},     {DevM, 0, 16, 4080, 10, 8}, {DevTV, 0, 3, 250, 10, 2},
    {DevCV, 0, 3, 190, 10, 2},     {DevY, 0, 8, 248, 8, 8},    {DevX, 0, 8, 248, 8, 8},
    {DevS, 0, 8, 1016, 10, 8},     {DevT, 0, 8, 248, 10, 8},   {DevC, 0, 8, 248, 10, 8},
    {DevCV32, 200, 1, 110, 10, 1},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

// Every device type at every station, so that the rebuild has as many groups
// (device type, station) as a line of that many stations can give it.
QList<ReadVarItem> Items(int count, int stations)
{
    QList<ReadVarItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Kind &kind = kKinds[(i / stations) % kKindCount];
        const int k = i / (stations * kKindCount);
        ReadVarItem item{};
        item.deviceType = uint8_t(kind.deviceType);
        item.station = uint8_t(1 + i % stations);
        item.addressText = QString::number(kind.first + k * kind.step % kind.span, kind.base);
        item.count = kind.count;
        items.append(item);
    }
    return items;
}

// Sends every frame and answers it with nothing received: each call takes
// the list mutex, and none of them does link work that would hide a wait.
class CommunicationThread {
public:
    CommunicationThread() : thread_([this] { Run(); }) {}
    ~CommunicationThread() { Stop(); }

    // Lets the call under way end, so that its wait is counted too.
    void Stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

    // Returns once the thread is in its loop, with the longest wait cleared.
    void Start()
    {
        AwaitNextCall();
        longestNs_.store(0);
    }

    // Returns once a call that began after this one was made has ended.
    void AwaitNextCall() const
    {
        const int64_t seen = calls_.load();
        while (calls_.load() < seen + 2)
            std::this_thread::yield();
    }
    double LongestWaitMs() const { return double(longestNs_.load()) / 1e6; }

private:
    void Run()
    {
        QByteArray nothing;
        while (!stop_.load(std::memory_order_relaxed)) {
            const Clock::time_point before = Clock::now();
            const bool sent = ComCommunication() != nullptr;
            if (sent)
                DataCom(&nothing, 0);
            Note(Clock::now() - before);
            calls_.fetch_add(1, std::memory_order_relaxed);
            if (!sent)
                std::this_thread::yield();
        }
    }

    void Note(Clock::duration waited)
    {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count();
        int64_t longest = longestNs_.load();
        while (ns > longest && !longestNs_.compare_exchange_weak(longest, ns)) {
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int64_t> longestNs_{0};
    std::atomic<int64_t> calls_{0};
    std::thread thread_;
};

// range(0): items, range(1): stations (1 is single-station mode). The
// driver keeps `info` and writes to it: it must outlive the run.
QList<ReadVarItem> Configured(const benchmark::State &state, ComInfo &info)
{
    const int stations = int(state.range(1));
    info = ComInfo{};
    info.MaxBlockLength = 32;
    info.Station = 1;
    info.RetryLimit = 0;
    info.MultiStation = stations > 1 ? 1 : 0;
    SetComInfo(&info);
    return Items(int(state.range(0)), stations);
}

void RebuildReadList(benchmark::State &state)
{
    ComInfo info;
    QList<ReadVarItem> items = Configured(state, info);
    ReCreatReadVarList(&items);

    CommunicationThread communication;
    communication.Start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReCreatReadVarList(&items));
        // Each rebuild meets a communication thread that has run since the
        // last one: back to back, the rebuilds would keep it off the mutex
        // for many of them in a row.
        state.PauseTiming();
        communication.AwaitNextCall();
        state.ResumeTiming();
    }
    communication.Stop();
    state.counters["comm_wait_max_ms"] = communication.LongestWaitMs();
}
BENCHMARK(RebuildReadList)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 8, 247}})
    ->ArgNames({"items", "stations"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same without the communication thread: the rebuild's own work, and
// an old list that holds no frames.
void RebuildReadListAlone(benchmark::State &state)
{
    ComInfo info;
    QList<ReadVarItem> items = Configured(state, info);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReCreatReadVarList(&items));
}
BENCHMARK(RebuildReadListAlone)
    ->ArgsProduct({{100000}, {1, 247}})
    ->ArgNames({"items", "stations"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
