// The debug plug-ins: the runner's side of each external debugging tool. The main window holds
// them, hands them every private message it does not handle itself, and asks them for the
// interfaces it does not offer. A tool is reached through its link (platform/toollink.h): the
// number a plug-in stores as its tool's window is the link's id.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

class IPellamDebugPlugin : public IInterface {
public:
    // Set-up after creation; false makes the load fail.
    virtual bool Init() = 0;
    // The tool has announced itself and its link is still open.
    virtual bool IsOpen() = 0;
    // Starts the tool unless it is open; true whether or not it started.
    virtual bool Open() = 0;
    // Tells the tool to close and forgets it; true.
    virtual bool Close() = 0;
    // cp932 menu text.
    virtual const char* GetMenuName() = 0;
    // An interface the plug-in offers, borrowed (no reference added), or null.
    virtual void* GetInterface(const common::GUID& iid) = 0;
    virtual void OnMessage(std::uintptr_t window, uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

protected:
    ~IPellamDebugPlugin() = default;
};

// The parts inspector's plug-in, as the parts engine sees it while it is registered.
class IDPParts : public IPellamDebugPlugin {
public:
    virtual bool IsEventTextEnabled() = 0;
    virtual bool IsEventTextDetailed() = 0;
    virtual void SendText(const char* text) = 0;

protected:
    ~IDPParts() = default;
};

namespace debugplugin {

// The messages of the tools' announcements: the main window puts the link's id in lParam.
inline constexpr uint32_t kPartsFirst = 0x500;
inline constexpr uint32_t kLogViewerFirst = 0x600;
inline constexpr uint32_t kSoundFirst = 0x700;
inline constexpr uint32_t kDebuggerFirst = 0x900;
inline bool IsAnnounce(uint32_t message) {
    return message == kPartsFirst || message == kLogViewerFirst || message == kSoundFirst || message == kDebuggerFirst;
}

}  // namespace debugplugin
