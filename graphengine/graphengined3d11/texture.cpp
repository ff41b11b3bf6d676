// Textures made from CPU surfaces, with mip chains built on the CPU, and the engine's own surface.
#include <algorithm>
#include <cstring>
#include <limits>

#include "cg/graph/graph.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/resources.h"

namespace graphengined3d11 {

// The members change only after both size checks pass, so a refused size leaves an earlier surface
// as it was. A new surface starts with all bytes zero.
bool CSurface::Make(int32_t width, int32_t height, bool colour, bool alpha) {
    // The width limit keeps width * 4 + 15 within int32_t, so the stride can be cast down below
    // without loss.
    if (width < 1 || height < 1 || width > (std::numeric_limits<int32_t>::max() - 15) / 4) return false;
    // Rows are rounded up to a multiple of 16 bytes: a width of 5 needs 20 bytes, and (20 + 15) &
    // ~15 gives 32.
    const int64_t stride = (int64_t{width} * 4 + 15) & ~int64_t{15};
    // The 40 spare bytes cover the up to 7 bytes by which m_base moves below; without them the
    // last row could run past the buffer.
    const int64_t bytes = stride * height + 40;
    if (bytes > std::numeric_limits<int32_t>::max()) return false;
    m_buffer.assign(static_cast<size_t>(bytes), 0);
    const auto at = reinterpret_cast<std::uintptr_t>(m_buffer.data());
    // Moves the start up to an 8-byte boundary: an address with remainder 3 skips 5 bytes. The
    // outer & 7 turns the 8 of an aligned address into 0.
    m_base = m_buffer.data() + ((8 - (at & 7)) & 7);
    m_width = width;
    m_height = height;
    m_stride = static_cast<int32_t>(stride);
    m_hasColour = colour;
    m_hasAlpha = alpha;
    return true;
}

// Takes over the size and the channel flags but no pixels; the result is zeroed by Make.
bool CSurface::CreateLike(ISurface* other) {
    if (!other) return false;
    const bool colour = other->HasColour(), alpha = other->HasAlpha();
    if (!colour && !alpha) return false;
    return Make(other->GetWidth(), other->GetHeight(), colour, alpha);
}

CTexture::~CTexture() {
    Clear();
    if (m_engine) m_engine->Forget(this);
}

void CTexture::Notify(int32_t newCount) { NotifyListed(this, m_engine, newCount); }

// m_engine stays set, so CreateFromSurface can fill the object again afterwards.
void CTexture::Clear() {
    m_view.Reset();
    m_texture.Reset();
    m_source.Reset();
    m_width = m_height = 0;
    m_hasColour = m_hasAlpha = m_mipmap = false;
    m_memory = 0;
}

namespace {

// Each byte: the sum of that byte in the 2 x 2 source pixels, shifted right by 2.
bool BoxFilter(ISurface* from, ISurface* to) {
    const int32_t w = to->GetWidth(), h = to->GetHeight();
    // Only an exact halving is accepted, so the loops need no handling for a last odd row or
    // column.
    if (from->GetWidth() != w * 2 || from->GetHeight() != h * 2) return false;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* a = from->GetPixelAddress(0, y * 2);
        const uint8_t* b = from->GetPixelAddress(0, y * 2 + 1);
        uint8_t* out = to->GetPixelAddress(0, y);
        // One target pixel spans 8 source bytes in each of the two rows. The sum is cut, not
        // rounded: 10, 20, 30 and 41 add up to 101 and give 25.
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] =
                    static_cast<uint8_t>((a[x * 8 + c] + a[x * 8 + 4 + c] + b[x * 8 + c] + b[x * 8 + 4 + c]) >> 2);
    }
    return true;
}

struct Released {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};

}  // namespace

