// Releasing a long chain of pages (a forged image can make one of any length) must not recurse
// once per link: the heap finishes deep releases iteratively, and every page still goes.
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/miniscript.h"
#include "vm/codemodel.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace {

using namespace vormelvm;

TEST(DeepRelease, AChainOfStructsLongerThanAnyStackIsFreedWhole) {
    // struct 0 "Node" { Node next; string label; }
    minis::SScript script;
    script.structs.push_back({"Node", {{"next", CObjType(kTypeStruct, 0)}, {"label", minis::Type(kTypeString)}}});
    CCodeModel model;
    ASSERT_TRUE(minis::Load(model, script));
    CPageHeap heap;
    heap.SetCodeModel(&model);

    const int32_t start = heap.CountPages();
    constexpr int32_t kLinks = 200000;
    int32_t head = -1;
    for (int32_t i = 0; i < kLinks; ++i) {
        const int32_t node = heap.MakeStructPage(0);
        ASSERT_GE(node, 0);
        CStructPage* page = heap.GetStructPage(node);
        ASSERT_TRUE(page->SetWord(0, head));  // the new node owns the old head's reference
        ASSERT_TRUE(page->SetWord(1, heap.NewStringPage("x")));
        head = node;
    }
    ASSERT_EQ(heap.CountPages(), start + 2 * kLinks);

    EXPECT_TRUE(heap.ReleasePage(head));
    EXPECT_EQ(heap.CountPages(), start);
    // The numbers are all free again: the next page reuses one of them.
    EXPECT_LT(heap.NewStringPage("y"), 2 * kLinks);
}

}  // namespace
