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
    bool Draw(IGraphEngine* engine);
    // The last draw stopped at a draw plug-in that failed (the plug-in tells its own failure).
    bool DrawPluginFailed() const { return m_drawPluginFailed; }
    // Releases the ring and the current buffer.
    void ReleaseBuffers();

    const std::vector<std::shared_ptr<CSprite>>& GetRecords() const { return m_records; }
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

    CSpriteList& GetFrameList() { return m_frame; }
    CSpriteList& GetSnapshotList() { return m_snapshot; }
    IViewTransition* GetTransition() const { return m_transition.Get(); }
    bool IsPrepared() const { return m_prepared; }

private:
    bool m_prepared = false;
    bool m_drawPluginFailed = false;
    CSpriteList m_frame;
    CSpriteList m_snapshot;
    common::CInterfacePtr<viewtrans::CDXTransition> m_transition;
};

}  // namespace quabbit
