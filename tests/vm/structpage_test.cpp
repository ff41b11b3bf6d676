// Struct pages: construction and destruction through the machine, members through IVMStruct,
// deep assignment with the delegate registrations carried over, the delegate entries a freed
// struct leaves behind (none), page images, and the instructions NewStruct, StructAssign, As,
// VariableSwap and PageCopy on structs.
#include "vm/pages/structpage.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "tests/vm/support/vmrun.h"
#include "vm/hllnative.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/stringpage.h"

namespace {

using namespace vormelvm;
using vmtest::SMachine;

// Declarations shared by every script here. Globals: constructed (0), destroyed (1), seenChar
// (2: the first character of this.s as the destructor saw it), seenX (3), gS (4, a struct S).
// Struct numbers: S 0, P 1, Inner 2, Bad 3, BadCtor 4, Holder 5.
const char kDecls[] = R"(
.global int constructed
.global int destroyed
.global int seenChar
.global int seenX
.global S gS
.delegate void D
.struct S ctor=S@ctor dtor=S@dtor
.member int x
.member string s
.pair 20 9
.struct P
.member int x
.member string s
.member D d
.member Inner in
.member float f
.member bool b
.struct Inner
.member int v
.member string t
.struct Bad dtor=Bad@dtor
.member string s
.struct BadCtor ctor=BadCtor@ctor dtor=S@dtor
.member string s
.struct Holder
.member array<P> ps
.member array<D> ds
.member D own

.function void S@ctor
    PushStructPage
    Push 0
    Push 7
    Assign 1
    Pop
    PushStructPage
    Push 1
    NewString "hi"
    Assign 1
    Pop
    PushGlobalPage
    Push 0
    VariableInc
    Return
.function void S@dtor
    PushGlobalPage
    Push 1
    VariableInc
    PushGlobalPage
    Push 2
    PushStructPage
    Push 1
    Ref 1
    Push 0
    CharRef
    Assign 1
    Pop
    PushGlobalPage
    Push 3
    PushStructPage
    Push 0
    Ref 1
    Assign 1
    Pop
    Return
.function void S@init
    .param int v
    PushStructPage
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    Assign 1
    Pop
    PushStructPage
    Push 1
    NewString "arg"
    Assign 1
    Pop
    Return
.function void Bad@dtor
    .op 2
    Return
.function void BadCtor@ctor
    PushStructPage
    Push 0
    NewString "doomed"
    Assign 1
    Pop
    .op 2
    Return
.function void P@f
    Return
.function void P@g
    Return
)";

// Struct numbers in the order the source declares them (Inner, 2, is only reached through P).
constexpr int32_t kS = 0, kP = 1, kBad = 3, kBadCtor = 4, kHolder = 5;
constexpr int32_t kConstructed = 0, kDestroyed = 1, kSeenChar = 2, kSeenX = 3, kGlobalS = 4;
// Member indices of P.
constexpr int32_t kPx = 0, kPs = 1, kPd = 2, kPin = 3, kPf = 4, kPb = 5;

// A machine standing at the start of an empty main: the heap runs constructors and destructors
// through it.
class StructPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            m.Load(std::string(".main main\n") + kDecls + ".function void main\n    EndOfFile\n", EDispatch::kSwitch));
        f = m.vm->GetCodeModelRef().FindFunctionNumber("P@f");
        g = m.vm->GetCodeModelRef().FindFunctionNumber("P@g");
        ASSERT_GT(f, 0);
        ASSERT_GT(g, 0);
        pagesAtStart = Heap().CountPages();
    }

    CPageHeap& Heap() { return m.vm->GetPageHeap(); }
    int32_t Global(int32_t index) {
        int32_t word = -12345;
        Heap().ReadPageWord(Heap().GetGlobalPageNumber(), index, word);
        return word;
    }
    CStructPage* Struct(int32_t page) { return Heap().GetStructPage(page); }
    int32_t Word(int32_t page, int32_t index) {
        int32_t word = -12345;
        Heap().ReadPageWord(page, index, word);
        return word;
    }
    std::string Text(int32_t page) {
        CStringPage* p = Heap().GetStringPage(page);
        return p && p->GetText() ? p->GetText() : "<no string page>";
    }
    CDelegatePage* Delegate(int32_t page) { return Heap().GetDelegatePage(page); }
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    Pairs Entries(int32_t delegate) {
        Pairs out;
        CDelegatePage* d = Delegate(delegate);
        for (int32_t i = 0; d && i < d->GetCount(); ++i) out.emplace_back(d->GetObject(i), d->GetFunction(i));
        return out;
    }
    std::vector<int32_t> BackReferences(int32_t page) {
        CStructPage* s = Struct(page);
        return s ? s->GetBackReferences() : std::vector<int32_t>{-999};
    }
    // A P without constructor: its members get their pages.
    int32_t NewP() { return Heap().NewStructPage(kP, false); }

    SMachine m;
    vmtest::SValueHeapGuard heapGuard{*m.vm};
    int32_t f = -1, g = -1;
    int32_t pagesAtStart = 0;
};

