// String pages: one cp932 text per page; every script string value is the number of such a page.
// Character access steps over two-byte Shift-JIS characters whole.
#pragma once

#include <cstdint>

#include "foundation/common/values.h"
#include "vm/pages/page.h"

namespace vormelvm {

// The data is the text followed by a NUL; bytes after the first NUL are ignored. A page handed
// out by the heap has at least one byte; a page with data size 0 has no text.
class CStringPage final : public CPage, public IString {
public:
    CStringPage() : CPage(kPageString) {}

    // IString
    // The text, or null when the page has no data.
    const char* GetString() override { return GetText(); }
    // SetText; a failed allocation is shown to the player and keeps the old text. Null sets "".
    void SetString(const char* text) override;

    const char* GetText();
    // Grows the data to exactly length + 1 when it is smaller (never shrinks it), then copies the
    // text and its NUL to the start. False, changing nothing, when the growth fails.
    bool SetText(const char* text);
    // The data becomes exactly the text and its NUL (unchanged when the allocation fails).
    bool InitText(const char* text);
    // The data becomes one NUL byte.
    bool MakeEmpty();
    // The code of character n (a lead byte times 256 plus the trail byte for a two-byte one); 0
    // when the text ends first. A negative n reads the first character.
    int32_t GetChar(int32_t n);
    // Replaces character n by the low 16 bits of code (one byte when below 256), moving the rest
    // of the text when the byte length differs. Past the end nothing changes and the result is
    // true; false only when the data cannot grow.
    bool SetChar(int32_t n, int32_t code);

    // CPage
    bool Clear() override;
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    // Text length + 1, or 0 without data.
    int32_t GetDataSize() const override;

private:
    // The text must end inside the data even after the debugging tools' memory view resized it.
    void EnsureTerminated();
    // Byte offset of character n (the NUL's offset when the text ends first).
    uint32_t CharOffset(int32_t n) const;
};

}  // namespace vormelvm
