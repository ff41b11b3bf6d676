// Textured, alpha-blended quads covering a 1280 x 720 target, drawn by the software device through
// the engine on one core: 256 x 256 sprites from one texture, linear sampling at texel centres,
// blend mode 1 (source alpha), at each kernel level, white and tinted. pixman's OVER of the same
// sprites onto the same frame is the yardstick (premultiplied there; its cost does not depend on it).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

// Two benchmarks composite the same pseudo-random sprite over an equal-sized frame, once through
// the engine and once through pixman. The engine run builds its whole pipeline first (graph
// service, engine, texture, shaders, constants, vertex buffer), binds it once, and times only the
// draw call over a prebuilt triangle list. The pixman run works straight on surface memory and
// issues one composite per grid cell. Both report frame pixels as items, so their rates compare
// directly.
constexpr int32_t kWidth = 1280, kHeight = 720, kSprite = 256;

// Deleter that lets unique_ptr hold reference-counted objects: it gives the reference back through
// Release() instead of calling delete.
struct Released {
    template <class T>
    void operator()(T* p) const {
        if (p) p->Release();
    }
};

#pragma pack(push, 1)
// Packed to 28 bytes with no gaps (16 position, 4 colour, 8 texture coordinates), because the
// array is handed to the vertex buffer as raw memory.
struct Vertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)

// Stores nothing: Get succeeds with 0 for every id, and Set accepts only id 0.
class NoOption : public IDXOption {
public:
    bool Set(int32_t id, int32_t) override { return id == 0; }
    bool Get(int32_t, int32_t* value) override {
        *value = 0;
        return true;
    }
};

ISurface* SpriteSurface() {
    ISurface* s = surfacefactory::NewSurface(kSprite, kSprite, true, true);
    // The fixed seed gives both benchmarks identical pixels, and with them the same mix of alphas.
    benchdata::XorShift32 next{0x2468ACEu};
    for (int32_t y = 0; y < kSprite; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < kSprite; ++x, p += 4) {
            const uint32_t v = next();
            const auto a = static_cast<uint8_t>(v >> 24);
            // Colour is scaled by alpha, so no channel exceeds it. For v = 0x80C86432 alpha is 128
            // and the stored bytes are 25, 50, 100, 128.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((v >> (8 * c)) & 0xFF) * a / 255);
            p[3] = a;
        }
    }
    return s;
}

// The grid of sprites covering the frame (the last row reaches past the bottom and is clipped).
std::vector<Vertex> SpriteGrid(const uint8_t rgba[4]) {
    std::vector<Vertex> v;
    // Five columns by three rows (y = 0, 256, 512) make 15 sprites, or 90 vertices.
    for (int32_t y = 0; y < kHeight; y += kSprite)
        for (int32_t x = 0; x < kWidth; x += kSprite) {
            // Corners lie on whole pixels and a quad is as large as the texture, so the first
            // pixel's centre, 0.5, lands on u = 0.5 / 256, a texel centre.
            const auto x0 = static_cast<float>(x), y0 = static_cast<float>(y);
            const float x1 = x0 + kSprite, y1 = y0 + kSprite;
            auto add = [&](float px, float py, float u, float t) {
                v.push_back({px, py, 0.5f, 1.0f, {rgba[0], rgba[1], rgba[2], rgba[3]}, u, t});
            };
            // Two triangles share the diagonal from top right to bottom left, and both run
            // clockwise on screen; keep the winding equal when editing.
            add(x0, y0, 0, 0);
            add(x1, y0, 1, 0);
            add(x0, y1, 0, 1);
            add(x1, y0, 1, 0);
            add(x1, y1, 1, 1);
            add(x0, y1, 0, 1);
        }
    return v;
}

