// What the renderer draws besides the views: the collision map's debug lines over the frame, and
// the colour histogram (one frame drawn off screen and its colour bytes counted).
#include <array>

#include "cg/graph/surface.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/renderer.h"
#include "plovengine/scene/scene.h"

namespace plovengine {

namespace {

bool ShowsDebugLines(const CScene& scene) {
    return scene.Settings().displayOptions[SSceneSettings::kDisplayCollisionLines] != 0;
}

}  // namespace

bool CRenderer::UpdateDebugLines() {
    if (!m_scene || !ShowsDebugLines(*m_scene)) return true;
    std::vector<SLine> lines;
    m_scene->Collision().BuildDebugLines(lines);
    // Without depth, so that they draw over the frame in the overlay pass.
    return m_debugLines.SetLines(lines, {1.0f, 1.0f, 1.0f, 1.0f}, false, false, m_engine.Get());
}

bool CRenderer::DrawDebugLines() {
    if (!m_scene || !ShowsDebugLines(*m_scene)) return true;
    return m_debugLines.Draw(kPassOverlay, m_context, m_engine.Get());
}

bool CRenderer::RenderColourHistogram(std::array<int32_t, 256>& counts) {
    IGraphEngine* e = m_engine.Get();
    CResourceManager* manager = m_scene ? m_scene->GetResourceManager() : nullptr;
    ISurfaceFactory* factory = manager ? manager->GetSurfaceFactory() : nullptr;
    if (!e || !factory || !BuildView(0)) return false;
    const int32_t width = m_scene->ViewRect().size.width, height = m_scene->ViewRect().size.height;
    common::CInterfacePtr<IRenderTexture> target;
    target.Attach(e->CreateRenderTarget());
    if (target.IsNull() || !target->Create(width, height, 1, 1, 0, 1)) return false;
    if (!e->BeginScene()) return false;
    if (!target->Begin()) {
        e->EndScene();
        return false;
    }
    const bool drawn = e->ClearWithDepth(0, 1.0f) && DrawFrame();
    const bool ended = target->End();
    e->EndScene();
    if (!drawn || !ended) return false;
    common::CInterfacePtr<ISurface> surface;
    surface.Attach(factory->CreateSurface(width, height, 32));
    if (surface.IsNull() || !target->CopyToSurface(surface.Get())) return false;
    std::array<int32_t, 256> added{};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = surface->GetPixelAddress(0, y);
        if (!row) return false;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c) ++added[row[x * 4 + c]];
    }
    for (size_t i = 0; i < counts.size(); ++i) counts[i] += added[i];
    return true;
}

}  // namespace plovengine
