// Small helpers shared by the decoders of this folder.
#pragma once

#include <cstdint>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodecg.h"
#include "foundation/common/interface.h"

namespace decodecg {

// True when the data ends in a version-2 TGA footer (detection code 6 needs it).
bool HasTGAFooter(const unsigned char* data, int32_t size);

inline uint16_t ReadLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint32_t ReadBE32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Wraps a new factory surface in a new CG surface, which takes over the surface's reference;
// null when there is no surface.
inline CCGSurface* WrapSurface(ISurface* surface) {
    if (!surface) return nullptr;
    auto* cg = new CCGSurface();
    cg->AttachSurface(surface);
    return cg;
}

// A decoder whose fixed header holds the width and height: GetSize is those two fields once
// ParseHeader has read the header into m_width and m_height.
class CHeaderSizedDecoder : public common::SuicideRefCounter<ICGDecoder> {
public:
    bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) override {
        if (!width || !height || !ParseHeader(data, size)) return false;
        *width = m_width;
        *height = m_height;
        return true;
    }

protected:
    // False when the data is too short for the header or the header is of a kind not decoded.
    virtual bool ParseHeader(const unsigned char* data, int32_t size) = 0;

    int32_t m_width = 0;
    int32_t m_height = 0;
};

}  // namespace decodecg
