/*
 * Both directions go through the platform clipboard as NUL-ended text, so nothing after a first
 * NUL byte survives either way.
 */
#include "foundation/win32only/clipboard.h"

#include "platform/clipboard.h"

namespace win32only {

void CClipboard::SetText(const std::string& text) { platform::clipboard::SetText(text.c_str()); }

std::string CClipboard::GetText() {
    std::string text;
    if (!platform::clipboard::GetText(text)) return {};
    return std::string(text.c_str());  // up to its NUL
}

}  // namespace win32only
