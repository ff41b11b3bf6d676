// The screen filters on one core through the graph engine and the software device: the main
// view's bicubic scale of a 1280 x 720 frame (in its 2048 x 1024 target) to a 1920 x 1080 back
// buffer, and a 5-tap two-pass blur of 1280 x 720 (across into a target, then down into the back
// buffer). pixman's separable-convolution filter doing the same work in the same run is the
// yardstick: its cubic kernel at the same scale, and a 5-tap box across, then down.
// Target: a bicubic frame in 4 ms or less.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "tools/slkpack/slkpack.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kViewW = 1280, kViewH = 720, kBackW = 1920, kBackH = 1080;

// Accepts each Set without keeping the value and answers each Get with 0 and success, so the
// engine sees the same options whatever it stores.
class NoOption : public IDXOption {
public:
    bool Set(int32_t, int32_t) override { return true; }
    bool Get(int32_t, int32_t* value) override {
        *value = 0;
        return true;
    }
};

#pragma pack(push, 1)
// Four floats, four bytes and two floats make 28 bytes without gaps. The buffer is filled straight
// from an array of these, so the member order must stay in step with kQuadKinds.
struct QuadVertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)
constexpr uint32_t kQuadKinds[] = {0, 4, 6};

// Positions are given in pixels of the target being drawn to, u and v as fractions of the source
// texture. Depth and w are fixed, and the colour is opaque white.
QuadVertex V(float x, float y, float u, float v) { return {x, y, 0.5f, 1.0f, {255, 255, 255, 255}, u, v}; }

// Smooth shapes with noise on them, opaque: a rendered frame.
std::vector<uint8_t> FramePixels(int32_t w, int32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // The fixed seed makes each call return the same pixels, so the engine and pixman filter
    // identical frames.
    benchdata::XorShift32 next{7};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            const uint32_t n = next() & 15;
            // x * 200 / w stays within 0 to 199 and the noise adds at most 15, so the sum peaks at
            // 214 and never wraps in a byte. The diagonal bands below reach 215 at most.
            p[0] = static_cast<uint8_t>((x * 200 / w) + n);
            p[1] = static_cast<uint8_t>((y * 200 / h) + n);
            p[2] = static_cast<uint8_t>(((x + y) % 64 < 32 ? 40 : 200) + n);
            p[3] = 255;
        }
    return px;
}

common::CInterfacePtr<ISurface> FrameSurface(int32_t w, int32_t h) {
    common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(w, h, true, false));
    const std::vector<uint8_t> px = FramePixels(w, h);
    // Copied a row at a time through the surface's own row addresses, so nothing here relies on
    // its rows lying w * 4 bytes apart.
    for (int32_t y = 0; y < h; ++y)
        std::copy(px.begin() + static_cast<std::ptrdiff_t>(y) * w * 4,
                  px.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 4, s->GetPixelAddress(0, y));
    return s;
}

