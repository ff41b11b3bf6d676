/*
 * Runs the 3-D engine as one global CApp, which owns a table of plugins addressed by index and the
 * resources, textures and loader they share. CreatePlugin brings the shared parts up when they are
 * missing and then fills a slot. Plugins reach the screen through the parts engine's draw plugin
 * manager, where each is bound under its key; the draw mode binds or unbinds them. Shutdown takes
 * everything down again, users before the things they use.
 */
#include "plovengine/scene/app.h"

#include <cmath>

#include "archive/zpkfactory.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "plovengine/resource/filenames.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/resource/resourcemanager.h"

namespace plovengine {

namespace {

// Owned here: made by CreatePlovEngine, deleted by DestroyPlovEngine, null in between.
CApp* g_app = nullptr;

}  // namespace

CApp::CApp() = default;

CApp::~CApp() { Shutdown(); }

// Looked up on each call and not stored. Null without a supplier or when the component is of
// another type, so callers check it.
IDrawD3DPluginManager* CApp::GetPluginManager() const {
    IInterface* given = m_supplier ? m_supplier->GetComponent(&iid::component::PartsEngine) : nullptr;
    auto* manager = dynamic_cast<IDrawD3DPluginManager*>(given);
    // Handed out with a reference; the manager lives as long as the parts engine.
    if (given) given->Release();
    return manager;
}

// Gives the slot index, or -1. A failure part way keeps the shared parts already brought up, and
// the next call goes on from there.
int32_t CApp::CreatePlugin() {
    if (!m_supplier) return -1;
    IMainSystem* mainSystem = m_supplier->GetMainSystem();
    if (!mainSystem) return -1;
    if (!m_graphicsEngine.Get()) {
        auto* engine = static_cast<IGraphEngine*>(mainSystem->QueryInterface(&iid::IGraphEngine));
        if (!engine) return -1;
        m_graphicsEngine = common::CInterfacePtr<IGraphEngine>(engine);  // answered with a reference
    }
    if (!OpenResources()) return -1;
    if (!m_loader.IsRunning() && !m_loader.Start()) return -1;
    if (!m_modelEngine) {
        // The engine is remembered only once Register has succeeded, so a refusal is tried again
        // next time and Shutdown unregisters only what was registered.
        auto* engine = dynamic_cast<IDravinModelEngine*>(m_supplier->GetComponent(&iid::component::DravinModelEngine));
        if (!engine || !engine->Register(this)) return -1;
        m_modelEngine = engine;
    }
    // A layer nobody can show is not made.
    if (!GetPluginManager()) return -1;
    auto* timer = static_cast<ITimer*>(mainSystem->QueryInterface(&iid::ITimer));
    if (!timer) return -1;

    // The plugin gets plain pointers to the textures, resources and loader, so it has to be
    // destroyed before them.
    common::CInterfacePtr<CPlugin> plugin(
        new CPlugin(timer, m_graphicsEngine, m_textures.get(), m_resources.get(), &m_loader));
    // The first freed slot is used again: with slots 0 and 2 taken the new plugin gets 1, with 0
    // to 2 taken it gets 3.
    for (size_t i = 0; i < m_plugins.size(); ++i) {
        if (!m_plugins[i].Get()) {
            m_plugins[i] = std::move(plugin);
            return static_cast<int32_t>(i);
        }
    }
    m_plugins.push_back(std::move(plugin));
    return static_cast<int32_t>(m_plugins.size()) - 1;
}

bool CApp::OpenResources() {
    if (m_resources) return true;
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    // The supplier's main system is only the fallback for the process-wide one.
    if (!mainSystem && m_supplier) mainSystem = m_supplier->GetMainSystem();
    if (!mainSystem) return false;
    auto* debugMode = static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode));
    common::CInterfacePtr<ISurfaceFactory> surfaces = surfacefactory::GetSurfaceFactory();
    common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    common::CInterfacePtr<IGraph> graphOps = graph::GetGraph();
    if (!surfaces.Get() || !decoder.Get() || !graphOps.Get()) return false;

    std::string folder = common::AddBackslash(mainsystem::GameFolder()) + "DebugData";
    folder = common::AddBackslash(common::AddBackslash(folder) + "01_First") + "3D";
    // A failed archive is reported to the user but does not end the opening; the result of Init
    // decides.
    common::CInterfacePtr<IZPKFile> archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchive3D, "3D.zpk");
    // A missing file still gives the archive number's object, empty: that is no archive either.
    if (!archive.Get() || archive->GetCount() == 0)
        usernotice::Error(common::Cp932("3DZPKファイルの読み込みに失敗しました"));

    auto resources =
        std::make_unique<CResourceManager>(std::move(archive), std::move(surfaces), std::move(graphOps),
                                           std::move(decoder), debugMode ? debugMode->IsDebugMode() : false);
    // Stored only after Init succeeds, so the check at the top never takes a half-opened manager
    // for a finished one.
    if (!resources->Init(folder)) return false;
    m_resources = std::move(resources);
    m_textures = std::make_unique<CGameTextureCache>(*m_resources);
    return true;
}

