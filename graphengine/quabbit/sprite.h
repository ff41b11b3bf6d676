// The sprite engine's record: one visible 2-D thing of a frame (a parts sprite's picture, its
// corners, colours and states), filled by its owner and queued once per frame. Records are shared
// (the owner, the frame list and the snapshot list hold the same record).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "graphengine/graphengine/graphengine.h"

namespace quabbit {

// The device texture a record was given, and what it was made from.
struct CSpriteTexture {
    common::CInterfacePtr<ITexture> texture;
    common::CInterfacePtr<ISurface> surface;
    bool mipmap = false;
};

struct SCorner {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

class CSprite {
public:
    CSprite() = default;
    // Every field, with new references to the mask, surface and draw plug-in; no hit quad, no
    // texture, first vertex 0, not suspended.
    CSprite(const CSprite& other);
    CSprite& operator=(const CSprite&) = delete;
    ~CSprite();

    // Releases the old surface and takes the new one; the texture goes with it.
    void SetSurface(ISurface* surface);
    // Drops the texture and suspends texture making until the owner clears the flag.
    void InvalidateTexture();
    int32_t GetSurfaceWidth() const;
    int32_t GetSurfaceHeight() const;
    void SetMask(std::shared_ptr<CSprite> mask) { m_mask = std::move(mask); }
    // The four corners (top-left, top-right, bottom-left, bottom-right) in projected space, a hit
    // quad made the same way, the texture coordinates in texels, and the size of the view the
    // corners were projected for. View corners are (x/w * W/2, -y/w * H/2, z/w, w).
    void SetGeometry(const SCorner corners[4], const SCorner hitQuad[4], const float textureCoordinates[8],
                     const common::CSize& projectionSize);
    // The draw plug-in's Build; false when it fails (the plug-in tells why); true without one.
    bool BuildD3DPlugin();
    void DetachDrawPlugin(IGraphPlugin* plugin);

    // Renderer side.
    bool UpdateTexture(IGraphEngine* engine);
    bool SetDrawState(IGraphEngine* engine, const common::CRect& view);
    bool IsSameDrawState(const CSprite& other) const;

    int32_t m_z = 0;
    int32_t m_alpha = 255;
    int32_t m_blendMode = 0;
    std::shared_ptr<CSprite> m_mask;
    uint8_t m_visible = 1;
    uint8_t m_clipOn = 0;
    common::CRect m_clip{0, 0, 0, 0};
    SCorner m_corners[4];
    SCorner m_viewCorners[4];
    SCorner m_hitQuad[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    common::CSize m_projectionSize{0, 0};
    float m_textureCoordinates[8] = {};
    int32_t m_multiply[4] = {255, 255, 255, 255};
    int32_t m_add[4] = {0, 0, 0, 0};
    uint8_t m_subtract = 0;
    float m_uScale = 1.0f, m_vScale = 1.0f;
    uint8_t m_linearFilter = 1;
    uint8_t m_addressMode = 0;
    uint8_t m_shaderOption = 0;
    uint8_t m_mipmap = 0;
    common::CInterfacePtr<ISurface> m_surface;
    common::CInterfacePtr<IGraphPlugin> m_drawPlugin;
    std::unique_ptr<CSpriteTexture> m_texture;
    common::CInterfacePtr<ISurface> m_textureSource;
    int32_t m_firstVertex = 0;
    uint8_t m_textureSuspended = 0;

private:
    // The mask's texture bound at slot 1 and its rectangle in view pixels; all zero without one.
    struct SMaskParameters {
        bool mask = false;
        float left = 0, top = 0, right = 0, bottom = 0, textureWidth = 0, textureHeight = 0, ratio = 0;
    };
    SMaskParameters GetMaskParameters(const common::CRect& view) const;
};

// False (with the notice) when there is no surface; a side above 2048 pixels warns once per run
// and passes.
bool CheckTextureSurface(ISurface* surface);
// The warning of a surface above 2048 pixels, once per run; a named picture is named in it. The
// parts engine calls it as it shows a picture, before the texture is made.
void WarnLargeTexture(ISurface* surface, const std::string& name);

namespace testhooks {
// Lets the once-per-run warning of large textures show again.
void ResetLargeTextureWarning();
}  // namespace testhooks

}  // namespace quabbit
