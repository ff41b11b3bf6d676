#include "plovengine/particles/particlebillboard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/pointrows.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/billboard.h"
#include "plovengine/scene/drawinstance.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plovengine {

namespace {

// A 0x5C that ends a two-byte character is no separator (AddBackslash steps over it).
std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : common::AddBackslash(folder) + name;
}

#if !defined(__SSE2__)
// Each channel times 255, truncated and clamped (NaN counts as 0).
uint32_t Channel(float v) {
    const float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<uint32_t>(x);
}
#endif

}  // namespace

void CParticleBillboard::ClearTextures() {
    m_textures.clear();
    m_deviceTextures.clear();
    m_frameIndex = -1;
}

GameTexturePtr CParticleBillboard::FindParticleTexture(const std::string& effectName, const std::string& name,
                                                       CGameTextureCache& cache, std::string* missing) {
    std::string last, unreadable;
    for (const char* extension : {".bmp", ".tga", ".png"}) {
        last = JoinPath(effectName, name + extension);
        // Archive images are stored QNT-coded under their name + ".qnt", not as ".zlb" twins.
        const CResourceManager& manager = cache.GetManager();
        IZPKFile* archive = manager.GetArchive();
        if (!manager.FileExists(last) && !(archive && archive->Exists((last + ".qnt").c_str()))) continue;
        if (GameTexturePtr texture = cache.GetTexture(last, "")) return texture;
        if (unreadable.empty()) unreadable = last;
    }
    // The first file there that did not load, else the last name tried (the picture form the
    // tools write).
    if (missing) *missing = unreadable.empty() ? last : unreadable;
    return {};
}

bool CParticleBillboard::LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache) {
    ClearTextures();
    const CParticleEmitter* emitter = effect.GetEmitter(emitterIndex);
    if (!emitter) return false;
    m_blendType = emitter->blendType;
    if (emitter->texture.empty()) return true;
    std::string missing;
    if (GameTexturePtr texture = FindParticleTexture(effect.GetName(), emitter->texture, cache, &missing))
        m_textures.push_back(std::move(texture));
    else if (cache.FirstTellingOf(missing))
        // Every particle of the emitter looks for it: told once, named as a file of the game.
        ReportError(common::FormatString(
            common::Cp932("パーティクルビルボードテクスチャ\n【 %s 】\nの読み込みに失敗しました"), missing.c_str()));
    for (int32_t k = 1;; ++k) {
        GameTexturePtr texture =
            FindParticleTexture(effect.GetName(), common::FormatString("%s_%02d", emitter->texture.c_str(), k), cache);
        if (!texture) break;
        m_textures.push_back(std::move(texture));
    }
    return true;
}

bool CParticleBillboard::CreateDeviceTextures(IGraphEngine* engine) {
    if (m_deviceTextures.size() == m_textures.size()) return true;
    m_deviceTextures.clear();
    if (!engine) return false;
    for (const GameTexturePtr& texture : m_textures) {
        ISurface* surface = texture ? texture->GetDrawSurface() : nullptr;
        if (!surface) return false;
        common::CInterfacePtr<ITexture> device = MakeDeviceTexture(engine, surface);
        if (device.IsNull()) return false;
        m_deviceTextures.push_back(std::move(device));
    }
    return true;
}

