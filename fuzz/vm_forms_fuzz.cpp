// The machine's two forms of the same code: random valid programs (fuzz/vmformsfuzz.h) run by the
// fast loop on the file's code and on the executable form, under both dispatch strategies, after
// the same number of single instructions through the careful path (a debugger's steps), with a
// library bound whose calls the executable form makes in the loop. Every
// run must leave the same error reports, stack, globals, locals, page count, heap image, free page
// numbers, page pools, code offset and run state; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "fuzz/fuzzconsole.h"
#include "fuzz/vmformsfuzz.h"
#include "tools/okbasm/okbasm.h"
#include "vm/codemodel.h"
#include "vm/hllvalue.h"
#include "vm/pages/imagestream.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

using fuzzsupport::Check;
using fuzzsupport::Console;

// Keeps every report and lets the run go on, as a player pressing continue would.
class CRecordingDialog final : public IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
             std::uintptr_t, std::uintptr_t, bool& doNotShowAgain) override {
        messages.push_back(message);
        for (const std::string& line : callStack) messages.push_back("  " + line);
        messages.push_back(continueAllowed ? "(continue)" : "(stop)");
        doNotShowAgain = false;
        return 1;
    }
    std::vector<std::string> messages;
};

struct SOutcome {
    std::vector<std::string> messages;
    std::vector<int32_t> stack, globals, locals, freeNumbers, poolSizes;
    std::vector<uint8_t> heapImage;
    int32_t offset = -1, runState = -1, pages = -1;
    bool loaded = false;

    bool operator==(const SOutcome&) const = default;
};

std::vector<int32_t> Words(CPageHeap& heap, int32_t page) {
    std::vector<int32_t> words;
    for (int32_t i = 0;; ++i) {
        int32_t word = 0;
        if (!heap.ReadPageWord(page, i, word)) break;
        words.push_back(word);
    }
    return words;
}

// Library 1 of the generated programs (fuzz/vmformsfuzz.h): results that depend on every argument.
CHLLValue* ProgramLibrary(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    const auto wrap = [](uint32_t v) { return static_cast<int32_t>(v); };
    switch (function) {
    case 0: result->InitInt(wrap(static_cast<uint32_t>(ArgAt(args, 0).ToInt()) * 2u)); break;
    case 1:
        result->InitInt(
            wrap(static_cast<uint32_t>(ArgAt(args, 0).ToInt()) + static_cast<uint32_t>(ArgAt(args, 1).ToInt())));
        break;
    case 3: result->InitInt(static_cast<int32_t>(ArgAt(args, 0).ToString().size())); break;
    case 4: result->InitVoid(); break;
    default: break;  // lacking: the call fails
    }
    return result;
}

SOutcome Run(const std::vector<uint8_t>& file, EExecForm form, EDispatch dispatch, int32_t steps) {
    SOutcome out;
    CRecordingDialog dialog;
    auto* vm = new CPellamVM();
    vm->SetErrorDialog(&dialog);
    vm->SetExecForm(form);
    vm->SetDispatch(dispatch);
    out.loaded = vm->LoadForTest(file.data(), file.size());
    std::vector<SHllLibraryInfo>& libraries = vm->GetCodeModelRef().GetHllLibraries();
    if (libraries.size() > 1) libraries[1].dispatcher = &ProgramLibrary;
    SetValueHeap(&vm->GetPageHeap());
    if (out.loaded) {
        const int32_t local = vm->GetCurrentLocalPage();
        for (int32_t i = 0; i < steps && vm->GetContinue() && vm->GetRunState() == kRunning; ++i) {
            uint16_t opcode;
            std::memcpy(&opcode, vm->Ip(), 2);
            vm->Ip() += 2;
            vm->Execute(opcode);
        }
        if (vm->GetContinue() && vm->GetRunState() == kRunning) vm->RunWhileRunning();
        out.stack.assign(vm->Stack().buffer, vm->Stack().buffer + vm->Stack().size);
        out.globals = Words(vm->GetPageHeap(), vm->GetPageHeap().GetGlobalPageNumber());
        out.locals = Words(vm->GetPageHeap(), local);
        out.offset = vm->CodeOffset();
        out.runState = vm->GetRunState();
        out.pages = vm->GetPageHeap().CountPages();
        // The heap as an image would have it, and what decides the numbers and pages of the
        // pages made next.
        CImageStream image;
        Check(vm->GetPageHeap().SaveImage(image));
        out.heapImage = image.GetWritten();
        out.freeNumbers = vm->GetPageHeap().GetFreeNumbers();
        for (int32_t kind = 0; kind < kPageKindCount; ++kind)
            out.poolSizes.push_back(vm->GetPageHeap().GetPoolSize(static_cast<EPageKind>(kind)));
    }
    out.messages = dialog.messages;
    SetValueHeap(nullptr);
    vm->SetErrorDialog(nullptr);
    vm->Release();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Console().clear();
    if (size < 1) return 0;
    const int32_t steps = data[0] % 24;
    std::string error;
    const std::vector<uint8_t> file = okbasm::AssembleOrError(vmforms::ProgramFor(data + 1, size - 1), error);
    Check(error.empty());
    const SOutcome reference = Run(file, EExecForm::kOriginal, EDispatch::kSwitch, steps);
    Check(reference.loaded);
    std::vector<EDispatch> dispatches{EDispatch::kSwitch};
    if (IsComputedGotoAvailable()) dispatches.push_back(EDispatch::kComputedGoto);
    for (EDispatch dispatch : dispatches) {
        Check(Run(file, EExecForm::kRewritten, dispatch, steps) == reference);
        if (dispatch != EDispatch::kSwitch) Check(Run(file, EExecForm::kOriginal, dispatch, steps) == reference);
    }
    Console().clear();
    return 0;
}
