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

    // Stores the argument words of a call into the parameter slots. words[0] is the topmost
    // word popped (the last argument's last word): slot count-1 receives words[0] and slot 0 the
    // deepest word. References count one more reference on the page they name; values pass the
    // caller's reference on. Slots beyond the page are skipped. False without a function or for a
    // parameter type that cannot be passed (the slots bound so far keep their words).
    bool BindArguments(const int32_t* words, int32_t count);

    // CPage
    // Releases the parameters and locals; false without a function.
    bool Clear() override;
    // A signature that no function of the loaded script carries fails the load.
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    void ResetForReuse() override {
        CVarListPage::ResetForReuse();
        m_function = nullptr;
        m_thisPage = -1;
        m_parentPage = -1;
    }

private:
    CPageHeap& m_heap;
    const SFunctionInfo* m_function = nullptr;
    int32_t m_thisPage = -1;
    int32_t m_parentPage = -1;
};

}  // namespace vormelvm
