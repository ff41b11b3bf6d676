// The software device drawing through its interface: primitive kinds, clipping, perspective, and a
// golden frame, checked as a hash, that every SIMD level must reproduce.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softdevice.h"
#include "tests/graphengine/devicetarget.h"
#include "tests/graphengine/enginefixture.h"

namespace graphtest {
namespace {

using graphdevice::ShaderProgram;

#pragma pack(push, 1)
struct ClipVertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)

// A bare device with a 64 x 48 RGBA8 target and depth, the clip-space program and one pixel program.
class DeviceDraw : public ::testing::Test, protected SDeviceTarget {
protected:
    static constexpr uint32_t W = 64, H = 48;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MakeDeviceTarget(W, H, *this));
        ID3D11Device* d = device.Get();
        ID3D11DeviceContext* c = context.Get();
        D3D11_DEPTH_STENCIL_DESC dd;
        dd.DepthEnable = 0;
        ID3D11DepthStencilState* ds = nullptr;
        ASSERT_EQ(S_OK, d->CreateDepthStencilState(&dd, &ds));
        noDepth.Attach(ds);
        c->OMSetDepthStencilState(ds, 0);

        const auto vsCode = graphdevice::ShaderBytecode(ShaderProgram::ClipSpaceVS);
        ID3D11VertexShader* vs = nullptr;
        ASSERT_EQ(S_OK, d->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
        vertexShader.Attach(vs);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        };
        ID3D11InputLayout* layout = nullptr;
        ASSERT_EQ(S_OK, d->CreateInputLayout(elements, 3, vsCode.data(), vsCode.size(), &layout));
        inputLayout.Attach(layout);
        c->VSSetShader(vs, nullptr, 0);
        c->IASetInputLayout(layout);
        UsePixelProgram(ShaderProgram::ColourPS);
        Clear(0, 0, 0, 1);
    }

    void UsePixelProgram(ShaderProgram program) {
        const auto code = graphdevice::ShaderBytecode(program);
        ID3D11PixelShader* ps = nullptr;
        ASSERT_EQ(S_OK, device->CreatePixelShader(code.data(), code.size(), nullptr, &ps));
        pixelShader.Attach(ps);
        context->PSSetShader(ps, nullptr, 0);
    }

    void Clear(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        context->ClearRenderTargetView(targetView.Get(), c);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    }

    // An immutable buffer of the bytes, bound as the vertex or (16- or 32-bit) index buffer.
    ID3D11Buffer* MakeBuffer(uint32_t bind, const void* data, size_t bytes) {
        return graphtest::MakeImmutableBuffer(device.Get(), bind, data, bytes);
    }
    void SetVertices(const std::vector<ClipVertex>& v) {
        ID3D11Buffer* b = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, v.data(), v.size() * sizeof(ClipVertex));
        vertexBuffer.Attach(b);
        const uint32_t stride = sizeof(ClipVertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    }
    template <class Index>
    void SetIndices(const std::vector<Index>& v) {
        ID3D11Buffer* b = MakeBuffer(D3D11_BIND_INDEX_BUFFER, v.data(), v.size() * sizeof(Index));
        indexBuffer.Attach(b);
        context->IASetIndexBuffer(b, sizeof(Index) == 4 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
    }

    std::vector<uint8_t> Frame() { return graphtest::ReadBack(device.Get(), context.Get(), target.Get()); }
    const uint8_t* At(const std::vector<uint8_t>& f, uint32_t x, uint32_t y) { return f.data() + (y * W + x) * 4; }

    // Pixel coordinates to clip space at depth z (w = 1), or scaled by w for perspective.
    static ClipVertex V(float px, float py, float z, const uint8_t rgba[4], float u = 0, float v = 0, float w = 1) {
        return {(px / W * 2 - 1) * w, (1 - py / H * 2) * w, z * w, w, {rgba[0], rgba[1], rgba[2], rgba[3]}, u, v};
    }

    common::CInterfacePtr<ID3D11DepthStencilState> noDepth;
    common::CInterfacePtr<ID3D11VertexShader> vertexShader;
    common::CInterfacePtr<ID3D11PixelShader> pixelShader;
    common::CInterfacePtr<ID3D11InputLayout> inputLayout;
    common::CInterfacePtr<ID3D11Buffer> vertexBuffer, indexBuffer;
};

const uint8_t kRed[4] = {255, 0, 0, 255}, kGreen[4] = {0, 255, 0, 255}, kBlue[4] = {0, 0, 255, 255},
              kWhite[4] = {255, 255, 255, 255};

int32_t Count(const std::vector<uint8_t>& f, const uint8_t rgba[4]) {
    int32_t n = 0;
    for (size_t i = 0; i < f.size(); i += 4) n += std::memcmp(&f[i], rgba, 4) == 0;
    return n;
}

