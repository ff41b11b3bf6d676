/*
 * Wraps engine render targets and a textured quad into full-screen passes, then builds a blur,
 * depth of field and ambient occlusion from them. Each pass sets the render states and a shader,
 * binds its input textures and draws one quad. The blur leaves its result in its second target,
 * where both effects pick it up for their composite. Create comes first in every class and starts
 * with Release, so it can be repeated for a new size; a failed Create leaves the object released.
 * Occlusion takes two calls in order: Occlude fills and blurs the occlusion target, then Composite
 * puts it over the view.
 */
#include "plovengine/scene/rendertargets.h"

#include <cstring>

#include "foundation/common/codepage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/scenesettings.h"

namespace plovengine {

namespace {

// Vertex elements of the quad: position xyzw, colour, texture coordinate.
constexpr uint32_t kQuadElements[] = {0, 4, 6};

// Engine blend modes.
constexpr int32_t kBlendCopy = 0, kBlendMultiply = 5;

// The states of a pass that overwrites its target: the quad lies at depth 0.5, so a depth test
// left on could reject it, and a depth write would disturb the depth buffer. Stops at the first
// state the engine refuses.
bool NoDepthNoBlend(IGraphEngine* engine) {
    return engine->SetDepthTest(false) && engine->SetDepthWrite(false) && engine->SetBlendMode(kBlendCopy);
}

}  // namespace

// ---- render-target holder ---------------------------------------------------------------------

bool CRenderTargetHolder::Create(int32_t width, int32_t height, int32_t format, int32_t multisample, int32_t option,
                                 IGraphEngine* engine) {
    Release();
    if (!engine) return false;
    m_texture.Attach(engine->CreateRenderTarget());
    if (!m_texture.Get()) return false;
    if (!m_texture->Create(width, height, 1, format, multisample, option)) {
        Release();
        return ReportErrorUtf8("レンダーターゲットの作成に失敗しました\nビデオカードが対応していない可能性があります");
    }
    // Stored only after the engine accepted the target, so the getters never report the size of a
    // refused one.
    m_width = width;
    m_height = height;
    m_multisample = multisample;
    m_option = option;
    m_created = true;
    return true;
}

void CRenderTargetHolder::Release() {
    m_texture.Reset();
    m_width = m_height = m_option = m_multisample = 0;
    m_created = false;
}

bool CRenderTargetHolder::Begin() { return m_texture.Get() && m_texture->Begin(); }

// Without a texture there is nothing to end, so this succeeds where Begin fails.
bool CRenderTargetHolder::End() { return !m_texture.Get() || m_texture->End(); }

bool CRenderTargetHolder::BindTexture() { return m_texture.Get() && m_texture->SetToSlot(0, 1, 0, true); }

bool CRenderTargetHolder::UnbindTexture() { return m_texture.Get() && m_texture->Unbind(0); }

// ---- screen quad ------------------------------------------------------------------------------

bool CScreenQuad::Create(float x, float y, IGraphEngine* engine, float width, float height) {
    Release();
    if (!engine) return false;
    m_vertices.Attach(engine->CreateVertexBuffer());
    if (!m_vertices.Get() || !m_vertices->Create(4, kQuadElements, 3, false)) {
        Release();
        return false;
    }
    // Fill reads the rectangle from these members, so they must be set before it runs. They are
    // kept so that Refresh can write the same vertices again later.
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    if (!Fill()) {
        Release();
        return false;
    }
    m_created = true;
    return true;
}

void CScreenQuad::Release() {
    m_vertices.Reset();
    m_x = m_y = m_width = m_height = 0.0f;
    m_created = false;
}

bool CScreenQuad::Fill() {
    auto* out = static_cast<uint8_t*>(m_vertices->Lock());
    if (!out) return false;
    // Strip order: the first three corners make one triangle, the last three the other. A 640 x
    // 480 quad at 0, 0 gives (0, 0), (640, 0), (0, 480) and (640, 480), with u and v running from
    // 0 to 1.
    const float corners[4][4] = {{m_x, m_y, 0.0f, 0.0f},
                                 {m_x + m_width, m_y, m_u, 0.0f},
                                 {m_x, m_y + m_height, 0.0f, m_v},
                                 {m_x + m_width, m_y + m_height, m_u, m_v}};
    for (const auto& c : corners) {
        // One vertex is 28 bytes: 16 of position, 4 of colour, 4 each of u and v. The offsets 16,
        // 20 and 24 and the step must agree with kQuadElements; the four vertices take 112 bytes.
        const float head[4] = {c[0], c[1], 0.5f, 1.0f};
        std::memcpy(out, head, sizeof(head));
        std::memcpy(out + 16, &m_colour, 4);
        std::memcpy(out + 20, &c[2], 4);
        std::memcpy(out + 24, &c[3], 4);
        out += 28;
    }
    return m_vertices->Unlock();
}

bool CScreenQuad::Refresh() {
    if (!m_vertices.Get()) return false;
    // Fill runs only when the buffer reports that its contents are gone. Draw does not check this
    // itself, so Refresh has to come before it.
    return m_vertices->IsFilled() || Fill();
}

bool CScreenQuad::Draw() { return m_vertices.Get() && m_vertices->Bind() && m_vertices->DrawStrip(); }

// ---- blur buffer ------------------------------------------------------------------------------

bool CBlurBuffer::Create(int32_t format, int32_t width, int32_t height, int32_t taps, IGraphEngine* engine,
                         int32_t optionA, int32_t optionB) {
    Release();
    // Two targets are needed because the second pass reads what the first one wrote, and a texture
    // cannot be read while it is being drawn into.
    if (!m_a.Create(width, height, format, 0, 0, engine) || !m_b.Create(width, height, format, 0, 0, engine)) {
        Release();
        return ReportErrorUtf8(
            "CBlurBuffer::Create()\nレンダーターゲットテクスチャの作成に失敗しました\nビデオカードがこのテクスチャフォ"
            "ーマットに対応していない可能性があります");
    }
    if (!m_quad.Create(0.0f, 0.0f, engine, static_cast<float>(width), static_cast<float>(height))) {
        Release();
        return false;
    }
    m_optionA = optionA;
    m_optionB = optionB;
    m_taps = taps;
    return true;
}

void CBlurBuffer::Release() {
    m_quad.Release();
    m_b.Release();
    m_a.Release();
}

bool CBlurBuffer::Blur(IGraphEngine* engine, ITexture* source, int32_t width, int32_t height) {
    if (!engine || !source || !NoDepthNoBlend(engine)) return false;
    if (!engine->SetBlurShader(m_optionA, m_optionB != 0, m_taps, true, width, height)) return false;
    // First pass, source into A. A has to be ended before the second pass can bind it as a
    // texture.
    if (!m_a.Begin() || !source->SetToSlot(0, 1, 0, true) || !m_quad.Draw() || !m_a.End() ||
        !engine->ResetShaderBuilder())
        return false;
    if (!engine->SetBlurShader(m_optionA, m_optionB != 0, m_taps, false, width, height)) return false;
    // Second pass, A into B. A is unbound at the end because the next Blur draws into it again.
    if (!m_a.BindTexture() || !m_b.Begin() || !m_quad.Draw() || !m_b.End() || !m_a.UnbindTexture()) return false;
    return engine->ResetShaderBuilder();
}

// ---- depth of field ---------------------------------------------------------------------------

bool CDepthOfField::Create(int32_t width, int32_t height, IGraphEngine* engine) {
    Release();
    if (!m_blur.Create(kTargetRgba8, width, height, 11, engine, 0, 1) ||
        !m_quad.Create(0.0f, 0.0f, engine, static_cast<float>(width), static_cast<float>(height))) {
        Release();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CDepthOfField::Release() {
    m_quad.Release();
    m_blur.Release();
    m_width = m_height = 0;
}

bool CDepthOfField::Composite(ITexture* colour, ITexture* zMap, IGraphEngine* engine, float farValue,
                              const SSceneSettings& settings) {
    if (!colour || !zMap || !engine) return false;
    // Has to run before the units are filled below, since both blur passes use unit 0 for their
    // own input.
    if (!m_blur.Blur(engine, colour, colour->GetWidth(), colour->GetHeight())) return false;
    if (!NoDepthNoBlend(engine)) return false;
    IRenderTexture* blurred = m_blur.GetResult();
    // Unit 0 holds the sharp picture, unit 1 the blurred one and unit 2 the depth map; only the
    // blurred one is bound with filter 1.
    if (!colour->SetToSlot(0, 0, 0, true) || !blurred || !blurred->SetToSlot(1, 1, 0, true) ||
        !zMap->SetToSlot(2, 0, 0, true))
        return false;
    const std::array<float, 3>& v = settings.depthOfFieldValues;
    // The third value is given in thousandths: 500 reaches the shader as 0.5.
    if (!engine->SetDepthOfFieldShader(farValue, v[0], v[1], v[2] * 0.001f, m_quad.GetWidth(), m_quad.GetHeight()))
        return false;
    return m_quad.Draw() && engine->ResetShaderBuilder();
}

// ---- ambient occlusion ------------------------------------------------------------------------

bool CAmbientOcclusion::Create(int32_t x, int32_t y, int32_t width, int32_t height, IGraphEngine* engine) {
    Release();
    // IsCreated asks only the quad, which is made first, so a later failure must release the whole
    // set.
    if (!m_quad.Create(0.0f, 0.0f, engine, static_cast<float>(width), static_cast<float>(height)) ||
        !m_target.Create(width, height, kTargetRgba8, 0, 0, engine) ||
        !m_blur.Create(kTargetRgba8, width, height, 3, engine, 0, 1)) {
        Release();
        return false;
    }
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    return true;
}

void CAmbientOcclusion::Release() {
    m_blur.Release();
    m_target.Release();
    m_quad.Release();
    m_x = m_y = m_width = m_height = 0;
}

bool CAmbientOcclusion::Occlude(IGraphEngine* engine, ITexture* zMap, int32_t zWidth, int32_t zHeight,
                                const CProjection& projection, const SSceneSettings& settings) {
    if (!engine || !zMap || !NoDepthNoBlend(engine)) return false;
    // Values the list does not hold count as 0.
    auto value = [&](size_t i) { return settings.Occlusion(i); };
    // Occlusion values 3 to 8 steer the shader; 0 to 2 are left for the tint in OcclusionTint.
    if (!engine->SetAmbientOcclusionShader(projection.width, projection.height, projection.fieldOfView,
                                           projection.nearZ, projection.farZ, value(3), value(4), value(5), value(6),
                                           value(7), value(8), zWidth, zHeight))
        return false;
    if (!m_target.Begin() || !zMap->SetToSlot(0, 0, 0, true) || !m_quad.Draw() || !m_target.End() ||
        !engine->ResetShaderBuilder())
        return false;
    return m_blur.Blur(engine, m_target.GetTexture(), zWidth, zHeight);
}

uint32_t OcclusionTint(const SSceneSettings& settings) {
    auto channel = [&](size_t i) -> uint32_t {
        const float v = settings.Occlusion(i) * 255.0f;
        // Written as a negation so that a NaN also ends up as 0; converting a NaN or a negative
        // number to unsigned would be undefined.
        if (!(v > 0.0f)) return 0;
        return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
    };
    // Values 0.5, 0 and 1 give 127, 0 and 255, packed as 0xFF7F00FF.
    return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
}

bool CAmbientOcclusion::Composite(IGraphEngine* engine, const SSceneSettings& settings, bool whiteOnly) {
    // An effect that was not created counts as success and leaves the frame as it is.
    if (!IsCreated()) return true;
    if (!engine || !engine->SetDepthTest(false) || !engine->SetDepthWrite(false)) return false;
    IRenderTexture* blurred = m_blur.GetResult();
    if (!blurred || !blurred->SetToSlot(0, 0, 0, true)) return false;
    if (!engine->SetConvertedSpriteShader(true, false, false, true, false,
                                          whiteOnly ? 0xFFFFFFFFu : OcclusionTint(settings)))
        return false;
    common::CInterfacePtr<IViewport> viewport;
    viewport.Attach(engine->CreateViewport());
    if (!viewport.Get()) return false;
    // The quad was made at 0, 0, so the viewport's origin is what moves it to the view's place.
    viewport->Set(m_x, m_y, engine->GetViewWidth(), engine->GetViewHeight(), 0.0f, 1.0f);
    if (!viewport->Apply()) return false;
    // The occlusion darkens the frame (multiply); shown alone it is copied. Under our engine's
    // blend modes the alpha blend (1) would paint the opaque occlusion over the frame and mode 6
    // would leave black.
    const bool drawn = engine->SetBlendMode(whiteOnly ? kBlendCopy : kBlendMultiply) && m_quad.Draw();
    // Restore stands first so that it also runs after a failed draw; the other way round, && would
    // skip it and leave this viewport set.
    return viewport->Restore() && drawn;
}

}  // namespace plovengine
