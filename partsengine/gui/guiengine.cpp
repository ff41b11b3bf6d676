/*
 * Creates, starts, runs and tears down the single engine object behind the parts GUI.
 * StartPartsEngine builds it with two scenes that share one services block; Initialize then brings
 * up the sprite kinds, sounds, flat engine, activities and motions and hands a finalizer to the
 * main system. Each frame passes through Update, which clears the frame list and runs the second
 * scene, then the main one. A replaced scene is emptied at once but destroyed only when the call
 * ends, since script code may swap scenes while a frame walks them. Free functions such as
 * UpdateGUIEngine look the engine up when called and cope with there being none.
 */
#include "partsengine/gui/guiengine.h"

#include <algorithm>
#include <utility>

#include "cg/cgmanager/cgmanager.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/common/codepage.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "graphengine/quabbit/spriteengine.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/displayinfoframe.h"
#include "partsengine/sprites/partsound.h"
#include "partsengine/sprites/projection.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"

namespace partsengine {

namespace {

// Sole owner of the engine, built on first use; GetGUIEngine only lends the raw pointer, so
// callers must not keep it past DeletePartsEngine.
std::unique_ptr<CGUIEngine>& Engine() {
    static std::unique_ptr<CGUIEngine> engine;
    return engine;
}

}  // namespace

// ---- The finalizer

int32_t CGUIEngineFinalizer::Release() {
    // The first Release, not the last, finalises the engine, whoever calls it. The pointer is
    // cleared beforehand, so a Release reached again from inside Finalize only counts down.
    if (CGUIEngine* engine = m_engine) {
        m_engine = nullptr;
        engine->Finalize();
    }
    return SuicideRefCounter::Release();
}

// ---- The draw-plug-in manager

bool CDrawD3DPluginManager::BindDrawPlugin(int32_t partsNumber, IGraphPlugin* plugin) {
    const auto part = m_engine ? m_engine->FindComponent(partsNumber) : nullptr;
    if (!part) return false;
    // A part whose normal state is not a 3-D layer is left untouched and still answers true; false
    // means no engine, no such part, no view, or a view that refused the plug-in.
    if (part->GetSpriteType(kStateNormal) != kKind3DLayer) return true;
    CGUIPartsView* view = part->GetPartsView();
    return view && view->Set3DLayerDrawPlugin(plugin);
}

bool CDrawD3DPluginManager::UnbindDrawPlugin(int32_t partsNumber) {
    const auto part = m_engine ? m_engine->FindComponent(partsNumber) : nullptr;
    if (!part) return false;
    // Same answers as in BindDrawPlugin: true without doing anything for a part that is no 3-D
    // layer.
    if (part->GetSpriteType(kStateNormal) != kKind3DLayer) return true;
    CGUIPartsView* view = part->GetPartsView();
    return view && view->Clear3DLayerDrawPlugin();
}

bool CDrawD3DPluginManager::RemoveDrawPlugin(IGraphPlugin* plugin) {
    if (!m_engine) return false;
    // Every 3-D layer part is checked: a plug-in may have been bound to more than one.
    bool found = false;
    m_engine->GetMainScene().ForEachComponent([&](const std::shared_ptr<CGUIComponent>& part) {
        if (part->GetSpriteType(kStateNormal) != kKind3DLayer) return;
        CGUIPartsView* view = part->GetPartsView();
        std::shared_ptr<quabbit::CSprite> sprite;
        if (!view || !view->Get3DLayerEngineSprite(sprite)) return;
        // Set before the plug-in is compared: the result tells that some 3-D layer with an engine
        // sprite was reached, not that this plug-in was bound to it.
        found = true;
        if (sprite->m_drawPlugin.Get() == plugin) view->Clear3DLayerDrawPlugin();
    });
    return found;
}

// ---- The engine

CGUIEngine::CGUIEngine()
    : m_worker(std::make_unique<CConstructionWorker>()),
      m_drawPlugins(this),
      m_scriptNumbers(kFirstScriptNumber, kScriptNumberCount),
      m_finalizer(new CGUIEngineFinalizer(this)) {
    // The services must be filled before MakeScene, as both scenes get the address of this one
    // block. The pointers lead to the engine's own members, which stay put because the engine
    // cannot be copied.
    m_services.flatContext = &m_flatContext;
    m_services.flatEngine = &m_flatEngine;
    m_services.constructionWorker = m_worker.get();
    m_main = MakeScene();
    m_second = MakeScene();
}

std::unique_ptr<CGUIScene> CGUIEngine::MakeScene() {
    auto scene = std::make_unique<CGUIScene>(&m_services);
    scene->GetActivities().SetFileStore(&m_activityEngine);
    return scene;
}

namespace {

// The new scene is in place before the old one is emptied, so code run by the emptying already
// finds the new one. Messages are cleared after the controllers, which also drops any the reset
// has queued.
void Retire(std::unique_ptr<CGUIScene>& place, std::unique_ptr<CGUIScene> scene) {
    std::unique_ptr<CGUIScene> old = std::exchange(place, std::move(scene));
    if (!old) return;
    old->GetControllerStack().Reset();
    old->GetMessages().Clear();
    ReleaseAfterCall(std::move(old));
}

}  // namespace

void CGUIEngine::ReplaceMainScene(std::unique_ptr<CGUIScene> scene) { Retire(m_main, std::move(scene)); }

void CGUIEngine::ReplaceSecondScene(std::unique_ptr<CGUIScene> scene) { Retire(m_second, std::move(scene)); }

// With the finalizer detached, letting go of m_finalizer after this body cannot call Finalize,
// which would use the scenes already reset here. The scenes go before the worker and the flat
// engine because their services block points at both.
CGUIEngine::~CGUIEngine() {
    // The main system may still hold the finalizer: it must not reach this engine any more.
    m_finalizer->Detach();
    m_second.reset();
    m_main.reset();
    m_worker.reset();
    StopPartsSounds();
    // The global pointer is dropped only if it still names this engine's flat engine, and before
    // that engine is released, so that nobody can fetch it half gone.
    if (partsengine::GetFlatEngine() == &m_flatEngine) SetFlatEngine(nullptr);
    m_flatEngine.Release();
    SetGUIDebugMode(false);
}

// The result points into m_motions, so it must not be kept past Finalize, which clears the map.
const CPartsMotionData* CGUIEngine::FindMotion(const std::string& name) const {
    const auto it = m_motions.find(name);
    return it == m_motions.end() ? nullptr : &it->second;
}

bool CGUIEngine::Initialize() {
    RegisterTextSpriteKind();
    RegisterConstructionSpriteKind();
    RegisterFlatSpriteKind();
    RegisterWidgetViewKinds();
    CreatePartsSoundGroups();
    if (!m_flatEngine.Initialize()) {
        usernotice::Error(common::Cp932("フラットエンジンの初期化に失敗しました"));
        return false;
    }
    // Published only once it has started: after a failed start the global pointer does not lead to
    // this flat engine.
    SetFlatEngine(&m_flatEngine);
    IMainSystem* system = mainsystem::GetMainSystem();
    auto* debug = system ? static_cast<IDebugMode*>(system->QueryInterface(&iid::IDebugMode)) : nullptr;
    const bool debugMode = debug && debug->IsDebugMode();
    // The activity archive before the motions: a start that fails on both names the archive.
    if (!m_activityEngine.Initialize(debugMode)) {
        usernotice::Error(common::Cp932("アクティビティエンジンの初期化に失敗しました"));
        return false;
    }
    if (!LoadPartsMotions(m_motions)) {
        usernotice::Error(common::Cp932("モーションデータの初期化に失敗しました"));
        return false;
    }
    // A missing main system is noticed only here: until then the start runs on with debug mode
    // off, and this failure shows no message.
    if (!system) return false;
    auto* callbacks = static_cast<ISetCallback*>(system->QueryInterface(&iid::ISetCallback));
    if (!callbacks) return false;
    // Registered only after every loading step has succeeded, so a start that failed earlier
    // leaves the main system without a finalizer for this engine.
    callbacks->SetCallback(m_finalizer.Get());
    m_debugMode = debugMode;
    SetGUIDebugMode(m_debugMode);
    // The constructor made the scenes while the debug flag was still false, and part comments are
    // kept only while it is set, so the base layers' parts get their labels now.
    for (CGUIScene* scene : {m_main.get(), m_second.get()})
        if (CGUIController* base = scene->GetControllerStack().GetBaseController()) base->LabelLayerParts();
    return true;
}

// The flag is set before any work, so a call that comes back in from the clearing below returns at
// once. Both scene pointers stay non-null afterwards, and the main scene object itself is kept.
void CGUIEngine::Finalize() {
    if (m_finalized) return;
    m_finalized = true;
    m_main->GetActivities().Clear();
    m_motions.clear();
    m_main->GetControllerStack().Reset();
    m_main->GetMessages().Clear();
    ResetSecondScene();
    quabbit::DropAllSpriteDrawPlugins();
}

void CGUIEngine::ResetSecondScene() {
    // Script code run by a load of the second scene: that load goes on into the scene it started.
    if (m_second && m_second->GetControllerStack().IsLoading()) {
        common::TraceOutputLine("second scene reset refused: the scene is being loaded");
        return;
    }
    // Everything in it goes now; the scene itself, which a frame may still be walking, when the
    // call ends.
    ReplaceSecondScene(MakeScene());
}

void CGUIEngine::Update(int32_t elapsed, int32_t speedUpElapsed, bool messageWindowShown, float colourFactor,
                        float alphaFactor) {
    // Script code a frame runs asks for no frame inside it.
    if (IsPartsFrameRunning()) {
        TraceNestedFrameRefused();
        return;
    }
    // Declared first, so it is destroyed last, after the display info frame: scenes replaced
    // during this update outlast everything the frame still does with them.
    const CEngineCallScope scope;
    const CDisplayInfoFrame display;
    quabbit::ClearFrameList();
    const SLayerFrame frame{elapsed, speedUpElapsed, messageWindowShown, colourFactor, alphaFactor};
    // The second scene is drawn beneath the main one and therefore runs first.
    m_second->Update(frame);
    m_main->Update(frame);
    SendEventTextToDebugPlugin();
}

void CGUIEngine::SendEventTextToDebugPlugin() {
    // Most frames have no plug-in: that is seen without taking the holder's lock.
    if (m_debugPlugin.IsNull()) return;
    // The local copy holds its own reference, so the plug-in survives the calls below even if it
    // is unregistered meanwhile. It may have been dropped since the first test, hence the second
    // one.
    const common::CInterfacePtr<IDPParts> plugin = m_debugPlugin;
    if (plugin.IsNull() || !plugin->IsEventTextEnabled()) return;
    const std::string text = m_main->GetMessages().ToText(plugin->IsEventTextDetailed());
    plugin->SendText(text.c_str());
}

void SetPartsDebugPlugin(IDPParts* plugin) {
    if (CGUIEngine* engine = GetGUIEngine()) engine->SetDebugPlugin(plugin);
}

// The picture decoder is shared by the whole program, so decodes queued by other code count as
// loading too.
bool CGUIEngine::IsLoading() const {
    if (cgmanager::CCGManager* manager = cgmanager::GetCGManager(); manager && manager->GetJobThread().HasWork())
        return true;
    return m_flatEngine.HasWork() || m_worker->IsBusy();
}

void CGUIEngine::ReleaseScriptPartNumber(int32_t number) {
    // The lower bound is tested first, so the subtraction cannot overflow. The largest number
    // accepted is 999999998: 999999998 - 1 = 999999997 is below the count, while 999999999 - 1 is
    // not.
    if (number >= kFirstScriptNumber && number - kFirstScriptNumber < kScriptNumberCount) m_scriptNumbers.Free(number);
}

// ---- The one engine

CGUIEngine* GetGUIEngine() { return Engine().get(); }

bool StartPartsEngine() {
    DeletePartsEngine();
    // Without a known view the default is made at its own size on first use.
    const SDisplayInfo info = GetDisplayInfo();
    if (info.viewWidth > 0 && info.viewHeight > 0) CreateDefaultProjection(info.viewWidth, info.viewHeight);
    // The pointer is assigned only after the constructor returns, so GetGUIEngine is still null
    // while the engine is being built.
    Engine() = std::make_unique<CGUIEngine>();
    return true;
}

void DeletePartsEngine() {
    // reset() empties the pointer before it deletes, so code run by the destructor sees
    // GetGUIEngine as null, and a ReleaseScriptPartNumber from a dying part does nothing.
    Engine().reset();
    ReleaseDefaultProjection();
}

IInterface* QueryPartsEngine(const common::GUID* iid) {
    if (!iid || !common::IsSameGUID(*iid, iid::component::PartsEngine) || !GetGUIEngine()) return nullptr;
    IDrawD3DPluginManager* manager = &GetGUIEngine()->GetDrawPluginManager();
    // The caller owns this reference and must release it. The manager is a member of the engine,
    // so the reference does not keep it alive past DeletePartsEngine.
    manager->AddRef();
    return manager;
}

common::CInterfacePtr<IDrawD3DPluginManager> GetDrawD3DPluginManager() {
    common::CInterfacePtr<IDrawD3DPluginManager> held;
    if (CGUIEngine* engine = GetGUIEngine()) held.SetInterface(&engine->GetDrawPluginManager());
    return held;
}

bool InitializeGUIEngine() {
    CGUIEngine* engine = GetGUIEngine();
    return engine && engine->Initialize();
}

void UpdateGUIEngine(int32_t elapsed, int32_t speedUpElapsed, bool messageWindowShown, float colourFactor,
                     float alphaFactor) {
    if (CGUIEngine* engine = GetGUIEngine())
        engine->Update(elapsed, speedUpElapsed, messageWindowShown, colourFactor, alphaFactor);
}

bool IsGUILoading() {
    if (CGUIEngine* engine = GetGUIEngine()) return engine->IsLoading();
    // Picture decodes can run without an engine, so they are still reported then.
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return manager && manager->GetJobThread().HasWork();
}

bool CaptureThumbnailCG(const std::string& fileName, int32_t width) {
    const common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    if (!graph.IsValid()) {
        usernotice::Error(common::Cp932("グラフィックライブラリの初期化に失敗しました"));
        return false;
    }
    CSpriteSurface capture;
    if (!capture.CaptureView()) return false;
    const common::CInterfacePtr<ISurface> view = capture.GetEngineSurface();
    const int32_t viewWidth = view.IsValid() ? view->GetWidth() : 0;
    const int32_t viewHeight = view.IsValid() ? view->GetHeight() : 0;
    // Also guards what follows: clamp needs an upper bound of at least 1, and the height is
    // divided by viewWidth.
    if (viewWidth < 1 || viewHeight < 1) return false;
    // A thumbnail is the view made smaller: a width past the view's would make a surface of up to
    // 2 GiB and encode it, tens of seconds, for nothing a save screen can show.
    width = std::clamp(width, 1, viewWidth);
    // Multiplied in 64 bits and rounded down: a 1280x720 view at width 200 gives 720 * 200 / 1280
    // = 112. A very flat view can come to 0, as 5 * 100 / 1000 does, and the next line lifts that
    // to 1.
    int32_t height = static_cast<int32_t>(int64_t{viewHeight} * width / viewWidth);
    if (height < 2) height = 1;
    const common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    const common::CInterfacePtr<ISurface> thumbnail(factory->CreateColourSurface(width, height, 32));
    if (!thumbnail.IsValid()) return false;
    graph->CopyShrinkAverage(thumbnail.Get(), 0, 0, width, height, view.Get(), 0, 0, viewWidth, viewHeight);
    return quabbit::SaveSurfaceQNT(fileName, thumbnail.Get());
}

int32_t GetLayerIndexByRoot(int32_t rootNumber) {
    CGUIEngine* engine = GetGUIEngine();
    return engine ? engine->GetMainScene().GetControllerStack().GetIndexByRoot(rootNumber) : -1;
}

std::shared_ptr<CGUIComponent> FindSubSceneComponent(int32_t number) {
    CGUIEngine* engine = GetGUIEngine();
    return engine ? engine->FindSubSceneComponent(number) : nullptr;
}

void ReleaseScriptPartNumber(int32_t number) {
    if (CGUIEngine* engine = GetGUIEngine()) engine->ReleaseScriptPartNumber(number);
}

}  // namespace partsengine
