// The Delegate library: each function on delegate pages of an installed machine, as the library
// call instruction hands them over (argument records popped off the value stack).
#include "libraries/delegate/delegate.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/binding/binding.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/pageheap.h"

using namespace vormelvm;
using namespace delegatelib;
using dispatchrun::Args;
using dispatchrun::CInstalledMachine;

namespace {

constexpr const char* kScript = R"(
.main main
.function void main
    EndOfFile
.function void alpha
    Return
.function void beta
    Return
)";
constexpr int32_t kAlpha = 1;
constexpr int32_t kBeta = 2;

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

class DelegateLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.Load(kScript)); }

    CPageHeap& Heap() { return m.Vm().GetPageHeap(); }
    int32_t NewDelegate(const Pairs& entries) {
        const int32_t page = Heap().NewDelegatePage();
        for (auto [o, f] : entries) EXPECT_TRUE(Heap().GetDelegatePage(page)->Add(o, f));
        return page;
    }
    Pairs Entries(int32_t page) {
        Pairs out;
        CDelegatePage* d = Heap().GetDelegatePage(page);
        for (int32_t i = 0; d && i < d->GetCount(); ++i) out.emplace_back(d->GetObject(i), d->GetFunction(i));
        return out;
    }
    // A delegate argument as the call instruction pops it: the stack's reference goes to the
    // record, so the page gets one for it first.
    CHLLArg Delegate(int32_t page) {
        Heap().AddPageRef(page);
        m.Vm().Stack().PushBack(page);
        return CHLLArg(CObjType(kTypeDelegate), m.Vm().Stack());
    }
    CHLLArg FunctionValue(int32_t object, int32_t function) {
        m.Vm().Stack().PushBack(object);
        m.Vm().Stack().PushBack(function);
        return CHLLArg(CObjType(kTypeFunction), m.Vm().Stack());
    }
    template <class... A>
    CHLLValue& Call(uint32_t function, A&&... args) {
        auto list = Args(std::forward<A>(args)...);
        EXPECT_EQ(Dispatch(&result, function, list), &result);
        return result;
    }

    CInstalledMachine m;
    CHLLValue result;
};

TEST_F(DelegateLibrary, SetAddRemoveAndClearChangeTheEntries) {
    const int32_t d = NewDelegate({{-1, kAlpha}, {7, kBeta}});
    EXPECT_EQ(Call(kDelegateAdd, Delegate(d), FunctionValue(-1, kAlpha)).type, kTypeVoid);
    EXPECT_EQ(Entries(d), (Pairs{{7, kBeta}, {-1, kAlpha}}));  // moved last, not doubled
    EXPECT_EQ(Call(kDelegateCount, Delegate(d)).value, 2);

    EXPECT_EQ(Call(kDelegateRemove, Delegate(d), FunctionValue(7, kBeta)).type, kTypeVoid);
    EXPECT_EQ(Entries(d), (Pairs{{-1, kAlpha}}));
    EXPECT_EQ(Call(kDelegateRemove, Delegate(d), FunctionValue(9, kBeta)).type, kTypeVoid);  // absent: fine

    EXPECT_EQ(Call(kDelegateSet, Delegate(d), FunctionValue(3, kBeta)).type, kTypeVoid);
    EXPECT_EQ(Entries(d), (Pairs{{3, kBeta}}));
    // Set with function 0 leaves the delegate empty.
    EXPECT_EQ(Call(kDelegateSet, Delegate(d), FunctionValue(3, 0)).type, kTypeVoid);
    EXPECT_EQ(Entries(d), Pairs{});

    Call(kDelegateAdd, Delegate(d), FunctionValue(-1, kAlpha));
    EXPECT_EQ(Call(kDelegateClear, Delegate(d)).type, kTypeVoid);
    EXPECT_EQ(Entries(d), Pairs{});
    // The argument records gave back the references they were handed.
    EXPECT_EQ(Heap().GetPageRefCount(d), 1);
}

TEST_F(DelegateLibrary, QueriesCountCompareAndName) {
    const int32_t ab = NewDelegate({{-1, kAlpha}, {4, kBeta}});
    const int32_t ba = NewDelegate({{4, kBeta}, {-1, kAlpha}});
    const int32_t a = NewDelegate({{-1, kAlpha}});
    const int32_t empty = NewDelegate({});

    EXPECT_EQ(Call(kDelegateCount, Delegate(ab)).value, 2);
    EXPECT_EQ(Call(kDelegateIsEmpty, Delegate(ab)).value, 0);
    EXPECT_EQ(Call(kDelegateIsEmpty, Delegate(empty)).value, 1);
    EXPECT_EQ(Call(kDelegateIsEmpty, Delegate(empty)).type, kTypeBool);

    EXPECT_EQ(Call(kDelegateEquals, Delegate(ab), Delegate(ba)).value, 1);  // order does not count
    EXPECT_EQ(Call(kDelegateEquals, Delegate(ab), Delegate(a)).value, 0);
    EXPECT_EQ(Call(kDelegateEquals, Delegate(a), Delegate(ab)).value, 0);

    EXPECT_EQ(Call(kDelegateContains, Delegate(ab), FunctionValue(4, kBeta)).value, 1);
    EXPECT_EQ(Call(kDelegateContains, Delegate(ab), FunctionValue(-1, kBeta)).value, 0);

    EXPECT_EQ(m.Text(Call(kDelegateNames, Delegate(ba))), "beta, alpha");
    EXPECT_EQ(m.Text(Call(kDelegateNames, Delegate(empty))), "");
}

