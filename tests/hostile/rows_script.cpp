// Counts a script names: each row's file is a script run by the machine's own loop with the
// built-in libraries bound. A count past the string or array bound must be refused at once with
// the bound's report (tests/libraries/librarybounds_test.cpp, tests/vm/instructionbounds_test.cpp),
// never built for minutes and gigabytes; work up to a bound takes what its result takes.
#include <string>
#include <vector>

#include "libraries/array/arraytable.h"
#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/intfloat/inttable.h"
#include "libraries/string/stringtable.h"
#include "libraries/system/systemtable.h"
#include "platform/console.h"
#include "tests/hostile/hostile.h"
#include "tests/vm/support/vmrun.h"
#include "tools/okbasm/declarations.h"
#include "vm/hllvalue.h"
#include "vm/vm.h"

namespace hostile {
namespace {

// The script's declarations: s, a string global; xs, an array of strings; the libraries the rows
// call (the Array library's two functions typed, the rest of its table as int arrays).
std::string Declarations() {
    std::string text = ".global string s\n.global array<string> xs\n.global int n\n";
    for (const vormelvm::SHllLibraryTable* table :
         {&systemlib::kSystemLibrary, &stringlib::kStringLibrary, &intfloat::kIntLibrary})
        text += okbasm::PrintDeclaration(*table);
    text += ".library Array\n";
    for (uint32_t f = 0; f < arraylib::kFunctionCount; ++f) {
        if (f == arraylib::kAllocate)
            text += "    .hllfunc void Allocate(ref array<string> a, int n)\n";
        else if (f == arraylib::kResizeFilled)
            text += "    .hllfunc void ResizeFilled(ref array<string> a, int n, string value)\n";
        else
            text += "    .hllfunc void Unused" + std::to_string(f) + "(ref array<int> a)\n";
    }
    return text;
}

// main: the body, then the game ends (no report).
Bytes Script(const std::string& body) {
    const std::string text = ".main main\n" + Declarations() + ".function void main\n" + body +
                             "    Push 0\n    CallHll system, EndGame, 0\n    Return\n";
    return Bytes(text.begin(), text.end());
}

const std::string kS = "    PushGlobalPage\n    Push 0\n";
const std::string kXs = "    PushGlobalPage\n    Push 1\n";
const std::string kN = "    PushGlobalPage\n    Push 2\n";

// s = a text of `bytes` commas, made by one padding.
std::string Commas(int64_t bytes) {
    return kS + "    NewString \"\"\n    Push " + std::to_string(bytes) +
           "\n    Push 44\n    CallHll String, PadRightWith, 0\n    Assign 1\n    Pop\n";
}

// Runs the script to its end. Loaded: it ended without a report. Refused: its one report is the
// refusal of a bound, or a regular expression's notice that its call ran out of its time budget
// (an allocation failure or any other report is neither, and fails the row).
Outcome Run(const Bytes& file, bool refusalExpected) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    if (!enginelibs::RegisterEngineLibraries()) return Outcome::kRefused;
    vmtest::SMachine m;
    vormelvm::SetVM(m.vm);
    vormelvm::SetValueHeap(&m.vm->GetPageHeap());
    Outcome outcome = refusalExpected ? Outcome::kLoaded : Outcome::kRefused;
    if (m.Load(std::string(file.begin(), file.end()), vormelvm::EDispatch::kComputedGoto) &&
        hllbinder::BindLibraries(m.vm->GetCodeModelRef().GetHllLibraries())) {
        // The globals the script assigns before it reads: s and xs get their pages.
        vormelvm::CPageHeap& heap = m.vm->GetPageHeap();
        heap.WritePageWord(heap.GetGlobalPageNumber(), 0, heap.NewStringPage(""));
        heap.WritePageWord(heap.GetGlobalPageNumber(), 1, heap.NewArrayPage(vormelvm::CObjType(vormelvm::kTypeString)));
        m.vm->RunWhileRunning();
        const std::vector<std::string>& messages = m.dialog.messages;
        const bool bound = messages.size() == 1 && (messages[0].find("文字列が長すぎます") != std::string::npos ||
                                                    messages[0].find("配列が大きすぎます") != std::string::npos);
        const bool stopped = notices.find("ran past its budget") != std::string::npos;
        if (messages.empty()) outcome = stopped ? Outcome::kRefused : Outcome::kLoaded;
        if (bound) outcome = Outcome::kRefused;
    }
    vormelvm::SetValueHeap(nullptr);
    vormelvm::SetVM(nullptr);
    return outcome;
}

Outcome RunRefused(const Bytes& file, const std::string&) { return Run(file, true); }
Outcome RunToItsEnd(const Bytes& file, const std::string&) { return Run(file, false); }

// s = s + s, `times` times over, from one byte (or the text given).
std::string Doublings(int times, const std::string& from = "a") {
    std::string body = kS + "    NewString \"" + from + "\"\n    Assign 1\n    Pop\n";
    for (int i = 0; i < times; ++i)
        body += kS + kS + "    Ref 1\n    PageCopy\n" + kS + "    Ref 1\n    PageCopy\n    StringPlus\n" +
                "    StringAssign\n    PageDec\n";
    return body;
}

// Three hundred calls of a number format whose width is INT_MAX: each walked two gigabytes of
// padding for seconds and then gave back the format's own text.
std::string Widths() {
    return kN + "    Push 0\n    Assign 1\n    Pop\nloop:\n" + kN + "    Push 2147483647\n" +
           "    CallHll Int, IntFormatDecimal, 0\n    PageDec\n" + kN + "    VariableInc\n" + kN +
           "    Ref 1\n    Push 300\n    IntLess\n    JumpIfNotZero loop\n";
}

// xs = every match of the pattern in s (or the groups of `function`'s match); s = s with every
// match replaced by "x"; the answer of a search or match of s.
std::string FindAllIn(const std::string& pattern, const std::string& function = "RegexFindAll") {
    return kS + "    Ref 1\n    PageCopy\n" + kXs + "    Ref 1\n    Duplicate 1\n    PageInc\n    NewString \"" +
           pattern + "\"\n    CallHll String, " + function + ", 0\n    Pop\n";
}
std::string SearchIn(const std::string& pattern) {
    return kS + "    Ref 1\n    PageCopy\n    NewString \"" + pattern +
           "\"\n    CallHll String, RegexSearch, 0\n    Pop\n";
}
// s = two million x's.
std::string Xs() {
    return kS +
           "    NewString \"\"\n    Push 2000000\n    Push 120\n    CallHll String, PadRightWith, 0\n    Assign 1\n" +
           "    Pop\n";
}
std::string ReplaceIn(const std::string& pattern) {
    return kS + kS + "    Ref 1\n    PageCopy\n    NewString \"" + pattern +
           "\"\n    NewString \"x\"\n    CallHll String, RegexReplace, 0\n    StringAssign\n    PageDec\n";
}

HOSTILE_ROWS(
    Row{"script/array-alloc-of-300-million-strings",
        [] { return Script(kXs + "    Push 300000000\n    ArrayAlloc 1\n    Pop\n"); }, RunRefused,
        Row::Expect::kRefused},
    Row{"array/allocate-300-million-strings",
        [] { return Script(kXs + "    Ref 1\n    Push 300000000\n    CallHll Array, Allocate, 0\n"); }, RunRefused,
        Row::Expect::kRefused},
    Row{"array/resize-filled-300-million-strings",
        [] {
            return Script(kXs +
                          "    Ref 1\n    Push 300000000\n    NewString \"x\"\n    CallHll Array, ResizeFilled, 0\n");
        },
        RunRefused, Row::Expect::kRefused},
    // 64 MiB of separators, each kept: sixty-four million pieces.
    Row{"string/split-64-mib-into-its-characters",
        [] {
            return Script(Commas(64 << 20) + kS + "    Ref 1\n    PageCopy\n    NewString \",\"\n    Push 1\n" +
                          "    CallHll String, SplitBySet, 0\n    PageDec\n");
        },
        RunRefused, Row::Expect::kRefused},
    Row{"string/number-widths-of-int-max", [] { return Script(Widths()); }, RunRefused, Row::Expect::kRefused},
    // Sixteen million fresh strings, inside the bound: each costs its number and word until the
    // script looks at it, where a page of its own made it two gigabytes.
    Row{"script/array-alloc-of-16-million-strings",
        [] { return Script(kXs + "    Push 16000000\n    ArrayAlloc 1\n    Pop\n"); }, RunToItsEnd,
        Row::Expect::kLoaded, 560},
    Row{"array/allocate-16-million-strings",
        [] { return Script(kXs + "    Ref 1\n    Push 16000000\n    CallHll Array, Allocate, 0\n"); }, RunToItsEnd,
        Row::Expect::kLoaded, 560},
    Row{"array/resize-filled-16-million-empty-strings",
        [] {
            return Script(kXs +
                          "    Ref 1\n    Push 16000000\n    NewString \"\"\n    CallHll Array, ResizeFilled, 0\n");
        },
        RunToItsEnd, Row::Expect::kLoaded, 560},
    // Eight million separators, each kept: as many one-byte pieces (sixteen million, past this
    // table's bound under AddressSanitizer, peak near 700 MB in a Release build).
    Row{"string/split-8-million-separators-into-their-pieces",
        [] {
            return Script(Commas(8000000) + kS + "    Ref 1\n    PageCopy\n    NewString \",\"\n    Push 1\n" +
                          "    CallHll String, SplitBySet, 0\n    PageDec\n");
        },
        RunToItsEnd, Row::Expect::kLoaded, 640},
    // A text doubled to the longest string takes about twice its size at its peak (the copy being
    // joined and the result), not eight and a half times; one doubling more is refused.
    Row{"string/doubled-to-64-mib", [] { return Script(Doublings(26)); }, RunToItsEnd, Row::Expect::kLoaded, 320},
    Row{"string/doubled-past-64-mib", [] { return Script(Doublings(27)); }, RunRefused, Row::Expect::kRefused, 320},
    // Regular expressions whose work is positions times what PCRE2 allows one position: 2^16 steps
    // at each of two million positions (about 17 minutes), and a million ways through each run of
    // 28 a's in 118,784 bytes (about 2 minutes). Each call stops at its time budget with its notice.
    Row{"string/regex-find-all-of-65536-steps-at-each-of-2-million-positions",
        [] {
            return Script(kS + "    NewString \"\"\n    Push 2000000\n    Push 97\n" +
                          "    CallHll String, PadRightWith, 0\n    Assign 1\n    Pop\n" +
                          FindAllIn("(?:(?:a|a){1,16})c|a"));
        },
        RunRefused, Row::Expect::kRefused, 160},
    Row{"string/regex-replace-of-a-million-ways-through-each-of-4096-runs",
        [] { return Script(Doublings(12, std::string(28, 'a') + "b") + ReplaceIn("(a|aa)*c|a")); }, RunRefused,
        Row::Expect::kRefused, 160},
    // One attempt that rescans the rest of the x's for every x it gives back, work no step limit
    // counts, from each of two million positions for the search: hours for either call.
    Row{"string/regex-search-rescanning-2-million-characters", [] { return Script(Xs() + SearchIn(".*x*(?:y|q)")); },
        RunRefused, Row::Expect::kRefused, 160},
    Row{"string/regex-match-groups-rescanning-2-million-characters",
        [] { return Script(Xs() + FindAllIn("(.*)x*(?:y|q)", "RegexMatchGroups")); }, RunRefused, Row::Expect::kRefused,
        160});

}  // namespace
}  // namespace hostile
