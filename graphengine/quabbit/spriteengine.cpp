/*
 * Owns the one global sprite engine and runs its frame. CreateSpriteEngine has to come before
 * InitSpriteEngine, which finds the window and timer and makes the plug-in and the renderer.
 * Queued records collect in the renderer's frame list; UpdateFrame counts the frame, may skip it,
 * and otherwise prepares the list, which CGraphPlugin::Draw later draws when the graphics engine
 * calls it. A second list, the snapshot, holds a copy of the built frame for transitions.
 * WaitBeforePresent paces the result, and the shown-frame functions let an unchanged picture go
 * undrawn.
 */
#include "graphengine/quabbit/spriteengine.h"

#include <type_traits>

#include "cg/encodecg/encodecg.h"
#include "foundation/common/codepage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/clock.h"
#include "foundation/thread/thread.h"
#include "graphengine/graphengined3d11/graphengine.h"

namespace quabbit {

namespace {

std::unique_ptr<CSpriteEngine> g_engine;

IMainSystem* MainSystem() { return mainsystem::GetMainSystem(); }

template <class T>
T* Query(const common::GUID& iid) {
    // The cast is unchecked: iid has to be the identifier of T.
    IMainSystem* ms = MainSystem();
    return ms ? static_cast<T*>(ms->QueryInterface(&iid)) : nullptr;
}

}  // namespace

// The value is cut to 32 bits and wraps after about 49 days; callers subtract unsigned values,
// which stays right across one wrap. The two clocks need not share a starting point, so a stamp
// and the reading compared with it must use the same timer.
uint32_t TimerNow(ITimer* timer) {
    return timer ? static_cast<uint32_t>(timer->GetTime()) : common::GetMonotonicTime();
}

// ---- frames per second and the frame skipper ---------------------------------------------------

void CFPS::Start(ITimer* clock) {
    m_clock = clock;
    m_frameCount = 0;
    m_fps = 0.0f;
    m_lastUpdate = TimerNow(clock);
}

void CFPS::Count() {
    ++m_frameCount;
    const uint32_t now = TimerNow(m_clock);
    const uint32_t d = now - m_lastUpdate;
    // Until a second has passed the last value stands, so the rate reads 0 during the first second
    // after Start. The test also keeps the divisor below from being zero.
    if (d < 1000) return;
    // Uses the time that really passed: 60 frames in 1200 ms give 50, not 60.
    m_fps = static_cast<float>(m_frameCount) * 1000.0f / static_cast<float>(d);
    m_frameCount = 0;
    m_lastUpdate = now;
}

void CFrameSkipper::Restamp() {
    m_stamp = TimerNow(m_clock);
    m_carry = 0.0f;
}

bool CFrameSkipper::Wait() {
    // This path leaves the stamp untouched, so it grows old while the wait is off or frames are
    // skipped; SetFrameWait and UpdateFrame restamp for that reason.
    if (!m_frameWait || IsSkipping()) return false;
    const uint32_t elapsed = TimerNow(m_clock) - m_stamp;
    m_carry += static_cast<float>(elapsed);
    if (m_carry < kBudget) {
        // Cut to whole milliseconds: with 5 ms used and nothing carried, 11.67 are left and the
        // thread sleeps 11.
        const auto ms = static_cast<uint32_t>(kBudget - m_carry);
        thread::Sleep(ms);
        m_carry = kBudget - (static_cast<float>(ms) + m_carry);
        // Taken after the sleep, so that the time slept does not count as work of the next frame.
        m_stamp = TimerNow(m_clock);
        return true;
    }
    // Lateness is dropped, not made up: a frame of 30 ms does not shorten the wait of the next
    // one.
    m_carry = 0.0f;
    m_stamp = TimerNow(m_clock);
    return false;
}

// ---- graph plug-in -----------------------------------------------------------------------------

bool CGraphPlugin::Register() {
    if (!MainSystem()) return false;
    if (!m_graphEngine.IsValid()) m_graphEngine.Attach(Query<IGraphEngine>(iid::IGraphEngine));
    IGraphEngine* e = m_graphEngine.Get();
    // The device has to exist before the plug-in joins, because the renderer's Init follows in
    // CreateRenderer.
    if (!e || !e->Create()) return false;
    return e->AddPlugin(this);
}

bool CGraphPlugin::Draw() {
    CSpriteRenderer* r = m_owner ? m_owner->m_renderer.get() : nullptr;
    // Having no renderer is not an error: the engine may run without one, and the other plug-ins
    // still draw.
    if (!r) return true;
    if (r->Draw(m_graphEngine.Get())) return true;
    // A draw plug-in that failed has told the player itself; the same notice again would be its twin.
    if (r->DrawPluginFailed()) return false;
    return usernotice::Error(common::Cp932("ビューの描画に失敗しました"));
}

void CGraphPlugin::ReleaseDeviceObjects() {
    // Stands before the test of the graphics engine, so the renderer is reset even when the
    // plug-in has already left that engine.
    if (m_owner && m_owner->m_renderer) m_owner->m_renderer->Reset();
    if (!m_graphEngine.IsValid()) return;
    m_graphEngine->RemovePlugin(this);
    m_graphEngine.Reset();
}

// ---- the engine --------------------------------------------------------------------------------

CSpriteEngine::~CSpriteEngine() {
    // The plug-in goes first, since its destructor reaches the renderer through m_owner and leaves
    // the graphics engine there.
    m_plugin.Reset();
    m_renderer.reset();
}

bool CSpriteEngine::CreateRenderer() {
    m_plugin.Reset();
    m_renderer.reset();
    m_plugin.Attach(new CGraphPlugin(this));
    if (!m_plugin->Register()) return false;
    auto renderer = std::make_unique<CSpriteRenderer>();
    if (!renderer->Init()) return false;
    // Stored after Init has succeeded, so a renderer found in m_renderer is an initialised one. On
    // failure the member stays empty, which the other functions test for.
    m_renderer = std::move(renderer);
    return true;
}

bool CreateSpriteEngine() {
    // The old engine is destroyed before the new one is made, so its plug-in has left the graphics
    // engine by then and two engines do not overlap.
    g_engine.reset();
    g_engine = std::make_unique<CSpriteEngine>();
    return true;
}

void DeleteSpriteEngine() { g_engine.reset(); }

CSpriteEngine* GetSpriteEngine() { return g_engine.get(); }

bool InitSpriteEngine() {
    CSpriteEngine* e = g_engine.get();
    if (!e || !MainSystem()) return false;
    auto* window = Query<IMainWindow>(iid::IMainWindow);
    auto* timer = Query<ITimer>(iid::ITimer);
    if (!window || !timer) return false;
    // Window and timer are kept as plain pointers here and in the skipper, so both have to outlive
    // the engine.
    e->m_mainWindow = window;
    e->m_fps.Start(timer);
    e->m_frameSkipper.m_window = window;
    e->m_frameSkipper.m_clock = timer;
    // Comes after the clock is set, because Wait will subtract this stamp from a reading of the
    // same timer.
    e->m_frameSkipper.Restamp();
    // Without a renderer the engine still starts: queues are ignored and builds fail quietly.
    e->CreateRenderer();
    return true;
}

// ---- per frame ---------------------------------------------------------------------------------

void QueueSpriteDraw(const std::shared_ptr<CSprite>& record) {
    if (g_engine && g_engine->m_renderer && record) g_engine->m_renderer->Queue(record);
}

void ClearFrameList() {
    if (g_engine && g_engine->m_renderer) g_engine->m_renderer->ClearFrameList();
}

namespace {

// The build; snapshotFollows: the caller copies the frame list into the snapshot list next.
bool Build(bool snapshotFollows) {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer || !e->m_plugin.IsValid() || !e->m_mainWindow) return false;
    IGraphEngine* graph = e->m_plugin->GetGraphEngine();
    if (!graph || !graph->IsCreated()) return false;
    // Made anew for each build, so a changed offset or window size takes effect with the next one.
    const common::CRect view(e->m_viewOffset, {e->m_mainWindow->GetViewWidth(), e->m_mainWindow->GetViewHeight()});
    if (!e->m_renderer->Prepare(view, graph)) return usernotice::Error(common::Cp932("ビューの構築に失敗しました"));
    // Without a running transition the snapshot list holds no picture being left: it is emptied,
    // or replaced by the copy that follows (which reuses its records).
    IViewTransition* t = e->m_renderer->GetTransition();
    if (t && !t->IsRunning() && !snapshotFollows) e->m_renderer->GetSnapshotList().Clear();
    return true;
}

void CopyToSnapshot(CSpriteEngine* e) {
    if (e->m_snapshotMode && e->m_renderer) e->m_renderer->GetSnapshotList().CopyFrom(e->m_renderer->GetFrameList());
}

}  // namespace

