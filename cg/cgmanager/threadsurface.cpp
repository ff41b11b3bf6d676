#include "cg/cgmanager/threadsurface.h"

#include "cg/cgmanager/cgmanager.h"

namespace cgmanager {

CThreadSurface::CThreadSurface(CCGManager* manager, std::string name)
    : m_manager(manager), m_name(std::move(name)) {}

CThreadSurface::~CThreadSurface() { m_loaded.Reset(); }

bool CThreadSurface::Load() {
    if (!m_manager) return false;
    common::CInterfacePtr<ISurface> surface = m_manager->LoadCG(m_name);
    if (surface.IsNull()) return false;
    m_loaded = surface;
    return true;
}

// The loaded surface is held by the caller's copy for the length of each call, so a store
// meanwhile cannot free it under the caller.
uint8_t* CThreadSurface::GetPixelAddress(int32_t x, int32_t y) {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetPixelAddress(x, y) : nullptr;
}

uint8_t* CThreadSurface::GetAlphaAddress(int32_t x, int32_t y) {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetAlphaAddress(x, y) : nullptr;
}

int32_t CThreadSurface::GetWidth() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetWidth() : 0;
}

int32_t CThreadSurface::GetHeight() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetHeight() : 0;
}

int32_t CThreadSurface::GetBitsPerPixel() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetBitsPerPixel() : 0;
}

int32_t CThreadSurface::GetStride() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetStride() : 0;
}

int32_t CThreadSurface::GetAlphaStride() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() ? s->GetAlphaStride() : 0;
}

bool CThreadSurface::HasColour() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() && s->HasColour();
}

bool CThreadSurface::HasAlpha() {
    common::CInterfacePtr<ISurface> s(m_loaded);
    return s.IsValid() && s->HasAlpha();
}

}  // namespace cgmanager
