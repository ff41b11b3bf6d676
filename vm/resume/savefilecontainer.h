// The "GD" container in which script-global save files and resume images lie in the save folder:
// "GD", format major 1, minor 1, the unpacked size (uint32), then one zlib stream of the data.
// Files go through the machine's save-data service, which replaces a file whole (written beside
// it, then renamed over it), so a failed save never leaves half a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"
#include "libraries/savedata/savedata.h"

namespace vormelvm {

class CSaveFileContainer {
public:
    static constexpr uint8_t kMajor = 1;
    static constexpr uint8_t kMinor = 1;
    static constexpr uint32_t kHeaderSize = 8;
    // zlib cannot pack better than about 1032:1; a header claiming more than this many bytes per
    // packed byte is forged, and is refused before its buffer is made.
    static constexpr uint64_t kMaxInflateRatio = 1040;
    // The largest unpacked size a container may hold (a resume image of a whole heap is a few
    // megabytes): a larger one is neither read nor written.
    static constexpr uint32_t kMaxUnpackedBytes = uint32_t{128} << 20;
    // The largest file Pack can make (zlib's worst case for kMaxUnpackedBytes, with room to
    // spare): a larger file is refused before it is read.
    static constexpr uint32_t kMaxFileBytes = kHeaderSize + kMaxUnpackedBytes + (kMaxUnpackedBytes >> 10) + 64;

    explicit CSaveFileContainer(const common::CInterfacePtr<ISaveData>& saveData) : m_saveData(saveData) {}
    CSaveFileContainer(const CSaveFileContainer&) = delete;
    CSaveFileContainer& operator=(const CSaveFileContainer&) = delete;

    // Drops both codecs and takes a new decompressor, then a fast (level 1) compressor. True when
    // both exist; without a decompressor no compressor is made.
    bool Init();
    // Reads the file and unpacks it into `out`. False without a decompressor, when the file cannot
    // be read, is larger than kMaxFileBytes, is 8 bytes or shorter, does not start with "GD" 1 1, claims an unpacked size its
    // packed bytes cannot hold or above kMaxUnpackedBytes, or does not unpack to exactly that
    // size.
    bool Load(const std::string& fileName, std::vector<uint8_t>& out);
    // Packs the bytes and writes the container through the save-data service; false for more
    // than kMaxUnpackedBytes.
    bool Save(const std::string& fileName, const uint8_t* bytes, uint32_t size);

    // Unpacks container bytes already in memory (Load without the file).
    bool Unpack(const uint8_t* file, size_t size, std::vector<uint8_t>& out);
    // The container bytes of the data (Save without the file); false without a compressor.
    bool Pack(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& file);

    ISaveData* GetSaveData() const { return m_saveData.Get(); }
    bool HasCodecs() const { return !m_decompressor.IsNull() && !m_compressor.IsNull(); }

private:
    common::CInterfacePtr<ISaveData> m_saveData;
    common::CInterfacePtr<IDecompressor> m_decompressor;
    common::CInterfacePtr<ICompressor> m_compressor;
};

}  // namespace vormelvm
