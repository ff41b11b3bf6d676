// String pages: one cp932 text per page; every script string value is the number of such a page.
// Character access steps over two-byte Shift-JIS characters whole.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/common/values.h"
#include "vm/pages/page.h"

namespace vormelvm {

// The longest text a string page holds, in bytes without its NUL: every way a page's text is
// set, joined, changed or loaded refuses a longer one, and the instructions and libraries that
// build a text from a count the script gives refuse beyond it before they build anything, with
// the one report of vm/bounds.h.
inline constexpr uint32_t kMaxStringBytes = 64u << 20;

// The data is the text followed by a NUL; bytes after the first NUL are ignored. A page handed
// out by the heap has at least one byte; a page with data size 0 has no text.
class CStringPage final : public CPage, public IString {
public:
    CStringPage() : CPage(kPageString) {}

    // IString
    // The text, or null when the page has no data.
    const char* GetString() override { return GetText(); }
    // SetText; a failure keeps the old text and is reported: a text longer than a page holds as
    // the running call's refusal (vm/bounds.h), a failed allocation to the player. Null sets "".
    void SetString(const char* text) override;

    const char* GetText();
    // Grows the data to exactly length + 1 when it is smaller (never shrinks it), then copies the
    // text and its NUL to the start. False, changing nothing, when the growth fails.
    bool SetText(const char* text);
    // The data becomes exactly the text and its NUL (unchanged when the allocation fails).
    bool InitText(const char* text);
    // The instruction loop's forms of SetText, for when the block is big enough already (then
    // they cannot fail). AppendText: SetText(own text + other's text), with nothing changed when
    // the other's text is empty; CopyText: SetText(other's text, or "" without data). Both leave
    // every byte as SetText does and say false, having changed nothing but the terminations
    // GetText makes, when the block would have to grow (SetText may then fail).
    bool AppendText(CStringPage& other) {
        if (!other.m_data.size) return true;
        const uint64_t tailLength = other.TerminatedLength();
        if (!tailLength) return true;
        const uint64_t ownLength = m_data.size ? TerminatedLength() : 0;
        const uint64_t needed = ownLength + tailLength + 1;
        if (!FitsWithoutGrowing(needed)) return false;
        if (m_data.size < needed) m_data.size = static_cast<uint32_t>(needed);
        std::memcpy(m_data.buffer + ownLength, other.m_data.buffer, tailLength + 1);
        return true;
    }
    bool CopyText(CStringPage& other) {
        const uint8_t* text = reinterpret_cast<const uint8_t*>("");
        uint64_t length = 0;
        if (other.m_data.size) {
            length = other.TerminatedLength();
            text = other.m_data.buffer;
        }
        if (!FitsWithoutGrowing(length + 1)) return false;
        if (m_data.size) TerminatedLength();
        if (m_data.size < length + 1) m_data.size = static_cast<uint32_t>(length + 1);
        std::memmove(m_data.buffer, text, length + 1);
        return true;
    }
    // SetText(own text + other's text) in place, the other page's text read where it is (it may
    // be this page): false, changing nothing but the terminations GetText makes, when the joined
    // text would be longer than kMaxStringBytes (JoinedLength tells) or the block cannot grow.
    bool JoinText(CStringPage& other);
    // The length of own text + other's text.
    uint64_t JoinedLength(CStringPage& other) {
        return uint64_t{m_data.size ? TerminatedLength() : 0} + (other.m_data.size ? other.TerminatedLength() : 0);
    }
    // The data becomes one NUL byte.
    bool MakeEmpty();
    // The code of character n (a lead byte times 256 plus the trail byte for a two-byte one); 0
    // when the text ends first. A negative n reads the first character.
    int32_t GetChar(int32_t n);
    // Replaces character n by the low 16 bits of code (one byte when below 256), moving the rest
    // of the text when the byte length differs. Past the end nothing changes and the result is
    // true; false only when the data cannot grow.
    bool SetChar(int32_t n, int32_t code);

    // CPage. A page back in the pool keeps a block of at most kMaxPooledBlockBytes: the pool
    // holds blocks for the short strings made next, not the memory of a long text that went.
    bool Clear() override;
    void ResetForReuse() override {
        CPage::ResetForReuse();
        if (m_data.capacity > kMaxPooledBlockBytes) m_data = memory::CFastMemory();
    }
    static constexpr uint32_t kMaxPooledBlockBytes = 1u << 20;
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    // Text length + 1, or 0 without data.
    int32_t GetDataSize() const override;

private:
    // The text must end inside the data even after the debugging tools' memory view resized it.
    void EnsureTerminated();
    // EnsureTerminated and then the text's length, for data that is not empty (one scan).
    uint32_t TerminatedLength() {
        uint8_t* p = m_data.buffer;
        const uint32_t n = m_data.size;
        if (n <= 16) {
            for (uint32_t i = 0; i < n; ++i)
                if (!p[i]) return i;
        } else if (const void* nul = std::memchr(p, 0, n)) {
            return static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p);
        }
        p[n - 1] = 0;
        return n - 1;
    }
    // SetText of a text of needed - 1 bytes would neither grow the block nor refuse the text.
    bool FitsWithoutGrowing(uint64_t needed) const {
        return needed <= uint64_t{kMaxStringBytes} + 1 && (m_data.size >= needed || needed < m_data.capacity);
    }
    // Byte offset of character n (the NUL's offset when the text ends first).
    uint32_t CharOffset(int32_t n) const;
    // The data's size becomes n (a text of n - 1 bytes), the block growing as blocks do but never
    // past what the longest text needs: a text doubled up to the bound takes its own size, not
    // twice that.
    bool ResizeData(uint32_t n) { return m_data.ResizeWithin(n, kMaxStringBytes + 1); }
    // The same for a text set whole: past the pool's block size, a block that grows takes just
    // the text, since a long text set again is copied whole anyway.
    bool ResizeForText(uint32_t n) {
        return m_data.ResizeWithin(n, n > kMaxPooledBlockBytes ? n : kMaxStringBytes + 1);
    }
};

}  // namespace vormelvm
