// The longest string and the largest array as a script meets them through its libraries. Every
// library function that can give a script a string or build a script array of strings, structs
// or delegates is listed here (from the runner's function tables, so that a new one is not
// missed), and each that can pass a bound is run past it: one report, the VM error that names the
// call, the machine stopped, and nothing built or changed.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/array/arraytable.h"
#include "libraries/binding/binding.h"
#include "libraries/enginelibs/builtintables.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/string/regex.h"
#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "tools/okbasm/declarations.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace {

using vormelvm::CObjType;
using vormelvm::kMaxStringBytes;

constexpr int64_t kMost = kMaxStringBytes;

// The globals every row's script has.
constexpr int32_t kS = 0;     // string s
constexpr int32_t kN = 1;     // int n
constexpr int32_t kF = 2;     // float f
constexpr int32_t kXs = 3;    // array<string> xs
constexpr int32_t kInts = 4;  // array<int> ints
constexpr int32_t kD = 5;     // D d
const char kGlobals[] = R"(
.global string s
.global int n
.global float f
.global array<string> xs
.global array<int> ints
.global D d
.delegate void D
.function void first
    Return
)";

// A function whose name is a megabyte long, number 1: seventy delegate entries of it name more
// text than a string holds.
std::string LongName() { return "f" + std::string(1'000'000, 'n'); }
constexpr int32_t kLongNameEntries = 70;
const int64_t kLongNames = kLongNameEntries * (1'000'001 + 2) - 2;

// The Array library's arguments are the script's own types: the rows use these, every other
// function is declared as taking an int array.
std::string ArrayDeclaration() {
    using namespace arraylib;
    const std::map<uint32_t, std::string> typed = {
        {kAllocate, "void Allocate(ref array<string> a, int n)"},
        {kResizeTo, "void ResizeTo(ref array<string> a, int n)"},
        {kResizeFilled, "void ResizeFilled(ref array<string> a, int n, string value)"},
        {kAssignCopy, "void AssignCopy(ref array<string> a, ref array<int> source)"},
        {kPushBackValue, "void PushBackValue(ref array<string> a, string value)"},
        {kEmplaceBack, "ref string EmplaceBack(ref array<string> a)"},
        {kAppendArray, "void AppendArray(ref array<string> a, ref array<string> source)"},
        {kInsertValue, "void InsertValue(ref array<string> a, int index, string value)"},
    };
    std::string text = ".library Array\n";
    for (uint32_t f = 0; f < kFunctionCount; ++f) {
        const auto it = typed.find(f);
        text += "    .hllfunc " +
                (it != typed.end() ? it->second : "void Unused" + std::to_string(f) + "(ref array<int> a)") + "\n";
    }
    return text;
}

std::string Declarations() {
    std::string text = std::string(kGlobals) + ".function void " + LongName() + "\n    Return\n";
    for (const vormelvm::SHllLibraryTable* table :
         {&systemlib::kSystemLibrary, &stringlib::kStringLibrary, &intfloat::kIntLibrary, &intfloat::kFloatLibrary,
          &httpdownloader::kHTTPDownloaderLibrary})
        text += okbasm::PrintDeclaration(*table);
    text += ".library Delegate\n";
    for (const vormelvm::SHllFunctionDecl& row : delegatelib::kDelegateFunctions)
        text += "    .hllfunc " + std::string(row.name == "DelegateNames" ? "string" : "void") + " " +
                std::string(row.name) + "(ref D d)\n";
    return text + ArrayDeclaration();
}

// Pushes a global; `Self` also gives the call its own reference to the page, so that a library
// function changing its argument in place changes the global.
std::string Global(int32_t index) { return "    PushGlobalPage\n    Push " + std::to_string(index) + "\n"; }
std::string Value(int32_t index) { return Global(index) + "    Ref 1\n"; }
std::string Self(int32_t index) { return Value(index) + "    Duplicate 1\n    PageInc\n"; }
std::string Push(int64_t v) { return "    Push " + std::to_string(v) + "\n"; }
std::string Text(const std::string& t) { return "    NewString \"" + t + "\"\n"; }
std::string Call(const char* library, const char* function) {
    return std::string("    CallHll ") + library + ", " + function + ", 0\n";
}

