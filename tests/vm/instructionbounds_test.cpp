// The longest string and the largest array as a script meets them through instructions. Every
// instruction of the opcode table is listed here (so that a new one is not missed) as one that can
// lengthen a string, one that builds an array from a count, or neither; each of the first two is
// run past its bound: one report, the VM error that names the instruction, the machine stopped,
// and nothing built or changed. What elements cost and how an array's growth meets the bound
// wherever it grows are checked here too.
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/okbbuilder.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/codemodel.h"
#include "vm/opcodes.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

namespace {

using vormelvm::CObjType;
using vormelvm::kMaxStringBytes;

constexpr int64_t kMost = kMaxStringBytes;

// The globals of every row's script.
constexpr int32_t kS = 0;   // string s
constexpr int32_t kXs = 1;  // array<string> xs
constexpr int32_t kD = 2;   // D d
const char kDeclarations[] = R"(
.global string s
.global array<string> xs
.global D d
.delegate void D
.function void first
    Return
)";

// A function whose name is a megabyte long (number 1): seventy delegate entries of it name more
// text than a string holds.
constexpr int32_t kLongNameEntries = 70;
const int64_t kLongNames = kLongNameEntries * (1'000'001 + 2) - 2;

std::string Global(int32_t index) { return "    PushGlobalPage\n    Push " + std::to_string(index) + "\n"; }
std::string Value(int32_t index) { return Global(index) + "    Ref 1\n"; }
std::string Push(int64_t v) { return "    Push " + std::to_string(v) + "\n"; }

class CBoundRun {
public:
    ::testing::AssertionResult Load(const std::string& body, const std::string& more = "") {
        return run.Load(scriptrun::MainScript(
            body, "", kDeclarations + more + ".function void f" + std::string(1'000'000, 'n') + "\n    Return\n"));
    }
    vormelvm::CPageHeap& Heap() { return run.Heap(); }
    int32_t GlobalWord(int32_t index) { return run.Global(index); }
    void SetGlobalPage(int32_t index, int32_t page) { run.SetGlobalPage(index, page); }
    // s holds the longest text.
    void SetLongest() { SetGlobalPage(kS, Heap().NewStringPage(std::string(static_cast<size_t>(kMost), 'a').c_str())); }
    // The page's text is `length` bytes of 'a'.
    ::testing::AssertionResult HoldsAs(int32_t page, int64_t length) {
        vormelvm::CStringPage* string = Heap().GetStringPage(page);
        const char* text = string ? string->GetText() : nullptr;
        if (!text) return ::testing::AssertionFailure() << "no text";
        const std::string_view view(text);
        if (static_cast<int64_t>(view.size()) != length)
            return ::testing::AssertionFailure() << view.size() << " bytes";
        if (view.find_first_not_of('a') != std::string_view::npos) return ::testing::AssertionFailure() << "changed";
        return ::testing::AssertionSuccess();
    }
    vormelvm::CArrayPage* Array(int32_t index) { return Heap().GetArrayPage(GlobalWord(index)); }

    scriptrun::CScriptRun run;
};

struct SRow {
    std::string instruction;
    std::function<void(CBoundRun&)> setup;
    std::function<std::string()> body;  // made when the row runs: one holds the longest text
    std::string message;
    std::function<void(CBoundRun&)> check;  // what the refused instruction left as it was
    std::string more = "";                  // declarations beyond the common ones
    // A compiled script made directly, where assembling its source would take long.
    std::function<std::vector<uint8_t>()> program = nullptr;
};

void RunRow(const SRow& row) {
    SCOPED_TRACE(row.instruction);
    CBoundRun r;
    if (row.program) {
        const std::vector<uint8_t> bytes = row.program();
        ASSERT_TRUE(r.run.Vm().LoadForTest(bytes.data(), bytes.size()));
    } else {
        ASSERT_TRUE(r.Load(row.body(), row.more));
    }
    row.setup(r);
    r.run.Run();
    ASSERT_EQ(r.run.dialog.messages.size(), 1u) << ::testing::PrintToString(r.run.dialog.messages);
    EXPECT_EQ(r.run.dialog.messages[0], row.message);
    EXPECT_FALSE(r.run.Vm().GetContinue());
    row.check(r);
}

std::string StringMessage(const std::string& instruction, int64_t length) {
    return "【 " + instruction + " 】命令\n文字列が長すぎます【 " + instruction +
           " 】\n長さ = " + std::to_string(length) + "\n上限 = 67108864";
}

