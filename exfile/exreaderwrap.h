// Stack wrappers over the EX read interfaces: they may wrap no reader at all, turn IString
// results into std::string, and give the default whenever there is nothing to read. They own
// nothing: tree, table and array readers belong to the EX reader that handed them out.
#pragma once

#include <cstdint>
#include <string>

#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"

namespace common {

class CEXTreeReader {
public:
    explicit CEXTreeReader(IEXTreeReader* reader = nullptr) : m_reader(reader) {}
    virtual ~CEXTreeReader() = default;

    int32_t GetInt(const std::string& key, int32_t defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    std::string GetTreeName(int32_t index) const;   // empty when there is none
    std::string GetValueName(int32_t index) const;  // empty when there is none
    IEXTreeReader* GetTree(const std::string& key) const;
    // The child sub-tree of exactly that name (as GetTreeName gives it), quotes and all.
    IEXTreeReader* GetChildTree(const std::string& name) const;
    // Null when missing.
    IEXArrayReader* GetArray(const std::string& key) const;
    // The number of child sub-trees; 0 without a reader.
    int32_t CountTrees() const;
    IEXTreeReader* Get() const { return m_reader; }

private:
    IEXTreeReader* m_reader;
};

class CEXArrayReader {
public:
    explicit CEXArrayReader(IEXArrayReader* reader = nullptr) : m_reader(reader) {}
    virtual ~CEXArrayReader() = default;

    int32_t GetSize() const;
    int32_t GetInt(int32_t index, int32_t defaultValue) const;
    float GetFloat(int32_t index, float defaultValue) const;
    std::string GetString(int32_t index, const std::string& defaultValue) const;
    IEXArrayReader* Get() const { return m_reader; }

private:
    IEXArrayReader* m_reader;
};

// Only carries the pointer; table readers call the wrapped interface through Get.
class CEXTableReader {
public:
    explicit CEXTableReader(IEXTableReader* reader = nullptr) : m_reader(reader) {}
    virtual ~CEXTableReader() = default;
    IEXTableReader* Get() const { return m_reader; }
    IEXTableReader* operator->() const { return m_reader; }

private:
    IEXTableReader* m_reader;
};

// Keyed reads of the root tree face of an EX reader kept in a locked pointer. The reader is
// held by a reference of its own for the length of the read, so a concurrent reset cannot free
// it underneath. An empty pointer gives 0, "", or null (GetEXReaderString ignores its default
// then).
int32_t GetEXReaderInt(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key);
std::string GetEXReaderString(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key,
                              const std::string& defaultValue);
IEXTreeReader* GetEXReaderTree(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key);
IEXArrayReader* GetEXReaderArray(const CInterfacePtr<IEXReader, 0>& reader, const std::string& key);

}  // namespace common
