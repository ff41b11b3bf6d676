// Struct pages: one script struct instance is one page whose slots are the members of its struct
// declaration. IVMStruct is how native code reads and writes members.
//
// A struct page also keeps the numbers of the delegate pages whose entries call a method on it
// (its back-reference list), so that a freed struct leaves no delegate entry behind and an
// assigned struct carries its delegate registrations over to the copy.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/common/values.h"
#include "vm/api/vmarray.h"
#include "vm/pages/page.h"

namespace vormelvm {

class CDelegatePage;
struct SStructInfo;

class CStructPage final : public CVarListPage, public IVMStruct {
public:
    explicit CStructPage(CPageHeap& heap) : CVarListPage(kPageStruct), m_heap(heap) {}

    // CVarListPage: member i's declared type; null for an invalid index or without declaration.
    const CObjType* GetVarType(int32_t index) const override;

    // IVMStruct
    int32_t* GetData() override { return GetWords(); }
    bool Assign(IVMStruct* source) override;
    bool CopyDelegateEntriesTo(int32_t copy) override;
    const char* GetStructName() override;
    int32_t GetMemberCount() override { return GetWordCount(); }
    int32_t GetMemberType(int32_t index) override;
    int32_t* GetIntAddress(int32_t index) override;
    float* GetFloatAddress(int32_t index) override;
    IString* GetString(int32_t index) override;
    IVMStruct* GetStruct(int32_t index) override;
    IVMArray* GetArray(int32_t index) override;
    bool SetInt(int32_t index, int32_t value) override;
    bool SetFloat(int32_t index, float value) override;
    bool SetString(int32_t index, const char* text) override;

    // The declaration; set by the heap when it makes or loads the page. Null: a page without
    // declaration, which cannot be cleared, assigned into or saved.
    void SetDeclaration(const SStructInfo* declaration) { m_declaration = declaration; }
    const SStructInfo* GetDeclaration() const { return m_declaration; }
    // The declaration's number in the heap's code model, looked up by name; -1 when none.
    int32_t GetStructNumber() const;
    int32_t GetNumber() const { return m_number; }

    // ---- delegate back-references: one element per delegate entry whose object is this page.
    void AddBackReference(int32_t delegatePage) { m_backReferences.push_back(delegatePage); }
    // Removes the last occurrence; nothing when absent.
    void RemoveBackReference(int32_t delegatePage);
    const std::vector<int32_t>& GetBackReferences() const { return m_backReferences; }
    // Every delegate that calls a method on this page forgets it (each distinct number once,
    // ascending). False at the first failure.
    bool ScrubDelegates();

    // CPage. Clear runs the destructor (when declared) as a method of this page, then releases
    // the members and scrubs the delegates; a destructor that fails leaves the members.
    bool Clear() override;
    // k, the back-reference list, the struct name, then the sized words. A name that the script
    // does not declare, or a word count that does not match its members, fails the load.
    bool Load(CImageStream& reader) override;
    // Fails without declaration.
    bool Save(CImageStream& writer) override;
    // Also frees the data block (struct pages do not keep theirs in the pool).
    void ResetForReuse() override;
    void AssignNumber(int32_t number) override { m_number = number; }

private:
    // Shows the range message for an invalid member index.
    bool CheckIndex(int32_t index);
    // The declared type code of a valid index whose word exists, else -1 (range message shown
    // for an invalid index).
    int32_t WordMemberCode(int32_t index);

    CPageHeap& m_heap;
    int32_t m_number = -1;
    std::vector<int32_t> m_backReferences;
    const SStructInfo* m_declaration = nullptr;
};

// Walks the value `word` of type `typeCode` for the delegate pages it holds: a struct (13) is
// searched member by member, recursively; a delegate (63) is handed to `visit`; an array (79) is
// searched element by element only when its innermost element type is a delegate (arrays of
// structs are not searched). Other codes: true. False when a named page is missing or `visit`
// says false (which ends the walk).
using DelegateVisitor = std::function<bool(CDelegatePage&)>;
bool ForEachDelegate(int32_t typeCode, int32_t word, CPageHeap& heap, const DelegateVisitor& visit);

}  // namespace vormelvm
