// A score counter changed every frame: a 7-digit numeral with commas drawn with a font, given a new
// value through the PartsEngine library (the script machine, the dispatcher, PartsView_SetNumeralValue)
// and one UpdateParts. The yardstick, in the same run: the same CNumeralSprite driven directly
// (SetValue, its draw state, the frame list). Target: the library path at most 1.2 times the direct one.
//
// BM_PartsViewNumeral/<path> times one path; BM_PartsViewNumeralVs runs both alternately, keeps the
// best frame time of each and reports them with their ratio.
//
// Measured (Release, load average about 30 from other builds; BM_PartsViewNumeralVs, the program
// before and after the change built from the same objects and run alternately, eight rounds each on
// core 2): ratio before 1.30-1.45 (median 1.37; library 7.1-7.9 us, direct 5.0-5.9 us a frame),
// after 1.22-1.33 (median 1.28; library 6.0-7.6 us, direct 4.8-5.9 us); six more rounds on core 3
// gave the same medians (1.37 before, 1.28 after; single runs swing by a fifth). Target 1.2: not met.
// Both paths rebuild the same nine glyphs for the new value (the same destructors, text-surface
// lookups and surfaces attached; the profiles agree glyph for glyph). What the change took off the
// library path: one draw-state copy for the numeral's row instead of one per glyph (each copy took
// the projection's shared holder, which the yardstick's state does not have), the main window asked
// for the display info once per frame instead of at every use, the layer root's depth read without
// a parent walk, the part found by number without a reference of its own, no default draw state
// built on every part's update, and the debug plug-in's absence seen without its lock.
// A later round: a part keeps its composed draw state while its parent's state and its own
// properties compare equal bit for bit (instructions a frame, callgrind: library 40.8k -> 40.0k,
// direct 30.0k; ratio 1.36 -> 1.33). What is left of the library's own share (about a quarter of
// its frame) is a fixed cost per part and layer: five parts (the numeral's and four layer roots
// in two scenes), each 1.5-2k instructions for its properties, its view's update and slot draw,
// and its layer's sort and focus, and the VM with its two calls about 1.5k.
// Next: the layer keeps its root's parent state, a kept state is copied without string moves or
// reference-count updates, childless parts take no work list (the library's own instructions a
// frame 10.6k -> 9.4k; counted ratio 1.30 -> 1.26, timed median 1.27 -> 1.24). Target: not met.
// Then: unset links skip their look-ups, factors of exactly 1 skip the float round trip, parts
// without sprites and layers without focus return early, the script machine keeps an argument list
// per count (own instructions a frame 8.6k -> 7.7k; counted ratio 1.239 -> 1.225, timed median of
// 17 alternating rounds 1.223 -> 1.186 under load). Target: not met with margin.
// Then: a part whose parent state kept its stamp and whose own inputs are unchanged takes last
// frame's state without composing or comparing it (counted ratio 1.237 -> 1.184-1.195; timed medians
// under load 1.21-1.23 -> 1.18-1.19). Target: met by little, not with the aimed margin.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/headlessspriteengine.h"
#include "bench/programmachine.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfacemanager.h"
#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/numeral.h"
#include "partsengine/sprites/projection.h"
#include "tools/okbasm/declarations.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllnative.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kPart = 1;

textsurface::CTextSurfaceProperty Font() {
    textsurface::CTextSurfaceProperty p;
    p.size = 28;
    return p;
}

// The score of frame n: seven digits, so "1,234,567" style with its two commas (room left for a
// block counting up from any score).
int32_t Score(int64_t n) { return 1000000 + static_cast<int32_t>(n % 8990000); }

// A block of kBlock frames, each PartsView_SetNumeralValue(1, v, 1) then UpdateParts(16, 16, true,
// 1.0, 1.0), v counting up from local 0. The loop stays in the script, as a game's frame loop does:
// the undefined opcode that hands control back stops the run once per block, so its error report is
// not charged to every frame.
constexpr int32_t kBlock = 200;

std::string Program() {
    return ".main main\n"
           ".library system\n    .hllfunc bool ResumeSave(string key, string name, ref int result)\n" +
           okbasm::PrintDeclaration(partsengine::kLibrary) +
           ".function void main\n    .local int v\n    .local int i\n"
           "    PushLocalPage\n    Push 1\n    Push 0\n    Assign 1\n    Pop\n"
           "loop:\n    PushLocalPage\n    Push 1\n    Ref 1\n    Push " +
           std::to_string(kBlock) +
           "\n    IntLess\n    JumpIfZero done\n"
           "    Push 1\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push 1\n"
           "    CallHll PartsEngine, PartsView_SetNumeralValue, 0\n    Pop\n"
           "    Push 16\n    Push 16\n    Push 1\n    Push f:1.0\n    Push f:1.0\n"
           "    CallHll PartsEngine, UpdateParts, 0\n"
           "    PushLocalPage\n    Push 0\n    VariableInc\n"
           "    PushLocalPage\n    Push 1\n    VariableInc\n    Jump loop\n"
           "done:\n    .op 2\n";
}