// One script on a machine of its own, installed, with every built-in library bound.
class CBoundRun {
public:
    CBoundRun() : m_heapGuard(run.Vm()) {
        vormelvm::SetVM(&run.Vm());
        EXPECT_TRUE(enginelibs::RegisterEngineLibraries());
    }
    ~CBoundRun() {
        vormelvm::SetVM(nullptr);
        hllbinder::ResetBuiltinDispatchers();
    }
    CBoundRun(const CBoundRun&) = delete;
    CBoundRun& operator=(const CBoundRun&) = delete;

    ::testing::AssertionResult Load(const std::string& body) {
        auto loaded = run.Load(scriptrun::MainScript(body, "", Declarations()));
        if (!loaded) return loaded;
        if (!hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries()))
            return ::testing::AssertionFailure() << "libraries not bound";
        return ::testing::AssertionSuccess();
    }

    vormelvm::CPageHeap& Heap() { return run.Heap(); }
    int32_t GlobalWord(int32_t index) { return run.Global(index); }
    void SetGlobalPage(int32_t index, int32_t page) { run.SetGlobalPage(index, page); }
    void SetText(const std::string& text) { SetGlobalPage(kS, Heap().NewStringPage(text.c_str())); }
    vormelvm::CArrayPage* Array(int32_t index) { return Heap().GetArrayPage(GlobalWord(index)); }
    // xs holds `count` elements that hold no page yet (the largest array costs no memory here),
    // or the one text "keep".
    void SetStrings(int32_t count) {
        const int32_t page = Heap().NewArrayPage(CObjType(vormelvm::kTypeString));
        SetGlobalPage(kXs, page);
        ASSERT_TRUE(count < 0 ? Array(kXs)->Alloc(1) && Array(kXs)->SetString(0, "keep")
                              : Array(kXs)->AllocUninitialised(count));
    }
    void SetInts(int32_t count) {
        SetGlobalPage(kInts, Heap().NewArrayPage(CObjType(vormelvm::kTypeInt)));
        ASSERT_TRUE(Array(kInts)->AllocUninitialised(count));
    }

    scriptrun::CScriptRun run;

private:
    vmtest::SValueHeapGuard m_heapGuard;
};

std::string StringMessage(const std::string& call, int64_t length) {
    return "【 CallHll 】命令\n文字列が長すぎます【 " + call + " 】\n長さ = " + std::to_string(length) +
           "\n上限 = 67108864";
}

std::string ArrayMessage(const std::string& call, int64_t count, int64_t limit) {
    return "【 CallHll 】命令\n配列が大きすぎます【 " + call + " 】\n要素数 = " + std::to_string(count) +
           "\n上限 = " + std::to_string(limit);
}

int32_t MostStrings() {
    vormelvm::CPageHeap heap;
    return vormelvm::CArrayPage::MaxCountOf(CObjType(vormelvm::kTypeString), heap);
}

struct SRow {
    std::string call;  // "Library.Function"
    std::function<void(CBoundRun&)> setup;
    std::string body;
    std::string message;
    // What the refused call left as it was.
    std::function<void(CBoundRun&)> check;
};

void RunRow(const SRow& row) {
    SCOPED_TRACE(row.call);
    CBoundRun r;
    ASSERT_TRUE(r.Load(row.body));
    row.setup(r);
    r.run.Run();
    ASSERT_EQ(r.run.dialog.messages.size(), 1u) << ::testing::PrintToString(r.run.dialog.messages);
    EXPECT_EQ(r.run.dialog.messages[0], row.message);
    EXPECT_FALSE(r.run.Vm().GetContinue());
    row.check(r);
}

// ---- the longest string

