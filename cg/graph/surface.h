// Plain 32-bit memory surfaces and the process-wide factory that makes them.
//
// Every surface is 32 bits per pixel, bytes R, G, B, A in memory order, rows top to
// bottom at a stride of width * 4 rounded up to 16 bytes; alpha is the fourth byte of each
// pixel, so there is never a separate alpha layer. The three kinds differ only in their
// flags. New surfaces are all-zero.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

class ISurface : public IInterface {
public:
    // Unchecked: callers stay inside 0..width-1, 0..height-1.
    virtual uint8_t* GetPixelAddress(int32_t x, int32_t y) = 0;
    // Null when the surface has no separate alpha layer (never one for factory surfaces).
    virtual uint8_t* GetAlphaAddress(int32_t x, int32_t y) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetBitsPerPixel() = 0;
    virtual int32_t GetStride() = 0;
    // Bytes per row of the separate alpha layer, 0 when there is none.
    virtual int32_t GetAlphaStride() = 0;
    virtual bool HasColour() = 0;
    virtual bool HasAlpha() = 0;

protected:
    ~ISurface() = default;
};

class ISurfaceFactory : public IInterface {
public:
    // Each returns a new surface (count 1, owned by the caller), or null when bitsPerPixel
    // is not 32 (first two), width or height is below 1, or the size is too large to hold.
    virtual ISurface* CreateSurface(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual ISurface* CreateColourSurface(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual ISurface* CreateAlphaSurface(int32_t width, int32_t height) = 0;

protected:
    ~ISurfaceFactory() = default;
};

namespace surfacefactory {

// The stride for a width: width * 4 rounded up to 16; -1 when it does not fit an int32.
int32_t StrideForWidth(int32_t width);

// Makes a surface without going through the global factory (count 1, caller owns it);
// null for a width or height below 1 or a size too large to hold. Same layout and zeroed
// pixels as the factory's surfaces.
ISurface* NewSurface(int32_t width, int32_t height, bool hasColour, bool hasAlpha);

// Replaces the process-wide factory with a new one (under the global lock); always true.
// The component registry calls it once at start-up.
bool CreateSurfaceFactory();
// Releases the process-wide factory (teardown); later GetSurfaceFactory calls return empty.
void ReleaseSurfaceFactory();
// The process-wide factory with a new reference, or an empty pointer before it exists.
common::CInterfacePtr<ISurfaceFactory> GetSurfaceFactory();

}  // namespace surfacefactory
