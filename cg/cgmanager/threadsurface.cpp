/*
 * Defers a CG lookup: the constructor stores only the manager and name, and Load fetches the
 * surface later.
 */
#include "cg/cgmanager/threadsurface.h"

#include "cg/cgmanager/cgmanager.h"

namespace cgmanager {

CThreadSurface::CThreadSurface(CCGManager* manager, std::string name) : m_manager(manager), m_name(std::move(name)) {}

CThreadSurface::~CThreadSurface() { m_loaded.Reset(); }

bool CThreadSurface::Load() {
    if (!m_manager) return false;
    common::CInterfacePtr<ISurface> surface = m_manager->LoadCG(m_name);
    // A failed lookup returns before the store, leaving m_loaded as it was.
    if (surface.IsNull()) return false;
    m_loaded = surface;
    return true;
}

}  // namespace cgmanager