// Text functions that hand over a text they hold or read (a part's caption, a file's line, an
// entry's name): a text past the longest string meets the refusal of the string result or of the
// string they write, the same report (checked with TraceTextLine below and by the string page's
// own tests). The listed String functions keep or shorten their texts.
const std::map<std::string, std::string> kHandsOverText = {
    {"ADVEngine",
     "GetLineText GetMessageText GetCallFunctionName GetCallArgString GetIFFunctionName GetIFArgument GetAttribute"},
    {"GrenlowADVLogList", "GetLine GetPairFirst GetPairSecond"},
    {"ZPKFactory", "ZPKGetEntryName ZPKGetFoundName"},
    {"EXWriter", "EXGetText"},
    {"MainEXFile", "GetString GetArrayString GetTableString GetTreeName GetValueName"},
    {"Clipboard", "GetClipboardText"},
    {"CommonSystemData", "GetCommonString"},
    {"FileDialog", "ShowOpenFileDialog ShowSaveFileDialog ShowFolderDialog"},
    {"HTTPDownloader", "TakeResponseText ReadResponseString ConvertUtf8ToSjis DecodeLetterPairs"},
    {"InputString", "GetText"},
    {"Int", "IntFormatCharacter"},
    {"String",
     "ParseInt ParseFloat CountChars CountBytes IsEmptyText RemoveLastChar EraseChars FindFirst FindLast "
     "ContainsText StartsWithText EndsWithText RegexSearch RegexSearchGroups RegexFindAll RegexMatch "
     "RegexMatchGroups SubstringFrom Substring ToLowerCase ToUpperCase TrimBoth TrimBothSet TrimStart TrimStartSet "
     "TrimEnd TrimEndSet SplitBySet"},
    {"system", "TraceText ShowErrorBox ReportScriptError GetSaveFolderPath QueryGameName GetCallStackFunctionName"},
    {"SystemService",
     "GetGameName GetGameFolder GetSystemVariable GetSystemVariableAt GetSystemVariable2 GetSystemVariableAt2 "
     "PopMessageText GetStartupToken GetProcessorInfo GetOSName GetDisplayModeText GetLocaleText"},
    {"TextFile", "ReadWholeTextFile ReadAllText ReadTextLine"},
    {"VormelVM", "ReadSaveLog"},
    {"VSFile", "ReadVSString"},
    {"PartsEngine",
     "GetLayerText GetActivityText GetActivityPartsAt GetActivityPartsName GetActivityExtension "
     "GetActivityBackground GetMessageArgString GetPartsDebugName GetPartsSoundName Button_GetCGName "
     "Button_GetFlatName Button_GetText CheckBox_GetCGName CheckBox_GetOverrideCGName "
     "CheckBox_GetOverrideCheckCGName CheckBox_GetFlatName CheckBox_GetOverrideFlatName "
     "CheckBox_GetOverrideCheckFlatName CheckBox_GetText VScrollbar_GetCGName VScrollbar_GetOverridePrevCGName "
     "VScrollbar_GetOverrideNextCGName VScrollbar_GetOverrideBarCGName VScrollbar_GetOverrideBackgroundCGName "
     "VScrollbar_GetFlatName VScrollbar_GetOverridePrevFlatName VScrollbar_GetOverrideNextFlatName "
     "VScrollbar_GetOverrideBarFlatName VScrollbar_GetOverrideBackgroundFlatName HScrollbar_GetCGName "
     "HScrollbar_GetOverridePrevCGName HScrollbar_GetOverrideNextCGName HScrollbar_GetOverrideBarCGName "
     "HScrollbar_GetOverrideBackgroundCGName HScrollbar_GetFlatName HScrollbar_GetOverridePrevFlatName "
     "HScrollbar_GetOverrideNextFlatName HScrollbar_GetOverrideBarFlatName HScrollbar_GetOverrideBackgroundFlatName "
     "TextBox_GetText TextBox_GetCGName ListBox_GetCGName ListBox_GetItemText ListBox_GetCursorItemText "
     "ComboBox_GetCGName ComboBox_GetText ComboBox_GetItemText MultiTextBox_GetText MultiTextBox_GetCGName "
     "MessageWindow_GetCGName MessageWindow_GetFlatName MessageWindow_GetKeyWaitMarkCG "
     "MessageWindow_GetKeyWaitMarkFlatName MessageWindow_GetText SpinBox_GetCGName Form_GetIcon Form_GetTitle "
     "UserComponent_GetName UserComponent_GetData PartsView_GetCGName PartsView_GetLoopCGName PartsView_GetText "
     "PartsView_GetHGaugeCGName PartsView_GetVGaugeCGName PartsView_GetNumeralCGName PartsView_GetCGDetectionName "
     "PartsView_GetFlatName PartsView_GetFlatImageName PartsView_GetFlatCGPair PartsView_GetFlatSoundName "
     "PartsView_GetFlatSoundPair PartsView_GetFlatDebugText"},
    {"PlovEngine",
     "GetInstanceName GetMaterialName GetBoneName GetObjectName GetModelSummaryText GetMaterialSummaryText "
     "ExportFbxText"},
    {"FennoSoundEngine", "GetGroupName"},
};

