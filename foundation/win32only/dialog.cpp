/*
 * Runs a modal dialog as a loop: the installed form is given the current state, its answer becomes
 * a handler call, and the loop repeats until a handler calls EndDialog. The form pointer is shared
 * by every dialog and read anew each round, so a swapped form and a handler's changes to the items
 * both take effect on the next showing.
 */
#include "foundation/win32only/dialog.h"

#include <atomic>

namespace win32only {
namespace {

std::atomic<DialogForm> g_form{nullptr};

}  // namespace

DialogForm SetDialogForm(DialogForm form) { return g_form.exchange(form); }

int CDialog::DoModal(std::vector<SDialogItem> items) {
    m_state.items = std::move(items);
    // Cleared before the handlers run, so an EndDialog in OnInitDialog or OnActivate counts and no
    // form is shown.
    m_ended = false;
    m_result = 0;
    OnInitDialog();
    OnActivate(true);
    while (!m_ended) {
        const DialogForm form = g_form.load();
        const int pressed = form ? form(m_state) : kDialogNotShown;
        if (pressed == kDialogNotShown || pressed == kDialogClosed) {
            OnClose();
            // A dialog that will not close from its close box still must not hang an unattended run.
            if (pressed == kDialogNotShown && !m_ended) EndDialog(0);
            continue;
        }
        SDialogItem* item = Item(pressed);
        if (!item || !item->enabled) continue;
        // Flipped before OnCommand, so the handler's IsItemChecked already sees the new state.
        if (item->kind == SDialogItem::EKind::CheckBox) item->checked = !item->checked;
        OnCommand(pressed);
    }
    return m_result;
}

void CDialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
}

SDialogItem* CDialog::Item(int id) {
    for (SDialogItem& item : m_state.items)
        if (item.id == id) return &item;
    return nullptr;
}

bool CDialog::SetItemText(int id, const std::string& text) {
    SDialogItem* item = Item(id);
    if (!item) return false;
    item->text = text;
    return true;
}

std::string CDialog::GetItemText(int id) const {
    for (const SDialogItem& item : m_state.items)
        if (item.id == id) return item.text;
    return {};
}

bool CDialog::EnableItem(int id, bool enabled) {
    SDialogItem* item = Item(id);
    if (!item) return false;
    item->enabled = enabled;
    return true;
}

bool CDialog::IsItemChecked(int id) const {
    for (const SDialogItem& item : m_state.items)
        if (item.id == id) return item.checked;
    return false;
}

}  // namespace win32only
