/*
 * Turns a sprite record into device state for the renderer. The owner gives the record a surface
 * and a geometry; UpdateTexture then obtains the device texture of that surface, and SetDrawState
 * binds it and passes colours, blend mode, mask and clip to the shader. UpdateTexture has to come
 * first, for the mask's record as well: SetDrawState answers false without a texture and draws
 * unmasked when the mask has none. SetSurface and InvalidateTexture drop the texture, and
 * IsSameDrawState tells whether two records need the same settings.
 */
#include "graphengine/quabbit/sprite.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/decodecg/decodecg.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/math3d/rows.h"
#include "foundation/shellapi/usernotice.h"

namespace quabbit {

namespace {

std::atomic<bool> g_largeTextureWarned{false};
constexpr int32_t kLargestTexture = decodecg::kLargestTexture;

}  // namespace

namespace testhooks {
void ResetLargeTextureWarning() { g_largeTextureWarned = false; }
}  // namespace testhooks

// CopyOver (renderer.cpp) makes the same over an earlier copy: a field added here goes there too.
CSprite::CSprite(const CSprite& o)
    : m_z(o.m_z),
      m_alpha(o.m_alpha),
      m_blendMode(o.m_blendMode),
      m_mask(o.m_mask),
      m_visible(o.m_visible),
      m_clipOn(o.m_clipOn),
      m_clip(o.m_clip),
      m_projectionSize(o.m_projectionSize),
      m_subtract(o.m_subtract),
      m_uScale(o.m_uScale),
      m_vScale(o.m_vScale),
      m_linearFilter(o.m_linearFilter),
      m_addressMode(o.m_addressMode),
      m_shaderOption(o.m_shaderOption),
      m_mipmap(o.m_mipmap),
      m_surface(o.m_surface),
      m_drawPlugin(o.m_drawPlugin) {
    // The arrays are copied whole. The copy starts without a texture or texture source, so its
    // first UpdateTexture sees a surface that differs from the empty source and asks the engine
    // for a texture.
    std::memcpy(m_corners, o.m_corners, sizeof(m_corners));
    std::memcpy(m_viewCorners, o.m_viewCorners, sizeof(m_viewCorners));
    std::memcpy(m_textureCoordinates, o.m_textureCoordinates, sizeof(m_textureCoordinates));
    std::memcpy(m_multiply, o.m_multiply, sizeof(m_multiply));
    std::memcpy(m_add, o.m_add, sizeof(m_add));
}

CSprite::~CSprite() {
    m_textureSource.Reset();
    m_texture.reset();
    m_drawPlugin.Reset();
    m_surface.Reset();
    m_mask.reset();
}

void CSprite::SetSurface(ISurface* surface) {
    m_surface.SetInterface(surface);
    // The texture goes, so the next frame must make it again even when the surface is the one it
    // was made from (a movie swaps two surfaces back and forth between frames). Without a source
    // any surface differs; for none, a source kept from before still differs, so a missing
    // surface is still reported.
    if (surface) m_textureSource.Reset();
    m_texture.reset();
}

void CSprite::InvalidateTexture() {
    m_textureSource.Reset();
    m_texture.reset();
    // While this is set, UpdateTexture answers true without making a texture, so the frame's build
    // goes on, and SetDrawState answers false for this record.
    m_textureSuspended = 1;
}

int32_t CSprite::GetSurfaceWidth() const { return m_surface.IsValid() ? m_surface->GetWidth() : 0; }
int32_t CSprite::GetSurfaceHeight() const { return m_surface.IsValid() ? m_surface->GetHeight() : 0; }

namespace {

#if defined(__SSE2__)
// ToView of four corners, each corner one vector (x, y, z, w): the lanes multiply by the
// corner's reciprocal, then by (W, -H / 2, 1, 1) and by (1/2, 1, 1, 1), which gives ToView's
// bits (a factor 1 and the halving are exact); w is kept.
void ToViewQuad(const SCorner in[4], SCorner out[4], const common::CSize& size) {
    // The loads and stores below treat a corner as four consecutive floats starting at x; a field
    // added to SCorner would break them.
    static_assert(sizeof(SCorner) == 4 * sizeof(float));
    const __m128 c0 = _mm_loadu_ps(&in[0].x), c1 = _mm_loadu_ps(&in[1].x);
    const __m128 c2 = _mm_loadu_ps(&in[2].x), c3 = _mm_loadu_ps(&in[3].x);
    // The unpacks give (z0, z1, w0, w1) and (z2, z3, w2, w3); the shuffle takes the upper halves,
    // so lane i holds the w of corner i.
    const __m128 w = _mm_shuffle_ps(_mm_unpackhi_ps(c0, c1), _mm_unpackhi_ps(c2, c3), _MM_SHUFFLE(3, 2, 3, 2));
    const __m128 one = _mm_set1_ps(1.0f);
    // A corner with w 0 gets the factor 1 in place of an infinite reciprocal, as in the scalar
    // ToView.
    const __m128 r = math3d::SelectLanes(_mm_cmpeq_ps(w, _mm_setzero_ps()), one, _mm_div_ps(one, w));
    // The width goes in whole and is halved by a separate factor, because the scalar code also
    // multiplies by the width before it divides by 2; the same order gives the same rounding.
    const __m128 scale =
        _mm_setr_ps(static_cast<float>(size.width), -static_cast<float>(size.height) / 2.0f, 1.0f, 1.0f);
    const __m128 half = _mm_setr_ps(0.5f, 1.0f, 1.0f, 1.0f);
    // All bits are set in the w lane alone, so one4 takes w from the input corner and x, y, z from
    // the product.
    const __m128 wLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    const auto one4 = [&](__m128 c, __m128 ri, SCorner& o) {
        const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(c, ri), scale), half);
        _mm_storeu_ps(&o.x, math3d::SelectLanes(wLane, c, v));
    };
    one4(c0, _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0)), out[0]);
    one4(c1, _mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)), out[1]);
    one4(c2, _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)), out[2]);
    one4(c3, _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)), out[3]);
}
#else
// The origin is the centre of the view and y grows downwards. In an 800 by 600 view the corner (1,
// 1, z, 2) has r = 0.5 and gives x = 0.5 * 800 / 2 = 200 and y = 0.5 * -300 = -150.
SCorner ToView(const SCorner& c, const common::CSize& size) {
    const float r = c.w == 0.0f ? 1.0f : 1.0f / c.w;
    return {c.x * r * static_cast<float>(size.width) / 2.0f, c.y * r * (-static_cast<float>(size.height) / 2.0f),
            c.z * r, c.w};
}
#endif

}  // namespace