// Null both for an index out of range and for a freed slot; the lookups below pass that on.
CPlugin* CApp::GetPlugin(int32_t plugin) const {
    if (plugin < 0 || plugin >= GetPluginCount()) return nullptr;
    return m_plugins[static_cast<size_t>(plugin)].Get();
}

CScene* CApp::GetScene(int32_t plugin) const {
    CPlugin* p = GetPlugin(plugin);
    return p ? &p->Scene() : nullptr;
}

CInstance* CApp::GetInstance(int32_t plugin, int32_t k) const {
    CScene* scene = GetScene(plugin);
    return scene ? scene->Instances().GetRaw(k) : nullptr;
}

bool CApp::DestroyPlugin(int32_t plugin) {
    if (plugin < 0 || plugin >= GetPluginCount()) return false;
    CPlugin* p = m_plugins[static_cast<size_t>(plugin)].Get();
    // A slot already empty counts as success, so destroying twice does no harm.
    if (!p) return true;
    if (IDrawD3DPluginManager* manager = GetPluginManager()) {
        // The manager is told while the plugin still exists, before the slot drops its reference.
        manager->UnbindDrawPlugin(p->GetKey());
        manager->RemoveDrawPlugin(p);
    }
    // The slot is emptied, not erased, so the other plugins keep their indices.
    m_plugins[static_cast<size_t>(plugin)].Reset();
    return true;
}

bool CApp::BindPlugin(int32_t plugin, int32_t key) {
    CPlugin* p = GetPlugin(plugin);
    if (!p) return false;
    if (IDrawD3DPluginManager* manager = GetPluginManager()) {
        // The binding under the old key goes first; SetKey comes last because the old key is
        // needed here. The new key is stored even without a manager, for RegisterAllPlugins to use
        // later.
        manager->UnbindDrawPlugin(p->GetKey());
        manager->BindDrawPlugin(key, p);
    }
    p->SetKey(key);
    return true;
}

bool CApp::UnbindPlugin(int32_t plugin) {
    CPlugin* p = GetPlugin(plugin);
    if (!p) return false;
    // The plugin keeps its key, so RegisterAllPlugins can bind it again.
    if (IDrawD3DPluginManager* manager = GetPluginManager()) manager->UnbindDrawPlugin(p->GetKey());
    return true;
}

bool CApp::SavePluginScene(int32_t plugin, fileimage::CFileImageMaker& out) {
    CScene* scene = GetScene(plugin);
    if (!scene) return false;
    scene->SaveState(out);
    return true;
}

bool CApp::LoadPluginScene(int32_t plugin, fileimage::CFileImageAnalyser& in) {
    CScene* scene = GetScene(plugin);
    return scene && scene->LoadState(in);
}

bool CApp::EnableGraphics() {
    // The engine can be missing here after ReleaseDeviceObjects, so it is asked for again.
    if (!m_graphicsEngine.Get() && m_supplier && m_supplier->GetMainSystem()) {
        auto* engine = static_cast<IGraphEngine*>(m_supplier->GetMainSystem()->QueryInterface(&iid::IGraphEngine));
        if (engine) m_graphicsEngine = common::CInterfacePtr<IGraphEngine>(engine);  // answered with a reference
    }
    if (!m_graphicsEngine.Get() || !m_graphicsEngine->IsCreated()) return false;
    // A second registration is refused by the engine; that is fine.
    m_graphicsEngine->AddPlugin(this);
    m_graphicsRegistered = true;
    return true;
}

bool CApp::SetDrawMode(int32_t plugin, int32_t mode) {
    CPlugin* p = GetPlugin(plugin);
    if (!p) return false;
    CScene& scene = p->Scene();
    // Read before the change, since only a step from 0 or less up to 1 or more binds the plugins:
    // 0 to 1 does, 1 to 2 leaves the bindings alone.
    const int32_t old = scene.GetDrawMode();
    if (mode >= 1) {
        // Told to the player; the layer stays as it was and the script still gets true.
        if (!EnableGraphics()) {
            ReportError(common::Cp932("描画モードの切り替えに失敗しました"));
            return true;
        }
        scene.SetGraphicsEngine(m_graphicsEngine);
        scene.SetDrawMode(mode);
        if (old <= 0) RegisterAllPlugins();
    } else {
        scene.SetDrawMode(mode);
        UnregisterAllPlugins();
    }
    return true;
}

void CApp::RegisterAllPlugins() {
    IDrawD3DPluginManager* manager = GetPluginManager();
    if (!manager) return;
    for (auto& slot : m_plugins)
        if (CPlugin* p = slot.Get()) manager->BindDrawPlugin(p->GetKey(), p);
}

