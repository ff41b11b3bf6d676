#include "vm/pages/stringpage.h"

#include <cstddef>
#include <cstring>

#include "foundation/common/sjis.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/bounds.h"
#include "vm/pages/imagestream.h"

namespace vormelvm {

namespace {

// "CStringPage::Set()\nallocMemoryエラー" in cp932.
constexpr const char kSetAllocError[] =
    "CStringPage::Set()\x0A"
    "allocMemory\x83G\x83\x89\x81[";

// Length of a C string that a page may hold.
bool TextLength(const char* text, uint32_t& length) {
    const size_t n = std::strlen(text);
    if (n > kMaxStringBytes) return false;
    length = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

void CStringPage::SetString(const char* text) {
    if (!text) text = "";
    if (SetText(text)) return;
    const size_t length = std::strlen(text);
    if (length > kMaxStringBytes)
        ReportStringTooLong(static_cast<int64_t>(length));
    else
        usernotice::Error(kSetAllocError);
}

void CStringPage::EnsureTerminated() {
    if (m_data.size && !std::memchr(m_data.buffer, 0, m_data.size)) m_data.buffer[m_data.size - 1] = 0;
}

const char* CStringPage::GetText() {
    if (!m_data.size) return nullptr;
    EnsureTerminated();
    return reinterpret_cast<const char*>(m_data.buffer);
}

bool CStringPage::SetText(const char* text) {
    if (!text) return false;
    EnsureTerminated();
    uint32_t length = 0;
    if (!TextLength(text, length)) return false;
    // A text inside our own data ends inside it, so no growth (and no move of the block) can
    // happen while it is being read.
    if (m_data.size < length + 1 && !ResizeForText(length + 1)) return false;
    std::memmove(m_data.buffer, text, length + 1);
    return true;
}

bool CStringPage::InitText(const char* text) {
    if (!text) return false;
    EnsureTerminated();
    uint32_t length = 0;
    if (!TextLength(text, length)) return false;
    if (length + 1 > m_data.size) {
        if (!ResizeForText(length + 1)) return false;
    } else {
        m_data.size = length + 1;  // shrinking keeps the block, so an own text stays valid
    }
    std::memmove(m_data.buffer, text, length + 1);
    return true;
}

bool CStringPage::JoinText(CStringPage& other) {
    const uint32_t tail = other.m_data.size ? other.TerminatedLength() : 0;
    if (!tail) return true;
    const uint32_t own = m_data.size ? TerminatedLength() : 0;
    const uint64_t needed = uint64_t{own} + tail + 1;
    if (needed > uint64_t{kMaxStringBytes} + 1) return false;
    if (m_data.size < needed && !ResizeData(static_cast<uint32_t>(needed))) return false;
    // Joined with itself the text is read from the block it grew into: the copy's source ends
    // where its destination begins.
    const uint8_t* from = &other == this ? m_data.buffer : other.m_data.buffer;
    std::memcpy(m_data.buffer + own, from, tail);
    m_data.buffer[own + tail] = 0;
    return true;
}

bool CStringPage::MakeEmpty() {
    if (!ResizeData(1)) return false;
    m_data.buffer[0] = 0;
    return true;
}

uint32_t CStringPage::CharOffset(int32_t n) const {
    const uint8_t* p = m_data.buffer;
    uint32_t at = 0;
    for (int32_t i = 0; i < n && p[at]; ++i) {
        // A lead byte just before the NUL is a character of its own.
        at += common::IsSJISLeadByte(p[at]) && p[at + 1] ? 2 : 1;
    }
    return at;
}

int32_t CStringPage::GetChar(int32_t n) {
    if (!m_data.size) return 0;
    EnsureTerminated();
    const uint8_t* p = m_data.buffer + CharOffset(n);
    if (!p[0]) return 0;
    if (common::IsSJISLeadByte(p[0]) && p[1]) return p[0] * 256 + p[1];
    return p[0];
}

bool CStringPage::SetChar(int32_t n, int32_t code) {
    if (!m_data.size) return true;
    EnsureTerminated();
    const uint32_t at = CharOffset(n);
    uint8_t* p = m_data.buffer;
    if (!p[at]) return true;
    const uint32_t c = static_cast<uint32_t>(code) & 0xFFFF;
    const bool newIsDouble = c >= 256;
    const uint8_t high = static_cast<uint8_t>(c >> 8);
    const uint8_t low = static_cast<uint8_t>(c);
    const bool oldIsDouble = common::IsSJISLeadByte(p[at]) && p[at + 1];
    // Offset of the text's NUL.
    const uint32_t end = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(p)));
    if (oldIsDouble) {
        if (newIsDouble) {
            p[at] = high;
            p[at + 1] = low;
        } else {
            p[at] = low;
            // The rest of the text, NUL included, moves down over the trail byte.
            std::memmove(p + at + 1, p + at + 2, end - (at + 2) + 1);
        }
        return true;
    }
    if (!newIsDouble) {
        p[at] = low;
        return true;
    }
    if (end + 1 > kMaxStringBytes) return false;
    if (!ResizeData(m_data.size + 1)) return false;
    p = m_data.buffer;
    std::memmove(p + at + 2, p + at + 1, end - (at + 1) + 1);
    p[at] = high;
    p[at + 1] = low;
    return true;
}

bool CStringPage::Clear() {
    m_data.size = 0;
    return true;
}

bool CStringPage::Load(CImageStream& reader) {
    if (!LoadRefCount(reader) || !LoadSizedData(reader)) return false;
    // Data without a NUL would leave the text unterminated.
    const void* nul = m_data.size ? std::memchr(m_data.buffer, 0, m_data.size) : nullptr;
    if (m_data.size && !nul) return false;
    return !nul || static_cast<const uint8_t*>(nul) - m_data.buffer <= static_cast<std::ptrdiff_t>(kMaxStringBytes);
}

bool CStringPage::Save(CImageStream& writer) { return SaveHeader(writer) && SaveSizedData(writer); }

int32_t CStringPage::GetDataSize() const {
    if (!m_data.size) return 0;
    const void* nul = std::memchr(m_data.buffer, 0, m_data.size);
    return nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - m_data.buffer) + 1
               : static_cast<int32_t>(m_data.size);
}

}  // namespace vormelvm
