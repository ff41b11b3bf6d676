// Seeds for resume_fuzz: images written by the machine itself over the fuzz target's script,
// taken inside a nested call with every kind of page alive (also as the older version without
// declarations), plus a comments-only image.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/resumefuzz.h"
#include "fuzz/seeds/seedwriter.h"
#include "vm/opcodes.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/imagedeclarations.h"
#include "vm/resume/resumeimage.h"
#include "vm/resume/resumestore.h"

namespace {

std::vector<uint8_t> Fetch(vormelvm::CResumeStore& store, const std::string& name) {
    vormelvm::CImageStream s;
    if (!store.Fetch(name, s, true)) seedwriter::Fail(name);
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

// The image as a build before images recorded their declarations wrote it (version 14).
std::vector<uint8_t> WithoutDeclarations(const std::vector<uint8_t>& image, vormelvm::CPellamVM& vm) {
    using namespace vormelvm;
    CImageStream s(image.data(), static_cast<int32_t>(image.size()));
    CResumeImage reader(vm.GetResumeStore(), vm.GetCodeModelRef());
    SResumeReadResult result;
    std::string text;
    int32_t comments = 0, offset = 0;
    std::vector<int32_t> values;
    SCallStack stack;
    bool ok = s.Seek(8) && s.ReadString(text) && s.ReadInt32(comments);
    for (int32_t i = 0; ok && i < comments; ++i) ok = s.ReadString(text);
    ok = ok && reader.ReadIP(s, offset, result) && CResumeImage::ReadValueStack(s, values) &&
         CResumeImage::LoadCallStack(s, stack) && CResumeImage::LoadCallStack(s, stack) &&
         CResumeImage::LoadCallStack(s, stack) && reader.ReadReturnStack(s, stack, result);
    const int32_t declarations = s.GetCursor();
    if (!ok || !ReadImageDeclarations(s, vm.GetCodeModelRef(), text)) seedwriter::Fail("older image");
    std::vector<uint8_t> older(image.begin(), image.begin() + declarations);
    older.insert(older.end(), image.begin() + s.GetCursor(), image.end());
    const int32_t version = CResumeImage::kVersionWithoutDeclarations;
    std::memcpy(older.data() + 4, &version, 4);
    return older;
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
    seedwriter::Write(dir, "older-version", WithoutDeclarations(Fetch(store, "<memory>image"), *vm));
    vormelvm::CResumeImage image(store, vm->GetCodeModelRef());
    if (!image.WriteComments("<memory>image", "k", {"\x82\xA0 comment", "two"})) seedwriter::Fail("comments");
    seedwriter::Write(dir, "with-comments", Fetch(store, "<memory>image"));
    if (!image.WriteComments("<memory>only", "k", {"only"})) seedwriter::Fail("comments only");
    seedwriter::Write(dir, "comments-only", Fetch(store, "<memory>only"));
    resumefuzz::Destroy(vm);
    return 0;
}
