// Runs a small assembled script on a machine of its own, one instruction at a time, and records
// the error reports instead of showing them. The script's main function is entered as at start;
// the run ends before the function's FunctionEnd, at the first report (which stops the machine)
// or after a step limit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tools/okbasm/okbasm.h"
#include "vm/opcodes.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

namespace scriptrun {

// Answers every report with "stop" and keeps its text (UTF-8).
class CRecordingDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        std::string utf8;
        common::ConvertSjisToUtf8(utf8, message);
        messages.push_back(utf8);
        doNotShowAgain = false;
        return 0;
    }
    std::vector<std::string> messages;
};

// The text of a script whose main function has the given locals and body:
//   .main main / decls / .function void main / locals / FunctionStart / body / FunctionEnd.
// The function's address is the first instruction of the body, as a compiler places it.
inline std::string MainScript(const std::string& body, const std::string& locals = "", const std::string& decls = "") {
    return ".main main\n" + decls + "\n.function void main at=body\n" + locals + "\n    FunctionStart main\nbody:\n" +
           body + "\n    FunctionEnd main\n";
}

inline int32_t Bits(float f) {
    int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class CScriptRun {
public:
    CScriptRun() : m_vm(new vormelvm::CPellamVM()) { m_vm->SetErrorDialog(&dialog); }
    ~CScriptRun() {
        m_vm->SetErrorDialog(nullptr);
        m_vm->Release();
    }
    CScriptRun(const CScriptRun&) = delete;
    CScriptRun& operator=(const CScriptRun&) = delete;

    ::testing::AssertionResult Load(const std::string& text) {
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(text, error);
        if (bytes.empty()) return ::testing::AssertionFailure() << "assembly failed: " << error;
        if (!m_vm->LoadForTest(bytes.data(), bytes.size())) return ::testing::AssertionFailure() << "load failed";
        return ::testing::AssertionSuccess();
    }

    // Steps until the next instruction is FunctionEnd or the machine stops running instructions.
    void Run(int32_t limit = 100000) {
        vormelvm::CPellamVM& vm = *m_vm;
        for (int32_t steps = 0; steps < limit && vm.GetContinue(); ++steps) {
            if (vm.CodeEnd() - vm.Ip() < 2) break;
            const uint16_t opcode = static_cast<uint16_t>(vm.Ip()[0] | (vm.Ip()[1] << 8));
            if (opcode == vormelvm::op::FunctionEnd) break;
            vm.Ip() += 2;
            vm.Execute(opcode);
        }
    }

    ::testing::AssertionResult LoadAndRun(const std::string& text) {
        auto loaded = Load(text);
        if (loaded) Run();
        return loaded;
    }

    std::vector<int32_t> Stack() const {
        return std::vector<int32_t>(m_vm->Stack().buffer, m_vm->Stack().buffer + m_vm->Stack().size);
    }
    int32_t Top() const { return m_vm->Stack().size ? m_vm->Stack().buffer[m_vm->Stack().size - 1] : -12345; }

    vormelvm::CPageHeap& Heap() { return m_vm->GetPageHeap(); }
    vormelvm::CPellamVM& Vm() { return *m_vm; }
    int32_t LocalPage() const { return m_vm->GetCurrentLocalPage(); }
    int32_t Local(int32_t index) {
        int32_t word = -12345;
        Heap().ReadPageWord(LocalPage(), index, word);
        return word;
    }
    int32_t Global(int32_t index) {
        int32_t word = -1;
        Heap().ReadPageWord(Heap().GetGlobalPageNumber(), index, word);
        return word;
    }
    // The global gets a page of its own (its slot holding the one reference).
    void SetGlobalPage(int32_t index, int32_t page) {
        ASSERT_GE(page, 0);
        ASSERT_TRUE(Heap().WritePageWord(Heap().GetGlobalPageNumber(), index, page));
    }
    // The text of a string page, or "<no string page N>".
    std::string Text(int32_t page) {
        vormelvm::CStringPage* p = Heap().GetStringPage(page);
        if (!p) return "<no string page " + std::to_string(page) + ">";
        const char* text = p->GetText();
        return text ? text : "";
    }
    int32_t RefCount(int32_t page) { return Heap().GetPageRefCount(page); }

    CRecordingDialog dialog;

private:
    vormelvm::CPellamVM* m_vm;
};

}  // namespace scriptrun
