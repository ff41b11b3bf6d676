// Control flow: the switch instructions, Assert, the three markers that catch execution running
// where it must not, and Message. The jumps are run by the dispatch loop itself.
#include <string>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/exec/handlers.h"
#include "vm/exec/operand.h"
#include "vm/hllvalue.h"

namespace vormelvm::exec {
namespace {

constexpr const char* kBadTable = "無効なswitchテーブルです\nテーブル番号 = %d";

}  // namespace

void Switch(CPellamVM& vm) {
    const int32_t table = vm.ReadOperand();
    if (!vm.RequireDepth(1)) return;
    const int32_t v = vm.PopUnchecked();
    const SSwitchTable* switchTable = vm.GetCodeModelRef().GetSwitchTable(table);
    if (!switchTable) {
        ReportNamed(vm, "Switch", kBadTable, table);
        return;
    }
    if (switchTable->caseType != SSwitchTable::kIntegerCases) return;
    // The load-time check put every case inside the code; JumpTo still guards at run time.
    int32_t address = -1;
    if (switchTable->FindInt(v, address)) vm.JumpTo(address);
}

void StringSwitch(CPellamVM& vm) {
    const int32_t table = vm.ReadOperand();
    if (!vm.RequireDepth(1)) return;
    const std::string text = TakeStringOperand(vm, "StringSwitch");
    const SSwitchTable* switchTable = vm.GetCodeModelRef().GetSwitchTable(table);
    if (!switchTable) {
        ReportNamed(vm, "StringSwitch", kBadTable, table);
        return;
    }
    if (switchTable->caseType != SSwitchTable::kStringCases) return;
    int32_t address = -1;
    if (switchTable->FindString(text, address)) vm.JumpTo(address);
}

void Assert(CPellamVM& vm) {
    if (!vm.RequireDepth(4)) return;
    const int32_t line = vm.PopUnchecked();
    const std::string file = TakeStringOperand(vm, "Assert");
    const std::string expression = TakeStringOperand(vm, "Assert");
    const int32_t condition = vm.PopUnchecked();
    if (condition != 0) return;

    std::string question = common::Cp932("【 ");
    question += file;
    question += '(';
    question += std::to_string(line);
    question += common::Cp932(") 】\n\n");
    if (vm.IsDebugMode()) {
        question += expression;
        question += "\n\n";
    }
    question += common::Cp932("ＶＭを続行しますか？");
    const int answer = vm.GetAssertAsker() ? vm.GetAssertAsker()(question) : usernotice::ErrorOkCancel(question);
    if (answer != usernotice::kIDOK) vm.PauseAndStop();
}

void FunctionStart(CPellamVM& vm) {
    const int32_t number = vm.ReadOperand();
    std::string message = common::Cp932("関数の中に処理が突入しました");
    if (const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number)) {
        message += common::Cp932("\n関数名 = ");
        message += function->name;
    }
    vm.ErrorStop(message);
}

void FunctionEnd(CPellamVM& vm) {
    const int32_t number = vm.ReadOperand();
    // A marker whose number names no function still says where execution went: only the name
    // line is left out, as for FunctionStart.
    std::string message = common::Cp932("関数の終端に到達しました");
    if (const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number)) {
        message += common::Cp932("\n関数名 = ");
        message += function->name;
    }
    vm.ErrorStop(message);
}

void EndOfFile(CPellamVM& vm) { vm.ErrorStop(common::Cp932("ファイルの終端に処理が到達しました")); }

void Message(CPellamVM& vm) {
    const int32_t number = vm.ReadOperand();
    const std::string text = vm.GetCodeModelRef().GetMessage(number);
    const auto count = static_cast<int32_t>(vm.GetCodeModelRef().GetMessages().size());
    CallMessage(vm, number, count, text);  // the result is not used
}

}  // namespace vormelvm::exec
