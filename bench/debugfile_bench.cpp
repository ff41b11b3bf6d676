// The debug-information file of a large game, each measurement beside its yardstick in the same
// run:
// - loading a version-7 file of 2,000 sources × 5,000 lines, 50,000 functions and 200,000
//   variable sources, against inflating its body alone through wembly (what no reader avoids);
// - FindSourcePosition over it, against std::upper_bound on a sorted vector of the same code
//   offsets, for the same offsets asked.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "debug/debugfile/debugfile.h"
#include "foundation/wembly/zlibcodec.h"
#include "vm/api/objtype.h"

namespace {

// Builds one synthetic debug-information file in memory and times reading it and searching it.
// Game() writes the body with CWriter, compresses it behind a 16-byte header and keeps body, file,
// code offsets and queries in one static object, made on first call and so before the timed loops.
// The load run parses the file while its yardstick only inflates the same stream; the search run
// and its yardstick take the same queries. Field order in Game() is the format that Parse reads,
// so the two must change together.
constexpr int32_t kSources = 2000;
constexpr int32_t kLinesPerSource = 5000;
constexpr int32_t kFunctions = 50000;
constexpr int32_t kVarSourcesPerFile = 100;  // 200,000 in all

class CWriter {
public:
    // Little-endian, lowest byte first: 7 becomes 07 00 00 00. The cast to unsigned makes -1 come
    // out as four FF bytes.
    void Int(int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    // The zero byte ends the string and no length is written, so the text itself must not contain
    // one.
    void String(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    std::vector<uint8_t> out;
};

// Deterministic numbers for the layout.
uint32_t Next(uint32_t& seed) {
    // Wraps modulo 2^32. The low bits of such a generator repeat after short periods, so the
    // lowest eight are dropped. From seed 7 the first result is 13397077.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

struct SGame {
    // Kept uncompressed because its size is the inflation's output size and the byte count that
    // both load figures are based on.
    std::vector<uint8_t> body;
    std::vector<uint8_t> file;
    std::vector<uint32_t> offsets;  // every line's code offset, ascending
    std::vector<int32_t> queries;   // offsets asked, over the whole code
};

// A compiler's layout: each file's code after the previous file's, about three lines in five
// with an instruction of 2 to 26 bytes.
const SGame& Game() {
    // One seed runs through the whole build, so an added or removed draw changes all numbers after
    // it.
    static const SGame game = [] {
        SGame g;
        CWriter w;
        uint32_t seed = 7;
        uint32_t code = 0;
        w.Int(kSources);
        for (int32_t f = 0; f < kSources; ++f) {
            w.Int(kLinesPerSource);
            for (int32_t l = 0; l < kLinesPerSource; ++l) {
                // The first draw, 13397077, leaves 2 modulo 5, so the first line of the first
                // source gets code at offset 0.
                if (Next(seed) % 5 < 3) {
                    g.offsets.push_back(code);
                    w.Int(static_cast<int32_t>(code));
                    // At least 2 bytes, so the offsets rise strictly with no duplicates, as
                    // upper_bound needs. Even 10,000,000 lines of 26 bytes make 260,000,000, which
                    // fits an int32_t, so a real offset is never negative.
                    code += 2 + 4 * (Next(seed) % 7);
                } else {
                    // Marks a line without code; it gets no entry in g.offsets.
                    w.Int(-1);
                }
            }
        }
        for (int32_t f = 0; f < kSources; ++f) {
            w.String("source\\scene" + std::to_string(f) + ".jaf");
            const std::string text = "// scene " + std::to_string(f) + "\nvoid Scene() { Show(1); }\n";
            // The source text goes in by length, without a closing zero, unlike the strings around
            // it.
            w.Int(static_cast<int32_t>(text.size()));
            w.out.insert(w.out.end(), text.begin(), text.end());
        }
        w.Int(kFunctions);
        for (int32_t i = 0; i < kFunctions; ++i) {
            const std::string name = "Scene" + std::to_string(i);
            w.String(name);
            w.String(name + "(int count, string text)");
            w.String("source\\scene" + std::to_string(i % kSources) + ".jaf");
            w.Int(i);
        }
        w.Int(1);  // one struct with two methods
        w.String("Point"), w.String(""), w.Int(0), w.Int(2);
        for (const char* method : {"Point@0", "Point@Length"})
            w.String(method), w.String(method), w.String(""), w.Int(0);
        for (int32_t table = 0; table < 4; ++table) {  // named values
            w.Int(100);
            for (int32_t i = 0; i < 100; ++i) {
                w.String("NAMED_" + std::to_string(table) + "_" + std::to_string(i));
                // The third table holds strings, the other three integers, so an entry's layout
                // depends on its table.
                if (table == 2)
                    w.String("value");
                else
                    w.Int(i);
            }
        }
        // No count of sources comes first here; the number written at the start of the body
        // applies again.
        for (int32_t f = 0; f < kSources; ++f) {
            w.Int(kVarSourcesPerFile);
            for (int32_t i = 0; i < kVarSourcesPerFile; ++i) {
                w.Int(i % 4);
                w.String("variable" + std::to_string(i));
                for (int32_t p : {i, 4, i, 13, i}) w.Int(p);
                if (i % 3 == 0) {  // array<int>
                    // The last number of a type says how many types are nested in it: the array
                    // writes 1 and its int follows, the int writes 0 and ends the chain.
                    w.Int(vormelvm::kTypeArray), w.String(""), w.Int(1);
                    w.Int(vormelvm::kTypeInt), w.String(""), w.Int(0);
                } else {
                    w.Int(vormelvm::kTypeInt), w.String(""), w.Int(0);
                }
                w.Int(i % 50);
                w.Int(i), w.Int(0), w.String("");
            }
        }
        g.body = std::move(w.out);

        common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
        common::CInterfacePtr<IMemory> packed(
            compressor->Compress(g.body.data(), static_cast<uint32_t>(g.body.size())));
        CWriter file;
        // Four tag bytes and three integers, version, packed size and unpacked size, make the 16
        // bytes that the inflation yardstick skips.
        file.out = {'P', 'D', 'B', 'G'};
        file.Int(7);
        file.Int(packed->GetSize());
        file.Int(static_cast<int32_t>(g.body.size()));
        file.out.insert(file.out.end(), packed->GetData(), packed->GetData() + packed->GetSize());
        g.file = std::move(file.out);

        // 1,048,576 offsets in no order, so neighbouring queries seldom land near each other.
        for (int32_t i = 0; i < 1 << 20; ++i) g.queries.push_back(static_cast<int32_t>(Next(seed) % (code + 64)));
        return g;
    }();
    return game;
}

void BM_DebugFileLoad(benchmark::State& state) {
    const SGame& game = Game();
    for (auto _ : state) {
        // A new object each round, so freeing the previous contents is timed too.
        debugfile::CDebugFile file;
        if (!file.Parse(game.file)) state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(file.GetFunctionCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(game.body.size()));
}
BENCHMARK(BM_DebugFileLoad)->Unit(benchmark::kMillisecond);

void BM_DebugFileInflateYardstick(benchmark::State& state) {
    const SGame& game = Game();
    // Past the header, where the packed stream begins.
    const uint8_t* stream = game.file.data() + 16;
    const auto packed = static_cast<uint32_t>(game.file.size() - 16);
    for (auto _ : state) {
        // A fresh buffer each time, as the reader makes one (not cleared: the inflation fills it).
        std::unique_ptr<uint8_t[]> body(new uint8_t[game.body.size()]);
        auto inflater = wembly::CreateZlibDecompressor();
        if (!inflater->Decompress(body.get(), static_cast<uint32_t>(game.body.size()), stream, packed))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(body.get());
    }
    // Counts unpacked bytes, as the load run does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(game.body.size()));
}
BENCHMARK(BM_DebugFileInflateYardstick)->Unit(benchmark::kMillisecond);

void BM_DebugFileFindSourcePosition(benchmark::State& state) {
    const SGame& game = Game();
    debugfile::CDebugFile file;
    // Parsed once ahead of the loop; only the searches are timed.
    if (!file.Parse(game.file)) state.SkipWithError("the file did not load");
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t offset : game.queries) {
            int32_t f = 0, line = 0;
            file.FindSourcePosition(f, line, offset);
            // Adding up both outputs keeps the calls from being optimised away.
            sum += f + line;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(game.queries.size()));
}
BENCHMARK(BM_DebugFileFindSourcePosition)->Unit(benchmark::kMillisecond);

void BM_DebugFileUpperBoundYardstick(benchmark::State& state) {
    const SGame& game = Game();
    for (auto _ : state) {
        int64_t sum = 0;
        // Counts the offsets at or below the one asked: with 0, 14 and 20, asking for 15 gives 2,
        // so the instruction is entry 1. It stops at that index, while FindSourcePosition also has
        // to yield a source and a line.
        for (int32_t offset : game.queries)
            sum += std::upper_bound(game.offsets.begin(), game.offsets.end(), static_cast<uint32_t>(offset)) -
                   game.offsets.begin();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(game.queries.size()));
}
BENCHMARK(BM_DebugFileUpperBoundYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
