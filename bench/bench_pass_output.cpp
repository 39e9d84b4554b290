// What dvp-host's main thread does with each poll pass: the pass as one JSON
// line and as one CSV row, for a page of 100 blocks of 10 words.
#include "tools/host/presentation/csv_table.h"
#include "tools/host/presentation/report.h"

#include <benchmark/benchmark.h>

namespace {

using dvphost::PassReport;
using dvphost::ReportStyle;
using dvphost::VariableReport;

PassReport Pass()
{
    PassReport pass;
    pass.pass = 7;
    pass.scanMs = 3;
    pass.goodExchanges = 700;
    pass.time = QDateTime::currentDateTime();
    for (int block = 0; block < 100; ++block) {
        VariableReport report;
        QString error;
        dvphost::ParseVariable(QString("D%1:10").arg(100 * block), report.variable, error);
        report.variable.station = 1;
        report.outcome = VariableReport::Values;
        for (int i = 0; i < 10; ++i)
            report.values.append((block * 7919 + i * 104729) % 65536);
        pass.variables.append(report);
    }
    return pass;
}

void PassAsJson(benchmark::State &state)
{
    const PassReport pass = Pass();
    for (auto _ : state)
        benchmark::DoNotOptimize(dvphost::PassJson(pass, ReportStyle{}));
}
BENCHMARK(PassAsJson)->Unit(benchmark::kMicrosecond);

void PassAsCsv(benchmark::State &state)
{
    const PassReport pass = Pass();
    for (auto _ : state)
        benchmark::DoNotOptimize(dvphost::CsvRow(pass, ReportStyle{}));
}
BENCHMARK(PassAsCsv)->Unit(benchmark::kMicrosecond);

} // namespace
