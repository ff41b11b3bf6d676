// The sprite renderer: the frame's queued records become textures and one vertex buffer (prepare,
// once per frame in the build) and are drawn in as few draws as their states allow (draw, when
// the graphics engine draws the sprite engine's plug-in). A second list keeps the previous screen
// for screen transitions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/quabbit/sprite.h"
#include "graphengine/viewtrans/viewtransition.h"

namespace quabbit {

// The vertex of a sprite corner: position X, Y, z (clip space); U, V; w, 0.
struct SSpriteVertex {
    float x, y, z, u, v, w, unused;
};
static_assert(sizeof(SSpriteVertex) == 28);

class CSpriteList {
public:
    static constexpr size_t kRing = 5;

    void Add(std::shared_ptr<CSprite> record) { m_records.push_back(std::move(record)); }
    void Clear() { m_records.clear(); }
    // Copies of the other list's records, in order (copies start without textures).
    void CopyFrom(const CSpriteList& other);
    void ReleaseDrawPlugins();
    // Textures for every record, then the vertices into the next buffer of the ring.
    bool Prepare(const common::CRect& view, IGraphEngine* engine);
    bool PrepareTextures(const common::CRect& view, IGraphEngine* engine);
    bool FillBuffer(IGraphEngine* engine);
    // Keeps the current buffer, filled with this list's vertices already: only the records learn
    // their places in it. False when it holds no vertices.
    bool KeepBuffer();
    bool Draw(IGraphEngine* engine);
    // The last draw stopped at a draw plug-in that failed (the plug-in tells its own failure).
    bool DrawPluginFailed() const { return m_drawPluginFailed; }
    // Releases the ring and the current buffer.
    void ReleaseBuffers();

    const std::vector<std::shared_ptr<CSprite>>& GetRecords() const { return m_records; }
    const common::CRect& GetView() const { return m_view; }
    IVertexBuffer* GetCurrentBuffer() const { return m_current; }
    size_t GetRingSize() const { return m_ring.size(); }

private:
    void WriteVertices(CSprite& record, SSpriteVertex* out, int32_t* n) const;
    void DrawBatch(IGraphEngine* engine, CSprite& first, int32_t firstVertex, int32_t count);

    std::vector<common::CInterfacePtr<IVertexBuffer>> m_ring;
    size_t m_next = 0;                   // the ring's buffer the next frame writes
    IVertexBuffer* m_current = nullptr;  // this frame's, held by the ring
    common::CRect m_view;
    std::vector<std::shared_ptr<CSprite>> m_records;
    bool m_drawPluginFailed = false;
};

// What a frame list showed when it was drawn: per record, everything its pixels follow from. A
// texture's pixels are fixed once it is made (a surface drawn into again becomes a new texture),
// so the textures stand for the pictures; they and the surfaces are held, so that no other object
// can take their addresses while the frame is compared.
class CShownFrame {
public:
    // Takes the list as it was drawn; false (and nothing taken) when a record has a draw plug-in,
    // whose own picture cannot be compared.
    bool Take(const CSpriteList& list);
    // True when the list would draw exactly the frame taken.
    bool Matches(const CSpriteList& list) const;
    void Clear();
    bool IsValid() const { return m_valid; }

private:
    // The plain values, every byte set (there is no padding), so that they compare as bytes.
    struct SValues {
        int32_t alpha, blendMode, clip[4], projection[2], multiply[4], add[4];
        SCorner corners[4], maskCorner;
        float textureCoordinates[8], uScale, vScale, maskUScale, maskVScale;
        uint8_t clipOn, subtract, linearFilter, addressMode, shaderOption, mipmap, textureMipmap, mask;
    };
    static_assert(sizeof(SValues) == 16 * 4 + 5 * 16 + 12 * 4 + 8);
    struct SRecord {
        common::CInterfacePtr<ITexture> texture;
        common::CInterfacePtr<ISurface> surface;
        common::CInterfacePtr<ITexture> maskTexture;
        common::CInterfacePtr<ISurface> maskSurface;
        SValues values;
    };
    static void ReadValues(const CSprite& r, SValues& v);
    static ITexture* TextureOf(const CSprite& r) { return r.m_texture ? r.m_texture->texture.Get() : nullptr; }

    std::vector<SRecord> m_records;
    int32_t m_view[4] = {};
    bool m_valid = false;
};

class CSpriteRenderer {
public:
    CSpriteRenderer() = default;
    CSpriteRenderer(const CSpriteRenderer&) = delete;
    CSpriteRenderer& operator=(const CSpriteRenderer&) = delete;
    ~CSpriteRenderer() { Reset(); }

    // Reset, then a new transition object; true when it exists.
    bool Init();
    // Drops every device object (buffers, textures through the records, the transition).
    void Reset();
    void Queue(std::shared_ptr<CSprite> record) { m_frame.Add(std::move(record)); }
    void ClearFrameList() { m_frame.Clear(); }
    bool Prepare(const common::CRect& view, IGraphEngine* engine);
    bool Draw(IGraphEngine* engine);
    // The last draw failed at a draw plug-in of either list.
    bool DrawPluginFailed() const { return m_drawPluginFailed; }

    // True when the prepared frame is, as built and as it stands now, the one the screen shows (no
    // transition, the same records, the same texture generation); it then counts as drawn.
    bool TakeUnchangedFrame(uint32_t textureGeneration);
    // The frame just drawn is on the screen now. It is kept only when it was the frame list alone
    // and nothing in it changed between its build and its draw (the vertices are the build's).
    void MarkShown(uint32_t textureGeneration);
    void ForgetShown();

    CSpriteList& GetFrameList() { return m_frame; }
    CSpriteList& GetSnapshotList() { return m_snapshot; }
    IViewTransition* GetTransition() const { return m_transition.Get(); }
    bool IsPrepared() const { return m_prepared; }

private:
    bool m_prepared = false;
    bool m_drawPluginFailed = false;
    bool m_drewFrameList = false;    // the last draw was a prepared frame list without a transition
    bool m_preparedAsShown = false;  // the frame list was built as the screen shows it
    uint32_t m_shownGeneration = 0;
    CShownFrame m_shown;
    CShownFrame m_built;  // a built frame list that differs from the screen, until it is drawn
    CSpriteList m_frame;
    CSpriteList m_snapshot;
    common::CInterfacePtr<viewtrans::CDXTransition> m_transition;
};

}  // namespace quabbit
