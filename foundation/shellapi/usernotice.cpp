/*
 * Sends each notice either to an installed dialog form or to a framed block of text lines. The
 * public functions fetch the forms through a helper that hands back an empty set in console mode,
 * so a null member is the one test that leads to the console form. Questions answered there get a
 * fixed reply, with a line in the block saying so.
 */
#include "foundation/shellapi/usernotice.h"

#include <initializer_list>
#include <mutex>
#include <string>

#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"

namespace usernotice {
namespace {

// The marker lines are cp932 at run time; the Japanese parts are written as cp932 bytes.
#define TAMSEL_OUTPUT_BEGIN \
    " \x8F"                 \
    "o\x97\xCD\x8A"         \
    "J\x8E"                 \
    "n"  // " 出力開始"
#define TAMSEL_OUTPUT_END \
    " \x8F"               \
    "o\x97\xCD\x8F"       \
    "I\x97\xB9"  // " 出力終了"
// Neighbouring literals join into one at compile time, so these views point at static text and
// never dangle.
constexpr std::string_view kErrorBegin = ".============== usernotice::Error" TAMSEL_OUTPUT_BEGIN;
constexpr std::string_view kErrorEnd = ".============== usernotice::Error" TAMSEL_OUTPUT_END;
constexpr std::string_view kOkCancelBegin = ".============== usernotice::ErrorOkCancel" TAMSEL_OUTPUT_BEGIN;
constexpr std::string_view kOkCancelEnd = ".============== usernotice::ErrorOkCancel" TAMSEL_OUTPUT_END;
// ".============== 強制的にIDOKを返します"
constexpr std::string_view kForcedOk =
    ".============== \x8B\xAD\x90\xA7\x93"
    "I\x82\xC9"
    "IDOK\x82\xF0\x95\xD4\x82\xB5\x82\xDC\x82\xB7";
constexpr std::string_view kYesNoBegin = ".============== usernotice::AskYesNo" TAMSEL_OUTPUT_BEGIN;
constexpr std::string_view kYesNoEnd = ".============== usernotice::AskYesNo" TAMSEL_OUTPUT_END;
// ".============== 強制的にIDYESを返します"
constexpr std::string_view kForcedYes =
    ".============== \x8B\xAD\x90\xA7\x93"
    "I\x82\xC9"
    "IDYES\x82\xF0\x95\xD4\x82\xB5\x82\xDC\x82\xB7";
constexpr std::string_view kMessageBegin = ".============== usernotice::ShowMessage" TAMSEL_OUTPUT_BEGIN;
constexpr std::string_view kMessageEnd = ".============== usernotice::ShowMessage" TAMSEL_OUTPUT_END;
#undef TAMSEL_OUTPUT_BEGIN
#undef TAMSEL_OUTPUT_END

// Each line is one trace line ending in "\n". Without console mode there is no message box
// yet, so the same lines go straight to standard output rather than being lost.
void Emit(std::initializer_list<std::string_view> lines) {
    // Read once, so that a block stays whole in one output even if the mode changes between its
    // lines.
    const bool console = mainsystem::IsConsoleMode();
    for (std::string_view line : lines) {
        // A view cannot be extended and need not end in NUL, so each line is copied before the
        // newline is added.
        std::string text(line);
        text += '\n';
        if (console)
            common::TraceOutput(text);
        else
            common::SendToConsole(text);
    }
}

// Building a string_view from a null pointer is undefined, so null is turned into an empty view
// first.
std::string_view OrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

std::mutex g_formsLock;
SDialogForms g_forms;

// The installed forms, unless notices go to the console.
SDialogForms DialogForms() {
    if (mainsystem::IsConsoleMode()) return {};
    return GetDialogForms();
}

}  // namespace

void SetDialogForms(const SDialogForms* forms) {
    std::lock_guard lk(g_formsLock);
    // Replaces the whole set: a member left null in the new forms drops the one installed before.
    g_forms = forms ? *forms : SDialogForms{};
}

SDialogForms GetDialogForms() {
    std::lock_guard lk(g_formsLock);
    return g_forms;
}

void ErrorOnConsole(std::string_view text) { Emit({kErrorBegin, text, kErrorEnd}); }

int ErrorOkCancelOnConsole(std::string_view text) {
    // For the text "x" this writes four lines: the begin marker, x, the forced-OK line and the end
    // marker.
    Emit({kOkCancelBegin, text, kForcedOk, kOkCancelEnd});
    return kIDOK;
}

int AskYesNoOnConsole(std::string_view text) {
    Emit({kYesNoBegin, text, kForcedYes, kYesNoEnd});
    return kIDYES;
}

void ShowMessageOnConsole(std::string_view text) { Emit({kMessageBegin, text, kMessageEnd}); }

bool Error(std::string_view text) {
    // Works on a copy of the forms, so g_formsLock is free while the box is open, and the form may
    // raise another notice or call the console form.
    if (auto show = DialogForms().error)
        show(text);
    else
        ErrorOnConsole(text);
    return false;
}

bool Error(const char* text) { return Error(OrEmpty(text)); }

int ErrorOkCancel(std::string_view text) {
    // The form's answer goes back unchanged, so the form must keep to kIDOK and kIDCANCEL.
    if (auto ask = DialogForms().errorOkCancel) return ask(text);
    return ErrorOkCancelOnConsole(text);
}

int ErrorOkCancel(const char* text) { return ErrorOkCancel(OrEmpty(text)); }

int AskYesNo(std::string_view text, std::string_view caption) {
    // Only kIDYES counts as yes: a form answering 2 or 0 gives kIDNO, 7.
    if (auto ask = DialogForms().askYesNo) return ask(text, caption) == kIDYES ? kIDYES : kIDNO;
    // The caption is not part of the console block.
    return AskYesNoOnConsole(text);
}

void ShowMessage(std::string_view text) {
    // Returning here keeps the notice from being written to the console as well.
    if (auto show = DialogForms().showMessage) return show(text);
    ShowMessageOnConsole(text);
}

void ShowMessage(const char* text) { ShowMessage(OrEmpty(text)); }

}  // namespace usernotice
