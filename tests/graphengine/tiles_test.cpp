// Drawing in screen tiles on several threads gives the bytes of one thread: overlapping triangles
// with depth and blending, a switch to off-screen targets (RGBA8 and two-channel float) whose
// results are drawn back, at every thread count and SIMD level.
#include "graphengine/device/tiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softdevice.h"
#include "graphengine/device/softimpl.h"
#include "tests/graphengine/devicetarget.h"
#include "tests/graphengine/keptframe.h"

namespace graphtest {
namespace {

using graphdevice::ShaderProgram;

#pragma pack(push, 1)
struct TileVertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)

// Large enough that a draw is cut into bands for the threads.
constexpr uint32_t W = 256, H = 192;

class TileDraw : public ::testing::Test, protected SDeviceTarget {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MakeDeviceTarget(W, H, *this));
        const auto vsCode = graphdevice::ShaderBytecode(ShaderProgram::ClipSpaceVS);
        ID3D11VertexShader* vs = nullptr;
        ASSERT_EQ(S_OK, device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
        Hold(vs);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        };
        ID3D11InputLayout* layout = nullptr;
        ASSERT_EQ(S_OK, device->CreateInputLayout(elements, 3, vsCode.data(), vsCode.size(), &layout));
        Hold(layout);
        context->VSSetShader(vs, nullptr, 0);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        D3D11_SAMPLER_DESC sd;
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sd.AddressU = sd.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
        ID3D11SamplerState* sampler = nullptr;
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sd, &sampler));
        Hold(sampler);
        context->PSSetSamplers(0, 1, &sampler);
    }
    void TearDown() override {
        graphdevice::SetDrawThreads(0);
        graphdevice::testhooks::SetKeptDraws(true);
        graphdevice::testhooks::SetKeptTriangles(0);
    }

    template <class T>
    T* Hold(T* object) {
        m_held.emplace_back(object);
        return object;
    }

    void UsePixelProgram(ShaderProgram program) {
        const auto code = graphdevice::ShaderBytecode(program);
        ID3D11PixelShader* ps = nullptr;
        ASSERT_EQ(S_OK, device->CreatePixelShader(code.data(), code.size(), nullptr, &ps));
        context->PSSetShader(Hold(ps), nullptr, 0);
    }
    void SetBlend(bool on) {
        D3D11_BLEND_DESC bd;
        bd.RenderTarget[0].BlendEnable = on;
        bd.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
        bd.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
        ID3D11BlendState* blend = nullptr;
        ASSERT_EQ(S_OK, device->CreateBlendState(&bd, &blend));
        context->OMSetBlendState(Hold(blend), nullptr, 0xFFFFFFFF);
    }
    // The depth test's function of the next SetDepth.
    D3D11_COMPARISON_FUNC depthFunc = D3D11_COMPARISON_LESS_EQUAL;
    void SetDepth(bool on) {
        D3D11_DEPTH_STENCIL_DESC dd;
        dd.DepthEnable = on;
        dd.DepthFunc = depthFunc;
        ID3D11DepthStencilState* ds = nullptr;
        ASSERT_EQ(S_OK, device->CreateDepthStencilState(&dd, &ds));
        context->OMSetDepthStencilState(Hold(ds), 0);
    }
    void Draw(const std::vector<TileVertex>& v) {
        D3D11_BUFFER_DESC bd;
        bd.ByteWidth = static_cast<uint32_t>(v.size() * sizeof(TileVertex));
        bd.Usage = D3D11_USAGE_IMMUTABLE;
        bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        D3D11_SUBRESOURCE_DATA init;
        init.pSysMem = v.data();
        ID3D11Buffer* b = nullptr;
        ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, &b));
        const uint32_t stride = sizeof(TileVertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        Hold(b);
        context->Draw(static_cast<uint32_t>(v.size()), 0);
    }
    // A target of the format with its shader view; its viewport becomes the current one.
    ID3D11ShaderResourceView* BindTarget(DXGI_FORMAT format, uint32_t w, uint32_t h) {
        const D3D11_TEXTURE2D_DESC td =
            TextureDesc(w, h, format, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
        ID3D11Texture2D* t = nullptr;
        EXPECT_EQ(S_OK, device->CreateTexture2D(&td, nullptr, &t));
        Hold(t);
        ID3D11RenderTargetView* rtv = nullptr;
        EXPECT_EQ(S_OK, device->CreateRenderTargetView(t, nullptr, &rtv));
        ID3D11ShaderResourceView* srv = nullptr;
        EXPECT_EQ(S_OK, device->CreateShaderResourceView(t, nullptr, &srv));
        const float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        context->ClearRenderTargetView(Hold(rtv), clear);
        context->OMSetRenderTargets(1, &rtv, nullptr);
        SetViewport(w, h);
        return Hold(srv);
    }
    void SetViewport(uint32_t w, uint32_t h) {
        D3D11_VIEWPORT vp;
        vp.Width = static_cast<float>(w);
        vp.Height = static_cast<float>(h);
        vp.MaxDepth = 1.0f;
        context->RSSetViewports(1, &vp);
    }

    // Triangles all over the view, overlapping, at depths and colours of a fixed sequence.
    static std::vector<TileVertex> Scatter(uint32_t seed, int32_t count) {
        uint32_t s = seed;
        auto next = [&] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        std::vector<TileVertex> v;
        for (int32_t i = 0; i < count * 3; ++i) {
            const auto c = static_cast<uint8_t>(next() * 255.0f);
            v.push_back(
                {next() * 2.4f - 1.2f,
                 next() * 2.4f - 1.2f,
                 next(),
                 1.0f,
                 {c, static_cast<uint8_t>(255 - c), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(64 + c / 2)},
                 next() * 3.0f,
                 next() * 3.0f});
        }
        return v;
    }
    static std::vector<TileVertex> Quad(float x0, float y0, float x1, float y1, float z) {
        const uint8_t white[4] = {255, 255, 255, 200};
        auto p = [&](float x, float y, float u, float v) {
            return TileVertex{x, y, z, 1.0f, {white[0], white[1], white[2], white[3]}, u, v};
        };
        return {p(x0, y0, 0, 1), p(x1, y0, 1, 1), p(x0, y1, 0, 0), p(x1, y0, 1, 1), p(x1, y1, 1, 0), p(x0, y1, 0, 0)};
    }

    std::vector<uint8_t> Render(int32_t threads, graphdevice::SimdLevel level) {
        graphdevice::SetDrawThreads(threads);
        graphdevice::GetSoftDeviceControl(device.Get())->SetSimdLevel(level);
        // Off-screen first: coloured triangles into RGBA8, then the same into a two-channel float target.
        ID3D11ShaderResourceView* colour = BindTarget(DXGI_FORMAT_R8G8B8A8_UNORM, 160, 120);
        UsePixelProgram(ShaderProgram::ColourPS);
        SetDepth(false);
        SetBlend(true);
        Draw(Scatter(7, 60));
        ID3D11ShaderResourceView* floats = BindTarget(DXGI_FORMAT_R16G16_FLOAT, 200, 100);
        SetBlend(false);
        Draw(Scatter(8, 40));
        SetBlend(true);
        Draw(Scatter(9, 40));
        // The frame: depth-tested overlapping triangles, then the two targets drawn as textures.
        ID3D11RenderTargetView* rtv = targetView.Get();
        context->OMSetRenderTargets(1, &rtv, depthView.Get());
        SetViewport(W, H);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        context->ClearRenderTargetView(rtv, clear);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        SetDepth(true);
        SetBlend(false);
        Draw(Scatter(10, 150));
        SetBlend(true);
        Draw(Scatter(11, 150));
        UsePixelProgram(ShaderProgram::TextureModulatePS);
        context->PSSetShaderResources(0, 1, &colour);
        Draw(Quad(-0.9f, -0.8f, 0.5f, 0.9f, 0.4f));
        context->PSSetShaderResources(0, 1, &floats);
        Draw(Quad(-0.2f, -1.0f, 1.0f, 0.3f, 0.45f));
        ID3D11ShaderResourceView* none = nullptr;
        context->PSSetShaderResources(0, 1, &none);
        return ReadBack(target.Get());
    }

    // The target's bytes, read through a staging copy.
    std::vector<uint8_t> ReadBack(ID3D11Texture2D* texture) {
        return graphtest::ReadBack(device.Get(), context.Get(), texture);
    }
    ID3D11Texture2D* MakeTexture(uint32_t w, uint32_t h, uint32_t bind, uint8_t seed) {
        std::vector<uint8_t> texels(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 37 + seed);
        const D3D11_TEXTURE2D_DESC td = TextureDesc(w, h, DXGI_FORMAT_R8G8B8A8_UNORM, bind);
        D3D11_SUBRESOURCE_DATA init;
        init.pSysMem = texels.data();
        init.SysMemPitch = w * 4;
        ID3D11Texture2D* t = nullptr;
        EXPECT_EQ(S_OK, device->CreateTexture2D(&td, &init, &t));
        return t;
    }
    ID3D11ShaderResourceView* ViewOf(ID3D11Texture2D* t) {
        ID3D11ShaderResourceView* srv = nullptr;
        EXPECT_EQ(S_OK, device->CreateShaderResourceView(t, nullptr, &srv));
        return srv;
    }

    std::vector<common::CInterfacePtr<IInterface>> m_held;
};

