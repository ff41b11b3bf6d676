// Small helpers shared by the encoders of this folder.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"

namespace encodecg {

// Every encoder takes a 32-bit surface of at least one pixel each way: true with its size for
// one, false for a null surface or any other.
inline bool GetEncodableSize(ISurface* surface, int32_t& width, int32_t& height) {
    if (!surface || surface->GetBitsPerPixel() != 32) return false;
    width = surface->GetWidth();
    height = surface->GetHeight();
    return width > 0 && height > 0;
}

}  // namespace encodecg
