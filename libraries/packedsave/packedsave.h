// The small packed save files of the service libraries: a NUL-ended three-letter tag, an int32
// version 0, the unpacked and the packed size (uint32 each), then the data as one zlib stream at
// level 9. Each owner reads and writes its own data inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace packedsave {

enum class EUnpack {
    kData,     // `data` holds the unpacked bytes
    kNoData,   // a valid header with a size of 0: nothing to read, keep what is held
    kRefused,  // anything else: wrong tag or version, short header, damaged or outsized stream
};

// The largest unpacked size these files may state; their owners' counts fit in far less.
inline constexpr uint32_t kMaxUnpackedBytes = 64u << 20;
// The largest file Pack can write: the header and the most that zlib makes of kMaxUnpackedBytes
// (it adds well under one byte in a thousand). A larger file is damage, refused before it is read.
inline constexpr uint32_t kMaxFileBytes = kMaxUnpackedBytes + (kMaxUnpackedBytes >> 10) + 64;

// Reads the header with `tag` and unpacks the data. A declared unpacked size that the packed
// bytes could never hold (zlib expands at most about 1032 times), or above kMaxUnpackedBytes, is
// refused before anything is allocated, and the data grows only as the stream yields, so a
// damaged header cannot ask for gigabytes.
EUnpack Unpack(const uint8_t* image, size_t size, const char* tag, std::vector<uint8_t>& data);
inline EUnpack Unpack(const std::vector<uint8_t>& image, const char* tag, std::vector<uint8_t>& data) {
    return Unpack(image.data(), image.size(), tag, data);
}

// The whole file: header and the data packed at level 9. False when there is no compressor, it
// fails, or the data does not fit 32-bit sizes.
// False for data above kMaxUnpackedBytes, which Unpack would refuse.
bool Pack(const char* tag, const std::vector<uint8_t>& data, std::vector<uint8_t>& image);

}  // namespace packedsave
