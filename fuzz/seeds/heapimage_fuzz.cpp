// Seeds for heapimage_fuzz: heap images written by the heap itself over the fuzz target's
// script: an empty heap, globals with strings, a local page and delegates with empty slots,
// arrays, structs that delegates call.
#include <string>

#include "fuzz/seeds/seedwriter.h"
#include "tests/vm/support/miniscript.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace {

class CHost : public vormelvm::IPageHeapHost {
public:
    int32_t GetCurrentLocalPage() override { return current; }
    int32_t current = -1;
};

void Write(const std::string& dir, const std::string& name, const vormelvm::CPageHeap& heap) {
    vormelvm::CImageStream w;
    if (!heap.SaveImage(w)) seedwriter::Fail(name);
    seedwriter::Write(dir, name, w.GetWritten());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    vormelvm::CCodeModel model;
    if (!minis::Load(model, minis::PageTestScript())) return 1;
    CHost host;
    vormelvm::CPageHeap heap;
    heap.SetCodeModel(&model);
    heap.SetHost(&host);

    Write(dir, "empty", heap);

    const int32_t global = heap.NewGlobalPage();
    vormelvm::CVarListPage::InitVarList(model.GetGlobals(), heap.GetGlobalPage(global)->Data(), heap);
    const int32_t text = heap.NewStringPage("\x82\xA0 global text");
    heap.WritePageWord(global, 0, 7);
    heap.WritePageWord(global, 1, text);
    Write(dir, "globals", heap);

    const int32_t gone = heap.NewStringPage("released");
    const int32_t local = heap.NewFuncPage(model.GetFunction(model.FindFunctionNumber("f")));
    const int32_t localText = heap.NewStringPage("local");
    heap.WritePageWord(local, 1, localText);
    const int32_t delegate = heap.NewDelegatePage();
    heap.WritePageWord(global, 2, delegate);
    host.current = local;
    vormelvm::CDelegatePage* d = heap.GetDelegatePage(delegate);
    d->Add(text, model.FindFunctionNumber("g"));
    d->Add(local, model.FindFunctionNumber("h"));
    d->BeginCall();
    heap.ReleasePage(gone);
    Write(dir, "locals-and-delegates", heap);

    // A reference global (page and index) and an optional local with its value.
    const int32_t other = heap.NewFuncPage(model.GetFunction(model.FindFunctionNumber("h")));
    heap.WritePageWord(global, 4, local);
    heap.WritePageWord(global, 5, 1);
    heap.AddPageRef(local);
    heap.WritePageWord(other, 2, heap.NewStringPage("optional"));
    heap.WritePageWord(other, 3, 0);
    Write(dir, "references", heap);

    // Arrays: strings (each element a page), an array of arrays, an unallocated one.
    using vormelvm::CObjType;
    const int32_t texts = heap.NewArrayPage(CObjType(vormelvm::kTypeString, -1));
    heap.GetArrayPage(texts)->Alloc(2);
    heap.GetArrayPage(texts)->SetString(1, "element");
    const int32_t rows = heap.NewArrayPage(CObjType(vormelvm::kTypeArray, -1, {CObjType(vormelvm::kTypeInt, -1)}));
    heap.GetArrayPage(rows)->Alloc(2);
    heap.GetArrayPage(rows)->GetArray(1)->Alloc(3);
    heap.NewArrayPage(CObjType(vormelvm::kTypeFloat, -1));
    Write(dir, "arrays", heap);

    // Structs that delegates call (their back-references), one held twice.
    const int32_t first = heap.NewStructPage(model.FindStructNumber("S"), true);
    const int32_t second = heap.NewStructPage(model.FindStructNumber("S"), false);
    heap.AddPageRef(second);
    d->Add(first, model.FindFunctionNumber("f"));
    d->Add(second, model.FindFunctionNumber("f"));
    heap.GetStructPage(first)->SetInt(0, 12);
    Write(dir, "structs", heap);
    return 0;
}
