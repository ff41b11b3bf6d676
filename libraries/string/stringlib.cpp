// The String library's dispatcher and its regular-expression functions.
#include "libraries/string/stringlib.h"

#include <algorithm>
#include <memory>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/thread/fatalend.h"
#include "libraries/binding/binding.h"
#include "libraries/string/regex.h"
#include "vm/bounds.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace stringlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CPageHeap;
using vormelvm::IVMArray;

// ---- arguments

using vormelvm::ArgAt;

// Null when the argument list is empty, so SubjectText and SetSubject each test the pointer before
// they use it.
IString* StringObject(const std::vector<CHLLArg>& args) { return args.empty() ? nullptr : args[0].GetRefString(); }

// The page's own text, not a copy: every function computes its result before it sets the text.
std::string_view SubjectText(const std::vector<CHLLArg>& args) {
    IString* s = StringObject(args);
    const char* text = s ? s->GetString() : nullptr;
    // Built from a C string, so the view ends at the first zero byte; a missing object or text
    // reads as empty.
    return text ? std::string_view(text) : std::string_view();
}

// Takes a finished std::string, never a view into the page. Once the text is set, a view from
// SubjectText may no longer hold, so callers read nothing from it afterwards.
void SetSubject(const std::vector<CHLLArg>& args, const std::string& text) {
    if (IString* s = StringObject(args)) s->SetString(text.c_str());
}

// Null when the argument is missing or there is no heap. The regex functions take null to mean
// that only the yes or no answer is wanted.
IVMArray* ArrayArg(const std::vector<CHLLArg>& args, size_t i) {
    if (i >= args.size()) return nullptr;
    vormelvm::CPageHeap* heap = vormelvm::GetValueHeap();
    return heap ? heap->GetArrayPage(args[i].page) : nullptr;
}

// ---- results longer than a string page holds: refused before they are built (vm/bounds.h),
// the subject coming back unchanged

// 23-26.
std::string Padded(std::string_view s, int32_t width, int32_t fill, bool left) {
    // The check runs on the computed length, so a huge width costs no memory. With a 2-byte text,
    // width 7 and the two-byte fill 0x8140, the shortfall of 5 is cut to 4 and the length checked
    // is 6.
    if (!vormelvm::StringFits(text::PaddedLength(s, width, fill))) return std::string(s);
    return left ? text::PadLeft(s, width, fill) : text::PadRight(s, width, fill);
}

// 19.
std::string Replaced(std::string_view s, const std::string& search, const std::string& replacement) {
    std::string out;
    // The length is counted first: "aXbX" with "X" replaced by "123" gives 4 + 2 * (3 - 1) = 8.
    // ReplaceAll runs only if that fits, and its own running limit can still refuse, leaving `out`
    // empty, which is why the subject is returned instead.
    if (!vormelvm::StringFits(text::ReplacedLength(s, search, replacement)) ||
        !text::ReplaceAll(s, search, replacement, out))
        return std::string(s);
    return out;
}

// 5, 8: the in-place growths; the subject keeps its text when refused.
void AppendCharCode(const std::vector<CHLLArg>& args, std::string_view s, int32_t code) {
    // Appending to an empty text shows how many bytes the code adds: none for 0, one for 0x41, two
    // for 0x82A0. The subject is copied only after the sum is known to fit.
    std::string grown = text::AppendCharCode(std::string_view(), code);
    if (vormelvm::StringFits(static_cast<int64_t>(s.size() + grown.size())))
        SetSubject(args, text::AppendCharCode(s, code));
}

// The index plays no part in the check, since it never alters the length: text::InsertText puts
// the text at the start for an index of 0 or less and at the end for one past the last character.
void InsertText(const std::vector<CHLLArg>& args, std::string_view s, int32_t index, const std::string& insert) {
    if (vormelvm::StringFits(static_cast<int64_t>(s.size() + insert.size())))
        SetSubject(args, text::InsertText(s, index, insert));
}

