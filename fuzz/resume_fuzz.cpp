// Resume images from arbitrary bytes, read into a machine that runs a small script. A refused
// image must leave the machine exactly as it was; an accepted one must write an image that reads
// back and writes the same bytes again. Comments of any image can be rewritten and read back.
// The machine is made once and put back into its first state before each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/resumefuzz.h"
#include "platform/console.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/resumeimage.h"
#include "vm/resume/resumestore.h"

namespace {

using namespace vormelvm;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct SSnapshot {
    int32_t ip = 0;
    std::vector<int32_t> values;
    std::vector<int32_t> stacks;
    std::vector<uint8_t> heap;

    static void Add(std::vector<int32_t>& out, const SCallStack& stack) {
        out.push_back(stack.Depth());
        out.insert(out.end(), stack.entries, stack.entries + stack.Depth());
    }
    explicit SSnapshot(CPellamVM& vm) {
        ip = vm.CodeOffset();
        values.assign(vm.Stack().buffer, vm.Stack().buffer + vm.Stack().size);
        Add(stacks, vm.LocalPageStack());
        Add(stacks, vm.CallKindStack());
        Add(stacks, vm.ThisPageStack());
        Add(stacks, vm.ReturnStack());
        CImageStream w;
        Check(vm.GetPageHeap().SaveImage(w));
        heap = w.GetWritten();
    }
    bool operator==(const SSnapshot& o) const {
        return ip == o.ip && values == o.values && stacks == o.stacks && heap == o.heap;
    }
};

std::vector<uint8_t> Fetch(CResumeStore& store, const std::string& name) {
    CImageStream s;
    Check(store.Fetch(name, s, true));
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string notices;
    static const bool captured = (platform::SetConsoleCapture(&notices), true);
    (void)captured;
    notices.clear();
    if (size > 0x100000) return 0;

    // One machine for the whole run: building one per input (assembling and loading the script)
    // cost more than the input itself. Each input starts from the machine's first state, put
    // back from an image of it.
    static resumefuzz::CQuietDialog dialog;
    static CPellamVM* const vm = [] {
        CPellamVM* made = resumefuzz::MakeMachine(&dialog);
        Check(made != nullptr);
        CResumeImage first(made->GetResumeStore(), made->GetCodeModelRef());
        Check(first.Write("<memory>base", *made, "base"));
        return made;
    }();
    CResumeStore& store = vm->GetResumeStore();
    CResumeImage image(store, vm->GetCodeModelRef());
    SResumeReadResult restored;
    Check(image.Read("<memory>base", *vm, "base", restored));
    vm->GetPageHeap().RebuildFreeList();
    CImageStream input;
    Check(input.WriteBytes(data, static_cast<int32_t>(size)));
    Check(store.Store("<memory>in", input, true));

    const SSnapshot before(*vm);
    SResumeReadResult result;
    if (!image.Read("<memory>in", *vm, "k", result)) {
        Check(SSnapshot(*vm) == before);
    } else {
        vm->GetPageHeap().RebuildFreeList();
        if (image.Write("<memory>again", *vm, "k")) {
            const std::vector<uint8_t> again = Fetch(store, "<memory>again");
            Check(image.Read("<memory>again", *vm, "k", result));
            Check(image.Write("<memory>third", *vm, "k"));
            Check(Fetch(store, "<memory>third") == again);
        }
    }

    // A comment goes only into an image of its key; anything else under the name stays as it is.
    int32_t version = 0;
    std::vector<uint8_t> rest;
    const bool ofTheKey = image.ReadForRewrite("<memory>in", "k", version, rest);
    const std::vector<uint8_t> stored = Fetch(store, "<memory>in");
    std::vector<std::string> comments;
    if (!ofTheKey) {
        Check(!image.WriteComments("<memory>in", "k", {"note", ""}));
        Check(Fetch(store, "<memory>in") == stored);
        return 0;
    }
    Check(image.WriteComments("<memory>in", "k", {"note", ""}));
    Check(image.ReadComments("<memory>in", "k", comments));
    Check(comments == std::vector<std::string>({"note", ""}));
    return 0;
}