std::string ArrayMessage(int64_t count, int64_t limit) {
    return "【 ArrayAlloc 】命令\n配列が大きすぎます【 ArrayAlloc 】\n要素数 = " + std::to_string(count) +
           "\n上限 = " + std::to_string(limit);
}

int32_t MostOf(const CObjType& type, const vormelvm::CPageHeap& heap) {
    return vormelvm::CArrayPage::MaxCountOf(type, heap);
}

// A body known as it stands.
std::function<std::string()> Body(const std::string& text) {
    return [text] { return text; };
}

std::vector<SRow> LengtheningRows() {
    auto keepsS = [](CBoundRun& r) { EXPECT_TRUE(r.HoldsAs(r.GlobalWord(kS), kMost)); };
    auto emptyResult = [](CBoundRun& r) { EXPECT_EQ(r.run.Text(r.run.Top()), ""); };
    std::string delegate = Global(kD) + "    NewDelegate\n    Assign 1\n    Pop\n";
    for (int32_t k = 0; k < kLongNameEntries; ++k)
        delegate += Value(kD) + Push(k) + Push(1) + "    NewDelegateFromMethod\n    DelegatePlus\n    Pop\n";
    return {
        {"StringPlus", [](CBoundRun& r) { r.SetLongest(); },
         Body(Value(kS) + "    PageCopy\n    NewString \"b\"\n    StringPlus\n"),
         StringMessage("StringPlus", kMost + 1),
         [keepsS](CBoundRun& r) {
             keepsS(r);
             EXPECT_TRUE(r.HoldsAs(r.run.Top(), kMost));  // the left operand as it was
         }},
        {"StringPlusAssign", [](CBoundRun& r) { r.SetLongest(); },
         Body(Global(kS) + "    NewString \"bc\"\n    StringPlusAssign\n"),
         StringMessage("StringPlusAssign", kMost + 2),
         [keepsS](CBoundRun& r) {
             keepsS(r);
             EXPECT_TRUE(r.HoldsAs(r.run.Top(), kMost));  // a copy of the variable, as always
         }},
        {"CharAssign", [](CBoundRun& r) { r.SetLongest(); },
         Body(Value(kS) + Push(7) + Push(0x82A0) + "    CharAssign\n"), StringMessage("CharAssign", kMost + 1), keepsS},
        {"StringModulus", [](CBoundRun&) {},
         Body("    NewString \"%" + std::to_string(kMost + 1) + "d\"\n" + Push(5) + "    StringModulus 2\n"),
         StringMessage("StringModulus", kMost + 1), emptyResult},
        {"ToString", [](CBoundRun&) {}, Body(delegate + Value(kD) + "    ToString 63\n"),
         StringMessage("ToString", kLongNames), emptyResult},
        {"NewString", [](CBoundRun&) {}, Body(""), StringMessage("NewString", kMost + 1), emptyResult, "",
         [] {
             // main: NewString 0, FunctionEnd 0; constant 0 one byte longer than a string holds.
             const std::vector<uint8_t> code = {vormelvm::op::NewString,   0, 0, 0, 0, 0,
                                                vormelvm::op::FunctionEnd, 0, 0, 0, 0, 0};
             okbtest::TFunc main;
             main.name = "main";
             return okbtest::PackOkb(okbtest::COkbBody().Vers().Main(0).Func({main}).Code(code).Str0(
                 {std::string(static_cast<size_t>(kMost + 1), 'a')}));
         }},
    };
}

std::vector<SRow> ArrayRows() {
    vormelvm::CPageHeap heap;
    const int32_t most = MostOf(CObjType(vormelvm::kTypeString), heap);
    auto keepsOne = [](CBoundRun& r) {
        EXPECT_EQ(r.run.Top(), -1);
        ASSERT_NE(r.Array(kXs), nullptr);
        ASSERT_EQ(r.Array(kXs)->GetCount(), 1);
        EXPECT_STREQ(r.Array(kXs)->GetString(0)->GetString(), "keep");
    };
    auto one = [](CBoundRun& r) {
        r.SetGlobalPage(kXs, r.Heap().NewArrayPage(CObjType(vormelvm::kTypeString)));
        ASSERT_TRUE(r.Array(kXs)->Alloc(1) && r.Array(kXs)->SetString(0, "keep"));
    };
    return {
        {"ArrayAlloc", one, Body(Global(kXs) + Push(most + 1) + "    ArrayAlloc 1\n"), ArrayMessage(most + 1, most),
         keepsOne},
        {"ArrayAlloc (elements left unmade)", one, Body(Global(kXs) + Push(INT32_MAX) + "    ArrayAlloc 0\n"),
         ArrayMessage(INT32_MAX, most), keepsOne},
    };
}