void CApp::UnregisterAllPlugins() {
    IDrawD3DPluginManager* manager = GetPluginManager();
    if (!manager) return;
    for (auto& slot : m_plugins)
        if (CPlugin* p = slot.Get()) manager->UnbindDrawPlugin(p->GetKey());
}

bool CApp::DataFileExists(const std::string& name, int32_t kind) const {
    if (!m_resources) return false;
    std::string file;
    // Kinds 1, 2, 10 and 11 share one file name rule. Kind 4 takes the name as it stands, so the
    // caller supplies any extension; an unlisted kind gives false.
    switch (kind) {
    case 1:
    case 2:
    case 10:
    case 11: file = MakePolFileName(name); break;
    case 3: file = MakePngFileName(name); break;
    case 4: file = name; break;
    case 8: file = MakeTxtexFileName(name); break;
    default: return false;
    }
    return m_resources->FileExists(file);
}

std::vector<std::string> CApp::ListMotionNames(const std::string& model) const {
    return m_resources ? m_resources->ListMotionNames(model) : std::vector<std::string>{};
}

bool CApp::UpdateModels() {
    // The first scene that fails ends the walk, and nothing is released then. Otherwise the
    // release follows all the builds, so resources they have just taken up count as used.
    for (auto& slot : m_plugins)
        if (CPlugin* p = slot.Get())
            if (!p->Scene().BuildModels()) return false;
    if (m_resources) m_resources->ReleaseUnused();
    return true;
}

void CApp::ReleaseDeviceObjects() {
    // The scenes let go of the engine before the app unregisters itself and drops its own
    // reference.
    for (auto& slot : m_plugins)
        if (CPlugin* p = slot.Get()) p->Scene().ReleaseGraphicsEngine();
    if (m_graphicsEngine.Get()) {
        if (m_graphicsRegistered) m_graphicsEngine->RemovePlugin(this);
        m_graphicsRegistered = false;
        m_graphicsEngine.Reset();
    }
}

// Also run by the destructor, and harmless a second time because everything is left empty or null.
// The supplier must still be alive, as DestroyPlugin reaches the manager through it.
void CApp::Shutdown() {
    // Loading stops before the plugins, textures and resources go.
    m_loader.Stop();
    m_loader.Clear();
    for (size_t i = 0; i < m_plugins.size(); ++i) DestroyPlugin(static_cast<int32_t>(i));
    m_plugins.clear();
    if (m_modelEngine) m_modelEngine->Unregister(this);
    m_modelEngine = nullptr;
    // The texture cache was built on the resource manager, so it goes first.
    m_textures.reset();
    m_resources.reset();
    if (m_graphicsEngine.Get() && m_graphicsRegistered) m_graphicsEngine->RemovePlugin(this);
    m_graphicsRegistered = false;
    m_graphicsEngine.Reset();
}

// Eases t along a cubic Bezier curve from (0, 0) to (1, 1): finds the u whose x equals t, then
// returns y at that u. It expects t, x1 and x2 within 0 to 1, where x never falls as u grows. All
// four control values at zero mean no easing.
float CubicBezierEase(float x1, float y1, float x2, float y2, float t) {
    if (x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f) return t;
    const auto curve = [](float u, float a, float b) {
        const float v = 1.0f - u;
        return 3.0f * u * v * v * a + 3.0f * u * u * v * b + u * u * u;
    };
    // Bisection starting at u = t. With x1 = x2 = 0.5 and t = 0.25, x(0.25) is about 0.297, too
    // far, so u becomes 0.125; there x is about 0.166, too short, so u becomes 0.1875.
    float u = t, low = 0.0f, high = 1.0f;
    for (int evaluation = 1; evaluation <= 16; ++evaluation) {
        const float error = t - curve(u, x1, x2);
        // The last evaluation leaves before u moves, so the result uses a u that was really
        // tested.
        if (std::fabs(error) < 1e-6f || evaluation == 16) break;
        if (error > 0.0f) {
            low = u;
            u = (u + high) * 0.5f;
        } else {
            high = u;
            u = (low + u) * 0.5f;
        }
    }
    return curve(u, y1, y2);
}

bool CreatePlovEngine(IComponentSupplier* supplier) {
    // An earlier app goes first, so there is only one at a time. The supplier is set before the
    // app becomes the host, so calls from the host side find it in place.
    DestroyPlovEngine();
    g_app = new CApp();
    g_app->SetSupplier(supplier);
    partsengine::Set3DPluginHost(g_app);
    return true;
}

void DestroyPlovEngine() {
    if (!g_app) return;
    // Withdrawn before the delete, and only if this app is still the host; another host stays.
    if (partsengine::Get3DPluginHost() == g_app) partsengine::Set3DPluginHost(nullptr);
    delete g_app;
    g_app = nullptr;
}

CApp* GetPlovEngine() { return g_app; }

}  // namespace plovengine