TEST_F(DeviceDraw, StripIndexedAndInstancedDrawTheSameRectangle) {
    // The rectangle (8, 8)-(24, 20): 16 x 12 pixels.
    const std::vector<ClipVertex> quad = {V(8, 8, 0.5f, kRed), V(24, 8, 0.5f, kRed), V(8, 20, 0.5f, kRed),
                                          V(24, 20, 0.5f, kRed)};
    SetVertices(quad);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->Draw(4, 0);
    const auto strip = Frame();
    EXPECT_EQ(16 * 12, Count(strip, kRed));

    Clear(0, 0, 0, 1);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    SetIndices(std::vector<uint16_t>{0, 1, 2, 1, 3, 2});
    context->DrawIndexed(6, 0, 0);
    EXPECT_EQ(strip, Frame());

    Clear(0, 0, 0, 1);
    SetIndices(std::vector<uint32_t>{7, 7, 0, 1, 2, 1, 3, 2});
    context->DrawIndexedInstanced(6, 3, 2, 0, 0);
    EXPECT_EQ(strip, Frame());

    // Indices past the buffer fetch nothing: no crash, and the vertex is at the origin.
    Clear(0, 0, 0, 1);
    SetIndices(std::vector<uint32_t>{0, 1, 1000000});
    context->DrawIndexed(6, 0, 0);
    // Counts far past the buffers draw what the buffers hold, without taking memory for the rest.
    SetIndices(std::vector<uint16_t>{0, 1, 2, 1, 3, 2});
    context->DrawIndexed(0xFFFFFFF0u, 0, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->DrawInstanced(0xFFFFFFFFu, 1, 0, 0);
    EXPECT_EQ(strip, Frame());
}

TEST_F(DeviceDraw, LinesDrawOnePixelPerMajorStepWithoutTheLastOne) {
    SetVertices({V(2.5f, 4.5f, 0.5f, kGreen), V(12.5f, 4.5f, 0.5f, kGreen), V(30.5f, 2.5f, 0.5f, kBlue),
                 V(30.5f, 10.5f, 0.5f, kBlue)});
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    context->Draw(4, 0);
    const auto f = Frame();
    EXPECT_EQ(10, Count(f, kGreen));
    EXPECT_EQ(8, Count(f, kBlue));
    EXPECT_EQ(255, At(f, 2, 4)[1]);
    EXPECT_EQ(0, At(f, 12, 4)[1]);
}

TEST_F(DeviceDraw, NearPlaneClipsAndFarPlaneClips) {
    // A triangle whose right part is behind the eye (z < 0): only the part with z >= 0 is drawn.
    SetVertices({V(0, 0, 0.5f, kWhite), V(64, 24, -0.5f, kWhite), V(0, 48, 0.5f, kWhite)});
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(3, 0);
    auto f = Frame();
    EXPECT_EQ(255, At(f, 10, 24)[0]);
    EXPECT_EQ(0, At(f, 40, 24)[0]);  // z < 0 there
    // w <= 0 everywhere: nothing, and no division by zero.
    Clear(0, 0, 0, 1);
    const uint8_t* c = kWhite;
    SetVertices({{0, 0, 0, 0, {c[0], c[1], c[2], c[3]}, 0, 0},
                 {1, 0, 0, -1, {c[0], c[1], c[2], c[3]}, 0, 0},
                 {0, 1, 0, 0, {c[0], c[1], c[2], c[3]}, 0, 0}});
    context->Draw(3, 0);
    EXPECT_EQ(0, Count(Frame(), kWhite));
    // Huge coordinates stay inside the guard band arithmetic.
    SetVertices({V(-1e9f, -1e9f, 0.5f, kWhite), V(1e9f, -1e9f, 0.5f, kWhite), V(0, 1e9f, 0.5f, kWhite)});
    context->Draw(3, 0);
    EXPECT_EQ(static_cast<int32_t>(W * H), Count(Frame(), kWhite));
}

TEST_F(DeviceDraw, PerspectiveCorrectAttributes) {
    // A quad whose right edge is 4 times farther (w = 4): the colour is interpolated in 1/w, so the
    // screen midpoint is far from the halfway colour.
    const uint8_t black[4] = {0, 0, 0, 255};
    SetVertices({V(0, 0, 0.5f, black, 0, 0, 1), V(64, 0, 0.5f, kWhite, 0, 0, 4), V(0, 48, 0.5f, black, 0, 0, 1),
                 V(64, 48, 0.5f, kWhite, 0, 0, 4)});
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->Draw(4, 0);
    const auto f = Frame();
    // At screen fraction s the attribute is s/w1 / ((1-s)/w0 + s/w1) with w0 = 1, w1 = 4.
    const double s = 32.5 / 64.0;
    const double t = (s / 4) / ((1 - s) + s / 4);
    EXPECT_NEAR(t * 255, At(f, 32, 24)[0], 1.0);
    EXPECT_LT(At(f, 32, 24)[0], 80);
}

TEST_F(DeviceDraw, CullModesFollowTheWinding) {
    D3D11_RASTERIZER_DESC rd;
    rd.CullMode = D3D11_CULL_BACK;
    ID3D11RasterizerState* back = nullptr;
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&rd, &back));
    common::CInterfacePtr<ID3D11RasterizerState> held(back);
    context->RSSetState(back);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Clockwise on screen: drawn; counter-clockwise: culled.
    SetVertices({V(0, 0, 0.5f, kRed), V(30, 0, 0.5f, kRed), V(0, 30, 0.5f, kRed), V(40, 0, 0.5f, kBlue),
                 V(40, 30, 0.5f, kBlue), V(60, 0, 0.5f, kBlue)});
    context->Draw(6, 0);
    const auto f = Frame();
    EXPECT_GT(Count(f, kRed), 0);
    EXPECT_EQ(0, Count(f, kBlue));
}