// 35.
void Split(CHLLValue* result, std::string_view s, const std::string& separators, bool keep) {
    // Counted first: the pieces are made only when the array may hold them all.
    CPageHeap* heap = vormelvm::GetValueHeap();
    // CountPieces and Split share one walk, so the count is exact: "a,b" cut at "," gives 2
    // pieces, or 3 when separators are kept. Without a heap the check is skipped.
    if (heap && !vormelvm::ArrayCountFits(vormelvm::CObjType(vormelvm::kTypeString), *heap,
                                          text::CountPieces(s, separators, keep))) {
        // Unlike the refused string results, this one does not give the subject back: the script
        // gets an empty array.
        result->InitStringArrayOfViews({});
        return;
    }
    // The pieces point into the subject's own page, so its text must stay unchanged until this
    // call is done with them.
    result->InitStringArrayOfViews(text::Split(s, separators, keep));
}

// ---- regular expressions

void ReportRegexError(const std::string& pattern, const std::string& description) {
    // Only the fixed wording goes through Cp932; the pattern is joined as it is, being a script
    // string and so cp932 already.
    usernotice::Error(common::Cp932("不正な正規表現【 ") + pattern + common::Cp932(" 】です\n") + description);
}

// A failed match: reported as the Part of an invalid pattern is, and a call stopped at its
// budget also says so on the trace, with what it answered.
void ReportFailure(const char* function, const std::string& pattern, regex::EStatus status, const std::string& error,
                   const char* answered) {
    ReportRegexError(pattern, error);
    if (status == regex::EStatus::kStopped)
        common::TraceOutputLine(std::string("String.") + function + ": " + error + "; stopped, " + answered);
}

// kTooLong is not among these, so RegexReplace has to test for it separately.
bool Failed(regex::EStatus status) { return status == regex::EStatus::kError || status == regex::EStatus::kStopped; }

// The pattern compiled; a pattern that does not compile is reported and gives null.
std::unique_ptr<regex::CRegex> Compile(const std::string& pattern) {
    std::string error;
    auto compiled = std::make_unique<regex::CRegex>(pattern, error);
    // The object exists even for a bad pattern, so validity is settled here, before a caller can
    // search with it. On null, callers answer false or return the subject, without reporting
    // again.
    if (compiled->IsValid()) return compiled;
    ReportRegexError(pattern, error);
    return nullptr;
}

bool Test(const regex::CRegex& compiled, std::string_view subject, const std::string& pattern, bool whole,
          const char* function) {
    std::string error;
    // No match object is passed because only the status counts. A stopped search is reported and
    // then answers false, just like no match.
    const regex::EStatus status = compiled.Find(subject, whole, nullptr, error);
    if (Failed(status)) ReportFailure(function, pattern, status, error, "answering false");
    return status == regex::EStatus::kMatch;
}

// 14, 17.
bool RegexTest(std::string_view subject, const std::string& pattern, bool whole) {
    const auto compiled = Compile(pattern);
    return compiled && Test(*compiled, subject, pattern, whole, whole ? "RegexMatch" : "RegexSearch");
}

// 15, 18.
bool RegexGroups(std::string_view subject, IVMArray* array, const std::string& pattern, bool whole) {
    const auto compiled = Compile(pattern);
    if (!compiled) return false;
    regex::SMatch match;
    std::string error;
    const regex::EStatus status = compiled->Find(subject, whole, &match, error);
    // Failure is handled before the array is touched; plain "no match" further down empties it
    // instead. Scripts can thus find old groups in the array after a false answer, but only when
    // the search failed.
    if (Failed(status)) {
        ReportFailure(whole ? "RegexMatchGroups" : "RegexSearchGroups", pattern, status, error,
                      "answering false with the array as it was");
        return false;
    }
    const bool found = status == regex::EStatus::kMatch;
    if (!array) return found;
    if (!found) {
        array->Free();
        return false;
    }
    const auto count = static_cast<int32_t>(match.groups.size());
    // A failed allocation answers false even though the pattern matched.
    if (!array->Alloc(count)) return false;
    for (int32_t i = 0; i < count; ++i) array->SetString(i, match.groups[static_cast<size_t>(i)].c_str());
    return true;
}

