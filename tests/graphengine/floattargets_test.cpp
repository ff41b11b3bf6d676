// Float targets keep what their programs compute: the shadow map's caster depth and its square,
// the map's blur and the Z map's depth are half floats, not the 8-bit steps of a colour (8-bit
// steps striped the faces of a model that shades itself).
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/device/softimpl.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "tests/graphengine/devicetarget.h"

namespace {

using graphdevice::ShaderProgram;
using graphdevice::soft::FloatToHalf;
using graphdevice::soft::HalfToFloat;

constexpr uint32_t W = 64, H = 8;

#pragma pack(push, 1)
struct QuadVertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)

class FloatTargets : public ::testing::Test, protected graphtest::SDeviceTarget {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(graphtest::MakeDeviceTarget(W, H, *this)); }

    template <class T>
    T* Hold(T* object) {
        held.emplace_back(object);
        return object;
    }
    ID3D11Buffer* Buffer(uint32_t bind, const void* data, size_t bytes) {
        return Hold(graphtest::MakeImmutableBuffer(device.Get(), bind, data, bytes));
    }
    // A W x H target of the format, bound with the depth buffer (cleared, test and write on).
    ID3D11Texture2D* BindTarget(DXGI_FORMAT format) {
        const D3D11_TEXTURE2D_DESC td = graphtest::TextureDesc(W, H, format, D3D11_BIND_RENDER_TARGET);
        ID3D11Texture2D* t = nullptr;
        EXPECT_EQ(S_OK, device->CreateTexture2D(&td, nullptr, &t));
        ID3D11RenderTargetView* rtv = nullptr;
        EXPECT_EQ(S_OK, device->CreateRenderTargetView(Hold(t), nullptr, &rtv));
        context->OMSetRenderTargets(1, &rtv, depthView.Get());
        Hold(rtv);
        context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
        D3D11_DEPTH_STENCIL_DESC dd;
        ID3D11DepthStencilState* ds = nullptr;
        EXPECT_EQ(S_OK, device->CreateDepthStencilState(&dd, &ds));
        context->OMSetDepthStencilState(Hold(ds), 0);
        return t;
    }
    void UseShaders(ShaderProgram vsFamily, uint32_t vsKey, ShaderProgram psFamily, uint32_t psKey,
                    const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count) {
        const auto vsCode = graphdevice::ShaderBytecode(vsFamily, vsKey);
        const auto psCode = graphdevice::ShaderBytecode(psFamily, psKey);
        ID3D11VertexShader* vs = nullptr;
        ASSERT_EQ(S_OK, device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
        ID3D11PixelShader* ps = nullptr;
        ASSERT_EQ(S_OK, device->CreatePixelShader(psCode.data(), psCode.size(), nullptr, &ps));
        ID3D11InputLayout* layout = nullptr;
        ASSERT_EQ(S_OK, device->CreateInputLayout(elements, count, vsCode.data(), vsCode.size(), &layout));
        context->VSSetShader(Hold(vs), nullptr, 0);
        context->PSSetShader(Hold(ps), nullptr, 0);
        context->IASetInputLayout(Hold(layout));
    }
    // The whole target as one quad of mesh vertices at depth z, drawn as a strip.
    void DrawMeshQuad(float z) {
        std::vector<graphtest::ModelVertex> quad(4);
        const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (size_t i = 0; i < 4; ++i) {
            quad[i].position[0] = corners[i][0];
            quad[i].position[1] = corners[i][1];
            quad[i].position[2] = z;
        }
        DrawStrip(quad.data(), sizeof(graphtest::ModelVertex));
    }
    template <class V>
    void DrawStrip(const V* four, uint32_t stride) {
        ID3D11Buffer* b = Buffer(D3D11_BIND_VERTEX_BUFFER, four, 4 * size_t{stride});
        const uint32_t offset = 0;
        context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->Draw(4, 0);
    }
    // Channel c of texel (x, y) of a target read back, as the float its half is.
    static float Half(const std::vector<uint8_t>& bytes, uint32_t channels, uint32_t x, uint32_t y, uint32_t c) {
        uint16_t h;
        std::memcpy(&h, bytes.data() + ((size_t{y} * W + x) * channels + c) * 2, 2);
        return HalfToFloat(h);
    }

    std::vector<common::CInterfacePtr<IInterface>> held;
};

// The caster writes the depth and its square into the map's two halves: a depth between two 8-bit
// steps is kept as its nearest half.
TEST_F(FloatTargets, TheShadowMapKeepsDepthAndSquareAsHalves) {
    ID3D11Texture2D* map = BindTarget(DXGI_FORMAT_R16G16_FLOAT);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ID3D11Buffer* placement = Buffer(D3D11_BIND_CONSTANT_BUFFER, identity, sizeof(identity));
    context->VSSetConstantBuffers(0, 1, &placement);
    ASSERT_NO_FATAL_FAILURE(
        UseShaders(ShaderProgram::ShadowVS, 2, ShaderProgram::ShadowPS, 6, graphtest::kModelVertexElements, 10));
    const float z = 0.3013f;  // 76.83 / 255
    DrawMeshQuad(z);
    const std::vector<uint8_t> f = graphtest::ReadBack(device.Get(), context.Get(), map);
    ASSERT_EQ(f.size(), size_t{W} * H * 4);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            ASSERT_EQ(Half(f, 2, x, y, 0), HalfToFloat(FloatToHalf(z))) << x << ", " << y;
            ASSERT_EQ(Half(f, 2, x, y, 1), HalfToFloat(FloatToHalf(z * z))) << x << ", " << y;
        }
}

