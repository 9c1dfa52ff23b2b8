// MAC per number of elements in the composition, over energies spread across the table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <att/physics/mac.h>

static void BM_MAC(benchmark::State &state)
{
    static const char *const kTokens[] = {"H:0.1", "O:0.5", "Si:0.3", "Ca:0.04", "Al:0.02",
                                          "Fe:0.01", "Na:0.01", "K:0.01", "Mg:0.002", "C:0.002"};
    ResetAtomicTable();
    for (int i = 0; i < state.range(0); ++i)
        SetAtomicTable(kTokens[i]);
    std::vector<double> energies;
    for (int i = 0; i < 1024; ++i)
        energies.push_back(std::exp(std::log(20000.0) * i / 1024));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MAC(energies[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
    ResetAtomicTable();
}
BENCHMARK(BM_MAC)->DenseRange(1, 10);

// Building, evaluating and emptying a one-element component, as attmix does per component.
static void BM_ComponentCycle(benchmark::State &state)
{
    double e = 1;
    for (auto _ : state) {
        SetAtomicTable("Si:1");
        benchmark::DoNotOptimize(MAC(e));
        ResetAtomicTable();
        e = e < 20000 ? e * 1.01 : 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComponentCycle);

BENCHMARK_MAIN();
