// Coloured line segments drawn as one line list: line-list instances, bone markers and the
// vertex-normal lines of skinned models. A view owns one vertex buffer and draws it with its own
// world matrix, in the opaque pass while it tests or writes depth, else in the overlay pass.
#pragma once

#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "plovengine/draw/matrixlist.h"
#include "plovengine/scene/drawinstance.h"
#include "plovengine/scene/line.h"

namespace plovengine {

class CPolyData;

// Channel by channel (A, R, G, B): a × b / 255, rounded down.
uint32_t ModulateColour(uint32_t a, uint32_t b);
// One full 88-byte vertex of the ten element kinds: the position and the colour, the rest 0
// except the second colour 0xffffffff. Returns the byte after it.
uint8_t* WriteLineVertex(uint8_t* out, const math3d::S3D& position, uint32_t colour);

class CLineListView : public IDrawInstance {
public:
    CLineListView() = default;
    CLineListView(const CLineListView&) = delete;
    CLineListView& operator=(const CLineListView&) = delete;
    ~CLineListView() override;

    // Uploads the segments, each colour modulated by the colour. No segment: nothing drawn, the
    // buffer kept. Another segment count makes the buffer anew.
    bool SetLines(const std::vector<SLine>& lines, const math3d::SColorF& colour, bool depthTest, bool depthWrite,
                  IGraphEngine* engine);
    bool CreateBuffer(int32_t count, IGraphEngine* engine);
    // A short line along every vertex normal of a skinned model, posed by the skinning matrices.
    bool SetPointLines(const math3d::SMatrix& world, const CMatrixList& skinning, const CPolyData& model,
                       IGraphEngine* engine);
    void SetWorld(const math3d::SMatrix& world) { m_world = world; }
    const math3d::SMatrix& GetWorld() const { return m_world; }
    int32_t GetLineCount() const { return m_lineCount; }
    bool HasBuffer() const;
    // The buffer's bytes are the engine's; tests read them through this.
    IVertexBuffer* GetBuffer() const { return m_buffer.Get(); }
    bool GetDepthTest() const { return m_depthTest; }
    bool GetDepthWrite() const { return m_depthWrite; }
    // Drops the buffer; nothing is drawn until the next lines.
    void Release();

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return false; }
    float GetDepth() const override { return 3.4028235e38f; }
    uintptr_t GetSortKey(int32_t) const override { return 0; }
    bool CastsShadow() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override;

private:
    mutable std::shared_mutex m_lock;  // shared to use the buffer, exclusive to replace it
    common::CInterfacePtr<IVertexBuffer> m_buffer;
    int32_t m_lineCount = 0;
    bool m_depthTest = true;
    bool m_depthWrite = true;
    math3d::SMatrix m_world;
};

// The bone markers of a motion object: one line list per bone, each a small double pyramid along
// the bone's x axis, drawn without depth in the overlay pass.
class CBoneMarkerSet {
public:
    // The marker shape in marker space (fifteen segments).
    static std::vector<SLine> MakeShape();

    bool Create(int32_t boneCount, IGraphEngine* engine);
    // Only when there are as many matrices as markers: marker i is drawn with
    // Scale(s) × matrices[i] × world, s = 0.1 below the model's bone count and 0 (a point) past it.
    void Place(const std::vector<math3d::SMatrix>& matrices, const CPolyData* model, const math3d::SMatrix& world);
    bool Draw(CRenderContext& context, IGraphEngine* engine);
    void Resize(int32_t count);
    void Clear();
    void AddView();
    void ClearMatrices() { m_matrices.clear(); }

    size_t GetCount() const { return m_views.size(); }
    CLineListView& GetView(size_t i) { return m_views[i]; }
    const std::vector<math3d::SMatrix>& GetMatrices() const { return m_matrices; }

private:
    std::deque<CLineListView> m_views;
    std::vector<math3d::SMatrix> m_matrices;
};

}  // namespace plovengine
