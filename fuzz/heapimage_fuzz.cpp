// Page-heap images from arbitrary bytes, against a small fixed script. A load must never crash;
// a heap that loads must write an image that loads again and writes the same bytes, and must
// survive releasing every page whatever its (forged) counts and page references say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/vm/support/miniscript.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct SFixture {
    SFixture() {
        // Notices about damaged images (unknown kinds, range errors) would flood the output.
        platform::SetConsoleCapture(&notices);
        Check(minis::Load(model, minis::PageTestScript()));
    }
    std::string notices;
    vormelvm::CCodeModel model;
};

SFixture& Fixture() {
    static SFixture fixture;
    return fixture;
}

std::vector<uint8_t> Save(const vormelvm::CPageHeap& heap) {
    vormelvm::CImageStream w;
    Check(heap.SaveImage(w));
    return w.GetWritten();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SFixture& fixture = Fixture();
    fixture.notices.clear();
    if (size > 0x100000) return 0;

    vormelvm::CPageHeap heap;
    heap.SetCodeModel(&fixture.model);
    vormelvm::CImageStream reader(data, static_cast<int32_t>(size));
    if (!heap.LoadImage(reader)) return 0;

    const std::vector<uint8_t> first = Save(heap);
    vormelvm::CPageHeap again;
    again.SetCodeModel(&fixture.model);
    vormelvm::CImageStream second(first.data(), static_cast<int32_t>(first.size()));
    Check(again.LoadImage(second));
    Check(Save(again) == first);

    // Delegate calls walk the loaded cursor and end.
    for (int32_t i = 0; i < heap.GetTableSize(); ++i) {
        if (vormelvm::CDelegatePage* d = heap.GetDelegatePage(i)) {
            int32_t o = 0, f = 0, c = 0;
            for (int32_t n = 0; n < 64 && d->NextCallEntry(o, f, c); ++n) {
            }
        }
    }
    // Array operations over forged element words move and release whatever the words name.
    for (int32_t i = 0; i < heap.GetTableSize(); ++i) {
        if (vormelvm::CArrayPage* a = heap.GetArrayPage(i)) {
            const int32_t count = a->GetCount();
            if (count > 1) a->Swap(0, count - 1);
            a->Insert(count);
            a->Erase(0);
        }
    }
    // Struct assignment and the delegate walk over forged members and back-references.
    for (int32_t i = 0; i < heap.GetTableSize(); ++i) {
        if (vormelvm::CStructPage* s = heap.GetStructPage(i)) {
            for (int32_t j = heap.GetTableSize() - 1; j >= 0; --j) {
                if (vormelvm::CStructPage* t = heap.GetStructPage(j)) {
                    t->Assign(s);
                    break;
                }
            }
            vormelvm::ForEachDelegate(vormelvm::kTypeStruct, i, heap, [](vormelvm::CDelegatePage&) { return true; });
        }
    }
    // Releasing everything runs every kind's Clear over forged words and entries.
    for (int32_t i = 0; i < heap.GetTableSize(); ++i)
        for (int32_t n = 0; n < 64 && heap.ReleasePage(i); ++n) {
        }
    heap.RebuildFreeList();
    Check(heap.NewStringPage("after") >= 0);
    return 0;
}
