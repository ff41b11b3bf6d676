/*
 * Translates bytes to table positions through a 256-entry reverse index, at one array read per
 * byte. Encode grows m_table and m_index together, while Read takes in a new table and derives the
 * index from it, since the stream carries no index.
 */
#include "adv/advengine/charmap.h"

#include "foundation/common/formatconstants.h"

namespace advengine {

CharIndexList CCharMap::Encode(const std::string& text, bool allowAdd) {
    CharIndexList out;
    out.reserve(text.size());
    for (char c : text) {
        const auto s = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ formatconst::kCharIndexScramble);
        // A reference, so the code assigned below lands in the index and the next equal byte finds
        // it. With an empty table, "aba" gives 0, 1, 0 and two table entries.
        int32_t& code = m_index[s];
        if (code < 0) {
            if (!allowAdd) continue;
            m_table.push_back(static_cast<char>(s));
            code = static_cast<int32_t>(m_table.size() - 1);
        }
        out.push_back(code);
    }
    return out;
}

CharIndexList CCharMap::EncodeExisting(const std::string& text) const {
    CharIndexList out;
    out.reserve(text.size());
    for (char c : text) {
        const int32_t code = m_index[static_cast<uint8_t>(static_cast<uint8_t>(c) ^ formatconst::kCharIndexScramble)];
        if (code >= 0) out.push_back(code);
    }
    return out;
}

bool CCharMap::Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) {
    const bool ok = charindex::ReadCharTable(reader, m_table, cache);
    // Runs after a failed read too, because the entries read so far stay in the table and the
    // index must match them.
    RebuildIndex();
    return ok;
}

void CCharMap::Clear() {
    m_table.clear();
    m_index.fill(-1);
}

void CCharMap::RebuildIndex() {
    m_index.fill(-1);
    for (size_t i = 0; i < m_table.size(); ++i) {
        int32_t& code = m_index[static_cast<uint8_t>(m_table[i])];
        // A table from a stream may repeat a byte; the first position must win, as the codes of
        // Encode are defined that way.
        if (code < 0) code = static_cast<int32_t>(i);
    }
}

bool ReadCharIndexList(fileimage::CFileImageBitAnalyser& reader, CharIndexList& list,
                       charindex::CFillerRunCache* cache) {
    return charindex::ReadCharIndexList(reader, list, cache);
}

void WriteCharIndexList(fileimage::CFileImageBitMaker& maker, const CharIndexList& list) {
    charindex::WriteCharIndexList(maker, list);
}

}  // namespace advengine