TEST_F(DelegateLibrary, BadNumbersAndArgumentsFailOrReadAsEmpty) {
    const int32_t d = NewDelegate({{-1, kAlpha}});
    // A number the library lacks.
    EXPECT_EQ(Call(9, Delegate(d)).type, kTypeUnset);
    EXPECT_EQ(Call(kDelegateCount).type, kTypeUnset);
    // Argument 1 that is no function value: nothing changes and the call fails.
    for (uint32_t f : {kDelegateSet, kDelegateAdd, kDelegateContains, kDelegateRemove}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Call(f, Delegate(d), m.Int(kAlpha)).type, kTypeUnset);
        EXPECT_EQ(Entries(d), (Pairs{{-1, kAlpha}}));
    }
    // Argument 0 naming no delegate page (a variable not made yet, or a string page): adding
    // fails, everything else reads it as empty.
    const int32_t text = Heap().NewStringPage("x");
    for (int32_t missing : {-1, 999, text}) {
        SCOPED_TRACE(missing);
        auto none = [&] {
            m.Vm().Stack().PushBack(missing);
            return CHLLArg(CObjType(kTypeRefDelegate), m.Vm().Stack());
        };
        EXPECT_EQ(Call(kDelegateSet, none(), FunctionValue(-1, kAlpha)).type, kTypeUnset);
        EXPECT_EQ(Call(kDelegateAdd, none(), FunctionValue(-1, kAlpha)).type, kTypeUnset);
        EXPECT_EQ(Call(kDelegateRemove, none(), FunctionValue(-1, kAlpha)).type, kTypeVoid);
        EXPECT_EQ(Call(kDelegateClear, none()).type, kTypeVoid);
        EXPECT_EQ(Call(kDelegateCount, none()).value, 0);
        EXPECT_EQ(Call(kDelegateIsEmpty, none()).value, 1);
        EXPECT_EQ(Call(kDelegateContains, none(), FunctionValue(-1, kAlpha)).value, 0);
        EXPECT_EQ(Call(kDelegateEquals, none(), Delegate(NewDelegate({}))).value, 1);
        EXPECT_EQ(Call(kDelegateEquals, none(), Delegate(d)).value, 0);
        EXPECT_EQ(m.Text(Call(kDelegateNames, none())), "");
    }
    EXPECT_EQ(Heap().GetPageRefCount(text), 1);
    EXPECT_TRUE(m.dialog.messages.empty());
}

// The library as a script declares and calls it, with the delegate passed by reference and the
// function value as its two words (object page, function number). Library 0 is the system
// library, as in every script.
TEST(DelegateLibraryScript, AScriptChangesAndReadsItsDelegate) {
    ASSERT_TRUE(RegisterDelegateLibrary());
    {
        const char* decls = R"(
.global D g
.delegate int D
.function void none
    Return
.function int e1
    Push 1
    Return
.function int e2
    Push 2
    Return
.library system
.library Delegate
    .hllfunc void Set(ref D d, type(95) f)
    .hllfunc void Add(ref D d, type(95) f)
    .hllfunc int Count(ref D d)
    .hllfunc bool IsEmpty(ref D d)
    .hllfunc bool Equals(ref D a, ref D b)
    .hllfunc bool Contains(ref D d, type(95) f)
    .hllfunc void Remove(ref D d, type(95) f)
    .hllfunc void Clear(ref D d)
    .hllfunc string Names(ref D d)
)";
        const std::string g = "    PushGlobalPage\n    Push 0\n    Ref 1\n";
        const std::string body = "    PushGlobalPage\n    Push 0\n    NewDelegate\n    Assign 1\n    Pop\n" + g +
                                 "    Push -1\n    Push 2\n    CallHll Delegate, Set, 0\n" + g +
                                 "    Push -1\n    Push 1\n    CallHll Delegate, Add, 0\n" + g +
                                 "    CallHll Delegate, Count, 0\n" + g + "    CallHll Delegate, Names, 0\n" + g +
                                 "    PrepareCallDelegate D\ncall:\n    CallDelegate D, done\n    Jump call\ndone:\n";
        scriptrun::CScriptRun run;
        vmtest::SValueHeapGuard guard(run.Vm());
        ASSERT_TRUE(run.Load(scriptrun::MainScript(body, "", decls)));
        ASSERT_TRUE(hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()));
        run.Run();
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
        const std::vector<int32_t> stack = run.Stack();
        ASSERT_EQ(stack.size(), 3u);
        EXPECT_EQ(stack[0], 2);
        EXPECT_EQ(run.Text(stack[1]), "e2, e1");
        EXPECT_EQ(stack[2], 1);  // e2 ran first, e1 last
        int32_t page = -1;
        run.Heap().ReadPageWord(run.Heap().GetGlobalPageNumber(), 0, page);
        EXPECT_EQ(run.RefCount(page), 1);  // the reference arguments gave theirs back
    }
    hllbinder::ResetBuiltinDispatchers();
}

}  // namespace
