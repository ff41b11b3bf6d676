// Billboard particles: each particle of a billboard emitter owns a quad with its texture sequence,
// this frame's colours, depth and six vertices. A view gathers them per frame in a list that sorts
// them far to near, copies their vertices into one dynamic vertex buffer and draws runs of equal
// state with one call each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "foundation/math3d/rows.h"
#include "graphengine/graphengine/graphengine.h"
#include "plovengine/particles/particleemitter.h"
#include "plovengine/resource/gametexture.h"

namespace plovengine {

class CParticleEffect;
class CParticleBillboardList;
class CRenderContext;

// One vertex of the billboard buffer (the graphics engine's vertex elements 1 to 10).
struct SParticleVertex {
    float position[3];
    float normal[3];
    float unused0[3];
    uint32_t colour;  // 0xAARRGGBB
    uint32_t colour2;
    float uv[2];
    float unused1[4];
    uint32_t colour3;
    float unused2[4];
};
static_assert(sizeof(SParticleVertex) == 88);

// A billboard's quad: its corners c0..c3 through the draw matrix, its normal and vertex colour.
// Sixty-four bytes, written and copied in 16-byte pieces.
struct alignas(16) SParticleQuad {
    std::array<math3d::S3D, 4> corners{};
    math3d::S3D normal;
    uint32_t colour = 0;
};
static_assert(sizeof(SParticleQuad) == 64);

class CParticleBillboard {
public:
    // The texture sequence of emitter n: texture, texture_01, texture_02, ... up to the first
    // missing number. A missing base texture is reported and skipped; false only for an emitter
    // out of range.
    bool LoadTextures(const CParticleEffect& effect, int32_t emitterIndex, CGameTextureCache& cache);
    // effectName\name with ".bmp", ".tga", ".png" in this order; empty when none loads, and then
    // the file to name in `missing`: the first that is there but does not load, else the ".png".
    static GameTexturePtr FindParticleTexture(const std::string& effectName, const std::string& name,
                                              CGameTextureCache& cache, std::string* missing = nullptr);
    bool CreateDeviceTextures(IGraphEngine* engine);
    void ClearTextures();

    // Takes this frame's state and, when a texture is shown, joins the list with a new quad.
    void Add(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal, const SEmitterColor& multiply,
             const SEmitterColor& add, float alpha, bool softFogEdge, float depth, CParticleBillboardList& list,
             float localTime);
#if defined(__SSE2__)
    // The same with the draw matrix in rows, as a caller that made it in registers holds it.
    void AddRows(const math3d::SRows& draw, const math3d::S3D& normal, const SEmitterColor& multiply,
                 const SEmitterColor& add, float alpha, bool softFogEdge, float depth, CParticleBillboardList& list,
                 float localTime);
#endif
    uint32_t GetVertexColor(const SEmitterColor& multiply, float alpha) const;
    // The quad's corners c0..c3 through the draw matrix, with its normal and colour.
    void BuildQuad(const math3d::SMatrix& drawMatrix, const math3d::S3D& normal, uint32_t colour);
    // The quad's six vertices, corners c0 c1 c2 c1 c3 c2, written where they go.
    void WriteVertices(SParticleVertex* out) const;

    // The order of the stable sort (far first, then texture key, blend type, add colour).
    bool DrawsBefore(const CParticleBillboard& other) const;
    bool SharesState(const CParticleBillboard& other) const;
    // CRC-32 of the current texture's name; 0 without one.
    uint32_t GetTextureKey() const;
    bool Draw(CRenderContext& context, IGraphEngine* engine, IVertexBuffer* buffer, int32_t firstVertex,
              int32_t triangleCount);

    const math3d::S3D& GetNormal() const { return m_quad.normal; }
    uint32_t GetColour() const { return m_quad.colour; }
    int32_t GetBlendType() const { return m_blendType; }
    int32_t GetFrameIndex() const { return m_frameIndex; }
    int32_t GetTextureCount() const { return static_cast<int32_t>(m_textures.size()); }
    const GameTexturePtr& GetTexture(int32_t k) const { return m_textures[static_cast<size_t>(k)]; }
    std::array<SParticleVertex, 6> Vertices() const {
        std::array<SParticleVertex, 6> v;
        WriteVertices(v.data());
        return v;
    }
    // Asks for the texture list's memory early (a walk over many billboards).
    void PrefetchTextures() const {
        if (!m_textures.empty()) __builtin_prefetch(m_textures.data());
    }
    const std::array<math3d::S3D, 4>& Corners() const { return m_quad.corners; }
    const SParticleQuad& Quad() const { return m_quad; }
    float GetDepth() const { return m_depth; }
    const SEmitterColor& GetAddColor() const { return m_addColor; }

private:
    // Takes this frame's state; false when no texture is shown, else the texture's name hash and
    // whether its surface has alpha.
    bool TakeFrameState(const SEmitterColor& add, bool softFogEdge, float depth, float localTime,
                        CParticleBillboardList& list, uint32_t& nameHash, bool& alpha);
#if defined(__SSE2__)
    void BuildQuadRows(const math3d::SRows& draw, const math3d::S3D& normal, uint32_t colour);
#endif