// Everything at once, drawn at each SIMD level: the same bytes, and the recorded hash.
// A clear to one byte value is filled in only where a draw does not copy over the whole row: every
// read and every other write must still see the clear, as if it had been filled at once (the
// oracle writes the same bytes with UpdateSubresource, which leaves nothing pending).
TEST_F(DeviceDraw, APendingClearGivesTheBytesOfTheClearWrittenAtOnce) {
    struct Step {
        float clear[4];  // a clear when draw is false
        bool draw;
        float x0, y0, x1, y1;  // the quad, in pixels
        uint8_t rgba[4];
        bool blend;  // source alpha over the target, else a copy
    };
    auto clear = [](float r, float g, float b, float a) { return Step{{r, g, b, a}, false, 0, 0, 0, 0, {}, false}; };
    auto quad = [](float x0, float y0, float x1, float y1, const uint8_t c[4], bool blend) {
        return Step{{}, true, x0, y0, x1, y1, {c[0], c[1], c[2], c[3]}, blend};
    };
    const uint8_t half[4] = {40, 200, 90, 128}, clearAlpha[4] = {10, 20, 30, 0};
    const std::vector<std::vector<Step>> cases = {
        // Nothing drawn: the read alone fills.
        {clear(1, 1, 1, 1)},
        // A whole-target copy, then a blend over part of it.
        {clear(0, 0, 0, 0), quad(0, 0, W, H, kRed, false), quad(5, 3, 40, 30, half, true)},
        // Whole rows copied, rows copied in part, a blend across both and across untouched rows.
        {clear(1, 1, 1, 1), quad(0, 0, W, 10, kGreen, false), quad(5, 10, 41, 20, kBlue, false),
         quad(0, 15, W, 30, half, true), quad(3, 33, 9, 34, clearAlpha, true)},
        // Partly off the target: clipped to whole rows, and to part of rows; an odd width, one pixel.
        {clear(0, 0, 0, 0), quad(-10, 5, W + 7, 12.5f, kBlue, false), quad(-10, 20, 30, 25, kRed, false),
         quad(W - 3, 40, W + 5, 47, kGreen, false), quad(17, 44, 18, 45, half, true)},
        // A second clear after rows were copied: the rows it leaves pending are its own.
        {clear(0, 0, 0, 0), quad(0, 0, W, 20, kRed, false), clear(1, 1, 1, 1), quad(0, 5, 30, 9, kGreen, false)},
        // A clear that is written at once replaces one still pending, and the other way round.
        {clear(0, 0, 0, 0), clear(0.2f, 0.4f, 0.6f, 1.0f), quad(0, 5, 30, 9, half, true)},
        {clear(0.2f, 0.4f, 0.6f, 1.0f), quad(0, 0, W, 4, kRed, false), clear(0, 0, 0, 0),
         quad(10, 2, 20, 8, half, true)},
    };
    D3D11_BLEND_DESC bd;
    bd.RenderTarget[0].BlendEnable = 1;
    bd.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    bd.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    ID3D11BlendState* blend = nullptr;
    ASSERT_EQ(S_OK, device->CreateBlendState(&bd, &blend));
    common::CInterfacePtr<ID3D11BlendState> blendHeld(blend);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    auto run = [&](const std::vector<Step>& steps, bool written) {
        for (const Step& s : steps) {
            if (s.draw) {
                SetVertices({V(s.x0, s.y0, 0.5f, s.rgba), V(s.x1, s.y0, 0.5f, s.rgba), V(s.x0, s.y1, 0.5f, s.rgba),
                             V(s.x1, s.y0, 0.5f, s.rgba), V(s.x1, s.y1, 0.5f, s.rgba), V(s.x0, s.y1, 0.5f, s.rgba)});
                context->OMSetBlendState(s.blend ? blend : nullptr, nullptr, 0xFFFFFFFF);
                context->Draw(6, 0);
            } else if (written) {
                std::vector<uint8_t> bytes(size_t{W} * H * 4);
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<uint8_t>(s.clear[i % 4] * 255.0f + 0.5f);
                context->UpdateSubresource(target.Get(), 0, nullptr, bytes.data(), W * 4, 0);
            } else {
                context->ClearRenderTargetView(targetView.Get(), s.clear);
            }
        }
        return Frame();
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto expected = run(cases[i], true);
        EXPECT_EQ(expected, run(cases[i], false));
    }
}

