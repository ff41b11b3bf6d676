#include "adv/tessick/logviewer.h"

#include <memory>

#include "foundation/common/codepage.h"
#include "foundation/common/finalizer.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"

namespace tessick {
namespace {

// The finalizer closes the window and forgets the viewer; it never deletes it (the registry does).
struct SCloseWindow {
    void operator()(CTessickLogViewer* viewer) const { viewer->CloseWindow(); }
};

// Outlives every component: the main system's callback set may hold it after a component it
// pointed at is gone, so it must never dangle.
common::CFinalizer<CTessickLogViewer, SCloseWindow>& Finalizer() {
    static common::CFinalizer<CTessickLogViewer, SCloseWindow> finalizer;
    return finalizer;
}

std::unique_ptr<CTessickLogViewer>& Instance() {
    static std::unique_ptr<CTessickLogViewer> viewer;
    return viewer;
}

}  // namespace

CTessickLogViewer::CTessickLogViewer(std::uintptr_t instance)
    : m_title(common::Cp932("ログビューワ")), m_instance(instance) {}

CTessickLogViewer::~CTessickLogViewer() {
    if (Finalizer().GetTarget() == this) Finalizer().SetTarget(nullptr);
    m_window.Close();
}

bool CTessickLogViewer::Open() {
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return false;
    auto* callbacks = static_cast<ISetCallback*>(system->QueryInterface(&iid::ISetCallback));
    if (!callbacks) return false;
    Finalizer().SetTarget(this);
    callbacks->SetCallback(&Finalizer());
    m_window.Link(&m_list, &m_setting);
    return m_window.Open(m_title, m_folder);
}

void CTessickLogViewer::AddText(const std::string& text) {
    m_list.AddText(text);
    m_window.Update();
}

void CTessickLogViewer::Clear() {
    m_list.Clear();
    m_window.Update();
}

bool CreateLogViewer(std::uintptr_t instance) {
    Instance().reset();
    Instance() = std::make_unique<CTessickLogViewer>(instance);
    return true;
}

void DeleteLogViewer() { Instance().reset(); }

CTessickLogViewer* GetLogViewer() { return Instance().get(); }

}  // namespace tessick
