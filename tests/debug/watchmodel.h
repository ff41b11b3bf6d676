// A paused machine made of tables, for the debugger's values and watch expressions: pages of
// 32-bit words (or text), the declarations of globals, functions' variables and structs, and the
// local-page stack (with its bottom -1 entry), seen through the same views the machine gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/dpanalysis/vminterfaces.h"
#include "foundation/common/memory.h"
#include "vm/api/objtype.h"
#include "vm/views.h"

namespace watchmodel {

// A type descriptor by hand: code, declaration name, at most one sub-type.
class CType final : public IDebugFileObjType {
public:
    // Takes over its share of the sub-type, so a whole nested type can be built in one expression
    // and lives as long as its outermost descriptor.
    explicit CType(int32_t code, std::string name = "", std::shared_ptr<CType> sub = nullptr)
        : m_code(code), m_name(std::move(name)), m_sub(std::move(sub)) {}
    int32_t GetTypeCode() const override { return m_code; }
    const char* GetTypeName() const override { return m_name.c_str(); }
    // Code and sub-type are not checked against each other. That lets a test make an array with no
    // element type, T(79), which reports 0 here and null from GetSubType.
    int32_t GetSubTypeCount() const override { return m_sub ? 1 : 0; }
    const IDebugFileObjType* GetSubType(int32_t index) const override { return index == 0 ? m_sub.get() : nullptr; }

private:
    int32_t m_code;
    std::string m_name;
    std::shared_ptr<CType> m_sub;
};
using Type = std::shared_ptr<CType>;
// For types known by code alone. Calls nest from the outside in: T(86, T(79, T(10))) would be an
// optional array of ints.
inline Type T(int32_t code, Type sub = nullptr) { return std::make_shared<CType>(code, "", std::move(sub)); }
// For types that need a declaration: with code 13 the name must match the name of an entry in
// CModel::structs for the members to be found.
inline Type Named(int32_t code, const std::string& name) { return std::make_shared<CType>(code, name); }

// Gives a byte vector the IMemory interface. The SPage that contains it owns it, so the reference
// count is a constant and Release deletes nothing.
class CMemory final : public IMemory {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    // Both refuse, and Clear does nothing: page contents change only through bytes, on the
    // building side.
    bool Reset(int32_t) override { return false; }
    bool Resize(int32_t) override { return false; }
    void Clear() override {}
    // The size is in bytes, so a page made from five words reports 20.
    int32_t GetSize() override { return static_cast<int32_t>(bytes.size()); }
    // An empty page has a size of 0 and null data, so a reader has to check the size before it
    // uses the pointer.
    uint8_t* GetData() override { return bytes.empty() ? nullptr : bytes.data(); }
    std::vector<uint8_t> bytes;
};

// A variable of several slots is followed by nameless entries of code 0, one for each further
// slot, so that an index in the list is also a slot number on the page.
struct SVar {
    std::string name;
    Type type;
};

// A page of the machine with the roles it may have. The value -1 means the page is not a
// function's frame, not a struct, or has no this page.
struct SPage {
    CMemory memory;
    int32_t function = -1;
    int32_t structNumber = -1;
    int32_t thisPage = -1;
};

// Holds the tables and answers for both debugger interfaces from them. The tables are public and
// are read at each call, so a test may change declarations between two lookups.
class CModel final : public vormelvm::IVMDebugPage, public vormelvm::IVMDebugOkbFile {
public:
    // Takes number 0 for the global page before a test can add others, so the first page a test
    // makes is number 1.
    CModel() { globalPage = Words({}); }