bool BuildFrame() { return Build(false); }

bool UpdateFrame() {
    CSpriteEngine* e = g_engine.get();
    if (!e) return false;
    // Counted before the skip test, so the rate includes frames that are not built.
    e->m_fps.Count();
    if (e->m_frameSkipper.IsSkipping()) {
        // With the limit at 10, the counter runs from 1 to 9 without a build; the tenth call
        // resets it and builds, so one frame in ten is prepared during a skip.
        if (++e->m_skipCounter < e->m_skipLimit) {
            e->m_frameSkipper.Restamp();
            return true;
        }
        e->m_skipCounter = 0;
    }
    if (!Build(e->m_snapshotMode != 0)) return false;
    CopyToSnapshot(e);
    return true;
}

void WaitBeforePresent() {
    CSpriteEngine* e = g_engine.get();
    if (!e) {
        thread::Sleep(1);
        return;
    }
    CFrameSkipper& s = e->m_frameSkipper;
    // These 50 ms already exceed the budget, so the Wait below does not sleep and one more
    // millisecond follows: an inactive window gets fewer than 20 frames a second.
    if (s.m_sleepWhenInactive && s.m_window && !s.m_window->IsActive()) thread::Sleep(50);
    if (!s.Wait()) thread::Sleep(1);
}

