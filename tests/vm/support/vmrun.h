// Running assembled programs on a machine: assemble the text, load it with LoadForTest under a
// chosen dispatch strategy, and answer the error dialog like a player would.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tools/okbasm/okbasm.h"
#include "vm/vm.h"

namespace vmtest {

// The dispatch strategies built on this compiler.
inline std::vector<vormelvm::EDispatch> Strategies() {
    std::vector<vormelvm::EDispatch> all{vormelvm::EDispatch::kSwitch};
    if (vormelvm::IsComputedGotoAvailable()) all.push_back(vormelvm::EDispatch::kComputedGoto);
    return all;
}

inline std::string StrategyName(const ::testing::TestParamInfo<vormelvm::EDispatch>& info) {
    return info.param == vormelvm::EDispatch::kSwitch ? "Switch" : "ComputedGoto";
}

inline std::vector<uint8_t> Assemble(std::string_view text) {
    std::string error;
    std::vector<uint8_t> bytes = okbasm::AssembleOrError(text, error);
    EXPECT_TRUE(error.empty()) << error;
    return bytes;
}

// cp932 → UTF-8, for comparing the machine's texts with the source's literals.
inline std::string Utf8(const std::string& cp932) {
    std::string out;
    common::ConvertSjisToUtf8(out, cp932);
    return out;
}

// Answers every dialog with `answer`, ticking do-not-show-again when `tick`, and keeps what it
// was shown (UTF-8).
class CScriptedDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
             std::uintptr_t, std::uintptr_t, bool& doNotShowAgain) override {
        messages.push_back(Utf8(message));
        stacks.push_back(callStack);
        allowed.push_back(continueAllowed);
        doNotShowAgain = tick;
        return answer;
    }

    int answer = 1;
    bool tick = false;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> stacks;
    std::vector<bool> allowed;
};

// A machine with a scripted dialog; the machine is counted, so it is released, not deleted.
struct SMachine {
    SMachine() : vm(new vormelvm::CPellamVM()) { vm->SetErrorDialog(&dialog); }
    ~SMachine() {
        vm->SetErrorDialog(nullptr);
        vm->Release();
    }
    SMachine(const SMachine&) = delete;
    SMachine& operator=(const SMachine&) = delete;

    // Assembles and loads the program; entry -1 enters the main function.
    bool Load(std::string_view text, vormelvm::EDispatch dispatch, int32_t entry = -1) {
        vm->SetDispatch(dispatch);
        const std::vector<uint8_t> bytes = Assemble(text);
        return !bytes.empty() && vm->LoadForTest(bytes.data(), bytes.size(), false, entry);
    }

    CScriptedDialog dialog;
    vormelvm::CPellamVM* vm;
};

}  // namespace vmtest
