// The two inflaters behind IDecompressor::Decompress, exposed for the benchmark, the tests and the
// differential fuzz target. Both have the same contract: one whole zlib stream (header, deflate
// data, Adler-32) must unpack to exactly destSize bytes; trailing source bytes are ignored.
#pragma once

#include <cstdint>

namespace wembly {

bool InflateExactWithZlib(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize);

#if defined(TAMSEL_HAVE_LIBDEFLATE)
bool InflateExactWithLibdeflate(uint8_t* dest, uint32_t destSize, const uint8_t* src, uint32_t srcSize);
#endif

}  // namespace wembly