// A sprite program's plain copy of a texture (a background) is written only where the next draws
// leave it showing: every byte read back is that of the copy written at once, whatever follows it.
TEST_F(DeviceDraw, ADeferredCopyGivesTheBytesOfTheCopyWrittenAtOnce) {
    ID3D11Device* d = device.Get();
    ID3D11DeviceContext* c = context.Get();
    const auto vsCode = graphdevice::ShaderBytecode(ShaderProgram::SpriteUnitWVS);
    ID3D11VertexShader* vs = nullptr;
    ASSERT_EQ(S_OK, d->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
    common::CInterfacePtr<ID3D11VertexShader> vsHeld(vs);
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        {"TEXCOORD", 1, DXGI_FORMAT_R32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
    };
    ID3D11InputLayout* layout = nullptr;
    ASSERT_EQ(S_OK, d->CreateInputLayout(elements, 3, vsCode.data(), vsCode.size(), &layout));
    common::CInterfacePtr<ID3D11InputLayout> layoutHeld(layout);
    D3D11_SAMPLER_DESC sd;
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    ID3D11SamplerState* sampler = nullptr;
    ASSERT_EQ(S_OK, d->CreateSamplerState(&sd, &sampler));
    common::CInterfacePtr<ID3D11SamplerState> samplerHeld(sampler);
    D3D11_BLEND_DESC bd;
    bd.RenderTarget[0].BlendEnable = 1;
    bd.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    bd.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    ID3D11BlendState* alphaBlend = nullptr;
    ASSERT_EQ(S_OK, d->CreateBlendState(&bd, &alphaBlend));
    common::CInterfacePtr<ID3D11BlendState> blendHeld(alphaBlend);

    // Textures: two backgrounds of noise (alpha bytes too), a sprite with soft edges (alpha 0 at
    // its border to 255 inside), an opaque block. The first background may be rewritten or drawn
    // into while the copy of it waits.
    uint32_t seed = 7;
    auto noise = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
    auto texels = [&](uint32_t w, uint32_t h, int32_t kind) {
        std::vector<uint8_t> t(size_t{w} * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &t[(size_t{y} * w + x) * 4];
                const int32_t edge = static_cast<int32_t>(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)));
                const uint8_t a =
                    kind == 0 ? noise() : (kind == 1 ? static_cast<uint8_t>(std::min(edge * 64, 255)) : 255);
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(noise() * a / 255);
                p[3] = a;
            }
        return t;
    };
    struct Texture {
        common::CInterfacePtr<ID3D11Texture2D> texture;
        common::CInterfacePtr<ID3D11ShaderResourceView> view;
        uint32_t w, h;
    };
    auto make = [&](uint32_t w, uint32_t h, const std::vector<uint8_t>& bytes, uint32_t bind) {
        const D3D11_TEXTURE2D_DESC td = TextureDesc(w, h, DXGI_FORMAT_R8G8B8A8_UNORM, bind);
        const D3D11_SUBRESOURCE_DATA init{bytes.data(), w * 4, 0};
        Texture t{{}, {}, w, h};
        ID3D11Texture2D* tex = nullptr;
        EXPECT_EQ(S_OK, d->CreateTexture2D(&td, &init, &tex));
        t.texture.Attach(tex);
        ID3D11ShaderResourceView* srv = nullptr;
        if (tex && (bind & D3D11_BIND_SHADER_RESOURCE)) {
            EXPECT_EQ(S_OK, d->CreateShaderResourceView(tex, nullptr, &srv));
        }
        t.view.Attach(srv);
        return t;
    };
    const std::vector<uint8_t> firstBytes = texels(W, H, 0), rewritten = texels(W, H, 0);
    const Texture textures[] = {make(W, H, firstBytes, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET),
                                make(W, H, texels(W, H, 0), D3D11_BIND_SHADER_RESOURCE),
                                make(20, 14, texels(20, 14, 1), D3D11_BIND_SHADER_RESOURCE),
                                make(9, 9, texels(9, 9, 2), D3D11_BIND_SHADER_RESOURCE)};
    ID3D11RenderTargetView* elsewhereView = nullptr;
    ASSERT_EQ(S_OK, d->CreateRenderTargetView(textures[0].texture.Get(), nullptr, &elsewhereView));
    common::CInterfacePtr<ID3D11RenderTargetView> elsewhereHeld(elsewhereView);
    float constants[16] = {1, 1, 1, 1};
    ID3D11Buffer* constantBuffer = nullptr;
    D3D11_BUFFER_DESC cbd;
    cbd.ByteWidth = sizeof(constants);
    cbd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    ASSERT_EQ(S_OK, d->CreateBuffer(&cbd, nullptr, &constantBuffer));
    common::CInterfacePtr<ID3D11Buffer> constantsHeld(constantBuffer);

    // Sprite keys: 0 a texture without alpha (made opaque), 8 with alpha, 8 | 32 tinted, 8 | 4 faded.
    enum Kind { kDraw, kRead, kClear, kElsewhere, kRewrite };
    struct Step {
        Kind kind;
        int32_t texture = 0;
        float x = 0, y = 0, scale = 1;
        uint32_t key = 0;
        bool blend = false;
    };
    auto draw = [](int32_t texture, float x, float y, uint32_t key, bool blend, float scale = 1) {
        return Step{kDraw, texture, x, y, scale, key, blend};
    };
    const Step background = draw(0, 0, 0, 0, false), read{kRead}, clear{kClear}, other{kElsewhere}, rewrite{kRewrite};
    const Step sprite = draw(2, 10, 6, 8, true), block = draw(3, 20, 9, 8, true);
    const std::vector<std::vector<Step>> cases = {
        // Opaque and soft-edged sprites over it, one partly off the target.
        {background, sprite, block, draw(2, 55, 40, 8, true)},
        // Tinted and faded sprites, and one stretched (not one texel a pixel).
        {background, draw(2, 5, 5, 8 | 32, true), draw(2, 30, 8, 8 | 4, true), draw(2, 12, 20, 8, true, 2)},
        // A copy of a texture with alpha over part of a cleared target; sprites across its edge and
        // off it.
        {draw(1, -8, 4, 8, false), draw(2, 2, 1, 8, true), block, draw(3, 50, 38, 8, true)},
        // A read-back, a clear, a draw into the copied texture or that texture rewritten in between.
        {background, sprite, read, draw(2, 14, 8, 8, true)},
        {background, sprite, clear, block},
        {background, sprite, other, block},
        {background, rewrite, sprite},
        // Many narrow sprites on the same rows, then one over all of them.
        {background, draw(3, 1, 3, 8, true), draw(3, 7, 3, 8, true), draw(3, 13, 3, 8, true), draw(3, 19, 3, 8, true),
         draw(3, 25, 3, 8, true), draw(3, 31, 3, 8, true), draw(3, 37, 3, 8, true), draw(3, 43, 3, 8, true),
         draw(3, 49, 3, 8, true), draw(3, 55, 3, 8, true), draw(2, 0, 0, 8, true, 3)},
        // A second copy over the first, and a sprite across both.
        {background, draw(1, 16, 10, 0, false), draw(2, 10, 20, 8, true)},
    };
    auto run = [&](const std::vector<Step>& steps) {
        context->UpdateSubresource(textures[0].texture.Get(), 0, nullptr, firstBytes.data(), W * 4, 0);
        // Other bytes under the clear each run: a clear left pending must still be written.
        context->UpdateSubresource(target.Get(), 0, nullptr, texels(W, H, 0).data(), W * 4, 0);
        Clear(0.1f, 0.1f, 0.1f, 0.1f);
        c->VSSetShader(vs, nullptr, 0);
        c->IASetInputLayout(layout);
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        c->PSSetSamplers(0, 1, &sampler);
        std::vector<uint8_t> seen;
        for (const Step& s : steps) {
            ID3D11RenderTargetView* targetOf = s.kind == kElsewhere ? elsewhereView : targetView.Get();
            c->OMSetRenderTargets(1, &targetOf, depthView.Get());
            if (s.kind == kRead) {
                const auto frame = Frame();
                seen.insert(seen.end(), frame.begin(), frame.end());
            } else if (s.kind == kClear) {
                const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
                c->ClearRenderTargetView(targetView.Get(), grey);
            } else if (s.kind == kRewrite) {
                c->UpdateSubresource(textures[0].texture.Get(), 0, nullptr, rewritten.data(), W * 4, 0);
            } else {
                const Texture& t = textures[s.kind == kElsewhere ? 2 : s.texture];
                const uint32_t key = s.kind == kElsewhere ? 8 : s.key;
                const auto ps = graphdevice::ShaderBytecode(ShaderProgram::SpritePS, key);
                ID3D11PixelShader* shader = nullptr;
                EXPECT_EQ(S_OK, d->CreatePixelShader(ps.data(), ps.size(), nullptr, &shader));
                common::CInterfacePtr<ID3D11PixelShader> shaderHeld(shader);
                c->PSSetShader(shader, nullptr, 0);
                constants[1] = key & 32 ? 0.5f : 1.0f;
                constants[3] = key & 4 ? 0.75f : 1.0f;
                c->UpdateSubresource(constantBuffer, 0, nullptr, constants, 0, 0);
                c->PSSetConstantBuffers(0, 1, &constantBuffer);
                ID3D11ShaderResourceView* view = t.view.Get();
                c->PSSetShaderResources(0, 1, &view);
                c->OMSetBlendState(s.blend || s.kind == kElsewhere ? alphaBlend : nullptr, nullptr, 0xFFFFFFFF);
                // Pixels to clip space; texels one a pixel at scale 1.
                const float x0 = s.x, y0 = s.y, x1 = s.x + static_cast<float>(t.w) * s.scale,
                            y1 = s.y + static_cast<float>(t.h) * s.scale;
                auto vertex = [&](float px, float py, float u, float v) {
                    return std::array<float, 6>{px / W * 2 - 1, 1 - py / H * 2, 0.5f, u, v, 1.0f};
                };
                const std::array<float, 6> quad[6] = {vertex(x0, y0, 0, 0), vertex(x1, y0, 1, 0), vertex(x0, y1, 0, 1),
                                                      vertex(x1, y0, 1, 0), vertex(x1, y1, 1, 1), vertex(x0, y1, 0, 1)};
                ID3D11Buffer* b = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, quad, sizeof(quad));
                vertexBuffer.Attach(b);
                const uint32_t stride = sizeof(quad[0]), offset = 0;
                c->IASetVertexBuffers(0, 1, &b, &stride, &offset);
                c->Draw(6, 0);
            }
        }
        const auto frame = Frame();
        seen.insert(seen.end(), frame.begin(), frame.end());
        return seen;
    };
    for (const auto level :
         {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2})
        for (const int32_t threads : {1, 4}) {
            graphdevice::GetSoftDeviceControl(d)->SetSimdLevel(level);
            graphdevice::SetDrawThreads(threads);
            for (size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "case " << i << ", level " << static_cast<int32_t>(level) << ", threads " << threads);
                graphdevice::testhooks::SetDeferredCopies(false);
                const auto expected = run(cases[i]);
                graphdevice::testhooks::SetDeferredCopies(true);
                EXPECT_EQ(expected, run(cases[i]));
            }
        }
    graphdevice::SetDrawThreads(0);
}

