// zlib streams (RFC 1950) made and unpacked in one call. Callers never touch zlib themselves: they
// take an object from a factory, call its one operation and drop the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"

class ICompressor : public IInterface {
public:
    // One complete zlib stream of the data in a new buffer carrying one reference for the caller,
    // or null on failure.
    virtual IMemory* Compress(const uint8_t* data, uint32_t size) = 0;

protected:
    ~ICompressor() = default;
};

class IDecompressor : public IInterface {
public:
    // Unpacks one whole zlib stream into exactly destSize bytes. True only when the stream is
    // intact (header and Adler-32) and fills the destination exactly; bytes after the stream in
    // the source are ignored. On failure the destination's contents are unspecified.
    virtual bool Decompress(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) = 0;

protected:
    ~IDecompressor() = default;
};

namespace wembly {

// Deflate cannot expand a byte of stream into more than about 1032 bytes: a stated unpacked size
// beyond packed × kMaxInflateRatio (+ `slack`, for headers and tiny streams) is a lie, refused
// before anything is allocated for it.
inline constexpr uint64_t kMaxInflateRatio = 1032;
inline bool InflatedSizePlausible(uint64_t packed, uint64_t unpacked, uint64_t slack = 0) {
    if (packed > (UINT64_MAX - slack) / kMaxInflateRatio) return true;
    return unpacked <= packed * kMaxInflateRatio + slack;
}

enum ZlibMode : uint32_t {
    kZlibModeDefault = 0,  // zlib's default level
    kZlibModeFast = 1,     // level 1
    kZlibModeBest = 2,     // level 9
    kZlibModeStored = 3,   // level 0
};

class CZlibCompressor : public common::SuicideRefCounter<ICompressor> {
public:
    explicit CZlibCompressor(int32_t level) : m_level(level) {}
    IMemory* Compress(const uint8_t* data, uint32_t size) override;
    int32_t GetLevel() const { return m_level; }

private:
    int32_t m_level;
};

class CZlibDecompressor : public common::SuicideRefCounter<IDecompressor> {
public:
    bool Decompress(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) override;
};

// Inflates one zlib stream into at most destSize bytes and returns how many came out: it stops
// when the destination is full, the stream ends, or the stream turns out damaged (what came out
// before the damage stays). The rest of the destination is left untouched. For formats whose
// declared size is only an upper bound of what their reader uses.
uint32_t InflatePrefix(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize);

// Below this size a declared unpacked size is allocated at once and unpacked in one call; above
// it the output grows only as the stream yields bytes (see InflateGrowing).
inline constexpr uint64_t kInflateUpFrontBytes = 8u << 20;

// Unpacks one whole zlib stream that must come to exactly `declaredSize` bytes into `out` (which
// ends with exactly that size on success, empty on failure). Above kInflateUpFrontBytes the
// buffer doubles only while the stream keeps yielding, so a small file that declares gigabytes
// fails when its stream runs dry, having allocated about what it held. An allocation failure is
// a failure, never an exception.
bool InflateGrowing(std::vector<uint8_t>& out, uint64_t declaredSize, const uint8_t* src, size_t srcSize);

// The standard CRC-32 (zlib's crc32) of the bytes; 0 for none.
uint32_t Crc32(const void* data, size_t size);

// Mode 0..3 (see ZlibMode); any other mode gives an empty pointer.
common::CInterfacePtr<ICompressor> CreateZlibCompressor(uint32_t mode);
common::CInterfacePtr<IDecompressor> CreateZlibDecompressor();

}  // namespace wembly
