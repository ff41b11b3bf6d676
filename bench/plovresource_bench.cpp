// A 3-D data file read in archive mode: LoadFileData of a 4 MB entry (the image of zlib_bench,
// ZLB-packed in a "code3D.zpk") beside the yardstick, IDecompressor::Decompress of the same stream
// alone into a buffer made once. The difference is the manager's own cost: the archive read, the
// header and the unpacked buffer (never a copy of the unpacked bytes, no lock while inflating).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/zpkfile.h"
#include "bench/zlibimage.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/resource/zlb.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

struct SFixture {
    std::vector<uint8_t> plain = benchdata::MakeZlibImage();
    std::vector<uint8_t> entry = plovpack::BuildZlb(plain);
    std::unique_ptr<plovengine::CResourceManager> manager;

    SFixture() {
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_plovresource_bench";
        std::filesystem::create_directories(dir);
        std::string error;
        if (!zpkpack::WriteArchive((dir / "code3D.zpk").string(), {{"big.bin.zlb", entry}}, {}, &error)) std::abort();
        mainsystem::SetGameFolder(dir.string());
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("code3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(
            common::CInterfacePtr<IZPKFile>(zpk.Get(), true), common::CInterfacePtr<ISurfaceFactory>(),
            common::CInterfacePtr<IGraph>(), common::CInterfacePtr<IDecodeCG2>(), false);
        if (!manager->Init("")) std::abort();
    }
};

SFixture& Data() {
    static SFixture f;
    return f;
}

void BM_PlovLoadFileData4MB(benchmark::State& state) {
    SFixture& f = Data();
    for (auto _ : state) {
        plovengine::CLoadedFileData data;
        if (!f.manager->LoadFileData("big.bin", data) || data.Size() != static_cast<int32_t>(f.plain.size()))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.plain.size()));
}

void BM_PlovLoadFileData4MB_DecompressYardstick(benchmark::State& state) {
    SFixture& f = Data();
    auto decompressor = wembly::CreateZlibDecompressor();
    std::vector<uint8_t> out(f.plain.size());
    const uint8_t* stream = f.entry.data() + plovengine::kZlbHeaderSize;
    const auto streamSize = static_cast<uint32_t>(f.entry.size()) - plovengine::kZlbHeaderSize;
    for (auto _ : state) {
        if (!decompressor->Decompress(out.data(), static_cast<uint32_t>(out.size()), stream, streamSize))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.plain.size()));
}

BENCHMARK(BM_PlovLoadFileData4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlovLoadFileData4MB_DecompressYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
