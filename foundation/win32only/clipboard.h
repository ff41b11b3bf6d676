// Text on the desktop clipboard (its plain-text form, cp932 here).
#pragma once

#include <string>

namespace win32only {

class CClipboard {
public:
    CClipboard() = default;
    virtual ~CClipboard() = default;
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    // The text up to its first NUL becomes the clipboard's text (an empty text too). Nothing
    // happens when the clipboard cannot be reached.
    void SetText(const std::string& text);
    // The clipboard's text; empty when the clipboard cannot be reached or holds no text.
    std::string GetText();
};

}  // namespace win32only