// Indexed vertices are shaded once per index within a range and copied where the index comes back:
// an indexed draw (indices repeating, some equal modulo the copy table's size, some past the
// buffer) draws the bytes of the same vertices listed out one by one.
TEST_F(TileDraw, AnIndexedDrawDrawsTheBytesOfItsVerticesListedOut) {
    const std::vector<TileVertex> pool = Scatter(31, 200);  // 600 vertices
    std::vector<uint32_t> indices;
    uint32_t s = 5;
    for (int32_t i = 0; i < 3 * 900; ++i) {
        s = s * 1664525u + 1013904223u;
        const uint32_t pick = (s >> 8) % 40;
        // Mostly a few nearby vertices (repeats), some 512 apart, a few past the buffer's end.
        indices.push_back(pick < 36 ? (static_cast<uint32_t>(i) / 6 + pick) % 88 : (pick < 39 ? 512 + pick : 700));
    }
    std::vector<TileVertex> listed;
    for (uint32_t index : indices) listed.push_back(index < pool.size() ? pool[index] : TileVertex{});
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = static_cast<uint32_t>(indices.size() * 4);
    bd.Usage = D3D11_USAGE_IMMUTABLE;
    bd.BindFlags = D3D11_BIND_INDEX_BUFFER;
    D3D11_SUBRESOURCE_DATA init;
    init.pSysMem = indices.data();
    ID3D11Buffer* ib = nullptr;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, &ib));
    Hold(ib);
    bd.ByteWidth = static_cast<uint32_t>(pool.size() * sizeof(TileVertex));
    bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    init.pSysMem = pool.data();
    ID3D11Buffer* vb = nullptr;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, &vb));
    Hold(vb);
    UsePixelProgram(ShaderProgram::ColourPS);
    SetDepth(true);
    SetBlend(true);
    auto render = [&](bool indexed) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        context->ClearRenderTargetView(targetView.Get(), black);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        if (indexed) {
            const uint32_t stride = sizeof(TileVertex), offset = 0;
            context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
            context->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
            context->DrawIndexed(static_cast<uint32_t>(indices.size()), 0, 0);
        } else {
            Draw(listed);
        }
        return ReadBack(target.Get());
    };
    for (int32_t threads : {1, 4}) {
        graphdevice::SetDrawThreads(threads);
        const std::vector<uint8_t> listedBytes = render(false);
        EXPECT_TRUE(listedBytes == render(true)) << threads << " threads";
    }
}

