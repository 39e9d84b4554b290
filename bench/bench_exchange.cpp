// One cyclic exchange through the exports, as a host's communication thread
// runs it: ComCommunication, the reply, DataCom.
#include "allocation_count.h"
#include "exchange_setup.h"

#include <benchmark/benchmark.h>

namespace {

void ExchangeThroughExports(benchmark::State &state)
{
    dvpbench::WordReadExchange exchange;
    // The first exchanges fill what stays allocated; steady state is after.
    for (int i = 0; i < 100; ++i)
        exchange.Run();
    bool accepted = true;
    const uint64_t before = dvpbench::AllocationCalls();
    for (auto _ : state)
        accepted = exchange.Run() && accepted;
    const uint64_t calls = dvpbench::AllocationCalls() - before;
    if (!accepted)
        state.SkipWithError("a reply was not accepted");
    state.counters["allocs_per_exchange"] = double(calls) / double(state.iterations());
}
BENCHMARK(ExchangeThroughExports);

} // namespace
