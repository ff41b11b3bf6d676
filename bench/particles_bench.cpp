// Particle effects, one frame of a view of 10,000 live billboards (five emitters of 2,000 with
// keyed paths, sizes and colours, two textures) on the headless engine: EarlyBuild + Build
// (simulation, collection, stable sort, 60,000 vertices of 88 bytes written into the vertex
// buffer). The floor in the same run: std::stable_sort of the same 10,000 billboards by depth,
// then their vertices written from precomputed corners.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/zpkfile.h"
#include "bench/plovgrid.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particleeffectview.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/plovexreader.h"
#include "plovengine/resource/resourcemanager.h"
#include "tests/graphengine/spritefakes.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

// Times a full frame of a particle view against a floor that only sorts and copies the same
// billboards. A single fixture, shared by both benchmarks, writes a small texture archive, builds
// the effect from generated script text and loads it into a view on a real engine object. The
// first benchmark steps the frame number and rebuilds the view each time. The second takes the
// finished billboards of one frame, shuffles them in a fixed way, then sorts them and writes their
// vertices without calling the view in its timed loop.
constexpr int kEmitters = 5;
constexpr int kPerEmitter = 2000;

// Writes one emitter as script text, where each leading star and tab is one level of nesting: one
// for the emitter's name, two for its properties. n sets the random seed and shifts the path, so
// the emitters differ, and its parity picks the texture: emitters 0, 2 and 4 use t0, 1 and 3 use
// t1. The lifetime of 100000 lies far above the highest frame timed, 900.
std::string Emitter(int n) {
    const std::string k = "*\t*\t";
    const std::string f = std::to_string(n);
    return "*\t\"" + std::to_string(n + 1) + "\"\n" + k + "個数 = " + std::to_string(kPerEmitter) + "\n" + k +
           "寿命 = [100000]\n" + k + "テクスチャ = \"t" + std::to_string(n % 2) + "\"\n" + k + "乱数の種 = " + f +
           "\n" + k + "オフセットＸ = [0, 8]\n" + k + "オフセットＹ = [0, 8]\n" + k + "オフセットＺ = [0, 8]\n" + k +
           "位置リスト (int f, int i, float x, float y, float z) {\n0, 1, " + f + ", 0, 20\n30, 1, 4, " + f +
           ", 30\n60, 1, -4, 2, 25\n}\n" + k + "サイズリスト (int f, int i, float s) {\n0, 1, 0.5\n60, 1, 2\n}\n" + k +
           "乗算カラーリスト (int f, int i, float r, float g, float b) {\n0, 1, 1, 0.5, 0.25\n60, 1, 0.25, 1, " +
           "0.5\n}\n";
}

// Owns everything a frame needs. The engine receives the addresses of window and option, so both
// must outlive it; as members they are destroyed only after the destructor body has released the
// engine. Any setup step that fails aborts the process, so no partly built scene is ever timed.
struct SFixture {
    graphdevice::CMemoryPresentTarget window;
    spritetest::NoAntiAliasOption option;
    graphengined3d11::CGraphEngine* engine = nullptr;
    std::unique_ptr<plovengine::CResourceManager> manager;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    plovengine::CPlovEXReader reader;
    std::unique_ptr<plovengine::CParticleEffect> effect;
    plovengine::CParticleEffectView view;
    plovengine::SParticleHost host;
    plovengine::SParticleCamera camera;

