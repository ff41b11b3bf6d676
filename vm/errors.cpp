// The machine's error reports: fatal stops, named errors, continuable errors with their skip
// store, the call-stack lines of the dialog, and the reports of malformed code.
#include <algorithm>
#include <string>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/shellapi/vmerrordialog.h"
#include "vm/pages/funcpage.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// A new dialog is built for each report, so neither an answer nor a ticked box carries over from
// one error to the next.
class CDefaultErrorDialog final : public IVMErrorDialog {
public:
    int Show(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
             std::uintptr_t instance, std::uintptr_t parentWindow, bool& doNotShowAgain) override {
        usernotice::CVMErrorDialog dialog(message, continueAllowed);
        const int answer = dialog.Open(instance, parentWindow, callStack);
        // Read once Open has returned, because the box can change for as long as the dialog is up.
        doNotShowAgain = dialog.IsDoNotShowAgainChecked();
        return answer;
    }
};

// First byte of a two-byte cp932 character. The second byte may equal an ASCII character such as
// '@' (0x40), so a scan must step over both bytes.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

}  // namespace

std::unique_ptr<IVMErrorDialog> MakeDefaultErrorDialog() { return std::make_unique<CDefaultErrorDialog>(); }

// Turns a code name into a readable one at the first '@' outside brackets: "A::B@0" becomes
// "A::B::B", "A::B@1" becomes "A::B::~B", and "A::B@Run" becomes "A::B::Run". A name without such
// an '@' comes back unchanged.
std::string MakeCallStackName(std::string_view name) {
    size_t lastStart = 0;  // start of the last "::" component
    int depth = 0;         // inside () or <>
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<uint8_t>(name[i]);
        if (IsLeadByte(c)) {
            ++i;
            continue;
        }
        // Separators inside brackets belong to an argument, not to the name: in "A<B::C>@0" the
        // last component is all of "A<B::C>", not "C>".
        if (c == '(' || c == '<') {
            ++depth;
            continue;
        }
        if (c == ')' || c == '>') {
            // A stray closing bracket must not take the depth below zero, or the next opening one
            // would no longer hide its contents.
            if (depth > 0) --depth;
            continue;
        }
        if (depth > 0) continue;
        if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            lastStart = i + 2;
            ++i;
            continue;
        }
        if (c == '@') {
            const std::string_view qualified = name.substr(0, i);
            const std::string_view last = name.substr(lastStart, i - lastStart);
            const std::string_view rest = name.substr(i + 1);
            std::string line(qualified);
            if (rest == "0")
                line.append("::").append(last);
            else if (rest == "1")
                line.append("::~").append(last);
            else if (rest == "2")
                line.append("::!").append(last);
            else
                line.append("::").append(rest);
            return line;
        }
    }
    return std::string(name);
}

std::uintptr_t CPellamVM::GetParentWindow() {
    if (!m_services.mainSystem) return 0;
    auto* window = static_cast<IMainWindow*>(m_services.mainSystem->QueryInterface(&iid::IMainWindow));
    return window ? window->GetHWND() : 0;
}

// Frames whose page or function cannot be found are left out, so there may be fewer lines than
// frames. Outside debug mode the list is empty.
std::vector<std::string> CPellamVM::MakeCallStackText() {
    std::vector<std::string> lines;
    if (!IsDebugMode()) return lines;
    // Innermost frame first, as the debug views count the local-page stack from its top.
    for (const int32_t* entry = m_localPageStack.top; entry != m_localPageStack.entries;) {
        // The top points one past the last entry, so it steps down before reading.
        --entry;
        const CFuncPage* page = m_heap.GetFuncPage(*entry);
        const SFunctionInfo* function = page ? page->GetFunction() : nullptr;
        if (function) lines.push_back(MakeCallStackName(function->name));
    }
    return lines;
}

