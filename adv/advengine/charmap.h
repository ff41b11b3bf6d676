// The character table of one scenario function: every text of the function is held as a list of
// indices into it. The coding and the stream layout are the shared character-index ones
// (archive/charindex.h); this class owns a table and a reverse index beside it, so encoding
// never searches the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/charindex.h"
#include "foundation/fileimage/fileimage.h"

namespace advengine {

using CharIndexList = std::vector<int32_t>;

class CCharMap {
public:
    CCharMap() { m_index.fill(-1); }
    virtual ~CCharMap() = default;

    // The index list of a cp932 byte string, with the codes of charindex::Encode: a byte's first
    // position in the table; a byte the table lacks is appended when adding is allowed, else
    // skipped.
    CharIndexList Encode(const std::string& text, bool allowAdd);
    // Encode without adding: what lookups by name use.
    CharIndexList EncodeExisting(const std::string& text) const;
    // Codes outside the table are skipped.
    std::string Decode(const CharIndexList& list) const { return charindex::Decode(m_table, list); }

    // Replaces the table with one read from the stream; false when the stream ends early (the
    // entries read so far stay). The cache (optional) holds filler runs by length.
    bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache = nullptr);
    void Write(fileimage::CFileImageBitMaker& maker) const { charindex::WriteCharTable(maker, m_table); }
    void Clear();

    const std::vector<char>& GetTable() const { return m_table; }

private:
    void RebuildIndex();

    std::vector<char> m_table;  // scrambled bytes; the position is the code
    // Scrambled byte → its first position in the table, -1 when absent.
    std::array<int32_t, 256> m_index;
};

// A list in the stream layout of character index lists; the cache (optional) saves working out
// the filler runs of lists of the same length again.
bool ReadCharIndexList(fileimage::CFileImageBitAnalyser& reader, CharIndexList& list,
                       charindex::CFillerRunCache* cache = nullptr);
void WriteCharIndexList(fileimage::CFileImageBitMaker& maker, const CharIndexList& list);

}  // namespace advengine