// A draw of more primitives than a piece (a quarter of the kept budget, in whole chunks) is set up
// and drawn, or kept, a piece at a time. A grid of quads whose halves straddle the pieces' ends and
// blended triangles over it, as a list, an indexed list, an instanced list, a strip and lines, give
// the bytes of each drawn whole, on one thread and on four, kept or not.
TEST_F(TileDraw, ADrawInPiecesGivesTheBytesOfTheDrawWhole) {
    // One triangle, then 40 x 20 quads (1,601 triangles): a quad's halves are triangles 2k + 1 and
    // 2k + 2, so every piece's end falls between them.
    std::vector<TileVertex> grid = Scatter(41, 1);
    for (int32_t j = 0; j < 20; ++j)
        for (int32_t i = 0; i < 40; ++i) {
            const float x0 = -1.1f + 0.055f * static_cast<float>(i), x1 = x0 + 0.055f;
            const float y0 = -1.1f + 0.11f * static_cast<float>(j), y1 = y0 + 0.11f;
            const float z = 0.3f + 0.05f * static_cast<float>((i * 3 + j) % 7);
            auto corner = [&](float x, float y) {
                const auto c = static_cast<uint8_t>(128.0f + 100.0f * x);
                return TileVertex{x, y, z, 1.0f, {c, static_cast<uint8_t>(255 - c), static_cast<uint8_t>(i * 13), 200},
                                  x, y};
            };
            for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y0},
                                       std::pair{x1, y1}, std::pair{x0, y1}})
                grid.push_back(corner(x, y));
        }
    std::vector<uint32_t> indices(grid.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = static_cast<uint32_t>(indices.size() * 4);
    bd.Usage = D3D11_USAGE_IMMUTABLE;
    bd.BindFlags = D3D11_BIND_INDEX_BUFFER;
    D3D11_SUBRESOURCE_DATA init;
    init.pSysMem = indices.data();
    ID3D11Buffer* ib = nullptr;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, &ib));
    Hold(ib);
    const std::vector<TileVertex> strip = Scatter(42, 400), lines = Scatter(43, 400), over = Scatter(44, 700);
    UsePixelProgram(ShaderProgram::ColourPS);
    SetDepth(true);
    SetBlend(true);
    auto render = [&] {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        context->ClearRenderTargetView(targetView.Get(), black);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        Draw(grid);
        context->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
        context->DrawIndexed(static_cast<uint32_t>(indices.size()), 0, 0);
        context->DrawInstanced(static_cast<uint32_t>(grid.size()), 2, 0, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        Draw(strip);  // 1,198 triangles
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
        Draw(lines);  // 600 lines
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        Draw(over);
        return ReadBack(target.Get());
    };
    graphdevice::SetDrawThreads(1);
    const std::vector<uint8_t> whole = render();
    int32_t black = 0;
    for (size_t i = 0; i < whole.size(); i += 4) black += whole[i] == 0 && whole[i + 1] == 0 && whole[i + 2] == 0;
    EXPECT_LT(black, static_cast<int32_t>(W * H / 10));
    // Pieces of 256 and of 1,024 primitives.
    for (size_t budget : {100, 4096}) {
        graphdevice::testhooks::SetKeptTriangles(budget);
        for (int32_t threads : {1, 4})
            for (bool kept : {false, true}) {
                graphdevice::SetDrawThreads(threads);
                graphdevice::testhooks::SetKeptDraws(kept);
                EXPECT_TRUE(whole == render()) << threads << " threads, kept " << kept << ", budget " << budget;
            }
    }
}