void CPellamVM::TraceErrorPlace() {
    // The dialog's call stack holds names only; with a debug file the trace also says where in
    // the source each frame stands, so that an author finds the line.
    if (!IsDebugMode() || !m_services.mainSystem) return;
    auto* debugFile = static_cast<IDebugFile*>(m_services.mainSystem->QueryInterface(&iid::IDebugFile));
    if (!debugFile || debugFile->GetFileCount() <= 0) return;
    std::string text;
    const int32_t frames = m_localPageStack.Depth();
    const int32_t returns = m_returnStack.Depth();
    // Every frame but the bottom entry pushed its return offset, except those of a call that
    // failed while it built them: those have not run, and their caller stands at the call.
    const int32_t entering = std::max(frames - 1 - returns, 0);
    // With 4 frames and 2 return offsets, entering is 1: the newest frame is skipped, entries[2]
    // takes the current offset, and entries[1] and entries[0] take return offsets 1 and 0.
    for (int32_t k = entering; k < frames; ++k) {
        const CFuncPage* page = m_heap.GetFuncPage(m_localPageStack.entries[frames - 1 - k]);
        const SFunctionInfo* function = page ? page->GetFunction() : nullptr;
        if (!function) continue;
        // The innermost frame stands at the failing instruction, each outer one at its call: the
        // offsets point past them, so the byte before is inside.
        const int32_t up = k - entering;
        const int32_t offset = up == 0 ? CodeOffset() : (up <= returns ? m_returnStack.entries[returns - up] : -1);
        // Zero has no byte before it, and the negative values are markers that Return handles
        // specially, not places in the code.
        if (offset <= 0) continue;
        int32_t file = -1, line = -1;
        debugFile->FindSourcePosition(file, line, offset - 1);
        const char* name = file >= 0 ? debugFile->GetFileName(static_cast<uint32_t>(file)) : nullptr;
        if (!name || line < 0) continue;
        // The heading depends on what has been written so far, not on the frame: if the innermost
        // one has no source position, the next that has one opens the trace. Lines are counted
        // from 0 and shown from 1.
        text += common::FormatString(text.empty() ? "script error at %s:%d in %s\n" : "  called from %s:%d in %s\n",
                                     std::string(name), line + 1, MakeCallStackName(function->name));
    }
    if (!text.empty()) common::TraceOutput(text);
}

void CPellamVM::WriteMemoryDump() {
    // The last in-memory image the script saved under the dump name goes to the save folder, so
    // that the player can hand in the state just before the error.
    static const std::string image = common::Cp932("<memory>ダンプファイル_メモリ");
    static const std::string file = common::Cp932("ダンプファイル_メモリ.qsv");
    // The player is told about the file only after the copy succeeded; without a saved image
    // nothing is shown.
    if (!m_resumeStore.Exists(image) || !m_resumeStore.CopyImage(file, image)) return;
    usernotice::ShowMessage(
        common::Cp932("セーブフォルダに「ダンプファイル_メモリ.qsv／ダンプファイル_ストレージ.qsv」を出力しています。\n"
                      "このデータはエラーが発生する直前のレジュームセーブデータです。\n"
                      "このデータと、実行中のゲームを実行フォルダごとチームのプログラマに提出してください。\n\n"
                      "※ ゲームを再起動するとダンプファイルが上書きされてしまいます。注意してください。"));
}

// Always returns false, so a failing method can return its result directly. The trace and the call
// stack are taken before PauseAndStop, while the frames still stand as they did at the error.
bool CPellamVM::ErrorStop(std::string_view message) {
    if (m_runState == kStopped) return false;
    TraceErrorPlace();
    IVMErrorDialog& dialog = m_errorDialog ? *m_errorDialog : *m_defaultDialog;
    // Continuing is not offered here, so both the answer and the check box are ignored.
    bool unused = false;
    dialog.Show(std::string(message), MakeCallStackText(), false, m_instance, GetParentWindow(), unused);
    WriteMemoryDump();
    PauseAndStop();
    return false;
}

bool CPellamVM::NamedError(std::string_view name, std::string_view message) {
    static const std::string format = common::Cp932("【 %s 】命令\n%s");
    return ErrorStop(common::FormatString(format, name, message));
}

void CPellamVM::OutOfRangeError(std::string_view name, int32_t page, int32_t index) {
    static const std::string arrayFormat =
        common::Cp932("配列への範囲外アクセスエラー\n(Page : %d, Index : %d)\n要素数 = %d");
    static const std::string otherFormat = common::Cp932("範囲外アクセスエラー\n(Page = %d, Index = %d)\n要素数 = %d");
    const int32_t count = m_heap.GetPageVarCount(page);
    // Both formats take page, index and count in this order; keep them alike, since one argument
    // list serves both.
    NamedError(name, common::FormatString(m_heap.IsArrayPage(page) ? arrayFormat : otherFormat, page, index, count));
}

void CPellamVM::ReportBound(std::string_view message) {
    // Silent only when the machine is not running and the continue flag is clear as well; a nested
    // loop that still continues gets its report.
    if (m_runState != kRunning && m_continue == 0) return;
    // A negative opcode means there is no current instruction to name.
    if (m_currentOpcode < 0) {
        ErrorStop(message);
        return;
    }
    NamedError(CurrentInstructionName(), message);
}

std::string CPellamVM::RunningCallName() const {
    if (m_libraryCall.library && m_libraryCall.function)
        return m_libraryCall.library->name + "." + m_libraryCall.function->name;
    return CurrentInstructionName();
}

