#include "movie/decoder.h"

#include <cstring>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/trace.h"

namespace ovek {

namespace {

enum class EChunk { kI, kP, kB, kOther };

EChunk ChunkKind(const uint8_t tag[4]) {
    if (std::memcmp(tag, "IPIC", 4) == 0) return EChunk::kI;
    if (std::memcmp(tag, "PPIC", 4) == 0) return EChunk::kP;
    if (std::memcmp(tag, "BPIC", 4) == 0) return EChunk::kB;
    return EChunk::kOther;
}

// The bytes left after the position.
uint32_t Left(const filesystem::CFile& f) { return f.GetSize() - f.GetPosition(); }

}  // namespace

COvekDecoder::COvekDecoder() { m_pictures.SetHeader(&m_header); }

COvekDecoder::~COvekDecoder() { Close(); }

void COvekDecoder::Close() { m_file.Close(); }

bool COvekDecoder::Open(const std::string& path) {
    m_file.Close();
    m_header = SOvekHeader();
    m_sound.clear();
    m_pictures.Reset();
    m_seek.store(0);
    m_skipState = 0;
    m_closeRequested.store(false);
    if (!m_file.Open(path)) return false;
    bool read = false;
    try {
        read = ReadHead();
    } catch (const std::bad_alloc&) {
        // A head too large for memory is refused like a damaged one.
        read = false;
    }
    if (!read) {
        m_file.Close();
        m_header = SOvekHeader();
        m_sound.clear();
        m_pictures.Reset();
        return false;
    }
    m_pictures.Reset();
    m_seek.store(0);
    m_skipState = 0;
    return true;
}

bool COvekDecoder::ReadHead() {
    uint8_t magic[4];
    uint32_t headerSize = 0;
    if (!m_file.Read(magic, 4) || std::memcmp(magic, "OVEK", 4) != 0 || !m_file.ReadInt(headerSize)) return false;
    // Sizes are checked against the file before anything is allocated for them.
    if (headerSize > Left(m_file)) return false;
    std::vector<uint8_t> block(headerSize);
    if (!m_file.Read(block.data(), headerSize)) return false;
    // Refused before the index is built: every entry costs a node of the ordered index.
    if (headerSize >= 144) {
        const uint32_t entries =
            block[140] | uint32_t{block[141]} << 8 | uint32_t{block[142]} << 16 | uint32_t{block[143]} << 24;
        if (entries > static_cast<uint32_t>(formatconst::kOvekMaxIndexEntries)) {
            common::TraceOutput(common::FormatString(
                common::Cp932("OVEK 索引が%d項目を超えるファイルはサポートしていません【count=%u】\n"),
                formatconst::kOvekMaxIndexEntries, entries));
            return false;
        }
    }
    SOvekHeader header;
    if (!header.Read(block.data(), headerSize)) return false;
    if (header.version != 3 && header.version != 5) {
        common::TraceOutput(common::FormatString(
            common::Cp932("OVEK バージョン3, 5 以外のファイルはサポートしていません【version=%d】\n"),
            static_cast<int32_t>(header.version)));
        return false;
    }
    constexpr auto kMaxSide = static_cast<uint32_t>(formatconst::kOvekMaxSide);
    if (header.width > kMaxSide || header.height > kMaxSide) {
        common::TraceOutput(common::FormatString(
            common::Cp932("OVEK 幅と高さが%dを超えるファイルはサポートしていません【width=%d, height=%d】\n"),
            formatconst::kOvekMaxSide, static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)));
        return false;
    }
    // Refused before any picture buffer grows to it.
    const uint64_t pixels = static_cast<uint64_t>((header.width + 15u) & ~15u) * ((header.height + 15u) & ~15u);
    if (pixels > static_cast<uint64_t>(formatconst::kOvekMaxPixels)) {
        common::TraceOutput(common::FormatString(
            common::Cp932("OVEK 画素数が%dを超えるファイルはサポートしていません【width=%d, height=%d】\n"),
            formatconst::kOvekMaxPixels, static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)));
        return false;
    }
    m_header = std::move(header);

    uint8_t tag[4];
    uint32_t size = 0;
    if (!m_file.Read(tag, 4)) return false;
    if (std::memcmp(tag, "TMNL", 4) == 0) {
        if (!m_file.ReadInt(size) || size > Left(m_file)) return false;
        // Seek refuses the very end; nothing could follow there anyway.
        if (size == Left(m_file) || !m_file.Seek(m_file.GetPosition() + size)) return false;
        if (!m_file.Read(tag, 4)) return false;
    }
    if (std::memcmp(tag, "SOND", 4) != 0 || !m_file.ReadInt(size) || size > Left(m_file)) return false;
    m_sound.resize(size);
    return size == 0 || m_file.Read(m_sound.data(), size);
}

void COvekDecoder::ApplySeek() {
    if (const uint32_t seek = m_seek.exchange(0); seek != 0) {
        if (seek < m_file.GetSize()) m_file.Seek(seek);
        m_pictures.DropReferences();
        m_skipState = 2;
    }
}

bool COvekDecoder::DecodeNextPicture(CPicture& picture, int32_t& timeStamp, uint32_t* chunks) {
    if (m_closeRequested.load() || !m_file.IsOpen()) return false;
    ApplySeek();
    uint8_t tag[4];
    uint32_t size = 0;
    EChunk kind;
    for (;;) {
        if (m_closeRequested.load() || m_interrupted.load()) return false;
        if (chunks) {
            if (*chunks == 0) return false;
            --*chunks;
        }
        if (!m_file.Read(tag, 4) || !m_file.ReadInt(size)) return false;
        kind = ChunkKind(tag);
        if (kind == EChunk::kOther || size > Left(m_file)) return false;
        const bool skip = (m_skipState == 2 && kind != EChunk::kI) || (m_skipState == 1 && kind == EChunk::kB);
        if (!skip) break;
        // A skipped chunk that ends the file ends decoding.
        if (size == Left(m_file) || !m_file.Seek(m_file.GetPosition() + size)) return false;
    }
    try {
        m_data.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size > 0 && !m_file.Read(m_data.data(), size)) return false;
    switch (kind) {
    case EChunk::kI: m_pictures.DecodeIPicture(picture, timeStamp, m_data.data(), size); break;
    case EChunk::kP: m_pictures.DecodePPicture(picture, timeStamp, m_data.data(), size); break;
    default: m_pictures.DecodeBPicture(picture, timeStamp, m_data.data(), size); break;
    }
    if (m_skipState != 0) {
        picture.displayReady.store(true);
        --m_skipState;
    }
    return true;
}

}  // namespace ovek