// Between the draws of a scene, something that reads or writes what the draws before it wrote or
// read: drawn with draws kept to be drawn together, every byte is the one of drawing each at once.
enum class Between {
    SampleOwnTarget,   // the target being drawn is also sampled
    CopyOut,           // the target is copied elsewhere, then drawn on
    CopyIn,            // another texture is copied over the target
    ClearTarget,       // the target is cleared, then drawn on
    ClearDepth,        // depth is cleared between depth-tested draws
    UpdateSampled,     // a sampled texture is replaced
    MapConstants,      // the pixel constants are written anew for each draw
    MapVertices,       // the vertex buffer is written anew for each draw
    ReleaseSampled,    // a sampled texture's last reference goes
    MapStagingTarget,  // a read-back between draws
    Viewports,         // draws into the target through viewports of other rows
};

class KeptDraws : public TileDraw, public ::testing::WithParamInterface<Between> {
protected:
    std::vector<uint8_t> RenderCase(int32_t threads, bool kept) {
        graphdevice::SetDrawThreads(threads);
        graphdevice::testhooks::SetKeptDraws(kept);
        const Between c = GetParam();
        std::vector<uint8_t> out;
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        context->ClearRenderTargetView(targetView.Get(), black);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        ID3D11Texture2D* side = Hold(MakeTexture(160, 120, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 3));
        ID3D11RenderTargetView* sideTarget = nullptr;
        EXPECT_EQ(S_OK, device->CreateRenderTargetView(side, nullptr, &sideTarget));
        Hold(sideTarget);
        ID3D11ShaderResourceView* sideView = Hold(ViewOf(side));
        ID3D11Texture2D* other = Hold(MakeTexture(160, 120, D3D11_BIND_SHADER_RESOURCE, 9));
        ID3D11ShaderResourceView* otherView = Hold(ViewOf(other));
        context->OMSetRenderTargets(1, &sideTarget, nullptr);
        SetViewport(160, 120);
        SetDepth(false);
        SetBlend(true);
        UsePixelProgram(ShaderProgram::ColourPS);
        Draw(Scatter(21, 80));
        switch (c) {
        case Between::SampleOwnTarget: {
            // The top left quarter from texels of the bottom right one: no band reads a texel
            // this draw writes, so the bytes do not depend on the order of the bands.
            std::vector<TileVertex> q = Quad(-1.0f, 0.1f, -0.1f, 1.0f, 0.5f);
            for (TileVertex& v : q) {
                v.u = 0.6f + 0.35f * v.u;
                v.v = 0.6f + 0.35f * v.v;
            }
            UsePixelProgram(ShaderProgram::TextureModulatePS);
            context->PSSetShaderResources(0, 1, &sideView);
            Draw(q);
            break;
        }
        case Between::CopyOut:
            context->CopyResource(other, side);
            Draw(Scatter(22, 40));
            break;
        case Between::CopyIn:
            context->CopyResource(side, other);
            Draw(Scatter(22, 40));
            break;
        case Between::ClearTarget: {
            const float clear[4] = {0.9f, 0.5f, 0.1f, 1.0f};
            context->ClearRenderTargetView(sideTarget, clear);
            Draw(Scatter(22, 40));
            break;
        }
        case Between::ClearDepth: {
            ID3D11RenderTargetView* rtv = targetView.Get();
            context->OMSetRenderTargets(1, &rtv, depthView.Get());
            SetViewport(W, H);
            context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
            SetDepth(true);
            Draw(Scatter(23, 60));
            context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 0.5f, 0);
            Draw(Scatter(24, 60));
            context->OMSetRenderTargets(1, &sideTarget, nullptr);
            SetViewport(160, 120);
            SetDepth(false);
            break;
        }
        case Between::UpdateSampled: {
            ID3D11Texture2D* t = Hold(MakeTexture(16, 16, D3D11_BIND_SHADER_RESOURCE, 40));
            ID3D11ShaderResourceView* view = Hold(ViewOf(t));
            UsePixelProgram(ShaderProgram::TextureModulatePS);
            context->PSSetShaderResources(0, 1, &view);
            Draw(Quad(-0.9f, -0.9f, 0.2f, 0.3f, 0.5f));
            std::vector<uint8_t> texels(16 * 16 * 4, 0xC8);
            context->UpdateSubresource(t, 0, nullptr, texels.data(), 16 * 4, 0);
            Draw(Quad(-0.1f, -0.2f, 0.9f, 0.9f, 0.5f));
            break;
        }
        case Between::MapConstants:
        case Between::MapVertices: {
            D3D11_BUFFER_DESC bd;
            bd.ByteWidth = c == Between::MapConstants ? 16 : 6 * sizeof(TileVertex);
            bd.Usage = D3D11_USAGE_DYNAMIC;
            bd.BindFlags = c == Between::MapConstants ? D3D11_BIND_CONSTANT_BUFFER : D3D11_BIND_VERTEX_BUFFER;
            bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
            ID3D11Buffer* b = nullptr;
            EXPECT_EQ(S_OK, device->CreateBuffer(&bd, nullptr, &b));
            Hold(b);
            if (c == Between::MapConstants) {
                UsePixelProgram(ShaderProgram::ConstantColourPS);
                context->PSSetConstantBuffers(0, 1, &b);
            }
            for (int32_t i = 0; i < 4; ++i) {
                D3D11_MAPPED_SUBRESOURCE m;
                EXPECT_EQ(S_OK, context->Map(b, 0, D3D11_MAP_WRITE_DISCARD, 0, &m));
                if (c == Between::MapConstants) {
                    const float colour[4] = {0.2f * static_cast<float>(i), 0.5f, 1.0f - 0.2f * static_cast<float>(i),
                                             0.5f};
                    std::memcpy(m.pData, colour, sizeof(colour));
                    context->Unmap(b, 0);
                    Draw(Quad(-0.9f + 0.3f * static_cast<float>(i), -0.8f, 0.1f + 0.3f * static_cast<float>(i), 0.7f,
                              0.5f));
                } else {
                    const std::vector<TileVertex> q =
                        Quad(-0.9f + 0.3f * static_cast<float>(i), -0.8f, 0.1f + 0.3f * static_cast<float>(i),
                             0.7f - 0.2f * static_cast<float>(i), 0.5f);
                    std::memcpy(m.pData, q.data(), q.size() * sizeof(TileVertex));
                    context->Unmap(b, 0);
                    const uint32_t stride = sizeof(TileVertex), offset = 0;
                    context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
                    context->Draw(6, 0);
                }
            }
            break;
        }
        case Between::ReleaseSampled: {
            ID3D11Texture2D* t = MakeTexture(32, 32, D3D11_BIND_SHADER_RESOURCE, 77);
            ID3D11ShaderResourceView* view = ViewOf(t);
            UsePixelProgram(ShaderProgram::TextureModulatePS);
            context->PSSetShaderResources(0, 1, &view);
            Draw(Quad(-0.9f, -0.9f, 0.6f, 0.8f, 0.5f));
            ID3D11ShaderResourceView* none = nullptr;
            context->PSSetShaderResources(0, 1, &none);
            view->Release();
            t->Release();
            UsePixelProgram(ShaderProgram::ColourPS);
            Draw(Scatter(25, 30));
            break;
        }
        case Between::MapStagingTarget:
            out = ReadBack(side);
            Draw(Scatter(22, 40));
            break;
        case Between::Viewports:
            // Kept together, their bands reach rows the first one does not.
            for (const auto& [y, h] : {std::pair{70.0f, 50.0f}, std::pair{0.0f, 30.0f}, std::pair{20.0f, 90.0f}}) {
                D3D11_VIEWPORT vp;
                vp.TopLeftX = 10.0f;
                vp.TopLeftY = y;
                vp.Width = 140.0f;
                vp.Height = h;
                vp.MaxDepth = 1.0f;
                context->RSSetViewports(1, &vp);
                Draw(Scatter(26, 30));
            }
            SetViewport(160, 120);
            break;
        }
        // The frame shows both textures, then everything is read back.
        ID3D11RenderTargetView* rtv = targetView.Get();
        context->OMSetRenderTargets(1, &rtv, nullptr);
        SetViewport(W, H);
        SetDepth(false);
        SetBlend(true);
        UsePixelProgram(ShaderProgram::TextureModulatePS);
        context->PSSetShaderResources(0, 1, &sideView);
        Draw(Quad(-0.9f, -0.8f, 0.5f, 0.9f, 0.4f));
        context->PSSetShaderResources(0, 1, &otherView);
        Draw(Quad(-0.2f, -1.0f, 1.0f, 0.3f, 0.45f));
        ID3D11ShaderResourceView* none = nullptr;
        context->PSSetShaderResources(0, 1, &none);
        for (ID3D11Texture2D* t : {side, other, target.Get()}) {
            const std::vector<uint8_t> bytes = ReadBack(t);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    }
};

