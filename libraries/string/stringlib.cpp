// The String library's dispatcher and its regular-expression functions.
#include "libraries/string/stringlib.h"

#include <exception>
#include <regex>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/binding/binding.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"

namespace stringlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMArray;

// ---- cp932 <-> wide, through UTF-8 (the runner's one code-page table)

bool Utf8ToWide(const std::string& utf8, std::wstring& out) {
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = 0;
        size_t n = 0;
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            n = 3;
        } else {
            return false;
        }
        if (i + n > utf8.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += n;
    }
    return true;
}

bool WideToUtf8(std::wstring_view wide, std::string& out) {
    out.clear();
    out.reserve(wide.size() * 3);
    for (const wchar_t w : wide) {
        const uint32_t cp = static_cast<uint32_t>(w);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            return false;  // cp932 has nothing outside the basic plane
        }
    }
    return true;
}

// ---- arguments

using vormelvm::ArgAt;

IString* StringObject(const std::vector<CHLLArg>& args) { return args.empty() ? nullptr : args[0].GetRefString(); }

// The page's own text, not a copy: every function computes its result before it sets the text.
std::string_view SubjectText(const std::vector<CHLLArg>& args) {
    IString* s = StringObject(args);
    const char* text = s ? s->GetString() : nullptr;
    return text ? std::string_view(text) : std::string_view();
}

void SetSubject(const std::vector<CHLLArg>& args, const std::string& text) {
    if (IString* s = StringObject(args)) s->SetString(text.c_str());
}

IVMArray* ArrayArg(const std::vector<CHLLArg>& args, size_t i) {
    if (i >= args.size()) return nullptr;
    vormelvm::CPageHeap* heap = vormelvm::GetValueHeap();
    return heap ? heap->GetArrayPage(args[i].page) : nullptr;
}

// ---- regular expressions

void ReportRegexError(const std::string& pattern, const std::string& description) {
    usernotice::Error(common::Cp932("不正な正規表現【 ") + pattern + common::Cp932(" 】です\n") + description);
}

// The converted subject, pattern and (for the replacement) format, checked against the limits
// and compiled. Failures are reported; `ok` is then false.
struct SRegexJob {
    std::wstring subject;
    std::wstring format;
    std::wregex regex;
    bool ok = false;
};

SRegexJob PrepareRegex(const std::string& subject, const std::string& pattern, const std::string* format) {
    SRegexJob job;
    std::wstring widePattern;
    if (!Cp932ToWide(pattern, widePattern) || !Cp932ToWide(subject, job.subject) ||
        (format && !Cp932ToWide(*format, job.format))) {
        ReportRegexError(pattern, common::Cp932("文字コードを変換できない文字があります"));
        return job;
    }
    const int64_t subjectChars = static_cast<int64_t>(job.subject.size());
    const int64_t weight = RegexPatternWeight(widePattern);
    if (static_cast<int64_t>(widePattern.size()) > kRegexMaxPatternChars || subjectChars > kRegexMaxSubjectChars ||
        subjectChars * weight > kRegexMaxWork) {
        ReportRegexError(pattern, common::Cp932("正規表現または対象の文字列が長すぎます（パターン ") +
                                      std::to_string(widePattern.size()) + common::Cp932(" 文字、対象 ") +
                                      std::to_string(subjectChars) + common::Cp932(" 文字）"));
        return job;
    }
    try {
        job.regex.assign(widePattern, std::regex_constants::ECMAScript);
    } catch (const std::exception& e) {
        ReportRegexError(pattern, e.what());
        return job;
    }
    job.ok = true;
    return job;
}

std::string ToCp932(std::wstring_view wide) {
    std::string out;
    WideToCp932(wide, out);
    return out;
}

// 14, 17.
bool RegexTest(const std::string& subject, const std::string& pattern, bool whole) {
    SRegexJob job = PrepareRegex(subject, pattern, nullptr);
    if (!job.ok) return false;
    try {
        return whole ? std::regex_match(job.subject, job.regex) : std::regex_search(job.subject, job.regex);
    } catch (const std::exception& e) {
        ReportRegexError(pattern, e.what());
        return false;
    }
}

// 15, 18.
bool RegexGroups(const std::string& subject, IVMArray* array, const std::string& pattern, bool whole) {
    SRegexJob job = PrepareRegex(subject, pattern, nullptr);
    if (!job.ok) return false;
    std::wsmatch match;
    bool found = false;
    try {
        found =
            whole ? std::regex_match(job.subject, match, job.regex) : std::regex_search(job.subject, match, job.regex);
    } catch (const std::exception& e) {
        ReportRegexError(pattern, e.what());
        return false;
    }
    if (!array) return found;
    if (!found) {
        array->Free();
        return false;
    }
    const int32_t count = static_cast<int32_t>(match.size());
    if (!array->Alloc(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string text = match[i].matched ? ToCp932(match[i].str()) : std::string();
        array->SetString(i, text.c_str());
    }
    return true;
}

// 16.
bool RegexFindAll(const std::string& subject, IVMArray* array, const std::string& pattern) {
    SRegexJob job = PrepareRegex(subject, pattern, nullptr);
    if (!job.ok) return false;
    std::vector<std::string> found;
    try {
        for (std::wsregex_iterator it(job.subject.begin(), job.subject.end(), job.regex), end; it != end; ++it)
            found.push_back(ToCp932(it->str()));
    } catch (const std::exception& e) {
        ReportRegexError(pattern, e.what());
        return false;
    }
    if (!array) return !found.empty();
    array->Free();
    for (const std::string& text : found) {
        const int32_t at = array->GetCount();
        if (!array->Insert(at)) break;
        array->SetString(at, text.c_str());
    }
    return array->GetCount() > 0;
}

// 20.
std::string RegexReplace(const std::string& subject, const std::string& pattern, const std::string& format) {
    SRegexJob job = PrepareRegex(subject, pattern, &format);
    if (!job.ok) return subject;
    try {
        return ToCp932(std::regex_replace(job.subject, job.regex, job.format));
    } catch (const std::exception& e) {
        ReportRegexError(pattern, e.what());
        return subject;
    }
}

}  // namespace