// Builds all levels in CPU memory, then the device texture and its view. The old content goes
// first, so a failed call does not bring it back.
bool CTexture::CreateFromSurface(ISurface* surface, bool mipmap) {
    // The caller's surface may be the one we keep: hold it across Clear.
    common::CInterfacePtr<ISurface> source(surface, true);
    Clear();
    common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!surface || !graph.IsValid() || !m_engine || !m_engine->GetDevice()) return false;
    // BoxFilter and the texture format both take four bytes per pixel.
    if (surface->GetBitsPerPixel() != 32) return false;
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    if (width < 1 || height < 1) return false;
    // In debug mode flat colours replace the picture, so that the level being sampled can be seen
    // on screen.
    const bool debug = mipmap && m_engine->GetMipmapDebug();

    std::vector<common::CInterfacePtr<ISurface>> levels;
    if (debug) {
        auto* blue = new CSurface();
        // The list holds the surface before it is filled, so the early return below releases it.
        levels.emplace_back(blue);
        if (!blue->CreateLike(surface)) return false;
        graph->FillRect(blue, 0, 0, width, height, 0, 0, 255);
        // FillRect leaves the alpha of a surface with alpha alone: the colour must show opaque.
        graph->FillAlpha(blue, 0, 0, width, height, 255);
    } else {
        levels.emplace_back(surface, true);
    }
    int32_t count = 1;
    // Halving stops once a side is 1 or odd, which keeps BoxFilter's size check true. 64 x 16
    // gives 5 levels down to 4 x 1; 12 x 6 gives 2, because 6 x 3 cannot be halved.
    if (mipmap)
        for (int32_t w = width, h = height; w > 1 && h > 1 && w % 2 == 0 && h % 2 == 0; w /= 2, h /= 2) ++count;
    for (int32_t i = 1; i < count; ++i) {
        auto* level = new CSurface();
        levels.emplace_back(level);
        if (!level->CreateColourAlpha(width >> i, height >> i)) return false;
        if (debug) {
            // Level 1 is green, level 2 red, and levels from 3 on are green plus blue; level 0 was
            // filled blue above.
            const int32_t r = i == 2 ? 255 : 0, g = i == 2 ? 0 : 255, b = i >= 3 ? 255 : 0;
            graph->FillRect(level, 0, 0, width >> i, height >> i, r, g, b);
            graph->FillAlpha(level, 0, 0, width >> i, height >> i, 255);
        } else if (!BoxFilter(levels[i - 1].Get(), level)) {
            return false;
        }
    }

    // An immutable texture gets its pixels at creation, one entry per level. The surfaces in
    // levels must therefore live until CreateTexture2D returns.
    std::vector<D3D11_SUBRESOURCE_DATA> data(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        data[i].pSysMem = levels[i]->GetPixelAddress(0, 0);
        data[i].SysMemPitch = static_cast<uint32_t>(levels[i]->GetStride());
    }
    D3D11_TEXTURE2D_DESC td;
    td.Width = static_cast<uint32_t>(width);
    td.Height = static_cast<uint32_t>(height);
    td.MipLevels = static_cast<uint32_t>(count);
    td.ArraySize = 1;
    td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    td.Usage = D3D11_USAGE_IMMUTABLE;
    td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    if (Failed(m_engine->GetDevice()->CreateTexture2D(&td, data.data(), &texture))) return false;
    m_texture.Attach(texture);
    D3D11_SHADER_RESOURCE_VIEW_DESC vd;
    vd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    vd.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    vd.Texture2D.MostDetailedMip = 0;
    vd.Texture2D.MipLevels = static_cast<uint32_t>(count);
    ID3D11ShaderResourceView* view = nullptr;
    if (Failed(m_engine->GetDevice()->CreateShaderResourceView(texture, &vd, &view))) return false;
    m_view.Attach(view);

    // Set only once texture and view both exist. RestoreDeviceObjects rebuilds from this surface.
    m_source = source;
    m_width = width;
    m_height = height;
    m_hasColour = surface->HasColour();
    m_hasAlpha = surface->HasAlpha();
    m_mipmap = mipmap;
    const int64_t pixels = int64_t{width} * height;
    // An estimate, not a sum over the levels: 6 bytes per pixel with mipmaps, 4 without. 256 x 256
    // counts as 393216 or 262144.
    m_memory = static_cast<int32_t>(
        std::min<int64_t>(mipmap ? pixels * 12 / 2 : pixels * 4, std::numeric_limits<int32_t>::max()));
    return true;
}

bool BindViewToSlot(CGraphEngine* engine, ID3D11ShaderResourceView* view, uint32_t slot, uint32_t filterKind,
                    bool clamp) {
    // A texture whose device objects are released has a null view and is refused here, before the
    // slot is touched.
    if (!view || slot > 7 || !engine) return false;
    if (!engine->GetD3DDevice().SetTexture(slot, view)) return false;
    return engine->GetSamplers().Select(slot, filterKind, clamp, engine->GetContext());
}

bool CTexture::SetToSlot(uint32_t slot, uint32_t filterKind, int32_t, bool clamp) {
    return BindViewToSlot(m_engine, m_view.Get(), slot, filterKind, clamp);
}

// Source, sizes and mipmap flag are kept, since RestoreDeviceObjects needs the source and the
// flag.
void CTexture::ReleaseDeviceObjects() {
    m_view.Reset();
    m_texture.Reset();
}

bool CTexture::RestoreDeviceObjects() {
    // Taking the reference out of m_source keeps the surface alive through the Clear in
    // CreateFromSurface, which stores a reference of its own on success. Without a source there is
    // nothing to rebuild, which counts as success.
    ISurface* source = m_source.Detach();
    if (!source) return true;
    const bool ok = CreateFromSurface(source, m_mipmap);
    source->Release();
    return ok;
}

}  // namespace graphengined3d11
