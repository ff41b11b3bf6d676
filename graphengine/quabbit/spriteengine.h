// The sprite engine: the 2-D half of the graphics engine. It collects the records queued for a
// frame, builds them into textures and vertices once per frame, draws them when the graphics
// engine draws its plug-ins, counts frames per second, paces frames to a 60 Hz budget, skips
// builds while the game fast-forwards, keeps the previous screen for transitions and renders the
// screen into surfaces for screenshots.
//
// How the program drives it:
// - component registry: CreateSpriteEngine (create step) and DeleteSpriteEngine (teardown);
// - engine start-up, after the text surfaces: InitSpriteEngine (needs the main system to answer
//   IMainWindow and ITimer); on false the main system reports "スプライトエンジンの初期化に失敗しました。";
// - per frame: the parts engine clears and queues records (ClearFrameList, QueueSpriteDraw), the
//   script builds (UpdateFrame, library function 0), the main view draws the graphics engine's
//   plug-ins, calls WaitBeforePresent and presents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/quabbit/renderer.h"
#include "graphengine/quabbit/sprite.h"

namespace quabbit {

class CSpriteEngine;

// Milliseconds of the main system's timer.
uint32_t TimerNow(ITimer* timer);

class CFPS {
public:
    virtual ~CFPS() = default;
    // Counts one frame; recomputes the value once 1000 ms have passed since the last update.
    void Count();
    void Start(ITimer* clock);

    int32_t m_frameCount = 0;
    uint32_t m_lastUpdate = 0;
    float m_fps = 0.0f;
    ITimer* m_clock = nullptr;
};

class CFrameSkipper {
public:
    static constexpr float kBudget = 16.666666f;

    virtual ~CFrameSkipper() = default;
    // The frame wait: sleeps out the rest of the 60 Hz budget and carries the fraction of a
    // millisecond not slept; false when it did not sleep (wait off, skipping, or over budget).
    bool Wait();
    // A fresh budget from now.
    void Restamp();
    bool IsSkipping() const { return m_skipHold == 0 && m_skipAllowed != 0 && m_skipRequest != 0; }

    IMainWindow* m_window = nullptr;
    ITimer* m_clock = nullptr;
    uint32_t m_stamp = 0;
    float m_carry = 0.0f;
    uint8_t m_sleepWhenInactive = 0;
    uint8_t m_frameWait = 1;
    int32_t m_reserved = 0;
    uint8_t m_skipRequest = 0;
    uint8_t m_skipAllowed = 1;
    uint8_t m_skipHold = 0;
};

// The sprite engine's graph plug-in: draws the renderer's prepared frame.
class CGraphPlugin final : public common::SuicideRefCounter<IGraphPlugin> {
public:
    explicit CGraphPlugin(CSpriteEngine* engine) : m_owner(engine) {}
    ~CGraphPlugin() override { ReleaseDeviceObjects(); }

    bool Build() override { return true; }
    bool Draw() override;
    void ReleaseDeviceObjects() override;
    bool IsDrawable() override { return true; }

    // Finds the graphics engine through the main system, creates its device and joins its plug-ins.
    bool Register();
    IGraphEngine* GetGraphEngine() const { return m_graphEngine.Get(); }

private:
    CSpriteEngine* m_owner;
    common::CInterfacePtr<IGraphEngine> m_graphEngine;
};

class CSpriteEngine {
public:
    CSpriteEngine() = default;
    CSpriteEngine(const CSpriteEngine&) = delete;
    CSpriteEngine& operator=(const CSpriteEngine&) = delete;
    virtual ~CSpriteEngine();

    // Drops the plug-in and renderer, then makes and registers new ones.
    bool CreateRenderer();

    IMainWindow* m_mainWindow = nullptr;
    common::CPoint m_viewOffset{0, 0};
    std::unique_ptr<CSpriteRenderer> m_renderer;
    common::CInterfacePtr<CGraphPlugin> m_plugin;
    uint8_t m_snapshotMode = 1;
    CFPS m_fps;
    CFrameSkipper m_frameSkipper;
    int32_t m_skipCounter = 0;
    int32_t m_skipLimit = 10;
};

// ---- The global engine -----------------------------------------------------------------------

bool CreateSpriteEngine();
bool InitSpriteEngine();
// The registry's teardown: the engine goes, with its plug-in and renderer.
void DeleteSpriteEngine();
CSpriteEngine* GetSpriteEngine();

// ---- Per frame

void QueueSpriteDraw(const std::shared_ptr<CSprite>& record);
// Empties the frame list (the parts engine's update, before it queues the new frame).
void ClearFrameList();
// Library function 0: counts the frame, applies frame skipping, builds the frame.
bool UpdateFrame();
// The build alone (step 4 of UpdateFrame).
bool BuildFrame();
// What the main view does before it presents: the inactive sleep when asked for, then the frame
// wait (Sleep(1) when the wait did not sleep).
void WaitBeforePresent();

// A still screen is not drawn again. True when the sprite engine is the graphics engine's only
// plug-in and its built frame is exactly the one the main view last marked shown (the same
// records in the same states with the same textures, no transition, built and drawn alike); the
// frame then counts as drawn and the view only waits out the frame. The view marks each frame it
// presented, and asks nothing while its window may have lost the picture (set-up, paint, lost
// device, minimised).
bool TakeUnchangedFrame();
void MarkFrameShown();
// Lets go of the textures the remembered frames hold, so that a purge can take them; the next
// frame is drawn.
void ForgetShownFrame();

// ---- Screen capture and transitions

// Builds the frame and renders the graphics engine's plug-ins into the surface.
bool DrawScreenToSurface(ISurface* surface);
bool BeginTransition(int32_t kind);
bool DrawTransitionFrame(float progress);
bool EndTransition();
bool SetSnapshotMode(bool on);
// Library function 8: turning the wait on starts a fresh budget.
void SetFrameWait(bool on);

// ---- Other

// The surface as a QNT file.
bool SaveSurfaceQNT(const std::string& file, ISurface* surface);
// The plug-in's device side and the snapshot list's draw plug-ins (the parts engine rebuilds its
// scene).
void ReleaseDeviceResources();
// The parts engine's end: the frame list emptied and every record still held for drawing (the
// frame and snapshot lists) lets go of its draw plug-in, so that no plug-in outlives its engine.
void DropAllSpriteDrawPlugins();

}  // namespace quabbit
