// A full-view screen-transition frame at 1280 x 720 on one core, in the software device: the two
// pictures already rendered into their targets, the kind composing them into the back buffer
// (Compose), and the whole frame the sprite engine makes while a transition runs, the two scenes
// rendered into the targets included (Frame). pixman compositing the same two layers (B copied, A
// over it at alpha 127) in the same run is the yardstick. Target: 4 ms or less for a composed frame.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"
#include "graphengine/viewtrans/viewtransition.h"
#include "tests/graphengine/spritefakes.h"

#ifdef TAMSEL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

common::CInterfacePtr<ISurface> Noise(uint32_t seed) {
    common::CInterfacePtr<ISurface> s(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    benchdata::XorShift32 next{seed};
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* p = s->GetPixelAddress(0, y);
        for (int32_t x = 0; x < kWidth; ++x, p += 4) {
            const uint32_t v = next();
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = 255;
        }
    }
    return s;
}

// The sprite engine on a headless 1280 x 720 engine, with B shown and the transition begun.
class CTransitionScene {
public:
    explicit CTransitionScene(int32_t kind) {
        graph::CreateGraphImplement();
        m_engine =
            new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &m_window, 0, &m_option, false);
        m_mainWindow.width = kWidth;
        m_mainWindow.height = kHeight;
        m_system.window = &m_mainWindow;
        m_system.timer = &m_timer;
        m_system.graph = m_engine;
        mainsystem::SetMainSystem(&m_system);
        if (!quabbit::CreateSpriteEngine() || !quabbit::InitSpriteEngine()) return;
        m_a = Noise(1);
        m_b = Noise(2);
        Queue(m_b.Get());
        if (!quabbit::UpdateFrame()) return;
        DrawPlugins();
        m_ok = quabbit::BeginTransition(kind);
    }
    ~CTransitionScene() {
        quabbit::DeleteSpriteEngine();
        mainsystem::SetMainSystem(nullptr);
        m_a.Reset();
        m_b.Reset();
        m_engine->Release();
        graph::ReleaseGraphImplement();
    }
    CTransitionScene(const CTransitionScene&) = delete;
    CTransitionScene& operator=(const CTransitionScene&) = delete;

    bool IsOk() const { return m_ok; }
    // The whole frame: both scenes rendered into the targets, then composed.
    void Frame(float progress) {
        Queue(m_a.Get());
        quabbit::DrawTransitionFrame(progress);
        DrawPlugins();
    }
    // The composition alone, from the targets as the last frame left them.
    bool Compose(float progress) {
        IViewTransition* t = quabbit::GetSpriteEngine()->m_renderer->GetTransition();
        t->SetProgress(progress);
        m_engine->ResetState();
        m_engine->BeginScene();
        const bool ok = t->Draw(m_engine);
        m_engine->EndScene();
        return ok;
    }

private:
    void Queue(ISurface* s) {
        quabbit::ClearFrameList();
        quabbit::QueueSpriteDraw(spritetest::Place(s, 0, 0, kWidth, kHeight));
    }
    void DrawPlugins() {
        m_engine->ResetState();
        m_engine->BeginScene();
        m_engine->DrawPlugins();
        m_engine->EndScene();
    }

    graphdevice::CMemoryPresentTarget m_window;
    spritetest::NoAntiAliasOption m_option;
    spritetest::FakeTimer m_timer;
    spritetest::FakeMainWindow m_mainWindow;
    spritetest::FakeMainSystem m_system;
    graphengined3d11::CGraphEngine* m_engine = nullptr;
    common::CInterfacePtr<ISurface> m_a, m_b;
    bool m_ok = false;
};

// The scene of the benchmark's kind, or null (the run marked as skipped).
std::unique_ptr<CTransitionScene> Begun(benchmark::State& state) {
    auto scene = std::make_unique<CTransitionScene>(static_cast<int32_t>(state.range(0)));
    if (!scene->IsOk()) {
        state.SkipWithError("the transition did not begin");
        return nullptr;
    }
    scene->Frame(0.5f);
    return scene;
}

// Kinds: 1 cross-fade, 8 blind, 14 star, 20 spin, 39 wavy fade, 43 push, 45 soft wipe, 48 zoom fade.
void BM_TransitionCompose(benchmark::State& state) {
    const auto scene = Begun(state);
    if (!scene) return;
    for (auto _ : state) {
        if (!scene->Compose(0.5f)) {
            state.SkipWithError("the frame failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransitionCompose)
    ->ArgName("kind")
    ->Arg(1)
    ->Arg(8)
    ->Arg(14)
    ->Arg(20)
    ->Arg(39)
    ->Arg(43)
    ->Arg(45)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);

void BM_TransitionFrame(benchmark::State& state) {
    const auto scene = Begun(state);
    if (!scene) return;
    for (auto _ : state) {
        scene->Frame(0.5f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransitionFrame)->ArgName("kind")->Arg(1)->Arg(39)->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_PIXMAN
void BM_PixmanCrossFade(benchmark::State& state) {
    graph::CreateGraphImplement();
    common::CInterfacePtr<ISurface> a = Noise(1), b = Noise(2);
    common::CInterfacePtr<ISurface> target(surfacefactory::NewSurface(kWidth, kHeight, true, true));
    auto image = [](ISurface* s) {
        return pixman_image_create_bits(PIXMAN_a8b8g8r8, s->GetWidth(), s->GetHeight(),
                                        reinterpret_cast<uint32_t*>(s->GetPixelAddress(0, 0)), s->GetStride());
    };
    pixman_image_t* dst = image(target.Get());
    pixman_image_t* srcA = image(a.Get());
    pixman_image_t* srcB = image(b.Get());
    pixman_color_t half = {0, 0, 0, static_cast<uint16_t>(127 * 257)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, srcB, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, srcA, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : {dst, srcA, srcB, mask}) pixman_image_unref(i);
    a.Reset();
    b.Reset();
    target.Reset();
    graph::ReleaseGraphImplement();
}
BENCHMARK(BM_PixmanCrossFade)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