int32_t RegexPatternWeight(std::wstring_view pattern) {
    int64_t weight = static_cast<int64_t>(pattern.size());
    // Each {m}, {m,} or {m,n} adds its largest count.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'\\') {
            ++i;
            continue;
        }
        if (pattern[i] != L'{') continue;
        int64_t largest = 0, number = 0;
        size_t k = i + 1;
        for (; k < pattern.size() && ((pattern[k] >= L'0' && pattern[k] <= L'9') || pattern[k] == L','); ++k) {
            if (pattern[k] == L',') {
                number = 0;
                continue;
            }
            number = std::min<int64_t>(number * 10 + (pattern[k] - L'0'), INT32_MAX);
            largest = std::max(largest, number);
        }
        if (k < pattern.size() && pattern[k] == L'}') weight += largest;
        weight = std::min<int64_t>(weight, INT32_MAX);
    }
    return static_cast<int32_t>(std::max<int64_t>(weight, 1));
}

bool Cp932ToWide(std::string_view cp932, std::wstring& out) {
    std::string utf8;
    out.clear();
    if (!common::ConvertSjisToUtf8(utf8, std::string(cp932))) return false;
    return Utf8ToWide(utf8, out);
}

bool WideToCp932(std::wstring_view wide, std::string& out) {
    std::string utf8;
    out.clear();
    if (!WideToUtf8(wide, utf8)) return false;
    return common::ConvertUtf8ToSjis(out, utf8);
}

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function >= kStringFunctionCount) {
        result->InitInvalid();
        return result;
    }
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
        SetSubject(args, text::AppendCharCode(s, a1.ToInt()));
        result->InitVoid();
        break;
    case kRemoveLastChar:
        SetSubject(args, text::RemoveLastChar(s));
        result->InitVoid();
        break;
    case kEraseChars:
        SetSubject(args, text::EraseChars(s, a1.ToInt(), a2.ToInt()));
        result->InitVoid();
        break;
    case kInsertText:
        SetSubject(args, text::InsertText(s, a1.ToInt(), a2.ToString()));
        result->InitVoid();
        break;
    case kFindFirst: result->InitInt(text::FindFirst(s, a1.ToString())); break;
    case kFindLast: result->InitInt(text::FindLast(s, a1.ToString())); break;
    case kContainsText: result->InitBool(text::FindFirst(s, a1.ToString()) != -1); break;
    case kStartsWithText: result->InitBool(text::StartsWith(s, a1.ToString())); break;
    case kEndsWithText: result->InitBool(text::EndsWith(s, a1.ToString())); break;
    case kRegexSearch: result->InitBool(RegexTest(std::string(s), a1.ToString(), false)); break;
    case kRegexSearchGroups:
        result->InitBool(RegexGroups(std::string(s), ArrayArg(args, 1), a2.ToString(), false));
        break;
    case kRegexFindAll: result->InitBool(RegexFindAll(std::string(s), ArrayArg(args, 1), a2.ToString())); break;
    case kRegexMatch: result->InitBool(RegexTest(std::string(s), a1.ToString(), true)); break;
    case kRegexMatchGroups:
        result->InitBool(RegexGroups(std::string(s), ArrayArg(args, 1), a2.ToString(), true));
        break;
    case kReplaceAll: result->InitString(text::ReplaceAll(s, a1.ToString(), a2.ToString())); break;
    case kRegexReplace: result->InitString(RegexReplace(std::string(s), a1.ToString(), a2.ToString())); break;
    case kSubstringFrom: result->InitString(text::Substring(s, a1.ToInt(), 0x7FFFFFFF)); break;
    case kSubstring: result->InitString(text::Substring(s, a1.ToInt(), a2.ToInt())); break;
    case kPadLeftSpaces: result->InitString(text::PadLeft(s, a1.ToInt(), ' ')); break;
    case kPadLeftWith: result->InitString(text::PadLeft(s, a1.ToInt(), a2.ToInt())); break;
    case kPadRightSpaces: result->InitString(text::PadRight(s, a1.ToInt(), ' ')); break;
    case kPadRightWith: result->InitString(text::PadRight(s, a1.ToInt(), a2.ToInt())); break;
    case kToLowerCase: result->InitString(text::ToLower(s)); break;
    case kToUpperCase: result->InitString(text::ToUpper(s)); break;
    case kTrimBoth: result->InitString(text::Trim(s, nullptr, true, true)); break;
    case kTrimStart: result->InitString(text::Trim(s, nullptr, true, false)); break;
    case kTrimEnd: result->InitString(text::Trim(s, nullptr, false, true)); break;
    case kTrimBothSet:
    case kTrimStartSet:
    case kTrimEndSet: {
        const std::string set = a1.ToString();
        const std::string_view view(set);
        result->InitString(text::Trim(s, &view, function != kTrimEndSet, function != kTrimStartSet));
        break;
    }
    case kSplitBySet: result->InitStringArray(text::Split(s, a1.ToString(), a2.ToBool())); break;
    case kStringFunctionCount: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterStringLibrary() { return hllbinder::SetBuiltinDispatcher("String", &Dispatch); }

}  // namespace stringlib
