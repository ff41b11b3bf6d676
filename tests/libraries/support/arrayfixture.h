// Script arrays for library tests: arrays made on an installed machine's heap, filled and read
// back, and the argument records (ref array, function values) a library call receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/libraries/support/dispatchrun.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace arrayfixture {

using vormelvm::CHLLArg;
using vormelvm::CObjType;
using vormelvm::IVMArray;

inline CObjType ArrayType(const CObjType& element) { return CObjType(vormelvm::kTypeArray, -1, {element}); }
inline CObjType RefArrayType(const CObjType& element) { return CObjType(vormelvm::kTypeRefArray, -1, {element}); }

// Collects what the player would be shown (notices go to the console outside console mode).
class CNoticeCapture {
public:
    CNoticeCapture() { platform::SetConsoleCapture(&m_text); }
    ~CNoticeCapture() { platform::SetConsoleCapture(nullptr); }
    CNoticeCapture(const CNoticeCapture&) = delete;
    CNoticeCapture& operator=(const CNoticeCapture&) = delete;
    // The text so far (the console receives it as UTF-8).
    std::string Utf8() const { return m_text; }
    // The error notices so far (UTF-8), without their marker lines.
    std::vector<std::string> Errors() const {
        static const std::string kBegin = ".============== usernotice::Error 出力開始";
        static const std::string kEnd = ".============== usernotice::Error 出力終了";
        const std::string text = Utf8();
        std::vector<std::string> out;
        for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
            const size_t body = at + kBegin.size();
            const size_t end = text.find(kEnd, body);
            if (end == std::string::npos) break;
            std::string message = text.substr(body, end - body);
            while (!message.empty() && message.front() == '\n') message.erase(message.begin());
            while (!message.empty() && message.back() == '\n') message.pop_back();
            out.push_back(message);
            at = end + kEnd.size();
        }
        return out;
    }
    void Clear() { m_text.clear(); }

private:
    std::string m_text;
};

class CArrays {
public:
    explicit CArrays(dispatchrun::CInstalledMachine& machine) : m(machine) {}
    ~CArrays() {
        for (int32_t page : m_pages) Heap().ReleasePage(page);
    }

    vormelvm::CPageHeap& Heap() { return m.Vm().GetPageHeap(); }

    // A new array page (released with the fixture); an empty list leaves it unallocated.
    int32_t New(const CObjType& element, int32_t count) {
        const int32_t page = Heap().NewArrayPage(element);
        EXPECT_GE(page, 0);
        m_pages.push_back(page);
        if (count > 0) {
            EXPECT_TRUE(Array(page)->Alloc(count));
        }
        return page;
    }
    int32_t Ints(const std::vector<int32_t>& values, int32_t code = vormelvm::kTypeInt) {
        const int32_t page = New(CObjType(code), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(Array(page)->SetInt(static_cast<int32_t>(i), values[i]));
        return page;
    }
    int32_t Floats(const std::vector<float>& values) {
        const int32_t page = New(CObjType(vormelvm::kTypeFloat), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(Array(page)->SetFloat(static_cast<int32_t>(i), values[i]));
        return page;
    }
    int32_t Strings(const std::vector<std::string>& texts) {
        const int32_t page = New(CObjType(vormelvm::kTypeString), static_cast<int32_t>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(Array(page)->SetString(static_cast<int32_t>(i), texts[i].c_str()));
        return page;
    }

    IVMArray* Array(int32_t page) { return Heap().GetArrayPage(page); }
    std::vector<int32_t> IntsOf(int32_t page) {
        std::vector<int32_t> out;
        IVMArray* a = Array(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) out.push_back(*a->GetIntAddress(i));
        return out;
    }
    std::vector<float> FloatsOf(int32_t page) {
        std::vector<float> out;
        IVMArray* a = Array(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) out.push_back(*a->GetFloatAddress(i));
        return out;
    }
    std::vector<std::string> StringsOf(int32_t page) {
        std::vector<std::string> out;
        IVMArray* a = Array(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) {
            IString* s = a->GetString(i);
            out.push_back(s && s->GetString() ? s->GetString() : "<none>");
        }
        return out;
    }
    // The page words of the elements (which string page sits where).
    std::vector<int32_t> PageWordsOf(int32_t page) {
        std::vector<int32_t> out;
        IVMArray* a = Array(page);
        for (int32_t i = 0; a && i < a->GetCount(); ++i) out.push_back(a->GetPageWord(i));
        return out;
    }

    // ---- argument records, popped off the value stack as the call instruction pops them
    // A reference to the array (the record holds a page reference of its own).
    CHLLArg Ref(int32_t page) {
        IVMArray* a = Array(page);
        m.Vm().Stack().PushBack(page);
        return CHLLArg(RefArrayType(a ? a->GetElementType() : CObjType(vormelvm::kTypeInt)), m.Vm().Stack());
    }
    // A function value: the function's number, called as a plain function.
    CHLLArg Function(int32_t number) {
        m.Vm().Stack().PushBack(-1);
        m.Vm().Stack().PushBack(number);
        return CHLLArg(CObjType(vormelvm::kTypeFunction), m.Vm().Stack());
    }
    CHLLArg Float(float v) {
        vormelvm::CHLLValue value;
        value.InitFloat(v);
        EXPECT_TRUE(value.PushToStack(m.Vm().Stack()));
        return CHLLArg(CObjType(vormelvm::kTypeFloat), m.Vm().Stack());
    }

private:
    dispatchrun::CInstalledMachine& m;
    std::vector<int32_t> m_pages;
};

}  // namespace arrayfixture
