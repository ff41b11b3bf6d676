// Seeds for resume_fuzz: images written by the machine itself over the fuzz target's script,
// taken inside a nested call with every kind of page alive, plus a comments-only image.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/resumefuzz.h"
#include "fuzz/seeds/seedwriter.h"
#include "vm/opcodes.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/resumeimage.h"
#include "vm/resume/resumestore.h"

namespace {

std::vector<uint8_t> Fetch(vormelvm::CResumeStore& store, const std::string& name) {
    vormelvm::CImageStream s;
    if (!store.Fetch(name, s, true)) seedwriter::Fail(name);
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    resumefuzz::CQuietDialog dialog;
    vormelvm::CPellamVM* vm = resumefuzz::MakeMachine(&dialog);
    if (!vm) seedwriter::Fail("machine");
    // Run main into helper until its resume save has run (the image lies in memory then).
    for (int steps = 0; steps < 1000 && vm->GetContinue() && !vm->GetResumeStore().Exists("<memory>image"); ++steps) {
        const uint16_t opcode = static_cast<uint16_t>(vm->Ip()[0] | (vm->Ip()[1] << 8));
        vm->Ip() += 2;
        vm->Execute(opcode);
    }
    vormelvm::CResumeStore& store = vm->GetResumeStore();
    seedwriter::Write(dir, "nested-call", Fetch(store, "<memory>image"));
    vormelvm::CResumeImage image(store, vm->GetCodeModelRef());
    if (!image.WriteComments("<memory>image", "k", {"\x82\xA0 comment", "two"})) seedwriter::Fail("comments");
    seedwriter::Write(dir, "with-comments", Fetch(store, "<memory>image"));
    if (!image.WriteComments("<memory>only", "k", {"only"})) seedwriter::Fail("comments only");
    seedwriter::Write(dir, "comments-only", Fetch(store, "<memory>only"));
    resumefuzz::Destroy(vm);
    return 0;
}