// View corners and hit quad are worked out here for the size passed in, so a new projection size
// takes effect with a new call.
void CSprite::SetGeometry(const SCorner corners[4], const SCorner hitQuad[4], const float textureCoordinates[8],
                          const common::CSize& projectionSize) {
    std::memcpy(m_corners, corners, sizeof(m_corners));
    std::memcpy(m_textureCoordinates, textureCoordinates, sizeof(m_textureCoordinates));
    m_projectionSize = projectionSize;
#if defined(__SSE2__)
    ToViewQuad(corners, m_viewCorners, projectionSize);
    // A picture without margins is hit on its image quad: the same corners give the same corners.
    if (std::memcmp(hitQuad, corners, sizeof(m_hitQuad)) == 0)
        std::memcpy(m_hitQuad, m_viewCorners, sizeof(m_hitQuad));
    else
        ToViewQuad(hitQuad, m_hitQuad, projectionSize);
#else
    for (int i = 0; i < 4; ++i) {
        m_viewCorners[i] = ToView(corners[i], projectionSize);
        m_hitQuad[i] = ToView(hitQuad[i], projectionSize);
    }
#endif
}

// A draw plug-in tells its own failures (the 3-D layer does, once per cause); a notice here would
// repeat it, every frame while the layer's build keeps failing.
bool CSprite::BuildD3DPlugin() { return !m_drawPlugin.IsValid() || m_drawPlugin->Build(); }