// ---- making structs

TEST_F(StructPageTest, WithoutConstructorEveryMemberGetsItsValueAndNestedStructsTheirPages) {
    const int32_t p = NewP();
    CStructPage* s = Struct(p);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetStructName(), "P");
    EXPECT_EQ(s->GetStructNumber(), kP);
    EXPECT_EQ(s->GetNumber(), p);
    EXPECT_EQ(Heap().GetPageVarCount(p), 6);
    EXPECT_EQ(Word(p, kPx), 0);
    EXPECT_EQ(Text(Word(p, kPs)), "");
    EXPECT_NE(Delegate(Word(p, kPd)), nullptr);
    const int32_t inner = Word(p, kPin);
    ASSERT_NE(Struct(inner), nullptr);
    EXPECT_EQ(Text(Word(inner, 1)), "");
    EXPECT_EQ(Heap().CountPages(), pagesAtStart + 5);  // P, s, d, Inner, Inner.t

    // A number that names no struct makes nothing.
    for (int32_t bad : {-1, 6, 1000}) {
        EXPECT_EQ(Heap().MakeStructPage(bad), -1) << bad;
        EXPECT_EQ(Heap().NewStructPage(bad, true), -1) << bad;
    }
    EXPECT_EQ(Heap().CountPages(), pagesAtStart + 5);
}

TEST_F(StructPageTest, TheConstructorRunsAndMakesThePageHoldingMembers) {
    const int32_t p = Heap().NewStructPage(kS, true);
    ASSERT_GE(p, 0);
    EXPECT_EQ(Global(kConstructed), 1);
    EXPECT_EQ(Word(p, 0), 7);
    EXPECT_EQ(Text(Word(p, 1)), "hi");
    EXPECT_EQ(Heap().GetPageRefCount(p), 1);  // the method's hold on its page went with it
    EXPECT_TRUE(m.dialog.messages.empty());

    // Made without the flag, the constructor does not run and the members are initialised.
    const int32_t q = Heap().NewStructPage(kS, false);
    EXPECT_EQ(Global(kConstructed), 1);
    EXPECT_EQ(Word(q, 0), 0);
    EXPECT_EQ(Text(Word(q, 1)), "");
}

TEST_F(StructPageTest, TheLastReleaseRunsTheDestructorAndThenFreesTheStringMembers) {
    const int32_t p = Heap().NewStructPage(kS, true);
    ASSERT_GE(p, 0);
    const int32_t text = Word(p, 1);
    ASSERT_TRUE(Heap().AddPageRef(p));
    ASSERT_TRUE(Heap().ReleasePage(p));
    EXPECT_EQ(Global(kDestroyed), 0);  // not the last reference

    ASSERT_TRUE(Heap().ReleasePage(p));
    EXPECT_EQ(Global(kDestroyed), 1);
    // The destructor still saw its members: this.s read "hi", this.x 7.
    EXPECT_EQ(Global(kSeenChar), 'h');
    EXPECT_EQ(Global(kSeenX), 7);
    EXPECT_FALSE(Heap().PageExists(p));
    EXPECT_FALSE(Heap().PageExists(text));
    EXPECT_EQ(Heap().CountPages(), pagesAtStart);
    EXPECT_TRUE(m.dialog.messages.empty());
}

TEST_F(StructPageTest, ADestructorThatFailsLeavesTheMembersButTheStructIsRecycled) {
    const int32_t p = Heap().NewStructPage(kBad, false);
    const int32_t text = Word(p, 0);
    ASSERT_TRUE(Heap().PageExists(text));
    ASSERT_TRUE(Heap().ReleasePage(p));
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0].rfind("未定義命令コード【 2 】", 0), 0u) << m.dialog.messages[0];
    EXPECT_FALSE(Heap().PageExists(p));
    EXPECT_TRUE(Heap().PageExists(text));  // released by nobody: the destructor failed
    EXPECT_EQ(Heap().GetPoolSize(kPageStruct), 1);
}

TEST_F(StructPageTest, AFailedConstructorGivesMinusOneAndLeavesNothingBehind) {
    const int32_t p = Heap().NewStructPage(kBadCtor, true);
    EXPECT_EQ(p, -1);
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    // The string the constructor made went with the page; the destructor did not run on a
    // struct that was never constructed.
    EXPECT_EQ(Heap().CountPages(), pagesAtStart);
    EXPECT_EQ(Global(kDestroyed), 0);
}

