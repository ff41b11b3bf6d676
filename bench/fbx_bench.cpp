// FBX text export of a 100,000-triangle, 50,000-vertex model: the writer building the whole text
// from the vertex values and polygon vertex indices, beside the yardstick of the same run,
// snprintf with "%f," and "%d," over the same 150,000 values and 300,000 indices appended into
// one reserved string.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plovengine/export/fbxtext.h"

namespace {

constexpr int kVertices = 50000;
constexpr int kTriangles = 100000;

struct SLists {
    std::vector<float> values;
    std::vector<int32_t> indices;
    SLists() {
        // Centimetre positions of a body-sized model, spread over a few metres.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        values.reserve(kVertices * 3);
        for (int i = 0; i < kVertices * 3; ++i) values.push_back((next() - 0.5f) * 400.0f);
        indices.reserve(kTriangles * 3);
        for (int t = 0; t < kTriangles; ++t) {
            const int32_t a = static_cast<int32_t>(next() * kVertices);
            const int32_t b = (a + 1) % kVertices;
            const int32_t c = (a + 2) % kVertices;
            indices.insert(indices.end(), {a, c, ~b});
        }
    }
};

const SLists& Lists() {
    static const SLists lists;
    return lists;
}

void BM_FbxExportText(benchmark::State& state) {
    const SLists& lists = Lists();
    for (auto _ : state) {
        std::string text = plovengine::MakeFbxText(lists.values, lists.indices, "bench_model0", {1, 2, 3});
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FbxExportText)->Unit(benchmark::kMillisecond);

void BM_FbxSnprintfYardstick(benchmark::State& state) {
    const SLists& lists = Lists();
    for (auto _ : state) {
        std::string text;
        text.reserve(lists.values.size() * 16 + lists.indices.size() * 12);
        char buf[64];
        for (float v : lists.values) text.append(buf, std::snprintf(buf, sizeof buf, "%f,", static_cast<double>(v)));
        for (int32_t i : lists.indices) text.append(buf, std::snprintf(buf, sizeof buf, "%d,", i));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FbxSnprintfYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
