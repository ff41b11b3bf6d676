#include "shell/mainwindow/mainview.h"

#include <algorithm>

namespace mainwindow {

common::CPoint CMainView::Offset() const {
    return {std::max(0, (m_clientSize.width - m_viewSize.width) / 2),
            std::max(0, (m_clientSize.height - m_viewSize.height) / 2)};
}

bool CMainView::ClientToView(const common::CPoint& client, common::CPoint& view) const {
    const common::CPoint o = Offset();
    view = {client.x - o.x, client.y - o.y};
    return view.x >= 0 && view.x < m_viewSize.width && view.y >= 0 && view.y < m_viewSize.height;
}

bool CMainView::ViewToClient(const common::CPoint& view, common::CPoint& client) const {
    const common::CPoint o = Offset();
    client = {view.x + o.x, view.y + o.y};
    return client.x >= 0 && client.x < m_clientSize.width && client.y >= 0 && client.y < m_clientSize.height;
}

}  // namespace mainwindow