TEST_F(StructPageTest, AHeapWithoutMachineRefusesStructsThatNeedTheirConstructorLoudly) {
    CPageHeap heap;
    heap.SetCodeModel(&m.vm->GetCodeModelRef());
    std::string console;
    platform::SetConsoleCapture(&console);
    EXPECT_EQ(heap.NewStructPage(kS, true), -1);
    platform::SetConsoleCapture(nullptr);
    EXPECT_NE(console.find("no machine runs this heap"), std::string::npos) << console;
    EXPECT_EQ(heap.CountPages(), 0);
    // Structs without constructor need no machine.
    EXPECT_GE(heap.NewStructPage(kP, true), 0);
}

// ---- IVMStruct

TEST_F(StructPageTest, MembersAreReachedByTypeAndWrongTypesOrIndicesFail) {
    const int32_t p = NewP();
    IVMStruct* s = Struct(p);
    std::string console;
    platform::SetConsoleCapture(&console);

    EXPECT_EQ(s->GetMemberCount(), 6);
    EXPECT_EQ(s->GetMemberType(kPd), kTypeDelegate);
    EXPECT_TRUE(s->SetInt(kPx, 41));
    EXPECT_TRUE(s->SetInt(kPb, 1));
    EXPECT_TRUE(s->SetFloat(kPf, 2.5f));
    EXPECT_TRUE(s->SetString(kPs, "text"));
    EXPECT_EQ(*s->GetIntAddress(kPx), 41);
    EXPECT_EQ(*s->GetFloatAddress(kPf), 2.5f);
    EXPECT_STREQ(s->GetString(kPs)->GetString(), "text");
    ASSERT_NE(s->GetStruct(kPin), nullptr);
    EXPECT_STREQ(s->GetStruct(kPin)->GetStructName(), "Inner");
    EXPECT_EQ(s->GetData()[kPx], 41);
    EXPECT_TRUE(console.empty()) << console;

    // A member of another type: null or false, without a message.
    EXPECT_EQ(s->GetIntAddress(kPf), nullptr);
    EXPECT_EQ(s->GetFloatAddress(kPx), nullptr);
    EXPECT_EQ(s->GetString(kPx), nullptr);
    EXPECT_EQ(s->GetStruct(kPs), nullptr);
    EXPECT_EQ(s->GetArray(kPs), nullptr);
    EXPECT_FALSE(s->SetInt(kPf, 1));
    EXPECT_FALSE(s->SetFloat(kPx, 1.0f));
    EXPECT_FALSE(s->SetString(kPx, "x"));
    EXPECT_TRUE(console.empty()) << console;

    // An invalid index: the range message, every time.
    const std::string range = "CStructPage";
    for (int32_t index : {-1, 6, 1 << 30}) {
        console.clear();
        EXPECT_EQ(s->GetIntAddress(index), nullptr);
        EXPECT_EQ(s->GetMemberType(index), -1);
        EXPECT_FALSE(s->SetInt(index, 1));
        size_t shown = 0;
        for (size_t at = console.find(range); at != std::string::npos; at = console.find(range, at + 1)) ++shown;
        EXPECT_EQ(shown, 3u) << index << ": " << console;
    }
    platform::SetConsoleCapture(nullptr);

    // A struct global is reached through IVMGlobal as its IVMStruct.
    ASSERT_TRUE(Heap().WritePageWord(Heap().GetGlobalPageNumber(), kGlobalS, p));
    CGlobalPage* globals = Heap().GetGlobalPage(Heap().GetGlobalPageNumber());
    EXPECT_EQ(globals->GetVarPointer(kGlobalS), static_cast<void*>(s));
    ASSERT_TRUE(Heap().WritePageWord(Heap().GetGlobalPageNumber(), kGlobalS, -1));
}

TEST_F(StructPageTest, ADllReceivesAStructArgumentAsItsIVMStruct) {
    const int32_t p = NewP();
    SHllFunctionInfo function;
    function.argumentTypes = {CObjType(kTypeStruct, kP), CObjType(kTypeRefStruct, kP), CObjType(kTypeStruct, kP)};
    memory::CFastIntVector stack;
    std::vector<CHLLArg> args;
    // Popped as the library call pops them: a value hands over the stack's reference, a
    // reference takes one of its own.
    ASSERT_TRUE(Heap().AddPageRef(p));
    for (int32_t word : {p, p, -1}) stack.PushBack(word);
    args.emplace_back(function.argumentTypes[2], stack);
    args.emplace_back(function.argumentTypes[1], stack);
    args.emplace_back(function.argumentTypes[0], stack);
    std::swap(args[0], args[2]);
    std::vector<SNativeArgument> native;
    std::string refused;
    ASSERT_TRUE(MakeNativeArguments(function, args, native, refused)) << refused;
    ASSERT_EQ(native.size(), 3u);
    EXPECT_EQ(native[0].p, static_cast<void*>(static_cast<IVMStruct*>(Struct(p))));
    EXPECT_EQ(native[1].p, native[0].p);
    EXPECT_EQ(native[2].p, nullptr);
    args.clear();
    EXPECT_EQ(Heap().GetPageRefCount(p), 1);
}