TEST_F(DeviceDraw, TriangleSetUpIsTheScalarPathsAtEveryLevel) {
    // Clip positions that test the set-up's plane tests and projection: slivers, w near its least,
    // on and just past the guard band, through the near plane, behind the eye, without area, at
    // exact half subpixels (rounding to even), and many at random over the guard band; both
    // windings, culled and not, into colour and depth.
    D3D11_DEPTH_STENCIL_DESC dd;
    dd.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
    ID3D11DepthStencilState* ds = nullptr;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&dd, &ds));
    common::CInterfacePtr<ID3D11DepthStencilState> dsHeld(ds);
    context->OMSetDepthStencilState(ds, 0);
    auto p = [](float x, float y, float z, float w, uint8_t shade) {
        return ClipVertex{x, y, z, w, {shade, static_cast<uint8_t>(255 - shade), 90, 255}, 0, 0};
    };
    std::vector<ClipVertex> v = {
        p(-0.9f, -0.9f, 0.2f, 1, 10), p(0.95f, -0.88f, 0.3f, 1, 60), p(-0.9f, -0.89f, 0.4f, 1, 110),  // sliver
        p(-0.5f, 0.9f, 0.1f, 1, 20), p(-0.49f, -0.9f, 0.9f, 1, 80), p(-0.5f, -0.9f, 0.5f, 1, 140),    // sliver
        p(-4e-6f, -4e-6f, 1e-6f, 1e-6f, 200), p(4e-6f, 0, 1e-6f, 1e-6f, 30), p(0, 4e-6f, 0, 1e-6f, 90),
        p(-2e-6f, 3e-6f, 1e-6f, 1.5e-6f, 5), p(3e-6f, 1e-6f, 0, 1.1e-6f, 55), p(0, -4e-6f, 1e-6f, 2e-6f, 99),
        p(0, 0, 0, 0, 70), p(0.5f, -0.5f, 0.5f, 1, 140), p(-0.5f, -0.5f, 0.5f, 1, 210),  // w = 0, w < least
        p(-2e-7f, 0, 2e-7f, 5e-7f, 70), p(0.5f, 0.5f, 0.5f, 1, 140), p(-0.5f, 0.5f, 0.5f, 1, 210),
        p(-4, -1, 0.5f, 1, 40), p(4, 1, 0.5f, 1, 120), p(0.2f, 4, 0.5f, 1, 220),  // on the guard band
        p(-4.001f, -1, 0.5f, 1, 40), p(1, -4.0001f, 0.5f, 1, 120), p(0.3f, 0.9f, 0.5f, 1, 220),
        p(-0.7f, 0.1f, -0.2f, 1, 77), p(0.6f, 0.3f, 0.8f, 1, 177), p(0.1f, -0.8f, 0.4f, 1, 27),  // near plane
        p(-0.3f, 0.3f, 0.5f, -1, 66), p(0.5f, 0.2f, 0.5f, 1, 166), p(0.2f, -0.6f, 0.5f, 1, 16),  // behind the eye
        p(-0.5f, -0.5f, 0.5f, 1, 1), p(0, 0, 0.5f, 1, 2), p(0.5f, 0.5f, 0.5f, 1, 3),             // no area
        // Corners at exact half subpixels: x = k + 1 / 512 pixels.
        p(1.0f / 16384 - 0.5f, 0.25f, 0.3f, 1, 130), p(0.5f + 3.0f / 16384, -0.5f, 0.3f, 1, 30),
        p(5.0f / 16384, 0.75f, 0.3f, 1, 230)};
    uint32_t s = 29;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;  // [-1, 1)
    };
    for (int32_t i = 0; i < 600; ++i) {
        // Every other triangle at w = 1: without perspective, where flat colours are taken whole.
        const float w = i / 3 % 2 == 0 ? 1.0f : i % 9 == 0 ? 1e-6f * (1.5f + next()) : 0.5f + 2.0f * std::fabs(next());
        const float spread = i % 5 == 0 ? 4.2f : 1.2f;
        ClipVertex c = p(next() * spread * w, next() * spread * w, (0.5f + 0.55f * next()) * w, w, 0);
        // One colour channel varying over the triangle, the others flat: a varying taken as flat
        // when it is not shows.
        c.rgba[0] = c.rgba[1] = c.rgba[2] = 90;
        c.rgba[i / 3 % 3] = static_cast<uint8_t>(i * 37);
        v.push_back(c);
    }
    auto render = [&](graphdevice::SimdLevel level, const D3D11_VIEWPORT& vp) {
        graphdevice::GetSoftDeviceControl(device.Get())->SetSimdLevel(level);
        context->RSSetViewports(1, &vp);
        Clear(0.1f, 0.2f, 0.3f, 1.0f);
        SetVertices(v);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        for (D3D11_CULL_MODE cull : {D3D11_CULL_NONE, D3D11_CULL_BACK, D3D11_CULL_FRONT}) {
            D3D11_RASTERIZER_DESC rd;
            rd.CullMode = cull;
            ID3D11RasterizerState* rs = nullptr;
            EXPECT_EQ(S_OK, device->CreateRasterizerState(&rd, &rs));
            common::CInterfacePtr<ID3D11RasterizerState> rsHeld(rs);
            context->RSSetState(rs);
            context->Draw(static_cast<uint32_t>(v.size()), 0);
        }
        std::vector<uint8_t> bytes = Frame();
        const std::vector<uint8_t> depthBytes = ReadBack(device.Get(), context.Get(), depth.Get());
        bytes.insert(bytes.end(), depthBytes.begin(), depthBytes.end());
        return bytes;
    };
    D3D11_VIEWPORT whole{};
    whole.Width = W;
    whole.Height = H;
    whole.MaxDepth = 1.0f;
    // Shifted by a fraction of a subpixel, and one so wide that the guard band's corners are past
    // 32-bit fixed point (the scalar projection there).
    D3D11_VIEWPORT shifted = whole, wide = whole;
    shifted.TopLeftX = 0.3f / 256;
    shifted.TopLeftY = -1.7f / 256;
    shifted.MinDepth = 0.25f;
    wide.Width = 4e7f;
    wide.TopLeftX = -2e7f + W / 2;
    for (const D3D11_VIEWPORT& vp : {whole, shifted, wide}) {
        SCOPED_TRACE(vp.Width);
        const std::vector<uint8_t> scalar = render(graphdevice::SimdLevel::Scalar, vp);
        int32_t drawn = 0;  // every vertex has blue 90, the clear colour has not
        for (size_t i = 0; i < W * H * 4; i += 4) drawn += scalar[i + 2] == 90;
        EXPECT_GT(drawn, static_cast<int32_t>(W * H / 4));
        EXPECT_TRUE(scalar == render(graphdevice::SimdLevel::SSE2, vp));
        EXPECT_TRUE(scalar == render(graphdevice::SimdLevel::AVX2, vp));
    }
}

