// A frame the draw queue keeps to draw later (several draw threads, triangle lists into one
// target): a shade-off blur, a bicubic scaling and a half-float texture, whose set-up and shading
// reach every buffer the queue's threads reuse from draw to draw. Three draws of a few hundred
// pixels: their set-up and their bands run on the thread that draws them. Without the test
// framework: the program that releases a device at exit uses it too.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/device/softimpl.h"

namespace graphtest {

class CKeptFrame {
public:
    static constexpr uint32_t kSize = 48;

    // The device, the target, the textures and the draws' state; false when a step is refused.
    bool Make() {
        ID3D11Device* d = nullptr;
        ID3D11DeviceContext* c = nullptr;
        if (graphdevice::CreateDevice(D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &d, nullptr, &c) != S_OK) return false;
        m_device.Attach(d);
        m_context.Attach(c);
        D3D11_TEXTURE2D_DESC td;
        td.Width = td.Height = kSize;
        td.MipLevels = td.ArraySize = 1;
        td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        td.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (!Made(d->CreateTexture2D(&td, nullptr, Out(m_target)))) return false;
        if (!Made(d->CreateRenderTargetView(m_target.Get(), nullptr, Out(m_targetView)))) return false;
        // Sources: RGBA8 noise, and half floats in [0, 1].
        std::vector<uint8_t> noise(16 * 16 * 4);
        std::vector<uint16_t> halves(16 * 16 * 4);
        uint32_t s = 9;
        for (size_t i = 0; i < noise.size(); ++i) {
            s = s * 1664525u + 1013904223u;
            noise[i] = static_cast<uint8_t>(s >> 24);
            halves[i] = graphdevice::soft::FloatToHalf(static_cast<float>(s >> 8) / 16777216.0f);
        }
        td.Width = td.Height = 16;
        td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        const D3D11_SUBRESOURCE_DATA noiseData{noise.data(), 16 * 4, 0};
        if (!Made(d->CreateTexture2D(&td, &noiseData, Out(m_noise)))) return false;
        if (!Made(d->CreateShaderResourceView(m_noise.Get(), nullptr, Out(m_noiseView)))) return false;
        td.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
        const D3D11_SUBRESOURCE_DATA halfData{halves.data(), 16 * 8, 0};
        if (!Made(d->CreateTexture2D(&td, &halfData, Out(m_halves)))) return false;
        if (!Made(d->CreateShaderResourceView(m_halves.Get(), nullptr, Out(m_halfView)))) return false;
        const auto vsCode = graphdevice::ShaderBytecode(graphdevice::ShaderProgram::ClipSpaceVS);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT},
        };
        if (!Made(d->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, Out(m_vs)))) return false;
        if (!Made(d->CreateInputLayout(elements, 3, vsCode.data(), vsCode.size(), Out(m_layout)))) return false;
        // Filters 7 (a binomial blur of five taps) and 1 (bicubic), then the texture times the colour.
        const std::vector<uint8_t> psCodes[3] = {
            graphdevice::ShaderBytecode(graphdevice::ShaderProgram::FilterPS, 7),
            graphdevice::ShaderBytecode(graphdevice::ShaderProgram::FilterPS, 1),
            graphdevice::ShaderBytecode(graphdevice::ShaderProgram::TextureModulatePS)};
        for (int i = 0; i < 3; ++i)
            if (!Made(d->CreatePixelShader(psCodes[i].data(), psCodes[i].size(), nullptr, Out(m_ps[i])))) return false;
        D3D11_SAMPLER_DESC sd;
        D3D11_RASTERIZER_DESC rd;
        rd.CullMode = D3D11_CULL_NONE;
        if (!Made(d->CreateSamplerState(&sd, Out(m_sampler)))) return false;
        if (!Made(d->CreateRasterizerState(&rd, Out(m_raster)))) return false;
        // A quad of 20 x 20 pixels a draw, side by side, each stretching its texture.
        std::vector<Vertex> quads;
        for (int q = 0; q < 3; ++q) {
            const float x0 = -0.95f + 0.62f * static_cast<float>(q), x1 = x0 + 20.0f / kSize * 2, y0 = -0.4f,
                        y1 = y0 + 20.0f / kSize * 2;
            auto v = [&](float x, float y, float u, float t) {
                return Vertex{x, y, 0.5f, 1.0f, {255, 200, 160, 255}, u, t};
            };
            for (const Vertex& corner :
                 {v(x0, y0, 0, 1), v(x1, y0, 1, 1), v(x0, y1, 0, 0), v(x1, y0, 1, 1), v(x1, y1, 1, 0), v(x0, y1, 0, 0)})
                quads.push_back(corner);
        }
        D3D11_BUFFER_DESC bd;
        bd.ByteWidth = static_cast<uint32_t>(quads.size() * sizeof(Vertex));
        bd.Usage = D3D11_USAGE_IMMUTABLE;
        bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        const D3D11_SUBRESOURCE_DATA vertexData{quads.data(), 0, 0};
        return Made(d->CreateBuffer(&bd, &vertexData, Out(m_vertices)));
    }

    // Clears the target and draws the frame: kept, while nothing reads the target.
    void Queue() {
        ID3D11DeviceContext* c = m_context.Get();
        ID3D11RenderTargetView* rtv = m_targetView.Get();
        c->OMSetRenderTargets(1, &rtv, nullptr);
        const float grey[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        c->ClearRenderTargetView(rtv, grey);
        D3D11_VIEWPORT vp;
        vp.Width = vp.Height = static_cast<float>(kSize);
        vp.MaxDepth = 1.0f;
        c->RSSetViewports(1, &vp);
        c->RSSetState(m_raster.Get());
        c->VSSetShader(m_vs.Get(), nullptr, 0);
        c->IASetInputLayout(m_layout.Get());
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        ID3D11Buffer* vb = m_vertices.Get();
        const uint32_t stride = sizeof(Vertex), offset = 0;
        c->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        ID3D11SamplerState* sampler = m_sampler.Get();
        c->PSSetSamplers(0, 1, &sampler);
        ID3D11ShaderResourceView* views[3] = {m_noiseView.Get(), m_noiseView.Get(), m_halfView.Get()};
        for (uint32_t q = 0; q < 3; ++q) {
            c->PSSetShader(m_ps[q].Get(), nullptr, 0);
            c->PSSetShaderResources(0, 1, &views[q]);
            c->Draw(6, q * 6);
        }
    }

    // The target's bytes read back through a staging copy: every kept draw is drawn first.
    std::vector<uint8_t> ReadBack() {
        D3D11_TEXTURE2D_DESC td;
        m_target->GetDesc(&td);
        td.Usage = D3D11_USAGE_STAGING;
        td.BindFlags = 0;
        td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        common::CInterfacePtr<ID3D11Texture2D> staging;
        D3D11_MAPPED_SUBRESOURCE m;
        if (!Made(m_device->CreateTexture2D(&td, nullptr, Out(staging)))) return {};
        m_context->CopyResource(staging.Get(), m_target.Get());
        if (m_context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &m) != S_OK) return {};
        const auto* p = static_cast<const uint8_t*>(m.pData);
        std::vector<uint8_t> out(p, p + m.DepthPitch);
        m_context->Unmap(staging.Get(), 0);
        return out;
    }

    // Lets go of the device and its context, which draws what it kept; the target stays.
    void Release() {
        m_context.Reset();
        m_device.Reset();
    }

    // The target's bytes as they are, read without the device (a clear still pending written).
    std::vector<uint8_t> Bytes() {
        auto* t = static_cast<graphdevice::soft::CTexture2D*>(m_target.Get());
        t->FillPending();
        return t->m_levels[0].bytes;
    }

