#include "foundation/wembly/zlibcodec.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <zlib.h>

#include "foundation/wembly/inflate.h"

namespace wembly {

namespace {

int32_t LevelOfMode(uint32_t mode, bool& ok) {
    ok = true;
    switch (mode) {
    case kZlibModeDefault: return Z_DEFAULT_COMPRESSION;
    case kZlibModeFast: return 1;
    case kZlibModeBest: return 9;
    case kZlibModeStored: return 0;
    default: ok = false; return 0;
    }
}

}  // namespace

IMemory* CZlibCompressor::Compress(const uint8_t* data, uint32_t size) {
    if (!data && size != 0) return nullptr;
    z_stream s{};
    if (deflateInit2(&s, m_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;

    // zlib's own worst case for these settings: one output buffer, no incremental loop.
    const uLong bound = deflateBound(&s, size);
    if (bound > static_cast<uLong>(std::numeric_limits<int32_t>::max())) {
        deflateEnd(&s);
        return nullptr;
    }
    auto* out = new common::CIMemory();
    if (!out->Reset(static_cast<int32_t>(bound))) {
        deflateEnd(&s);
        out->Release();
        return nullptr;
    }
    static const uint8_t kEmpty = 0;
    s.next_in = const_cast<Bytef*>(data ? data : &kEmpty);
    s.avail_in = size;
    s.next_out = out->GetData();
    s.avail_out = static_cast<uInt>(bound);

    // Only a finished stream counts: anything short of stream end would be a truncated image.
    const int rc = deflate(&s, Z_FINISH);
    const uLong produced = s.total_out;
    const int endRc = deflateEnd(&s);
    if (rc != Z_STREAM_END || endRc != Z_OK || !out->Resize(static_cast<int32_t>(produced))) {
        out->Release();
        return nullptr;
    }
    // Give back the worst-case room: packed images can stay alive for a long time.
    out->Bytes().shrink_to_fit();
    return out;
}

// libdeflate unpacks a whole buffer about twice as fast as zlib (bench/zlib_bench.cpp) and gives
// the same answers; zlib stays for streams and compression.
bool CZlibDecompressor::Decompress(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) {
#if defined(TAMSEL_HAVE_LIBDEFLATE)
    return InflateExactWithLibdeflate(dest, destSize, src, srcSize);
#else
    return InflateExactWithZlib(dest, destSize, src, srcSize);
#endif
}

uint32_t Crc32(const void* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    // zlib takes at most 4 GiB - 1 bytes per call.
    while (p && size > 0) {
        const auto n = static_cast<uInt>(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, p, n);
        p += n;
        size -= n;
    }
    return static_cast<uint32_t>(crc);
}

bool InflateExactWithZlib(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) {
    if (!src || srcSize == 0 || (!dest && destSize != 0)) return false;
    // zlib refuses a null output pointer even for zero bytes.
    uint8_t spare = 0;
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(src);
    s.avail_in = srcSize;
    s.next_out = dest ? dest : &spare;
    s.avail_out = destSize;
    const int rc = inflate(&s, Z_FINISH);
    const uLong produced = s.total_out;
    const int endRc = inflateEnd(&s);
    // A stream that ends before filling the destination is as wrong as one that overflows it:
    // every format declares the exact unpacked size.
    return rc == Z_STREAM_END && endRc == Z_OK && produced == destSize;
}

uint32_t InflatePrefix(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) {
    if (!dest || destSize == 0 || !src || srcSize == 0) return 0;
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return 0;
    s.next_in = const_cast<Bytef*>(src);
    s.avail_in = srcSize;
    s.next_out = dest;
    s.avail_out = destSize;
    // One call runs until the output is full, the stream ends, or an error; the output made
    // before an error is kept either way.
    inflate(&s, Z_FINISH);
    const auto produced = static_cast<uint32_t>(s.total_out);
    inflateEnd(&s);
    return produced;
}

namespace {

// The streaming half of InflateGrowing: zlib, output doubled as it fills, capped at the declared
// size; one spare byte afterwards tells a stream that ends exactly there from a longer one.
bool InflateStreaming(std::vector<uint8_t>& out, uint64_t declaredSize, const uint8_t* src, size_t srcSize) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return false;
    struct End {
        z_stream& s;
        ~End() { inflateEnd(&s); }
    } end{s};
    s.next_in = const_cast<Bytef*>(src);
    size_t inLeft = srcSize;
    uint64_t produced = 0;
    size_t size = static_cast<size_t>(std::min<uint64_t>(declaredSize, kInflateUpFrontBytes));
    out.resize(size);
    for (;;) {
        if (produced == size) {
            if (size == declaredSize) break;
            size = static_cast<size_t>(std::min<uint64_t>(declaredSize, static_cast<uint64_t>(size) * 2));
            out.resize(size);
        }
        const auto inStep = static_cast<uInt>(std::min<size_t>(inLeft, std::numeric_limits<uInt>::max()));
        const auto outStep = static_cast<uInt>(std::min<uint64_t>(size - produced, std::numeric_limits<uInt>::max()));
        s.avail_in = inStep;
        s.next_out = out.data() + produced;
        s.avail_out = outStep;
        const int rc = inflate(&s, Z_NO_FLUSH);
        inLeft -= inStep - s.avail_in;
        produced += outStep - s.avail_out;
        if (rc == Z_STREAM_END) return produced == declaredSize;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
        // No progress with room on both sides left: the stream is cut short.
        if (rc == Z_BUF_ERROR && inLeft == 0) return false;
        if (inLeft == 0 && s.avail_out != 0) return false;
    }
    uint8_t spare = 0;
    s.next_out = &spare;
    s.avail_out = 1;
    s.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, std::numeric_limits<uInt>::max()));
    return inflate(&s, Z_FINISH) == Z_STREAM_END && s.avail_out == 1;
}

}  // namespace

bool InflateGrowing(std::vector<uint8_t>& out, uint64_t declaredSize, const uint8_t* src, size_t srcSize) {
    out.clear();
    if (!src || srcSize == 0) return false;
    bool ok = false;
    try {
        if (declaredSize <= kInflateUpFrontBytes) {
            out.resize(static_cast<size_t>(declaredSize));
            ok = srcSize <= std::numeric_limits<uint32_t>::max() &&
                 CZlibDecompressor().Decompress(out.data(), static_cast<uint32_t>(declaredSize), src,
                                                static_cast<uint32_t>(srcSize));
        } else if (declaredSize <= std::numeric_limits<size_t>::max() / 2) {
            ok = InflateStreaming(out, declaredSize, src, srcSize);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) std::vector<uint8_t>().swap(out);
    return ok;
}

common::CInterfacePtr<ICompressor> CreateZlibCompressor(uint32_t mode) {
    bool ok = false;
    const int32_t level = LevelOfMode(mode, ok);
    if (!ok) return {};
    return common::CInterfacePtr<ICompressor>(new CZlibCompressor(level));
}

common::CInterfacePtr<IDecompressor> CreateZlibDecompressor() {
    return common::CInterfacePtr<IDecompressor>(new CZlibDecompressor());
}

}  // namespace wembly