namespace {

[[gnu::always_inline]] inline uint32_t VertexColor(const SEmitterColor& multiply, float alpha, bool textureAlpha) {
#if defined(__SSE2__)
    // Channel four lanes at a time, without branches: the same product, NaN and the non-positive
    // to 0, then at most 255 and truncated.
    __m128 x = _mm_mul_ps(_mm_setr_ps(multiply[0], multiply[1], multiply[2], alpha), _mm_set1_ps(255.0f));
    x = _mm_min_ps(_mm_and_ps(x, _mm_cmpgt_ps(x, _mm_setzero_ps())), _mm_set1_ps(255.0f));
    alignas(16) uint32_t c[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), _mm_cvttps_epi32(x));
    const uint32_t rgb = c[0] << 16 | c[1] << 8 | c[2];
    const uint32_t a = c[3];
#else
    const uint32_t rgb = Channel(multiply[0]) << 16 | Channel(multiply[1]) << 8 | Channel(multiply[2]);
    const uint32_t a = Channel(alpha);
#endif
    if (textureAlpha) return a << 24 | rgb;
    if (rgb == 0xFFFFFFu) return a << 24 | a << 16 | a << 8 | a;
    if (a == 255) return 0xFF000000u | rgb;
    const uint32_t r = ((rgb >> 16 & 0xFF) * a) >> 8, g = ((rgb >> 8 & 0xFF) * a) >> 8, b = ((rgb & 0xFF) * a) >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

SParticleQuad& CParticleBillboardList::Join(CParticleBillboard* billboard, const SSortKey& key) {
    // A billboard joins per particle and frame: the joined arrays are written in place, and one
    // check for room in all of them keeps the growing out of this path.
    const size_t k = m_joinedCount;
    if (k == m_quads.size() || m_billboards.size() == m_billboards.capacity()) [[unlikely]]
        Grow();
    m_billboards.push_back(billboard);
    m_order[k] = static_cast<uint32_t>(k);
    m_joined[k] = billboard;
    m_sortKeys[k] = key;
    m_joinedCount = k + 1;
    return m_quads[k];
}

bool CParticleBillboard::TakeFrameState(const SEmitterColor& add, bool softFogEdge, float depth, float localTime,
                                        CParticleBillboardList& list, uint32_t& nameHash, bool& alpha) {
    m_addColor = add;
    m_softFogEdge = softFogEdge;
    m_depth = depth;
    if (m_textures.empty()) {
        m_frameIndex = -1;
        return false;
    }
    // The sequence advances one texture per frame of age; an age beyond the int range (or NaN)
    // shows the first.
    // One texture, the usual case, spares the age and the division.
    if (m_textures.size() == 1) {
        m_frameIndex = 0;
    } else {
        const float age = std::max(localTime, 0.0f);
        const int64_t whole = age < 9.0e18f ? static_cast<int64_t>(age) : 0;
        m_frameIndex = static_cast<int32_t>(whole % static_cast<int64_t>(m_textures.size()));
    }
    // The texture's facts through the list: the billboards of a frame share a few textures.
    const CGameTexture* texture = m_textures[static_cast<size_t>(m_frameIndex)].get();
    CParticleBillboardList::STextureFacts facts;
    if (texture) facts = list.FactsOf(*texture);
    nameHash = facts.nameHash;
    alpha = facts.alpha;
    return true;
}

void CParticleBillboard::Add(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal,
                             const SEmitterColor& multiply, const SEmitterColor& add, float alpha, bool softFogEdge,
                             float depth, CParticleBillboardList& list, float localTime) {
#if defined(__SSE2__)
    AddRows(math3d::LoadRows(drawMatrix), normal, multiply, add, alpha, softFogEdge, depth, list, localTime);
#else
    uint32_t nameHash = 0;
    bool textureAlpha = false;
    if (!TakeFrameState(add, softFogEdge, depth, localTime, list, nameHash, textureAlpha)) return;
    BuildQuad(drawMatrix, normal, VertexColor(multiply, alpha, textureAlpha));
    list.Append(this, nameHash);
#endif
}

namespace {
constexpr math3d::S3D kCorners[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
}  // namespace

#if defined(__SSE2__)
namespace {
// The quad (SParticleQuad) in its four 16-byte pieces, made in registers: the billboard and the
// list store the same pieces.
[[gnu::always_inline]] inline void QuadPieces(const math3d::SRows& m, const math3d::S3D& normal, uint32_t colour,
                                              __m128 out[4]) {
    // TransformPointLanes' sums, with the four w checked at once: they are all 1 in the usual case,
    // where no corner divides.
    __m128 c0 = SumLanes(kCorners[0], m), c1 = SumLanes(kCorners[1], m);
    __m128 c2 = SumLanes(kCorners[2], m), c3 = SumLanes(kCorners[3], m);
    const __m128 w = _mm_shuffle_ps(_mm_shuffle_ps(c0, c1, _MM_SHUFFLE(3, 3, 3, 3)),
                                    _mm_shuffle_ps(c2, c3, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    // w != 1 && w != 0, true for NaN as there.
    const int divide =
        _mm_movemask_ps(_mm_and_ps(_mm_cmpneq_ps(w, _mm_set1_ps(1.0f)), _mm_cmpneq_ps(w, _mm_setzero_ps())));
    if (divide != 0) {
        if (divide & 1) c0 = _mm_div_ps(c0, _mm_shuffle_ps(c0, c0, 0xFF));
        if (divide & 2) c1 = _mm_div_ps(c1, _mm_shuffle_ps(c1, c1, 0xFF));
        if (divide & 4) c2 = _mm_div_ps(c2, _mm_shuffle_ps(c2, c2, 0xFF));
        if (divide & 8) c3 = _mm_div_ps(c3, _mm_shuffle_ps(c3, c3, 0xFF));
    }
    const __m128 z0x1 = _mm_shuffle_ps(c0, c1, _MM_SHUFFLE(0, 0, 2, 2));
    out[0] = _mm_shuffle_ps(c0, z0x1, _MM_SHUFFLE(2, 0, 1, 0));  // x0 y0 z0 x1
    out[1] = _mm_shuffle_ps(c1, c2, _MM_SHUFFLE(1, 0, 2, 1));    // y1 z1 x2 y2
    const __m128 z2x3 = _mm_shuffle_ps(c2, c3, _MM_SHUFFLE(0, 0, 2, 2));
    out[2] = _mm_shuffle_ps(z2x3, c3, _MM_SHUFFLE(2, 1, 2, 0));  // z2 x3 y3 z3
    int32_t n[3];
    std::memcpy(n, &normal, sizeof n);
    out[3] = _mm_castsi128_ps(_mm_setr_epi32(n[0], n[1], n[2], static_cast<int32_t>(colour)));
}
}  // namespace
#endif

#if defined(__SSE2__)
void CParticleBillboard::AddRows(const math3d::SRows& draw, const math3d::S3D& normal, const SEmitterColor& multiply,
                                 const SEmitterColor& add, float alpha, bool softFogEdge, float depth,
                                 CParticleBillboardList& list, float localTime) {
    uint32_t nameHash = 0;
    bool textureAlpha = false;
    if (!TakeFrameState(add, softFogEdge, depth, localTime, list, nameHash, textureAlpha)) return;
    __m128 quad[4];
    QuadPieces(draw, normal, VertexColor(multiply, alpha, textureAlpha), quad);
    // The list's copy from the same registers.
    auto* own = reinterpret_cast<float*>(&m_quad);
    auto* joined = reinterpret_cast<float*>(&list.Join(this, {depth, nameHash, m_blendType, add}));
    const __m128 q0 = quad[0], q1 = quad[1], q2 = quad[2], q3 = quad[3];  // held in registers
    _mm_store_ps(joined, q0);
    _mm_store_ps(joined + 4, q1);
    _mm_store_ps(joined + 8, q2);
    _mm_store_ps(joined + 12, q3);
    _mm_store_ps(own, q0);
    _mm_store_ps(own + 4, q1);
    _mm_store_ps(own + 8, q2);
    _mm_store_ps(own + 12, q3);
}
#endif

uint32_t CParticleBillboard::GetVertexColor(const SEmitterColor& multiply, float alpha) const {
    const CGameTexture* texture = m_frameIndex >= 0 && static_cast<size_t>(m_frameIndex) < m_textures.size()
                                      ? m_textures[static_cast<size_t>(m_frameIndex)].get()
                                      : nullptr;
    ISurface* surface = texture ? texture->GetSurface() : nullptr;
    return VertexColor(multiply, alpha, surface && surface->HasAlpha());
}

void CParticleBillboard::BuildQuad(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal, uint32_t colour) {
#if defined(__SSE2__)
    BuildQuadRows(math3d::LoadRows(drawMatrix), normal, colour);
#else
    for (size_t k = 0; k < 4; ++k) kCorners[k].TransformCoord(m_quad.corners[k], drawMatrix);
    m_quad.normal = normal;
    m_quad.colour = colour;
#endif
}

#if defined(__SSE2__)
void CParticleBillboard::BuildQuadRows(const math3d::SRows& m, const math3d::S3D& normal, uint32_t colour) {
    __m128 quad[4];
    QuadPieces(m, normal, colour, quad);
    auto* out = reinterpret_cast<float*>(&m_quad);
    for (int k = 0; k < 4; ++k) _mm_store_ps(out + 4 * k, quad[k]);
}
#endif

namespace {

// Six vertices, corners c0 c1 c2 c1 c3 c2.
void WriteQuad(const std::array<math3d::S3D, 4>& corners, const math3d::S3D& normal, uint32_t colour,
               SParticleVertex* out) {
    static constexpr int kOrder[6] = {0, 1, 2, 1, 3, 2};
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
#if defined(__SSE2__)
    // Each vertex in 16-byte pieces made in registers and stored once: a vertex written field by
    // field and then copied whole would wait for its own stores. The bytes are the same, the
    // unused fields zero.
    static_assert(offsetof(SParticleVertex, normal) == 12 && offsetof(SParticleVertex, colour) == 36 &&
                  offsetof(SParticleVertex, uv) == 44 && offsetof(SParticleVertex, colour3) == 68);
    static constexpr int kUVBits[2] = {0, 0x3F800000};  // 0.0f, 1.0f
    const auto argb = static_cast<int>(colour);
    const __m128i piece1 = _mm_castps_si128(_mm_setr_ps(normal.y, normal.z, 0.0f, 0.0f));
    const __m128i piece4 = _mm_setr_epi32(0, -1, 0, 0);  // colour3 white
    for (size_t k = 0; k < 6; ++k) {
        const auto c = static_cast<size_t>(kOrder[k]);
        const int u = kUVBits[kUV[c][0] != 0.0f], v = kUVBits[kUV[c][1] != 0.0f];
        auto* bytes = reinterpret_cast<unsigned char*>(out + k);
        _mm_storeu_ps(reinterpret_cast<float*>(bytes), _mm_setr_ps(corners[c].x, corners[c].y, corners[c].z, normal.x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), piece1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 32), _mm_setr_epi32(0, argb, -1, u));  // colour2 white
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 48), _mm_setr_epi32(v, 0, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 64), piece4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 80), _mm_setzero_si128());
    }
#else
    SParticleVertex v{};
    v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
    v.colour = colour;
    v.colour2 = 0xFFFFFFFFu;
    v.colour3 = 0xFFFFFFFFu;
    for (size_t k = 0; k < 6; ++k) {
        const auto c = static_cast<size_t>(kOrder[k]);
        v.position[0] = corners[c].x, v.position[1] = corners[c].y, v.position[2] = corners[c].z;
        v.uv[0] = kUV[c][0], v.uv[1] = kUV[c][1];
        out[k] = v;
    }
#endif
}

#if defined(__SSE2__)
// A quad's six vertices (528 bytes, 33 pieces of 16 at a 16-byte aligned place) as three pairs
// c0 c1, c2 c1, c3 c2. The quad is loaded in its four pieces and each vertex piece shuffled out of
// them in registers: the bytes are WriteQuad's, with no reloads between the stores.
void StoreQuad(const SParticleQuad& quad, __m128i* out) {
    static_assert(sizeof(SParticleVertex) * 2 == 11 * 16);
    const auto* in = reinterpret_cast<const float*>(&quad);
    const __m128 q0 = _mm_load_ps(in), q1 = _mm_load_ps(in + 4);       // x0 y0 z0 x1, y1 z1 x2 y2
    const __m128 q2 = _mm_load_ps(in + 8), q3 = _mm_load_ps(in + 12);  // z2 x3 y3 z3, normal colour
    const __m128 zero = _mm_setzero_ps();
    // A corner and the normal's x: c0 = q0 with n.x in lane 3.
    const __m128 c0 = _mm_shuffle_ps(q0, _mm_shuffle_ps(q0, q3, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 c2 = _mm_shuffle_ps(_mm_shuffle_ps(q1, q1, _MM_SHUFFLE(3, 3, 3, 2)),
                                     _mm_shuffle_ps(q2, q3, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 c3 = _mm_shuffle_ps(_mm_shuffle_ps(q2, q2, _MM_SHUFFLE(3, 3, 2, 1)),
                                     _mm_shuffle_ps(q2, q3, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 1, 0));
    // The second vertex's corner: 0 0 x y, then z and the normal.
    const __m128 xy1 = _mm_shuffle_ps(zero, _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(0, 0, 3, 3)), _MM_SHUFFLE(2, 0, 0, 0));
    const __m128 xy2 = _mm_shuffle_ps(zero, q1, _MM_SHUFFLE(3, 2, 0, 0));
    const __m128 zn1 = _mm_shuffle_ps(_mm_shuffle_ps(q1, q3, _MM_SHUFFLE(0, 0, 1, 1)), q3, _MM_SHUFFLE(2, 1, 2, 0));
    const __m128 zn2 = _mm_shuffle_ps(_mm_shuffle_ps(q2, q3, _MM_SHUFFLE(0, 0, 0, 0)), q3, _MM_SHUFFLE(2, 1, 2, 0));
    const __m128 normalYZ = _mm_shuffle_ps(q3, zero, _MM_SHUFFLE(0, 0, 2, 1));
    // The colour alone in lane 3, and in lane 1 beside colour2 white and u.
    const __m128i colour = _mm_and_si128(_mm_castps_si128(q3), _mm_setr_epi32(0, 0, 0, -1));
    const __m128i colourAt1 = _mm_shuffle_epi32(colour, _MM_SHUFFLE(0, 0, 3, 0));
    constexpr int kOne = 0x3F800000;  // 1.0f
    const __m128i colourU0 = _mm_or_si128(colourAt1, _mm_setr_epi32(0, 0, -1, 0));
    const __m128i colourU1 = _mm_or_si128(colourAt1, _mm_setr_epi32(0, 0, -1, kOne));
    const __m128i v0 = _mm_setzero_si128(), v1 = _mm_setr_epi32(kOne, 0, 0, 0);
    const __m128i white3 = _mm_setr_epi32(0, -1, 0, 0), white3b = _mm_setr_epi32(0, 0, 0, -1);
    auto pair = [&](__m128 a, __m128i colourUA, __m128i va, __m128 xyB, __m128 znB, __m128i uvB, __m128i* o) {
        _mm_store_ps(reinterpret_cast<float*>(o + 0), a);
        _mm_store_ps(reinterpret_cast<float*>(o + 1), normalYZ);
        _mm_store_si128(o + 2, colourUA);
        _mm_store_si128(o + 3, va);
        _mm_store_si128(o + 4, white3);
        _mm_store_ps(reinterpret_cast<float*>(o + 5), xyB);
        _mm_store_ps(reinterpret_cast<float*>(o + 6), znB);
        _mm_store_si128(o + 7, colour);
        _mm_store_si128(o + 8, uvB);
        _mm_store_si128(o + 9, white3b);
        _mm_store_si128(o + 10, _mm_setzero_si128());
    };
    const __m128i uv10 = _mm_setr_epi32(-1, kOne, 0, 0), uv01 = _mm_setr_epi32(-1, 0, kOne, 0);
    pair(c0, colourU0, v0, xy1, zn1, uv10, out);
    pair(c2, colourU0, v1, xy1, zn1, uv10, out + 11);
    pair(c3, colourU1, v1, xy2, zn2, uv01, out + 22);
}
#endif

}  // namespace

void CParticleBillboard::WriteVertices(SParticleVertex* out) const {
    WriteQuad(m_quad.corners, m_quad.normal, m_quad.colour, out);
}

uint32_t CParticleBillboard::GetTextureKey() const {
    if (m_frameIndex < 0 || static_cast<size_t>(m_frameIndex) >= m_textures.size()) return 0;
    const GameTexturePtr& texture = m_textures[static_cast<size_t>(m_frameIndex)];
    return texture ? texture->GetNameHash() : 0;
}

bool CParticleBillboard::DrawsBefore(const CParticleBillboard& other) const {
    if (m_depth > other.m_depth) return true;
    if (m_depth < other.m_depth) return false;
    const uint32_t a = GetTextureKey(), b = other.GetTextureKey();
    if (a != b) return a < b;
    if (m_blendType != other.m_blendType) return m_blendType < other.m_blendType;
    return std::lexicographical_compare(m_addColor.begin(), m_addColor.end(), other.m_addColor.begin(),
                                        other.m_addColor.end());
}

bool CParticleBillboard::SharesState(const CParticleBillboard& other) const {
    return GetTextureKey() == other.GetTextureKey() && m_blendType == other.m_blendType &&
           m_addColor == other.m_addColor;
}

bool CParticleBillboard::Draw(CRenderContext& context, IGraphEngine* engine, IVertexBuffer* buffer, int32_t firstVertex,
                              int32_t triangleCount) {
    if (m_frameIndex < 0 || static_cast<size_t>(m_frameIndex) >= m_deviceTextures.size()) return true;
    ITexture* texture = m_deviceTextures[static_cast<size_t>(m_frameIndex)].Get();
    if (!texture) return true;
    if (!engine || !buffer) return false;
    CDrawParam param;
    param.lit = false;
    param.add = m_addColor;
    param.SetTexture(0, texture, 1);
    param.softFogEdge = m_softFogEdge;
    int32_t mode;
    switch (m_blendType) {
    case 0: mode = texture->HasAlpha() ? 1 : 0; break;
    case 1: mode = 3; break;
    case 2: mode = 5; break;
    case 3: mode = 4; break;
    case 4:
        mode = 4;
        param.materialSwitch = true;
        break;
    default: return true;  // not drawn: failing here would switch the whole layer off
    }
    if (!engine->SetBlendMode(mode)) return false;
    if (!context.SetupDraw(param)) return false;
    return buffer->DrawTriangles(firstVertex, triangleCount);
}

// ---- the list ----------------------------------------------------------------------------------

void CParticleBillboardList::Clear() {
    m_billboards.clear();
    m_joinedCount = 0;
    m_facts = {};
}

void CParticleBillboardList::LookUpFacts(const CGameTexture& texture) {
    ISurface* surface = texture.GetSurface();
    m_facts = {&texture, surface, texture.GetNameHash(), surface && surface->HasAlpha()};
}

void CParticleBillboardList::Append(CParticleBillboard* billboard) { Append(billboard, billboard->GetTextureKey()); }

void CParticleBillboardList::Append(CParticleBillboard* billboard, uint32_t textureKey) {
    Join(billboard, {billboard->GetDepth(), textureKey, billboard->GetBlendType(), billboard->GetAddColor()}) =
        billboard->Quad();
}

void CParticleBillboardList::Grow() {
    const size_t size = std::max<size_t>({64, 2 * m_quads.size(), m_joinedCount + 1});
    m_order.resize(size);
    m_joined.resize(size);
    m_sortKeys.resize(size);
    m_quads.resize(size);
    m_billboards.reserve(size);
}

namespace {

// Stable natural merge sort of n items from `from` (to: a buffer of n): runs already in order are
// found in one pass (billboards of one emitter mostly share their depth), short ones lengthened by
// insertion; then neighbouring runs are merged, the left one first on ties. Returns where the
// sorted items are (from or to).
template <class T, class Before>
T* NaturalMergeSort(T* from, T* to, size_t n, Before before, std::vector<uint32_t>& runs,
                    std::vector<uint32_t>& runScratch) {
    constexpr size_t kMinRun = 16;
    runs.clear();
    runs.push_back(0);
    for (size_t lo = 0; lo < n;) {
        size_t hi = lo + 1;
        while (hi < n && !before(from[hi], from[hi - 1])) ++hi;
        const size_t end = std::min(std::max(hi, lo + kMinRun), n);
        for (; hi < end; ++hi) {
            const T item = from[hi];
            size_t j = hi;
            for (; j > lo && before(item, from[j - 1]); --j) from[j] = from[j - 1];
            from[j] = item;
        }
        lo = hi;
        runs.push_back(static_cast<uint32_t>(lo));
    }
    // runs holds the bounds: run r spans [runs[r], runs[r + 1]).
    while (runs.size() > 2) {
        const size_t count = runs.size() - 1;
        runScratch.clear();
        runScratch.push_back(0);
        for (size_t r = 0; r < count; r += 2) {
            const size_t lo = runs[r], mid = runs[r + 1];
            if (r + 1 == count) {
                std::copy(from + lo, from + mid, to + lo);  // an odd run at the end moves over
                runScratch.push_back(static_cast<uint32_t>(mid));
                break;
            }
            const size_t hi = runs[r + 2];
            runScratch.push_back(static_cast<uint32_t>(hi));
            if (!before(from[mid], from[mid - 1])) {
                std::copy(from + lo, from + hi, to + lo);  // already in order
                continue;
            }
            size_t x = lo, y = mid, k = lo;
            while (x < mid && y < hi) to[k++] = before(from[y], from[x]) ? from[y++] : from[x++];
            while (x < mid) to[k++] = from[x++];
            while (y < hi) to[k++] = from[y++];
        }
        runs.swap(runScratch);
        std::swap(from, to);
    }
    return from;
}

// A depth as an unsigned number in the order far first: equal depths (+0 and -0 too) give equal
// numbers. Not for NaN.
uint32_t FarFirst(float depth) {
    const float d = depth + 0.0f;  // -0 counts as +0
    uint32_t u;
    std::memcpy(&u, &d, sizeof u);
    const uint32_t ascending = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    return ~ascending;
}

bool SameState(const CParticleBillboardList::SSortKey& a, const CParticleBillboardList::SSortKey& b) {
    return a.textureKey == b.textureKey && a.blendType == b.blendType && a.addColor == b.addColor;
}

bool StateBefore(const CParticleBillboardList::SSortKey& a, const CParticleBillboardList::SSortKey& b) {
    if (a.textureKey != b.textureKey) return a.textureKey < b.textureKey;
    if (a.blendType != b.blendType) return a.blendType < b.blendType;
    return std::lexicographical_compare(a.addColor.begin(), a.addColor.end(), b.addColor.begin(), b.addColor.end());
}

}  // namespace

bool CParticleBillboardList::MakeCompactKeys() {
    // Each billboard's key: its depth far first, then the rank of its draw state among this
    // frame's few states. Comparing keys gives what comparing the records gives, so the same sort
    // makes the same order. NaN (unordered) or many states: the records are compared instead.
    constexpr size_t kMaxStates = 64;
    const size_t n = m_joinedCount;
    m_states.clear();
    m_stateOf.resize(n);
    size_t last = 0;
#if defined(__SSE2__)
    // The colour's NaN check and the match with the last state four lanes at a time, that state
    // held in registers. Without NaN, the lanes' equality is the colour's ==.
    __m128 lastColor = _mm_setzero_ps();
    uint64_t lastIds = 0;
    for (size_t i = 0; i < n; ++i) {
        const SSortKey& key = m_sortKeys[i];
        const __m128 colour = _mm_loadu_ps(key.addColor.data());
        if (std::isnan(key.depth) || _mm_movemask_ps(_mm_cmpunord_ps(colour, colour)) != 0) return false;
        const uint64_t ids = static_cast<uint64_t>(key.textureKey) << 32 | static_cast<uint32_t>(key.blendType);
        if (m_states.empty() || ids != lastIds || _mm_movemask_ps(_mm_cmpeq_ps(colour, lastColor)) != 0xF) {
            last = 0;
            while (last < m_states.size() && !SameState(m_states[last], key)) ++last;
            if (last == m_states.size()) {
                if (m_states.size() == kMaxStates) return false;
                m_states.push_back(key);
            }
            const SSortKey& state = m_states[last];
            lastIds = static_cast<uint64_t>(state.textureKey) << 32 | static_cast<uint32_t>(state.blendType);
            lastColor = _mm_loadu_ps(state.addColor.data());
        }
        m_stateOf[i] = static_cast<uint32_t>(last);
    }
#else
    for (size_t i = 0; i < n; ++i) {
        const SSortKey& key = m_sortKeys[i];
        if (std::isnan(key.depth) || std::isnan(key.addColor[0]) || std::isnan(key.addColor[1]) ||
            std::isnan(key.addColor[2]) || std::isnan(key.addColor[3]))
            return false;
        if (m_states.empty() || !SameState(m_states[last], key)) {
            last = 0;
            while (last < m_states.size() && !SameState(m_states[last], key)) ++last;
            if (last == m_states.size()) {
                if (m_states.size() == kMaxStates) return false;
                m_states.push_back(key);
            }
        }
        m_stateOf[i] = static_cast<uint32_t>(last);
    }
#endif
    RankStates();
    // Without NaN the order is strict on unequal keys: sorting from the order of joining gives
    // what sorting again from an earlier sorted order gives.
    m_items.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_items[i] = {static_cast<uint64_t>(FarFirst(m_sortKeys[i].depth)) << 32 | m_stateRank[m_stateOf[i]],
                      static_cast<uint32_t>(i)};
    return true;
}

void CParticleBillboardList::RankStates() {
    // Distinct states are strictly ordered (no NaN): their places in that order are the ranks.
    m_stateOrder.resize(m_states.size());
    for (size_t k = 0; k < m_stateOrder.size(); ++k) m_stateOrder[k] = static_cast<uint32_t>(k);
    std::sort(m_stateOrder.begin(), m_stateOrder.end(),
              [this](uint32_t a, uint32_t b) { return StateBefore(m_states[a], m_states[b]); });
    m_stateRank.resize(m_states.size());
    for (size_t k = 0; k < m_stateOrder.size(); ++k) m_stateRank[m_stateOrder[k]] = static_cast<uint32_t>(k);
}

bool CParticleBillboardList::SortByKeyRuns() {
    // The billboards of a group share their depth and mostly their state: a frame has a few long
    // runs of equal keys. Each run moves whole to its key's place, runs of one key in joining
    // order, so equal keys keep their order as in a stable sort.
    constexpr size_t kMaxStates = 64, kMaxKeys = 64;
    const size_t n = m_joinedCount;
    m_states.clear();
    m_distinctKeys.clear();
    m_keyRuns.clear();
    if (n > UINT32_MAX) return false;
    size_t state = 0;
    float runDepth = 0.0f;
    const SSortKey* const keys = m_sortKeys.data();
    for (size_t i = 0; i < n; ++i) {
        const SSortKey& key = keys[i];
        // The keys after it that are equal to it bit for bit are in its run (and a NaN in all).
#if defined(__SSE2__)
        static_assert(sizeof(SSortKey) == 28);
        const auto* bytes = reinterpret_cast<const char*>(&key);
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 12));
        size_t next = i + 1;
        for (; next < n; ++next) {
            const auto* other = reinterpret_cast<const char*>(keys + next);
            const __m128i same =
                _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(other)), first),
                              _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(other + 12)), second));
            if (_mm_movemask_epi8(same) != 0xFFFF) break;
        }
