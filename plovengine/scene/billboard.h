// The draw object of a billboard instance (kind 3): a camera-facing quad showing one image of a
// numbered image sequence. The images load through the texture cache (loader or main thread);
// device textures, the vertex buffer, the frame update and drawing belong to the main thread.
// Drawn in the alpha pass only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/scene/drawinstance.h"

namespace plovengine {

// What a billboard instance gives its billboard each frame.
struct SBillboardFrameState {
    math3d::S3D centre;
    // Per corner: along the camera's right axis, along its up axis, and a value for the vertex.
    std::vector<std::array<float, 3>> corners;
    std::vector<std::array<float, 2>> texCoords;
    float opacity = 1.0f;
    float extraValue = 0.0f;
    float frame = 0.0f;
};

// The engine's cached device texture of a surface; a failure is reported (size and the likely
// cause) and gives an empty pointer.
common::CInterfacePtr<ITexture> MakeDeviceTexture(IGraphEngine* engine, ISurface* surface);

class CBillboard : public IDrawInstance {
public:
    static constexpr int32_t kVertexBytes = 88;

    CBillboard() = default;
    CBillboard(const CBillboard&) = delete;
    CBillboard& operator=(const CBillboard&) = delete;

    // The file of image i: "name\last.png", then "name\last[i].png" (no second backslash after a
    // name ending in one; the last component is then empty).
    static std::string ImageFileName(const std::string& name, int32_t i);

    void Reset();
    // count images of the name through the cache; false at the first missing one (those loaded
    // stay). Name and frame count are kept for the view to compare.
    bool LoadImages(const std::string& name, int32_t count, CGameTextureCache& cache);
    // A device texture per image; a texture the engine cannot make is reported with its size.
    bool CreateTextures(IGraphEngine* engine);
    bool CreateVertexBuffer(IGraphEngine* engine);
    void SetReady(bool ready) { m_ready = ready; }
    bool IsReady() const { return m_ready; }
    // Fewer than four corners or texture-coordinate pairs fail. Before the billboard is ready only
    // the values are taken; then the frame, the depth and the quad facing the camera.
    bool UpdateFrame(const SBillboardFrameState& state, const math3d::S3D& up, const math3d::S3D& right,
                     const math3d::SMatrix& view);
    // Four vertices around the centre in the plane of the two axes.
    bool UpdateQuad(const math3d::S3D& up, const math3d::S3D& right);

    bool Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) override;
    bool DrawShadow(IShadowCaster&, IGraphEngine*) override { return true; }
    bool IsTranslucent() const override { return true; }
    float GetDepth() const override { return m_depth; }
    uintptr_t GetSortKey(int32_t which) const override;
    bool CastsShadow() const override { return false; }
    const CSphereVolume* GetBoundingSphere() const override;

    const std::string& GetName() const { return m_name; }
    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetFrame() const { return m_frame; }
    const std::vector<GameTexturePtr>& GetImages() const { return m_images; }

private:
    bool m_ready = false;
    math3d::S3D m_centre;
    std::array<std::array<float, 3>, 4> m_corners{};
    std::array<std::array<float, 2>, 4> m_texCoords{};
    common::CInterfacePtr<IVertexBuffer> m_vertexBuffer;
    std::vector<GameTexturePtr> m_images;
    std::vector<common::CInterfacePtr<ITexture>> m_textures;
    std::string m_name;
    int32_t m_frameCount = 0;
    int32_t m_frame = -1;
    float m_opacity = 1.0f;
    float m_extraValue = 0.0f;
    float m_depth = 0.0f;
};

}  // namespace plovengine
