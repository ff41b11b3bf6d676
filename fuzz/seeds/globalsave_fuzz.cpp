// Seeds for globalsave_fuzz: the unpacked bytes of files the saver writes over the fuzz target's
// script (its group, every global, nothing), and one with a log.
#include <string>
#include <vector>

#include "fuzz/resumefuzz.h"
#include "fuzz/seeds/seedwriter.h"
#include "vm/resume/globalsave.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    resumefuzz::CQuietDialog dialog;
    vormelvm::CPellamVM* vm = resumefuzz::MakeMachine(&dialog);
    if (!vm) seedwriter::Fail("machine");
    vormelvm::CGlobalSaver saver(vm->GetSaveFileContainer());
    for (const char* group : {"grp", "nobody"}) {
        std::vector<uint8_t> bytes;
        int32_t count = 0;
        if (!saver.SaveToBytes(group, "key", count, vm->GetCodeModelRef(), vm->GetPageHeap(), bytes))
            seedwriter::Fail(group);
        seedwriter::Write(dir, std::string("group-") + group, bytes);
        if (std::string(group) == "grp") {
            // The log sits after the sections: length, then the text.
            const std::string log = "log text";
            const size_t header = 4;  // after "key" and its NUL
            bytes[header + 60] = 1;
            const int32_t length = static_cast<int32_t>(log.size());
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
            bytes.insert(bytes.end(), log.begin(), log.end());
            seedwriter::Write(dir, "with-log", bytes);
        }
    }
    resumefuzz::Destroy(vm);
    return 0;
}
