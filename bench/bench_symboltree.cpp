// The symbol index under the load of a big field: a million distinct texts
// appended in sorted order (a key or date column) or in random order, indexed
// with RebuildTree, then every one looked up; and the same through
// AddStringToTree, the path of values typed or imported one by one.

#include "toolkit/symboltree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace orvo;

namespace {

constexpr int kTexts = 1000000;

// "2026-01-01 00:00:00"-like texts, distinct and in ascending order.
const std::vector<std::string> &sortedTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        v.reserve(kTexts);
        char buf[32];
        for (int i = 0; i < kTexts; ++i) {
            std::snprintf(buf, sizeof buf, "2026-%02d-%02d %02d:%02d:%02d", 1 + i / 100000 % 12, 1 + i / 10000 % 10,
                          i / 1000 % 10, i / 100 % 10 * 5, i % 100 % 60);
            v.emplace_back(std::string(buf) + "#" + std::to_string(i));
        }
        std::sort(v.begin(), v.end());
        return v;
    }();
    return texts;
}

const std::vector<std::string> &shuffledTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v = sortedTexts();
        std::shuffle(v.begin(), v.end(), std::mt19937(42));
        return v;
    }();
    return texts;
}

void loadAndLookUp(benchmark::State &state, const std::vector<std::string> &texts, bool oneByOne)
{
    for (auto _ : state) {
        SymbolTree tree;
        for (const std::string &s : texts) {
            if (oneByOne)
                tree.AddStringToTree(s);
            else
                tree.AddStringToArray(s);
        }
        tree.RebuildTree();
        int64_t found = 0;
        for (const std::string &s : texts)
            found += tree.IndexOf(s) >= 0;
        if (found != int64_t(texts.size()))
            state.SkipWithError("a text was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}

void BM_SortedArrayRebuildLookup(benchmark::State &state)
{
    loadAndLookUp(state, sortedTexts(), false);
}

void BM_RandomArrayRebuildLookup(benchmark::State &state)
{
    loadAndLookUp(state, shuffledTexts(), false);
}

void BM_SortedAddToTreeLookup(benchmark::State &state)
{
    loadAndLookUp(state, sortedTexts(), true);
}

// A rebuild after one more value: only the appended record is indexed.
void BM_RebuildAfterOneAppend(benchmark::State &state)
{
    SymbolTree tree;
    for (const std::string &s : sortedTexts())
        tree.AddStringToArray(s);
    tree.RebuildTree();
    int i = 0;
    for (auto _ : state) {
        tree.AddStringToArray("new value " + std::to_string(i++));
        tree.RebuildTree();
    }
}

}   // namespace

BENCHMARK(BM_SortedArrayRebuildLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomArrayRebuildLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedAddToTreeLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterOneAppend)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
