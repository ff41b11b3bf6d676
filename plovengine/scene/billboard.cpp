/*
 * Keeps the images, device textures and four-vertex buffer of a quad that turns with the camera,
 * and draws one image of the sequence on it. LoadImages, CreateTextures and CreateVertexBuffer
 * supply what drawing needs. The image and texture lists run in parallel, so one frame number
 * indexes both. Once the ready flag is set, each UpdateFrame picks the frame, works out the depth
 * and has UpdateQuad write the vertices; Draw and GetSortKey then rely on what it left. A frame of
 * -1 means there is nothing to show.
 */
#include "plovengine/scene/billboard.h"

#include <cmath>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/math3d/vectors.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

// For "a\b", image 0 is "a\b\b.png" and image 2 is "a\b\b[2].png"; "a\b\" gives "a\b\.png" for
// image 0.
std::string CBillboard::ImageFileName(const std::string& name, int32_t i) {
    std::string folder = name;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    const std::string trimmed = name.empty() || name.back() != '\\' ? name : std::string();
    const size_t slash = trimmed.find_last_of('\\');
    const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return folder + last + (i == 0 ? std::string(".png") : common::FormatString("[%d].png", i));
}

// Dropping the buffer and the ready flag means loading, textures, buffer and SetReady are all due
// again before the quad can show. Corners, opacity and depth keep their last values.
void CBillboard::Reset() {
    m_images.clear();
    m_textures.clear();
    m_vertexBuffer.Reset();
    m_frame = -1;
    m_name.clear();
    m_frameCount = 0;
    m_ready = false;
}

// Image i must land at index i, because the frame number is used as the index. A count of zero or
// less loads nothing and still succeeds.
bool CBillboard::LoadImages(const std::string& name, int32_t count, CGameTextureCache& cache) {
    m_images.clear();
    m_name = name;
    m_frameCount = count;
    for (int32_t i = 0; i < count; ++i) {
        GameTexturePtr image = cache.GetTexture(ImageFileName(name, i), "");
        if (!image) return false;
        m_images.push_back(std::move(image));
    }
    return true;
}

// Both pointers must be valid: the engine is used at once, and the surface is asked for its size
// when the texture fails.
common::CInterfacePtr<ITexture> MakeDeviceTexture(IGraphEngine* engine, ISurface* surface) {
    common::CInterfacePtr<ITexture> texture;
    texture.Attach(engine->GetCachedTexture(surface, true));
    if (texture.IsNull())
        ReportError(common::FormatString(
            common::Cp932("テクスチャの生成に失敗しました\nピクセルサイズ = (%d x %d)\n"
                          "ビデオカードメモリが足りないか、ビデオカードがこのサイズのテクスチャに\n"
                          "対応していない可能性があります"),
            surface->GetWidth(), surface->GetHeight()));
    return texture;
}

// Stopping at a failure leaves the texture list shorter than the image list, which is why Draw and
// GetSortKey check the frame against both.
bool CBillboard::CreateTextures(IGraphEngine* engine) {
    m_textures.clear();
    if (!engine) return false;
    for (const GameTexturePtr& image : m_images) {
        ISurface* surface = image ? image->GetSurface() : nullptr;
        if (!surface) return false;
        common::CInterfacePtr<ITexture> texture = MakeDeviceTexture(engine, surface);
        if (texture.IsNull()) return false;
        m_textures.push_back(std::move(texture));
    }
    return true;
}