// True means the dialog was shown and answered with anything but 0. False covers a clear continue
// flag, a muted error and a chosen stop.
bool CPellamVM::ErrorAskContinue(std::string_view message) {
    if (!m_continue) return false;
    const int32_t offset = m_codeBase ? CodeOffset() : 0;
    const std::string text(message);
    // Muting needs both the same offset and the same text: a message with a different number in it
    // asks again, even at the same instruction.
    if (m_skipOffsets.count(offset)) {
        auto it = m_skipTexts.find(offset);
        if (it != m_skipTexts.end() && it->second.count(text)) return false;
    }
    TraceErrorPlace();
    IVMErrorDialog& dialog = m_errorDialog ? *m_errorDialog : *m_defaultDialog;
    bool doNotShowAgain = false;
    const int answer = dialog.Show(text, MakeCallStackText(), true, m_instance, GetParentWindow(), doNotShowAgain);
    WriteMemoryDump();
    if (answer == 0) {
        PauseAndStop();
        return false;
    }
    // Reached only when the script goes on, so ticking the box and then stopping mutes nothing.
    if (doNotShowAgain) {
        m_skipOffsets.insert(offset);
        m_skipTexts[offset].insert(text);
    }
    return true;
}

// ---- malformed code

namespace {

// An opcode without a table entry is named by its decimal number, so a report on malformed code
// still has a heading.
std::string InstructionName(int32_t opcode) {
    const SOpcodeInfo* info = FindOpcode(opcode);
    return info ? info->name : common::FormatString("%d", opcode);
}

}  // namespace

void CPellamVM::ReportStackUnderflow(int32_t opcode) {
    static const std::string text = common::Cp932("値スタックに必要な値がありません");
    NamedError(InstructionName(opcode), common::FormatString("%s\n%s = %d", text, common::Cp932("スタックの深さ"),
                                                             static_cast<int32_t>(m_stack.size)));
}

void CPellamVM::ReportValueStackFull() {
    // Same condition as in ReportBound.
    if (m_runState != kRunning && m_continue == 0) return;
    static const std::string text =
        common::Cp932("値スタックの深さ制限に到達しました\n関数名 = %s\nスタックの深さ = %d");
    NamedError(InstructionName(m_currentOpcode),
               common::FormatString(text, GetCallStackFunctionName(0), static_cast<int32_t>(m_stack.size)));
}

// On false there is no room and the caller must not push; the error has already been reported.
bool CValueStack::GrowForPush() {
    if (size >= kMaxValueStackWords) {
        m_vm.ReportValueStackFull();
        return false;
    }
    // A full stack roughly doubles: capacity and size 1000 ask for 2001 words. The sum is made in
    // 64 bits so that it cannot wrap before the limit cuts it, and below the limit it leaves room
    // for at least one more word.
    Grow(std::min<uint64_t>(static_cast<uint64_t>(capacity) + size + 1, kMaxValueStackWords));
    return true;
}

void CPellamVM::ReportOperandPastEnd(int32_t opcode) {
    static const std::string text = common::Cp932("命令のオペランドがコードの終端を越えています\n位置 = %d");
    // The pointer stands just past the two-byte opcode, so 102 reports position 100. This must be
    // worked out before the pointer is moved below.
    const int32_t at = static_cast<int32_t>(m_ip - m_codeBase) - 2;
    // Nothing of the instruction runs; the pointer waits at the end, so that running on repeats
    // the report instead of reading further.
    m_ip = m_codeEnd;
    NamedError(InstructionName(opcode), common::FormatString(text, at));
}

void CPellamVM::ReportRanOffEnd() {
    static const std::string text = common::Cp932("コードの終端を越えて実行しようとしました");
    // Set before the report, because the trace looks up the byte before the current offset, which
    // is then the last byte of the code.
    m_ip = m_codeEnd;
    ErrorStop(text);
}

// The instruction pointer is left alone; the refused address appears only in the message.
void CPellamVM::ReportBadJump(int32_t opcode, int32_t address) {
    static const std::string text = common::Cp932("ジャンプ先がコードの範囲外です\nジャンプ先 = %d");
    NamedError(InstructionName(opcode), common::FormatString(text, address));
}

void CPellamVM::ExecuteUndefined(uint16_t opcode) {
    // The opcode word itself was fetched from beyond the end, so its value means nothing and the
    // report is about the end instead.
    if (m_ip > m_codeEnd) {
        ReportRanOffEnd();
        return;
    }
    static const std::string text =
        common::Cp932("未定義命令コード【 %d 】が現れました\nTamselRun.exeが最新かどうか確認してください");
    ErrorStop(common::FormatString(text, static_cast<int32_t>(opcode)));
}

}  // namespace vormelvm
