// Read interfaces of EX data: every engine reads its settings and tables through these, by key
// with a default. Texts are cp932. Reads never fail loudly: a miss gives 0, the default, false
// or null.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"

namespace vormelvm {
class IVMArray;  // the script's array object (virtual machine)
}
using vormelvm::IVMArray;
class IEXTableReader;
class IEXArrayReader;

// Type codes: the same numbers in memory, in the binary file and in what scripts see.
namespace exfile {
enum EXType : int32_t {
    kTypeNone = 0,
    kTypeInt = 1,
    kTypeFloat = 2,
    kTypeString = 3,
    kTypeTable = 4,
    kTypeArray = 5,
    kTypeTree = 6,
    kTypeValuelessNode = 7,  // only answered by IEXTreeReader::GetType, never stored
};
}  // namespace exfile

// Keyed reads of a definition set or of one tree node. Not counted: tree, table and array
// readers are borrowed from the IEXReader that owns them and die with its next (re)load.
class IEXTreeReader {
public:
    virtual int32_t GetType(const char* key) = 0;
    virtual bool Exists(const char* key) = 0;
    virtual int32_t GetInt(const char* key, int32_t defaultValue) = 0;
    virtual float GetFloat(const char* key, float defaultValue) = 0;
    // Does nothing when out is null.
    virtual void GetString(IString* out, const char* key, const char* defaultValue) = 0;
    virtual int32_t CountTrees() = 0;
    virtual int32_t CountValues() = 0;
    virtual bool GetTreeName(IString* out, int32_t index) = 0;
    virtual bool GetValueName(IString* out, int32_t index) = 0;
    virtual IEXTreeReader* GetTree(const char* key) = 0;
    virtual IEXTableReader* GetTable(const char* key) = 0;
    virtual IEXArrayReader* GetArray(const char* key) = 0;

protected:
    ~IEXTreeReader() = default;
};

class IEXArrayReader {
public:
    virtual int32_t GetType(int32_t index) = 0;
    virtual bool Exists(int32_t index) = 0;
    virtual int32_t GetCount() = 0;
    virtual int32_t GetInt(int32_t index, int32_t defaultValue) = 0;
    virtual float GetFloat(int32_t index, float defaultValue) = 0;
    virtual void GetString(IString* out, int32_t index, const char* defaultValue) = 0;
    virtual ~IEXArrayReader() = default;
};

class IEXTableReader {
public:
    virtual int32_t GetType(int32_t row, int32_t column) = 0;
    virtual bool Exists(int32_t row, int32_t column) = 0;
    virtual int32_t GetRowCount() = 0;
    virtual int32_t GetColumnCount() = 0;
    virtual int32_t GetInt(int32_t row, int32_t column, int32_t defaultValue) = 0;
    virtual float GetFloat(int32_t row, int32_t column, float defaultValue) = 0;
    virtual void GetString(IString* out, int32_t row, int32_t column, const char* defaultValue) = 0;
    virtual int32_t FindStringKeyRow(const char* key) = 0;
    virtual int32_t FindIntKeyRow(int32_t key) = 0;
    virtual int32_t FindColumn(const char* name) = 0;
    virtual ~IEXTableReader() = default;
};

// One loaded EX source (or a list of them), counted. Every implementation also derives from
// IEXTreeReader, its root tree face; reach it with GetEXTreeFace.
class IEXReader : public IInterface {
public:
    virtual bool Reload() = 0;
    // Append names to a script string array; false when list is null or the path reaches nothing.
    virtual bool GetTreeNames(IVMArray* list, const char* path) = 0;
    virtual bool GetValueNames(IVMArray* list, const char* path) = 0;

protected:
    ~IEXReader() = default;
};

class IEXReaderList : public IEXReader {
public:
    virtual bool AddFront(IEXReader* reader) = 0;
    virtual bool AddBack(IEXReader* reader) = 0;
    virtual void Remove(IEXReader* reader) = 0;

protected:
    ~IEXReaderList() = default;
};

// The root tree face of a reader; null for null.
inline IEXTreeReader* GetEXTreeFace(IEXReader* reader) {
    return reader ? dynamic_cast<IEXTreeReader*>(reader) : nullptr;
}