// ---- assignment

TEST_F(StructPageTest, AssignDeepCopiesIntoTheDestinationsOwnPages) {
    const int32_t a = NewP();
    const int32_t b = NewP();
    Struct(a)->SetInt(kPx, 5);
    Struct(a)->SetString(kPs, "copied");
    Struct(Word(a, kPin))->SetString(1, "inner");
    const std::vector<int32_t> bPages = {Word(b, kPs), Word(b, kPd), Word(b, kPin)};
    const int32_t pages = Heap().CountPages();

    ASSERT_TRUE(Struct(b)->Assign(Struct(a)));
    EXPECT_EQ(Word(b, kPx), 5);
    EXPECT_EQ(Text(Word(b, kPs)), "copied");
    EXPECT_EQ(Text(Word(Word(b, kPin), 1)), "inner");
    // Each variable keeps its own pages; nothing was made or freed.
    EXPECT_EQ((std::vector<int32_t>{Word(b, kPs), Word(b, kPd), Word(b, kPin)}), bPages);
    EXPECT_EQ(Heap().CountPages(), pages);
    Struct(a)->SetString(kPs, "changed later");
    EXPECT_EQ(Text(Word(b, kPs)), "copied");

    // A struct of another declaration is refused before anything changes.
    const int32_t s = Heap().NewStructPage(kS, false);
    const int32_t outside = Heap().NewDelegatePage();
    ASSERT_TRUE(Delegate(outside)->Add(b, f));
    EXPECT_FALSE(Struct(b)->Assign(Struct(s)));
    EXPECT_FALSE(Struct(s)->Assign(Struct(b)));
    EXPECT_FALSE(Struct(b)->Assign(nullptr));
    EXPECT_EQ(Word(b, kPx), 5);
    EXPECT_EQ(Entries(outside), (Pairs{{b, f}}));
    EXPECT_EQ(BackReferences(b), std::vector<int32_t>{outside});
}

TEST_F(StructPageTest, AssignCarriesTheDelegateRegistrationsOverToTheCopy) {
    const int32_t src = NewP();
    const int32_t dst = NewP();
    const int32_t outside = Heap().NewDelegatePage();
    ASSERT_TRUE(Delegate(outside)->Add(src, f));
    ASSERT_TRUE(Delegate(outside)->Add(dst, g));  // dst's own registration goes with the copy
    // The source's delegate member calls the source.
    const int32_t srcMember = Word(src, kPd);
    ASSERT_TRUE(Delegate(srcMember)->Add(src, g));

    ASSERT_TRUE(Struct(dst)->Assign(Struct(src)));
    // A delegate outside both that called src.f now calls dst.f too.
    EXPECT_EQ(Entries(outside), (Pairs{{src, f}, {dst, f}}));
    // The copy's delegate member calls the copy instead of the source; the source's own member
    // does not call the copy.
    EXPECT_EQ(Entries(Word(dst, kPd)), (Pairs{{dst, g}}));
    EXPECT_EQ(Entries(srcMember), (Pairs{{src, g}}));
    std::vector<int32_t> dstRefs = BackReferences(dst);
    std::sort(dstRefs.begin(), dstRefs.end());
    std::vector<int32_t> expected = {outside, Word(dst, kPd)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dstRefs, expected);

    // Assigning a struct to itself changes nothing, its delegates included.
    ASSERT_TRUE(Struct(src)->Assign(Struct(src)));
    EXPECT_EQ(Entries(outside), (Pairs{{src, f}, {dst, f}}));
    EXPECT_EQ(Entries(srcMember), (Pairs{{src, g}}));
}

TEST_F(StructPageTest, ReleasingAStructRemovesTheDelegateEntriesThatCallIt) {
    const int32_t p = NewP();
    const int32_t q = NewP();
    const int32_t d1 = Heap().NewDelegatePage();
    const int32_t d2 = Heap().NewDelegatePage();
    ASSERT_TRUE(Delegate(d1)->Add(p, f));
    ASSERT_TRUE(Delegate(d1)->Add(q, f));
    ASSERT_TRUE(Delegate(d1)->Add(p, g));
    ASSERT_TRUE(Delegate(d2)->Add(p, f));
    EXPECT_EQ(BackReferences(p), (std::vector<int32_t>{d1, d1, d2}));
    // Removing an entry takes its back-reference with it.
    ASSERT_TRUE(Delegate(d1)->Remove(p, g));
    EXPECT_EQ(BackReferences(p), (std::vector<int32_t>{d1, d2}));

    ASSERT_TRUE(Heap().ReleasePage(p));
    EXPECT_EQ(Entries(d1), (Pairs{{q, f}}));
    EXPECT_TRUE(Entries(d2).empty());
    // Clearing a delegate takes q's back-reference; releasing q afterwards finds nothing to do.
    ASSERT_TRUE(Delegate(d1)->Clear());
    EXPECT_TRUE(BackReferences(q).empty());
    ASSERT_TRUE(Heap().ReleasePage(q));
}

