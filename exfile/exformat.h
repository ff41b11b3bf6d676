// Column formats of EX tables: the typed columns of one table, shared by the model, the binary
// reader, the text parser and the writers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace exfile {

// One column. Name, defaults and source variable name are held masked; the accessors unmask.
class CFormatData {
public:
    explicit CFormatData(const std::string& name);
    virtual ~CFormatData() = default;

    std::string GetName() const;
    const std::string& GetMaskedName() const { return m_name; }

    int32_t GetIntDefault() const;
    void SetIntDefault(int32_t value);
    float GetFloatDefault() const;
    void SetFloatDefault(float value);
    std::string GetDefaultString() const;
    void SetDefaultString(const std::string& value);
    std::string GetVariableName() const;
    void SetVariableName(const std::string& name);

    bool hasDefault = false;
    bool key = false;
    int32_t type = 0;  // 0 none, 1 int, 2 float, 3 string

private:
    friend class CFormatDataList;
    std::string m_name;
    int32_t m_intDefault;
    float m_floatDefault;
    std::string m_stringDefault;
    std::string m_variableName;
};

class CFormatDataList {
public:
    CFormatDataList() = default;
    virtual ~CFormatDataList() = default;
    CFormatDataList(const CFormatDataList&) = delete;
    CFormatDataList& operator=(const CFormatDataList&) = delete;

    // The existing column of that name, or a new one appended.
    CFormatData* Add(const std::string& name);
    bool Contains(const std::string& name) const;
    bool HasKey() const;
    int32_t IndexOf(const std::string& name) const;  // -1 when absent; one hash look-up
    CFormatData* GetAt(int32_t index) const;         // null outside 0 .. count-1
    int32_t GetCount() const { return static_cast<int32_t>(m_columns.size()); }
    // Same columns in order; source variable names are not compared.
    bool Equals(const CFormatDataList& other) const;

private:
    std::vector<std::unique_ptr<CFormatData>> m_columns;
    // Masked name -> index: a table of many columns is read in time linear in their number.
    std::unordered_map<std::string, int32_t> m_index;
};

}  // namespace exfile
