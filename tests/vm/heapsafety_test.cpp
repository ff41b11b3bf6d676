// Script code run from inside heap operations (constructors, destructors) and struct
// declarations from outside must not corrupt the heap: an array grown by a constructor while it
// is being filled, a struct that holds itself by value, a destructor that fails while delegate
// entries still name its page.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tools/okbasm/okbasm.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace {

using namespace vormelvm;

// Stands in for the machine: a struct method "runs" by calling `method`.
class CScriptHost final : public IPageHeapHost {
public:
    int32_t GetCurrentLocalPage() override { return -1; }
    bool RunStructMethod(int32_t function, int32_t structPage) override {
        ++calls;
        return method ? method(function, structPage) : true;
    }
    std::function<bool(int32_t, int32_t)> method;
    int32_t calls = 0;
};

class HeapSafety : public ::testing::Test {
protected:
    void Load(const std::string& declarations) {
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(".main main\n" + declarations + R"(
.function void main
    FunctionStart main
    Return
    FunctionEnd main
)",
                                                                   error);
        ASSERT_FALSE(bytes.empty()) << error;
        ASSERT_TRUE(model.LoadFromMemory(bytes.data(), bytes.size(), "heapsafety.okb"));
        heap.SetCodeModel(&model);
        heap.SetHost(&host);
    }
    int32_t Struct(const char* name) const { return model.FindStructNumber(name); }

    std::string notices;
    CCodeModel model;
    CPageHeap heap;
    CScriptHost host;
    void SetUp() override { platform::SetConsoleCapture(&notices); }
    void TearDown() override { platform::SetConsoleCapture(nullptr); }
};

TEST_F(HeapSafety, AConstructorThatGrowsTheArrayBeingFilledDoesNotWriteIntoItsOldBlock) {
    Load(R"(
.struct S ctor=S@ctor
.member string s
.function void S@ctor
    FunctionStart S@ctor
    Return
    FunctionEnd S@ctor
)");
    const int32_t start = heap.CountPages();
    const int32_t array = heap.NewArrayPage(CObjType(kTypeStruct, Struct("S")));
    ASSERT_GE(array, 0);
    CArrayPage* page = heap.GetArrayPage(array);
    // The first constructor grows the array far enough to move its block.
    host.method = [&](int32_t, int32_t) {
        if (host.calls == 1) return page->Resize(1000);
        return true;
    };
    ASSERT_TRUE(page->Alloc(2));
    EXPECT_EQ(page->GetCount(), 1000);
    for (int32_t i = 0; i < page->GetCount(); ++i) {
        int32_t word = -1;
        ASSERT_TRUE(page->GetWord(i, word));
        ASSERT_NE(heap.GetStructPage(word), nullptr) << i;
    }
    EXPECT_TRUE(heap.ReleasePage(array));
    EXPECT_EQ(heap.CountPages(), start);
}

TEST_F(HeapSafety, AStructThatHoldsItselfByValueIsRefusedNotRecursedInto) {
    Load(R"(
.struct A
.member int x
.member B b
.struct B
.member A a
)");
    const int32_t start = heap.CountPages();
    EXPECT_EQ(heap.NewStructPage(Struct("A"), false), -1);
    EXPECT_NE(notices.find("nest more than 64 deep"), std::string::npos) << notices;
    EXPECT_EQ(heap.CountPages(), start);
    // Cloning goes through the same door.
    EXPECT_EQ(heap.ClonePage(heap.MakeStructPage(Struct("A"))), -1);
}

TEST_F(HeapSafety, AFailedDestructorLeavesNoDelegateEntryNamingTheRecycledPage) {
    Load(R"(
.struct Bad dtor=Bad@dtor
.member int x
.function void Bad@dtor
    FunctionStart Bad@dtor
    Return
    FunctionEnd Bad@dtor
.function void Bad@f
    FunctionStart Bad@f
    Return
    FunctionEnd Bad@f
)");
    host.method = [](int32_t, int32_t) { return false; };
    const int32_t bad = heap.NewStructPage(Struct("Bad"), false);
    const int32_t delegate = heap.NewDelegatePage();
    ASSERT_GE(bad, 0);
    ASSERT_GE(delegate, 0);
    CDelegatePage* d = heap.GetDelegatePage(delegate);
    ASSERT_TRUE(d->Add(bad, model.FindFunctionNumber("Bad@f")));
    heap.ReleasePage(bad);
    EXPECT_FALSE(heap.PageExists(bad));
    EXPECT_EQ(d->GetCount(), 0);
}