void CSprite::DetachDrawPlugin(IGraphPlugin* plugin) {
    // A record that has been given another plug-in in the meantime keeps it.
    if (m_drawPlugin.Get() == plugin) m_drawPlugin.Reset();
}

bool CheckTextureSurface(ISurface* surface) {
    if (!surface) {
        usernotice::ShowMessage(common::Cp932("テクスチャが存在しませんでした。"));
        return false;
    }
    // The name is not known here, so the notice goes out without one; if a named warning was shown
    // earlier, this call stays silent.
    WarnLargeTexture(surface, std::string());
    return true;
}

void WarnLargeTexture(ISurface* surface, const std::string& name) {
    // One side over the limit is enough, and a side exactly at the limit passes without a notice.
    if (!surface || (surface->GetWidth() <= kLargestTexture && surface->GetHeight() <= kLargestTexture)) return;
    // The exchange sets the flag and returns its old value in one step, so of several threads
    // arriving together one shows the notice.
    if (g_largeTextureWarned.exchange(true)) return;
    std::string text = common::Cp932("テクスチャの幅または高さが2048pxを超えています。");
    // The author needs the picture to fix, not only the limit.
    if (!name.empty())
        text += common::FormatString(common::Cp932("【%s %d×%d】"), name, surface->GetWidth(), surface->GetHeight());
    usernotice::ShowMessage(text);
}

// True means that the build may go on, not that a texture exists: a suspended record, an empty
// picture and a missing surface also answer true. Code that draws has to check m_texture itself.
bool CSprite::UpdateTexture(IGraphEngine* engine) {
    if (!engine) return false;
    if (m_textureSuspended) return true;
    // This returns before the source is recorded, so a surface that gets a size later is still
    // tried then.
    if (m_surface.IsValid() && (m_surface->GetWidth() <= 0 || m_surface->GetHeight() <= 0)) return true;
    const bool same = m_textureSource.Get() == m_surface.Get();
    // With a texture, it is kept while both the surface and the mipmap choice match. Without one,
    // an unchanged surface means that an earlier try has already ended without a texture, or that
    // the record has had no surface at all, and nothing is tried again.
    if (!m_texture ? same : (same && m_texture->mipmap == (m_mipmap != 0))) return true;
    // Recorded before the attempt, so that a failure is told once: the next call finds the same
    // surface without a texture and returns at the test above.
    m_textureSource = m_surface;
    m_texture.reset();
    if (!CheckTextureSurface(m_surface.Get())) {
        usernotice::ShowMessage(common::FormatString(
            common::Cp932("テクスチャを作成しません。正しいデータを使用してください。【Ｚ値：%d】"), m_z));
        return true;
    }
    ITexture* texture = engine->GetCachedTexture(m_surface.Get(), m_mipmap != 0);
    if (!texture) return usernotice::Error(common::Cp932("テクスチャの作成に失敗しました"));
    m_texture = std::make_unique<CSpriteTexture>();
    m_texture->texture.Attach(texture);
    m_texture->surface = m_surface;
    m_texture->mipmap = m_mipmap != 0;
    return true;
}

CSprite::SMaskParameters CSprite::GetMaskParameters(const common::CRect& view) const {
    SMaskParameters p;
    const CSprite* m = m_mask.get();
    // Every early return leaves p.mask false and the numbers zero, which makes SetDrawState draw
    // without a mask.
    if (!m || !m->m_texture || !m->m_texture->texture.IsValid()) return p;
    ITexture* t = m->m_texture->texture.Get();
    // Slot 0 belongs to the sprite's own picture, so the mask goes to slot 1.
    if (!t->SetToSlot(1, 0, 0, true)) return p;
    // The rectangle is upright: it starts at the mask's first corner, moved by the view position,
    // and takes its size from surface and scales. With left 10, a mask 200 wide and a scale of
    // 0.5, right is 110.
    p.left = static_cast<float>(view.position.x) + m->m_viewCorners[0].x;
    p.top = static_cast<float>(view.position.y) + m->m_viewCorners[0].y;
    p.right = p.left + static_cast<float>(m->GetSurfaceWidth()) * m->m_uScale;
    p.bottom = p.top + static_cast<float>(m->GetSurfaceHeight()) * m->m_vScale;
    p.textureWidth = static_cast<float>(t->GetWidth()) * m->m_uScale;
    p.textureHeight = static_cast<float>(t->GetHeight()) * m->m_vScale;
    // The share of the texture's height that the picture fills: a surface 384 high in a texture
    // 512 high gives 0.75.
    p.ratio = static_cast<float>(m->GetSurfaceHeight()) / static_cast<float>(t->GetHeight());
    p.mask = true;
    return p;
}