    // What a frame writes and reads first (two cache lines), the device's textures last.
    int32_t m_blendType = 0;
    SEmitterColor m_addColor{0, 0, 0, 0};
    bool m_softFogEdge = true;
    SParticleQuad m_quad;
    std::vector<GameTexturePtr> m_textures;
    int32_t m_frameIndex = -1;
    float m_depth = 0.0f;
    std::vector<common::CInterfacePtr<ITexture>> m_deviceTextures;
};

class CParticleBillboardList {
public:
    CParticleBillboardList() = default;
    CParticleBillboardList(const CParticleBillboardList&) = delete;
    CParticleBillboardList& operator=(const CParticleBillboardList&) = delete;

    void Clear();
    // Takes the billboard's sort key and quad as they are now: the sort and the vertices of this
    // frame read these copies.
    void Append(CParticleBillboard* billboard);
    // The same with the billboard's texture key (GetTextureKey) already known.
    void Append(CParticleBillboard* billboard, uint32_t textureKey);
    // A texture's name hash and whether its surface has alpha: looked up again only when the
    // texture or its surface differs from the last one asked about since Clear().
    struct STextureFacts {
        const CGameTexture* texture = nullptr;
        const ISurface* surface = nullptr;
        uint32_t nameHash = 0;
        bool alpha = false;
    };
    const STextureFacts& FactsOf(const CGameTexture& texture) {
        if (&texture != m_facts.texture || texture.GetSurface() != m_facts.surface) LookUpFacts(texture);
        return m_facts;
    }
    void Sort();
    // Every billboard's six vertices, in list order (straight into the vertex buffer).
    void WriteVertices(SParticleVertex* out) const;
    const std::vector<CParticleBillboard*>& Billboards() const { return m_billboards; }
    // Runs of billboards that draw with one call: their lengths in list order.
    std::vector<int32_t> CountRuns() const;

    // The device side: a dynamic buffer that only grows, rewritten once per frame.
    bool ReserveVertexBuffer(IGraphEngine* engine);
    bool UploadVertices();
    bool Draw(CRenderContext& context, IGraphEngine* engine);
    void ReleaseVertexBuffer() { m_vertexBuffer.Reset(); }

    // What the sort compares and what the vertices are made of, copied once per billboard when
    // it joins (while it is still in the cache) and kept in the order of joining; the sort moves
    // compact keys (or indices into these). Every buffer is kept between frames, so that a frame
    // allocates nothing once the list has reached its size.
    struct SSortKey {
        float depth;
        uint32_t textureKey;
        int32_t blendType;
        SEmitterColor addColor;
    };

private:
    struct SCompactItem {
        uint64_t key;
        uint32_t index;
    };
    friend class CParticleBillboard;
    // One pass over the keys finds the runs of equal keys in joining order; with few distinct
    // keys the runs are laid out in key order at once (a stable counting sort). False for NaN,
    // many draw states or many distinct keys.
    bool SortByKeyRuns();
    bool MakeCompactKeys();
    void RankStates();
    // A joining billboard's place and key written (the arrays grown first when full): the slot its
    // quad goes in.
    [[gnu::always_inline]] inline SParticleQuad& Join(CParticleBillboard* billboard, const SSortKey& key);
    [[gnu::noinline]] void Grow();
    void LookUpFacts(const CGameTexture& texture);

    std::vector<CParticleBillboard*> m_billboards;  // list order
    // Kept at their allocated size: the first m_joinedCount hold this frame's billboards.
    size_t m_joinedCount = 0;
    std::vector<CParticleBillboard*> m_joined;  // order of joining
    std::vector<SSortKey> m_sortKeys;
    std::vector<SParticleQuad> m_quads;
    STextureFacts m_facts;
    std::vector<uint32_t> m_order;  // list position -> place in the order of joining (sized as those)
    std::vector<uint32_t> m_sortScratch, m_runs, m_runScratch;
    std::vector<SSortKey> m_states;  // this frame's distinct draw states
    std::vector<uint32_t> m_stateOf, m_stateOrder, m_stateRank;
    std::vector<SCompactItem> m_items, m_itemScratch;
    struct SKeyRun {
        uint32_t start;  // the run ends where the next one starts
        uint32_t key;    // into m_distinctKeys
    };
    std::vector<SKeyRun> m_keyRuns;
    std::vector<uint64_t> m_distinctKeys;  // depth far first << 32 | index into m_states
    std::vector<uint32_t> m_keyOrder, m_keyPlace;
    common::CInterfacePtr<IVertexBuffer> m_vertexBuffer;
};

}  // namespace plovengine
