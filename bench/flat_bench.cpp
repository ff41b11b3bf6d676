// Loading a flat through the flat engine: 200 PNG images (64 x 64 to 256 x 256) and 50 layers of
// 100 keys at data version 15, from codeFlat.zpk in a temporary game folder, the cache purged
// before every load (nothing else holds the flat). The yardstick does the unavoidable work of the
// same load alone: libpng decoding the same 200 files into fresh buffers and zlib inflating the
// same timeline block. Parsing, the archive and the look-up tables should be noise beside it.
//
// Playing a flat: one frame of a flat of 100 visible graphic layers (70 images, 20 atlas sprites,
// 10 stop motions), each keyed in every frame (one in four turned): time reported, the part's
// state applied (placed again under the flat's camera), one step and the queueing. The yardstick
// is the parts-frame work for 100 CG parts (partsframe_bench.cpp: draw states, quads, queueing).
// Target: at most 1.5 x the yardstick and 0.2 ms.
//
// Emitters: one frame of an emitter layer with 500 particles alive (lifetime 60, data version 14,
// a sphere of emission, random directions with a spread, scale and turn spreads, gravity, fades),
// the layer moving: the frame evaluated again from scratch with the generator pool warm, the same
// frame reached by a step from the frame before, and reached by a seek back from the frame after.
// The yardstick is the parts-frame work for 500 CG parts (BM_PartsFrame500's work, run here).
// Target: at most 2 x the yardstick; the seek no slower than the step.
//
// Target curves: a particle flying to a target is placed, once per particle and frame, at a
// fraction of its curve's length: 256 curves of different shapes, each at its own fraction. The
// yardstick measures the same curves' lengths alone, written plainly: 1024 samples in x and y
// from weights made beforehand, then the segment lengths summed in order, one square root at a
// time. Target: at most 1 x the yardstick. Ours does all of the yardstick's work and then finds
// the point, so it meets the target only by doing the shared work better: square roots four at
// a time beside the in-order sum, which both must keep (docs/framespeed.md).
#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/zpkfactory.h"
#include "bench/headlessspriteengine.h"
#include "bench/partsframe.h"
#include "bench/xorshift.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatplayer.h"
#include "partsengine/sprites/bezier.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/llparts.h"
#include "platform/files.h"
#include "tests/cg/imagefixtures.h"
#include "tests/support/shell_fakes.h"
#include "tools/flatpack/flatpack.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

constexpr int kImages = 200;
constexpr int kLayers = 50;
constexpr int kKeys = 100;

cgfixture::SImage MakePicture(int32_t w, int32_t h, uint32_t seed) {
    cgfixture::SImage img{w, h, std::vector<cgfixture::SPixel>(static_cast<size_t>(w) * h)};
    benchdata::XorShift32 next{0x9E3779B9u ^ seed};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t n = next();
            cgfixture::SPixel& p = img.At(x, y);
            p.r = static_cast<uint8_t>(x + seed + (n & 7));
            p.g = static_cast<uint8_t>(y * 2 + ((n >> 3) & 7));
            p.b = static_cast<uint8_t>((x ^ y) + ((n >> 6) & 3));
            p.a = static_cast<uint8_t>(((x + y) & 0x3F) | 0xC0);
        }
    return img;
}

struct SFlatFiles {
    std::vector<std::vector<uint8_t>> pngs;
    std::vector<uint8_t> timelineBlock;  // int32 size + zlib stream, as in the file
    std::filesystem::path folder;
    std::unique_ptr<testing_shell::FakeHost> host;
    std::unique_ptr<partsengine::CFlatEngine> engine;