// The sprite engine, the text services, the registered libraries and one parts engine whose part
// 1 shows the numeral.
class CEngines {
public:
    CEngines() : headless(kWidth, kHeight) {
        surfacefactory::CreateSurfaceFactory();
        partsengine::CreateDefaultProjection(kWidth, kHeight);
        textsurface::CreateTextSurfaceManager();
        auto factory = surfacefactory::GetSurfaceFactory();
        auto g = graph::GetGraph();
        textsurface::SetSurfaceFactory(factory.Get());
        textsurface::SetGraph(g.Get());
        ok = headless.ready && enginelibs::RegisterEngineLibraries() && partsengine::StartPartsEngine();
        if (!ok) return;
        partsengine::CGUIPartsView* view =
            partsengine::GetGUIEngine()->GetMainScene().GetControllerStack().GetPartsView(kPart);
        ok = view && view->SetNumeralFontProperty(Font(), partsengine::kStateNormal) &&
             view->SetNumeralComma(true, partsengine::kStateNormal);
    }
    ~CEngines() {
        partsengine::DeletePartsEngine();
        hllbinder::ResetBuiltinDispatchers();
        textsurface::DestroyTextSurfaceManager();
        partsengine::ReleaseDefaultProjection();
        surfacefactory::ReleaseSurfaceFactory();
    }
    CEngines(const CEngines&) = delete;
    CEngines& operator=(const CEngines&) = delete;

    benchsupport::CHeadlessSpriteEngine headless;
    bool ok = false;
};

// The frame program loaded in a machine; Block(v) runs kBlock frames showing v, v + 1, ...
class CFrameMachine {
public:
    CFrameMachine() : m_machine(Program()) {}
    bool Ok() const { return m_machine.Ok(); }
    void Block(int32_t first) { m_machine.Run(first); }

private:
    benchsupport::CProgramMachine m_machine;
};

// The yardstick: the sprite alone, at the part's place.
class CDirect {
public:
    CDirect() : m_sprite(new partsengine::CNumeralSprite()) {
        m_sprite->SetFont(Font());
        m_sprite->SetCommaDisplay(true);
    }
    void Frame(int32_t value) {
        m_sprite->SetValue(value);
        partsengine::CDrawState s = m_root;
        m_sprite->ApplyDrawState(s);
        quabbit::ClearFrameList();
        m_sprite->Update();
        m_sprite->ClearChanged();
    }
    partsengine::CNumeralSprite& Sprite() { return *m_sprite.Get(); }

private:
    common::CInterfacePtr<partsengine::CNumeralSprite> m_sprite;
    partsengine::CDrawState m_root;
};

// The library's numeral, or null.
partsengine::CNumeralSprite* LibrarySprite() {
    auto* view = partsengine::GetGUIEngine()->GetMainScene().GetControllerStack().GetPartsView(kPart);
    return view ? view->GetNumeralSprite(partsengine::kStateNormal) : nullptr;
}

// Both paths made and checked: the same value gives nine glyphs (seven digits, two commas) that
// the font drew.
bool Ready(benchmark::State& state, CEngines& engines, CFrameMachine& machine, CDirect& direct) {
    if (!engines.ok || !machine.Ok()) {
        state.SkipWithError("the engines or the frame program did not start");
        return false;
    }
    machine.Block(Score(0));
    const int32_t last = Score(0) + kBlock - 1;
    direct.Frame(last);
    partsengine::CNumeralSprite* library = LibrarySprite();
    if (!library || library->GetValue() != last || library->GetGlyphCount() != 9 ||
        direct.Sprite().GetGlyphCount() != 9 || direct.Sprite().GetNaturalWidth() < 1 ||
        library->GetNaturalWidth() != direct.Sprite().GetNaturalWidth()) {
        state.SkipWithError("the numeral was not built (no font?)");
        return false;
    }
    return true;
}

// range(0): 0 the library path, 1 the sprite driven directly; one iteration is a block of kBlock
// frames (items are frames).
void BM_PartsViewNumeral(benchmark::State& state) {
    CEngines engines;
    CFrameMachine machine;
    CDirect direct;
    if (!Ready(state, engines, machine, direct)) return;
    const bool library = state.range(0) == 0;
    int64_t n = 1;
    for (auto _ : state) {
        if (library) {
            machine.Block(Score(n));
            n += kBlock;
        } else {
            for (int32_t i = 0; i < kBlock; ++i) direct.Frame(Score(n++));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_PartsViewNumeral)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Both paths alternately in blocks of frames; the best block of each gives its frame time.
void BM_PartsViewNumeralVs(benchmark::State& state) {
    CEngines engines;
    CFrameMachine machine;
    CDirect direct;
    if (!Ready(state, engines, machine, direct)) return;
    using Clock = std::chrono::steady_clock;
    double bestLibrary = 1e30, bestDirect = 1e30;
    int64_t n = 1;
    for (auto _ : state) {
        auto t0 = Clock::now();
        machine.Block(Score(n));
        n += kBlock;
        auto t1 = Clock::now();
        bestLibrary = std::min(bestLibrary, std::chrono::duration<double, std::micro>(t1 - t0).count() / kBlock);
        t0 = Clock::now();
        for (int32_t i = 0; i < kBlock; ++i) direct.Frame(Score(n++));
        t1 = Clock::now();
        bestDirect = std::min(bestDirect, std::chrono::duration<double, std::micro>(t1 - t0).count() / kBlock);
    }
    state.counters["library_us"] = bestLibrary;
    state.counters["direct_us"] = bestDirect;
    state.counters["ratio"] = bestLibrary / bestDirect;
}
BENCHMARK(BM_PartsViewNumeralVs)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