// The instructions that neither lengthen a string (past their operands' own lengths) nor build an
// array from a count. The library call's functions are listed with the libraries
// (tests/libraries/librarybounds_test.cpp).
const char kNeither[] =
    "Push Pop PushGlobalPage PushLocalPage IntNegate IntLogicalNot IntBitNot IntPlus IntMinus IntMultiplies IntDivides "
    "IntModulus IntBitAnd IntBitOr IntBitXor IntLeftShift IntRightShift IntLess IntGreater IntLessEqual "
    "IntGreaterEqual IntNotEqualTo IntEqualTo IntPlusAssign IntMinusAssign IntMultipliesAssign IntDividesAssign "
    "IntModulusAssign IntBitAndAssign IntBitOrAssign IntBitXorAssign IntLeftShiftAssign IntRightShiftAssign F_PLUSA "
    "F_MINUSA F_MULA F_DIVA Jump JumpIfZero JumpIfNotZero Return CallFunc VariableInc VariableDec FloatToInt "
    "IntToFloat FloatNegate FloatPlus FloatMinus FloatMultiplies FloatDivides FloatLess FloatGreater FloatLessEqual "
    "FloatGreaterEqual FloatNotEqualTo FloatEqualTo StringAssign StringNotEqualTo StringEqualTo StructAssign CharRef "
    "Message CallHll PushStructPage CallMethod Switch StringSwitch FunctionStart EndOfFile Assert StringLess "
    "StringGreater StringLessEqual StringGreaterEqual NewStruct PageDec PageCopy PageInc FunctionEnd RefEqualTo "
    "RefNotEqualTo IntToBool VariableSwap CallDelegate DelegateAssign DelegatePlusAssign NewDelegateFromMethod "
    "DelegateMinusAssign PrepareCallDelegate NewDelegate StringToMethod PushParentPage ArrayAssign As OptionalAssign "
    "DelegatePlus DelegateMinus Duplicate Rotate Ref Assign ArrayNumof";

TEST(BoundsThroughInstructions, EveryInstructionIsListed) {
    std::set<std::string> listed;
    for (const std::vector<SRow>& rows : {LengtheningRows(), ArrayRows()})
        for (const SRow& row : rows) listed.insert(row.instruction.substr(0, row.instruction.find(' ')));
    std::istringstream in(kNeither);
    for (std::string name; in >> name;) EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
    std::set<std::string> table;
    for (const vormelvm::SOpcodeInfo& info : vormelvm::GetOpcodeTable()) {
        table.insert(info.name);
        EXPECT_TRUE(listed.count(info.name))
            << info.name << " is not listed: does it lengthen a string or build an array?";
    }
    for (const std::string& name : listed) EXPECT_TRUE(table.count(name)) << name << " is no longer an instruction";
}

class BoundsThroughInstructions : public ::testing::TestWithParam<std::string> {};

TEST_P(BoundsThroughInstructions, AreRefusedWithTheOneReport) {
    for (const std::vector<SRow>& rows : {LengtheningRows(), ArrayRows()})
        for (const SRow& row : rows)
            if (row.instruction == GetParam()) return RunRow(row);
    FAIL() << GetParam();
}