// Texts the rows' globals hold, made when a row runs: `length` copies of `unit`.
std::string Repeated(const std::string& unit, int64_t length) {
    std::string text = unit;
    while (static_cast<int64_t>(text.size()) * 2 <= length) text += text;
    text.append(text, 0, static_cast<size_t>(length) - text.size());
    return text;
}
std::function<void(CBoundRun&)> Holds(const std::string& unit, int64_t length) {
    return [unit, length](CBoundRun& r) { r.SetText(Repeated(unit, length)); };
}
// The page's text is `length` bytes of copies of `unit`, read where it is.
::testing::AssertionResult HoldsRepeated(CBoundRun& r, int32_t page, const std::string& unit, int64_t length) {
    vormelvm::CStringPage* string = r.Heap().GetStringPage(page);
    const char* text = string ? string->GetText() : nullptr;
    if (!text) return ::testing::AssertionFailure() << "no text";
    const std::string_view view(text);
    if (static_cast<int64_t>(view.size()) != length) return ::testing::AssertionFailure() << view.size() << " bytes";
    for (size_t i = 0; i < view.size(); ++i)
        if (view[i] != unit[i % unit.size()]) return ::testing::AssertionFailure() << "byte " << i << " changed";
    return ::testing::AssertionSuccess();
}
// The global's text is as it was.
std::function<void(CBoundRun&)> Keeps(const std::string& unit, int64_t length) {
    return [unit, length](CBoundRun& r) { EXPECT_TRUE(HoldsRepeated(r, r.GlobalWord(kS), unit, length)); };
}
// The refused call's result, on the top of the stack, is "", or the subject given back.
void EmptyResult(CBoundRun& r) { EXPECT_EQ(r.run.Text(r.run.Top()), ""); }
std::function<void(CBoundRun&)> GivesBack(const std::string& unit, int64_t length) {
    return [unit, length](CBoundRun& r) { EXPECT_TRUE(HoldsRepeated(r, r.run.Top(), unit, length)); };
}

std::vector<SRow> LengtheningRows() {
    auto pad = [](const char* function, const std::string& fill, int64_t length) {
        return SRow{std::string("String.") + function, Holds("ab", 2),
                    Value(kS) + "    PageCopy\n" + Push(INT32_MAX) + fill + Call("String", function),
                    StringMessage(std::string("String.") + function, length), GivesBack("ab", 2)};
    };
    auto number = [](const char* library, const char* function, const std::string& arguments, int64_t length) {
        return SRow{std::string(library) + "." + function, [](CBoundRun&) {}, arguments + Call(library, function),
                    StringMessage(std::string(library) + "." + function, length), EmptyResult};
    };
    std::string delegate = Global(kD) + "    NewDelegate\n    Assign 1\n    Pop\n";
    for (int32_t k = 0; k < kLongNameEntries; ++k)
        delegate += Value(kD) + Push(k) + Push(1) + "    NewDelegateFromMethod\n    DelegatePlus\n    Pop\n";
    const std::string sjis = "\x82\xA0";
    return {
        {"String.AppendCharCode", Holds("a", kMost), Self(kS) + Push(0x82A0) + Call("String", "AppendCharCode"),
         StringMessage("String.AppendCharCode", kMost + 2), Keeps("a", kMost)},
        {"String.InsertText", Holds("a", kMost), Self(kS) + Push(5) + Text("b") + Call("String", "InsertText"),
         StringMessage("String.InsertText", kMost + 1), Keeps("a", kMost)},
        {"String.ReplaceAll", Holds("a", 1 << 20),
         Self(kS) + Text("a") + Text(std::string(100, 'b')) + Call("String", "ReplaceAll"),
         StringMessage("String.ReplaceAll", 100 << 20), GivesBack("a", 1 << 20)},
        {"String.RegexReplace", Holds("a", 4000),
         Self(kS) + Text("a") + Text(std::string(20000, 'x')) + Call("String", "RegexReplace"),
         StringMessage("String.RegexReplace", kMost + 1), GivesBack("a", 4000)},
        pad("PadLeftSpaces", "", INT32_MAX),
        pad("PadLeftWith", Push(0x8140), INT32_MAX - 1),
        pad("PadRightSpaces", "", INT32_MAX),
        pad("PadRightWith", Push('0'), INT32_MAX),
        number("Int", "IntFormatDecimal", Global(kN) + Push(INT32_MAX), INT32_MAX),
        number("Int", "IntFormatFullWidth", Global(kN) + Push(INT32_MAX), int64_t{INT32_MAX} * 2),
        number("Int", "IntFormatHexUpper", Global(kN) + Push(kMost + 1), kMost + 1),
        number("Int", "IntFormatHexLower", Global(kN) + Push(kMost + 1), kMost + 1),
        number("Float", "FloatFormatFixed", Global(kF) + Push(-1) + Push(INT32_MAX), INT32_MAX),
        number("Float", "FloatFormatFullWidth", Global(kF) + Push(kMost) + Push(0), (kMost + 2) * 2),
        {"HTTPDownloader.ConvertSjisToUtf8", Holds(sjis, kMost),
         Value(kS) + Call("HTTPDownloader", "ConvertSjisToUtf8"),
         StringMessage("HTTPDownloader.ConvertSjisToUtf8", kMost / 2 * 3), Keeps(sjis, kMost)},
        {"HTTPDownloader.EncodeLetterPairs", Holds("a", kMost / 2 + 1),
         Value(kS) + Call("HTTPDownloader", "EncodeLetterPairs"),
         StringMessage("HTTPDownloader.EncodeLetterPairs", kMost + 2), Keeps("a", kMost / 2 + 1)},
        {"Delegate.DelegateNames", [](CBoundRun&) {}, delegate + Value(kD) + Call("Delegate", "DelegateNames"),
         StringMessage("Delegate.DelegateNames", kLongNames), EmptyResult},
        {"system.TraceTextLine", Holds("a", kMost), Value(kS) + "    PageCopy\n" + Call("system", "TraceTextLine"),
         StringMessage("system.TraceTextLine", kMost + 1), EmptyResult},
    };
}