// range(0): kernel level; range(1): 1 = tinted vertex colour (the modulate path), 0 = white.
void BM_EngineTexturedQuads(benchmark::State& state) {
    const auto level = static_cast<graphdevice::SimdLevel>(state.range(0));
    if (static_cast<int>(graphdevice::DetectSimdLevel()) < static_cast<int>(level)) {
        state.SkipWithError("processor lacks this level");
        return;
    }
    graph::CreateGraphImplement();
    graphdevice::CMemoryPresentTarget window;
    NoOption option;
    std::unique_ptr<graphengined3d11::CGraphEngine, Released> engine(
        new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &window, 0, &option, false));
    if (!engine->Create()) {
        state.SkipWithError("no device");
        return;
    }
    // The level is set on the device the engine made, so this has to follow Create().
    graphdevice::GetSoftDeviceControl(engine->GetDevice())->SetSimdLevel(level);
    std::unique_ptr<ISurface, Released> sprite(SpriteSurface());
    std::unique_ptr<ITexture, Released> texture(engine->CreateTexture());
    texture->CreateFromSurface(sprite.get(), false);
    // One array describes the layout to both the vertex shader and the vertex buffer, in the order
    // of Vertex's fields, so the two cannot drift apart.
    const uint32_t kinds[] = {0, 4, 6};
    common::CInterfacePtr<graphengined3d11::CVertexShader> vs(engine->CreateVertexShaderObject());
    const auto vsCode = graphdevice::ShaderBytecode(graphdevice::ShaderProgram::PixelQuadVS);
    vs->Create(vsCode.data(), static_cast<int32_t>(vsCode.size()), kinds, 3);
    common::CInterfacePtr<graphengined3d11::CPixelShader> ps(engine->CreatePixelShaderObject());
    const auto psCode = graphdevice::ShaderBytecode(graphdevice::ShaderProgram::TextureModulatePS);
    ps->Create(psCode.data(), static_cast<int32_t>(psCode.size()));
    graphengined3d11::CConstantBuffer constants;
    constants.Create(16, engine->GetDevice());
    // Scale and offset from pixels to clip space: x = 1280 gives 1280 * 2 / 1280 - 1 = 1, and y =
    // 720 gives -1, with y flipped.
    const float k[4] = {2.0f / kWidth, -2.0f / kHeight, -1.0f, 1.0f};
    constants.Update(k, engine->GetContext());
    const uint8_t white[4] = {255, 255, 255, 255}, tint[4] = {255, 200, 160, 230};
    const std::vector<Vertex> grid = SpriteGrid(state.range(1) ? tint : white);
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    vb->CreateWithData(static_cast<int32_t>(grid.size()), kinds, 3, grid.data());

    engine->ResetState();
    engine->BeginScene();
    engine->Clear(0xFF336699);
    engine->SetBlendMode(1);
    constants.BindVS(0, engine.get());
    vs->Bind();
    ps->Bind();
    texture->SetToSlot(0, 1, 0, true);
    vb->Bind();
    for (auto _ : state) {
        // The count is in triangles: 90 / 3 = 30. The frame isn't cleared between iterations, so
        // each draw blends over the last.
        vb->DrawTriangles(0, static_cast<int32_t>(grid.size() / 3));
        benchmark::ClobberMemory();
    }
    engine->EndScene();
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    // Dropped by hand, since their destructors would otherwise run only after
    // ReleaseGraphImplement().
    vs.Reset();
    ps.Reset();
    engine.reset();
    graph::ReleaseGraphImplement();
}
BENCHMARK(BM_EngineTexturedQuads)
    ->ArgNames({"level", "tinted"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_PIXMAN
void BM_PixmanTexturedQuads(benchmark::State& state) {
    std::unique_ptr<ISurface, Released> sprite(SpriteSurface());
    std::unique_ptr<ISurface, Released> frame(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    // The images wrap the surfaces' own memory without owning it, so the surfaces must outlive
    // them. On a little-endian machine this format puts alpha in byte 3, where SpriteSurface
    // writes it.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSprite, kSprite,
                                 reinterpret_cast<uint32_t*>(sprite->GetPixelAddress(0, 0)), sprite->GetStride());
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                 reinterpret_cast<uint32_t*>(frame->GetPixelAddress(0, 0)), frame->GetStride());
    for (auto _ : state) {
        // The last row is cut to 720 - 512 = 208 lines, so pixman covers the same visible pixels
        // as the engine.
        for (int32_t y = 0; y < kHeight; y += kSprite)
            for (int32_t x = 0; x < kWidth; x += kSprite)
                pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, kSprite,
                                         std::min(kSprite, kHeight - y));
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_PixmanTexturedQuads)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
