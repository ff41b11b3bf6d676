// A bare software device drawing into a w x h RGBA8 target with a depth buffer: the device tests'
// common start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/softdevice.h"

namespace graphtest {

struct SDeviceTarget {
    common::CInterfacePtr<ID3D11Device> device;
    common::CInterfacePtr<ID3D11DeviceContext> context;
    common::CInterfacePtr<ID3D11Texture2D> target, depth;
    common::CInterfacePtr<ID3D11RenderTargetView> targetView;
    common::CInterfacePtr<ID3D11DepthStencilView> depthView;
    common::CInterfacePtr<ID3D11RasterizerState> raster;
};

// A one-level 2-D texture's description; the rest is the device's defaults.
inline D3D11_TEXTURE2D_DESC TextureDesc(uint32_t w, uint32_t h, DXGI_FORMAT format, uint32_t bind) {
    D3D11_TEXTURE2D_DESC td;
    td.Width = w;
    td.Height = h;
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = format;
    td.BindFlags = bind;
    return td;
}

// Binds the target and depth buffer, the whole target as viewport and culling off; depth states
// are the caller's. A refused step fails the test.
inline void MakeDeviceTarget(uint32_t w, uint32_t h, SDeviceTarget& out) {
    ID3D11Device* d = nullptr;
    ID3D11DeviceContext* c = nullptr;
    ASSERT_EQ(S_OK, graphdevice::CreateDevice(D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &d, nullptr, &c));
    out.device.Attach(d);
    out.context.Attach(c);
    D3D11_TEXTURE2D_DESC td = TextureDesc(w, h, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    ID3D11Texture2D* t = nullptr;
    ASSERT_EQ(S_OK, d->CreateTexture2D(&td, nullptr, &t));
    out.target.Attach(t);
    ID3D11RenderTargetView* rtv = nullptr;
    ASSERT_EQ(S_OK, d->CreateRenderTargetView(t, nullptr, &rtv));
    out.targetView.Attach(rtv);
    td.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    td.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* dt = nullptr;
    ASSERT_EQ(S_OK, d->CreateTexture2D(&td, nullptr, &dt));
    out.depth.Attach(dt);
    ID3D11DepthStencilView* dsv = nullptr;
    ASSERT_EQ(S_OK, d->CreateDepthStencilView(dt, nullptr, &dsv));
    out.depthView.Attach(dsv);
    c->OMSetRenderTargets(1, &rtv, dsv);
    D3D11_VIEWPORT vp;
    vp.Width = static_cast<float>(w);
    vp.Height = static_cast<float>(h);
    vp.MaxDepth = 1.0f;
    c->RSSetViewports(1, &vp);
    D3D11_RASTERIZER_DESC rd;
    rd.CullMode = D3D11_CULL_NONE;
    ID3D11RasterizerState* rs = nullptr;
    ASSERT_EQ(S_OK, d->CreateRasterizerState(&rd, &rs));
    out.raster.Attach(rs);
    c->RSSetState(rs);
}

// A texture's level 0 bytes, read through a staging copy.
inline std::vector<uint8_t> ReadBack(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture) {
    D3D11_TEXTURE2D_DESC td;
    texture->GetDesc(&td);
    td.Usage = D3D11_USAGE_STAGING;
    td.BindFlags = 0;
    td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* s = nullptr;
    EXPECT_EQ(S_OK, device->CreateTexture2D(&td, nullptr, &s));
    if (!s) return {};
    common::CInterfacePtr<ID3D11Texture2D> held(s);
    context->CopyResource(s, texture);
    D3D11_MAPPED_SUBRESOURCE m;
    EXPECT_EQ(S_OK, context->Map(s, 0, D3D11_MAP_READ, 0, &m));
    const auto* p = static_cast<const uint8_t*>(m.pData);
    std::vector<uint8_t> out(p, p + m.DepthPitch);
    context->Unmap(s, 0);
    return out;
}

// An immutable buffer of the bytes (vertex, index or constant: bind says which); the caller owns it.
inline ID3D11Buffer* MakeImmutableBuffer(ID3D11Device* device, uint32_t bind, const void* data, size_t bytes) {
    D3D11_BUFFER_DESC bd;
    bd.ByteWidth = static_cast<uint32_t>(bytes);
    bd.Usage = D3D11_USAGE_IMMUTABLE;
    bd.BindFlags = bind;
    D3D11_SUBRESOURCE_DATA init;
    init.pSysMem = data;
    ID3D11Buffer* b = nullptr;
    EXPECT_EQ(S_OK, device->CreateBuffer(&bd, &init, &b));
    return b;
}

// A vertex of that layout with the usual defaults (normal towards the eye, white colours, no
// bones); tests set the rest.
#pragma pack(push, 1)
struct ModelVertex {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, -1.0f};
    float tangent[3] = {1.0f, 0.0f, 0.0f};
    uint8_t colour0[4] = {255, 255, 255, 255};
    uint8_t colour1[4] = {255, 255, 255, 255};
    float tex0[2] = {0.0f, 0.0f};
    float tex1[2] = {0.0f, 0.0f};
    float tex2[2] = {0.0f, 0.0f};
    uint8_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
#pragma pack(pop)
static_assert(sizeof(ModelVertex) == 88);

// The model programs' vertex layout, as the 3-D draw groups write it.
inline const D3D11_INPUT_ELEMENT_DESC kModelVertexElements[10] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0},    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 24},    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 36},
    {"COLOR", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 40},       {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 44},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 0, 52},      {"TEXCOORD", 2, DXGI_FORMAT_R32G32_FLOAT, 0, 60},
    {"BLENDINDICES", 0, DXGI_FORMAT_R8G8B8A8_UINT, 0, 68}, {"BLENDWEIGHT", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 72},
};

}  // namespace graphtest