std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (const std::vector<SRow>& rows : {LengtheningRows(), ArrayRows()})
        for (const SRow& row : rows) names.push_back(row.instruction);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Rows, BoundsThroughInstructions, ::testing::ValuesIn(RowNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string name;
                             for (const char c : i.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// An array's bound counts what each element costs, the pages its fresh value makes included: a
// string page is far more than its element's word, a struct of two strings more than two strings,
// and a struct that holds itself can never be made.
TEST(LargestArray, CountsWhatItsElementsCost) {
    scriptrun::CScriptRun run;
    ASSERT_TRUE(run.Load(scriptrun::MainScript("", "",
                                               ".struct Pair ctor=none dtor=none\n    .member string a\n"
                                               "    .member string b\n.struct Loop ctor=none dtor=none\n"
                                               "    .member Loop inner\n")));
    const vormelvm::CPageHeap& heap = run.Heap();
    const int32_t ints = MostOf(CObjType(vormelvm::kTypeInt), heap);
    const int32_t strings = MostOf(CObjType(vormelvm::kTypeString), heap);
    const int32_t pairs = MostOf(CObjType(vormelvm::kTypeStruct, 0), heap);
    EXPECT_EQ(ints, 0x7FFFFFFF / 4);  // the words alone, as before
    EXPECT_LT(strings, ints / 20);
    EXPECT_LT(int64_t{strings} * sizeof(vormelvm::CStringPage), int64_t{0x7FFFFFFF});
    EXPECT_LT(pairs, strings / 2);
    EXPECT_LT(MostOf(CObjType(vormelvm::kTypeDelegate), heap), ints / 20);
    EXPECT_LT(MostOf(CObjType(vormelvm::kTypeArray, -1, {CObjType(vormelvm::kTypeInt)}), heap), ints / 20);
    EXPECT_EQ(MostOf(CObjType(vormelvm::kTypeStruct, 1), heap), 0);
    // References and optionals make no page until given one.
    EXPECT_EQ(MostOf(CObjType(vormelvm::kTypeOptional, -1, {CObjType(vormelvm::kTypeString)}), heap), 0x7FFFFFFF / 8);
}

// However an array grows (a library filling it, an insert, a resize), growth past its bound is
// refused with the same report, naming the running call, and the array stays as it was.
TEST(LargestArray, EveryWayAnArrayGrowsMeetsTheOneReport) {
    struct SCase {
        const char* what;
        std::function<bool(vormelvm::CArrayPage&, int32_t most)> grow;
        int64_t past;  // the count reported, past the most
        bool kept;     // the elements stay (Alloc lets them go before it sizes the array)
    };
    const std::vector<SCase> cases = {
        {"Resize", [](vormelvm::CArrayPage& a, int32_t most) { return a.Resize(most + 1); }, 1, true},
        {"Insert", [](vormelvm::CArrayPage& a, int32_t) { return a.Insert(0); }, 1, true},
        {"Alloc", [](vormelvm::CArrayPage& a, int32_t most) { return a.Alloc(most + 5); }, 5, false},
        {"AllocUninitialised",
         [](vormelvm::CArrayPage& a, int32_t most) {
             a.Free();
             return a.AllocUninitialised(most + 1);
         },
         1, false},
    };
    // Elements of two thousand strings each: the largest array is small enough to make.
    std::string many = ".struct Many ctor=none dtor=none\n";
    for (int i = 0; i < 2000; ++i) many += "    .member string m" + std::to_string(i) + "\n";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        scriptrun::CScriptRun run;
        ASSERT_TRUE(run.Load(scriptrun::MainScript("", "", many + ".library L\n    .hllfunc void F()\n")));
        vormelvm::SetVM(&run.Vm());
        const vormelvm::SHllLibraryInfo* library = run.Vm().GetCodeModelRef().GetHllLibrary(0);
        run.Vm().SwapLibraryCall({library, &library->functions[0]});
        vormelvm::CPageHeap& heap = run.Heap();
        const int32_t page = heap.NewArrayPage(CObjType(vormelvm::kTypeStruct, 0));
        vormelvm::CArrayPage* array = heap.GetArrayPage(page);
        const int32_t most = array->GetMaxCount();
        ASSERT_LT(most, 10000);
        ASSERT_TRUE(array->AllocUninitialised(most));
        EXPECT_FALSE(c.grow(*array, most));
        EXPECT_EQ(array->GetCount(), c.kept ? most : 0);
        ASSERT_EQ(run.dialog.messages.size(), 1u);
        EXPECT_EQ(run.dialog.messages[0], "配列が大きすぎます【 L.F 】\n要素数 = " + std::to_string(most + c.past) +
                                              "\n上限 = " + std::to_string(most));
        heap.ReleasePage(page);
        vormelvm::SetVM(nullptr);
    }
}

// A text doubled up to the longest string takes a block of its own size: the last growth does not
// reach for twice that (a doubling loop once peaked at 8.6 times the text).
TEST(LongestString, ATextDoubledToTheBoundTakesABlockOfItsSize) {
    std::string body = Global(kS) + "    NewString \"a\"\n    Assign 1\n    Pop\n";
    for (int i = 0; i < 26; ++i) body += Global(kS) + Value(kS) + "    PageCopy\n    StringPlusAssign\n    PageDec\n";
    CBoundRun r;
    ASSERT_TRUE(r.Load(body));
    r.run.Run();
    ASSERT_TRUE(r.run.dialog.messages.empty()) << r.run.dialog.messages[0];
    vormelvm::CStringPage* s = r.Heap().GetStringPage(r.GlobalWord(kS));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(r.HoldsAs(r.GlobalWord(kS), kMost));
    EXPECT_LE(s->Data().capacity, kMost + 1);
}

}  // namespace
