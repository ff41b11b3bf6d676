/*
 * Switches the screen to a mode that holds a requested size and later brings the desktop's mode
 * back. CDisplaySetting picks the method and notes in m_changeKind which route made the change, so
 * Restore can undo it by the same route. CDisplayModeDD keeps a filtered mode list and a changed
 * flag of its own. The output sizes are written only when a call succeeds.
 */
#include "foundation/win32only/displaysetting.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"

namespace win32only {
namespace pw = platform::window;

CDisplayModeDD::~CDisplayModeDD() { RestoreDisplayMode(); }

bool CDisplayModeDD::Initialize() {
    if (m_initialised) return true;
    m_skipSmall = true;
    // Listing starts from nothing, so modes given to AddMode before the first successful call are
    // dropped.
    m_modes.clear();
    std::vector<pw::DisplayMode> listed;
    if (!pw::ListDisplayModes(listed)) {
        usernotice::Error(common::Cp932("ディスプレイモードの列挙に失敗しました"));
        return false;
    }
    for (const pw::DisplayMode& m : listed) AddMode(m);
    m_initialised = true;
    return true;
}

void CDisplayModeDD::AddMode(const pw::DisplayMode& mode) {
    if (m_skipSmall && (mode.width < 640 || mode.height < 480)) return;
    if (std::find(m_modes.begin(), m_modes.end(), mode) != m_modes.end()) return;
    m_modes.push_back(mode);
}

int32_t CDisplayModeDD::FindMode(int32_t width, int32_t height, int32_t bits) const {
    int32_t found = -1;
    for (size_t i = 0; i < m_modes.size(); ++i) {
        const pw::DisplayMode& m = m_modes[i];
        if (m.width < width || m.height < height || m.bitsPerPixel < bits) continue;
        if (found >= 0) {
            const pw::DisplayMode& best = m_modes[static_cast<size_t>(found)];
            // One larger dimension is enough to pass a mode over. For 1000 x 700, a list of 1280 x
            // 720 then 1024 x 768 at equal depth keeps the first, because 768 exceeds 720. Equal
            // modes would replace the choice.
            if (m.width > best.width || m.height > best.height || m.bitsPerPixel > best.bitsPerPixel) continue;
        }
        found = static_cast<int32_t>(i);
    }
    return found;
}

bool CDisplayModeDD::SetDisplayMode(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight) {
    // An earlier change is undone before anything is looked up, so a request that then fails
    // leaves the desktop's mode, not the earlier one.
    if (!RestoreDisplayMode()) return false;
    if (!Initialize()) return false;
    const int32_t bits = pw::GetDesktopMode().bitsPerPixel;
    const int32_t index = FindMode(width, height, bits);
    if (index < 0) {
        usernotice::Error(common::FormatString(
            common::Cp932("画面モード(%d, %d, %d bpp)への切り替えに失敗しました").c_str(), width, height, bits));
        return false;
    }
    const pw::DisplayMode& m = m_modes[static_cast<size_t>(index)];
    if (!pw::ChangeDisplayMode(m)) {
        usernotice::Error(common::FormatString(
            common::Cp932("DirectDrawによる画面モード(%d, %d, %d bpp)切り替えに失敗しました").c_str(), m.width,
            m.height, m.bitsPerPixel));
        return false;
    }
    outWidth = m.width;
    outHeight = m.height;
    m_changed = true;
    return true;
}

bool CDisplayModeDD::RestoreDisplayMode() {
    if (!m_changed) return true;
    if (!pw::RestoreDisplayMode()) {
        usernotice::Error(common::Cp932("DirectDrawによる画面モード復帰に失敗しました"));
        return false;
    }
    m_changed = false;
    return true;
}

CDisplaySetting::~CDisplaySetting() {
    if (m_changed) pw::RestoreDisplayMode();
}

bool CDisplaySetting::ChangeResolution(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight) {
    if (!m_firstCallDone) {
        // Only the first call tests the listing. A failure rewrites m_method, so later calls
        // enumerate too and GetMethod answers 1.
        if (m_method == 0 && !m_dd.Initialize()) m_method = 1;
        m_firstCallDone = true;
    }
    switch (m_method) {
    case 0:
        if (!m_dd.SetDisplayMode(width, height, outWidth, outHeight)) return false;
        m_changed = true;
        m_changeKind = 0;
        return true;
    case 1: return ChangeByEnumeration(width, height, outWidth, outHeight);
    case 2:
        outWidth = pw::GetSystemMetrics(pw::win::SM_CXSCREEN);
        outHeight = pw::GetSystemMetrics(pw::win::SM_CYSCREEN);
        return true;
    default: return false;
    }
}

bool CDisplaySetting::ChangeByEnumeration(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight) {
    std::vector<pw::DisplayMode> modes;
    if (!pw::ListDisplayModes(modes)) return false;
    int32_t bestW = 9999, bestH = 9999;
    bool taken = false;
    for (const pw::DisplayMode& m : modes) {
        // Both sides must shrink for a mode to replace the best. For 1024 x 700, the list 1920 x
        // 1080, 1280 x 1024, 1280 x 720 ends at 1280 x 1024: the last is no narrower. The 9999
        // start also shuts out modes that wide or high.
        if (m.width >= width && m.height >= height && m.width < bestW && m.height < bestH) {
            bestW = m.width;
            bestH = m.height;
            taken = true;
        }
    }
    if (!taken || bestW == 9999 || bestH == 9999) return false;
    ChangeByGdi(bestW, bestH);
    outWidth = bestW;
    outHeight = bestH;
    return true;
}

void CDisplaySetting::ChangeByGdi(int32_t width, int32_t height) {
    // The screen has this size already, so nothing is switched and the change flags stay as they
    // are.
    if (pw::GetSystemMetrics(pw::win::SM_CXSCREEN) == width && pw::GetSystemMetrics(pw::win::SM_CYSCREEN) == height)
        return;
    const pw::DisplayMode mode{width, height, pw::GetDesktopMode().bitsPerPixel};
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (pw::ChangeDisplayMode(mode)) {
            m_changed = true;
            m_changeKind = 1;
            return;
        }
    }
}

bool CDisplaySetting::Restore() {
    if (!m_changed) return true;
    switch (m_changeKind) {
    case 0:
        // On failure m_changed stays set, so a later Restore tries again.
        if (!m_dd.RestoreDisplayMode()) return false;
        break;
    case 1: pw::RestoreDisplayMode(); break;
    case 2: break;
    default: return false;
    }
    m_changed = false;
    return true;
}

}  // namespace win32only