TEST_P(KeptDraws, GiveTheBytesOfDrawingEachAtOnce) {
    for (int32_t threads : {1, 4}) {
        const std::vector<uint8_t> each = RenderCase(threads, false);
        EXPECT_TRUE(each == RenderCase(threads, true)) << threads << " threads";
        // Set up after every draw or every few: each set-up runs with the bands of the draws before.
        for (size_t budget : {1, 100}) {
            graphdevice::testhooks::SetKeptTriangles(budget);
            EXPECT_TRUE(each == RenderCase(threads, true)) << threads << " threads, set up per " << budget;
            graphdevice::testhooks::SetKeptTriangles(0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Between, KeptDraws,
                         ::testing::Values(Between::SampleOwnTarget, Between::CopyOut, Between::CopyIn,
                                           Between::ClearTarget, Between::ClearDepth, Between::UpdateSampled,
                                           Between::MapConstants, Between::MapVertices, Between::ReleaseSampled,
                                           Between::MapStagingTarget, Between::Viewports));

TEST_F(TileDraw, EveryThreadCountAndLevelDrawsTheBytesOfOneThread) {
    // Both depth functions the vector depth loop takes.
    for (auto func : {D3D11_COMPARISON_LESS_EQUAL, D3D11_COMPARISON_LESS}) {
        depthFunc = func;
        const auto one = Render(1, graphdevice::SimdLevel::Scalar);
        // Not a trivial frame: the scene covers most pixels with many colours.
        int32_t black = 0;
        for (size_t i = 0; i < one.size(); i += 4) black += one[i] == 0 && one[i + 1] == 0 && one[i + 2] == 0;
        EXPECT_LT(black, static_cast<int32_t>(W * H / 10));
        for (int32_t threads : {1, 2, 3, 4, 8}) {
            for (auto level :
                 {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2}) {
                if (threads == 1 && level == graphdevice::SimdLevel::Scalar) continue;
                EXPECT_TRUE(one == Render(threads, level))
                    << threads << " threads, level " << static_cast<int>(level) << ", depth function " << func;
            }
        }
    }
}

// A float texture's kept RGBA8 copy (what a shadow map is sampled from) is made again after every
// kind of write to the texture: a draw into it, a clear, an update, a copy, a resolve, a map. A
// stale copy would show the texture as it was before the write.
TEST_F(TileDraw, ConvertedCopyFollowsEveryWriteOfItsTexture) {
    graphdevice::SetDrawThreads(4);
    ID3D11ShaderResourceView* view = BindTarget(DXGI_FORMAT_R16G16_FLOAT, 64, 32);
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    auto* texture = static_cast<ID3D11Texture2D*>(Hold(resource));
    D3D11_TEXTURE2D_DESC td;
    texture->GetDesc(&td);
    // Textures of the same shape to copy and resolve from, and one to map.
    std::vector<uint16_t> halves(64 * 32 * 2);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<uint16_t>(0x3000 + i * 5);
    D3D11_SUBRESOURCE_DATA init;
    init.pSysMem = halves.data();
    init.SysMemPitch = 64 * 4;
    ID3D11Texture2D* source = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &init, &source));
    Hold(source);
    for (uint16_t& h : halves) h ^= 0x0110;
    ID3D11Texture2D* other = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &init, &other));
    Hold(other);
    D3D11_TEXTURE2D_DESC staging = td;
    staging.Usage = D3D11_USAGE_STAGING;
    staging.BindFlags = 0;
    staging.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE | D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* mapped = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&staging, &init, &mapped));
    Hold(mapped);
    ID3D11RenderTargetView* rtv = nullptr;
    context->OMGetRenderTargets(1, &rtv, nullptr);
    Hold(rtv);
    UsePixelProgram(ShaderProgram::ColourPS);
    SetDepth(false);
    SetBlend(false);

    struct Write {
        const char* name;
        ID3D11Texture2D* written;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"draw", texture, [&] { Draw(Scatter(31, 20)); }},
        {"clear", texture,
         [&] {
             const float c[4] = {0.6f, 0.25f, 0.0f, 1.0f};
             context->ClearRenderTargetView(rtv, c);
         }},
        {"update", texture, [&] { context->UpdateSubresource(texture, 0, nullptr, halves.data(), 64 * 4, 0); }},
        {"copy", texture, [&] { context->CopyResource(texture, source); }},
        {"resolve", texture, [&] { context->ResolveSubresource(texture, 0, other, 0, td.Format); }},
        {"blended draw", texture,
         [&] {
             SetBlend(true);
             Draw(Scatter(32, 20));
             SetBlend(false);
         }},
        {"map", mapped,
         [&] {
             D3D11_MAPPED_SUBRESOURCE m;
             ASSERT_EQ(S_OK, context->Map(mapped, 0, D3D11_MAP_WRITE, 0, &m));
             std::memset(m.pData, 0x2A, m.RowPitch);
             context->Unmap(mapped, 0);
         }},
    };
    for (const Write& w : writes) {
        auto& t = *static_cast<graphdevice::soft::CTexture2D*>(w.written);
        ReadBack(w.written);  // the kept draws drawn
        graphdevice::soft::ConvertedRgba8(t);
        w.write();
        ReadBack(w.written);
        const graphdevice::soft::CTexture2D& copy = *graphdevice::soft::ConvertedRgba8(t);
        graphdevice::soft::CTexture2D want;
        graphdevice::soft::ConvertToRgba8(t, 0, 1, want);
        EXPECT_TRUE(copy.m_levels[0].bytes == want.m_levels[0].bytes) << w.name;
    }
}

