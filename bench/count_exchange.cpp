// Runs N exchanges through the exports in CountedExchanges, so that a tool
// counting instructions of that one function (valgrind --tool=callgrind
// --toggle-collect) gives the cost of N exchanges without the set-up.
//   dvp-count-exchange N
#include "exchange_setup.h"

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((noinline)) int CountedExchanges(dvpbench::WordReadExchange &exchange, long count)
{
    int accepted = 0;
    for (long i = 0; i < count; ++i)
        accepted += exchange.Run() ? 1 : 0;
    return accepted;
}

} // namespace

int main(int argc, char **argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: dvp-count-exchange N\n");
        return 2;
    }
    dvpbench::WordReadExchange exchange;
    for (int i = 0; i < 100; ++i)
        exchange.Run();
    const long accepted = CountedExchanges(exchange, count);
    std::printf("exchanges %ld accepted %ld\n", count, accepted);
    return accepted == count ? 0 : 1;
}