// The rows' names, for the test names, and the row of a name.
std::vector<std::string> Names(const std::vector<SRow>& rows) {
    std::vector<std::string> names;
    for (const SRow& row : rows) names.push_back(row.call);
    return names;
}
const SRow& RowNamed(const std::vector<SRow>& rows, const std::string& call) {
    for (const SRow& row : rows)
        if (row.call == call) return row;
    return rows.front();
}
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// Each library function that gives a string is a row below or hands over a text it holds or reads.
TEST(LongestStringThroughLibraries, EveryFunctionGivingAStringIsListed) {
    std::set<std::string> rows;
    for (const SRow& row : LengtheningRows()) rows.insert(row.call);
    std::set<std::string> handsOver;
    for (const auto& [library, names] : kHandsOverText) {
        std::istringstream in(names);
        for (std::string name; in >> name;) handsOver.insert(library + "." + name);
    }
    std::set<std::string> seen;
    for (const vormelvm::SHllLibraryTable* table : enginelibs::kBuiltinTables) {
        for (const vormelvm::SHllFunctionDecl& row : table->functions) {
            const std::string call = std::string(table->name) + "." + std::string(row.name);
            const bool givesText = row.result == "string" || row.params.find("ref string") != std::string_view::npos ||
                                   table == &stringlib::kStringLibrary;
            if (!givesText) continue;
            seen.insert(call);
            EXPECT_NE(rows.count(call) + handsOver.count(call), 0u) << call << " gives a string: add its row";
            EXPECT_FALSE(rows.count(call) && handsOver.count(call)) << call << " is listed twice";
        }
    }
    for (const std::string& call : rows) EXPECT_TRUE(seen.count(call)) << call << " is no longer in a table";
    for (const std::string& call : handsOver) EXPECT_TRUE(seen.count(call)) << call << " is no longer in a table";
}

class LongestStringThroughLibraries : public ::testing::TestWithParam<std::string> {};