TEST_F(DeviceDraw, GoldenSceneIsTheSameAtEveryLevel) {
    // A 32 x 32 texture with mips: a gradient with alpha.
    D3D11_TEXTURE2D_DESC td;
    td.Width = td.Height = 32;
    td.MipLevels = 6;
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    td.Usage = D3D11_USAGE_IMMUTABLE;
    td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    std::vector<std::vector<uint8_t>> levels;
    D3D11_SUBRESOURCE_DATA init[6];
    for (uint32_t l = 0; l < 6; ++l) {
        const uint32_t s = 32 >> l;
        levels.emplace_back(s * s * 4);
        for (uint32_t i = 0; i < s * s; ++i) {
            levels[l][i * 4 + 0] = static_cast<uint8_t>((i % s) * 255 / s);
            levels[l][i * 4 + 1] = static_cast<uint8_t>((i / s) * 255 / s);
            levels[l][i * 4 + 2] = static_cast<uint8_t>(l * 40);
            levels[l][i * 4 + 3] = static_cast<uint8_t>(96 + (i * 7) % 160);
        }
        init[l] = {levels[l].data(), s * 4, 0};
    }
    ID3D11Texture2D* tex = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, init, &tex));
    common::CInterfacePtr<ID3D11Texture2D> texHeld(tex);
    ID3D11ShaderResourceView* srv = nullptr;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(tex, nullptr, &srv));
    common::CInterfacePtr<ID3D11ShaderResourceView> srvHeld(srv);
    context->PSSetShaderResources(0, 1, &srv);

    auto drawScene = [&](D3D11_FILTER filter, int32_t mode) {
        D3D11_SAMPLER_DESC sd;
        sd.Filter = filter;
        sd.AddressU = sd.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
        ID3D11SamplerState* sampler = nullptr;
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sd, &sampler));
        common::CInterfacePtr<ID3D11SamplerState> samplerHeld(sampler);
        context->PSSetSamplers(0, 1, &sampler);
        D3D11_BLEND_DESC bd;
        const D3D11_BLEND src[] = {D3D11_BLEND_ONE,          D3D11_BLEND_SRC_ALPHA,      D3D11_BLEND_ONE,
                                   D3D11_BLEND_SRC_ALPHA,    D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ZERO,
                                   D3D11_BLEND_INV_SRC_ALPHA};
        const D3D11_BLEND dst[] = {D3D11_BLEND_ZERO, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_ONE,
                                   D3D11_BLEND_ONE,  D3D11_BLEND_SRC_COLOR,     D3D11_BLEND_ZERO};
        bd.RenderTarget[0].BlendEnable = mode != 0;
        bd.RenderTarget[0].SrcBlend = src[mode];
        bd.RenderTarget[0].DestBlend = dst[mode];
        ID3D11BlendState* blend = nullptr;
        ASSERT_EQ(S_OK, device->CreateBlendState(&bd, &blend));
        common::CInterfacePtr<ID3D11BlendState> blendHeld(blend);
        context->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
        const uint8_t tint[4] = {255, 220, 180, 255};
        std::vector<ClipVertex> v = {
            // 1:1 texel rows (the row fast path), then stretched, rotated and perspective quads.
            V(3, 2, 0.5f, kWhite, 0, 0),        V(35, 2, 0.5f, kWhite, 1, 0),        V(3, 34, 0.5f, kWhite, 0, 1),
            V(35, 2, 0.5f, kWhite, 1, 0),       V(35, 34, 0.5f, kWhite, 1, 1),       V(3, 34, 0.5f, kWhite, 0, 1),
            V(30, 10, 0.3f, tint, -0.3f, 0.1f), V(63, 0, 0.3f, kWhite, 2.2f, -0.2f), V(40, 47, 0.3f, kRed, 0.4f, 3.1f),
            V(0, 40, 0.2f, kGreen, 0, 0, 1),    V(50, 30, 0.2f, kBlue, 3, 0, 3),     V(10, 47, 0.2f, kWhite, 0, 2, 2),
        };
        SetVertices(v);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->Draw(static_cast<uint32_t>(v.size()), 0);
    };
    auto render = [&](graphdevice::SimdLevel level) {
        graphdevice::GetSoftDeviceControl(device.Get())->SetSimdLevel(level);
        Clear(0.2f, 0.4f, 0.6f, 1.0f);
        UsePixelProgram(ShaderProgram::TextureModulatePS);
        for (int32_t mode = 0; mode < 7; ++mode)
            drawScene(mode % 2 ? D3D11_FILTER_MIN_MAG_MIP_POINT : D3D11_FILTER_ANISOTROPIC, mode);
        return Frame();
    };
    const auto scalar = render(graphdevice::SimdLevel::Scalar);
    EXPECT_EQ(scalar, render(graphdevice::SimdLevel::SSE2));
    EXPECT_EQ(scalar, render(graphdevice::SimdLevel::AVX2));
    // Recorded from this renderer; a change that moves it must say why in its commit.
    EXPECT_EQ(15982195562182829384ull, Fnv1a(scalar)) << std::hex << Fnv1a(scalar);
}

}  // namespace
}  // namespace graphtest
