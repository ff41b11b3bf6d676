// The global page: the variable list of the script's globals, and IVMGlobal, through which
// native code reaches them.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/pages/page.h"

namespace vormelvm {

struct SVariableInfo;

// An index is valid when it is not negative and below the number of global declarations; an
// invalid index is shown to the player and the operation fails.
class IVMGlobal {
public:
    // The global's name (cp932), or null.
    virtual const char* GetVarName(int32_t index) = 0;
    // The word count of the page.
    virtual int32_t GetVarCount() = 0;
    // The declared type code, or -1.
    virtual int32_t GetVarType(int32_t index) = 0;
    // By the declared type: int, float, bool, enum: the word's address (int32_t*); string: the
    // IString* of its string page; struct: IVMStruct*; array: IVMArray*. Null when the page is
    // missing and for every other type.
    virtual void* GetVarPointer(int32_t index) = 0;
    // A string global takes the NUL-terminated text at value; struct and array globals cannot be
    // set; every other global takes the int32 at value.
    virtual bool SetVar(int32_t index, const void* value) = 0;

protected:
    ~IVMGlobal() = default;
};

class CGlobalPage final : public CVarListPage, public IVMGlobal {
public:
    explicit CGlobalPage(CPageHeap& heap) : CVarListPage(kPageGlobal), m_heap(heap) {}

    // CVarListPage (the const overload; IVMGlobal's GetVarType below gives the code).
    const CObjType* GetVarType(int32_t index) const override;

    // IVMGlobal
    const char* GetVarName(int32_t index) override;
    int32_t GetVarCount() override { return GetWordCount(); }
    int32_t GetVarType(int32_t index) override;
    void* GetVarPointer(int32_t index) override;
    bool SetVar(int32_t index, const void* value) override;

    // The script's global declarations; null until the heap links them.
    void SetDeclarations(const std::vector<SVariableInfo>* declarations) { m_declarations = declarations; }
    const std::vector<SVariableInfo>* GetDeclarations() const { return m_declarations; }

    // CPage
    // Releases the globals' values; when this is the heap's global page the heap then has none.
    bool Clear() override;
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    void ResetForReuse() override;

private:
    // Shows the range message for an invalid index.
    bool CheckIndex(int32_t index);

    CPageHeap& m_heap;
    const std::vector<SVariableInfo>* m_declarations = nullptr;
};

}  // namespace vormelvm