bool CSprite::SetDrawState(IGraphEngine* engine, const common::CRect& view) {
    if (!m_surface.IsValid() || !engine || !m_texture || !m_texture->texture.IsValid()) return false;
    if (!m_texture->texture->SetToSlot(0, m_linearFilter == 1 ? 1 : 0, m_mipmap, m_addressMode == 0)) return false;
    const SMaskParameters mask = GetMaskParameters(view);
    // Alpha goes to the top byte, then colours 0, 1 and 2 downwards: alpha 255 with 255, 128, 64
    // gives 0xFFFF8040. The mask wraps and does not clamp, so 256 would become 0.
    const uint32_t multiply = static_cast<uint32_t>(m_alpha) << 24 | static_cast<uint32_t>(m_multiply[0] & 255) << 16 |
                              static_cast<uint32_t>(m_multiply[1] & 255) << 8 |
                              static_cast<uint32_t>(m_multiply[2] & 255);
    // The top byte comes from m_add[3], not from the sprite's alpha. It needs no mask, since the
    // shift drops the higher bits.
    const uint32_t add = static_cast<uint32_t>(m_add[3]) << 24 | static_cast<uint32_t>(m_add[0] & 255) << 16 |
                         static_cast<uint32_t>(m_add[1] & 255) << 8 | static_cast<uint32_t>(m_add[2] & 255);
    // The clip is passed as edges, not as a size: position (10, 20) with size 100 by 50 gives 10,
    // 20, 110, 70.
    if (!engine->SetSpriteShader(
            1, true, m_blendMode, m_surface->HasAlpha(), multiply, add, m_subtract != 0, m_shaderOption != 0, mask.mask,
            mask.left, mask.top, mask.right, mask.bottom, mask.textureWidth, mask.textureHeight, mask.ratio,
            m_clipOn != 0, static_cast<float>(m_clip.position.x), static_cast<float>(m_clip.position.y),
            static_cast<float>(m_clip.position.x + m_clip.size.width),
            static_cast<float>(m_clip.position.y + m_clip.size.height), view.size.width, view.size.height))
        return usernotice::Error(common::Cp932("スプライトレンダラのシェーダ設定に失敗しました"));
    return true;
}

// Corners, texture coordinates and z are left out because SetDrawState does not read them; a field
// it starts to read has to be compared here too. Masks are compared as records, not by content,
// and a record without a texture equals none, not even itself.
bool CSprite::IsSameDrawState(const CSprite& o) const {
    if (!m_texture || !o.m_texture) return false;
    if (m_texture->texture.Get() != o.m_texture->texture.Get() || m_texture->mipmap != o.m_texture->mipmap)
        return false;
    return m_linearFilter == o.m_linearFilter && m_addressMode == o.m_addressMode &&
           std::memcmp(m_multiply, o.m_multiply, sizeof(m_multiply)) == 0 &&
           std::memcmp(m_add, o.m_add, sizeof(m_add)) == 0 && m_subtract == o.m_subtract &&
           m_blendMode == o.m_blendMode && m_alpha == o.m_alpha && m_mask == o.m_mask &&
           m_shaderOption == o.m_shaderOption && m_clipOn == o.m_clipOn && m_clip == o.m_clip;
}

}  // namespace quabbit
