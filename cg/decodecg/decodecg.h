// Image decoding: the decoder registry (format detection by leading bytes, one fresh decoder
// per call), the per-format decoder interface and the surface every decoder returns.
//
// Pixel convention of every decoder: 32-bit surfaces from the surface factory, bytes R, G, B, A
// in memory order, top row first. Colour-only surfaces get A = 255, alpha-only surfaces get
// white colour (255, 255, 255) with the file's value as A.
//
// Input rules for every decoder: never read outside [data, data + size), never write to the
// input bytes (they are const and may be shared between threads), check every size computation
// in 64 bits, and turn every library error into a null result.
//
// A decoder that gives null says why (Refuse): the variant it does not decode, named, or the
// damage it found. The CG manager passes that on to the author.
#pragma once

#include <cstdint>
#include <string>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

// A decoded image: a surface plus the placement offset some formats carry.
class ICGSurface : public ISurface {
public:
    // Answers 0 for any argument.
    virtual int32_t ReservedQuery(int32_t query) = 0;
    virtual int32_t GetOffsetX() = 0;
    virtual int32_t GetOffsetY() = 0;

protected:
    ~ICGSurface() = default;
};

class IDecodeCG : public IInterface {
public:
    // A new reference (count 1) the caller owns, or null.
    virtual ICGSurface* Decode(const unsigned char* data, int32_t size) = 0;
    // One of the decodecg::kType* codes.
    virtual int32_t DetectType(const unsigned char* data, int32_t size) = 0;
    // Both outputs are set to 0 first; false when the data has no decoder or no readable header.
    virtual bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) = 0;

protected:
    ~IDecodeCG() = default;
};

class IDecodeCG2 : public IDecodeCG {
protected:
    ~IDecodeCG2() = default;
};

// One format's decoder. Made for one call, released when the call returns.
class ICGDecoder : public IInterface {
public:
    // A new CG surface (count 1, caller owns) whose inner surface came from the factory, or null
    // (also for a null factory).
    virtual ICGSurface* Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) = 0;
    // Reads the header only.
    virtual bool GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) = 0;

protected:
    ~ICGDecoder() = default;
};

namespace decodecg {

// Detection codes of IDecodeCG2::DetectType.
constexpr int32_t kTypeUnknown = -1;  // also data null or shorter than 3 bytes
constexpr int32_t kTypePM = 0;        // recognised, no decoder
constexpr int32_t kTypeBMP = 1;
constexpr int32_t kTypeQNT = 2;
constexpr int32_t kTypeJPEG = 3;  // a start of image and a marker: JFIF, Exif or none
constexpr int32_t kTypeQMW = 4;
constexpr int32_t kTypePNG = 5;
constexpr int32_t kTypeTGA = 6;  // a version-2 footer, or a header only a TGA has

// Detection alone, without a registry object (same answers as IDecodeCG2::DetectType).
int32_t DetectImageType(const unsigned char* data, int32_t size);

// Per-format decoder makers: each returns a new decoder with count 1 that the caller owns.
// The registry maps detection codes to these; QNT and QMW live in decodeqnt.cpp/decodeqmw.cpp.
ICGDecoder* CreateDecodeBMP();
ICGDecoder* CreateDecodeTGA();
ICGDecoder* CreateDecodePNG();
ICGDecoder* CreateDecodeJPEG();
ICGDecoder* CreateDecodeQNT();
ICGDecoder* CreateDecodeQMW();

// The decoder for a detection code (count 1, caller owns); null for PM, unknown codes, and
// data null or size 0 or below.
ICGDecoder* CreateDecoder(const unsigned char* data, int32_t size);

// Largest picture a decoder makes from a file: width and height from 1 to kMaxPictureSide (the
// largest texture the graphics device takes) and stride * height within kMaxSurfaceBytes (a
// 5792-pixel square, or 8192 x 4096). A game's pictures are far smaller; a header past either
// bound is refused. Decoders test header sizes with IsDecodableSize before they allocate
// anything.
constexpr int64_t kMaxPictureSide = 16384;
// The largest texture side the sprite renderer takes without a warning: a picture past it is still
// drawn, but the player is warned once (naming the picture where it has a name).
constexpr int32_t kLargestTexture = 2048;
constexpr int64_t kMaxSurfaceBytes = int64_t{1} << 27;
bool IsDecodableSize(int64_t width, int64_t height);

// Why the last decode on this thread gave null, for the author: the variant not decoded, named
// ("a CMYK JPEG"), or the damage found. Empty after a decode that gave a picture. The registry's
// Decode sets it on every path; a decoder called directly sets it when it refuses.
std::string LastRefusal();
// For decoders: what LastRefusal answers until the next decode on this thread.
void Refuse(std::string why);

// Start-up step of the component registry: replaces the process-wide registry; always true.
bool CreateDecodeCG();
// Teardown: releases the process-wide registry.
void ReleaseDecodeCG();
// The process-wide registry with a new reference, or empty before CreateDecodeCG.
common::CInterfacePtr<IDecodeCG2> GetDecodeCG();

}  // namespace decodecg
