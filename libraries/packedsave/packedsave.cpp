/*
 * Wraps a block of bytes in a tagged, compressed image and takes it out again. Pack writes the
 * header fields in the order Unpack reads them, so the two must change together. Both build their
 * output in a local vector and move it to the caller's only on success, so a refused call leaves
 * the old contents alone.
 */
#include "libraries/packedsave/packedsave.h"

#include <limits>
#include <utility>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/memory.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace packedsave {
namespace {

// Deflate's best case is about 1032:1; the margin covers the stream's header and trailer.
constexpr uint64_t kMaxExpansion = 1040;
constexpr uint64_t kExpansionSlack = 64;

}  // namespace

EUnpack Unpack(const uint8_t* image, size_t size, const char* tag, std::vector<uint8_t>& data) {
    fileimage::CFileImageAnalyser reader(image, size);
    std::string readTag;
    int32_t version = -1;
    uint32_t unpackedSize = 0, packedSize = 0;
    if (!reader.ReadString(readTag) || readTag != tag) return EUnpack::kRefused;
    if (!reader.ReadInt32(version) || version != 0) return EUnpack::kRefused;
    if (!reader.ReadUInt32(unpackedSize) || !reader.ReadUInt32(packedSize)) return EUnpack::kRefused;
    // Tested before the size limits, so one zero size is enough for kNoData, whatever the other
    // field says.
    if (unpackedSize == 0 || packedSize == 0) return EUnpack::kNoData;
    if (packedSize > reader.GetRemaining()) return EUnpack::kRefused;
    // Multiplied in 64 bits, so a large packed size cannot wrap: 10 packed bytes allow at most 10
    // * 1040 + 64 = 10464.
    if (unpackedSize > static_cast<uint64_t>(packedSize) * kMaxExpansion + kExpansionSlack) return EUnpack::kRefused;
    if (unpackedSize > kMaxUnpackedBytes) return EUnpack::kRefused;
    std::vector<uint8_t> out;
    if (!wembly::InflateGrowing(out, unpackedSize, reader.GetCursor(), packedSize)) return EUnpack::kRefused;
    data = std::move(out);
    return EUnpack::kData;
}

bool Pack(const char* tag, const std::vector<uint8_t>& data, std::vector<uint8_t>& image) {
    // What is written must read back: no file states more than a reader takes.
    if (data.size() > kMaxUnpackedBytes) return false;
    common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    if (!compressor.IsValid()) return false;
    common::CInterfacePtr<IMemory> packed(compressor->Compress(data.data(), static_cast<uint32_t>(data.size())));
    // The size is signed; a negative one must not reach the header or the byte copy.
    if (!packed.IsValid() || packed->GetSize() < 0) return false;
    fileimage::CFileImageMaker maker;
    maker.WriteString(tag);
    maker.WriteInt32(0);
    maker.WriteInt32(static_cast<int32_t>(static_cast<uint32_t>(data.size())));
    maker.WriteInt32(packed->GetSize());
    maker.WriteBytes(packed->GetData(), packed->GetSize());
    std::vector<uint8_t> made = maker.TakeData();
    if (made.size() > kMaxFileBytes) return false;
    image = std::move(made);
    return true;
}

}  // namespace packedsave