// A clear of a target big enough to be filled in bands on the tile threads writes every texel of
// every row, the last band's cut short too (253 rows, not a whole number of bands).
TEST_F(TileDraw, ALargeClearWritesEveryTexel) {
    struct ClearCase {
        DXGI_FORMAT format;
        uint32_t width, texelBytes;
    };
    const ClearCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 300, 4},    {DXGI_FORMAT_R16G16_FLOAT, 300, 4},
        {DXGI_FORMAT_R32_FLOAT, 300, 4},         {DXGI_FORMAT_R16G16B16A16_FLOAT, 150, 8},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, 300, 4},
    };
    constexpr uint32_t kHeight = 253;
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f}, other[4] = {};
    for (const ClearCase& c : cases) {
        const bool depthFormat = c.format == DXGI_FORMAT_D24_UNORM_S8_UINT;
        const D3D11_TEXTURE2D_DESC td =
            TextureDesc(c.width, kHeight, c.format, depthFormat ? D3D11_BIND_DEPTH_STENCIL : D3D11_BIND_RENDER_TARGET);
        ID3D11Texture2D* t = nullptr;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&td, nullptr, &t));
        Hold(t);
        ID3D11RenderTargetView* rtv = nullptr;
        ID3D11DepthStencilView* dsv = nullptr;
        if (depthFormat) {
            ASSERT_EQ(S_OK, device->CreateDepthStencilView(t, nullptr, &dsv));
            Hold(dsv);
        } else {
            ASSERT_EQ(S_OK, device->CreateRenderTargetView(t, nullptr, &rtv));
            Hold(rtv);
        }
        for (int32_t threads : {1, 4}) {
            graphdevice::SetDrawThreads(threads);
            // Each clear over the other: a value of several bytes (filled row by row), then zeros or
            // the largest depth (one byte throughout).
            for (const bool zeros : {false, true}) {
                if (depthFormat)
                    context->ClearDepthStencilView(dsv, D3D11_CLEAR_DEPTH, zeros ? 1.0f : 0.25f, 0);
                else
                    context->ClearRenderTargetView(rtv, zeros ? other : colour);
                const std::vector<uint8_t> bytes = ReadBack(t);
                ASSERT_EQ(size_t{c.width} * kHeight * c.texelBytes, bytes.size());
                // Depth 0.25 of the 24-bit range, rounded, and 1.
                const uint8_t quarter[4] = {0x00, 0x00, 0x40, 0x00}, one[4] = {0xFF, 0xFF, 0xFF, 0x00};
                std::vector<uint8_t> texel(bytes.begin(), bytes.begin() + c.texelBytes);
                if (depthFormat) texel.assign(zeros ? one : quarter, (zeros ? one : quarter) + 4);
                EXPECT_EQ(zeros && !depthFormat,
                          std::all_of(texel.begin(), texel.end(), [](uint8_t b) { return b == 0; }));
                int32_t wrong = 0;
                for (size_t i = 0; i < bytes.size(); i += c.texelBytes)
                    wrong += std::memcmp(bytes.data() + i, texel.data(), c.texelBytes) != 0;
                EXPECT_EQ(0, wrong) << "format " << c.format << ", " << threads << " threads, zeros " << zeros;
            }
        }
    }
}

