// The GUI engine's frame (UpdateGUIEngine) over 2,000 opaque rectangle-detection parts in a 40 × 50
// grid in one layer, the cursor on another part every frame, with the layer taking input
// (input:1: the whole dispatch, hover over every part, key polls) and the same frame with input
// disabled (input:0, SetInputEnabled(false): the yardstick). Target: input:1 at most 1.5x input:0.
// The messages the frame raises are taken every frame, as a script does.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/windowservices.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "platform/backend.h"
#include "shell/input/inputengine.h"
#include "tests/graphengine/spritefakes.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kColumns = 40, kRows = 50;
constexpr int32_t kCellWidth = 32, kCellHeight = 14;

// The window, its timer and the input services the input engine finds: an active window and a
// cursor the benchmark places.
class CInputSystem final : public spritetest::FakeMainSystem, public IInputDevice, public IWindowActiveState {
public:
    void* QueryInterface(const common::GUID* iid) override {
        if (common::IsSameGUID(*iid, iid::IInputDevice)) return static_cast<IInputDevice*>(this);
        if (common::IsSameGUID(*iid, iid::IWindowActiveState)) return static_cast<IWindowActiveState*>(this);
        return FakeMainSystem::QueryInterface(iid);
    }
    bool GetCursorPos(int32_t* px, int32_t* py) override {
        *px = x;
        *py = y;
        return true;
    }
    bool IsActive() override { return true; }

    int32_t x = 0, y = 0;
};

bool MakeGrid(partsengine::CGUIEngine& engine) {
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            const auto part = engine.GetOrCreateComponent(1 + row * kColumns + column);
            if (!part->GetPartsView()->SetRectangleDetection(kCellWidth - 2, kCellHeight - 2,
                                                             partsengine::kStateNormal))
                return false;
            part->SetPosition(static_cast<float>(column * kCellWidth), static_cast<float>(row * kCellHeight));
            part->GetModel().clickAllowed = true;
        }
    return true;
}

void BM_GUIInputFrame2000(benchmark::State& state) {
    const bool input = state.range(0) != 0;
    platform::SetBackend(platform::Backend::Headless);
    spritetest::FakeMainWindow window;
    window.width = kWidth;
    window.height = kHeight;
    spritetest::FakeTimer timer;
    CInputSystem system;
    system.window = &window;
    system.timer = &timer;
    mainsystem::SetMainSystem(&system);
    suvo::CreateInputEngine();
    partsengine::StartPartsEngine();
    partsengine::CGUIEngine& engine = *partsengine::GetGUIEngine();
    partsengine::CGUIControllerStack& stack = engine.GetMainScene().GetControllerStack();
    if (!MakeGrid(engine)) {
        state.SkipWithError("the parts could not be made");
    } else {
        // One frame places the parts; then the layer takes input (or input is off).
        partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
        stack.OpenInputSession();
        if (!input) stack.SetInputEnabled(false);
        uint32_t step = 0;
        size_t messages = 0;
        for (auto _ : state) {
            // A part further on each frame, in the middle of its cell.
            const uint32_t cell = (step++ * 37u) % (kColumns * kRows);
            system.x = static_cast<int32_t>(cell % kColumns) * kCellWidth + kCellWidth / 2;
            system.y = static_cast<int32_t>(cell / kColumns) * kCellHeight + kCellHeight / 2;
            partsengine::UpdateGUIEngine(16, 16, true, 1.0f, 1.0f);
            messages = engine.GetMainScene().GetMessages().GetMainQueue().size();
            engine.GetMainScene().GetMessages().Clear();
        }
        state.SetItemsProcessed(state.iterations() * kColumns * kRows);
        state.counters["messages"] = static_cast<double>(messages);
    }
    partsengine::DeletePartsEngine();
    suvo::DestroyInputEngine();
    mainsystem::SetMainSystem(nullptr);
}
BENCHMARK(BM_GUIInputFrame2000)->ArgName("input")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