    // ---- building
    int32_t Words(const std::vector<int32_t>& words) {
        const int32_t n = next++;
        SPage& p = pages[n];
        p.memory.bytes.resize(words.size() * 4);
        // Words are copied in the host's byte order. An empty vector may have a null data pointer,
        // which memcpy must not be given even for zero bytes.
        if (!words.empty()) std::memcpy(p.memory.bytes.data(), words.data(), words.size() * 4);
        return n;
    }
    // A page at a chosen number (numbers given out later skip it).
    int32_t Place(int32_t n, const std::vector<int32_t>& words) {
        const int32_t saved = next;
        next = n;
        Words(words);
        // With next at 1, Place(12, ...) makes page 12 and leaves next at 13; with next at 20 it
        // goes back to 20. Placing on a number in use replaces that page's bytes and keeps its
        // roles.
        next = std::max(saved, n + 1);
        return n;
    }
    int32_t Text(const std::string& text) {
        const int32_t n = next++;
        pages[n].memory.bytes.assign(text.begin(), text.end());
        // The terminating zero is part of the page: "abc" makes four bytes, and an empty text
        // makes one.
        pages[n].memory.bytes.push_back(0);
        return n;
    }
    // The number is an index into structs and is not checked here, so the struct may be declared
    // later.
    int32_t Struct(int32_t structNumber, const std::vector<int32_t>& words) {
        const int32_t n = Words(words);
        pages[n].structNumber = structNumber;
        return n;
    }
    // Three zero words for each entry, so Delegate(2) is a page of 24 bytes. The count must not be
    // negative, as it is converted to an unsigned size.
    int32_t Delegate(int32_t entries) { return Words(std::vector<int32_t>(static_cast<size_t>(entries) * 3, 0)); }
    // A frame of a function pushed on top of the local-page stack.
    int32_t Frame(int32_t function, const std::vector<int32_t>& words, int32_t thisPage = -1) {
        const int32_t n = Words(words);
        pages[n].function = function;
        pages[n].thisPage = thisPage;
        // The top of the stack is at index 0, so frames have to be pushed in calling order, the
        // outermost function first.
        stack.insert(stack.begin(), n);
        return n;
    }
    // Replaces the declarations and the words together but keeps the page number. The lengths of
    // the two lists are not compared: a two-slot variable needs both its words and its nameless
    // entry from the caller.
    void SetGlobals(const std::vector<SVar>& vars, const std::vector<int32_t>& words) {
        globals = vars;
        const std::vector<int32_t> copy = words;
        pages[globalPage].memory.bytes.resize(copy.size() * 4);
        if (!copy.empty()) std::memcpy(pages[globalPage].memory.bytes.data(), copy.data(), copy.size() * 4);
    }
    // A slot is a 32-bit word whatever its type, so a float goes in by its bit pattern. The copy
    // avoids reading a float through an int pointer, which the language does not allow.
    static int32_t Bits(float f) {
        int32_t w;
        std::memcpy(&w, &f, 4);
        return w;
    }
    // Both interface pointers are this object, so the views see later changes at once and must not
    // be used after the model is gone.
    dpanalysis::SVMInterfaces Views() {
        dpanalysis::SVMInterfaces v;
        v.page = this;
        v.okbFile = this;
        return v;
    }

    // ---- IVMDebugPage
    int32_t GetPageSlotCount() override { return next; }
    // The pointer stays good while pages are added, because a std::map does not move its elements.
    IMemory* GetPageMemory(int32_t page) override {
        auto it = pages.find(page);
        return it == pages.end() ? nullptr : &it->second.memory;
    }
    // Goes through GetLocalStackEntry, so a call here also leaves a 0 in visited.
    int32_t GetCurrentLocalPage() override { return GetLocalStackEntry(0); }
    // There is no current this page to ask for; a frame's own is found through GetPageThis.
    int32_t GetCurrentThisPage() override { return -1; }
    int32_t GetPageKind(int32_t page) override { return pages.count(page) ? 1 : -1; }
    // The answer -1 covers both a page that does not exist and one that is no function's frame.
    int32_t GetPageFunction(int32_t page) override {
        auto it = pages.find(page);
        return it == pages.end() ? -1 : it->second.function;
    }
    int32_t GetPageStruct(int32_t page) override {
        auto it = pages.find(page);
        return it == pages.end() ? -1 : it->second.structNumber;
    }
    int32_t GetGlobalPageNumber() override { return globalPage; }
    // Arrays carry no type of their own here, so a reader has to take the element type from the
    // declaration.
    int32_t GetArrayDepth(int32_t) override { return -1; }
    const IDebugFileObjType* GetArrayElementType(int32_t) override { return nullptr; }
    // Counts the bottom entry, so an empty stack has depth 1 and a single frame depth 2.
    int32_t GetLocalStackDepth() override { return static_cast<int32_t>(stack.size()) + 1; }
    int32_t GetLocalStackEntry(int32_t i) override {
        // Recorded before the range check, so a request past the bottom shows up in visited too.
        visited.push_back(i);
        return i >= 0 && i < static_cast<int32_t>(stack.size()) ? stack[static_cast<size_t>(i)] : -1;
    }
    int32_t GetArrayElementStruct(int32_t) override { return -1; }
    int32_t GetPageRefCount(int32_t page) override { return pages.count(page) ? 1 : -1; }
    int32_t GetPageThis(int32_t page) override {
        auto it = pages.find(page);
        return it == pages.end() ? -1 : it->second.thisPage;
    }
    int32_t GetThisStackDepth() override { return 0; }
    int32_t GetThisStackEntry(int32_t) override { return -1; }
    int32_t GetReturnStackDepth() override { return static_cast<int32_t>(stack.size()); }
    int32_t GetReturnStackEntry(int32_t) override { return -1; }