TEST_F(TileDraw, ThreadSettingIsHeldAndZeroRestoresTheDefault) {
    graphdevice::SetDrawThreads(3);
    EXPECT_EQ(3, graphdevice::GetDrawThreads());
    graphdevice::SetDrawThreads(1000);
    EXPECT_EQ(graphdevice::kMaxDrawThreads, graphdevice::GetDrawThreads());
    graphdevice::SetDrawThreads(0);
    EXPECT_GE(graphdevice::GetDrawThreads(), 1);
    EXPECT_LE(graphdevice::GetDrawThreads(), graphdevice::kMaxDrawThreads);
}

// A device made and drawn with on a thread that has ended since, then drawn with on another and let
// go as that one ends, after its own thread-locals: the draws still kept are drawn then, to the
// bytes they gave before, touching nothing either thread left behind.
TEST(KeptDraws, ADeviceLetGoOnAnotherThreadAsItEndsDrawsWhatItKept) {
    struct Threads {
        Threads() { graphdevice::SetDrawThreads(4); }  // draws are kept only with several draw threads
        ~Threads() { graphdevice::SetDrawThreads(0); }
    } threads;
    CKeptFrame frame;
    std::vector<uint8_t> expected;
    std::thread([&] {
        ASSERT_TRUE(frame.Make());
        frame.Queue();
        expected = frame.ReadBack();
        frame.Queue();
    }).join();
    ASSERT_FALSE(expected.empty());
    std::thread([&] {
        // Made before this thread draws: let go after the thread-locals its drawing makes.
        struct SLetGo {
            CKeptFrame* frame;
            ~SLetGo() { frame->Release(); }
        };
        thread_local SLetGo letGo{&frame};
        EXPECT_EQ(expected, frame.ReadBack());  // the first thread's kept draws, drawn here
        frame.Queue();
    }).join();
    EXPECT_EQ(expected, frame.Bytes());
}