private:
    struct Vertex {  // the layout's 28 bytes, unpadded
        float x, y, z, w;
        uint8_t rgba[4];
        float u, v;
    };
    static_assert(sizeof(Vertex) == 28);

    static bool Made(HRESULT hr) { return hr == S_OK; }
    // A creation's out-parameter: what it made is held once the statement ends.
    template <class T>
    class Out {
    public:
        explicit Out(common::CInterfacePtr<T>& to) : m_to(to) {}
        Out(const Out&) = delete;
        Out& operator=(const Out&) = delete;
        ~Out() { m_to.Attach(m_made); }
        operator T**() { return &m_made; }

    private:
        common::CInterfacePtr<T>& m_to;
        T* m_made = nullptr;
    };

    common::CInterfacePtr<ID3D11Device> m_device;
    common::CInterfacePtr<ID3D11DeviceContext> m_context;
    common::CInterfacePtr<ID3D11Texture2D> m_target, m_noise, m_halves;
    common::CInterfacePtr<ID3D11RenderTargetView> m_targetView;
    common::CInterfacePtr<ID3D11ShaderResourceView> m_noiseView, m_halfView;
    common::CInterfacePtr<ID3D11VertexShader> m_vs;
    common::CInterfacePtr<ID3D11InputLayout> m_layout;
    common::CInterfacePtr<ID3D11PixelShader> m_ps[3];
    common::CInterfacePtr<ID3D11SamplerState> m_sampler;
    common::CInterfacePtr<ID3D11RasterizerState> m_raster;
    common::CInterfacePtr<ID3D11Buffer> m_vertices;
};

}  // namespace graphtest