TEST_F(StructPageTest, ForEachDelegateVisitsStructMembersButNotArraysOfStructs) {
    const int32_t p = NewP();
    std::vector<int32_t> seen;
    auto record = [&](CDelegatePage& d) {
        seen.push_back(d.GetNumber());
        return true;
    };
    EXPECT_TRUE(ForEachDelegate(kTypeStruct, p, Heap(), record));
    EXPECT_EQ(seen, std::vector<int32_t>{Word(p, kPd)});
    // A missing page ends the walk with false; other type codes have nothing to visit.
    EXPECT_FALSE(ForEachDelegate(kTypeStruct, 9999, Heap(), record));
    EXPECT_FALSE(ForEachDelegate(kTypeDelegate, -1, Heap(), record));
    EXPECT_TRUE(ForEachDelegate(kTypeInt, 9999, Heap(), record));
    // The visitor's false ends the walk.
    EXPECT_FALSE(ForEachDelegate(kTypeStruct, p, Heap(), [](CDelegatePage&) { return false; }));

    // Arrays are searched only when their innermost element is a delegate: the delegates held by
    // the structs in an array of structs are not reached.
    const int32_t holder = Heap().NewStructPage(kHolder, false);
    ASSERT_GE(holder, 0);
    IVMStruct* h = Struct(holder);
    ASSERT_TRUE(h->GetArray(0)->Alloc(2));
    ASSERT_TRUE(h->GetArray(1)->Alloc(2));
    const int32_t elementDelegate = Struct(h->GetArray(0)->GetPageWord(1))->GetData()[kPd];
    ASSERT_NE(Delegate(elementDelegate), nullptr);
    seen.clear();
    EXPECT_TRUE(ForEachDelegate(kTypeStruct, holder, Heap(), record));
    EXPECT_EQ(seen,
              (std::vector<int32_t>{h->GetArray(1)->GetPageWord(0), h->GetArray(1)->GetPageWord(1), h->GetData()[2]}));

    // A damaged heap whose struct names itself as its nested struct does not walk forever.
    ASSERT_TRUE(Heap().WritePageWord(p, kPin, p));
    EXPECT_FALSE(ForEachDelegate(kTypeStruct, p, Heap(), record));
}

// ---- page images

class StructImageTest : public StructPageTest {
protected:
    std::vector<uint8_t> Save(CPageHeap& heap) {
        CImageStream w;
        EXPECT_TRUE(heap.SaveImage(w));
        return w.GetWritten();
    }
    bool Load(CPageHeap& heap, const std::vector<uint8_t>& bytes) {
        CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
        return heap.LoadImage(r);
    }
    // A heap image of one struct page made field by field.
    static std::vector<uint8_t> OneStruct(int32_t refCount, std::vector<int32_t> backRefs, int32_t k,
                                          const std::string& name, int32_t n, int32_t wordsWritten) {
        CImageStream w;
        w.WriteInt32(-1);
        w.WriteInt32(1);
        w.WriteInt32(kPageStruct);
        w.WriteInt32(refCount);
        w.WriteInt32(k);
        for (int32_t b : backRefs) w.WriteInt32(b);
        w.WriteString(name);
        w.WriteInt32(n);
        for (int32_t i = 0; i < wordsWritten; ++i) w.WriteInt32(-1);
        return w.GetWritten();
    }
};

