// The parts save image of a full GUI state: 2,000 CG parts in three layers (100 parents of 20
// children, every part showing the one 32 x 32 CG the CG manager caches) and 20 activities of 10
// parts each. BM_PartsImageSavePacked builds the full image and packs it into the script array's
// words; BM_PartsImageLoad unpacks those words and rebuilds the scene, parts, sprites and
// activities from them. The yardstick, in the same run: zlib at the default level deflating
// (BM_PartsImageBareDeflate) and inflating (BM_PartsImageBareInflate) the same image bytes alone.
// Targets: the packed save at most 1.5x the bare deflate, the load at most 4x the bare inflate.
//
// BM_PartsImageVs runs the four alternately and keeps the best thread CPU time of each: on a
// shared machine its ratios move less than those of the separate benchmarks.
//
// Measured (Release, one core with taskset, on a machine shared with other builds; the image is
// 638,944 bytes, 18 KB packed). Before the model record, sprite areas and entry heads were
// appended a block at a time instead of a field at a time, then after:
//   BM_PartsImageVs (load average about 32), three rounds each: save 4.68 / 4.25 / 4.44 ms
//   against deflate 2.89 / 2.59 / 2.64 ms (1.62x, 1.64x, 1.68x) before; 3.96 / 3.93 / 3.83 ms
//   against 2.72 / 2.76 / 2.65 ms (1.46x, 1.43x, 1.44x) after: target 1.5x met.
//   Separate benchmarks, medians of 5 (load average about 50): save 5.83 / 5.54 ms against
//   deflate 3.27 / 3.16 ms (1.78x, 1.75x) before; 4.55 / 4.49 ms against 3.16 / 3.21 ms (1.44x,
//   1.40x) after.
//   Load, unchanged by this: 10.7-12.0 ms against an inflate of 78-85 us, 137x to 153x (target
//   4x: missed by far).
// The load, before and after the scene going at once (the layer parts' child lists cut in one
// pass instead of one search per part leaving), parts made for their records starting without
// the parts view the record at once replaces, the cycle check's chain text made only for a cycle
// and fewer locked holder releases per sprite surface and low-level part; BM_PartsImageVs, load
// average about 30, the two programs alternately, three rounds each:
//   before: load 11.94 / 12.39 / 13.29 ms against inflate 85.9 / 85.6 / 89.9 us (139x, 145x,
//   148x); save 4.10 / 4.20 / 4.42 ms against deflate 2.71 / 2.71 / 2.79 ms.
//   after: load 8.33 / 8.01 / 8.43 ms against inflate 85.5 / 81.6 / 86.4 us (97x, 98x, 98x);
//   save 3.64 / 3.69 / 3.74 ms against deflate 2.95 / 2.80 / 2.85 ms.
//   Separate benchmarks through bench/ratios.py, two runs each: before 17.9 ms / 90.9 us (197x),
//   18.2 ms / 93.3 us (195x); after 10.6 ms / 86.7 us (122x), 8.86 ms / 102 us (87x).
//   Inflating this very regular stream runs at memory speed, while the load still tears 2,000
//   parts down (their views, low-level parts, four state sprites and surfaces each: 44 % of the
//   load's profile) and makes as many again (making and reading the parts 48 %, relinking the
//   children under their parents 10 %). Reaching 4x would take a load that
//   does not rebuild what it finds unchanged (matching the image's records against the live parts
//   and keeping their views and sprites), not a faster rebuild.
// The load, before and after the sprite surfaces a load makes taking the surface factory and the
// graph the load took once, then after the relink's cycle check reusing its visited list and the
// layer-root walk going through plain registry pointers; BM_PartsImageVs, taskset -c 3, load
// average 16-18, each step's two programs alternately:
//   services held, 8 pairs: load/inflate median 8.18 / 0.0799 ms (102x) before, 7.75 / 0.0802 ms
//   (98.7x) after, faster in 8 of 8 pairs.
//   relink, 6 pairs: median 10.47 / 0.0976 ms (104x) before, 8.64 / 0.0966 ms (89x) after, faster
//   in 5 of 6 pairs. Save / deflate, untouched: 1.14x-1.51x over these runs (one over 1.5x).
//   Both against neither, 6 pairs: median load 8.10 ms (94.3x) before, 7.57 ms (91.2x) after.
//   Instructions in one run's loads (callgrind): 1,597 M, 1,585 M, 1,533 M.
//   Even a load that kept every unchanged part would still read all the records: the model
//   records alone take three times the inflate, and what would remain comes to about eight.
// The load (and the save), before and after the CG manager keeping each archive CG's information,
// the registry keeping its emptied pages, state sprites made only when first needed (a part uses
// one state of four), the model record's fixed runs checked once, and the view size and the
// model projection taken once per load; BM_PartsImageVs, taskset -c 5, load average about 20,
// the two programs alternately, 6 pairs, medians:
//   before: load 8.30 ms against inflate 84.2 us (98.3x); save 3.88 ms against deflate 2.82 ms
//   (1.38x).
//   after: load 5.26 ms against inflate 80.0 us (67.7x); save 3.62 ms against deflate 2.85 ms
//   (1.26x). The load was faster in 6 of 6 pairs.
//   Separate benchmarks through bench/ratios.py, two runs each: load / inflate 136.9x and 137.3x
//   before, 83.0x and 91.0x after; save / deflate 1.68x and 1.40x before, 1.35x and 1.48x after.
//   Instructions per load (callgrind): 38.9 M before, 25.1 M after; per image built for the
//   save: 5.70 M before, 4.52 M after.
// Seventh round: the CG sprites of the parts a load tears down, renewed as new and handed to the
// parts the same load makes, were measured and left out: one load 25.11 M instructions before,
// 24.22 M with them, but slower in time (taskset -c 5, load average about 26, three alternating
// pairs: load 4.97 / 4.82 / 4.96 ms against inflate 83 / 75 / 81 us, 60x-64x, before; 6.31 /
// 6.63 / 6.81 ms against 77 / 75 / 81 us, 82x-88x, with them; even the save, 1.21x-1.25x ->
// 1.40x-1.50x): kept sprites no longer lie beside the parts made around them. At the branch head
// (the CG manager's kept information moved into the manager, no change of work: 25.06 M
// instructions per load), load average about 40, four pairs: load / inflate 73.4x, 72.9x, 71.5x,
// 61.7x before, 58.4x, 68.7x, 69.5x, 59.5x after; save / deflate 1.22x-1.37x before, 1.27x-1.31x
// after.
// Eighth round: each CG name's existence and information asked once per load, the relink finding
// a part's layer root and chain once for all its children, the teardown telling free parts by the
// lookup it makes anyway; taskset -c 5, load average about 30, the two programs alternately, five
// pairs, medians: load 5.01 ms, inflate 80.5 us, ratio 62.7x before; 4.81 ms, 82.7 us, 57.7x
// after (faster in 4 of 5 pairs); save / deflate 1.26x before, 1.27x after. Instructions per load
// (callgrind): 25.22 M before, 22.49 M after; the bare inflate takes 1.16 M, so the teardown of the
// 2,108 parts alone (6.4 M) exceeds what four inflates allow.
// Ninth round: how low a load could go. BM_PartsImageVs also times the save's record writing
// alone (write_ms, write_ratio: the image built, not packed) and the load into an emptied scene
// (fresh_ms, fresh_ratio: the scene, activities and messages emptied untimed before it), i.e. the
// load of a save that shares no part with the scene on show, the usual case when a player loads
// from a menu. A load reads the same fields the writer writes; a load into an emptied scene also
// makes every part with its view, low-level part, sprite and surface (some ten allocations a part)
// and tears nothing down.
//   Quiet machine, taskset -c 5, separate runs: the image built alone 234 us against a bare
//   inflate of 60 us (3.9x); BM_PartsImageLoad 3.13 ms against 67 us (47.7x).
//   BM_PartsImageVs, taskset -c 5, a build on the other cores (load average about 6), three runs:
//   write 3.72x / 3.85x / 3.82x the inflate; the load into the emptied scene 2.11 / 2.14 / 2.08 ms
//   (25.8x / 27.7x / 28.0x); the load over the full scene 49.3x / 52.8x / 51.9x; save 1.14x /
//   1.15x / 1.15x the deflate.
//   With 10,000 parts (500 parents of 20) BM_PartsImageLoad takes 26.6 ms against an inflate of
//   316 us; the profile is that of 2,000 parts (no step grows faster than the parts; the extra
//   time is cache misses).
// Making 2,000 parts alone thus takes about 25 times the inflate, and writing their records about
// 4 times: the load target of 4x is out of reach of a load that makes the parts a save holds. Only
// reloading the very state on show could come near it. The save target is met.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include "archive/zpkfactory.h"
#include "bench/headlessspriteengine.h"
#include "cg/cgmanager/cgmanager.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsview.h"
#include "platform/files.h"
#include "tools/cgpack/cgpack.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kParents = 100, kChildren = 20, kLayers = 3, kActivities = 20, kActivityParts = 10;