bool CBillboard::CreateVertexBuffer(IGraphEngine* engine) {
    // The engine is needed only to make the buffer object. If Create fails below, the object stays
    // and the next call tries Create on it again.
    if (m_vertexBuffer.IsNull()) {
        if (!engine) return false;
        m_vertexBuffer.Attach(engine->CreateVertexBuffer());
        if (m_vertexBuffer.IsNull()) return false;
    }
    if (m_vertexBuffer->GetVertexCount() > 3) return true;
    static constexpr uint32_t kElements[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return m_vertexBuffer->Create(4, kElements, 10, true);
}

bool CBillboard::UpdateFrame(const SBillboardFrameState& state, const math3d::S3D& up, const math3d::S3D& right,
                             const math3d::SMatrix& view) {
    // Taken before the size check, so a call that fails still moves the centre.
    m_centre = state.centre;
    if (state.corners.size() < 4 || state.texCoords.size() < 4) return false;
    for (size_t k = 0; k < 4; ++k) {
        m_corners[k] = state.corners[k];
        m_texCoords[k] = state.texCoords[k];
    }
    m_opacity = state.opacity;
    m_extraValue = state.extraValue;
    if (!m_ready) return true;
    // Truncated toward zero; out-of-range values become a frame that draws nothing.
    const float frame = std::trunc(state.frame);
    // 2147483520 is the largest float below 2^31; casting anything bigger to int32_t would be
    // undefined. A frame of 2.9 becomes 2, and -0.5 becomes 0 and so shows the first image.
    m_frame = std::isfinite(frame) && frame >= -1.0f && frame <= 2147483520.0f ? static_cast<int32_t>(frame) : -1;
    const math3d::S3D& c = m_centre;
    // The centre as a row vector times the third column of the view matrix, which is its distance
    // along the camera's axis. The fourth column gives w; the division is skipped for 0, where it
    // would fail.
    float z = c.x * view.m[0][2] + c.y * view.m[1][2] + c.z * view.m[2][2] + view.m[3][2];
    const float w = c.x * view.m[0][3] + c.y * view.m[1][3] + c.z * view.m[2][3] + view.m[3][3];
    if (w != 1.0f && w != 0.0f) z /= w;
    m_depth = z;
    return UpdateQuad(up, right);
}

namespace {

// Copies the whole value, arrays included, and returns the position just after it, so chained
// calls pack the fields without gaps.
template <class T>
uint8_t* Put(uint8_t* p, const T& value) {
    std::memcpy(p, &value, sizeof value);
    return p + sizeof value;
}

}  // namespace

// A missing or uncreated buffer counts as success. Each corner is centre + right * a + up * b:
// with centre (0, 0, 10), right (1, 0, 0) and up (0, 1, 0), corner (-2, 3) lands at (-2, 3, 10).
bool CBillboard::UpdateQuad(const math3d::S3D& u, const math3d::S3D& r) {
    IVertexBuffer* buffer = m_vertexBuffer.Get();
    if (!buffer || !buffer->IsCreated()) return true;
    const math3d::S3D normal = math3d::Cross(u, r);
    auto* bytes = static_cast<uint8_t*>(buffer->Lock());
    if (!bytes) return false;
    for (size_t k = 0; k < 4; ++k) {
        const float a = m_corners[k][0], b = m_corners[k][1];
        const float position[3] = {m_centre.x + r.x * a + u.x * b, m_centre.y + r.y * a + u.y * b,
                                   m_centre.z + r.z * a + u.z * b};
        // The order of the writes is the vertex layout, and their sizes must add up to
        // kVertexBytes: 12 + 12 + 12 + 4 + 4 + 8 + 8 + 8 + 20 = 88.
        uint8_t* p = bytes + k * kVertexBytes;
        const float zero3[3] = {0, 0, 0};
        const float n[3] = {normal.x, normal.y, normal.z};
        p = Put(p, position);
        p = Put(p, n);
        p = Put(p, zero3);
        p = Put(p, 0xFFFFFFFFu);
        p = Put(p, 0xFFFFFFFFu);
        p = Put(p, m_texCoords[k]);
        const float second[2] = {m_corners[k][2], 0.0f};
        p = Put(p, second);
        const float third[2] = {0.0f, 0.0f};
        p = Put(p, third);
        const uint32_t tail[5] = {0, 0, 0, 0, 0};
        Put(p, tail);
    }
    return buffer->Unlock();
}

// The texture's address serves purely as an identity: billboards showing the same device texture
// get equal keys.
uintptr_t CBillboard::GetSortKey(int32_t which) const {
    if (which == 0 || m_frame < 0) return 0;
    const auto frame = static_cast<size_t>(m_frame);
    if (frame >= m_images.size() || frame >= m_textures.size() || !m_images[frame]) return 0;
    return reinterpret_cast<uintptr_t>(m_textures[frame].Get());
}

const CSphereVolume* CBillboard::GetBoundingSphere() const {
    static const CSphereVolume zero;
    return &zero;
}

bool CBillboard::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    IVertexBuffer* buffer = m_vertexBuffer.Get();
    // Having nothing to draw is success, while a frame inside the count without its image or
    // texture is a failure. With a count of 8 and 5 images loaded, frame 9 returns true and frame
    // 6 false.
    if (pass != kPassAlpha || m_frame < 0 || m_frame >= m_frameCount || !buffer || !buffer->IsCreated()) return true;
    const auto frame = static_cast<size_t>(m_frame);
    if (frame >= m_images.size() || !m_images[frame] || frame >= m_textures.size() || m_textures[frame].IsNull())
        return false;
    ITexture* texture = m_textures[frame].Get();
    if (!engine || !buffer->Bind()) return false;
    CDrawParam block;
    block.SetTexture(0, texture, 1);
    block.colourFactor = m_opacity;
    block.zOffset = true;
    block.grayscale = m_extraValue;
    engine->SetDepthTest(true);
    engine->SetDepthWrite(true);
    const bool alpha = texture->HasAlpha();
    if (alpha) {
        engine->SetBlendMode(1);
        engine->SetAlphaTest(1, 1);
    } else {
        engine->SetBlendMode(0);
    }
    if (!context.SetupDraw(block)) return false;
    if (!buffer->DrawStrip()) return false;
    if (alpha) engine->SetAlphaTest(0, 0);
    return true;
}

}  // namespace plovengine