// 16. Every match is found before the array changes: a failure leaves it as it was, and more
// matches than it may hold are refused before any is made.
bool RegexFindAll(std::string_view subject, IVMArray* array, const std::string& pattern) {
    const auto compiled = Compile(pattern);
    if (!compiled) return false;
    // With nowhere to put the texts, one search is enough to answer whether there is a match.
    if (!array) return Test(*compiled, subject, pattern, false, "RegexFindAll");
    regex::CMatches found;
    std::string error;
    // Clamped before the cast: a negative maximum such as -1 would otherwise become the largest
    // size_t and lift the limit.
    const auto most = static_cast<size_t>(std::max(array->GetMaxCount(), 0));
    const regex::EStatus status = compiled->FindAll(subject, found, error, most);
    if (Failed(status)) {
        ReportFailure("RegexFindAll", pattern, status, error, "answering false with the array as it was");
        return false;
    }
    // Must stay ahead of Free, so that a refused count leaves the old contents in place.
    if (!vormelvm::ArrayCountFits(*array, static_cast<int64_t>(found.Count()))) return false;
    // Freed before the zero test, so that finding nothing leaves an empty array, as in
    // RegexGroups.
    array->Free();
    if (found.Count() == 0) return false;
    const auto count = static_cast<int32_t>(found.Count());
    if (!array->Alloc(count)) return false;
    // Up to the array's bound of texts: a handed-over end is taken between every 2^16 of them.
    // Each text is made in one string reused, not one allocated a match.
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        // First true at i = 65535, then at 131071, so shorter results never ask.
        if ((i & 0xFFFF) == 0xFFFF && fatalend::EndWaiting()) fatalend::EndIfHandedOver();
        // AppendText adds to the end, so without this each entry would also carry all the texts
        // before it.
        text.clear();
        found.AppendText(static_cast<size_t>(i), text);
        array->SetString(i, text.c_str());
    }
    return array->GetCount() > 0;
}