// A game folder of its own holding our filter archive Data\Shader.slk, for the blur.
class FilterGame {
public:
    FilterGame() {
        // mkdtemp writes the final name into this array, so it must be writable. If it fails,
        // root_ stays empty, the game folder is left alone and the destructor has nothing to undo.
        char pattern[] = "/tmp/tamsel-filterbench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/Data");
        std::vector<slkpack::SEntry> entries = {{1, graphengine::NativeBytecodeForKey(1, false), 1}};
        // The keys run from 1 << 4 | 5 = 21 to 13 << 4 | 5 = 213 in steps of 16, which with key 1
        // makes 14 entries.
        for (uint32_t n = 1; n <= 13; ++n)
            entries.push_back(
                {static_cast<int32_t>(n << 4 | 5), graphengine::NativeBytecodeForKey(n << 4 | 5, true), 1});
        std::vector<uint8_t> bytes;
        slkpack::BuildArchive(entries, bytes);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can open the archive.
        std::ofstream(root_ + "/Data/Shader.slk", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The game folder is process-wide, so the old one is kept for the destructor to put back.
        saved_ = mainsystem::GameFolder();
        mainsystem::SetGameFolder(root_);
    }
    ~FilterGame() {
        if (root_.empty()) return;
        // The old folder is restored before the temporary one is deleted, so the setting never
        // names a folder that is gone. The error_code overload keeps a failed removal from
        // throwing out of the destructor.
        mainsystem::SetGameFolder(saved_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::string root_, saved_;
};

// Owns the graph implementation, the engine and the quads for one benchmark. The engine is given
// the addresses of window and option, so they live beside it and outlast its release in the
// destructor body.
struct Engine {
    Engine(int32_t viewW, int32_t viewH, int32_t backW, int32_t backH) {
        graph::CreateGraphImplement();
        engine = new graphengined3d11::CGraphEngine({viewW, viewH}, {backW, backH}, &window, 0, &option, false);
        ok = engine->Create();
        // The device is asked for only after Create succeeds. Callers must check ok before
        // drawing.
        if (ok) graphdevice::GetSoftDeviceControl(engine->GetDevice())->SetSimdLevel(graphdevice::DetectSimdLevel());
    }
    ~Engine() {
        // Teardown runs opposite to creation: the vertex buffers go before the engine that made
        // them, and the graph implementation goes last.
        quads.clear();
        engine->Release();
        graph::ReleaseGraphImplement();
    }
    // `four` must hold at least four vertices, since the count is fixed at 4. The returned pointer
    // is borrowed: quads keeps the buffer until the Engine is destroyed, and later calls leave it
    // valid.
    IVertexBuffer* Quad(const std::vector<QuadVertex>& four) {
        quads.emplace_back(engine->CreateVertexBuffer());
        quads.back()->CreateWithData(4, kQuadKinds, 3, four.data());
        return quads.back().Get();
    }

    graphdevice::CMemoryPresentTarget window;
    NoOption option;
    graphengined3d11::CGraphEngine* engine = nullptr;
    std::vector<common::CInterfacePtr<IVertexBuffer>> quads;
    bool ok = false;
};

void BM_BicubicScaleFrame(benchmark::State& state) {
    Engine e(kViewW, kViewH, kBackW, kBackH);
    if (!e.ok) return state.SkipWithError("no device");
    IGraphEngine* g = e.engine;
    // The main view's target, holding the frame at the view size.
    common::CInterfacePtr<IRenderTexture> target(g->CreateRenderTarget());
    common::CInterfacePtr<ITexture> frame(g->CreateTexture());
    if (!target->Create(2048, 1024, 1, 1, 0, 1) || !frame->CreateFromSurface(FrameSurface(kViewW, kViewH).Get(), false))
        return state.SkipWithError("no target");
    // The corners run (0,0), (w,0), (0,h), (w,h), the order in which a strip's two triangles cover
    // the whole rectangle.
    IVertexBuffer* copy = e.Quad({V(0, 0, 0, 0), V(kViewW, 0, 1, 0), V(0, kViewH, 0, 1), V(kViewW, kViewH, 1, 1)});
    // The frame fills only part of the target, so the coordinates stop at 1280 / 2048 = 0.625 and
    // 720 / 1024 = 0.703125.
    IVertexBuffer* scale = e.Quad(
        {V(0, 0, 0, 0), V(kBackW, 0, 0.625f, 0), V(0, kBackH, 0, 0.703125f), V(kBackW, kBackH, 0.625f, 0.703125f)});
    g->ResetState();
    g->BeginScene();
    // The frame is drawn into the target once, outside the timed loop. After End, the loop's draws
    // go to the back buffer.
    target->Begin();
    g->SetConvertedSpriteShader(true, false, false, false, false, 0xFFFFFFFFu);
    frame->SetToSlot(0, 0, 0, true);
    copy->Bind();
    copy->DrawStrip();
    target->End();
    for (auto _ : state) {
        // ResetShaderBuilder ends each pass, so the shader is set anew each time and its set-up
        // counts towards the frame time.
        if (!g->SetScaleShader(kViewW, kViewH, 2048, 1024)) return state.SkipWithError("scale shader");
        target->SetToSlot(0, 0, 0, true);
        scale->Bind();
        scale->DrawStrip();
        g->ResetShaderBuilder();
    }
    g->EndScene();
    // Items are output pixels, 1920 * 1080 = 2,073,600 a frame, as in the pixman benchmark, so the
    // two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kBackW * kBackH);
}
BENCHMARK(BM_BicubicScaleFrame)->Unit(benchmark::kMillisecond);

void BM_BlurTwoPass5Taps(benchmark::State& state) {
    // Must come before the Engine: the archive is then in place when the engine starts, and the
    // folder is removed only after the engine is gone.
    FilterGame game;
    Engine e(kViewW, kViewH, kViewW, kViewH);
    if (!e.ok) return state.SkipWithError("no device");
    IGraphEngine* g = e.engine;
    common::CInterfacePtr<IRenderTexture> across(g->CreateRenderTarget());
    common::CInterfacePtr<ITexture> frame(g->CreateTexture());
    if (!across->Create(kViewW, kViewH, 1, 1, 0, 1) ||
        !frame->CreateFromSurface(FrameSurface(kViewW, kViewH).Get(), false))
        return state.SkipWithError("no target");
    IVertexBuffer* quad = e.Quad({V(0, 0, 0, 0), V(kViewW, 0, 1, 0), V(0, kViewH, 0, 1), V(kViewW, kViewH, 1, 1)});
    g->ResetState();
    g->BeginScene();
    for (auto _ : state) {
        across->Begin();
        // The filters come with the game's archive; without one the blur cannot be set up.
        if (!g->SetBlurShader(0, false, 5, true, kViewW, kViewH)) return state.SkipWithError("no Data\\Shader.slk");
        frame->SetToSlot(0, 0, 0, true);
        quad->Bind();
        quad->DrawStrip();
        across->End();
        g->SetBlurShader(0, false, 5, false, kViewW, kViewH);
        across->SetToSlot(0, 0, 0, true);
        // The quad bound for the first pass is still in use; only the shader and the source
        // texture change between passes.
        quad->DrawStrip();
        g->ResetShaderBuilder();
    }
    g->EndScene();
    // Both passes count, giving 1280 * 720 * 2 = 1,843,200 pixels a frame.
    state.SetItemsProcessed(state.iterations() * kViewW * kViewH * 2);
}
BENCHMARK(BM_BlurTwoPass5Taps)->Unit(benchmark::kMillisecond);

#ifdef TAMSEL_HAVE_PIXMAN

// Drops its image reference at scope end. pixman does not own the pixel memory it is given here,
// so the vectors are declared before the images and outlive them.
struct PixmanImage {
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage() { pixman_image_unref(image); }
    pixman_image_t* image;
};

void BM_PixmanCubicScale(benchmark::State& state) {
    std::vector<uint8_t> srcPixels = FramePixels(kViewW, kViewH);
    std::vector<uint32_t> dstPixels(static_cast<size_t>(kBackW) * kBackH);
    // a8b8g8r8 names the channels from the high bits down, so on a little-endian machine the bytes
    // lie as r, g, b, a, just as FramePixels writes them. The stride is in bytes.
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8b8g8r8, kViewW, kViewH,
                                             reinterpret_cast<uint32_t*>(srcPixels.data()), kViewW * 4));
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8b8g8r8, kBackW, kBackH, dstPixels.data(), kBackW * 4));
    pixman_transform_t t;
    // pixman's transform maps destination to source, so enlarging by 1.5 takes a factor of 1280 /
    // 1920, about 0.667.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(kViewW) / kBackW),
                                pixman_double_to_fixed(static_cast<double>(kViewH) / kBackH));
    pixman_image_set_transform(src.image, &t);
    // Taps that fall outside the image repeat the nearest edge pixel instead of reading
    // transparent black.
    pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
    int n = 0;
    // Cubic reconstruction with an impulse for sampling gives plain cubic interpolation. The last
    // two arguments are phase bits: 4 bits make 16 sub-pixel positions on each axis.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(static_cast<double>(kViewW) / kBackW),
        pixman_double_to_fixed(static_cast<double>(kViewH) / kBackH), PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 4, 4);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    // pixman_image_set_filter takes its own copy of the parameters, so the allocated array can go
    // at once.
    free(params);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kBackW, kBackH);
        benchmark::DoNotOptimize(dstPixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kBackW * kBackH);
}
BENCHMARK(BM_PixmanCubicScale)->Unit(benchmark::kMillisecond);

