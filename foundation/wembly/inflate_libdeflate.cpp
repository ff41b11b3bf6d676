#include "foundation/wembly/inflate.h"

#if defined(TAMSEL_HAVE_LIBDEFLATE)

#include <memory>

#include <libdeflate.h>

namespace wembly {

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A libdeflate decompressor may serve one thread at a time; each thread keeps its own so that
// small, frequent unpacks (glyphs, archive tables) do not allocate.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d;
    if (!d) d.reset(libdeflate_alloc_decompressor());
    return d.get();
}

}  // namespace

bool InflateExactWithLibdeflate(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize) {
    if (!src || srcSize == 0 || (!dest && destSize != 0)) return false;
    libdeflate_decompressor* d = ThreadDecompressor();
    if (!d) return InflateExactWithZlib(dest, destSize, src, srcSize);
    uint8_t spare = 0;
    // No actual-size out-parameter: libdeflate then demands exactly destSize bytes.
    return libdeflate_zlib_decompress(d, src, srcSize, dest ? dest : &spare, destSize, nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace wembly

#endif