TEST_F(StructImageTest, ImagesRoundTripWithDeclarationWordsAndBackReferences) {
    // A heap of its own (no machine: P and Inner have no constructor or destructor).
    CPageHeap heap;
    heap.SetCodeModel(&m.vm->GetCodeModelRef());
    const int32_t p = heap.NewStructPage(kP, false);
    heap.GetStructPage(p)->SetInt(kPx, 77);
    heap.GetStructPage(p)->SetString(kPs, "saved");
    const int32_t d = heap.NewDelegatePage();
    ASSERT_TRUE(heap.GetDelegatePage(d)->Add(p, f));
    ASSERT_TRUE(heap.AddPageRef(p));
    const std::vector<uint8_t> image = Save(heap);

    CPageHeap loaded;
    loaded.SetCodeModel(&m.vm->GetCodeModelRef());
    ASSERT_TRUE(Load(loaded, image));
    EXPECT_EQ(Save(loaded), image);
    CStructPage* s = loaded.GetStructPage(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNumber(), p);
    EXPECT_STREQ(s->GetStructName(), "P");
    EXPECT_EQ(*s->GetIntAddress(kPx), 77);
    EXPECT_STREQ(s->GetString(kPs)->GetString(), "saved");
    EXPECT_EQ(s->GetBackReferences(), std::vector<int32_t>{d});
    EXPECT_EQ(loaded.GetPageRefCount(p), 2);
    // The loaded links work: freeing the struct takes its delegate entry and every member page.
    ASSERT_TRUE(loaded.ReleasePage(p));
    ASSERT_TRUE(loaded.ReleasePage(p));
    EXPECT_EQ(loaded.GetDelegatePage(d)->GetCount(), 0);
    EXPECT_EQ(loaded.CountPages(), 1);

    // A struct page without declaration cannot be saved.
    heap.GetStructPage(p)->SetDeclaration(nullptr);
    CImageStream w;
    EXPECT_FALSE(heap.SaveImage(w));
    heap.GetStructPage(p)->SetDeclaration(m.vm->GetCodeModelRef().GetStruct(kP));
}

TEST_F(StructImageTest, MalformedImagesAreRefusedCleanly) {
    struct SCase {
        const char* title;
        std::vector<uint8_t> bytes;
    };
    const std::vector<SCase> cases = {
        {"a struct name the script lacks", OneStruct(1, {}, 0, "Nope", 8, 2)},
        {"a negative back-reference count", OneStruct(1, {}, -1, "Inner", 8, 2)},
        {"a back-reference count beyond the bytes", OneStruct(1, {3}, 0x7fffffff, "Inner", 8, 2)},
        {"fewer words than members", OneStruct(1, {}, 0, "Inner", 4, 1)},
        {"more words than members", OneStruct(1, {}, 0, "Inner", 12, 3)},
        {"no words at all", OneStruct(1, {}, 0, "Inner", 0, 0)},
        {"a word count beyond the bytes", OneStruct(1, {}, 0, "Inner", 0x7ffffff0, 2)},
        {"a reference count of zero", OneStruct(0, {}, 0, "Inner", 8, 2)},
    };
    for (const SCase& c : cases) {
        CPageHeap heap;
        heap.SetCodeModel(&m.vm->GetCodeModelRef());
        EXPECT_FALSE(Load(heap, c.bytes)) << c.title;
    }
    // The well-formed variant of the same image loads.
    CPageHeap heap;
    heap.SetCodeModel(&m.vm->GetCodeModelRef());
    EXPECT_TRUE(Load(heap, OneStruct(1, {}, 0, "Inner", 8, 2)));

    // Every cut of a real image is refused.
    CPageHeap source;
    source.SetCodeModel(&m.vm->GetCodeModelRef());
    const int32_t p = source.NewStructPage(kP, false);
    ASSERT_TRUE(source.GetDelegatePage(source.NewDelegatePage())->Add(p, f));
    const std::vector<uint8_t> image = Save(source);
    for (size_t cut = 0; cut < image.size(); ++cut) {
        CPageHeap target;
        target.SetCodeModel(&m.vm->GetCodeModelRef());
        EXPECT_FALSE(Load(target, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(cut)))) << cut;
    }
}

// ---- no leaks

TEST_F(StructPageTest, MakingAndDroppingStructsLeavesTheLivePageCountAsItWas) {
    const int32_t outside = Heap().NewDelegatePage();
    const int32_t live = Heap().CountPages();
    for (int32_t i = 0; i < 50; ++i) {
        const int32_t a = Heap().NewStructPage(kS, true);
        const int32_t b = NewP();
        const int32_t c = Heap().ClonePage(b);
        ASSERT_GE(c, 0);
        ASSERT_TRUE(Delegate(outside)->Add(b, f));
        ASSERT_TRUE(Delegate(Word(b, kPd))->Add(a, g));
        ASSERT_TRUE(Struct(c)->Assign(Struct(b)));
        for (int32_t page : {c, b, a}) ASSERT_TRUE(Heap().ReleasePage(page));
    }
    EXPECT_EQ(Heap().CountPages(), live);
    EXPECT_TRUE(Entries(outside).empty());
    EXPECT_EQ(Global(kConstructed), 50);
    EXPECT_EQ(Global(kDestroyed), 50);
    EXPECT_TRUE(m.dialog.messages.empty());
}

// ---- instructions

using scriptrun::CScriptRun;
using scriptrun::MainScript;