#else
        size_t next = i + 1;
        while (next < n && std::memcmp(&keys[next], &key, sizeof key) == 0) ++next;
#endif
        const size_t skip = next - 1;
        if (std::isnan(key.depth) || std::isnan(key.addColor[0]) || std::isnan(key.addColor[1]) ||
            std::isnan(key.addColor[2]) || std::isnan(key.addColor[3]))
            return false;
        const bool sameState = !m_keyRuns.empty() && SameState(m_states[state], key);
        if (sameState && key.depth == runDepth) {  // equal, not bit for bit (-0 and +0)
            i = skip;
            continue;
        }
        if (!sameState) {
            state = 0;
            while (state < m_states.size() && !SameState(m_states[state], key)) ++state;
            if (state == m_states.size()) {
                if (m_states.size() == kMaxStates) return false;
                m_states.push_back(key);
            }
        }
        runDepth = key.depth;
        const uint64_t distinct = static_cast<uint64_t>(FarFirst(key.depth)) << 32 | state;
        size_t k = 0;
        while (k < m_distinctKeys.size() && m_distinctKeys[k] != distinct) ++k;
        if (k == m_distinctKeys.size()) {
            if (k == kMaxKeys) return false;
            m_distinctKeys.push_back(distinct);
        }
        m_keyRuns.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(k)});
        i = skip;
    }
    RankStates();
    // The distinct keys in sort order (depth far first, then the state's rank), then each one's
    // first place in the list.
    const size_t keyCount = m_distinctKeys.size();
    for (uint64_t& distinct : m_distinctKeys)
        distinct = (distinct & ~uint64_t{0xFFFFFFFF}) | m_stateRank[distinct & 0xFFFFFFFF];
    m_keyOrder.resize(keyCount);
    for (size_t k = 0; k < keyCount; ++k) m_keyOrder[k] = static_cast<uint32_t>(k);
    std::sort(m_keyOrder.begin(), m_keyOrder.end(),
              [this](uint32_t a, uint32_t b) { return m_distinctKeys[a] < m_distinctKeys[b]; });
    m_keyPlace.assign(keyCount, 0);
    for (size_t r = 0; r < m_keyRuns.size(); ++r) {
        const uint32_t end = r + 1 < m_keyRuns.size() ? m_keyRuns[r + 1].start : static_cast<uint32_t>(n);
        m_keyPlace[m_keyRuns[r].key] += end - m_keyRuns[r].start;
    }
    uint32_t place = 0;
    for (const uint32_t k : m_keyOrder) {
        const uint32_t count = m_keyPlace[k];
        m_keyPlace[k] = place;
        place += count;
    }
    for (size_t r = 0; r < m_keyRuns.size(); ++r) {
        const uint32_t start = m_keyRuns[r].start;
        const uint32_t end = r + 1 < m_keyRuns.size() ? m_keyRuns[r + 1].start : static_cast<uint32_t>(n);
        uint32_t& at = m_keyPlace[m_keyRuns[r].key];
        std::copy(m_joined.begin() + start, m_joined.begin() + end, m_billboards.begin() + at);
        uint32_t* const order = m_order.data() + at;
        const size_t length = end - start;
        for (size_t k = 0; k < length; ++k) order[k] = start + static_cast<uint32_t>(k);
        at += static_cast<uint32_t>(length);
    }
    return true;
}

