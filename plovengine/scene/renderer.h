// The 3-D renderer of one scene: every frame it builds the views of the scene's instances and
// draws their draw objects, pass by pass, at the 3-D layer's place in the sprite order. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"
#include "plovengine/resource/surfacetexture.h"
#include "plovengine/scene/drawinstance.h"
#include "plovengine/scene/instanceview.h"
#include "plovengine/scene/linelist.h"
#include "plovengine/scene/rendereffects.h"

namespace plovengine {

class CScene;

// What the draw order of the singles reads of one object. A texture key is a rank, never an
// address (the allocator's placement would decide where draws meet): 0 for no texture, else one
// more than the list position of the first object that shows that texture in that place.
struct SSingleOrder {
    bool translucent = false;
    float depth = 0.0f;
    std::array<uint32_t, 2> texture{};
};
// The keys of the list's objects, in list order.
std::vector<SSingleOrder> GetSingleOrders(std::span<IDrawInstance* const> singles);
// Draw order of two single draw objects: translucent ones after opaque ones, farther first;
// opaque ones by their first texture key when both have one and they differ, else by the second.
bool DrawsBefore(const SSingleOrder& a, const SSingleOrder& b);
// Sorts stably by DrawsBefore on the list's keys. The comparison is no strict weak order for every
// set of keys (three opaque objects can form a cycle); a merge sort still gives the same order on
// every run, which is the order DrawsBefore gives wherever it is consistent.
void SortSingles(std::vector<IDrawInstance*>& singles);

class CRenderer {
public:
    CRenderer();
    ~CRenderer();
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // Resets, takes the engine and its capabilities and makes the render device; false without
    // an engine.
    bool Init(CScene* scene, common::CInterfacePtr<IGraphEngine> engine);
    // Drops every device object, the views and the engine.
    void Reset();
    void SetThreadLoading(bool on);
    // The frame's view build; true when nothing failed or there is nothing to build.
    bool BuildView(int32_t elapsedMs);
    // The frame's draw of every pass; true on success or when there is nothing to draw.
    bool DrawFrame();
    // Draws one frame off screen at the view's size and adds, for every pixel, one to the counter
    // of each of its three colour bytes. The counters are touched only on success.
    bool RenderColourHistogram(std::array<int32_t, 256>& counts);

    int32_t GetRenderLevel() const { return m_renderLevel; }
    CRenderContext& GetContext() { return m_context; }
    CInstanceViewList& GetViews() { return m_views; }
    CSurfaceTextureCache& GetSurfaceTextures() { return m_surfaceTextures; }
    CRenderEffects& GetEffects() { return m_effects; }
    // The restored renderer creates every pending texture at once.
    void SetRestored(bool on) { m_restored = on; }

private:
    void UpdateRenderLevel();
    void FillRenderParam();
    bool DrawPasses();
    bool DrawPass(int32_t pass);
    bool SwitchViewport();
    bool RestoreViewport();
    // The collision map's lines while the scene's debug-lines option is on, drawn over the frame.
    bool UpdateDebugLines();
    bool DrawDebugLines();

    CScene* m_scene = nullptr;
    common::CInterfacePtr<IGraphEngine> m_engine;
    CRenderContext m_context;
    std::unique_ptr<CRenderDevice> m_device;
    int32_t m_renderLevel = 1;
    bool m_level2 = false, m_level3 = false;
    CInstanceViewList m_views{true};
    math3d::S3D m_cameraPosition;
    math3d::S3D m_cameraForward;
    math3d::SMatrix m_view;
    math3d::SMatrix m_projection;
    common::CInterfacePtr<IViewport> m_viewport;
    bool m_threadLoading = true;
    bool m_restored = false;
    CSurfaceTextureCache m_surfaceTextures;
    std::vector<CSphereVolume> m_casterSpheres;
    CDrawList m_drawList;
    std::vector<IDrawInstance*> m_singles;
    std::vector<std::span<CMesh* const>> m_groups;
    CLineListView m_debugLines;
    CRenderEffects m_effects;
};

}  // namespace plovengine