// Locals of main: a (S, slot 0), b (S, 1), n (int, 2), keep (int, 3). The global page is page 0
// and main's local page page 1.
const char kLocals[] = ".local S a\n.local S b\n.local int n\n.local int keep\n";

std::string SetLocal(int32_t slot, const std::string& value) {
    return "PushLocalPage\nPush " + std::to_string(slot) + "\n" + value + "Assign 1\nPop\n";
}
std::string LocalRef(int32_t slot) { return "PushLocalPage\nPush " + std::to_string(slot) + "\n"; }
std::string LocalValue(int32_t slot) { return LocalRef(slot) + "Ref 1\n"; }

TEST(StructInstructions, NewStructRunsTheConstructorAtOnceOrEntersItWithItsArguments) {
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(
        MainScript(SetLocal(0, "NewStruct S, -1\n") + SetLocal(1, "Push 42\nNewStruct S, S@init\n") + "Push 99\n",
                   kLocals, kDecls)));
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
    const int32_t a = run.Local(0);
    const int32_t b = run.Local(1);
    EXPECT_EQ(run.Heap().GetPageOfKind(a, kPageStruct) != nullptr, true);
    EXPECT_EQ(run.Heap().GetPageOfKind(b, kPageStruct) != nullptr, true);
    int32_t word = 0;
    run.Heap().ReadPageWord(a, 0, word);
    EXPECT_EQ(word, 7);
    run.Heap().ReadPageWord(a, 1, word);
    EXPECT_EQ(run.Text(word), "hi");
    // The entered constructor ran on the new page with the argument, and returned to main.
    run.Heap().ReadPageWord(b, 0, word);
    EXPECT_EQ(word, 42);
    run.Heap().ReadPageWord(b, 1, word);
    EXPECT_EQ(run.Text(word), "arg");
    EXPECT_EQ(run.RefCount(b), 1);
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{99});
    EXPECT_EQ(run.Vm().ThisPageStack().Depth(), 0);
}

TEST(StructInstructions, StructAssignDeepCopiesAndKeepsTheDestinationsPageNumber) {
    CScriptRun run;
    const std::string body = SetLocal(0, "NewStruct S, -1\n") + SetLocal(1, "NewStruct S, -1\n") +
                             // a.x = 3; a.s = "abc"
                             LocalValue(0) + "Push 0\nPush 3\nAssign 1\nPop\n" + LocalValue(0) +
                             "Push 1\nNewString \"abc\"\nStringAssign\nPageDec\n" +
                             SetLocal(3, LocalValue(1)) +  // keep = b's page number
                             LocalRef(1) + LocalValue(0) + "StructAssign\nPop\n";
    ASSERT_TRUE(run.LoadAndRun(MainScript(body, kLocals, kDecls)));
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
    const int32_t a = run.Local(0);
    const int32_t b = run.Local(1);
    EXPECT_EQ(b, run.Local(3));
    int32_t x = 0, as = -1, bs = -1;
    run.Heap().ReadPageWord(b, 0, x);
    run.Heap().ReadPageWord(a, 1, as);
    run.Heap().ReadPageWord(b, 1, bs);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(run.Text(bs), "abc");
    EXPECT_NE(as, bs);
    EXPECT_TRUE(run.Stack().empty());
}

TEST(StructInstructions, CreatingAndDroppingStructsInALoopLeavesNoPageBehind) {
    CScriptRun run;
    const std::string body = std::string("loop:\n") + LocalValue(2) + "Push 100\nIntLess\nJumpIfZero done\n" +
                             "NewStruct S, -1\nPageDec\n" +  // constructed and destroyed
                             "NewStruct P, -1\nDuplicate 1\nPageCopy\nPageDec\nPageDec\n" +  // a P and its clone
                             LocalRef(2) + "VariableInc\nJump loop\ndone:\n";
    ASSERT_TRUE(run.Load(MainScript(body, kLocals, kDecls)));
    const int32_t live = run.Heap().CountPages();
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
    EXPECT_EQ(run.Local(2), 100);
    EXPECT_EQ(run.Heap().CountPages(), live);
    EXPECT_TRUE(run.Stack().empty());
    int32_t destroyed = 0;
    run.Heap().ReadPageWord(run.Heap().GetGlobalPageNumber(), kDestroyed, destroyed);
    EXPECT_EQ(destroyed, 100);
}

struct SInstructionCase {
    std::string title;
    std::string body;
    std::vector<int32_t> stack;         // -2 stands for a's page, -3 for b's, -4 for the word on top
    std::vector<std::string> messages;  // beginnings of the reports; "{b}" and "{top}" as above
    int32_t pagesLeft = 0;              // pages the body leaves beyond a and b with their strings
};

void PrintTo(const SInstructionCase& c, std::ostream* os) { *os << c.title; }

class StructInstructionTable : public ::testing::TestWithParam<SInstructionCase> {};

