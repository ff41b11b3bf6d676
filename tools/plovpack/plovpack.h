// Writers of the 3-D engine's files for test fixtures, fuzz seeds, benchmarks and the plovpack
// command. Each is written from the file layout itself, never through the runner's own readers or
// writers, so that a fault in one cannot hide in the other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plovpack {

// ZLB entry: "ZLB" and a NUL, int32 version 0, int32 unpacked size, int32 packed size, then one
// zlib stream of the bytes. Set, the overrides are written in place of the true sizes (damaged
// headers on purpose); the stream stays as packed.
struct SZlbOptions {
    int64_t unpackedSize = -1;
    int64_t packedSize = -1;
};
std::vector<uint8_t> BuildZlb(const std::vector<uint8_t>& plain, const SZlbOptions& options = {});

// LITP block: "LITP", int32 version, the 41 values as IEEE-754 singles (172 bytes).
inline constexpr int kLitpValueCount = 41;
using LitpValues = std::array<float, kLitpValueCount>;
std::vector<uint8_t> BuildLitp(const LitpValues& values, int32_t version = 0);

// The VALUES text of "plovpack litp": 41 numbers separated by white space or commas, '#' to the
// end of a line a comment. A number is decimal (as strtof reads it) or "0x" and eight hexadecimal
// digits giving the float's bits. False with a reason otherwise.
bool ParseLitpValues(const std::string& text, LitpValues& values, std::string& error);

}  // namespace plovpack