// The map's blur (5 binomial taps across, the shade-off filter 5g) of a ramp of halves a fraction
// of an 8-bit step apart: each texel becomes the weighted mean of its five, to a half.
TEST_F(FloatTargets, TheShadowMapsBlurKeepsItsHalves) {
    std::vector<uint16_t> ramp(size_t{W} * H * 2);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const float d = 0.3f + 0.0003f * static_cast<float>(x);
            ramp[(size_t{y} * W + x) * 2] = FloatToHalf(d);
            ramp[(size_t{y} * W + x) * 2 + 1] = FloatToHalf(d * d);
        }
    const D3D11_TEXTURE2D_DESC td = graphtest::TextureDesc(W, H, DXGI_FORMAT_R16G16_FLOAT, D3D11_BIND_SHADER_RESOURCE);
    D3D11_SUBRESOURCE_DATA init;
    init.pSysMem = ramp.data();
    init.SysMemPitch = W * 4;
    ID3D11Texture2D* source = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, &init, &source));
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(Hold(source), nullptr, &view));
    context->PSSetShaderResources(0, 1, &view);
    Hold(view);
    D3D11_SAMPLER_DESC sd;
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    ID3D11SamplerState* sampler = nullptr;
    ASSERT_EQ(S_OK, device->CreateSamplerState(&sd, &sampler));
    context->PSSetSamplers(0, 1, &sampler);
    Hold(sampler);
    float constants[128];
    graphengine::ShadeOffConstants(false, 5, true, W, H, constants);
    ID3D11Buffer* taps = Buffer(D3D11_BIND_CONSTANT_BUFFER, constants, sizeof(constants));
    context->PSSetConstantBuffers(0, 1, &taps);
    ID3D11Texture2D* blurred = BindTarget(DXGI_FORMAT_R16G16_FLOAT);
    D3D11_DEPTH_STENCIL_DESC off;
    off.DepthEnable = false;
    ID3D11DepthStencilState* ds = nullptr;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&off, &ds));
    context->OMSetDepthStencilState(Hold(ds), 0);
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
    };
    const uint32_t blur5g = 7;
    ASSERT_NO_FATAL_FAILURE(UseShaders(ShaderProgram::ClipSpaceVS, 0, ShaderProgram::FilterPS, blur5g, elements, 3));
    const QuadVertex quad[4] = {{-1, 1, 0.5f, 1, {255, 255, 255, 255}, 0, 0},
                                {1, 1, 0.5f, 1, {255, 255, 255, 255}, 1, 0},
                                {-1, -1, 0.5f, 1, {255, 255, 255, 255}, 0, 1},
                                {1, -1, 0.5f, 1, {255, 255, 255, 255}, 1, 1}};
    DrawStrip(quad, sizeof(QuadVertex));
    const std::vector<uint8_t> f = graphtest::ReadBack(device.Get(), context.Get(), blurred);
    ASSERT_EQ(f.size(), size_t{W} * H * 4);
    const float weights[5] = {1, 4, 6, 4, 1};
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 2; x + 2 < W; ++x)
            for (uint32_t c = 0; c < 2; ++c) {
                float mean = 0.0f;
                for (uint32_t i = 0; i < 5; ++i)
                    mean += weights[i] * HalfToFloat(ramp[(size_t{y} * W + x + i - 2) * 2 + c]);
                mean /= 16.0f;
                // Within one step of a half there (2^-12 from 0.25 to 0.5).
                ASSERT_NEAR(Half(f, 2, x, y, c), mean, 1.0f / 4096.0f) << x << ", " << y << " channel " << c;
            }
}

// A Z draw (model key bit 3) into the Z map, four halves, keeps the view-space depth over the far
// value as its nearest half.
TEST_F(FloatTargets, TheZMapKeepsTheDepthAsAHalf) {
    ID3D11Texture2D* zMap = BindTarget(DXGI_FORMAT_R16G16B16A16_FLOAT);
    // Buffer 2 of the model programs: world, world-view and world-view-projection the identity, the
    // far value 1.
    std::vector<float> matrices(96, 0.0f);
    for (uint32_t m : {0u, 16u, 32u})
        for (uint32_t i = 0; i < 4; ++i) matrices[m + i * 5] = 1.0f;
    for (uint32_t i = 80; i < 84; ++i) matrices[i] = 1.0f;  // multiply colour
    matrices[93] = 1.0f;
    ID3D11Buffer* buffers[2] = {Buffer(D3D11_BIND_CONSTANT_BUFFER, matrices.data(), 4 * matrices.size()),
                                Buffer(D3D11_BIND_CONSTANT_BUFFER, matrices.data(), 4 * matrices.size())};
    context->VSSetConstantBuffers(0, 2, buffers);
    const uint32_t vertexZ = 3u | 1u << 3, pixelZ = 7u | 1u << 3;
    ASSERT_NO_FATAL_FAILURE(UseShaders(ShaderProgram::ModelVS, vertexZ, ShaderProgram::ModelPS, pixelZ,
                                       graphtest::kModelVertexElements, 10));
    const float z = 0.6021f;  // 153.54 / 255
    DrawMeshQuad(z);
    const std::vector<uint8_t> f = graphtest::ReadBack(device.Get(), context.Get(), zMap);
    ASSERT_EQ(f.size(), size_t{W} * H * 8);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) ASSERT_EQ(Half(f, 4, x, y, 0), HalfToFloat(FloatToHalf(z))) << x << ", " << y;
}

}  // namespace