void BusyFor(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

struct PoolCase {
    const char* name;
    int32_t runs, workers;
    std::chrono::microseconds pause;     // between runs: longer than the helpers spin, they sleep
    std::chrono::microseconds lastTile;  // the last tile's time: the caller waits for it
    bool twoCallers;                     // a second thread's runs find the pool held
};

// Tiles run more or less than once, or on a worker beyond the run's, in `c`'s runs.
int32_t PoolFaults(const PoolCase& c) {
    int32_t faults = 0;
    for (int32_t r = 0; r < c.runs; ++r) {
        const int32_t count = 1 + r % 40;
        std::vector<std::atomic<int32_t>> times(static_cast<size_t>(count));
        std::atomic<int32_t> outside{0};
        graphdevice::soft::ForEachTile(count, c.workers, [&](int32_t tile, int32_t worker) {
            times[static_cast<size_t>(tile)].fetch_add(1);
            if (worker < 0 || worker >= std::min(c.workers, count)) outside.fetch_add(1);
            if (tile == count - 1) BusyFor(c.lastTile);
        });
        for (const auto& t : times) faults += t.load() != 1;
        faults += outside.load();
        if (c.pause.count() > 0) std::this_thread::sleep_for(c.pause);
    }
    return faults;
}

TEST(TilePool, RunsEveryTileOnceOnAWorkerOfTheRun) {
    using std::chrono::microseconds;
    const PoolCase cases[] = {
        {"back to back", 400, 4, microseconds(0), microseconds(0), false},
        {"after a pause", 20, 4, microseconds(3000), microseconds(0), false},
        {"slow last tile", 20, 3, microseconds(0), microseconds(2000), false},
        {"two callers", 300, 8, microseconds(0), microseconds(0), true},
    };
    for (const PoolCase& c : cases) {
        std::atomic<int32_t> second{0};
        std::thread other;
        if (c.twoCallers) other = std::thread([&] { second = PoolFaults(c); });
        EXPECT_EQ(0, PoolFaults(c)) << c.name;
        if (other.joinable()) other.join();
        EXPECT_EQ(0, second.load()) << c.name;
    }
}

// Two tiles that wait for each other: true when they ran on two threads at once, false when one
// gave up waiting (the caller drew them alone).
bool TwoTilesGetTwoThreads() {
    std::atomic<int32_t> started{0};
    std::atomic<bool> alone{false};
    graphdevice::soft::ForEachTile(2, 2, [&](int32_t, int32_t) {
        started.fetch_add(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 2)
            if (std::chrono::steady_clock::now() > end) {
                alone = true;
                return;
            }
    });
    return !alone.load();
}

// Two tiles that wait for each other finish only on two threads at once: sleeping helpers wake for
// a run, and spinning ones take it, rather than leaving the caller to draw alone.
TEST(TilePool, HelpersJoinARunWhetherAsleepOrSpinning) {
    for (const auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(3000)}) {
        for (int32_t r = 0; r < 20; ++r) {
            ASSERT_TRUE(TwoTilesGetTwoThreads()) << "pause " << pause.count() << " us, run " << r;
            std::this_thread::sleep_for(pause);
        }
    }
}

// A started run goes on without its caller, and is done, each tile once, when FinishTiles returns
// (on this thread or another) or before the first tile of the caller's next run; then the pool is
// free for the next run (the two tiles that wait for each other get two threads).
TEST(TilePool, AStartedRunIsDoneBeforeTheCallersNextRun) {
    enum class Then { Finish, FinishElsewhere, ForEach, Start };
    for (const int32_t workers : {1, 4}) {
        for (const Then then : {Then::Finish, Then::FinishElsewhere, Then::ForEach, Then::Start}) {
            constexpr int32_t kCount = 24;
            std::vector<std::atomic<int32_t>> times(kCount);
            std::atomic<int32_t> done{0};
            // Long enough that tiles are still left when the caller comes back.
            const std::function<void(int32_t, int32_t)> task = [&](int32_t tile, int32_t) {
                BusyFor(std::chrono::microseconds(200));
                times[static_cast<size_t>(tile)].fetch_add(1);
                done.fetch_add(1);
            };
            std::shared_ptr<graphdevice::soft::TileRun> run = graphdevice::soft::StartTiles(kCount, workers, task);
            EXPECT_EQ(workers > 1, run != nullptr);
            if (workers > 1) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (done.load() == 0 && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                EXPECT_GT(done.load(), 0) << "the helpers wait for the caller";
            }
            std::atomic<int32_t> doneAtNext{-1};
            const std::function<void(int32_t, int32_t)> next = [&](int32_t, int32_t) {
                int32_t unset = -1;
                doneAtNext.compare_exchange_strong(unset, done.load());
            };
            switch (then) {
            case Then::Finish:
                graphdevice::soft::FinishTiles(run);
                doneAtNext = done.load();
                break;
            case Then::FinishElsewhere:
                std::thread([&] { graphdevice::soft::FinishTiles(run); }).join();
                doneAtNext = done.load();
                break;
            case Then::ForEach: graphdevice::soft::ForEachTile(8, workers, next); break;
            case Then::Start: {
                std::shared_ptr<graphdevice::soft::TileRun> second = graphdevice::soft::StartTiles(8, workers, next);
                graphdevice::soft::FinishTiles(second);
                break;
            }
            }
            graphdevice::soft::FinishTiles(run);  // already done: returns at once
            EXPECT_EQ(kCount, doneAtNext.load()) << workers << " workers, then " << static_cast<int>(then);
            for (const auto& t : times) EXPECT_EQ(1, t.load());
            EXPECT_TRUE(TwoTilesGetTwoThreads())
                << "the pool stays held, " << workers << " workers, then " << static_cast<int>(then);
        }
    }
}

}  // namespace
}  // namespace graphtest
