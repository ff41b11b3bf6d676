// The ZLB container of the 3-D archive: every data file is stored as "ZLB" and a NUL, int32
// version 0, int32 unpacked size, int32 packed size (little-endian), then one zlib stream.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/wembly/zlibcodec.h"

namespace plovengine {

inline constexpr int32_t kZlbHeaderSize = 16;
// No 3-D data file unpacks to more: a larger unpacked size is refused before anything is inflated.
inline constexpr int32_t kMaxZlbUnpackedSize = 1 << 28;

// Unpacks one ZLB entry. A packed size of 0 or less gives a new empty memory object (the unpacked
// size is not looked at). False, with out untouched, for a short header, another magic, a version
// other than 0, a packed size past the entry, an unpacked size that is negative, above
// kMaxZlbUnpackedSize or more than deflate can make of the packed bytes, or a stream that does not
// inflate to exactly the unpacked size (its buffer grows only as the stream yields). The
// decompressor is only asked to exist: the unpacking keeps no state between calls.
bool UnpackZlb(const uint8_t* entry, int32_t size, IDecompressor* decompressor, common::CInterfacePtr<IMemory>& out);

}  // namespace plovengine
