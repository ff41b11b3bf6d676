// The main view: the size the game draws at (view) and the size of the client area it is shown in
// (client), and the mapping of points between the two. The view is shown centred in the client
// area; drawing, letter-boxing and the graphics engine join with the sprite pipeline, and until
// then the view has no device and points map one to one around the centring offset.
#pragma once

#include <cstdint>

#include "foundation/common/values.h"

namespace mainwindow {

class CMainView {
public:
    virtual ~CMainView() = default;

    void SetViewSize(const common::CSize& size) { m_viewSize = size; }
    void SetClientSize(const common::CSize& size) { m_clientSize = size; }
    const common::CSize& GetViewSize() const { return m_viewSize; }
    const common::CSize& GetClientSize() const { return m_clientSize; }

    // The device's state: frames are skipped while busy (the window mode or the device changes).
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    bool HasFailed() const { return m_deviceFailed; }
    bool HasDevice() const { return false; }
    bool ReleaseDeviceObjects() { return true; }
    bool RestoreDeviceObjects() { return true; }
    void ReleaseRenderObjects() {}

    // Client to view: true when the point lies inside the view.
    bool ClientToView(const common::CPoint& client, common::CPoint& view) const;
    // View to client: true when the point lies inside the client area.
    bool ViewToClient(const common::CPoint& view, common::CPoint& client) const;

private:
    common::CPoint Offset() const;

    common::CSize m_viewSize{1280, 720};
    common::CSize m_clientSize{1280, 720};
    bool m_busy = false;
    bool m_deviceFailed = false;
};

}  // namespace mainwindow