namespace {

// The graphics engine when the sprite engine is its only plug-in: another one (the 3-D scenes)
// draws what the records cannot tell, also when it has just gone.
graphengined3d11::CGraphEngine* SoleGraphEngine(CSpriteEngine* e) {
    if (!e->m_renderer || !e->m_plugin.IsValid()) return nullptr;
    // The plug-in test and the texture generation belong to this concrete class; with another
    // graphics engine the result is null and each frame is drawn.
    auto* graph = dynamic_cast<graphengined3d11::CGraphEngine*>(e->m_plugin->GetGraphEngine());
    return graph && graph->HasOnlyPlugin(e->m_plugin.Get()) ? graph : nullptr;
}

}  // namespace

bool TakeUnchangedFrame() {
    CSpriteEngine* e = g_engine.get();
    graphengined3d11::CGraphEngine* graph = e ? SoleGraphEngine(e) : nullptr;
    return graph && e->m_renderer->TakeUnchangedFrame(graph->GetTextureGeneration());
}

void MarkFrameShown() {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer) return;
    // When another plug-in takes part, the remembered frame is dropped and not just left alone, or
    // an older mark could match once that plug-in has gone.
    if (graphengined3d11::CGraphEngine* graph = SoleGraphEngine(e))
        e->m_renderer->MarkShown(graph->GetTextureGeneration());
    else
        e->m_renderer->ForgetShown();
}

void ForgetShownFrame() {
    if (g_engine && g_engine->m_renderer) g_engine->m_renderer->ForgetShown();
}

void SetFrameWait(bool on) {
    if (!g_engine) return;
    CFrameSkipper& s = g_engine->m_frameSkipper;
    // A script may set the same value every frame; without this return each call would start the
    // budget afresh and the wait would grow too long.
    if ((s.m_frameWait != 0) == on) return;
    s.m_frameWait = on ? 1 : 0;
    if (on) s.Restamp();
}

// ---- capture and transitions -------------------------------------------------------------------

