// The CG surface forwards to the factory surface it wraps.
#include "cg/decodecg/cgsurface.h"

namespace decodecg {

// The offset from SetOffset is not added: with an offset of (16, 8), (0, 0) still asks the inner
// surface for (0, 0).
uint8_t* CCGSurface::GetPixelAddress(int32_t x, int32_t y) {
    // The pointer is read once, so the null test and the call use the same value even if
    // AttachSurface runs between them.
    ISurface* s = m_surface.Get();
    return s ? s->GetPixelAddress(x, y) : nullptr;
}

uint8_t* CCGSurface::GetAlphaAddress(int32_t x, int32_t y) {
    ISurface* s = m_surface.Get();
    return s ? s->GetAlphaAddress(x, y) : nullptr;
}

int32_t CCGSurface::GetWidth() {
    ISurface* s = m_surface.Get();
    return s ? s->GetWidth() : 0;
}

int32_t CCGSurface::GetHeight() {
    ISurface* s = m_surface.Get();
    return s ? s->GetHeight() : 0;
}

int32_t CCGSurface::GetBitsPerPixel() {
    ISurface* s = m_surface.Get();
    return s ? s->GetBitsPerPixel() : 0;
}

int32_t CCGSurface::GetStride() {
    ISurface* s = m_surface.Get();
    return s ? s->GetStride() : 0;
}

int32_t CCGSurface::GetAlphaStride() {
    ISurface* s = m_surface.Get();
    return s ? s->GetAlphaStride() : 0;
}

bool CCGSurface::HasColour() {
    ISurface* s = m_surface.Get();
    return s ? s->HasColour() : false;
}

// False also when nothing is attached, so it does not by itself mean a picture without alpha.
bool CCGSurface::HasAlpha() {
    ISurface* s = m_surface.Get();
    return s ? s->HasAlpha() : false;
}

}  // namespace decodecg
