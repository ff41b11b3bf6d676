// A draw that culls works out its vertices' positions first and shades only the vertices of the
// triangles it keeps: the model program's position alone is the bits of its whole run, reading
// only the inputs it lists, and drawing that way gives every byte of shading every vertex first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/device/softimpl.h"
#include "tests/graphengine/devicetarget.h"

namespace {

using graphdevice::ShaderProgram;
namespace soft = graphdevice::soft;

// Model program key bits (the shader builder's).
constexpr uint32_t kSkinned = 1u << 14, kSkyDome = 1u << 15, kZOffset = 1u << 19, kEdge = 1u << 23,
                   kInstanced = 1u << 25;

// A fixed sequence in [-1, 1).
struct SSequence {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
};

// The model program's 96 floats of buffer 2 (and an instance's 80 in buffer 4): matrices with a
// perspective row, the multiply colour, the edge width, the far value and the Z offset.
std::vector<float> ModelConstants(SSequence& r, size_t floats) {
    std::vector<float> c(floats);
    for (float& f : c) f = r.Next();
    for (size_t m = 0; m + 16 <= std::min<size_t>(floats, 80); m += 16) {
        c[m + 0] += 1.0f;
        c[m + 5] += 1.0f;
        c[m + 10] += 1.0f;
        c[m + 12] = 0.0f;
        c[m + 13] = 0.0f;
        c[m + 14] = 0.25f;
        c[m + 15] = 1.5f;
    }
    return c;
}

TEST(CullFirst, TheModelPositionIsTheBitsOfTheWholeProgramFromItsOwnInputs) {
    const uint32_t variants[] = {
        0, kEdge, kSkinned, kEdge | kSkinned, kSkyDome, kZOffset | kEdge, kInstanced, kInstanced | kEdge | kSkinned};
    SSequence r{7};
    const std::vector<float> constants = ModelConstants(r, 96), bones = ModelConstants(r, 48),
                             instances = ModelConstants(r, 160);
    for (uint32_t variant : variants) {
        SCOPED_TRACE(variant);
        const auto code = graphdevice::ShaderBytecode(ShaderProgram::ModelVS, variant);
        uint32_t key = 0;
        const soft::VertexProgram* program = soft::FindVertexProgram(code.data(), code.size(), &key);
        ASSERT_NE(nullptr, program);
        ASSERT_NE(nullptr, program->position);
        ASSERT_NE(nullptr, program->positionReads);
        const uint32_t reads = program->positionReads(key);
        EXPECT_EQ(reads, reads & (program->reads ? program->reads(key) : ~0u)) << "fetched for the whole run too";
        for (int32_t v = 0; v < 40; ++v) {
            soft::VertexIn whole{};
            whole.variant = key;
            whole.instance = static_cast<uint32_t>(v % 2);
            whole.constants[1] = {reinterpret_cast<const uint8_t*>(constants.data()),
                                  static_cast<uint32_t>(constants.size() * 4)};
            whole.constants[2] = {reinterpret_cast<const uint8_t*>(bones.data()),
                                  static_cast<uint32_t>(bones.size() * 4)};
            whole.constants[3] = {reinterpret_cast<const uint8_t*>(instances.data()),
                                  static_cast<uint32_t>(instances.size() * 4)};
            for (auto& attr : whole.attr)
                for (float& f : attr) f = r.Next() * 3.0f;
            for (int32_t i = 0; i < 4; ++i) whole.attr[8][i] = static_cast<float>((v + i) % 4);  // bones
            whole.attr[9][v % 4] = 0.0f;                                                         // a weight of 0
            // Inputs the position does not list hold NaN: reading one would show.
            soft::VertexIn listed = whole;
            for (int32_t i = 0; i < soft::kMaxInputs; ++i)
                if (!(reads >> i & 1u))
                    for (float& f : listed.attr[i]) f = std::numeric_limits<float>::quiet_NaN();
            soft::VertexOut out{};
            program->run(whole, out);
            float pos[4];
            program->position(listed, pos);
            EXPECT_EQ(0, std::memcmp(out.pos, pos, sizeof(pos))) << "vertex " << v;
        }
    }
}

using MeshVertex = graphtest::ModelVertex;

constexpr uint32_t W = 160, H = 120;

class CullFirstDraw : public ::testing::Test, protected graphtest::SDeviceTarget {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(graphtest::MakeDeviceTarget(W, H, *this)); }
    void TearDown() override {
        graphdevice::SetDrawThreads(0);
        graphdevice::testhooks::SetCullFirst(true);
    }

