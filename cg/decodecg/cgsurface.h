// The surface every decoder returns: a factory surface plus a placement offset.
#pragma once

#include <cstdint>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/forwardsurface.h"
#include "foundation/common/interfaceptr.h"

namespace decodecg {

// Forwards every ISurface call to the inner surface (read under the pointer's shared lock).
// A CG surface without an inner surface answers null addresses and zero sizes; decoders never
// hand one out.
class CCGSurface : public graph::TForwardSurface<ICGSurface, CCGSurface> {
public:
    CCGSurface() = default;

    int32_t ReservedQuery(int32_t) override { return 0; }
    int32_t GetOffsetX() override { return m_offsetX; }
    int32_t GetOffsetY() override { return m_offsetY; }

    // Takes over the caller's reference to the surface.
    void AttachSurface(ISurface* surface) { m_surface.Attach(surface); }
    // Only QNT files carry an offset.
    void SetOffset(int32_t x, int32_t y) {
        m_offsetX = x;
        m_offsetY = y;
    }

private:
    friend class graph::TForwardSurface<ICGSurface, CCGSurface>;
    ISurface* Target() const { return m_surface.Get(); }

    common::CInterfacePtr<ISurface> m_surface;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};

}  // namespace decodecg
