// The display info held for the length of a frame's update.
#pragma once

#include "partsengine/sprites/displayinfo.h"

namespace partsengine {

// While one lives on a thread, GetDisplayInfo there answers what the window said when it was made:
// a frame's update asks many times, and each answer is a query of the main window.
class CDisplayInfoFrame {
public:
    CDisplayInfoFrame();
    ~CDisplayInfoFrame();
    CDisplayInfoFrame(const CDisplayInfoFrame&) = delete;
    CDisplayInfoFrame& operator=(const CDisplayInfoFrame&) = delete;

private:
    SDisplayInfo m_info;
    const SDisplayInfo* m_outer;
};

}  // namespace partsengine
