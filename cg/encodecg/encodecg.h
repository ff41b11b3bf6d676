// Image encoders: a 32-bit surface in, the complete bytes of an image file out (in memory; the
// caller writes the file). One encoder object per request, made by CreateEncoder from a GUID.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/memory.h"

class IEncodeCG : public IInterface {
public:
    // A new memory block (count 1, caller owns) holding the whole file, or null. The second
    // argument is unused (callers pass 0). The surface must not change during the call.
    virtual IMemory* Encode(ISurface* surface, int32_t reserved) = 0;

protected:
    ~IEncodeCG() = default;
};

namespace encodecg {

// {0BB1D361-659C-4025-A696-8E9AEBEADE3A}
inline constexpr common::GUID kEncodeQNTGuid = {
    0x0BB1D361, 0x659C, 0x4025, {0xA6, 0x96, 0x8E, 0x9A, 0xEB, 0xEA, 0xDE, 0x3A}};
// {C8A138FA-AD67-472B-B0B2-9F069A297C90}
inline constexpr common::GUID kEncodeJPEGGuid = {
    0xC8A138FA, 0xAD67, 0x472B, {0xB0, 0xB2, 0x9F, 0x06, 0x9A, 0x29, 0x7C, 0x90}};

// A new encoder (count 1, caller owns) for one of the two GUIDs above; null for any other.
IEncodeCG* CreateEncoder(const common::GUID& interfaceId);

// Direct makers (count 1, caller owns). CreateEncodeQNT is defined with the QNT encoder.
IEncodeCG* CreateEncodeJPEG();
IEncodeCG* CreateEncodeQNT();
// The screenshot BMP: 24 bits, bottom-up rows padded to 4 bytes, alpha dropped. Not reachable
// through CreateEncoder (no GUID is assigned to it); the main window's BMP writer uses it.
IEncodeCG* CreateEncodeBMP();

// JPEG quality of CEncodeJPEG.
constexpr int32_t kJPEGQuality = 80;

}  // namespace encodecg
