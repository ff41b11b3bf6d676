// The GUI engine: the one object that holds the parts engine's GUI world. It owns the main scene
// (where scripts make, find and delete parts), the second scene (filled only from a selected-parts
// image, drawn beneath the main one), the flat animation engine, the construction worker, the
// draw-plug-in manager and the allocator of the scripts' own part numbers.
//
// Its life, driven by the program:
// - component registry: StartPartsEngine (create step: the default projection, then the engine)
//   and DeletePartsEngine (teardown: the engine, then the default projection);
// - engine start: InitializeGUIEngine (after the random seeds; on false the main system reports
//   "PartsEngineの初期化に失敗しました。"); it registers the engine's finalizer with the main system,
//   whose release at the end of the run empties the main scene and renews the second one;
// - per frame: UpdateGUIEngine, the parts engine library's frame call.
//
// The start also reads the parts motions of the main EX data; a motion that fails to read fails the
// start ("モーションデータの初期化に失敗しました").
//
// In debug mode the parts inspector's plug-in may be registered (SetPartsDebugPlugin); each update
// then ends by sending it the update's event messages as text while it asks for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/common/idmanager.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/debugplugin.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/gui/activityengine.h"
#include "partsengine/gui/drawpluginmanager.h"
#include "partsengine/gui/guiscene.h"
#include "partsengine/gui/partsmotion.h"
#include "partsengine/gui/partsservices.h"

namespace partsengine {

class CGUIEngine;

// What the main system keeps until the end of the run: its release finalises the engine (once).
// Counted, so that the main system may let go of it after the engine is gone.
class CGUIEngineFinalizer final : public common::SuicideRefCounter<IInterface> {
public:
    explicit CGUIEngineFinalizer(CGUIEngine* engine) : m_engine(engine) {}
    int32_t Release() override;
    void Detach() { m_engine = nullptr; }

private:
    CGUIEngine* m_engine;
};

class CGUIEngine {
public:
    // Scripts' part numbers: 1 .. 999999998.
    static constexpr int32_t kFirstScriptNumber = 1;
    static constexpr int32_t kScriptNumberCount = 999999998;

    CGUIEngine();
    // Both scenes go (every part deleted), then the construction worker, the parts' sounds are
    // silenced, then the flat engine.
    virtual ~CGUIEngine();
    CGUIEngine(const CGUIEngine&) = delete;
    CGUIEngine& operator=(const CGUIEngine&) = delete;

    // The start's steps; see InitializeGUIEngine.
    bool Initialize();
    // The main scene emptied without any layer, both its message queues cleared, a new second
    // scene, no sprite left holding a draw plug-in. Only the first call does anything.
    void Finalize();
    bool IsFinalized() const { return m_finalized; }

    // The frame: the frame list emptied, the second scene's layers, then the main scene's, each
    // followed by its deferred messages.
    void Update(int32_t elapsed, int32_t speedUpElapsed, bool messageWindowShown, float colourFactor,
                float alphaFactor);
    // A picture decode, a flat load or a construction is queued or running.
    bool IsLoading() const;

    // The parts inspector's plug-in, held with a reference while registered; null drops it.
    void SetDebugPlugin(IDPParts* plugin) { m_debugPlugin.SetInterface(plugin); }
    IDPParts* GetDebugPlugin() const { return m_debugPlugin.Get(); }
    // End of every update: while the plug-in asks for it, the main scene's queued event messages,
    // one line each ending in CR LF (with tag A when it asks for detail), go to its SendText.
    void SendEventTextToDebugPlugin();

    // ---- The main scene's parts (empty for numbers below 1)

    std::shared_ptr<CGUIComponent> GetOrCreateComponent(int32_t number) { return m_main->GetOrCreateComponent(number); }
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const { return m_main->FindComponent(number); }
    // Empty for a layer's own part (with the block trace line).
    std::shared_ptr<CGUIComponent> GetUnblockedComponent(int32_t number) {
        return m_main->GetUnblockedComponent(number);
    }
    // The second scene's part when it exists; never made.
    std::shared_ptr<CGUIComponent> FindSubSceneComponent(int32_t number) const {
        return m_second->FindComponent(number);
    }

    CGUIScene& GetMainScene() { return *m_main; }
    CGUIScene& GetSecondScene() { return *m_second; }
    // A new empty second scene.
    void ResetSecondScene();
    // A new empty scene of this engine, not yet shown: a load reads into it and takes it over only
    // when the whole image read.
    std::unique_ptr<CGUIScene> MakeScene();
    // The scene takes the main (second) scene's place; the old one is emptied and goes when the
    // call ends, as a frame may still be walking it.
    void ReplaceMainScene(std::unique_ptr<CGUIScene> scene);
    void ReplaceSecondScene(std::unique_ptr<CGUIScene> scene);

