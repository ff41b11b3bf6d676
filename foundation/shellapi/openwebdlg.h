// The confirmation before a web page or a document is opened: the address in a read-only field,
// a line of text, and the buttons OK, cancel and copy-to-clipboard (which leaves it open).
#pragma once

#include <string>

#include "foundation/win32only/dialog.h"

namespace usernotice {

class COpenWebDlg : public win32only::CDialog {
public:
    static constexpr int kAddress = 2001;
    static constexpr int kCopy = 2002;
    static constexpr int kText = 2003;

    // Texts cp932.
    COpenWebDlg(std::string title, std::string address, std::string text)
        : m_title(std::move(title)), m_address(std::move(address)), m_text(std::move(text)) {}

    // 1 after OK, 0 otherwise.
    int Open();

protected:
    intptr_t OnInitDialog() override;
    intptr_t OnActivate(bool) override { return 1; }
    intptr_t OnCommand(int id) override;
    intptr_t OnClose() override;

private:
    std::string m_title;
    std::string m_address;
    std::string m_text;
};

}  // namespace usernotice