void CParticleBillboardList::Sort() {
    const size_t n = m_billboards.size();
    if (SortByKeyRuns()) return;
    if (MakeCompactKeys()) {
        m_itemScratch.resize(n);
        const SCompactItem* sorted = NaturalMergeSort(
            m_items.data(), m_itemScratch.data(), n,
            [](const SCompactItem& a, const SCompactItem& b) { return a.key < b.key; }, m_runs, m_runScratch);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t j = sorted[i].index;
            m_order[i] = j;
            m_billboards[i] = m_joined[j];
        }
        return;
    }
    // With NaN or many states the records are compared, from the list's order as it is.
    m_sortScratch.resize(m_order.size());  // a swap below keeps m_order's size
    const SSortKey* keys = m_sortKeys.data();
    auto before = [keys](uint32_t i, uint32_t j) {
        const SSortKey& a = keys[i];
        const SSortKey& b = keys[j];
        if (a.depth > b.depth) return true;
        if (a.depth < b.depth) return false;
        return StateBefore(a, b);
    };
    const uint32_t* sorted = NaturalMergeSort(m_order.data(), m_sortScratch.data(), n, before, m_runs, m_runScratch);
    if (sorted != m_order.data()) m_order.swap(m_sortScratch);
    for (size_t i = 0; i < n; ++i) m_billboards[i] = m_joined[m_order[i]];
}

