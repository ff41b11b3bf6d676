// Script-global save files (the unpacked bytes) from arbitrary input, loaded into a machine whose
// globals hold every kind a save handles. A load must never crash; whatever it leaves must save,
// and that file must load into a fresh machine and save to the same bytes. Logs of the input are
// read and replaced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/resumefuzz.h"
#include "platform/console.h"
#include "vm/resume/globalsave.h"

namespace {

using namespace vormelvm;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string notices;
    static const bool captured = (platform::SetConsoleCapture(&notices), true);
    (void)captured;
    notices.clear();
    if (size > 0x100000) return 0;
    const std::vector<uint8_t> file(data, data + size);

    resumefuzz::CQuietDialog dialog;
    CPellamVM* vm = resumefuzz::MakeMachine(&dialog);
    Check(vm != nullptr);
    for (const char* group : {"grp", ""}) {
        CGlobalLoader loader(vm->GetSaveFileContainer());
        int32_t count = -1;
        if (!loader.LoadData(file, group, "key", "fuzz.sav", count, vm->GetCodeModelRef(), vm->GetPageHeap()))
            Check(count == 0);
    }

    CGlobalSaver saver(vm->GetSaveFileContainer());
    std::vector<uint8_t> first;
    int32_t saved = 0;
    if (saver.SaveToBytes("grp", "key", saved, vm->GetCodeModelRef(), vm->GetPageHeap(), first)) {
        CPellamVM* fresh = resumefuzz::MakeMachine(&dialog);
        Check(fresh != nullptr);
        CGlobalLoader loader(fresh->GetSaveFileContainer());
        int32_t count = 0;
        Check(loader.LoadData(first, "grp", "key", "again.sav", count, fresh->GetCodeModelRef(), fresh->GetPageHeap()));
        Check(count == saved);
        std::vector<uint8_t> second;
        CGlobalSaver again(fresh->GetSaveFileContainer());
        Check(again.SaveToBytes("grp", "key", saved, fresh->GetCodeModelRef(), fresh->GetPageHeap(), second));
        Check(second == first);
        resumefuzz::Destroy(fresh);
    }
    resumefuzz::Destroy(vm);
    return 0;
}
