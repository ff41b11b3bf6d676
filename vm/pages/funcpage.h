// The local page of a function activation: its parameters and locals.
#pragma once

#include <cstdint>

#include "vm/pages/page.h"

namespace vormelvm {

struct SFunctionInfo;

class CFuncPage final : public CVarListPage {
public:
    explicit CFuncPage(CPageHeap& heap) : CVarListPage(kPageFunc), m_heap(heap) {}

    const CObjType* GetVarType(int32_t index) const override;

    const SFunctionInfo* GetFunction() const { return m_function; }
    void SetFunction(const SFunctionInfo* function) { m_function = function; }
    // The struct page the function runs on as a method (-1 for a plain function), and the local
    // page of the enclosing activation (-1 when none). Set by the call instructions; the page
    // owns no reference on either.
    int32_t GetThisPage() const { return m_thisPage; }
    void SetThisPage(int32_t page) { m_thisPage = page; }
    int32_t GetParentPage() const { return m_parentPage; }
    void SetParentPage(int32_t page) { m_parentPage = page; }

    // CPage
    // Releases the parameters and locals; false without a function.
    bool Clear() override;
    // A signature that no function of the loaded script carries fails the load.
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    void ResetForReuse() override;

private:
    CPageHeap& m_heap;
    const SFunctionInfo* m_function = nullptr;
    int32_t m_thisPage = -1;
    int32_t m_parentPage = -1;
};

}  // namespace vormelvm
