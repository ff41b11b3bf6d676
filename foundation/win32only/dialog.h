// Modal dialogs whose events reach virtual handlers. A dialog is a caption and a list of items
// (texts, edits, buttons, check boxes); the program installs the form that shows it (a message
// box with the dialog's buttons on the desktop). Pressing a button reaches OnCommand with its id,
// the close box OnClose; a handler ends the dialog with EndDialog. Where no form is installed, or
// the form cannot show the dialog, it is closed at once (OnClose), so nothing waits for a player
// who is not there. Texts are cp932.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32only {

struct SDialogItem {
    enum class EKind { Static, Edit, Button, DefaultButton, CheckBox };
    int id = 0;
    EKind kind = EKind::Static;
    std::string text;
    bool enabled = true;
    bool checked = false;
};

struct SDialogState {
    std::string caption;
    std::vector<SDialogItem> items;
};

// Shows the dialog as it stands and answers the id of the button or check box the player used,
// kDialogClosed for the close box (or Escape), or kDialogNotShown when it cannot be shown.
inline constexpr int kDialogClosed = -1;
inline constexpr int kDialogNotShown = -2;
using DialogForm = int (*)(const SDialogState& dialog);
// Installs the form (null: none); answers the one it replaces.
DialogForm SetDialogForm(DialogForm form);

class CDialog {
public:
    virtual ~CDialog() = default;

    // Runs the dialog with these items until a handler ends it; the result given to EndDialog.
    int DoModal(std::vector<SDialogItem> items);

protected:
    // Each answers what a dialog procedure answers; the defaults are 1 for OnInitDialog, else 0.
    virtual intptr_t OnInitDialog() { return 1; }
    virtual intptr_t OnActivate(bool /*active*/) { return 0; }
    virtual intptr_t OnCommand(int /*id*/) { return 0; }
    virtual intptr_t OnClose() { return 0; }

    void EndDialog(int result);
    void SetCaption(const std::string& caption) { m_state.caption = caption; }
    bool SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    bool EnableItem(int id, bool enabled);
    bool IsItemChecked(int id) const;
    const SDialogState& State() const { return m_state; }

private:
    SDialogItem* Item(int id);
    SDialogState m_state;
    bool m_ended = false;
    int m_result = 0;
};

}  // namespace win32only
