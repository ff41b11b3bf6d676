// A translucent red unit sphere with its own buffers, placed on a bounding sphere every frame: the
// display of the spheres shadow maps are fitted to. The poles are the first and last vertex.
#pragma once

#include <cstdint>
#include <shared_mutex>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "plovengine/scene/drawinstance.h"

namespace plovengine {

class CSphere : public IDrawInstance {
public:
    static constexpr int32_t kRings = 16;
    static constexpr int32_t kSegments = 16;
    static constexpr int32_t kVertexCount = (kRings - 2) * kSegments + 2;
    static constexpr int32_t kIndexCount = (kRings - 2) * kSegments * 6;

    CSphere() = default;
    CSphere(const CSphere&) = delete;
    CSphere& operator=(const CSphere&) = delete;
    ~CSphere() override;

    // Releases both buffers and makes and fills them anew.
    bool Create(IGraphEngine* engine);
    // Refills a buffer that lost its contents, then scales by the radius and moves to the centre.
    bool Place(const CSphereVolume& sphere);
    void Release();
    bool IsBuilt() const { return m_built; }
    const math3d::SMatrix& GetWorld() const { return m_world; }
    IVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer.Get(); }
    IIndexBuffer* GetIndexBuffer() const { return m_indexBuffer.Get(); }

    // Draws only in the alpha pass.
    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return 0.0f; }
    uintptr_t GetSortKey(int32_t) const override { return 0; }
    bool CastsShadow() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override;

private:
    bool FillVertices();
    bool FillIndices();

    mutable std::shared_mutex m_vertexLock, m_indexLock;
    common::CInterfacePtr<IVertexBuffer> m_vertexBuffer;
    common::CInterfacePtr<IIndexBuffer> m_indexBuffer;
    bool m_built = false;
    math3d::SMatrix m_world;
};

}  // namespace plovengine
