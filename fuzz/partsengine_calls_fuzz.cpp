// PartsEngine calls played from the input (fuzz/partsenginecallsfuzz.h): functions of the
// library's own table with arguments drawn from the bytes, part numbers mostly 1 to 8 so that the
// calls meet. The machine's message callbacks call back into this program, which plays more calls
// from inside the engine while a message window builds its text: deletes, kind changes, image
// loads and saves, layers pushed and popped, nested frames. Nothing may touch freed memory or
// leak; everything else is the engine's to answer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/usernotice.h"
#include "fuzz/fuzzconsole.h"
#include "fuzz/partsenginecallsfuzz.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllvalue.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

using fuzzsupport::Check;
using fuzzsupport::Console;

// Calls per input, nested ones included, and how deep callbacks nest: enough to reach what a
// callback does to a callback, few enough for tens of runs a second.
constexpr int32_t kMaxCalls = 160;
constexpr int32_t kMaxDepth = 3;

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Keeps every report and goes on, as a player pressing continue would.
class CContinueDialog final : public IVMErrorDialog {
public:
    int Show(const std::string&, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        doNotShowAgain = false;
        return 1;
    }
};

// One input's world: the machine, the engine, and the pages reference arguments point into.
struct SRun {
    CInput in;
    CPellamVM* vm = nullptr;
    int32_t intArrays[2] = {-1, -1};
    int32_t floatArray = -1;
    int32_t stringArray = -1;
    int32_t calls = 0;
    int32_t depth = 0;
};

SRun* g_run = nullptr;

CPageHeap& Heap() { return g_run->vm->GetPageHeap(); }

// An argument record popped off the machine's stack, as the call instruction makes it.
CHLLArg Popped(const CObjType& type, std::initializer_list<int32_t> words) {
    for (int32_t word : words) g_run->vm->Stack().PushBack(word);
    return CHLLArg(type, g_run->vm->Stack());
}

int32_t GlobalWord(int32_t index) {
    int32_t word = -1;
    Heap().ReadPageWord(Heap().GetGlobalPageNumber(), index, word);
    return word;
}

CHLLArg Argument(std::string_view type, std::string_view name, uint8_t b) {
    const auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (type == "int") {
        const bool isPart = has("part") || has("Part") || has("parent") || has("child");
        const int32_t v = isPart ? pecalls::PartNumber(b) : pecalls::kInts[b % std::size(pecalls::kInts)];
        return Popped(CObjType(kTypeInt), {v});
    }
    if (type == "float") {
        const float f = pecalls::kFloats[b % std::size(pecalls::kFloats)];
        return Popped(CObjType(kTypeFloat), {std::bit_cast<int32_t>(f)});
    }
    if (type == "bool") return Popped(CObjType(kTypeBool), {b & 1});
    if (type == "string") {
        const auto& strings = pecalls::Strings();
        CHLLValue text;
        text.InitString(strings[b % strings.size()]);
        Check(text.PushToStack(g_run->vm->Stack()));
        return CHLLArg(CObjType(kTypeString), g_run->vm->Stack());
    }
    // Globals: i0, i1, f0, b0, s0.
    const int32_t globals = Heap().GetGlobalPageNumber();
    if (type == "ref int") return Popped(CObjType(kTypeRefInt), {globals, b & 1});
    if (type == "ref float") return Popped(CObjType(kTypeRefFloat), {globals, 2});
    if (type == "ref bool") return Popped(CObjType(kTypeRefBool), {globals, 3});
    if (type == "ref string") return Popped(CObjType(kTypeRefString), {GlobalWord(4)});
    int32_t array = -1;
    if (type == "array<int>") array = g_run->intArrays[b & 1];
    if (type == "array<float>") array = g_run->floatArray;
    if (type == "array<string>") array = g_run->stringArray;
    Check(array >= 0);
    return Popped(CObjType(kTypeRefArray), {array});
}

// One call: the function from the selector, one byte per argument.
void PlayCall(bool fromInside) {
    CInput& in = g_run->in;
    uint32_t function = 0;
    if (in.Byte() < pecalls::kShortListShare) {
        const uint8_t pick = in.Byte();
        function = fromInside ? pecalls::kFromInside[pick % std::size(pecalls::kFromInside)]
                              : pecalls::kTopLevel[pick % std::size(pecalls::kTopLevel)];
    } else {
        const uint32_t low = in.Byte();
        function = (low | uint32_t{in.Byte()} << 8) % partsengine::kFunctionCount;
    }
    if (pecalls::IsSkipped(function)) return;
    ++g_run->calls;
    std::vector<CHLLArg> args;
    std::string_view params = partsengine::kFunctions[function].params;
    while (!params.empty()) {
        const size_t comma = params.find(", ");
        const std::string_view param = params.substr(0, comma);
        params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 2);
        const size_t space = param.rfind(' ');
        args.push_back(Argument(param.substr(0, space), param.substr(space + 1), in.Byte()));
    }
    CHLLValue result;
    partsengine::DispatchPartsEngine(&result, function, args);
}

// FuzzHook.Act, from the script's message callbacks: more calls from inside the engine.
CHLLValue* Hook(CHLLValue* result, uint32_t, std::vector<CHLLArg>&) {
    result->InitVoid();
    if (!g_run || g_run->depth >= kMaxDepth) return result;
    ++g_run->depth;
    for (uint8_t n = g_run->in.Byte() % 4; n > 0 && g_run->calls < kMaxCalls && !g_run->in.Empty(); --n) PlayCall(true);
    --g_run->depth;
    return result;
}

const std::vector<uint8_t>& Script() {
    static const std::vector<uint8_t> code = [] {
        std::string error;
        std::vector<uint8_t> bytes = okbasm::AssembleOrError(pecalls::kScript, error);
        Check(error.empty());
        return bytes;
    }();
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("TAMSEL_HEADLESS", "1", 1);
        static usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        partsengine::RegisterTextSpriteKind();
        partsengine::RegisterConstructionSpriteKind();
        partsengine::RegisterFlatSpriteKind();
        partsengine::RegisterWidgetViewKinds();
        (void)Console();
        return true;
    }();
    (void)ready;
    Console().clear();

    CContinueDialog dialog;
    SRun run{CInput(data, size)};
    run.vm = new CPellamVM();
    run.vm->SetErrorDialog(&dialog);
    g_run = &run;
    const std::vector<uint8_t>& code = Script();
    Check(run.vm->LoadForTest(code.data(), code.size(), true));
    for (SHllLibraryInfo& library : run.vm->GetCodeModelRef().GetHllLibraries())
        if (library.name == "FuzzHook") library.dispatcher = &Hook;
    SetVM(run.vm);
    for (int32_t& page : run.intArrays) page = Heap().NewArrayPage(CObjType(kTypeInt));
    run.floatArray = Heap().NewArrayPage(CObjType(kTypeFloat));
    run.stringArray = Heap().NewArrayPage(CObjType(kTypeString));
    partsengine::StartPartsEngine();

    while (!run.in.Empty() && run.calls < kMaxCalls) PlayCall(false);

    partsengine::DeletePartsEngine();
    for (int32_t page : {run.intArrays[0], run.intArrays[1], run.floatArray, run.stringArray})
        if (page >= 0) Heap().ReleasePage(page);
    g_run = nullptr;
    SetVM(nullptr);
    run.vm->SetErrorDialog(nullptr);
    run.vm->Release();
    Console().clear();
    return 0;
}
