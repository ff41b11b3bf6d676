// A script machine loaded with an assembled program whose main a benchmark runs again and again
// from its start, with the registered libraries bound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries/binding/binding.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllnative.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

namespace benchsupport {

// The program ends in an undefined opcode; its report is answered here without a word.
class CQuietDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string&, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        doNotShowAgain = false;
        return 1;
    }
};

class CProgramMachine {
public:
    explicit CProgramMachine(const std::string& program) : m_vm(new vormelvm::CPellamVM()) {
        using namespace vormelvm;
        m_vm->SetErrorDialog(&m_dialog);
        m_vm->SetDispatch(IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch);
        m_vm->SetExecForm(EExecForm::kRewritten);
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(program, error);
        const HLLBindHook before = GetHllBindHook();
        SetHllBindHook(&hllbinder::BindLibraries);
        m_ok = error.empty() && m_vm->LoadForTest(bytes.data(), bytes.size());
        SetHllBindHook(before);
        if (m_ok) {
            m_start = m_vm->Ip();
            m_local = m_vm->GetCurrentLocalPage();
        }
    }
    ~CProgramMachine() {
        m_vm->SetErrorDialog(nullptr);
        m_vm->Release();
    }
    CProgramMachine(const CProgramMachine&) = delete;
    CProgramMachine& operator=(const CProgramMachine&) = delete;

    bool Ok() const { return m_ok; }

    // Runs main once from its start with its first local set to `local0`, the machine installed
    // as the process's machine meanwhile (libraries read their arguments through it); the first
    // local after the run.
    int32_t Run(int32_t local0) {
        using namespace vormelvm;
        SetVM(m_vm);
        CPageHeap& heap = m_vm->GetPageHeap();
        heap.WritePageWord(m_local, 0, local0);
        m_vm->Ip() = m_start;
        m_vm->Stack().size = 0;
        m_vm->SetRunState(kRunning);
        m_vm->SetContinue(true);
        m_vm->RunWhileRunning();
        SetVM(nullptr);
        int32_t after = 0;
        heap.ReadPageWord(m_local, 0, after);
        return after;
    }

private:
    CQuietDialog m_dialog;
    vormelvm::CPellamVM* m_vm;
    const uint8_t* m_start = nullptr;
    int32_t m_local = -1;
    bool m_ok = false;
};

}  // namespace benchsupport
