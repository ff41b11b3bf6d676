#include "plovengine/particles/particlebillboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/billboard.h"
#include "plovengine/scene/drawinstance.h"

namespace plovengine {

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\') return folder + name;
    return folder + '\\' + name;
}

// Each channel times 255, truncated and clamped (NaN counts as 0).
uint32_t Channel(float v) {
    const float x = v * 255.0f;
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<uint32_t>(x);
}

}  // namespace

void CParticleBillboard::ClearTextures() {
    m_textures.clear();
    m_deviceTextures.clear();
    m_frameIndex = -1;
}

GameTexturePtr CParticleBillboard::FindParticleTexture(const std::string& effectName, const std::string& name,
                                                       CGameTextureCache& cache) {
    for (const char* extension : {".bmp", ".tga", ".png"}) {
        const std::string path = JoinPath(effectName, name + extension);
        // Archive images are stored QNT-coded under their name + ".qnt", not as ".zlb" twins.
        const CResourceManager& manager = cache.GetManager();
        IZPKFile* archive = manager.GetArchive();
        if (!manager.FileExists(path) && !(archive && archive->Exists((path + ".qnt").c_str()))) continue;
        if (GameTexturePtr texture = cache.GetTexture(path, "")) return texture;
    }
    return {};
}

bool CParticleBillboard::LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache) {
    ClearTextures();
    const CParticleEmitter* emitter = effect.GetEmitter(emitterIndex);
    if (!emitter) return false;
    m_blendType = emitter->blendType;
    if (emitter->texture.empty()) return true;
    if (GameTexturePtr texture = FindParticleTexture(effect.GetName(), emitter->texture, cache))
        m_textures.push_back(std::move(texture));
    else
        ReportError(common::FormatString(
            common::Cp932("パーティクルビルボードテクスチャ\n【 %s/%s 】\nの読み込みに失敗しました"),
            effect.GetName().c_str(), emitter->texture.c_str()));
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

void CParticleBillboard::Add(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal,
                             const SEmitterColor& multiply, const SEmitterColor& add, float alpha, bool softFogEdge,
                             float depth, CParticleBillboardList& list, float localTime) {
    m_addColor = add;
    m_softFogEdge = softFogEdge;
    m_depth = depth;
    if (m_textures.empty()) {
        m_frameIndex = -1;
        return;
    }
    // The sequence advances one texture per frame of age; an age beyond the int range (or NaN)
    // shows the first.
    const float age = std::max(localTime, 0.0f);
    const int64_t whole = age < 9.0e18f ? static_cast<int64_t>(age) : 0;
    // One texture, the usual case, spares the division.
    m_frameIndex = m_textures.size() == 1 ? 0 : static_cast<int32_t>(whole % static_cast<int64_t>(m_textures.size()));
    BuildQuad(drawMatrix, normal, GetVertexColor(multiply, alpha));
    list.Append(this);
}

uint32_t CParticleBillboard::GetVertexColor(const SEmitterColor& multiply, float alpha) const {
    const uint32_t rgb = Channel(multiply[0]) << 16 | Channel(multiply[1]) << 8 | Channel(multiply[2]);
    const uint32_t a = Channel(alpha);
    const bool textureAlpha = m_frameIndex >= 0 && static_cast<size_t>(m_frameIndex) < m_textures.size() &&
                              m_textures[static_cast<size_t>(m_frameIndex)] &&
                              m_textures[static_cast<size_t>(m_frameIndex)]->GetSurface() &&
                              m_textures[static_cast<size_t>(m_frameIndex)]->GetSurface()->HasAlpha();
    if (textureAlpha) return a << 24 | rgb;
    if (rgb == 0xFFFFFFu) return a << 24 | a << 16 | a << 8 | a;
    if (a == 255) return 0xFF000000u | rgb;
    const uint32_t r = ((rgb >> 16 & 0xFF) * a) >> 8, g = ((rgb >> 8 & 0xFF) * a) >> 8, b = ((rgb & 0xFF) * a) >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

void CParticleBillboard::BuildQuad(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal, uint32_t colour) {
    static constexpr math3d::S3D kCorners[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    for (size_t k = 0; k < 4; ++k) kCorners[k].TransformCoord(m_corners[k], drawMatrix);
    m_normal = normal;
    m_colour = colour;
}

namespace {

// Six vertices, corners c0 c1 c2 c1 c3 c2.
void WriteQuad(const std::array<math3d::S3D, 4>& corners, const math3d::S3D& normal, uint32_t colour,
               SParticleVertex* out) {
    static constexpr int kOrder[6] = {0, 1, 2, 1, 3, 2};
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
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
}

}  // namespace

void CParticleBillboard::WriteVertices(SParticleVertex* out) const { WriteQuad(m_corners, m_normal, m_colour, out); }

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

// The order of DrawsBefore, stable, from the keys read once per billboard: a bottom-up merge sort
// over records with a buffer of its own (billboards of one emitter often share their depth).
void CParticleBillboardList::Clear() {
    m_billboards.clear();
    m_joined.clear();
    m_sortKeys.clear();
    m_quads.clear();
    m_order.clear();
}

void CParticleBillboardList::Append(CParticleBillboard* billboard) {
    m_order.push_back(static_cast<uint32_t>(m_joined.size()));
    m_billboards.push_back(billboard);
    m_joined.push_back(billboard);
    m_sortKeys.push_back(
        {billboard->GetDepth(), billboard->GetTextureKey(), billboard->GetBlendType(), billboard->GetAddColor()});
    m_quads.push_back({billboard->Corners(), billboard->GetNormal(), billboard->GetColour()});
}

void CParticleBillboardList::Sort() {
    const size_t n = m_billboards.size();
    m_sortScratch.resize(n);
    const SSortKey* keys = m_sortKeys.data();
    auto before = [keys](uint32_t i, uint32_t j) {
        const SSortKey& a = keys[i];
        const SSortKey& b = keys[j];
        if (a.depth > b.depth) return true;
        if (a.depth < b.depth) return false;
        if (a.textureKey != b.textureKey) return a.textureKey < b.textureKey;
        if (a.blendType != b.blendType) return a.blendType < b.blendType;
        return std::lexicographical_compare(a.addColor.begin(), a.addColor.end(), b.addColor.begin(), b.addColor.end());
    };
    // Stable natural merge sort: runs already in order are found in one pass (billboards of one
    // emitter mostly share their depth), short ones lengthened by insertion; then neighbouring
    // runs are merged, the left one first on ties.
    constexpr size_t kMinRun = 16;
    uint32_t* from = m_order.data();
    uint32_t* to = m_sortScratch.data();
    m_runs.clear();
    m_runs.push_back(0);
    for (size_t lo = 0; lo < n;) {
        size_t hi = lo + 1;
        while (hi < n && !before(from[hi], from[hi - 1])) ++hi;
        const size_t end = std::min(std::max(hi, lo + kMinRun), n);
        for (; hi < end; ++hi) {
            const uint32_t item = from[hi];
            size_t j = hi;
            for (; j > lo && before(item, from[j - 1]); --j) from[j] = from[j - 1];
            from[j] = item;
        }
        lo = hi;
        m_runs.push_back(static_cast<uint32_t>(lo));
    }
    // m_runs holds the bounds: run r spans [m_runs[r], m_runs[r + 1]).
    while (m_runs.size() > 2) {
        const size_t count = m_runs.size() - 1;
        m_runScratch.clear();
        m_runScratch.push_back(0);
        for (size_t r = 0; r < count; r += 2) {
            const size_t lo = m_runs[r], mid = m_runs[r + 1];
            if (r + 1 == count) {
                std::copy(from + lo, from + mid, to + lo);  // an odd run at the end moves over
                m_runScratch.push_back(static_cast<uint32_t>(mid));
                break;
            }
            const size_t hi = m_runs[r + 2];
            m_runScratch.push_back(static_cast<uint32_t>(hi));
            if (!before(from[mid], from[mid - 1])) {
                std::copy(from + lo, from + hi, to + lo);  // already in order
                continue;
            }
            size_t x = lo, y = mid, k = lo;
            while (x < mid && y < hi) to[k++] = before(from[y], from[x]) ? from[y++] : from[x++];
            while (x < mid) to[k++] = from[x++];
            while (y < hi) to[k++] = from[y++];
        }
        m_runs.swap(m_runScratch);
        std::swap(from, to);
    }
    if (from != m_order.data()) m_order.swap(m_sortScratch);
    for (size_t i = 0; i < n; ++i) m_billboards[i] = m_joined[m_order[i]];
}

void CParticleBillboardList::WriteVertices(SParticleVertex* out) const {
    for (const uint32_t i : m_order) {
        const SQuad& q = m_quads[i];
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