    SFlatFiles() {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        zpkfactory::CreateZPKFactory();
        std::vector<flatpack::SItem> items;
        for (int i = 0; i < kImages; ++i) {
            const int32_t w = 64 + (i * 37) % 193;
            const int32_t h = 64 + (i * 53) % 193;
            pngs.push_back(
                cgfixture::MakePNG(MakePicture(w, h, static_cast<uint32_t>(i)), {PNG_COLOR_TYPE_RGBA, 8, false}));
            items.push_back(flatpack::ImageItem("image" + std::to_string(i) + ".png", pngs.back(), i % 2, 15));
        }
        flatpack::STimeline timeline;
        for (int l = 0; l < kLayers; ++l) {
            flatpack::SLayer layer{
                "layer" + std::to_string(l), "image" + std::to_string(l) + ".png", 3, 0, kKeys, {}, {}, {}};
            for (int k = 0; k < kKeys; ++k) {
                flatpack::SGraphicKey key;
                key.x = static_cast<float>(k * 3 + l);
                key.y = static_cast<float>(k * 2);
                key.rotationZ = static_cast<float>(k);
                key.alpha = 255 - k;
                layer.frames.push_back({key});
            }
            timeline.layers.push_back(std::move(layer));
        }
        timelineBlock = flatpack::TimelineBlock(timeline, 15);
        flatpack::SHeader header;
        flatpack::SFlat flat;
        flat.chunks = {flatpack::HeaderChunk(header), flatpack::TimelineChunk(timeline),
                       flatpack::LibraryChunk(std::move(items))};

        folder = std::filesystem::temp_directory_path() / ("tamsel-flat-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string error;
        if (!zpkpack::WriteArchive((folder / "codeFlat.zpk").string(), {{"bench.flat", flatpack::WriteFlat(flat)}},
                                   zpkpack::SOptions(), &error))
            std::abort();
        std::string game;
        if (!platform::files::ToEnginePath(folder.string(), game)) std::abort();
        testing_shell::SHostSettings settings;
        settings.gameFolder = game;
        host = std::make_unique<testing_shell::FakeHost>(settings);
        host->Install();
        engine = std::make_unique<partsengine::CFlatEngine>();
        if (!engine->Initialize()) std::abort();
        // The archive is open: the other benchmarks of this program see no main system again.
        host.reset();
    }
    ~SFlatFiles() {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
};

SFlatFiles& Files() {
    static SFlatFiles files;
    return files;
}

void BM_FlatLoad(benchmark::State& state) {
    SFlatFiles& f = Files();
    for (auto _ : state) {
        // Nothing else holds the flat, so each load purges the last one and reads anew.
        partsengine::FlatDataPtr flat = f.engine->Load("bench");
        if (!flat || !flat->GetMainTimeLine()) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(flat.get());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// ---- yardstick ----

struct SPngRead {
    const uint8_t* cursor;
    size_t left;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<SPngRead*>(png_get_io_ptr(png));
    if (n > r->left) png_error(png, "short");
    std::copy(r->cursor, r->cursor + n, out);
    r->cursor += n;
    r->left -= n;
}

bool LibpngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
    SPngRead reader{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    pixels.resize(rowBytes * h);
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_FlatLoad_LibpngZlibYardstick(benchmark::State& state) {
    SFlatFiles& f = Files();
    int32_t unpacked = 0;
    std::memcpy(&unpacked, f.timelineBlock.data(), 4);
    for (auto _ : state) {
        for (const auto& png : f.pngs) {
            std::vector<uint8_t> pixels;
            if (!LibpngDecode(png, pixels)) {
                state.SkipWithError("libpng failed");
                return;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
        std::vector<uint8_t> timeline(static_cast<size_t>(unpacked));
        uLongf size = static_cast<uLongf>(unpacked);
        if (uncompress(timeline.data(), &size, f.timelineBlock.data() + 4,
                       static_cast<uLong>(f.timelineBlock.size() - 4)) != Z_OK ||
            size != static_cast<uLongf>(unpacked)) {
            state.SkipWithError("zlib failed");
            return;
        }
        benchmark::DoNotOptimize(timeline.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_FlatLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLoad_LibpngZlibYardstick)->Unit(benchmark::kMillisecond);

// ---- playing ----

constexpr int32_t kViewWidth = 1280, kViewHeight = 720;
constexpr int32_t kPlayFrames = 100;
constexpr int32_t kPlayFps = 25;  // 40 ms a frame: each reported 40 ms is exactly one frame

// The part that shows the flat: a child at (40, 30) of a parent at (100, 50).
class CBenchComponent : public partsengine::ILLPartsComponent {
public:
    bool IsTextureSuspended() override { return false; }
    uint8_t GetTextureOption() override { return 0; }
    void CollectPlacementChain(std::vector<partsengine::STransformEntry>& chain) const override {
        partsengine::STransformEntry e;
        e.x = 40, e.y = 30;
        chain.push_back(e);
        e.x = 100, e.y = 50;
        chain.push_back(e);
    }
};

partsengine::FlatDataPtr MakePlayFlat() {
    std::vector<flatpack::SItem> items;
    std::vector<std::string> shown;
    const auto picture = [](int32_t w, int32_t h, uint32_t seed) {
        return cgfixture::MakePNG(MakePicture(w, h, seed), {PNG_COLOR_TYPE_RGBA, 8, false});
    };
    for (int i = 0; i < 70; ++i) {
        const std::string name = "image" + std::to_string(i) + ".png";
        items.push_back(flatpack::ImageItem(name, picture(32 + i % 5 * 8, 32, static_cast<uint32_t>(i)), 0, 15));
        shown.push_back(name);
    }
    for (int i = 0; i < 10; ++i) {
        const std::string base = "motion" + std::to_string(i);
        for (int n = 0; n < 3; ++n) {
            const std::string name = n == 0 ? base + ".png" : base + "_0" + std::to_string(n) + ".png";
            items.push_back(flatpack::ImageItem(name, picture(32, 32, static_cast<uint32_t>(100 + i * 3 + n)), 0, 15));
        }
        items.push_back(
            flatpack::StopMotionItem("walk" + std::to_string(i), flatpack::SStopMotion{base + ".png", 2, 1}));
        shown.push_back("walk" + std::to_string(i));
    }
    flatpack::SAtlas atlas;
    atlas.image = picture(256, 96, 7);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "sprite" + std::to_string(i);
        atlas.sprites.push_back({name, i % 8 * 32, i / 8 * 32, 32, 32});
        shown.push_back(name);
    }
    flatpack::STimeline timeline;
    for (size_t l = 0; l < shown.size(); ++l) {
        flatpack::SLayer layer{"layer" + std::to_string(l), shown[l], 3, 0, kPlayFrames, {}, {}, {}};
        for (int f = 0; f < kPlayFrames; ++f) {
            flatpack::SGraphicKey key;
            key.x = static_cast<float>(l % 20 * 60 + f);
            key.y = static_cast<float>(l / 20 * 120 + f % 7);
            key.rotationZ = l % 4 == 0 ? static_cast<float>(f * 3) : 0.0f;
            key.alpha = 255 - f;
            layer.frames.push_back({key});
        }
        timeline.layers.push_back(std::move(layer));
    }
    flatpack::SScriptKey loop;
    loop.frame = kPlayFrames - 1;
    loop.value = 0;
    timeline.layers.push_back(flatpack::SLayer{"loop", "", 5, 0, kPlayFrames, {}, {}, {loop}});
    flatpack::SHeader header;
    header.fps = kPlayFps;
    header.viewWidth = kViewWidth;
    header.viewHeight = kViewHeight;
    flatpack::SFlat flat;
    flat.chunks = {flatpack::HeaderChunk(header), flatpack::LibraryChunk(std::move(items)),
                   flatpack::AtlasChunk({atlas}), flatpack::TimelineChunk(timeline)};
    const std::vector<uint8_t> bytes = flatpack::WriteFlat(flat);
    auto data = std::make_shared<partsengine::CFlatData>();
    if (!data->Read(bytes.data(), static_cast<int64_t>(bytes.size()))) return nullptr;
    return data;
}

void BM_FlatStep100(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kViewWidth, kViewHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    // The load benchmarks keep theirs for the whole run: only what is made here goes again.
    const bool hadFactory = surfacefactory::GetSurfaceFactory().IsValid();
    const bool hadDecoder = decodecg::GetDecodeCG().IsValid();
    if (!hadFactory) surfacefactory::CreateSurfaceFactory();
    if (!hadDecoder) decodecg::CreateDecodeCG();
    partsengine::CreateDefaultProjection(kViewWidth, kViewHeight);
    {
        CBenchComponent component;
        common::CInterfacePtr<partsengine::CLLParts> part(
            new partsengine::CLLParts(1, &component, nullptr, nullptr, nullptr));
        partsengine::CFlatNamePairs pairs;
        partsengine::CFlatPlayer player(part.Get(), &pairs);
        if (!player.SetData(MakePlayFlat())) {
            state.SkipWithError("flat not made");
        } else {
            const partsengine::CDrawState partState;
            player.ApplyDrawState(partState);
            player.Step();
            for (auto _ : state) {
                quabbit::ClearFrameList();
                player.AdvanceTime(1000 / kPlayFps);
                player.ApplyDrawState(partState);
                player.Step();
                player.QueueDraw();
                benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
            }
            state.counters["queued"] =
                static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
        }
    }
    partsengine::ReleaseDefaultProjection();
    if (!hadDecoder) decodecg::ReleaseDecodeCG();
    if (!hadFactory) surfacefactory::ReleaseSurfaceFactory();
}
BENCHMARK(BM_FlatStep100)->Unit(benchmark::kMicrosecond);

// The parts-frame benchmark's work (partsframe_bench.cpp) for 100 CG parts: 5 parents of 20.
void BM_FlatStep100_PartsFrame100Yardstick(benchmark::State& state) {
    constexpr int32_t kParents = 5, kChildren = 20;
    benchsupport::CHeadlessSpriteEngine headless(kViewWidth, kViewHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    benchsupport::RunPartsFrame(state, kParents, kChildren, kViewWidth, kViewHeight);
}
BENCHMARK(BM_FlatStep100_PartsFrame100Yardstick)->Unit(benchmark::kMicrosecond);

// ---- emitters ----

constexpr int32_t kEmitterLifetime = 60;
constexpr int32_t kEmitterLayerLength = 120;
constexpr int32_t kEmitterFrame = 60;  // every emission frame alive is one of frames 1 .. 60

partsengine::FlatDataPtr MakeEmitterFlat() {
    flatpack::SEmitter e;
    e.particleName = "spark.png";
    e.areaShape = 1;
    e.areaA = 0.4f;
    e.areaB = 0.1f;
    // 61 emission frames; 60 of them alive at once give 500 particles.
    e.particleTotal = 500 * (kEmitterLayerLength - kEmitterLifetime + 1) / kEmitterLifetime;
    e.lifetime = kEmitterLifetime;
    for (auto& row : e.scale) {
        row[0] = 1.0f, row[1] = 0.3f, row[2] = 0.5f, row[3] = 0.2f;
    }
    e.rotation[2][0] = 0.0f, e.rotation[2][1] = 180.0f, e.rotation[2][2] = 90.0f, e.rotation[2][3] = 180.0f;
    e.directionMode = 0;
    e.spreadAngle = 20.0f;
    e.speed = 1.0f;
    e.speedSpread = 30.0f;
    e.gravity = true;
    e.fadeInFrames = 5;
    e.fadeOutFrames = 10;
    e.seed = 12345;
    std::vector<flatpack::SItem> items;
    items.push_back(flatpack::ImageItem(
        "spark.png", cgfixture::MakePNG(MakePicture(16, 16, 3), {PNG_COLOR_TYPE_RGBA, 8, false}), 0, 14));
    items.push_back(flatpack::EmitterItem("sparks", e, 14));
    flatpack::SLayer layer{"emitter", "sparks", 3, 0, kEmitterLayerLength, {}, {}, {}};
    for (int f = 0; f < kEmitterLayerLength; ++f) {
        flatpack::SGraphicKey key;
        key.x = static_cast<float>(400 + f * 2);
        key.y = 300.0f;
        layer.frames.push_back({key});
    }
    flatpack::STimeline timeline;
    timeline.layers.push_back(std::move(layer));
    flatpack::SHeader header;
    header.version = 14;
    header.fps = kPlayFps;
    header.viewWidth = kViewWidth;
    header.viewHeight = kViewHeight;
    flatpack::SFlat flat;
    flat.chunks = {flatpack::HeaderChunk(header), flatpack::LibraryChunk(std::move(items)),
                   flatpack::TimelineChunk(timeline)};
    const std::vector<uint8_t> bytes = flatpack::WriteFlat(flat);
    auto data = std::make_shared<partsengine::CFlatData>();
    if (!data->Read(bytes.data(), static_cast<int64_t>(bytes.size()))) return nullptr;
    return data;
}

enum class EEmitterRun { kAgain, kStep, kSeek };

void RunEmitterFrame(benchmark::State& state, EEmitterRun run) {
    benchsupport::CHeadlessSpriteEngine headless(kViewWidth, kViewHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    const bool hadFactory = surfacefactory::GetSurfaceFactory().IsValid();
    const bool hadDecoder = decodecg::GetDecodeCG().IsValid();
    if (!hadFactory) surfacefactory::CreateSurfaceFactory();
    if (!hadDecoder) decodecg::CreateDecodeCG();
    partsengine::CreateDefaultProjection(kViewWidth, kViewHeight);
    {
        CBenchComponent component;
        common::CInterfacePtr<partsengine::CLLParts> part(
            new partsengine::CLLParts(1, &component, nullptr, nullptr, nullptr));
        partsengine::CFlatNamePairs pairs;
        partsengine::CFlatPlayer player(part.Get(), &pairs);
        const partsengine::CDrawState partState;
        const auto frame = [&](int32_t milliseconds) {
            quabbit::ClearFrameList();
            player.AdvanceTime(milliseconds);
            player.ApplyDrawState(partState);
            player.Step();
            player.QueueDraw();
        };
        if (!player.SetData(MakeEmitterFlat())) {
            state.SkipWithError("flat not made");
        } else {
            frame(0);
            player.Seek(kEmitterFrame);
            frame(0);
            player.Pause();
            for (auto _ : state) {
                if (run == EEmitterRun::kStep) {
                    state.PauseTiming();
                    player.Seek(kEmitterFrame - 1);
                    frame(0);
                    player.Resume();
                    state.ResumeTiming();
                    frame(1000 / kPlayFps);
                    player.Pause();
                } else if (run == EEmitterRun::kSeek) {
                    state.PauseTiming();
                    player.Seek(kEmitterFrame + 1);
                    frame(0);
                    state.ResumeTiming();
                    player.Seek(kEmitterFrame);
                    frame(0);
                } else {
                    frame(0);
                }
                benchmark::DoNotOptimize(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
            }
            state.counters["queued"] =
                static_cast<double>(quabbit::GetSpriteEngine()->m_renderer->GetFrameList().GetRecords().size());
            state.counters["frame"] = player.GetCurrentFrame();
        }
    }
    partsengine::ReleaseDefaultProjection();
    if (!hadDecoder) decodecg::ReleaseDecodeCG();
    if (!hadFactory) surfacefactory::ReleaseSurfaceFactory();
}

void BM_FlatEmitter500(benchmark::State& state) { RunEmitterFrame(state, EEmitterRun::kAgain); }
void BM_FlatEmitter500_Step(benchmark::State& state) { RunEmitterFrame(state, EEmitterRun::kStep); }
void BM_FlatEmitter500_Seek(benchmark::State& state) { RunEmitterFrame(state, EEmitterRun::kSeek); }
BENCHMARK(BM_FlatEmitter500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatEmitter500_Step)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatEmitter500_Seek)->Unit(benchmark::kMicrosecond);

// BM_PartsFrame500's work: 25 parents of 20 CG parts.
void BM_FlatEmitter500_PartsFrame500Yardstick(benchmark::State& state) {
    benchsupport::CHeadlessSpriteEngine headless(kViewWidth, kViewHeight);
    if (!headless.ready) {
        state.SkipWithError("no sprite engine");
        return;
    }
    benchsupport::RunPartsFrame(state, 25, 20, kViewWidth, kViewHeight);
}
BENCHMARK(BM_FlatEmitter500_PartsFrame500Yardstick)->Unit(benchmark::kMicrosecond);

// ---- target curves ----

struct SCurve {
    math3d::S3D p0, p1, p2;
    int32_t a;
};

const std::vector<SCurve>& Curves() {
    static const std::vector<SCurve> curves = [] {
        std::vector<SCurve> out;
        benchdata::XorShift32 next{0x2545F491u};
        const auto point = [&] {
            const auto coord = [&] { return static_cast<float>(next() % 2000u) - 1000.0f; };
            const float x = coord(), y = coord(), z = coord();
            return math3d::S3D{x, y, z};
        };
        for (int i = 0; i < 256; ++i) {
            const math3d::S3D p0 = point(), p1 = point(), p2 = point();
            out.push_back({p0, p1, p2, static_cast<int32_t>(next() % 1025u)});
        }
        return out;
    }();
    return curves;
}

void BM_FlatTargetCurve256(benchmark::State& state) {
    const std::vector<SCurve>& curves = Curves();
    for (auto _ : state)
        for (const SCurve& c : curves)
            benchmark::DoNotOptimize(partsengine::PointAtBezierLength(c.p0, c.p1, c.p2, c.a));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curves.size()));
}

struct SLengthWeights {
    std::array<float, partsengine::kBezierLengthSteps> a, b, c;
};

float SampledLength(const SCurve& curve, const SLengthWeights& w) {
    constexpr size_t kSteps = partsengine::kBezierLengthSteps;
    std::array<float, kSteps> x, y;
    for (size_t i = 0; i < kSteps; ++i) {
        x[i] = curve.p0.x * w.a[i] + curve.p1.x * w.b[i] + curve.p2.x * w.c[i];
        y[i] = curve.p0.y * w.a[i] + curve.p1.y * w.b[i] + curve.p2.y * w.c[i];
    }
    float length = 0.0f;
    for (size_t i = 1; i < kSteps; ++i) {
        const float dx = x[i] - x[i - 1], dy = y[i] - y[i - 1];
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

void BM_FlatTargetCurve256_SampledLengthYardstick(benchmark::State& state) {
    const std::vector<SCurve>& curves = Curves();
    SLengthWeights w;
    for (size_t i = 0; i < w.a.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(w.a.size()), u = 1.0f - t;
        w.a[i] = u * u, w.b[i] = 2.0f * t * u, w.c[i] = t * t;
    }
    for (auto _ : state)
        for (const SCurve& c : curves) benchmark::DoNotOptimize(SampledLength(c, w));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(curves.size()));
}
BENCHMARK(BM_FlatTargetCurve256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatTargetCurve256_SampledLengthYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace
