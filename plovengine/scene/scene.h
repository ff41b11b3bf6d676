// The 3-D world of one layer: its instances, its frame clock and its drawing state. Every frame
// it is built twice (model build: the animation time of its instances; view build) and drawn, all
// on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/services.h"
#include "foundation/thread/jobthread.h"
#include "graphengine/graphengine/graphengine.h"
#include "plovengine/scene/camera.h"
#include "plovengine/scene/collision.h"
#include "plovengine/scene/instance.h"
#include "plovengine/scene/scenesettings.h"

namespace plovengine {

class CGameTextureCache;
class CRenderer;
class CResourceManager;

class CScene {
public:
    // Longest frame step in milliseconds: a pause (or a clock that went backwards) counts as this.
    static constexpr int32_t kMaxStep = 100;

    CScene(ITimer* timer, common::CInterfacePtr<IGraphEngine> graphicsEngine, CGameTextureCache* textureCache,
           CResourceManager* resourceManager, thread::CJobThread* loaderThread);
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // Per-frame model build: takes the frame's step from the timer and steps the instances.
    bool BuildModels();
    // Per-frame view build and draw through the renderer; both succeed without one. A failed
    // build is told once per cause until a build succeeds (each build tries again); a failed
    // draw is reported and switches drawing off for the rest of the scene's life.
    bool BuildView();
    bool Draw();
    bool IsDrawEnabled() const { return m_drawEnabled; }

    // Stores the mode; unless suspended, 1 or more makes the renderer (false when it cannot
    // start), 0 or less drops it.
    bool SetDrawMode(int32_t mode);
    // True when there is a renderer or no engine to make one with (it comes with the engine);
    // false when one cannot start.
    bool CreateRenderer();
    CRenderer* GetRenderer() const { return m_renderer.get(); }
    int32_t GetDrawMode() const { return m_drawMode; }

    // The graphics engine goes with the device objects; the application hands it back later.
    void ReleaseGraphicsEngine();
    void SetGraphicsEngine(common::CInterfacePtr<IGraphEngine> engine);

    int32_t GetElapsed() const { return m_elapsed; }
    int32_t GetSpeed() const { return m_speed; }
    void SetSpeed(int32_t speed) { m_speed = speed; }
    bool GetThreadLoading() const { return m_instances.GetThreadLoading(); }
    void SetThreadLoading(bool on);
    CInstanceTable& Instances() { return m_instances; }
    // Instance k takes the data name; false when it is missing.
    bool SetInstanceData(int32_t k, const std::string& name);
    // Names for several instances; their jobs go to the loader thread in one step, so none
    // starts before all are queued. Missing instances are skipped.
    struct SDataName {
        int32_t instance;
        std::string name;
    };
    bool SetInstanceDataBatch(const std::vector<SDataName>& names);
    // Some instance has a load pending, or the renderer's views are not ready for the instances.
    bool IsLoading() const;
    bool IsSuspended() const { return m_suspended; }
    // Refused (reported, false) while a load is pending; a second call answers true at once.
    // Suspending drops the renderer; resuming makes it again for a draw mode of 1 or more.
    bool Suspend();
    bool Resume();

    // Values scripts set for the drawing of the scene.
    SSceneSettings& Settings() { return m_settings; }
    const SSceneSettings& Settings() const { return m_settings; }

    // The scene state image (version 0): the members, then the thread-loading and suspended
    // flags. Loading reads into a fresh scene and loads every instance's data at once; false for
    // a short or damaged image, or memory that cannot be had, the scene then holding what was read
    // so far.
    void SaveState(fileimage::CFileImageMaker& out) const;
    bool LoadState(fileimage::CFileImageAnalyser& in);
    void WriteMembers(fileimage::CFileImageMaker& out) const;
    bool ReadMembers(fileimage::CFileImageAnalyser& in);

    CResourceManager* GetResourceManager() const { return m_resourceManager; }
    CGameTextureCache* GetTextureCache() const { return m_textureCache; }
    thread::CJobThread* GetLoaderThread() const { return m_loaderThread; }

    // The frame step the timer gives now (1 to kMaxStep); the first step is 1.
    int32_t StepClock();

    // ---- Camera, projection and the screen maps
    CCamera& Camera() { return m_camera; }
    CProjection& Projection() { return m_projection; }
    common::CRect& ViewRect() { return m_viewRect; }
    CCollisionManager& Collision() { return m_collision; }
    // The world points where the ray through the pixel meets the near and the far plane; false
    // for a pixel outside the view.
    bool ScreenPointToRay(const common::CPoint& pixel, math3d::S3D& nearPoint, math3d::S3D& farPoint) const;
    // The pixel of a world point; false outside the view volume.
    bool WorldToScreen(const math3d::S3D& p, common::CPoint& pixel) const;
    // The ray through the pixel against instance k's height map, in the instance's model space
    // (so a placed, turned or scaled instance picks right); the hit comes back in world space.
    bool ScreenPointToInstance(int32_t k, const common::CPoint& pixel, math3d::S3D& hit) const;

private:
    bool LoadStateImage(fileimage::CFileImageAnalyser& in);
    ITimer* m_timer;
    common::CInterfacePtr<IGraphEngine> m_graphicsEngine;
    CGameTextureCache* m_textureCache;
    CResourceManager* m_resourceManager;
    thread::CJobThread* m_loaderThread;
    int32_t m_drawMode = 0;
    int32_t m_lastTime = 0;
    int32_t m_elapsed = 0;
    int32_t m_speed = 1;
    bool m_suspended = false;
    bool m_drawEnabled = true;
    // The view-build failures told since the last build that succeeded, each as its whole text.
    std::vector<std::string> m_toldBuildFailures;
    CCamera m_camera;
    CProjection m_projection;
    common::CRect m_viewRect{0, 0, 1280, 720};
    SSceneSettings m_settings;
    // Before the instances: their release posts rebuilds of it.
    CCollisionManager m_collision;
    CInstanceTable m_instances;
    // Last: its views hold draw objects of the instances' models.
    std::unique_ptr<CRenderer> m_renderer;
};

}  // namespace plovengine