void CParticleBillboardList::WriteVertices(SParticleVertex* out) const {
#if defined(__SSE2__)
    // A quad is 33 pieces of 16 bytes: from an aligned start every piece is aligned.
    if (reinterpret_cast<uintptr_t>(out) % 16 == 0) {
        auto* pieces = reinterpret_cast<__m128i*>(out);
        for (size_t k = 0; k < m_joinedCount; ++k) {
            const SParticleQuad& q = m_quads[m_order[k]];
            StoreQuad(q, pieces);
            pieces += 33;
        }
        return;
    }
#endif
    for (size_t k = 0; k < m_joinedCount; ++k) {
        const SParticleQuad& q = m_quads[m_order[k]];
        WriteQuad(q.corners, q.normal, q.colour, out);
        out += 6;
    }
}

std::vector<int32_t> CParticleBillboardList::CountRuns() const {
    std::vector<int32_t> runs;
    for (size_t i = 0; i < m_billboards.size();) {
        size_t run = 1;
        while (i + run < m_billboards.size() && m_billboards[i]->SharesState(*m_billboards[i + run])) ++run;
        runs.push_back(static_cast<int32_t>(run));
        i += run;
    }
    return runs;
}

bool CParticleBillboardList::ReserveVertexBuffer(IGraphEngine* engine) {
    const size_t needed = m_billboards.size() * 6;
    if (m_vertexBuffer.IsNull()) {
        if (!engine) return false;
        m_vertexBuffer.Attach(engine->CreateVertexBuffer());
        if (m_vertexBuffer.IsNull()) return false;
    }
    if (needed > static_cast<size_t>(INT32_MAX)) return false;
    if (m_vertexBuffer->IsCreated() && static_cast<size_t>(m_vertexBuffer->GetVertexCount()) >= needed) return true;
    if (needed == 0) return true;
    static constexpr uint32_t kElements[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    return m_vertexBuffer->Create(static_cast<int32_t>(needed), kElements, 10, true);
}

bool CParticleBillboardList::UploadVertices() {
    if (m_billboards.empty() || m_vertexBuffer.IsNull()) return true;
    void* bytes = m_vertexBuffer->Lock();
    if (!bytes) return false;
    WriteVertices(static_cast<SParticleVertex*>(bytes));
    return m_vertexBuffer->Unlock();
}

bool CParticleBillboardList::Draw(CRenderContext& context, IGraphEngine* engine) {
    IVertexBuffer* buffer = m_vertexBuffer.Get();
    if (m_billboards.empty() || !buffer || !buffer->IsCreated() || !buffer->IsFilled()) return true;
    if (!engine) return false;
    engine->SetDepthTest(true);
    engine->SetDepthWrite(false);
    engine->SetRasterizerState(0);
    if (!buffer->Bind()) return false;
    int32_t first = 0;
    size_t i = 0;
    for (int32_t run : CountRuns()) {
        if (!m_billboards[i]->Draw(context, engine, buffer, first, 2 * run)) return false;
        i += static_cast<size_t>(run);
        first += 6 * run;
    }
    engine->SetRasterizerState(2);
    return true;
}

}  // namespace plovengine