    template <class T>
    T* Hold(T* object) {
        m_held.emplace_back(object);
        return object;
    }
    ID3D11Buffer* Buffer(uint32_t bind, const void* data, size_t bytes) {
        return Hold(graphtest::MakeImmutableBuffer(device.Get(), bind, data, bytes));
    }

    // Triangles of both windings over and past the view, some crossing the near plane or behind
    // the eye, some without area, drawn indexed (indices coming back, a few past the buffer) by the
    // model program with vertex colours into colour and depth: the target and depth bytes.
    std::vector<uint8_t> Render(uint32_t variant, D3D11_CULL_MODE cull, bool counterClockwise) {
        ID3D11Device* d = device.Get();
        ID3D11DeviceContext* c = context.Get();
        const auto vsCode = graphdevice::ShaderBytecode(ShaderProgram::ModelVS, variant);
        ID3D11VertexShader* vs = nullptr;
        EXPECT_EQ(S_OK, d->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
        ID3D11InputLayout* layout = nullptr;
        EXPECT_EQ(S_OK,
                  d->CreateInputLayout(graphtest::kModelVertexElements, 10, vsCode.data(), vsCode.size(), &layout));
        const auto psCode = graphdevice::ShaderBytecode(ShaderProgram::ColourPS);
        ID3D11PixelShader* ps = nullptr;
        EXPECT_EQ(S_OK, d->CreatePixelShader(psCode.data(), psCode.size(), nullptr, &ps));
        D3D11_RASTERIZER_DESC rd;
        rd.CullMode = cull;
        rd.FrontCounterClockwise = counterClockwise ? 1 : 0;
        ID3D11RasterizerState* rs = nullptr;
        EXPECT_EQ(S_OK, d->CreateRasterizerState(&rd, &rs));
        D3D11_DEPTH_STENCIL_DESC dd;
        dd.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
        ID3D11DepthStencilState* ds = nullptr;
        EXPECT_EQ(S_OK, d->CreateDepthStencilState(&dd, &ds));
        if (!Hold(vs) || !Hold(layout) || !Hold(ps) || !Hold(rs) || !Hold(ds)) return {};

        SSequence r{11};
        std::vector<float> constants(96, 0.0f);
        // World: the identity; world-view-projection: x, y and z with w = 0.25 z + 1; multiply 1.
        for (uint32_t m : {0u, 32u}) constants[m] = constants[m + 5] = constants[m + 10] = constants[m + 15] = 1.0f;
        constants[32 + 14] = 0.25f;
        for (uint32_t k = 80; k < 84; ++k) constants[k] = 1.0f;
        constants[92] = 0.05f;  // edge width
        ID3D11Buffer* cb = Buffer(D3D11_BIND_CONSTANT_BUFFER, constants.data(), constants.size() * 4);
        std::vector<MeshVertex> pool(700);
        for (size_t i = 0; i < pool.size(); ++i) {
            MeshVertex& v = pool[i];
            const float cx = r.Next() * 1.3f, cy = r.Next() * 1.3f;
            v.position[0] = cx + (i % 7 == 0 ? r.Next() * 8.0f : 0.0f);  // a few past the guard band
            v.position[1] = cy;
            v.position[2] = i % 11 == 0 ? -0.3f - r.Next() : 0.5f + r.Next() * 0.45f;  // some before near
            if (i % 37 == 0) v.position[2] = -5.0f;                                    // behind the eye
            v.normal[0] = r.Next();
            v.normal[1] = r.Next();
            v.normal[2] = -1.0f;
            for (uint8_t& b : v.colour0) b = static_cast<uint8_t>((r.s >> 3) + i * 29);
            v.colour0[3] = 255;
        }
        std::vector<uint32_t> indices;
        for (uint32_t p = 0; p < 2400; ++p) {
            const auto base = static_cast<uint32_t>(r.Next() * 300.0f + 300.0f);
            const uint32_t pick = r.s >> 28;
            uint32_t a = base, b = base + 1 + (r.s >> 24) % 5, e = base + 2 + (r.s >> 20) % 7;
            if (pick == 0) e = b;        // no area
            if (pick == 1) b = 650 + p;  // past the buffer: zeros
            if (pick < 8)
                indices.insert(indices.end(), {a, b, e});
            else
                indices.insert(indices.end(), {a, e, b});
        }
        ID3D11Buffer* vb = Buffer(D3D11_BIND_VERTEX_BUFFER, pool.data(), pool.size() * sizeof(MeshVertex));
        ID3D11Buffer* ib = Buffer(D3D11_BIND_INDEX_BUFFER, indices.data(), indices.size() * 4);

        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        c->ClearRenderTargetView(targetView.Get(), grey);
        c->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        c->VSSetShader(vs, nullptr, 0);
        c->PSSetShader(ps, nullptr, 0);
        c->IASetInputLayout(layout);
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        c->RSSetState(rs);
        c->OMSetDepthStencilState(ds, 0);
        ID3D11Buffer* none = nullptr;
        c->VSSetConstantBuffers(0, 1, &none);
        c->VSSetConstantBuffers(1, 1, &cb);
        const uint32_t stride = sizeof(MeshVertex), offset = 0;
        c->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        c->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
        // Two draws: the second from an offset into the index buffer, over the first's pixels.
        c->DrawIndexed(static_cast<uint32_t>(indices.size()) - 600, 0, 0);
        c->DrawIndexed(600, static_cast<uint32_t>(indices.size()) - 600, -3);
        std::vector<uint8_t> bytes = graphtest::ReadBack(d, c, target.Get());
        const std::vector<uint8_t> depthBytes = graphtest::ReadBack(d, c, depth.Get());
        bytes.insert(bytes.end(), depthBytes.begin(), depthBytes.end());
        return bytes;
    }

    std::vector<common::CInterfacePtr<IInterface>> m_held;
};

TEST_F(CullFirstDraw, GivesTheBytesOfShadingEveryVertexFirst) {
    struct Case {
        uint32_t variant;
        D3D11_CULL_MODE cull;
        bool counterClockwise;
    };
    const Case cases[] = {
        {kEdge, D3D11_CULL_FRONT, false},     // the edge pass
        {kEdge, D3D11_CULL_FRONT, true},      //
        {0, D3D11_CULL_BACK, false},          // the main pass
        {0, D3D11_CULL_BACK, true},           //
        {kZOffset, D3D11_CULL_BACK, false},   //
        {kSkyDome, D3D11_CULL_FRONT, false},  //
        {kEdge, D3D11_CULL_NONE, false},      // nothing culled: no positions first
    };
    for (const Case& k : cases) {
        for (int32_t threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "variant " << k.variant << " cull " << k.cull << " ccw "
                                            << k.counterClockwise << " threads " << threads);
            graphdevice::SetDrawThreads(threads);
            graphdevice::testhooks::SetCullFirst(false);
            const std::vector<uint8_t> reference = Render(k.variant, k.cull, k.counterClockwise);
            graphdevice::testhooks::SetCullFirst(true);
            const std::vector<uint8_t> bytes = Render(k.variant, k.cull, k.counterClockwise);
            ASSERT_FALSE(reference.empty());
            EXPECT_TRUE(reference == bytes);
        }
    }
}

}  // namespace
