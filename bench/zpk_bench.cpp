// Archive opening and name lookups: an archive of 10,000 entries is opened (table inflated,
// names decoded and indexed) and every name looked up through the hash index in the forms games
// use (mixed case, an extension, forward slashes). Opening must stay linear in the entry count
// and a lookup a constant-time hash search, whatever the archive's size.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/zpkfile.h"
#include "foundation/shellapi/processwide.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

constexpr int kEntries = 10000;

std::string EntryName(int i) {
    static const char* const kFolders[] = {"bg", "ev", "chara\\face", "sys\\button", "effect"};
    return std::string(kFolders[i % 5]) + "\\" + "image_" + std::to_string(i) + (i % 2 ? ".png" : ".qnt");
}

// The way a script spells the same name: upper case, '/', another extension.
std::vector<std::string> LookupNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        std::string n = EntryName(i);
        for (char& c : n) {
            if (c == '\\') c = '/';
            if (i % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        names.push_back(n.substr(0, n.rfind('.')) + ".BMP");
    }
    return names;
}

// The archive files, written once per run into a temporary game folder.
const std::string& GameFolder() {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_zpk_bench";
        std::filesystem::create_directories(dir);
        std::vector<zpkpack::SEntry> entries;
        for (int i = 0; i < kEntries; ++i) entries.push_back({EntryName(i), std::vector<uint8_t>(16 + i % 64, 0x5A)});
        for (int version : {2, 3}) {
            zpkpack::SOptions options;
            options.version = version;
            std::string error;
            if (!zpkpack::WriteArchive((dir / ("bench_v" + std::to_string(version) + ".zpk")).string(), entries,
                                       options, &error))
                std::abort();
        }
        mainsystem::SetGameFolder(dir.string());
        return dir.string();
    }();
    return folder;
}

void BM_ZpkOpen(benchmark::State& state) {
    GameFolder();
    const std::string name = "bench_v" + std::to_string(state.range(0)) + ".zpk";
    for (auto _ : state) {
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open(name) || zpk->GetCount() != kEntries) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(zpk.Get());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZpkOpen)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ZpkLookupEveryName(benchmark::State& state) {
    GameFolder();
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    if (!zpk->Open("bench_v" + std::to_string(state.range(0)) + ".zpk")) {
        state.SkipWithError("open failed");
        return;
    }
    const std::vector<std::string> names = LookupNames();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& n : names) found += zpk->Exists(n.c_str()) ? 1 : 0;
        if (found != kEntries) state.SkipWithError("a name was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZpkLookupEveryName)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// A load opens the archive file, reads the entry and closes it again: the per-entry cost that
// the CG manager pays on a cache miss.
void BM_ZpkLoadSmallEntry(benchmark::State& state) {
    GameFolder();
    common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
    if (!zpk->Open("bench_v2.zpk")) {
        state.SkipWithError("open failed");
        return;
    }
    const std::vector<std::string> names = LookupNames();
    size_t i = 0;
    for (auto _ : state) {
        common::CInterfacePtr<IMemory> m(zpk->Load(names[i].c_str()));
        if (m.IsNull()) state.SkipWithError("load failed");
        i = (i + 97) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZpkLoadSmallEntry);

}  // namespace
