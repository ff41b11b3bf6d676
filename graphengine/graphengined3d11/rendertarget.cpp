// Render targets (off-screen drawing, sampled like a texture, read back into a surface) and
// viewports.
#include <algorithm>
#include <cstring>

#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/resources.h"

namespace graphengined3d11 {

// ---- viewports -------------------------------------------------------------------------------

CViewport::~CViewport() {
    // A viewport dropped while still applied first puts the saved one back, so the context does
    // not keep a rectangle whose owner is gone. Both steps are skipped once DetachEngine has cut
    // the engine pointer.
    if (m_applied && m_engine)
        if (ID3D11DeviceContext* c = m_engine->GetContext()) c->RSSetViewports(1, &m_saved);
    if (m_engine) m_engine->Forget(this);
}

void CViewport::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// Works one level deep: a second Apply before Restore is refused, because it would overwrite
// m_saved with this viewport's own rectangle and lose the caller's.
bool CViewport::Apply() {
    ID3D11DeviceContext* c = m_engine ? m_engine->GetContext() : nullptr;
    if (m_applied || !c) return false;
    uint32_t count = 1;
    // Zeroed first so that m_saved has defined values even if the context has no viewport to
    // report.
    m_saved = D3D11_VIEWPORT{};
    c->RSGetViewports(&count, &m_saved);
    c->RSSetViewports(1, &m_viewport);
    m_applied = true;
    return true;
}

// Restoring when nothing is applied counts as success, which End relies on. The flag is cleared
// even without a context, as there is then nothing to write back to.
bool CViewport::Restore() {
    if (!m_applied) return true;
    if (ID3D11DeviceContext* c = m_engine ? m_engine->GetContext() : nullptr) c->RSSetViewports(1, &m_saved);
    m_applied = false;
    return true;
}

// Changes only the stored rectangle; if the viewport is already applied, the context keeps the old
// values until the next Apply.
void CViewport::Set(int32_t left, int32_t top, int32_t width, int32_t height, float minDepth, float maxDepth) {
    m_viewport.TopLeftX = static_cast<float>(left);
    m_viewport.TopLeftY = static_cast<float>(top);
    m_viewport.Width = static_cast<float>(width);
    m_viewport.Height = static_cast<float>(height);
    m_viewport.MinDepth = minDepth;
    m_viewport.MaxDepth = maxDepth;
}

// ---- render targets --------------------------------------------------------------------------

CRenderTarget::~CRenderTarget() {
    Clear();
    if (m_engine) m_engine->Forget(this);
}

void CRenderTarget::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// Drops the device objects only. Size, kind, level and the reserved values stay, since
// RestoreDeviceObjects feeds them back to Create; Clear wipes those as well.
void CRenderTarget::ReleaseObjects() {
    m_viewport.Reset();
    m_savedTarget.Reset();
    m_savedDepth.Reset();
    m_depthView.Reset();
    m_depthTexture.Reset();
    m_targetView.Reset();
    m_multisampleTexture.Reset();
    m_view.Reset();
    m_texture.Reset();
}

void CRenderTarget::Clear() {
    ReleaseObjects();
    m_width = m_height = 0;
    m_reserved1 = m_kind = m_level = m_reserved2 = 0;
    m_multisampled = false;
    m_format = DXGI_FORMAT_UNKNOWN;
    m_active = false;
    m_memory = 0;
}

// Samples m_texture through m_view. For a multisampled target that texture receives new drawing
// only when End resolves it.
bool CRenderTarget::SetToSlot(uint32_t slot, uint32_t filterKind, int32_t, bool clamp) {
    return BindViewToSlot(m_engine, m_view.Get(), slot, filterKind, clamp);
}

// Starts from empty and records the size and settings only after the objects have been made, so
// m_width stays 0 after a failure. Format kinds outside 1 to 4 and sizes below 1 are refused,
// while an unknown anti-alias level merely asks for 0 samples.
bool CRenderTarget::Create(int32_t width, int32_t height, int32_t reserved1, int32_t formatKind, int32_t antiAliasLevel,
                           int32_t reserved2) {
    Clear();
    DXGI_FORMAT format;
    switch (formatKind) {
    case 1: format = DXGI_FORMAT_R8G8B8A8_UNORM; break;
    case 2: format = DXGI_FORMAT_R16G16B16A16_FLOAT; break;
    case 3: format = DXGI_FORMAT_R16G16_FLOAT; break;
    case 4: format = DXGI_FORMAT_R32_FLOAT; break;
    default: return false;
    }
    ID3D11Device* device = m_engine ? m_engine->GetDevice() : nullptr;
    if (!device || width < 1 || height < 1) return false;
    const int32_t samples = antiAliasLevel == 1   ? 2
                            : antiAliasLevel == 2 ? 4
                            : antiAliasLevel == 3 ? 8
                            : antiAliasLevel == 4 ? 16
                                                  : 0;
    // From here on the count that comes back decides, not the requested level: with count 1 the
    // target is a plain one even if a level was asked for.
    int32_t count = 1, quality = 0;
    m_engine->GetD3DDevice().QueryMultisample(format, samples, &count, &quality);

    D3D11_TEXTURE2D_DESC td;
    td.Width = static_cast<uint32_t>(width);
    td.Height = static_cast<uint32_t>(height);
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = format;
    td.Usage = D3D11_USAGE_DEFAULT;
    td.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    // Drawing goes to this extra texture while m_texture stays single-sampled for SetToSlot and
    // CopyToSurface. Both share size and format, as the resolve in End needs.
    if (count != 1) {
        td.SampleDesc = {static_cast<uint32_t>(count), static_cast<uint32_t>(quality)};
        ID3D11Texture2D* ms = nullptr;
        if (Failed(device->CreateTexture2D(&td, nullptr, &ms))) return false;
        m_multisampleTexture.Attach(ms);
    }
    td.SampleDesc = {1, 0};
    ID3D11Texture2D* texture = nullptr;
    if (Failed(device->CreateTexture2D(&td, nullptr, &texture))) return false;
    m_texture.Attach(texture);
    D3D11_SHADER_RESOURCE_VIEW_DESC vd;
    vd.Format = format;
    vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    vd.Texture2D.MostDetailedMip = 0;
    vd.Texture2D.MipLevels = 1;
    ID3D11ShaderResourceView* view = nullptr;
    if (Failed(device->CreateShaderResourceView(texture, &vd, &view))) return false;
    m_view.Attach(view);
    ID3D11RenderTargetView* target = nullptr;
    if (Failed(device->CreateRenderTargetView(count != 1 ? m_multisampleTexture.Get() : texture, nullptr, &target)))
        return false;
    m_targetView.Attach(target);

    // D3D11 wants colour and depth views bound together to agree in sample count and quality, so
    // the same pair is passed on.
    if (!CreateDepthBuffer(device, width, height, {static_cast<uint32_t>(count), static_cast<uint32_t>(quality)},
                           m_depthTexture, m_depthView))
        return false;

    m_viewport.Attach(m_engine->CreateViewport());
    m_viewport->Set(0, 0, width, height, 0.0f, 1.0f);

    m_width = width;
    m_height = height;
    m_reserved1 = reserved1;
    m_kind = formatKind;
    m_level = antiAliasLevel;
    m_reserved2 = reserved2;
    m_format = format;
    m_multisampled = count != 1;
    // A 512 x 256 target of kind 2 counts 512 * 256 * 8 = 1048576 bytes, or 4194304 with a
    // non-zero level, whatever sample count was granted. The product is formed in 64 bits and
    // capped to fit m_memory.
    int64_t memory = int64_t{width} * height * (formatKind == 2 ? 8 : 4);
    if (antiAliasLevel != 0) memory *= 4;
    m_memory = static_cast<int32_t>(std::min<int64_t>(memory, 0x7FFFFFFF));
    return true;
}

// Remembers the bound target and depth view, then binds its own. Different targets can nest, since
// each keeps what it found, provided their End calls come in reverse order.
bool CRenderTarget::Begin() {
    ID3D11DeviceContext* c = m_engine ? m_engine->GetContext() : nullptr;
    if (m_active || !m_targetView.Get() || !c) return false;
    ID3D11RenderTargetView* savedTarget = nullptr;
    ID3D11DepthStencilView* savedDepth = nullptr;
    c->OMGetRenderTargets(1, &savedTarget, &savedDepth);
    m_savedTarget.Attach(savedTarget);
    m_savedDepth.Attach(savedDepth);
    if (!m_engine->GetD3DDevice().SetRenderTargets(m_targetView.Get(), m_depthView.Get())) return false;
    if (!m_viewport.Get() || !m_viewport->Apply()) return false;
    m_active = true;
    return true;
}

// If the old target cannot be bound again, the saved views are kept and the target stays active,
// so End can be called once more.
bool CRenderTarget::End() {
    if (!m_active || !m_engine) return false;
    if (!m_engine->GetD3DDevice().SetRenderTargets(m_savedTarget.Get(), m_savedDepth.Get())) return false;
    if (m_viewport.Get() && !m_viewport->Restore()) return false;
    m_savedTarget.Reset();
    m_savedDepth.Reset();
    // Resolved only after the target has been unbound: this flattens the samples into m_texture,
    // the texture m_view reads.
    if (m_multisampled)
        if (ID3D11DeviceContext* c = m_engine->GetContext())
            c->ResolveSubresource(m_texture.Get(), 0, m_multisampleTexture.Get(), 0, m_format);
    m_active = false;
    return true;
}

// Empties the slot whatever it holds; nothing checks that it is this target's view.
bool CRenderTarget::Unbind(uint32_t slot) { return m_engine && m_engine->GetD3DDevice().SetTexture(slot, nullptr); }

bool CRenderTarget::CopyToSurface(ISurface* surface) {
    ID3D11Texture2D* texture = m_texture.Get();
    if (!texture || !surface || !m_engine || surface->GetWidth() != m_width || surface->GetHeight() != m_height)
        return false;
    ID3D11Device* device = m_engine->GetDevice();
    ID3D11DeviceContext* c = m_engine->GetContext();
    if (!device || !c) return false;
    D3D11_TEXTURE2D_DESC td;
    td.Width = static_cast<uint32_t>(m_width);
    td.Height = static_cast<uint32_t>(m_height);
    td.MipLevels = 1;
    td.ArraySize = 1;
    td.Format = m_format;
    // The CPU cannot map a default-usage texture, so the pixels go through a staging copy; Map
    // then waits until the GPU has finished the copy.
    td.Usage = D3D11_USAGE_STAGING;
    td.BindFlags = 0;
    td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    if (Failed(device->CreateTexture2D(&td, nullptr, &staging))) return false;
    common::CInterfacePtr<ID3D11Texture2D> held(staging);
    c->CopyResource(staging, texture);
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (Failed(c->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) return false;
    // Width * 4 bytes a row whatever the format: only kind 1 is a picture.
    const size_t row = static_cast<size_t>(m_width) * 4;
    // The driver may pad rows, so they are copied one at a time: at width 100 a row is 400 bytes,
    // but RowPitch may be larger, and the surface has its own stride.
    const size_t pitch = mapped.RowPitch;
    const auto* src = static_cast<const uint8_t*>(mapped.pData);
    uint8_t* dst = surface->GetPixelAddress(0, 0);
    const size_t stride = static_cast<size_t>(surface->GetStride());
    for (int32_t y = 0; y < m_height; ++y) std::memcpy(dst + stride * y, src + pitch * y, std::min(row, pitch));
    c->Unmap(staging, 0);
    return true;
}

// End runs while the saved views still exist, so the context gets its previous target and viewport
// back before this target's objects go.
void CRenderTarget::ReleaseDeviceObjects() {
    if (m_active) End();
    ReleaseObjects();
    m_active = false;
}

// Width 0 marks a target that was never created or was cleared, and having nothing to rebuild is
// success. The fields can be passed although Create begins by clearing them, because its
// parameters are copies.
bool CRenderTarget::RestoreDeviceObjects() {
    if (m_width < 1) return true;
    return Create(m_width, m_height, m_reserved1, m_kind, m_level, m_reserved2);
}

}  // namespace graphengined3d11
