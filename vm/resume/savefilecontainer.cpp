/*
 * Puts data behind an eight-byte header as one zlib stream and takes it out again. Save is Pack
 * followed by a write through the save-data service, and Load is a bounded read followed by
 * Unpack; Pack and Unpack touch no file. Init has to run first, since both refuse while their
 * codec is null. An output vector is changed only on success.
 */
#include "vm/resume/savefilecontainer.h"

#include <cstring>
#include <string>

#include "foundation/common/trace.h"

namespace vormelvm {

bool CSaveFileContainer::Init() {
    m_decompressor.Reset();
    m_compressor.Reset();
    m_decompressor = wembly::CreateZlibDecompressor();
    if (m_decompressor.IsNull()) return false;
    m_compressor = wembly::CreateZlibCompressor(wembly::kZlibModeFast);
    // If only this step fails, the decompressor stays, so Load can still work while Pack and Save
    // refuse.
    return !m_compressor.IsNull();
}

bool CSaveFileContainer::Unpack(const uint8_t* file, size_t size, std::vector<uint8_t>& out) {
    IDecompressor* decompressor = m_decompressor.Get();
    // The size check covers the header bytes read below and keeps the subtraction for `packed`
    // from wrapping around.
    if (!decompressor || !file || size < kHeaderSize) return false;
    if (file[0] != 'G' || file[1] != 'D' || file[2] != kMajor || file[3] != kMinor) return false;
    const uint32_t unpacked =
        uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    const size_t packed = size - kHeaderSize;
    if (packed == 0 || packed > UINT32_MAX) return false;  // 8 bytes or fewer
    // Ten packed bytes may claim at most 10 * 1040 = 10400 bytes. The product is taken in 64 bits
    // because it passes 32 bits from about 4 MB of packed data.
    if (unpacked > static_cast<uint64_t>(packed) * kMaxInflateRatio || unpacked > kMaxUnpackedBytes) return false;
    if (unpacked == 0) {
        // A zero-byte destination has no address of its own; zlib still checks the stream.
        uint8_t dummy = 0;
        if (!decompressor->Decompress(&dummy, 0, file + kHeaderSize, static_cast<uint32_t>(packed))) return false;
        out.clear();
        return true;
    }
    // The buffer grows as the stream yields, so a forged size costs what the stream holds.
    std::vector<uint8_t> data;
    if (!wembly::InflateGrowing(data, unpacked, file + kHeaderSize, packed)) return false;
    out = std::move(data);
    return true;
}

bool CSaveFileContainer::Pack(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& file) {
    ICompressor* compressor = m_compressor.Get();
    // What Unpack would refuse is not written.
    if (!compressor || (!bytes && size) || size > kMaxUnpackedBytes) return false;
    // Gives the compressor a valid address when empty data comes with a null pointer.
    static const uint8_t kNothing = 0;
    IMemory* packed = compressor->Compress(bytes ? bytes : &kNothing, size);
    if (!packed) return false;
    const int32_t n = packed->GetSize();
    const uint8_t* p = packed->GetData();
    // A failure is kept in `ok` rather than returned at once, so that Release below runs on either
    // path; the copy from `p` has to come before it.
    bool ok = n > 0 && p;
    if (ok) {
        file.assign(kHeaderSize + static_cast<size_t>(n), 0);
        file[0] = 'G';
        file[1] = 'D';
        file[2] = kMajor;
        file[3] = kMinor;
        // The unpacked size goes in lowest byte first, as Unpack reads it: 10000 (0x2710) becomes
        // 10 27 00 00 in hex.
        for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
        std::memcpy(file.data() + kHeaderSize, p, static_cast<size_t>(n));
    }
    packed->Release();
    return ok;
}

bool CSaveFileContainer::Load(const std::string& fileName, std::vector<uint8_t>& out) {
    ISaveData* saveData = m_saveData.Get();
    if (m_decompressor.IsNull() || !saveData) return false;
    std::vector<uint8_t> file;
    if (!saveData->LoadAtMost(fileName, file, kMaxFileBytes)) return false;
    return Unpack(file.data(), file.size(), out);
}

bool CSaveFileContainer::Save(const std::string& fileName, const uint8_t* bytes, uint32_t size) {
    ISaveData* saveData = m_saveData.Get();
    if (!saveData) return false;
    std::vector<uint8_t> file;
    // Packing finishes before the service is called, so a refusal here leaves a file already under
    // that name untouched.
    if (!Pack(bytes, size, file)) {
        common::TraceOutputLine("save container " + fileName + " not written: " +
                                (size > kMaxUnpackedBytes ? std::to_string(size) + " bytes are more than the " +
                                                                std::to_string(kMaxUnpackedBytes) + " it may hold"
                                                          : std::string("its data could not be packed")));
        return false;
    }
    return saveData->Save(fileName, file);
}

}  // namespace vormelvm