bool DrawScreenToSurface(ISurface* surface) {
    if (!surface || !MainSystem() || !g_engine) return false;
    common::CInterfacePtr<IGraphEngine> graph(Query<IGraphEngine>(iid::IGraphEngine));
    // While a transition runs the snapshot list is the picture being left: a capture then must not
    // replace it, or the capture and the rest of the transition lose that picture.
    IViewTransition* t = g_engine->m_renderer ? g_engine->m_renderer->GetTransition() : nullptr;
    const bool copy = !t || !t->IsRunning();
    // Build is told whether a copy follows, so that it does not empty a snapshot list whose
    // records the copy can reuse.
    if (!graph.IsValid() || !Build(copy && g_engine->m_snapshotMode != 0)) return false;
    if (copy) CopyToSnapshot(g_engine.get());
    return graph->RenderToSurface(surface);
}

bool BeginTransition(int32_t kind) {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer || !e->m_renderer->GetTransition()) return false;
    IGraphEngine* graph = e->m_plugin.IsValid() ? e->m_plugin->GetGraphEngine() : nullptr;
    if (!graph || !e->m_mainWindow) return false;
    // Stays 0 when the window has no such option interface or the read fails.
    int32_t level = 0;
    if (auto* option = static_cast<IDXOption*>(e->m_mainWindow->QueryInterface(&iid::IDXOption)))
        if (!option->Get(0, &level)) level = 0;
    IViewTransition* t = e->m_renderer->GetTransition();
    // Prepare gets the current view size and has to succeed before Begin is tried.
    if (!t->Prepare(graph, e->m_mainWindow->GetViewWidth(), e->m_mainWindow->GetViewHeight(), level)) return false;
    return t->Begin(kind);
}

bool DrawTransitionFrame(float progress) {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer || !e->m_plugin.IsValid()) return false;
    e->m_fps.Count();
    // Builds without a copy to the snapshot, which still holds the picture being left. The skipper
    // is not asked either, so each step of a transition is built.
    if (!BuildFrame()) return false;
    if (IViewTransition* t = e->m_renderer->GetTransition()) t->SetProgress(progress);
    return true;
}

bool EndTransition() {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer || !e->m_renderer->GetTransition()) return false;
    return e->m_renderer->GetTransition()->End();
}

bool SetSnapshotMode(bool on) {
    CSpriteEngine* e = g_engine.get();
    if (!e || (e->m_snapshotMode != 0) == on) return true;
    e->m_snapshotMode = on ? 1 : 0;
    // Emptied at once, so the records of the last copy are not held while the mode is off. Turning
    // the mode on copies nothing yet; the next build through UpdateFrame or a capture fills the
    // list.
    if (!on && e->m_renderer) e->m_renderer->GetSnapshotList().Clear();
    return true;
}

// ---- other -------------------------------------------------------------------------------------

bool SaveSurfaceQNT(const std::string& file, ISurface* surface) {
    if (!surface) return false;
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncoder(encodecg::kEncodeQNTGuid));
    if (!encoder.IsValid()) return false;
    common::CInterfacePtr<IMemory> bytes(encoder->Encode(surface, 0));
    // The size is signed: a negative one would turn into a huge length in the cast below.
    if (!bytes.IsValid() || bytes->GetSize() < 0) return false;
    return filesystem::WriteWholeFileSafely(file, bytes->GetData(), static_cast<uint32_t>(bytes->GetSize()));
}

void DropAllSpriteDrawPlugins() {
    CSpriteEngine* e = g_engine.get();
    if (!e || !e->m_renderer) return;
    // Plug-ins are released before the list is emptied: the records are shared, and one that its
    // owner still holds would otherwise leave the list with its plug-in.
    e->m_renderer->GetFrameList().ReleaseDrawPlugins();
    e->m_renderer->GetSnapshotList().ReleaseDrawPlugins();
    e->m_renderer->ClearFrameList();
}

void ReleaseDeviceResources() {
    CSpriteEngine* e = g_engine.get();
    if (!e) return;
    // After this the plug-in has no graphics engine, so builds answer false until Register has run
    // again.
    if (e->m_plugin.IsValid()) e->m_plugin->ReleaseDeviceObjects();
    if (e->m_renderer) e->m_renderer->GetSnapshotList().ReleaseDrawPlugins();
}

}  // namespace quabbit
