// Shadow maps: the casters are drawn from the light into a two-channel half-float target, which
// is blurred and then sampled by the lit draws of the main passes. One map per frame; the list
// keeps the camera values each map is fitted with.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "graphengine/graphengine/graphengine.h"
#include "plovengine/draw/paletteddrawparam.h"
#include "plovengine/scene/drawinstance.h"
#include "plovengine/scene/rendertargets.h"

namespace plovengine {

// The map's width and height for a size level: the level is brought into 0-12 first, so the
// size runs from 4096 down to 1.
int32_t ShadowMapSize(int32_t level);

// x / y, or 0 where y is 0 or the quotient is not finite: a fit with nothing to fit (no caster,
// radius and spread 0, a flat depth range) keeps its matrices finite.
float ShadowDivide(float x, float y);

// The camera values a map is fitted with.
struct SShadowCamera {
    math3d::S3D position;
    math3d::S3D forward{0.0f, 0.0f, 1.0f};
    math3d::SMatrix view;
    math3d::SMatrix projection;
    int32_t width = 0, height = 0;
    float nearZ = 0.0f, farZ = 0.0f, viewAngle = 0.0f;
};

// Look-at with row vectors: x, y and z as the columns of the upper 3 x 3 block.
math3d::SMatrix ShadowLookAt(const math3d::S3D& eye, const math3d::S3D& target, const math3d::S3D& up);

class CShadowMap final : public IShadowCaster {
public:
    explicit CShadowMap(IGraphEngine* engine);
    ~CShadowMap();
    CShadowMap(const CShadowMap&) = delete;
    CShadowMap& operator=(const CShadowMap&) = delete;

    bool Create(int32_t level);
    void Release();
    bool BeginDraw();
    // Ends the draw and blurs the map; the map no longer draws afterwards, whatever the answer.
    bool EndDraw();
    // Ends a draw that failed part-way (from a BeginDraw that answered false too), without the
    // blur, so that the next frame's BeginDraw can start again.
    void CancelDraw();
    bool IsDrawing() const { return m_drawing; }
    void FitToCasters(float spread, std::span<const CSphereVolume> casters);
    void FitToView(float splitNear, float splitFar);
    bool BeginCasterDraw(const IDrawParam& draw, bool instanced) override;
    bool EndCasterDraw() override;
    bool DrawDebugQuad(IGraphEngine* engine);
    // Refills the quads' vertices when the device lost them.
    bool RefreshQuads() { return m_debugQuad.Refresh() && m_blur.GetQuad().Refresh(); }

    bool IsCreated() const { return m_created; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetLevel() const { return m_level; }
    IRenderTexture* GetTarget() const { return m_target.Get(); }
    IRenderTexture* GetBlurred() const { return m_blur.GetResult(); }
    // The radius of the last fit to the casters.
    float GetFittedRadius() const { return m_fittedRadius; }

    SShadowCamera camera;
    math3d::S3D lightDirection{0.0f, -1.0f, 0.0f};
    float margin = 1.0f;
    math3d::SMatrix textureMatrix;
    math3d::SMatrix lightView;
    math3d::SMatrix lightProjection;
    math3d::SMatrix shadowMatrix;

private:
    void SetTextureMatrix();

    common::CInterfacePtr<IGraphEngine> m_engine;
    bool m_created = false;
    common::CInterfacePtr<IRenderTexture> m_target;
    int32_t m_width = 1024, m_height = 1024, m_level = 2;
    CBlurBuffer m_blur;
    bool m_drawing = false;
    common::CInterfacePtr<IViewport> m_viewport;
    CScreenQuad m_debugQuad;
    float m_fittedRadius = 0.0f;
};

class CShadowMapList {
public:
    // Deletes every map and makes exactly one at the level; false when it cannot be made.
    bool Rebuild(IGraphEngine* engine, int32_t level);
    void Clear() { maps.clear(); }
    // Copies the camera values, the normalised light direction and the margin into map i.
    void Configure(size_t i);

    std::vector<std::unique_ptr<CShadowMap>> maps;
    int32_t level = 1;
    SShadowCamera camera;
    math3d::S3D lightDirection{0.0f, -1.0f, 0.0f};
    float margin = 0.0f;
};

}  // namespace plovengine