TEST_F(HeapSafety, AnArrayDroppedByADestructorItRunsFinishesTheOperationFirst) {
    Load(R"(
.struct S dtor=S@dtor
.member string s
.function void S@dtor
    FunctionStart S@dtor
    Return
    FunctionEnd S@dtor
)");
    const int32_t start = heap.CountPages();
    const int32_t array = heap.NewArrayPage(CObjType(kTypeStruct, Struct("S")));
    CArrayPage* page = heap.GetArrayPage(array);
    ASSERT_TRUE(page->Alloc(3));
    // The first destructor drops the array's only reference (a script clearing the variable).
    host.method = [&](int32_t, int32_t) {
        if (host.calls == 1) heap.ReleasePage(array);
        return true;
    };
    EXPECT_TRUE(page->Resize(1));
    // The array went when the shrink was over, not in the middle of it, and took all its pages.
    EXPECT_FALSE(heap.PageExists(array));
    EXPECT_EQ(heap.CountPages(), start);
    // The recycled page comes back empty.
    const int32_t again = heap.NewArrayPage(CObjType(kTypeInt));
    ASSERT_NE(heap.GetArrayPage(again), nullptr);
    EXPECT_EQ(heap.GetArrayPage(again)->GetCount(), 0);
}

// A destructor is script code run from inside an array operation: whatever it does to that very
// array (shrink, grow, empty, erase) must leave no element page freed twice or lost, and touch no
// freed block. What the array holds afterwards is open; every page is accounted for.
TEST_F(HeapSafety, ADestructorThatChangesTheArrayBeingShrunkLosesAndFreesNothingTwice) {
    Load(R"(
.struct S dtor=S@dtor
.member string s
.function void S@dtor
    FunctionStart S@dtor
    Return
    FunctionEnd S@dtor
)");
    using Step = std::function<void(CArrayPage&)>;
    const std::pair<const char*, Step> steps[] = {
        // The first five release elements, and so run destructors.
        {"resize to 1", [](CArrayPage& a) { a.Resize(1); }},
        {"alloc 2", [](CArrayPage& a) { a.Alloc(2); }},
        {"free", [](CArrayPage& a) { a.Free(); }},
        {"erase 0", [](CArrayPage& a) { a.Erase(0); }},
        {"erase last", [](CArrayPage& a) { a.Erase(a.GetCount() - 1); }},
        {"resize to 5", [](CArrayPage& a) { a.Resize(5); }},
        {"insert 0", [](CArrayPage& a) { a.Insert(0); }},
    };
    for (size_t o = 0; o < 5; ++o) {
        const auto& [operation, operate] = steps[o];
        for (const auto& [change, act] : steps) {
            SCOPED_TRACE(std::string(operation) + ", the destructor: " + change);
            const int32_t start = heap.CountPages();
            const int32_t array = heap.NewArrayPage(CObjType(kTypeStruct, Struct("S")));
            CArrayPage* page = heap.GetArrayPage(array);
            ASSERT_TRUE(page->Alloc(4));
            host.calls = 0;
            host.method = [&, act = act](int32_t, int32_t) {
                if (host.calls == 1) act(*heap.GetArrayPage(array));
                return true;
            };
            operate(*page);
            host.method = nullptr;
            EXPECT_GT(host.calls, 0);
            ASSERT_EQ(heap.GetArrayPage(array), page);
            for (int32_t i = 0; i < page->GetCount(); ++i) EXPECT_TRUE(heap.PageExists(page->GetPageWord(i)));
            heap.ReleasePage(array);
            EXPECT_EQ(heap.CountPages(), start);
        }
    }
}

}  // namespace
