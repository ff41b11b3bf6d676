/*
 * Keeps the columns of one table with names and defaults masked in memory, masking on each set and
 * unmasking on each get. The list owns the columns in order and also maps each masked name to its
 * position, so the two structures have to change together. Names are looked up and compared in
 * masked form, since equal texts mask to equal bytes.
 */
#include "exfile/exformat.h"

#include "exfile/exmask.h"

namespace exfile {

std::string MaskString(std::string_view text) {
    std::string out(text);
    // Integer division drops the remainder: 10 bytes give 10 / 4 * 4 = 8, so bytes 8 and 9 stay as
    // they are, and a text under 4 bytes is unchanged.
    const std::size_t whole = out.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; ++i) out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ kMaskByte);
    return out;
}

CFormatData::CFormatData(const std::string& name)
    : m_name(MaskString(name)), m_intDefault(MaskInt(0)), m_floatDefault(MaskFloat(0.0f)) {}

std::string CFormatData::GetName() const { return MaskString(m_name); }
int32_t CFormatData::GetIntDefault() const { return MaskInt(m_intDefault); }
void CFormatData::SetIntDefault(int32_t value) { m_intDefault = MaskInt(value); }
float CFormatData::GetFloatDefault() const { return MaskFloat(m_floatDefault); }
void CFormatData::SetFloatDefault(float value) { m_floatDefault = MaskFloat(value); }
std::string CFormatData::GetDefaultString() const { return MaskString(m_stringDefault); }
void CFormatData::SetDefaultString(const std::string& value) { m_stringDefault = MaskString(value); }
std::string CFormatData::GetVariableName() const { return MaskString(m_variableName); }
void CFormatData::SetVariableName(const std::string& name) { m_variableName = MaskString(name); }

CFormatData* CFormatDataList::Add(const std::string& name) {
    auto column = std::make_unique<CFormatData>(name);
    // GetCount() is the position the new column is about to take, so index and vector agree. If
    // the name is already there, nothing is inserted, the fresh column is dropped and the existing
    // one comes back with its settings untouched.
    const auto [at, fresh] = m_index.try_emplace(column->m_name, GetCount());
    if (!fresh) return m_columns[static_cast<std::size_t>(at->second)].get();
    try {
        m_columns.push_back(std::move(column));
    } catch (...) {
        // Without this a failed append would leave the name pointing past the end of the columns.
        m_index.erase(at);
        throw;
    }
    return m_columns.back().get();
}

bool CFormatDataList::Contains(const std::string& name) const { return IndexOf(name) >= 0; }

bool CFormatDataList::HasKey() const {
    for (const auto& c : m_columns)
        if (c->key) return true;
    return false;
}

int32_t CFormatDataList::IndexOf(const std::string& name) const {
    const auto found = m_index.find(MaskString(name));
    return found == m_index.end() ? -1 : found->second;
}

CFormatData* CFormatDataList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_columns[static_cast<std::size_t>(index)].get();
}

bool CFormatDataList::Equals(const CFormatDataList& other) const {
    if (m_columns.size() != other.m_columns.size()) return false;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const CFormatData& a = *m_columns[i];
        const CFormatData& b = *other.m_columns[i];
        if (a.hasDefault != b.hasDefault || a.key != b.key || a.type != b.type) return false;
        if (a.m_name != b.m_name || a.GetIntDefault() != b.GetIntDefault()) return false;
        // Compared unmasked, as floats: 0.0 equals -0.0, and a NaN default makes a list differ
        // even from itself.
        if (a.GetFloatDefault() != b.GetFloatDefault()) return false;
        if (a.m_stringDefault != b.m_stringDefault) return false;
    }
    return true;
}

}  // namespace exfile
