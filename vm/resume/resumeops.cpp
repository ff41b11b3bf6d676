// The resume save and load as the machine carries them out for CallHll 0, 0 and 0, 1, and the
// comment operations of the system library.
//
// The pair is a checkpoint that returns twice: the save yields 1; a later load of its image puts
// the machine back right after that save call, where the save then yields 0.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/savedata/savedata.h"
#include "vm/exec/operand.h"
#include "vm/pages/arraypage.h"
#include "vm/resume/resumeimage.h"
#include "vm/vm.h"

namespace vormelvm {

bool CPellamVM::NativeCodeWaits() const {
    // The start-up enters the global constructor with the return offset -2 (its return ends the
    // start-up's loop).
    const auto holds = [](const SCallStack& stack, int32_t entry) {
        const int32_t* end = stack.entries + stack.Depth();
        return std::find(stack.entries, end, entry) != end;
    };
    return holds(m_callKindStack, kCallFromNative) || holds(m_returnStack, -2);
}

void CPellamVM::ResumeSave() {
    static constexpr const char* kName = "system.ResumeSave";
    if (!RequireDepth(4)) return;
    const int32_t index = PopUnchecked();
    const int32_t page = PopUnchecked();  // a reference holds no page reference
    const std::string name = exec::TakeStringOperand(*this, kName);
    const std::string key = exec::TakeStringOperand(*this, kName);

    // Such an image would load as if the native call had returned, with the callee's words where
    // the caller's were: refused as a load there is.
    if (NativeCodeWaits()) {
        ErrorStop(common::FormatString(
            common::Cp932("セーブファイル【 %s 】のセーブに失敗しました\nプログラムを停止します"), name));
        return;
    }

    // The image records the position after the call and the stack without the arguments.
    CResumeImage image(m_resumeStore, m_codeModel);
    SResumeReadResult refusal;
    const bool written = image.Write(name, *this, key, refusal);
    if (!written) {
        // The game goes on without the image (the flag says so): the player learns that it was
        // not saved and why, the author what stood in the way.
        common::TraceOutputLine("resume image " + name + " not saved: " + refusal.message);
        usernotice::Error(savedata::WriteFailedText(name) + "\n" + refusal.reason);
    }

    CVarListPage* variables = m_heap.GetVarListPage(page);
    if (variables && static_cast<uint32_t>(index) < static_cast<uint32_t>(variables->GetWordCount()))
        variables->SetWord(index, written ? 1 : 0);
    else
        OutOfRangeError(kName, page, index);
    // Always: the script learns that the save call returned the ordinary way.
    Push(1);
}

void CPellamVM::ResumeLoad() {
    static constexpr const char* kName = "system.ResumeLoad";
    if (!RequireDepth(2)) return;
    const std::string name = exec::TakeStringOperand(*this, kName);
    const std::string key = exec::TakeStringOperand(*this, kName);

    // Native code that called into the script (a sort comparator, a constructor) still holds
    // pages of this heap and waits for its callee to return: replacing the machine under it
    // would leave it with freed pages. Such a load fails like any other.
    if (NativeCodeWaits()) {
        ErrorStop(common::FormatString(
            common::Cp932("セーブファイル【 %s 】のロードに失敗しました\nプログラムを停止します"), name));
        return;
    }

    CResumeImage image(m_resumeStore, m_codeModel);
    SResumeReadResult result;
    if (image.Read(name, *this, key, result)) {
        m_heap.RebuildFreeList();
        Push(0);  // the result of the save call the image was written by
        return;
    }
    // Why, for the author in the trace in every mode; the player's notice says it in short, and
    // in debug mode in full.
    common::TraceOutputLine("resume image " + name + " refused: " + result.message);
    const std::string detail = IsDebugMode() ? common::Cp932("【 ") + result.message + common::Cp932(" 】") : "";
    if (result.failureKind == SResumeReadResult::kFailed) {
        ErrorStop(common::FormatString(
                      common::Cp932("セーブファイル【 %s 】のロードに失敗しました\nプログラムを停止します"), name) +
                  "\n" + result.reason + (detail.empty() ? "" : "\n" + detail));
        return;
    }
    // Another build of the script: found before anything was taken over, so the machine is
    // untouched and the game may go on after the load call, which returns nothing (nothing is
    // pushed).
    const char* const why = result.failureKind == SResumeReadResult::kChecksum
                                ? "関数CRCが一致していないのでロードできません"
                                : "スクリプトの宣言が一致していないのでロードできません";
    ErrorAskContinue(common::Cp932("セーブファイル【 ") + name + common::Cp932(" 】\nの") + detail +
                     common::Cp932(why));
}

bool CPellamVM::ResumeWriteComment(const std::string& key, const std::string& name, IVMArray* comments) {
    static constexpr const char* kName = "system.ResumeWriteComment";
    std::vector<std::string> texts;
    const int32_t count = comments ? comments->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        IString* text = comments->GetString(i);
        if (!text) {
            NamedError(kName, common::Cp932("文字列ページの取得に失敗しました"));
            return false;
        }
        const char* bytes = text->GetString();
        texts.emplace_back(bytes ? bytes : "");
    }
    return CResumeImage(m_resumeStore, m_codeModel).WriteComments(name, key, texts);
}

bool CPellamVM::ResumeReadComment(const std::string& key, const std::string& name, IVMArray* comments) {
    // The reports carry the write's name, as the script's tools know them.
    static constexpr const char* kName = "system.ResumeWriteComment";
    std::vector<std::string> texts;
    const bool read = CResumeImage(m_resumeStore, m_codeModel).ReadComments(name, key, texts);
    if (!comments || !comments->Free()) {
        NamedError(kName, common::Cp932("配列ページの解放に失敗しました"));
        return false;
    }
    if (!read) return false;
    if (texts.empty()) return true;
    if (texts.size() > static_cast<size_t>(INT32_MAX) || !comments->Alloc(static_cast<int32_t>(texts.size()))) {
        NamedError(kName, common::Cp932("配列ページの確保に失敗しました"));
        return false;
    }
    for (int32_t i = 0; i < comments->GetCount(); ++i) {
        IString* text = comments->GetString(i);
        if (!text) {
            NamedError(kName, common::Cp932("文字列ページの取得に失敗しました"));
            return false;
        }
        text->SetString(texts[static_cast<size_t>(i)].c_str());
    }
    return true;
}

}  // namespace vormelvm