TEST_P(StructInstructionTable, Runs) {
    const SInstructionCase& c = GetParam();
    CScriptRun run;
    ASSERT_TRUE(run.Load(
        MainScript(SetLocal(0, "NewStruct S, -1\n") + SetLocal(1, "NewStruct S, -1\n") + c.body, kLocals, kDecls)));
    const int32_t pages = run.Heap().CountPages();
    run.Run();
    const int32_t top = run.Top();
    std::vector<int32_t> expected = c.stack;
    for (int32_t& w : expected) {
        if (w == -2) w = run.Local(0);
        if (w == -3) w = run.Local(1);
        if (w == -4) w = top;
    }
    EXPECT_EQ(run.Stack(), expected);
    ASSERT_EQ(run.dialog.messages.size(), c.messages.size());
    for (size_t i = 0; i < c.messages.size(); ++i) {
        std::string want = c.messages[i];
        for (auto [key, value] : {std::pair<std::string, int32_t>{"{b}", run.Local(1)}, {"{top}", top}}) {
            const size_t at = want.find(key);
            if (at != std::string::npos) want.replace(at, key.size(), std::to_string(value));
        }
        EXPECT_EQ(run.dialog.messages[i].rfind(want, 0), 0u) << run.dialog.messages[i];
    }
    // Nothing is left behind: a and b with their strings are the only pages the body keeps.
    EXPECT_EQ(run.Heap().CountPages(), pages + 4 + c.pagesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Structs, StructInstructionTable,
    ::testing::Values(
        SInstructionCase{"As of the struct itself", LocalValue(0) + "As S\n", {-2, 0, 0}, {}},
        SInstructionCase{"As through a pair", LocalValue(0) + "As 20\n", {-2, 9, 0}, {}},
        SInstructionCase{"As of an interface the struct lacks", LocalValue(0) + "As P\n", {-1, 0, 1}, {}},
        SInstructionCase{"As of -1 reports nothing", "Push -1\nAs S\n", {-1, 0, 1}, {}},
        SInstructionCase{"As of a page that is no struct",
                         "Push 1\nAs S\n",
                         {-1, 0, 1},
                         {"【 As 】命令\n構造体ページの取得に失敗しました\nページ番号 = 1"}},
        SInstructionCase{"StructAssign into a variable holding -1",
                         SetLocal(1, "Push -1\n") + LocalRef(1) + LocalValue(0) + "StructAssign\n",
                         {-2},
                         {"【 StructAssign 】命令\n構造体ページの取得に失敗しました\nページ番号番号 = -1"}},
        SInstructionCase{"StructAssign from a page that is no struct",
                         LocalRef(1) + "Push 1\nStructAssign\n",
                         {1},
                         {"【 StructAssign 】命令\n構造体ページの取得に失敗しました\nページ番号 = 1"}},
        SInstructionCase{
            "StructAssign between structs of different declarations",
            LocalRef(1) + "NewStruct Inner, -1\nStructAssign\n",
            {-4},
            {"【 StructAssign 】命令\n構造体のコピーに失敗しました\nコピー元ページ番号 = {top}\nコピー先ページ番号 = {b}"},
            2},
        SInstructionCase{"NewStruct of a missing constructor function",
                         "NewStruct S, 999\n",
                         {-1},
                         {"【 NewStruct 】命令\n関数情報の取得に失敗しました\n関数番号 = 999"}},
        SInstructionCase{"NewStruct of a struct the script lacks",
                         "NewStruct 99, -1\n",
                         {-1},
                         {"【 NewStruct 】命令\n構造体ページの作成に失敗しました\n構造体番号 = 99"}},
        SInstructionCase{"NewStruct of a struct the script lacks, with a constructor",
                         "Push 5\nNewStruct 99, S@init\n",
                         {-1},
                         {"【 NewStruct 】命令\n構造体ページの作成に失敗しました\n構造体番号 = 99\n関数番号 = 2"}},
        SInstructionCase{
            "NewStruct whose constructor fails",
            "NewStruct BadCtor, -1\n",
            {-1},
            {"未定義命令コード【 2 】", "【 NewStruct 】命令\n構造体ページの作成に失敗しました\n構造体番号 = 4"}},
        SInstructionCase{"VariableSwap of structs exchanges contents, not page numbers",
                         LocalValue(0) + "Push 0\nPush 1\nAssign 1\nPop\n" + LocalRef(0) + LocalRef(1) +
                             "VariableSwap 13\n" + LocalValue(0) + "Push 0\nRef 1\n" + LocalValue(1) +
                             "Push 0\nRef 1\n" + LocalValue(0) + LocalValue(1),
                         {7, 1, -2, -3},
                         {}}),
    [](const ::testing::TestParamInfo<SInstructionCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
