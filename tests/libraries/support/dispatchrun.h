// Calling a library dispatcher the way the call instruction does: argument records popped off
// an installed machine's value stack, one result record, and readers for what comes back.
#pragma once

#include <bit>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllvalue.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

namespace dispatchrun {

inline std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

using common::Cp932;

// Answers every report with "stop" and keeps its text (UTF-8).
class CStopDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        messages.push_back(Utf8(message));
        doNotShowAgain = false;
        return 0;
    }
    std::vector<std::string> messages;
};

// A machine installed as the process's one machine (libraries find it there), with a loaded
// script. Globals are the script's; Global(i) reads and writes their words.
class CInstalledMachine {
public:
    CInstalledMachine() : m_vm(new vormelvm::CPellamVM()) {
        m_vm->SetErrorDialog(&dialog);
        vormelvm::SetVM(m_vm);
    }
    ~CInstalledMachine() {
        m_vm->SetErrorDialog(nullptr);
        vormelvm::SetVM(nullptr);
        m_vm->Release();
    }
    CInstalledMachine(const CInstalledMachine&) = delete;
    CInstalledMachine& operator=(const CInstalledMachine&) = delete;

    // entry -1: the main function; otherwise that function is entered directly.
    ::testing::AssertionResult Load(std::string_view text, int32_t entry = -1) {
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(text, error);
        if (bytes.empty()) return ::testing::AssertionFailure() << "assembly failed: " << error;
        if (!m_vm->LoadForTest(bytes.data(), bytes.size(), false, entry))
            return ::testing::AssertionFailure() << "load failed";
        return ::testing::AssertionSuccess();
    }

    vormelvm::CPellamVM& Vm() { return *m_vm; }
    int32_t Globals() { return m_vm->GetPageHeap().GetGlobalPageNumber(); }
    void SetGlobal(int32_t index, int32_t word) { m_vm->GetPageHeap().WritePageWord(Globals(), index, word); }
    int32_t Global(int32_t index) {
        int32_t word = -12345;
        m_vm->GetPageHeap().ReadPageWord(Globals(), index, word);
        return word;
    }

    // Argument records, popped off the value stack as the call instruction pops them.
    vormelvm::CHLLArg Int(int32_t v) {
        m_vm->Stack().PushBack(v);
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeInt), m_vm->Stack());
    }
    vormelvm::CHLLArg String(std::string_view cp932) {
        vormelvm::CHLLValue value;
        value.InitString(cp932);
        EXPECT_TRUE(value.PushToStack(m_vm->Stack()));
        return vormelvm::CHLLArg(vormelvm::CObjType(vormelvm::kTypeString), m_vm->Stack());
    }
    vormelvm::CHLLArg Ref(int32_t code, int32_t page, int32_t index) {
        m_vm->Stack().PushBack(page);
        m_vm->Stack().PushBack(index);
        return vormelvm::CHLLArg(vormelvm::CObjType(code), m_vm->Stack());
    }
    vormelvm::CHLLArg RefGlobalInt(int32_t index) { return Ref(vormelvm::kTypeRefInt, Globals(), index); }
    vormelvm::CHLLArg RefGlobalFloat(int32_t index) { return Ref(vormelvm::kTypeRefFloat, Globals(), index); }

    // The text of a string result (cp932), or a marker when the result holds no string page.
    std::string Text(const vormelvm::CHLLValue& result) {
        if (result.type != vormelvm::kTypeString) return "<type " + std::to_string(result.type) + ">";
        vormelvm::CStringPage* page = m_vm->GetPageHeap().GetStringPage(result.page);
        if (!page) return "<no string page>";
        const char* text = page->GetText();
        return text ? text : "";
    }

    CStopDialog dialog;

private:
    vormelvm::CPellamVM* m_vm;
};

// Builds an argument list from records (they are move-only).
template <class... A>
std::vector<vormelvm::CHLLArg> Args(A&&... args) {
    std::vector<vormelvm::CHLLArg> list;
    (list.push_back(std::forward<A>(args)), ...);
    return list;
}

}  // namespace dispatchrun
