// The sprite engine on the software graphics engine at a view size, for the frame benchmarks: the
// graph service, a main system answering the window, the timer and the graphics engine, made and
// torn down around one benchmark.
#pragma once

#include <cstdint>

#include "cg/graph/graph.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "tests/graphengine/spritefakes.h"

namespace benchsupport {

class CHeadlessSpriteEngine {
public:
    CHeadlessSpriteEngine(int32_t width, int32_t height) {
        graph::CreateGraphImplement();
        engine = new graphengined3d11::CGraphEngine({width, height}, {width, height}, &m_present, 0, &m_option, false);
        m_window.width = width;
        m_window.height = height;
        m_system.window = &m_window;
        m_system.timer = &m_timer;
        m_system.graph = engine;
        mainsystem::SetMainSystem(&m_system);
        ready = quabbit::CreateSpriteEngine() && quabbit::InitSpriteEngine() && quabbit::GetSpriteEngine()->m_renderer;
    }
    ~CHeadlessSpriteEngine() {
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        engine->Release();
        graph::ReleaseGraphImplement();
    }
    CHeadlessSpriteEngine(const CHeadlessSpriteEngine&) = delete;
    CHeadlessSpriteEngine& operator=(const CHeadlessSpriteEngine&) = delete;

    graphengined3d11::CGraphEngine* engine = nullptr;
    bool ready = false;

private:
    graphdevice::CMemoryPresentTarget m_present;
    spritetest::NoAntiAliasOption m_option;
    spritetest::FakeTimer m_timer;
    spritetest::FakeMainWindow m_window;
    spritetest::FakeMainSystem m_system;
};

}  // namespace benchsupport
