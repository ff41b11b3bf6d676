/*
 * Answers the view size and scale from the main window, or from a snapshot while a
 * CDisplayInfoFrame lives on the calling thread, and uses that scale to map window coordinates to
 * view pixels. The thread's current snapshot is a bare pointer into the frame object that owns it.
 */
#include "partsengine/sprites/displayinfo.h"

#include <cmath>
#include <limits>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/sprites/displayinfoframe.h"

namespace partsengine {

namespace {

thread_local const SDisplayInfo* t_frameInfo = nullptr;

SDisplayInfo AskWindow() {
    SDisplayInfo info;
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return info;
    auto* window = static_cast<IMainWindow*>(system->QueryInterface(&iid::IMainWindow));
    if (!window) return info;
    info.viewWidth = window->GetViewWidth();
    info.viewHeight = window->GetViewHeight();
    info.scale = window->GetScale();
    return info;
}

}  // namespace

SDisplayInfo GetDisplayInfo() { return t_frameInfo ? *t_frameInfo : AskWindow(); }

// A nested frame asks the window afresh and remembers the outer one, so frames must end in reverse
// order of their making.
CDisplayInfoFrame::CDisplayInfoFrame() : m_info(AskWindow()), m_outer(t_frameInfo) { t_frameInfo = &m_info; }

CDisplayInfoFrame::~CDisplayInfoFrame() { t_frameInfo = m_outer; }

float ToViewCoordinateF(float value) {
    const float scale = GetDisplayInfo().scale;
    // A scale of 0 would divide by zero: such a window shows nothing to map.
    return scale == 1.0f || scale == 0.0f ? value : value / scale;
}

int32_t ToViewCoordinate(int32_t value) {
    const float scale = GetDisplayInfo().scale;
    if (scale == 1.0f || scale == 0.0f) return value;
    const double v = std::trunc(static_cast<double>(value) / static_cast<double>(scale));
    // Written as a negated test so that a NaN, which fails every comparison, also ends here
    // instead of reaching the cast.
    if (!(v > static_cast<double>(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace partsengine