    // The smallest number no script part was given by this allocator; -1 when all are.
    int32_t AllocateScriptPartNumber() { return m_scriptNumbers.Allocate(); }
    // Numbers outside 1..999999998 are ignored.
    void ReleaseScriptPartNumber(int32_t number);
    common::CIDManager& GetScriptNumbers() { return m_scriptNumbers; }

    bool IsDebugMode() const { return m_debugMode; }
    int32_t GetLargestImageSize() const { return m_largestImageSize; }
    void SetLargestImageSize(int32_t size) { m_largestImageSize = size; }
    CFlatEngine& GetFlatEngine() { return m_flatEngine; }
    const CFlatEngine& GetFlatEngine() const { return m_flatEngine; }
    CConstructionWorker& GetConstructionWorker() { return *m_worker; }
    const CConstructionWorker& GetConstructionWorker() const { return *m_worker; }
    SPartsServices& GetServices() { return m_services; }
    CDrawD3DPluginManager& GetDrawPluginManager() { return m_drawPlugins; }
    CActivityEngine& GetActivityEngine() { return m_activityEngine; }
    // The parts motion of that exact name; null when there is none.
    const CPartsMotionData* FindMotion(const std::string& name) const;
    PartsMotionMap& GetMotions() { return m_motions; }

private:
    CFlatEngine m_flatEngine;
    // The flat animation code's word; the engine only keeps it and hands its address on.
    uintptr_t m_flatContext = 0;
    std::unique_ptr<CConstructionWorker> m_worker;
    SPartsServices m_services;
    std::unique_ptr<CGUIScene> m_main;
    std::unique_ptr<CGUIScene> m_second;
    CDrawD3DPluginManager m_drawPlugins;
    CActivityEngine m_activityEngine;
    common::CIDManager m_scriptNumbers;
    bool m_debugMode = false;
    int32_t m_largestImageSize = 0;
    common::CInterfacePtr<CGUIEngineFinalizer> m_finalizer;
    bool m_finalized = false;
    // Read at the start, emptied when the engine is finalised.
    PartsMotionMap m_motions;
    common::CInterfacePtr<IDPParts> m_debugPlugin;
};

// ---- The one engine

// Null before StartPartsEngine and after DeletePartsEngine.
CGUIEngine* GetGUIEngine();
// The component registry's create step: any engine and default projection left from before go,
// then the default projection for the view's size is made, then the engine. Always true.
bool StartPartsEngine();
// Its teardown: the engine, then the default projection.
void DeletePartsEngine();
// The component supplier's answer for the parts engine's GUID: a new reference to the draw-plug-in
// manager; null before the start or for another GUID.
IInterface* QueryPartsEngine(const common::GUID* iid);
common::CInterfacePtr<IDrawD3DPluginManager> GetDrawD3DPluginManager();

// The engine start, in order: the sprite kinds coded above the sprites (text, construction, flat)
// and the widget views, the part sound sets, the flat engine
// ("フラットエンジンの初期化に失敗しました" when it cannot start), the parts motions of the main EX
// data ("モーションデータの初期化に失敗しました" when one cannot be read), the finalizer registered
// with the main system (false without a main system or its callback set, no message), the debug
// mode, the activity engine ("アクティビティエンジンの初期化に失敗しました" when "<stem>Pact.zpk"
// exists but cannot be read), the layer parts' labels. False without an engine.
bool InitializeGUIEngine();
// The frame; nothing without an engine.
void UpdateGUIEngine(int32_t elapsed, int32_t speedUpElapsed, bool messageWindowShown, float colourFactor,
                     float alphaFactor);
bool IsGUILoading();
// Registers (with a reference) or drops the parts debug plug-in; nothing without an engine.
void SetPartsDebugPlugin(IDPParts* plugin);
// The view captured, shrunk by box-filter averaging to the width (at least 1) and the height in the
// view's proportion (1 when that is below 2), and written to the file as QNT. Without the
// graphics service "グラフィックライブラリの初期化に失敗しました" is shown; false then and whenever no
// file was written.
bool CaptureThumbnailCG(const std::string& fileName, int32_t width);
// The main scene's stacked layer with that root; -1 when none (the base layer included).
int32_t GetLayerIndexByRoot(int32_t rootNumber);
std::shared_ptr<CGUIComponent> FindSubSceneComponent(int32_t number);
void ReleaseScriptPartNumber(int32_t number);

}  // namespace partsengine
