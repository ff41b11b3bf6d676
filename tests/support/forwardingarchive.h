// An archive that passes every call on to another one; tests derive from it to watch or hold the
// loads they care about.
#pragma once

#include <utility>

#include "archive/zpk.h"
#include "foundation/common/interfaceptr.h"

namespace testsupport {

class CForwardingArchive : public common::SuicideRefCounter<IZPKFile> {
public:
    explicit CForwardingArchive(common::CInterfacePtr<IZPKFile> inner) : m_inner(std::move(inner)) {}

    IMemory* Load(const char* name, uint32_t maxSize) override { return m_inner->Load(name, maxSize); }
    IMemory* Load(const char* name) override { return Load(name, 0); }
    bool Exists(const char* name) override { return m_inner->Exists(name); }
    int32_t GetCount() override { return m_inner->GetCount(); }
    void GetEntryName(IString* out, int32_t index) override { m_inner->GetEntryName(out, index); }
    int32_t FindContaining(const char* text) override { return m_inner->FindContaining(text); }
    int32_t FindPrefix(const char* text) override { return m_inner->FindPrefix(text); }
    int32_t FindSuffix(const char* text) override { return m_inner->FindSuffix(text); }
    int32_t GetFoundCount() override { return m_inner->GetFoundCount(); }
    void GetFoundName(IString* out, int32_t index) override { m_inner->GetFoundName(out, index); }

protected:
    common::CInterfacePtr<IZPKFile> m_inner;
};

}  // namespace testsupport
