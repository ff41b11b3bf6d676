// The transition kinds drawn as geometry in a perspective view: a picture that turns about its
// centre line like a card, and a picture that bursts into 128 spinning shards. Their geometry is
// built here and drawn through the 3-D shading path (the 3-D engine's parameter blocks and the
// graph engine's SetModelShader).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math3d/math3d.h"
#include "graphengine/viewtrans/transitiontype.h"

namespace viewtrans {

// What the 3-D kinds share: the projection (row vectors; a vertical field of view of 45 degrees, x
// not scaled by the aspect ratio) and the drawing through the 3-D shading path.
class CDXTransition3D : public CDXTransitionType {
public:
    const math3d::SMatrix& GetProjection() const { return m_projection; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }

protected:
    // Stores the size, the near and far distances and the projection with its m22 and m32; false
    // for an empty size.
    bool Start(int32_t width, int32_t height, float nearZ, float farZ, float m22, float m32);
    // The buffer drawn with the picture through the 3-D shading path (the model programs, with the
    // picture as the only texture and no lighting), depth tested and written when `depth`, as a
    // strip or as a list of triangles drawn without culling.
    bool Draw3D(IGraphEngine* engine, SVertexBufferHolder& holder, IRenderTexture* picture, bool depth, bool strip);

    float m_near = 0.0f, m_far = 0.0f;
    math3d::SMatrix m_projection;
};

// The outgoing picture turns away edge-on, then the incoming one turns in: about the vertical
// centre line, or the horizontal one; reverse turns the other way.
class CDXTransitionRotate final : public CDXTransition3D {
public:
    CDXTransitionRotate(bool horizontalAxis, bool reverse) : m_horizontalAxis(horizontalAxis), m_reverse(reverse) {}
    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Release() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool Fill(float progress) override;
    bool IsHorizontalAxis() const { return m_horizontalAxis; }
    bool IsReverse() const { return m_reverse; }

    // The turn in degrees at the progress.
    static float Angle(bool reverse, float progress);
    // The view-space depth the picture sits at.
    float PictureDepth() const { return (m_near + m_far) / 2.0f; }

private:
    bool m_horizontalAxis, m_reverse;
};

// The outgoing picture bursts into 128 triangular shards that spin and fly at the viewer,
// uncovering the incoming picture. The shards' cuts and speeds come from the process-wide
// generator (math::ShortRand), so successive explosions differ.
class CDXTransitionPolyExplosion final : public CDXTransition3D {
public:
    struct SShardVertex {
        float x, y, z;     // relative to the centre
        float tx, ty, tz;  // transformed, this frame
        float u, v;
    };
    struct SShard {
        float cx, cy, cz;
        int32_t depthSpeed;  // -2999 to -1000
        SShardVertex vertex[3];
        int32_t turnY, turnX;  // degrees per unit of the squared progress
    };

    bool Init(IGraphEngine* engine, int32_t width, int32_t height) override;
    bool Release() override;
    bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) override;
    bool Fill(float progress) override;

    const std::vector<SShard>& GetShards() const { return m_shards; }
    // The view-space depth at which the picture exactly fills the view.
    float GetPictureDepth() const { return m_pictureDepth; }

private:
    struct SCut {
        float x, y, u, v;
    };
    void Split(SCut p0, SCut p1, SCut p2, int32_t depth);

    float m_pictureDepth = 0.0f;
    std::vector<SShard> m_shards;
};

}  // namespace viewtrans