    // ---- IVMDebugOkbFile
    const char* GetFunctionName(int32_t) override { return nullptr; }
    const char* GetStructName(int32_t s) override {
        return s >= 0 && s < static_cast<int32_t>(structs.size()) ? structs[static_cast<size_t>(s)].first.c_str()
                                                                  : nullptr;
    }
    // An unknown function gives -1, which tells it from a known one with no variables.
    int32_t GetFunctionVarCount(int32_t f) override {
        return f >= 0 && f < static_cast<int32_t>(functions.size())
                   ? static_cast<int32_t>(functions[static_cast<size_t>(f)].size())
                   : -1;
    }
    const IDebugFileObjType* GetFunctionVarType(int32_t f, int32_t i) override {
        const SVar* v =
            Var(f >= 0 && f < static_cast<int32_t>(functions.size()) ? &functions[static_cast<size_t>(f)] : nullptr, i);
        return v ? v->type.get() : nullptr;
    }
    const char* GetFunctionVarName(int32_t f, int32_t i) override {
        const SVar* v =
            Var(f >= 0 && f < static_cast<int32_t>(functions.size()) ? &functions[static_cast<size_t>(f)] : nullptr, i);
        return v ? v->name.c_str() : nullptr;
    }
    int32_t GetGlobalCount() override { return static_cast<int32_t>(globals.size()); }
    const IDebugFileObjType* GetGlobalType(int32_t i) override {
        const SVar* v = Var(&globals, i);
        return v ? v->type.get() : nullptr;
    }
    const char* GetGlobalName(int32_t i) override {
        const SVar* v = Var(&globals, i);
        return v ? v->name.c_str() : nullptr;
    }
    // An unknown struct gives 0 here, where an unknown function gives -1 above.
    int32_t GetStructMemberCount(int32_t s) override {
        return s >= 0 && s < static_cast<int32_t>(structs.size())
                   ? static_cast<int32_t>(structs[static_cast<size_t>(s)].second.size())
                   : 0;
    }
    const IDebugFileObjType* GetStructMemberType(int32_t s, int32_t i) override {
        const SVar* v = Member(s, i);
        return v ? v->type.get() : nullptr;
    }
    const char* GetStructMemberName(int32_t s, int32_t i) override {
        const SVar* v = Member(s, i);
        return v ? v->name.c_str() : nullptr;
    }

    std::map<int32_t, SPage> pages;
    std::vector<int32_t> stack;  // local pages, the top first; the bottom -1 is implied
    int32_t globalPage = -1;
    // The next page number to give out. A test may read it before building a page that must hold
    // its own number.
    int32_t next = 0;
    std::vector<SVar> globals;
    // The index is the function number that Frame takes, and each inner list follows the slots of
    // that function's page.
    std::vector<std::vector<SVar>> functions;
    // Name and members; the index is the struct number that Struct stores on a page.
    std::vector<std::pair<std::string, std::vector<SVar>>> structs;
    std::vector<int32_t> visited;  // GetLocalStackEntry arguments, in call order

private:
    // The index is checked while still signed, since a negative one would become a huge size_t
    // after the cast.
    static const SVar* Var(const std::vector<SVar>* list, int32_t i) {
        return list && i >= 0 && i < static_cast<int32_t>(list->size()) ? &(*list)[static_cast<size_t>(i)] : nullptr;
    }
    const SVar* Member(int32_t s, int32_t i) {
        return s >= 0 && s < static_cast<int32_t>(structs.size()) ? Var(&structs[static_cast<size_t>(s)].second, i)
                                                                  : nullptr;
    }
};

}  // namespace watchmodel
