// Changing the screen's resolution for full-screen play, and undoing it. Three methods: 0 picks
// the smallest listed mode of the desktop's depth that holds the size (the mode list of
// CDisplayModeDD), 1 walks the modes for the smallest strictly smaller one that holds it, 2
// changes nothing and answers the desktop's size. The platform changes resolutions only on the
// headless backend; the real one keeps the desktop's mode, so its window always asks with 2.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace win32only {

class CDisplayModeDD {
public:
    virtual ~CDisplayModeDD();

    // Lists the modes once (true when listed already); failure shows a notice.
    bool Initialize();
    // The mode to take for a request, -1 when none holds it: among the modes at least as large in
    // width, height and depth, the last in list order that is no larger in any of the three than
    // the one chosen so far.
    int32_t FindMode(int32_t width, int32_t height, int32_t bits) const;
    // Restores first, then changes to the mode FindMode picks at the desktop's depth.
    bool SetDisplayMode(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    bool RestoreDisplayMode();
    bool IsChanged() const { return m_changed; }
    const std::vector<platform::window::DisplayMode>& Modes() const { return m_modes; }
    // Modes smaller than 640 x 480 are left out of the list, and each mode is listed once.
    void AddMode(const platform::window::DisplayMode& mode);

private:
    bool m_initialised = false;
    bool m_changed = false;
    bool m_skipSmall = true;
    std::vector<platform::window::DisplayMode> m_modes;
};

class CDisplaySetting {
public:
    virtual ~CDisplaySetting();

    void SetMethod(int32_t method) { m_method = method; }
    int32_t GetMethod() const { return m_method; }
    // The size obtained goes to the outputs; false when no mode holds the size.
    bool ChangeResolution(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    // True when no change is in force or it was undone.
    bool Restore();
    bool IsChanged() const { return m_changed; }

private:
    bool ChangeByEnumeration(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
    void ChangeByGdi(int32_t width, int32_t height);

    bool m_firstCallDone = false;
    int32_t m_method = 0;
    bool m_changed = false;
    int32_t m_changeKind = 0;
    CDisplayModeDD m_dd;
};

}  // namespace win32only
