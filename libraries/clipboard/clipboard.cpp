/*
 * Passes script calls that set or read clipboard text to one owned object that lives from
 * CreateClipboard to ReleaseClipboard; outside that span a call only traces a line, and reading
 * yields an empty string.
 */
#include "libraries/clipboard/clipboard.h"

#include <memory>

#include "foundation/common/trace.h"
#include "foundation/win32only/clipboard.h"
#include "libraries/binding/binding.h"

namespace clipboard {
namespace {

std::unique_ptr<win32only::CClipboard> g_clipboard;

// Traced on every call without the object, so a shell that forgot the start-up shows.
void NoObject() { common::TraceOutputLine("Clipboard: the component was not created"); }

}  // namespace

bool CreateClipboard() {
    // The old object is destroyed before the new one is built, so the two never overlap.
    g_clipboard.reset();
    g_clipboard = std::make_unique<win32only::CClipboard>();
    return true;
}

void ReleaseClipboard() { g_clipboard.reset(); }

std::string GetClipboardText() {
    if (!g_clipboard) {
        NoObject();
        return {};
    }
    return g_clipboard->GetText();
}

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args) {
    switch (function) {
    case kSetClipboardText:
        if (g_clipboard)
            g_clipboard->SetText(vormelvm::ArgAt(args, 0).ToString());
        else
            NoObject();
        // The result is void whether or not an object took the text, so the script cannot tell the
        // difference.
        result->InitVoid();
        break;
    case kGetClipboardText: result->InitString(GetClipboardText()); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterClipboardLibrary() { return hllbinder::RegisterBuiltinLibrary<kClipboardLibrary, &Dispatch>(); }

}  // namespace clipboard