// The game folder with its CG archive, the CG manager over it and the parts engine with the parts
// and activities; torn down in reverse.
class CImageWorld {
public:
    CImageWorld() : m_headless(kWidth, kHeight) {
        if (!m_headless.ready) return;
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        zpkfactory::CreateZPKFactory();
        m_root = std::filesystem::temp_directory_path() / ("tamsel-partsimage-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        std::string game;
        if (!platform::files::ToEnginePath(m_root.string(), game)) return;
        mainsystem::SetGameFolder(game);
        Bytes qnt;
        if (!cgpack::WriteQNT(cgpack::MakeTestImage(32, 32), cgpack::QNTOptions(), qnt)) return;
        std::string error;
        if (!zpkpack::WriteArchive((m_root / "codeCG.zpk").string(), {{"chip", qnt}}, zpkpack::SOptions(), &error))
            return;
        IZPKFactory* factory = zpkfactory::GetZPKFactory();
        if (!factory->Open(zpkfactory::kArchiveCG, "codeCG.zpk")) return;
        m_archive.SetInterface(factory->GetFile(zpkfactory::kArchiveCG));
        if (!cgmanager::CreateCGManager() || !cgmanager::GetCGManager()->Init(m_archive, false)) return;
        partsengine::StartPartsEngine();
        ready = MakeParts(*partsengine::GetGUIEngine());
    }
    ~CImageWorld() {
        partsengine::DeletePartsEngine();
        cgmanager::DestroyCGManager();
        m_archive.Reset();
        zpkfactory::DestroyZPKFactory();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CImageWorld(const CImageWorld&) = delete;
    CImageWorld& operator=(const CImageWorld&) = delete;

    // The full image as the script would save it.
    Bytes Image() const {
        Bytes image;
        partsengine::BuildPartsImage(*partsengine::GetGUIEngine(), false, image);
        return image;
    }

    bool ready = false;

private:
    static bool MakeParts(partsengine::CGUIEngine& engine) {
        partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetControllerStack();
        const int32_t perLayer = (kParents + kLayers - 1) / kLayers;
        for (int32_t g = 0; g < kParents; ++g) {
            if (g > 0 && g % perLayer == 0) {
                const int32_t root = stack.GetRegistry().AllocateSystemNumber();
                if (!stack.PushController(stack.GetRegistry().AllocateSystemNumber(), root, -1)) return false;
            }
            const auto parent = engine.GetOrCreateComponent(1 + g);
            parent->SetPosition(static_cast<float>(40 + (g % 25) * 48), 100.0f);
            for (int32_t c = 0; c < kChildren; ++c) {
                const int32_t number = 10000 + g * kChildren + c;
                const auto part = engine.GetOrCreateComponent(number);
                if (!part->GetPartsView()->SetCG("chip", 0, partsengine::kStateNormal)) return false;
                part->SetPosition(0.0f, static_cast<float>(c * 28));
                if (!parent->GetRelation().AddChild(number)) return false;
            }
        }
        partsengine::CActivityTable& activities = engine.GetMainScene().GetActivities();
        for (int32_t a = 0; a < kActivities; ++a) {
            const std::string name = "activity" + std::to_string(a);
            if (!activities.AddEmpty(name)) return false;
            for (int32_t p = 0; p < kActivityParts; ++p)
                if (!activities.Find(name)->AddPart("part" + std::to_string(p), 10000 + a * kActivityParts + p))
                    return false;
        }
        return true;
    }

    benchsupport::CHeadlessSpriteEngine m_headless;
    std::filesystem::path m_root;
    common::CInterfacePtr<IZPKFile> m_archive;
};

void BM_PartsImageSavePacked(benchmark::State& state) {
    CImageWorld world;
    if (!world.ready) return state.SkipWithError("the parts could not be made");
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    // As after the script's first save: the writer starts with room for the image.
    engine.SetLargestImageSize(static_cast<int32_t>(world.Image().size()));
    std::vector<int32_t> words;
    for (auto _ : state) {
        Bytes image;
        if (!partsengine::BuildPartsImage(engine, false, image) || !partsengine::PackImageWords(image, true, words))
            return state.SkipWithError("the image could not be saved");
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["image_bytes"] = static_cast<double>(world.Image().size());
    state.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_PartsImageSavePacked)->Unit(benchmark::kMillisecond);

void BM_PartsImageLoad(benchmark::State& state) {
    CImageWorld world;
    if (!world.ready) return state.SkipWithError("the parts could not be made");
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    std::vector<int32_t> words;
    if (!partsengine::PackImageWords(world.Image(), true, words)) return state.SkipWithError("no image");
    for (auto _ : state) {
        Bytes image;
        if (!partsengine::UnpackImageWords(words.data(), words.size(), image) ||
            !partsengine::LoadPartsImageBytes(engine, image, nullptr))
            return state.SkipWithError("the image did not load");
    }
}
BENCHMARK(BM_PartsImageLoad)->Unit(benchmark::kMillisecond);

void BM_PartsImageBareDeflate(benchmark::State& state) {
    Bytes image;
    {
        CImageWorld world;
        if (!world.ready) return state.SkipWithError("the parts could not be made");
        image = world.Image();
    }
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    for (auto _ : state) {
        IMemory* stream = compressor->Compress(image.data(), static_cast<uint32_t>(image.size()));
        if (!stream) return state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(stream->GetData());
        stream->Release();
    }
}
BENCHMARK(BM_PartsImageBareDeflate)->Unit(benchmark::kMillisecond);

void BM_PartsImageBareInflate(benchmark::State& state) {
    Bytes image;
    {
        CImageWorld world;
        if (!world.ready) return state.SkipWithError("the parts could not be made");
        image = world.Image();
    }
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    IMemory* stream = compressor->Compress(image.data(), static_cast<uint32_t>(image.size()));
    if (!stream) return state.SkipWithError("deflate failed");
    const Bytes packed(stream->GetData(), stream->GetData() + stream->GetSize());
    stream->Release();
    const auto decompressor = wembly::CreateZlibDecompressor();
    Bytes out(image.size());
    for (auto _ : state) {
        if (!decompressor->Decompress(out.data(), static_cast<uint32_t>(out.size()), packed.data(),
                                      static_cast<uint32_t>(packed.size())))
            return state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PartsImageBareInflate)->Unit(benchmark::kMillisecond);

// Save and deflate, then load and inflate, alternately: on a shared machine the load moves
// between benchmarks run one after the other, so the best thread CPU time of each side over
// rounds run side by side gives the steadier ratio.
void BM_PartsImageVs(benchmark::State& state) {
    CImageWorld world;
    if (!world.ready) return state.SkipWithError("the parts could not be made");
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    const Bytes image = world.Image();
    engine.SetLargestImageSize(static_cast<int32_t>(image.size()));
    const auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    const auto decompressor = wembly::CreateZlibDecompressor();
    std::vector<int32_t> packed;
    if (!partsengine::PackImageWords(image, true, packed)) return state.SkipWithError("no image");
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(packed.data() + 1);
    const auto streamSize = static_cast<uint32_t>((packed.size() - 1) * 4);
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double save = 1e30, write = 1e30, deflate = 1e30, load = 1e30, inflate = 1e30, fresh = 1e30;
    Bytes out(image.size());
    for (auto _ : state) {
        auto t0 = now();
        Bytes built;
        std::vector<int32_t> words;
        if (!partsengine::BuildPartsImage(engine, false, built)) return state.SkipWithError("no image was built");
        const auto written = now();
        if (!partsengine::PackImageWords(built, true, words)) return state.SkipWithError("the image was not packed");
        benchmark::DoNotOptimize(words.data());
        auto t1 = now();
        save = std::min(save, t1 - t0);
        write = std::min(write, written - t0);
        t0 = now();
        IMemory* deflated = compressor->Compress(image.data(), static_cast<uint32_t>(image.size()));
        if (!deflated) return state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(deflated->GetData());
        deflated->Release();
        t1 = now();
        deflate = std::min(deflate, t1 - t0);
        t0 = now();
        Bytes unpacked;
        if (!partsengine::UnpackImageWords(packed.data(), packed.size(), unpacked) ||
            !partsengine::LoadPartsImageBytes(engine, unpacked, nullptr))
            return state.SkipWithError("the image did not load");
        t1 = now();
        load = std::min(load, t1 - t0);
        t0 = now();
        if (!decompressor->Decompress(out.data(), static_cast<uint32_t>(out.size()), stream, streamSize))
            return state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
        t1 = now();
        inflate = std::min(inflate, t1 - t0);
        // The same load into an emptied scene, the emptying not timed: what a save that shares
        // no part with the scene on show costs to load.
        engine.GetMainScene().GetControllerStack().Reset();
        engine.GetMainScene().GetActivities().Clear();
        engine.GetMainScene().GetMessages().Clear();
        t0 = now();
        if (!partsengine::UnpackImageWords(packed.data(), packed.size(), unpacked) ||
            !partsengine::LoadPartsImageBytes(engine, unpacked, nullptr))
            return state.SkipWithError("the image did not load into the emptied scene");
        t1 = now();
        fresh = std::min(fresh, t1 - t0);
    }
    state.counters["save_ms"] = save;
    state.counters["deflate_ms"] = deflate;
    state.counters["save_ratio"] = save / deflate;
    state.counters["load_ms"] = load;
    state.counters["inflate_ms"] = inflate;
    state.counters["load_ratio"] = load / inflate;
    // Writing the records alone: what reading them back into the parts cannot undercut.
    state.counters["write_ms"] = write;
    state.counters["write_ratio"] = write / inflate;
    state.counters["fresh_ms"] = fresh;
    state.counters["fresh_ratio"] = fresh / inflate;
}
BENCHMARK(BM_PartsImageVs)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
