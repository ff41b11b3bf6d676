/*
 * Decides when the mouse cursor is visible and stores the player's options for it. Input events
 * and the game's request set separate hidden flags, and Update, called repeatedly, weighs them
 * against the mouse position, movement and time. Show and Hide are the only places that touch the
 * system cursor. Changing or loading options joins the end store, whose callback later saves them.
 */
#include "shell/input/mousecursor.h"

#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"

namespace suvo {
namespace pw = platform::window;

namespace {

constexpr char kMagic[4] = {'T', 'M', 'C', '\0'};

}  // namespace

bool ParseMouseCursorSetting(const std::vector<uint8_t>& bytes, SMouseCursorOptions& options) {
    fileimage::CFileImageAnalyser in(bytes);
    char magic[4];
    uint32_t version = 0;
    // The version bound also keeps the loop below within its three fields. Read as unsigned, a
    // negative version counts as too large and is refused.
    if (bytes.empty() || !in.ReadBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !in.ReadUInt32(version) ||
        version > CMouseCursor::kVersion)
        return false;
    // Filled aside and copied only after every read succeeds, so a short file leaves the caller's
    // options untouched. A version 1 file supplies two fields, and the third stays false.
    SMouseCursorOptions read;
    bool* fields[3] = {&read.hideWhenIdle, &read.hideOnInput, &read.hideOnScriptInput};
    for (uint32_t i = 0; i <= version; ++i) {
        int32_t v = 0;
        if (!in.ReadInt32(v)) return false;
        *fields[i] = v != 0;
    }
    options = read;
    return true;
}

std::vector<uint8_t> SerializeMouseCursorSetting(const SMouseCursorOptions& options) {
    fileimage::CFileImageMaker out;
    out.WriteBytes(kMagic, 4);
    out.WriteInt32(static_cast<int32_t>(CMouseCursor::kVersion));
    out.WriteInt32(options.hideWhenIdle ? 1 : 0);
    out.WriteInt32(options.hideOnInput ? 1 : 0);
    out.WriteInt32(options.hideOnScriptInput ? 1 : 0);
    return out.TakeData();
}

CMouseCursor::CMouseCursor(common::CInterfacePtr<ISaveData> saveData) : m_saveData(std::move(saveData)) {}

uint32_t CMouseCursor::Now() const { return m_timer ? static_cast<uint32_t>(m_timer->GetTime()) : 0; }

void CMouseCursor::Show() {
    // The system call changes a counter, so a repeated Show would need as many Hides to undo it.
    // m_shown lets only real changes through.
    if (m_shown) return;
    pw::ShowCursor(true);
    m_shown = true;
}

void CMouseCursor::Hide() {
    if (!m_shown) return;
    pw::ShowCursor(false);
    m_shown = false;
}

// Restarts the rest period from the current position and time. It does not show the cursor;
// callers do that themselves.
void CMouseCursor::Touch() {
    pw::Point p;
    if (pw::GetCursorPos(p)) m_last = p;
    m_hiddenIdle = false;
    m_lastMove = Now();
}

void CMouseCursor::Update(pw::Handle window) {
    // Starts from the last position, so a failed query counts as no movement.
    pw::Point p = m_last;
    pw::GetCursorPos(p);
    const bool moved = p.x != m_last.x || p.y != m_last.y;
    m_last = p;

    pw::Point client = p;
    pw::Rect area;
    const bool inside = pw::ScreenToClient(window, client) && pw::GetClientRect(window, area) && client.x >= 0 &&
                        client.y >= 0 && client.x < area.right && client.y < area.bottom;
    // Comes before the game's request, so the cursor is visible outside the client area, over an
    // open menu or while another window is in front, even if the game wants it hidden.
    if (pw::GetForegroundWindow() != window || !inside || m_menuOpen) {
        Show();
        Touch();
        return;
    }
    // While the game's request stands, the option rules below are skipped and movement does not
    // bring the cursor back.
    if (m_hiddenByGame) {
        Hide();
        return;
    }
    if (m_options.hideWhenIdle) {
        if (moved) {
            if (m_hiddenIdle) {
                m_hiddenIdle = false;
                Show();
            }
            // Unsigned subtraction stays right when the clock wraps. After a last move at 10000,
            // the cursor hides on the first update at 13000 or later. Without a timer the
            // difference is 0, so it never hides for idling.
            m_lastMove = Now();
        } else if (!m_hiddenIdle && Now() - m_lastMove >= kIdleDelayMs) {
            m_hiddenIdle = true;
            Hide();
        }
    }
    if (m_options.hideOnInput && m_hiddenByInput && moved) {
        // One movement ends both kinds of input hiding, so the script block below does not run a
        // second time.
        m_hiddenByInput = m_hiddenByRequest = false;
        Show();
        Touch();
    }
    if (m_options.hideOnScriptInput && m_hiddenByRequest && moved) {
        m_hiddenByInput = m_hiddenByRequest = false;
        Show();
        Touch();
    }
}

void CMouseCursor::OnInput() {
    // The gap is shared with OnScriptInput through m_lastInputHide: after a hide at 5000, neither
    // hides again before 6000, even if the mouse has shown the cursor meanwhile.
    if (!m_options.hideOnInput || m_hiddenByInput || Now() - m_lastInputHide < kInputHideGapMs) return;
    m_hiddenByInput = true;
    Hide();
    m_lastInputHide = Now();
}

void CMouseCursor::OnScriptInput() {
    if (!m_options.hideOnScriptInput || m_hiddenByRequest || Now() - m_lastInputHide < kInputHideGapMs) return;
    m_hiddenByRequest = true;
    Hide();
    m_lastInputHide = Now();
}

void CMouseCursor::Set(bool hide) {
    if (hide == m_hiddenByGame) return;
    if (hide) {
        m_hiddenByGame = true;
        Hide();
        return;
    }
    if (!m_hiddenByInput && !m_hiddenIdle) Show();
    Touch();
    m_hiddenByGame = false;
}

bool CMouseCursor::Set(int32_t id, int32_t value) {
    const bool on = value != 0;
    // Only a known id joins, so a refused call does not cause the options to be written at the
    // end.
    if (id >= 0 && id <= 2) JoinEndStore();
    const endstore::CEntry::CChange change(m_endStore);
    switch (id) {
    case 0:
        // Compared with the old value before it is stored below. Switching on restarts the rest
        // period, so the cursor does not vanish at once for time already spent idle.
        if (on != m_options.hideWhenIdle) {
            if (on) {
                Touch();
            } else if (!m_hiddenByGame) {
                Show();
                Touch();
            }
        }
        m_options.hideWhenIdle = on;
        return true;
    case 1:
        // Update looks at this flag only while the option is on, so switching it off must clear
        // the flag and show the cursor here. Case 2 does the same for script input.
        if (!on && m_options.hideOnInput && m_hiddenByInput) {
            m_hiddenByInput = false;
            Show();
        }
        m_options.hideOnInput = on;
        return true;
    case 2:
        if (!on && m_options.hideOnScriptInput && m_hiddenByRequest) {
            m_hiddenByRequest = false;
            Show();
        }
        m_options.hideOnScriptInput = on;
        return true;
    default: return false;
    }
}

bool CMouseCursor::Get(int32_t id, int32_t* value) {
    if (!value) return false;
    switch (id) {
    case 0: *value = m_options.hideWhenIdle ? 1 : 0; return true;
    case 1: *value = m_options.hideOnInput ? 1 : 0; return true;
    case 2: *value = m_options.hideOnScriptInput ? 1 : 0; return true;
    default: return false;
    }
}

bool CMouseCursor::Load() {
    // A file that does not read is told of once and kept aside; the end writes the options in its
    // place, so that the next start has a good one.
    JoinEndStore();
    // A missing file is a normal first start and counts as success with the current options.
    if (m_saveData.IsNull() || !m_saveData->Exists(kFileName)) return true;
    std::vector<uint8_t> bytes;
    if (!m_saveData->LoadAtMost(kFileName, bytes, savedata::kMaxSettingFileBytes) ||
        !ParseMouseCursorSetting(bytes, m_options)) {
        savedata::RefuseFile(kFileName,
                             "empty, unreadable, cut short, a later version, or larger than a settings file");
        return false;
    }
    return true;
}

void CMouseCursor::JoinEndStore() {
    // Both Load and Set come through here, so the entry is joined just once. The callback receives
    // this as a raw pointer, so the entry must leave before the cursor's other members are
    // destroyed.
    if (m_endStore.Joined()) return;
    m_endStore.Join(
        "the cursor settings", endstore::EOrder::kCursorSetting,
        [](void* cursor) { return static_cast<CMouseCursor*>(cursor)->Save(); }, this);
}

bool CMouseCursor::Save() {
    if (m_saveData.IsNull() || !m_saveData->Save(kFileName, SerializeMouseCursorSetting(m_options)))
        return endstore::TellNotWritten(kFileName);
    return true;
}

}  // namespace suvo
