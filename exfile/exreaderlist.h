// Several EX sources read as one: the front member that has a key answers it.
#pragma once

#include <list>

#include "exfile/exreader.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace exfile {

class CEXReaderList : public common::SuicideRefCounter<IEXReaderList>, public IEXTreeReader {
public:
    CEXReaderList() = default;
    ~CEXReaderList() override = default;

    // IEXReader: reloads every member; a failing member is reported and the rest go on.
    bool Reload() override;
    bool GetTreeNames(IVMArray* list, const char* path) override;
    bool GetValueNames(IVMArray* list, const char* path) override;

    // IEXReaderList
    bool AddFront(IEXReader* reader) override;
    bool AddBack(IEXReader* reader) override;
    void Remove(IEXReader* reader) override;

    // IEXTreeReader
    int32_t GetType(const char* key) override;
    bool Exists(const char* key) override;
    int32_t GetInt(const char* key, int32_t defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    void GetString(IString* out, const char* key, const char* defaultValue) override;
    int32_t CountTrees() override;
    int32_t CountValues() override;
    bool GetTreeName(IString* out, int32_t index) override;
    bool GetValueName(IString* out, int32_t index) override;
    IEXTreeReader* GetTree(const char* key) override;
    IEXTableReader* GetTable(const char* key) override;
    IEXArrayReader* GetArray(const char* key) override;

    int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }

private:
    IEXTreeReader* FindOwner(const char* key);
    bool NameNames(IVMArray* list, const char* path, bool values);

    std::list<common::CInterfacePtr<IEXReader>> m_members;  // front first
};

}  // namespace exfile