TEST_P(LongestStringThroughLibraries, IsRefusedWithTheOneReport) {
    const std::vector<SRow> rows = LengtheningRows();
    RunRow(RowNamed(rows, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rows, LongestStringThroughLibraries, ::testing::ValuesIn(Names(LengtheningRows())), TestName);

// ---- the largest array

// Functions that take or give arrays without building one of strings, structs or delegates from a
// count or from what they read, with the bound that holds for each.
const std::map<std::string, std::string> kNoArrayBuilt = {
    // Reads the arrays it is given, or builds int and float arrays (a word an element: the int
    // array's bound).
    {"GrenlowADVLogList", "Save Load"},
    {"MainEXFile", "SaveState LoadState"},
    {"FileDialog", "ShowOpenFileDialog ShowSaveFileDialog"},
    {"HashMap", "HashMapGetValues HashMapSave HashMapLoad"},
    {"system", "ResumeWriteComment"},
    {"SystemService", "CaptureScreen CaptureScreenReduced"},
    {"PartsEngine",
     "PopLayer DeleteActivity PartsView_AddConstructionProcess SavePartsImage SaveSelectedPartsImage LoadPartsImage "
     "LoadSelectedPartsImage SavePartsTreeImage LoadPartsTreeImage"},
    {"PlovEngine", "LoadInstanceList CreateInstancePolygon GetRoutePoints GetSmoothedRoutePoints GetColourHistogram"},
    // Keep, shorten, reorder, search or refer to the elements there are; KeepIf and SelectIf copy
    // a part of the array they are given; the element references of MakeElementRefs are checked
    // against their own bound before any is made (a row would need a gigabyte of ints).
    {"Array",
     "MakeElementRefs MakeElementRefsB FreeAll PopBackValue EraseRange EraseFirstIf RemoveEachOf RemoveAllIf "
     "KeepIf CountElements CountIf IsEmptyArray AllSatisfy IsNotEmptyArray AnySatisfies FillAll FillRange CopyFrom "
     "CopyFromAt CopyRangeFrom CopyRangeAt SortByFunction SortAscendingB SortAscending SortDescending "
     "QuickSortAscending QuickSortByFunction EqualsArray EqualsArrayBy IndexOfValue LastIndexOfValue "
     "IndexOfValueIn LastIndexOfValueIn IndexOfIf LastIndexOfIf IndexOfIfIn LastIndexOfIfIn LowerBoundValue "
     "LowerBoundBy UpperBoundValue UpperBoundBy BinarySearchValue BinarySearchBy ContainsValue AnySatisfiesB "
     "SelectIf ReverseOrder ShuffleWithSeed RemoveDuplicates RemoveDuplicatesBy RefAt RefAtB RefFirst RefFirstB "
     "RefFirstIf RefFirstIfB RefLast RefLastB RefLastIf RefLastIfB RefMin RefMinB RefMinBy RefMinByB RefMax RefMaxB "
     "RefMaxBy RefMaxByB"},
};

// Functions that fill a string array from what they read, each within a bound of its own far below
// the array's; past the array's they would meet the array's own refusal (its tests), as every
// array that grows does.
const std::map<std::string, std::string> kBuiltWithinTheirOwnBound = {
    {"ADVEngine", "ListFunctions"},                                 // a scenario's functions
    {"MainEXFile", "GetTreeNames GetValueNames"},                   // an EX file's names
    {"FileOperation", "ListFiles ListFilesRecursive ListFolders"},  // a folder's entries
    {"HashMap", "HashMapGetKeys"},                                  // 1,048,576 keys a table
    {"String", "RegexSearchGroups RegexMatchGroups"},               // a pattern's groups
    {"system", "ResumeReadComment"},                                // 65,536 comments an image
    {"VormelVM", "ListFunctionNames"},                              // the script's functions
    {"PartsEngine", "PartsView_GetConstructionProcess"},            // a construction step's texts
    {"PlovEngine", "GetMotionNameList"},                            // a folder's motions
};

std::vector<SRow> ArrayRows() {
    const int32_t most = MostStrings();
    auto keepsOne = [](CBoundRun& r) {
        ASSERT_NE(r.Array(kXs), nullptr);
        ASSERT_EQ(r.Array(kXs)->GetCount(), 1);
        EXPECT_STREQ(r.Array(kXs)->GetString(0)->GetString(), "keep");
    };
    auto keepsMost = [most](CBoundRun& r) {
        ASSERT_NE(r.Array(kXs), nullptr);
        EXPECT_EQ(r.Array(kXs)->GetCount(), most);
    };
    auto one = [](CBoundRun& r) { r.SetStrings(-1); };
    auto full = [most](CBoundRun& r) { r.SetStrings(most); };
    auto row = [most](const char* function, std::function<void(CBoundRun&)> setup, const std::string& arguments,
                      int64_t count, std::function<void(CBoundRun&)> check) {
        return SRow{std::string("Array.") + function, std::move(setup),
                    Value(kXs) + arguments + Call("Array", function),
                    ArrayMessage(std::string("Array.") + function, count, most), std::move(check)};
    };
    return {
        row("Allocate", one, Push(most + 1), most + 1, keepsOne),
        row("ResizeTo", one, Push(most + 1), most + 1, keepsOne),
        row("ResizeFilled", one, Push(INT32_MAX) + Text("x"), INT32_MAX, keepsOne),
        row(
            "AssignCopy",
            [most](CBoundRun& r) {
                r.SetStrings(-1);
                r.SetInts(most + 1);
            },
            Value(kInts), most + 1, keepsOne),
        row("PushBackValue", full, Text("x"), int64_t{most} + 1, keepsMost),
        row("InsertValue", full, Push(0) + Text("x"), int64_t{most} + 1, keepsMost),
        row("EmplaceBack", full, "", int64_t{most} + 1, keepsMost),
        row("AppendArray", full, Value(kXs), int64_t{most} * 2, keepsMost),
        {"String.SplitBySet", Holds(",", kMost), Self(kS) + Text(",") + Push(1) + Call("String", "SplitBySet"),
         ArrayMessage("String.SplitBySet", kMost, most),
         [](CBoundRun& r) {
             vormelvm::CArrayPage* result = r.Heap().GetArrayPage(r.run.Top());
             ASSERT_NE(result, nullptr);
             EXPECT_EQ(result->GetCount(), 0);
         }},
        // Every match is found before the array changes, so one more than it holds is refused
        // with the array as it was. The call's time budget is raised for the row: the count, not
        // the time, is what it meets.
        {"String.RegexFindAll",
         [most](CBoundRun& r) {
             stringlib::regex::CRegex::SetCallBudgetMsForTests(600'000);
             r.SetText(std::string(static_cast<size_t>(most) + 1, 'a'));
             r.SetStrings(-1);
         },
         Self(kS) + Self(kXs) + Text("a") + Call("String", "RegexFindAll"),
         ArrayMessage("String.RegexFindAll", int64_t{most} + 1, most),
         [keepsOne](CBoundRun& r) {
             stringlib::regex::CRegex::SetCallBudgetMsForTests(0);
             keepsOne(r);
         }},
    };
}

TEST(LargestArrayThroughLibraries, EveryFunctionTakingOrGivingAnArrayIsListed) {
    std::set<std::string> listed;
    for (const SRow& row : ArrayRows()) listed.insert(row.call);
    for (const auto* list : {&kNoArrayBuilt, &kBuiltWithinTheirOwnBound}) {
        for (const auto& [library, names] : *list) {
            std::istringstream in(names);
            for (std::string name; in >> name;)
                EXPECT_TRUE(listed.insert(library + "." + name).second) << library << "." << name << " listed twice";
        }
    }
    std::set<std::string> seen;
    for (const vormelvm::SHllLibraryTable* table : enginelibs::kBuiltinTables) {
        for (const vormelvm::SHllFunctionDecl& row : table->functions) {
            const std::string call = std::string(table->name) + "." + std::string(row.name);
            const bool arrays = row.result.find("array") != std::string_view::npos ||
                                row.params.find("array") != std::string_view::npos || table == &arraylib::kArrayLibrary;
            if (!arrays) continue;
            seen.insert(call);
            EXPECT_TRUE(listed.count(call)) << call << " takes or gives an array: add its row";
        }
    }
    for (const std::string& call : listed) EXPECT_TRUE(seen.count(call)) << call << " is no longer in a table";
}

class LargestArrayThroughLibraries : public ::testing::TestWithParam<std::string> {};

TEST_P(LargestArrayThroughLibraries, IsRefusedBeforeAnythingIsMade) {
    const std::vector<SRow> rows = ArrayRows();
    RunRow(RowNamed(rows, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rows, LargestArrayThroughLibraries, ::testing::ValuesIn(Names(ArrayRows())), TestName);

}  // namespace