    SFixture() {
        // These three global services must exist before the resource manager below is given
        // pointers to them.
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        engine = new graphengined3d11::CGraphEngine({64, 64}, {64, 64}, &window, 0, &option, false);
        if (!engine->Create()) std::abort();
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_particles_bench";
        std::filesystem::create_directories(dir);
        const std::vector<zpkpack::SEntry> entries = {
            {"fx\\t0.png.qnt", plovbench::Texture(40)},
            {"fx\\t1.png.qnt", plovbench::Texture(200)},
        };
        std::string error;
        if (!zpkpack::WriteArchive((dir / "3D.zpk").string(), entries, {}, &error)) std::abort();
        mainsystem::SetGameFolder(dir.string());
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), false);
        if (!manager->Init("")) std::abort();
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        std::string text = "エミッタリスト\n";
        for (int n = 0; n < kEmitters; ++n) text += Emitter(n);
        // The script literals hold Japanese keys, and the text is converted to code page 932
        // before the reader parses it.
        if (!reader.AddFromText("fx", common::Cp932(text))) std::abort();
        effect = std::make_unique<plovengine::CParticleEffect>("fx");
        if (!effect->Load(reader.GetTree("fx"))) std::abort();
        if (!view.Load(*effect, textures.get()) || !view.PrepareDevice(engine)) std::abort();
        // Builds the first timed frame once as a check: 61 lies just past the last key at 60, and
        // all 5 * 2000 = 10000 billboards must be present.
        if (!Frame(61.0f) || view.Billboards().Billboards().size() != kEmitters * kPerEmitter) std::abort();
    }
    // Teardown runs against the order of construction: the view lets go of its textures, the cache
    // goes before the manager it refers to, and the engine is released last.
    ~SFixture() {
        view.Unload();
        textures.reset();
        manager.reset();
        if (engine) engine->Release();
    }

    // Runs the two build phases in their required order; if EarlyBuild fails, Build is not called
    // and the frame counts as failed.
    bool Frame(float frame) {
        return view.EarlyBuild(frame, effect.get(), host) &&
               view.Build(frame, false, effect.get(), host, camera, engine);
    }
};

// The first caller pays for the setup, before its timed loop; later callers get the same view, in
// whatever state the last frame left it.
SFixture& Fixture() {
    static SFixture f;
    return f;
}

void BM_ParticleViewFrame(benchmark::State& state) {
    SFixture& f = Fixture();
    float frame = 61.0f;
    for (auto _ : state) {
        if (!f.Frame(frame)) state.SkipWithError("build failed");
        // Cycles through the 840 frames from 61 to 900, so consecutive passes never build the same
        // frame.
        frame = frame >= 900.0f ? 61.0f : frame + 1.0f;
        benchmark::DoNotOptimize(f.view.Billboards().Billboards().data());
    }
    state.SetItemsProcessed(state.iterations() * kEmitters * kPerEmitter);
}
BENCHMARK(BM_ParticleViewFrame)->Unit(benchmark::kMillisecond);

// The floor: the same billboards, unsorted as the view collects them (here the sorted ones under a
// fixed permutation), sorted by depth with std::stable_sort, then six vertices each written from
// corners computed beforehand.
void BM_ParticleFloorSortAndWrite(benchmark::State& state) {
    SFixture& f = Fixture();
    struct SItem {
        float depth;
        plovengine::SParticleVertex vertices[6];
    };
    // Depth and finished vertices are copied out of the view here, so the timed loop computes no
    // corners.
    std::vector<SItem> items;
    if (!f.view.EarlyBuild(300.0f, f.effect.get(), f.host)) std::abort();
    f.view.Build(300.0f, false, f.effect.get(), f.host, f.camera, f.engine);
    for (const plovengine::CParticleBillboard* b : f.view.Billboards().Billboards()) {
        SItem item{};
        item.depth = b->GetDepth();
        const std::array<plovengine::SParticleVertex, 6> vertices = b->Vertices();
        std::copy(vertices.begin(), vertices.end(), item.vertices);
        items.push_back(item);
    }
    std::vector<uint32_t> order(items.size());
    // 7919 shares no factor with 10000, so each index appears exactly once: 0, 7919, 5838, 3757
    // and so on. Other billboard counts keep this property as long as they are not multiples of
    // 7919.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>((i * 7919) % order.size());
    std::vector<const SItem*> list(items.size());
    std::vector<plovengine::SParticleVertex> out(items.size() * 6);
    for (auto _ : state) {
        // The list is refilled in shuffled order on every pass, because the sort below leaves it
        // ordered and sorting it again would be cheaper.
        for (size_t i = 0; i < order.size(); ++i) list[i] = &items[order[i]];
        // Larger depths come first, and equal depths keep their incoming order. Only pointers
        // move, not the items with their six vertices.
        std::stable_sort(list.begin(), list.end(), [](const SItem* a, const SItem* b) { return a->depth > b->depth; });
        plovengine::SParticleVertex* v = out.data();
        for (const SItem* item : list) {
            std::copy(item->vertices, item->vertices + 6, v);
            v += 6;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the vertices written to out as observed, so the copies cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}
BENCHMARK(BM_ParticleFloorSortAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace
