/*
 * Builds a modal dialog from a list of items, fills in its texts on initialisation, and turns the
 * button pressed into the result Open returns.
 */
#include "foundation/shellapi/openwebdlg.h"

#include "foundation/common/codepage.h"
#include "foundation/win32only/clipboard.h"

namespace usernotice {

using win32only::SDialogItem;

int COpenWebDlg::Open() {
    std::vector<SDialogItem> items;
    items.push_back({kAddress, SDialogItem::EKind::Edit, "", true, false});
    // Only a placeholder: OnInitDialog replaces it with m_text.
    items.push_back({kText, SDialogItem::EKind::Static, common::Cp932("スタティック"), true, false});
    items.push_back({1, SDialogItem::EKind::DefaultButton, "O  K", true, false});
    items.push_back({2, SDialogItem::EKind::Button, common::Cp932("ｷｬﾝｾﾙ"), true, false});
    items.push_back({kCopy, SDialogItem::EKind::Button, common::Cp932("ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ"), true, false});
    return DoModal(std::move(items));
}

intptr_t COpenWebDlg::OnInitDialog() {
    SetCaption(m_title);
    SetItemText(kAddress, m_address);
    SetItemText(kText, m_text);
    return 1;
}

intptr_t COpenWebDlg::OnCommand(int id) {
    // The ids are those Open gave the buttons; kCopy ends nothing, so the question still waits for
    // an answer.
    if (id == 1) EndDialog(1);
    if (id == 2) EndDialog(0);
    if (id == kCopy) win32only::CClipboard().SetText(m_address);
    return 0;
}

intptr_t COpenWebDlg::OnClose() {
    // The same result as cancel, so closing the dialog is not taken for OK.
    EndDialog(0);
    return 1;
}

}  // namespace usernotice
