// The off-screen building blocks of the renderer and its shadow maps: a render-target holder, a
// screen quad, the two-pass blur buffer, and the depth-of-field and ambient-occlusion sets made of
// them. Everything goes through the graphics engine; main thread only.
#pragma once

#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"

namespace plovengine {

struct SSceneSettings;
class CProjection;

// Render-target formats as the engine takes them.
enum TargetFormat : int32_t {
    kTargetRgba8 = 1,
    kTargetRgba16Float = 2,
    kTargetRg16Float = 3,
    kTargetR32Float = 4,
};

class CRenderTargetHolder {
public:
    CRenderTargetHolder() = default;
    ~CRenderTargetHolder() { Release(); }
    CRenderTargetHolder(const CRenderTargetHolder&) = delete;
    CRenderTargetHolder& operator=(const CRenderTargetHolder&) = delete;

    // Releases, then makes a width x height target; a refused one is reported and left released.
    bool Create(int32_t width, int32_t height, int32_t format, int32_t multisample, int32_t option,
                IGraphEngine* engine);
    void Release();
    bool Begin();
    bool End();
    // Unit 0, filter 1, clamped.
    bool BindTexture();
    bool UnbindTexture();
    IRenderTexture* GetTexture() const { return m_texture.Get(); }
    bool IsCreated() const { return m_created; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetMultisample() const { return m_multisample; }

private:
    common::CInterfacePtr<IRenderTexture> m_texture;
    int32_t m_width = 0, m_height = 0, m_option = 0, m_multisample = 0;
    bool m_created = false;
};

// Four pixel-space vertices (x, y, z 0.5, w 1, colour, u, v) drawn as one strip.
class CScreenQuad {
public:
    CScreenQuad() = default;
    ~CScreenQuad() { Release(); }
    CScreenQuad(const CScreenQuad&) = delete;
    CScreenQuad& operator=(const CScreenQuad&) = delete;

    bool Create(float x, float y, IGraphEngine* engine, float width, float height);
    void Release();
    // Fills the vertices again when the device lost them.
    bool Refresh();
    bool Draw();
    bool IsCreated() const { return m_created; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }

private:
    bool Fill();

    common::CInterfacePtr<IVertexBuffer> m_vertices;
    float m_x = 0.0f, m_y = 0.0f, m_width = 0.0f, m_height = 0.0f;
    uint32_t m_colour = 0xFFFFFFFFu;
    float m_u = 1.0f, m_v = 1.0f;
    bool m_created = false;
};

// A separable blur: across into target A, then down into target B.
class CBlurBuffer {
public:
    bool Create(int32_t format, int32_t width, int32_t height, int32_t taps, IGraphEngine* engine, int32_t optionA,
                int32_t optionB);
    void Release();
    bool Blur(IGraphEngine* engine, ITexture* source, int32_t width, int32_t height);
    IRenderTexture* GetResult() const { return m_b.GetTexture(); }
    CScreenQuad& GetQuad() { return m_quad; }

private:
    int32_t m_optionA = 0, m_optionB = 0, m_taps = 3;
    CRenderTargetHolder m_a, m_b;
    CScreenQuad m_quad;
};

class CDepthOfField {
public:
    bool Create(int32_t width, int32_t height, IGraphEngine* engine);
    void Release();
    bool IsCreated() const { return m_quad.IsCreated(); }
    bool Composite(ITexture* colour, ITexture* zMap, IGraphEngine* engine, float farValue,
                   const SSceneSettings& settings);
    bool Refresh() { return m_quad.Refresh() && m_blur.GetQuad().Refresh(); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    int32_t m_width = 0, m_height = 0;
    CBlurBuffer m_blur;
    CScreenQuad m_quad;
};

class CAmbientOcclusion {
public:
    bool Create(int32_t x, int32_t y, int32_t width, int32_t height, IGraphEngine* engine);
    void Release();
    bool IsCreated() const { return m_quad.IsCreated(); }
    bool Occlude(IGraphEngine* engine, ITexture* zMap, int32_t zWidth, int32_t zHeight, const CProjection& projection,
                 const SSceneSettings& settings);
    // Multiplies the view by the blurred occlusion tinted by occlusion values 0-2, or shows the
    // occlusion alone, white (display mode 5).
    bool Composite(IGraphEngine* engine, const SSceneSettings& settings, bool whiteOnly);
    bool Refresh() { return m_quad.Refresh() && m_blur.GetQuad().Refresh(); }
    bool Matches(int32_t x, int32_t y, int32_t width, int32_t height) const {
        return x == m_x && y == m_y && width == m_width && height == m_height;
    }

private:
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    CScreenQuad m_quad;
    CRenderTargetHolder m_target;
    CBlurBuffer m_blur;
};

// The tint of the occlusion composite: occlusion values 0, 1 and 2 (0.0 to 1.0) as red, green and
// blue, each times 255 truncated, alpha 255.
uint32_t OcclusionTint(const SSceneSettings& settings);

}  // namespace plovengine