// A separable-convolution filter of `taps` equal weights along x (or y), without phases.
std::vector<pixman_fixed_t> BoxParams(int taps, bool across) {
    // The layout is width, height, the phase bits of x and y, then the x weights and the y
    // weights. Five taps across give 5, 1, 0, 0, five weights of 65536 / 5 = 13107 and a single
    // 1.0: ten values, whose five weights sum to 65535, one step under 1.0.
    std::vector<pixman_fixed_t> p = {pixman_int_to_fixed(across ? taps : 1), pixman_int_to_fixed(across ? 1 : taps), 0,
                                     0};
    for (int i = 0; i < (across ? taps : 1); ++i) p.push_back(across ? pixman_fixed_1 / taps : pixman_fixed_1);
    for (int i = 0; i < (across ? 1 : taps); ++i) p.push_back(across ? pixman_fixed_1 : pixman_fixed_1 / taps);
    return p;
}

void BM_PixmanBlurTwoPass5Taps(benchmark::State& state) {
    std::vector<uint8_t> srcPixels = FramePixels(kViewW, kViewH);
    std::vector<uint32_t> midPixels(static_cast<size_t>(kViewW) * kViewH), dstPixels(midPixels.size());
    PixmanImage src(pixman_image_create_bits(PIXMAN_a8b8g8r8, kViewW, kViewH,
                                             reinterpret_cast<uint32_t*>(srcPixels.data()), kViewW * 4));
    PixmanImage mid(pixman_image_create_bits(PIXMAN_a8b8g8r8, kViewW, kViewH, midPixels.data(), kViewW * 4));
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8b8g8r8, kViewW, kViewH, dstPixels.data(), kViewW * 4));
    const std::vector<pixman_fixed_t> across = BoxParams(5, true), down = BoxParams(5, false);
    pixman_image_set_filter(src.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, across.data(),
                            static_cast<int>(across.size()));
    // A filter acts when its image is read as a source, so this one on mid shapes the second pass
    // only.
    pixman_image_set_filter(mid.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, down.data(), static_cast<int>(down.size()));
    pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
    pixman_image_set_repeat(mid.image, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        // The first composite must finish mid before the second reads it. PIXMAN_OP_SRC overwrites
        // without blending, so each iteration does the same work.
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, mid.image, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
        pixman_image_composite32(PIXMAN_OP_SRC, mid.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
        benchmark::DoNotOptimize(dstPixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kViewW * kViewH * 2);
}
BENCHMARK(BM_PixmanBlurTwoPass5Taps)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
