// The 3-D engine's one application object and its layers. A layer (plug-in) owns one scene and is
// shown through a 3-D layer part of the parts engine, which makes it, binds it under its part's
// key and releases it through the host interface the application installs. The application
// holds what every scene shares: graphics engine, resource manager, texture cache, the loader
// thread and the model engine registration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/componentsupplier.h"
#include "foundation/shellapi/dravinmodel.h"
#include "foundation/thread/jobthread.h"
#include "graphengine/graphengine/drawpluginmanager.h"
#include "graphengine/graphengine/graphengine.h"
#include "partsengine/sprites/pluginhost.h"
#include "plovengine/scene/scene.h"

namespace plovengine {

class CGameTextureCache;
class CResourceManager;

// One 3-D layer: the graph plug-in a part's engine sprite carries.
class CPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    CPlugin(ITimer* timer, common::CInterfacePtr<IGraphEngine> engine, CGameTextureCache* textures,
            CResourceManager* resources, thread::CJobThread* loader)
        : m_scene(timer, std::move(engine), textures, resources, loader) {}

    // Asked once per frame by the part's engine sprite; nothing to build while the layer is not
    // drawn.
    bool Build() override {
        ++m_builds;
        return m_scene.GetDrawMode() < 1 ? true : m_scene.BuildView();
    }
    bool Draw() override { return m_scene.Draw(); }
    void ReleaseDeviceObjects() override {}
    bool IsDrawable() override { return false; }

    CScene& Scene() { return m_scene; }
    int32_t GetKey() const { return m_key; }
    void SetKey(int32_t key) { m_key = key; }
    // Frames the layer was asked to build.
    int64_t GetBuildCount() const { return m_builds; }

private:
    int32_t m_key = -1;
    int64_t m_builds = 0;
    CScene m_scene;
};

class CApp final : public IGraphPlugin, public IDravinModel, public partsengine::I3DPluginHost {
public:
    CApp();
    ~CApp();
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Not counted: its owner deletes it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }

    // The source of every service; not owned.
    void SetSupplier(IComponentSupplier* supplier) { m_supplier = supplier; }

    // ---- Layers (I3DPluginHost)

    // Makes sure every shared service exists, then a new layer in the first free slot; -1 when a
    // service is missing.
    int32_t CreatePlugin() override;
    bool DestroyPlugin(int32_t plugin) override;
    bool BindPlugin(int32_t plugin, int32_t key) override;
    bool UnbindPlugin(int32_t plugin) override;
    // The layer's scene state image; false for a missing layer or a damaged image.
    bool SavePluginScene(int32_t plugin, fileimage::CFileImageMaker& out) override;
    bool LoadPluginScene(int32_t plugin, fileimage::CFileImageAnalyser& in) override;

    // False only for a missing layer. A positive mode needs a usable graphics engine: without one
    // it reports and changes nothing. Switching drawing on or off (re)registers every layer with
    // the manager.
    bool SetDrawMode(int32_t plugin, int32_t mode);

    // The layer, null for a number outside the list or an empty slot.
    CPlugin* GetPlugin(int32_t plugin) const;
    CScene* GetScene(int32_t plugin) const;
    // Instance k of the layer's scene; null when either is missing. The table keeps it alive.
    CInstance* GetInstance(int32_t plugin, int32_t k) const;
    // Slots, empty ones included.
    int32_t GetPluginCount() const { return static_cast<int32_t>(m_plugins.size()); }

    // Whether a data file of the kind exists for the name (false without resources).
    bool DataFileExists(const std::string& name, int32_t kind) const;
    std::vector<std::string> ListMotionNames(const std::string& model) const;

    // ---- Frame (IDravinModel): every scene's model build, then the caches' purge.
    bool UpdateModels() override;

    // ---- IGraphPlugin: the layers draw through the sprite engine, not here.
    bool Build() override { return true; }
    bool Draw() override { return true; }
    void ReleaseDeviceObjects() override;
    bool IsDrawable() override { return false; }

    CResourceManager* GetResourceManager() const { return m_resources.get(); }
    thread::CJobThread& LoaderThread() { return m_loader; }
    // The parts engine's draw-plug-in manager, asked of the supplier at each use: the parts
    // engine may go (or start again) while layers live, so no pointer to it is kept. Null without.
    IDrawD3DPluginManager* GetPluginManager() const;

    // Stops the loader thread, drops its queue, releases every layer and every service.
    void Shutdown();

private:
    bool OpenResources();
    bool EnableGraphics();
    void RegisterAllPlugins();
    void UnregisterAllPlugins();

    IComponentSupplier* m_supplier = nullptr;
    common::CInterfacePtr<IGraphEngine> m_graphicsEngine;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CGameTextureCache> m_textures;
    thread::CJobThread m_loader;
    IDravinModelEngine* m_modelEngine = nullptr;
    std::vector<common::CInterfacePtr<CPlugin>> m_plugins;
    bool m_graphicsRegistered = false;
};

// The cubic Bezier easing of a timing curve with control points (x1, y1) and (x2, y2): the curve's
// y where its x is t (found by at most 16 bisection steps). All four zero: t itself.
float CubicBezierEase(float x1, float y1, float x2, float y2, float t);

// Component start-up: drops any earlier application, makes a fresh one over the supplier and
// installs it as the parts engine's 3-D host; true.
bool CreatePlovEngine(IComponentSupplier* supplier);
// Teardown: removes the host, then shuts the application down and deletes it.
void DestroyPlovEngine();
// The application, null outside start-up and teardown.
CApp* GetPlovEngine();

}  // namespace plovengine
