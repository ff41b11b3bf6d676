/*
 * Reads a file through one platform handle, keeping its size and position in 32 bits. Open takes
 * the size once, and Read checks the position plus the length against it, so the integer and
 * string readers built on Read fail at the end of the data instead of returning a part. Opening
 * again closes the earlier handle first, and the destructor closes whatever is left.
 */
#include "foundation/filesystem/filesystem.h"
#include "platform/files.h"

namespace filesystem {

namespace pf = platform::files;

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& path) {
    if (!Close()) return false;
    pf::Handle h = pf::OpenForRead(path);
    if (h == pf::kInvalidHandle) return false;
    uint64_t size = 0;
    // A size of 32 bits: 0xFFFFFFFF and beyond have none.
    if (!pf::GetSize(h, size) || size >= 0xFFFFFFFFu) {
        pf::Close(h);
        return false;
    }
    m_handle = h;
    m_size = static_cast<uint32_t>(size);
    m_position = 0;
    return true;
}

bool CFile::OpenInGameFolder(const std::string& name) { return Open(MakeFullPath(name)); }

bool CFile::Close() {
    if (m_handle < 0) return true;
    bool ok = pf::Close(m_handle);
    // The descriptor is gone either way; keeping it would close someone else's later.
    m_handle = -1;
    return ok;
}

bool CFile::Read(void* buffer, uint32_t n) {
    if (m_handle < 0) return false;
    // Summed in 64 bits: at position 0xFFFFFFF0 with n = 0x20 a 32-bit sum would wrap to 0x10 and
    // pass the test.
    if (static_cast<uint64_t>(m_position) + n > m_size) return false;
    if (!pf::Read(m_handle, buffer, n)) return false;
    m_position += n;
    return true;
}

bool CFile::ReadInt(uint32_t& value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
            static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool CFile::ReadInt(int32_t& value) {
    uint32_t v;
    if (!ReadInt(v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool CFile::ReadString(std::string& text) {
    // Collected aside so that text keeps its old value when no NUL comes; the position has still
    // moved past the bytes read.
    std::string out;
    for (;;) {
        char c;
        if (!Read(&c, 1)) return false;
        if (c == '\0') break;
        out += c;
    }
    text = std::move(out);
    return true;
}

bool CFile::ReadFixedString(std::string& text, uint32_t n) {
    std::string out;
    bool ended = false;
    for (uint32_t i = 0; i < n; ++i) {
        char c;
        if (!Read(&c, 1)) return false;
        // The bytes after the NUL are still read, so that the position ends n bytes on, at the
        // next field.
        if (c == '\0') ended = true;
        if (!ended) out += c;
    }
    text = std::move(out);
    return true;
}

bool CFile::Seek(uint32_t offset) {
    // An offset equal to the size is refused, so an empty file cannot be sought even to 0.
    if (m_handle < 0 || offset >= m_size) return false;
    if (!pf::Seek(m_handle, offset)) return false;
    m_position = offset;
    return true;
}

}  // namespace filesystem