// 20.
std::string RegexReplace(std::string_view subject, const std::string& pattern, const std::string& format) {
    const auto compiled = Compile(pattern);
    if (!compiled) return std::string(subject);
    std::string out, error;
    size_t reached = 0;
    const regex::EStatus status = compiled->Replace(subject, format, out, error, &reached);
    // Too long a result is reported with the length reached and not as a pattern error, the
    // pattern itself being valid.
    if (status == regex::EStatus::kTooLong) {
        vormelvm::ReportStringTooLong(static_cast<int64_t>(reached));
        return std::string(subject);
    }
    if (Failed(status)) {
        ReportFailure("RegexReplace", pattern, status, error, "giving back the subject unchanged");
        return std::string(subject);
    }
    // Reached without a match too; the script then gets `out` as Replace left it.
    return out;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    // Checked before the cast, so the switch only sees numbers from the table.
    if (function >= kStringFunctionCount) {
        result->InitInvalid();
        return result;
    }
    // This view into the page serves every case below; the in-place functions must set the text as
    // their last use of it.
    const std::string_view s = SubjectText(args);
    const CHLLArg& a1 = ArgAt(args, 1);
    const CHLLArg& a2 = ArgAt(args, 2);
    switch (static_cast<EStringFunction>(function)) {
    case kParseInt: result->InitInt(text::ParseInt(s)); break;
    case kParseFloat: result->InitFloat(text::ParseFloat(s)); break;
    case kCountChars: result->InitInt(text::CountChars(s)); break;
    case kCountBytes: result->InitInt(static_cast<int32_t>(s.size())); break;
    case kIsEmptyText: result->InitBool(s.empty()); break;
    case kAppendCharCode:
        AppendCharCode(args, s, a1.ToInt());
        result->InitVoid();
        break;
    case kRemoveLastChar:
        // This and EraseChars can only shorten the text, so neither needs a StringFits check.
        SetSubject(args, text::RemoveLastChar(s));
        result->InitVoid();
        break;
    case kEraseChars:
        SetSubject(args, text::EraseChars(s, a1.ToInt(), a2.ToInt()));
        result->InitVoid();
        break;
    case kInsertText:
        InsertText(args, s, a1.ToInt(), a2.ToString());
        result->InitVoid();
        break;
    case kFindFirst: result->InitInt(text::FindFirst(s, a1.ToString())); break;
    case kFindLast: result->InitInt(text::FindLast(s, a1.ToString())); break;
    // An empty needle in an empty text gives -1, hence false here, while StartsWithText and
    // EndsWithText answer true for the same pair.
    case kContainsText: result->InitBool(text::FindFirst(s, a1.ToString()) != -1); break;
    case kStartsWithText: result->InitBool(text::StartsWith(s, a1.ToString())); break;
    case kEndsWithText: result->InitBool(text::EndsWith(s, a1.ToString())); break;
    case kRegexSearch: result->InitBool(RegexTest(s, a1.ToString(), false)); break;
    // Where an array is taken it is argument 1 and the pattern moves to argument 2; RegexSearch
    // and RegexMatch have the pattern at 1.
    case kRegexSearchGroups: result->InitBool(RegexGroups(s, ArrayArg(args, 1), a2.ToString(), false)); break;
    case kRegexFindAll: result->InitBool(RegexFindAll(s, ArrayArg(args, 1), a2.ToString())); break;
    case kRegexMatch: result->InitBool(RegexTest(s, a1.ToString(), true)); break;
    case kRegexMatchGroups: result->InitBool(RegexGroups(s, ArrayArg(args, 1), a2.ToString(), true)); break;
    case kReplaceAll: result->InitString(Replaced(s, a1.ToString(), a2.ToString())); break;
    case kRegexReplace: result->InitString(RegexReplace(s, a1.ToString(), a2.ToString())); break;
    // The largest int32 stands for "to the end": Substring stops at the end of the text whatever
    // count is left.
    case kSubstringFrom: result->InitString(text::Substring(s, a1.ToInt(), 0x7FFFFFFF)); break;
    case kSubstring: result->InitString(text::Substring(s, a1.ToInt(), a2.ToInt())); break;
    case kPadLeftSpaces: result->InitString(Padded(s, a1.ToInt(), ' ', true)); break;
    case kPadLeftWith: result->InitString(Padded(s, a1.ToInt(), a2.ToInt(), true)); break;
    case kPadRightSpaces: result->InitString(Padded(s, a1.ToInt(), ' ', false)); break;
    case kPadRightWith: result->InitString(Padded(s, a1.ToInt(), a2.ToInt(), false)); break;
    case kToLowerCase: result->InitString(text::ToLower(s)); break;
    case kToUpperCase: result->InitString(text::ToUpper(s)); break;
    case kTrimBoth: result->InitString(text::Trim(s, nullptr, true, true)); break;
    case kTrimStart: result->InitString(text::Trim(s, nullptr, true, false)); break;
    case kTrimEnd: result->InitString(text::Trim(s, nullptr, false, true)); break;
    case kTrimBothSet:
    case kTrimStartSet:
    // The number picks the sides: kTrimStartSet gives true, false; kTrimEndSet false, true;
    // kTrimBothSet true for both. An empty set trims nothing and does not fall back to the default
    // one.
    case kTrimEndSet: {
        const std::string set = a1.ToString();
        const std::string_view view(set);
        result->InitString(text::Trim(s, &view, function != kTrimEndSet, function != kTrimStartSet));
        break;
    }
    case kSplitBySet: Split(result, s, a1.ToString(), a2.ToBool()); break;
    // Already turned away by the range check; listed so that the switch names every enumerator
    // without a default.
    case kStringFunctionCount: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterStringLibrary() { return hllbinder::RegisterBuiltinLibrary<kStringLibrary, &Dispatch>(); }

}  // namespace stringlib
