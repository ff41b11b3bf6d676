// A paused machine made of tables for the debugger's model, payloads and controller: pages of
// any kind with their reference counts, the local-page stack (with its bottom -1), the this-page
// and return stacks, declarations, and a run control that records what it was told.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debug/dpanalysis/vminterfaces.h"
#include "tests/debug/watchmodel.h"
#include "vm/views.h"

namespace fakemachine {

using watchmodel::Named;
using watchmodel::SVar;
using watchmodel::T;
using watchmodel::Type;

// Holds a paused machine's pages, stacks and declarations in plain containers and answers the
// debugger's view interfaces from them. A test adds pages first, since the page number returned by
// each builder is what other pages store as a reference; it then fills the declaration tables and
// passes Views() to the code under test. The views are pointers to the machine itself, so it must
// outlive them and stay where it is. Pages sit in a map, so adding one does not move the others.
// Run control executes nothing: it changes a few public fields for the test to read.
class CMemory final : public IMemory {
public:
    // The count is fixed and Release frees nothing: the memory belongs to the object that contains
    // it, such as an SPage.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    // Reset discards the old content and leaves zeros, while Resize keeps the bytes that still fit
    // and fills growth with zeros. Both refuse a negative size and leave the bytes as they were.
    bool Reset(int32_t size) override {
        if (size < 0) return false;
        bytes.assign(static_cast<size_t>(size), 0);
        return true;
    }
    bool Resize(int32_t size) override {
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        return true;
    }
    void Clear() override { bytes.clear(); }
    int32_t GetSize() override { return static_cast<int32_t>(bytes.size()); }
    // An empty vector's data() may or may not be null, so the empty case is made null explicitly.
    uint8_t* GetData() override { return bytes.empty() ? nullptr : bytes.data(); }
    std::vector<uint8_t> bytes;
};

// The builders use kind 0 for globals, 1 for a frame, 2 for text, 3 for an array and 4 for a
// struct. The getters check the kind before the field: function and thisPage are reported for kind
// 1, element and elementStruct for kind 3, structNumber for kind 4, and otherwise the answer is -1
// or null even if the field is set.
struct SPage {
    int32_t kind = 0;
    CMemory memory;
    // When false, the page still answers for its kind and reference count, but GetPageMemory gives
    // null.
    bool hasMemory = true;
    int32_t function = -1;
    int32_t structNumber = -1;
    int32_t thisPage = -1;
    int32_t refCount = 1;
    Type element;
    int32_t elementStruct = -1;
};

class CMachine final : public vormelvm::IVMDebugPage, public vormelvm::IVMDebugOkbFile, public vormelvm::IVMDebug {
public:
    // ---- building; each returns the page number
    int32_t Add(int32_t kind, const std::vector<int32_t>& words, int32_t refCount = 1) {
        // Numbers count up from 0 and are not reused, so a page erased from the map leaves a gap
        // that GetPageSlotCount still covers.
        const int32_t n = pageCount++;
        SPage& p = pages[n];
        p.kind = kind;
        p.refCount = refCount;
        p.memory.bytes.resize(words.size() * 4);
        // Words are stored 4 bytes each in the host's byte order. The empty case is skipped
        // because memcpy must not be given a null pointer, even for 0 bytes.
        if (!words.empty()) std::memcpy(p.memory.bytes.data(), words.data(), words.size() * 4);
        return n;
    }
    int32_t Text(const std::string& text, int32_t refCount = 1) {
        const int32_t n = Add(2, {}, refCount);
        pages[n].memory.bytes.assign(text.begin(), text.end());
        // The terminator is part of the page size: "abc" makes a page of 4 bytes.
        pages[n].memory.bytes.push_back(0);
        return n;
    }
    int32_t Globals(const std::vector<SVar>& vars, const std::vector<int32_t>& words) {
        globals = vars;
        // A second call replaces the declarations and moves globalPage to a new page; the earlier
        // page stays in the map.
        globalPage = Add(0, words);
        return globalPage;
    }
    int32_t Struct(int32_t structNumber, const std::vector<int32_t>& words, int32_t refCount = 1) {
        const int32_t n = Add(4, words, refCount);
        pages[n].structNumber = structNumber;
        return n;
    }
    int32_t Array(Type element, const std::vector<int32_t>& words, int32_t refCount = 1) {
        const int32_t n = Add(3, words, refCount);
        // elementStruct stays -1 here, so a test for an array of structs sets it on the page
        // afterwards.
        pages[n].element = std::move(element);
        return n;
    }
    // A frame pushed on top of the local-page stack, with its return offset.
    int32_t Frame(int32_t function, const std::vector<int32_t>& words, int32_t thisPage = -1,
                  int32_t returnOffset = -1) {
        const int32_t n = Add(1, words);
        pages[n].function = function;
        pages[n].thisPage = thisPage;
        // Frames go to the front but return offsets to the back, so the two lists run in opposite
        // directions. Pushing A with return 10 and then B with return 20 gives stack {B, A} and
        // returns {10, 20}. thisPage is stored in the frame alone; thisStack, which
        // GetCurrentThisPage reads, has to be filled separately.
        stack.insert(stack.begin(), n);
        returns.push_back(returnOffset);
        return n;
    }
    static int32_t Bits(float f) {
        int32_t w;
        // Copies the bit pattern instead of converting the value, so that a float can sit among
        // integer words: 2.5f becomes 0x40200000, not 2.
        std::memcpy(&w, &f, 4);
        return w;
    }
    int32_t Word(int32_t page, int32_t slot) {
        int32_t w = 0;
        // Nothing is checked: the page must exist and hold at least slot + 1 words.
        std::memcpy(&w, pages[page].memory.bytes.data() + slot * 4, 4);
        return w;
    }
    dpanalysis::SVMInterfaces Views() {
        dpanalysis::SVMInterfaces v;
        v.page = this;
        v.okbFile = this;
        v.debug = this;
        return v;
    }

    // ---- IVMDebugPage
    int32_t GetPageSlotCount() override { return pageCount; }
    IMemory* GetPageMemory(int32_t page) override {
        SPage* p = Find(page);
        return p && p->hasMemory ? &p->memory : nullptr;
    }
    int32_t GetCurrentLocalPage() override { return stack.empty() ? -1 : stack.front(); }
    int32_t GetCurrentThisPage() override { return thisStack.empty() ? -1 : thisStack.back(); }
    int32_t GetPageKind(int32_t page) override {
        SPage* p = Find(page);
        return p ? p->kind : -1;
    }
    int32_t GetPageFunction(int32_t page) override {
        SPage* p = Find(page);
        return p && p->kind == 1 ? p->function : -1;
    }
    int32_t GetPageStruct(int32_t page) override {
        SPage* p = Find(page);
        return p && p->kind == 4 ? p->structNumber : -1;
    }
    int32_t GetGlobalPageNumber() override { return globalPage; }
    int32_t GetArrayDepth(int32_t) override { return 1; }
    const IDebugFileObjType* GetArrayElementType(int32_t page) override {
        SPage* p = Find(page);
        return p && p->kind == 3 ? p->element.get() : nullptr;
    }
    // Counts the implied bottom as well. With two frames the depth is 3, and entry 2 falls outside
    // the vector and so reads as -1, which is the bottom.
    int32_t GetLocalStackDepth() override { return static_cast<int32_t>(stack.size()) + 1; }
    int32_t GetLocalStackEntry(int32_t i) override {
        return i >= 0 && i < static_cast<int32_t>(stack.size()) ? stack[static_cast<size_t>(i)] : -1;
    }
    int32_t GetArrayElementStruct(int32_t page) override {
        SPage* p = Find(page);
        return p && p->kind == 3 ? p->elementStruct : -1;
    }
    int32_t GetPageRefCount(int32_t page) override {
        SPage* p = Find(page);
        return p ? p->refCount : -1;
    }
    int32_t GetPageThis(int32_t page) override {
        SPage* p = Find(page);
        return p && p->kind == 1 ? p->thisPage : -1;
    }
    int32_t GetThisStackDepth() override { return static_cast<int32_t>(thisStack.size()); }
    int32_t GetThisStackEntry(int32_t i) override {
        const auto n = static_cast<int32_t>(thisStack.size());
        // Entry 0 is the top, which is the vector's last element: with thisStack {5, 8}, entry 0
        // is 8 and entry 1 is 5.
        return i >= 0 && i < n ? thisStack[static_cast<size_t>(n - 1 - i)] : -1;
    }
    int32_t GetReturnStackDepth() override { return static_cast<int32_t>(returns.size()); }
    int32_t GetReturnStackEntry(int32_t i) override {
        // Counted from the oldest, unlike the local-page and this-page stacks, where entry 0 is
        // the top.
        return i >= 0 && i < static_cast<int32_t>(returns.size()) ? returns[static_cast<size_t>(i)] : -1;
    }

    // ---- IVMDebugOkbFile
    const char* GetFunctionName(int32_t f) override {
        return f >= 0 && f < static_cast<int32_t>(functionNames.size()) ? functionNames[static_cast<size_t>(f)].c_str()
                                                                        : nullptr;
    }
    const char* GetStructName(int32_t s) override {
        return s >= 0 && s < static_cast<int32_t>(structs.size()) ? structs[static_cast<size_t>(s)].first.c_str()
                                                                  : nullptr;
    }
    int32_t GetFunctionVarCount(int32_t f) override {
        // An unknown function gives -1, which keeps it apart from a known one without variables,
        // which gives 0. GetStructMemberCount makes no such difference and gives 0 for both.
        return f >= 0 && f < static_cast<int32_t>(locals.size())
                   ? static_cast<int32_t>(locals[static_cast<size_t>(f)].size())
                   : -1;
    }
    const IDebugFileObjType* GetFunctionVarType(int32_t f, int32_t i) override {
        const SVar* v = Local(f, i);
        return v ? v->type.get() : nullptr;
    }
    const char* GetFunctionVarName(int32_t f, int32_t i) override {
        const SVar* v = Local(f, i);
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

    // ---- IVMDebug
    int32_t GetCodeOffset() override { return codeOffset; }
    // Leaves `step` alone, so after Step and then Break a test still reads step as 1. Go is what
    // clears it.
    void Break() override { going = 0; }
    void Go() override {
        going = 1;
        step = 0;
    }
    void Step() override {
        going = 1;
        step = 1;
        ++steps;
    }
    int32_t IsGoing() override { return going; }
    // Resume and Pause change `pumping` alone; whether the machine is going is kept apart from it.
    void Resume() override { pumping = false; }
    void Pause() override { pumping = true; }

    std::map<int32_t, SPage> pages;
    int32_t pageCount = 0;
    int32_t globalPage = -1;
    std::vector<int32_t> stack;      // local pages, the top first; the bottom -1 is implied
    std::vector<int32_t> returns;    // return offsets, the oldest first
    std::vector<int32_t> thisStack;  // the top last
    std::vector<SVar> globals;
    std::vector<std::string> functionNames;
    // Indexed by function number like functionNames, but bounds-checked on its own, so a function
    // can have a name and no entry here.
    std::vector<std::vector<SVar>> locals;
    std::vector<std::pair<std::string, std::vector<SVar>>> structs;
    int32_t codeOffset = 0;
    // The machine starts out going, so a test that needs it stopped calls Break or sets this to 0.
    int32_t going = 1;
    int32_t step = 0;
    int32_t steps = 0;
    bool pumping = false;

private:
    SPage* Find(int32_t page) {
        // Uses find and not operator[], which would create a page for an unknown number and make
        // it look real from then on.
        auto it = pages.find(page);
        return it == pages.end() ? nullptr : &it->second;
    }
    static const SVar* Var(const std::vector<SVar>* list, int32_t i) {
        // The pointer leads into the list itself, so it and the name text taken from it last until
        // that list changes.
        return list && i >= 0 && i < static_cast<int32_t>(list->size()) ? &(*list)[static_cast<size_t>(i)] : nullptr;
    }
    const SVar* Local(int32_t f, int32_t i) {
        return f >= 0 && f < static_cast<int32_t>(locals.size()) ? Var(&locals[static_cast<size_t>(f)], i) : nullptr;
    }
    const SVar* Member(int32_t s, int32_t i) {
        return s >= 0 && s < static_cast<int32_t>(structs.size()) ? Var(&structs[static_cast<size_t>(s)].second, i)
                                                                  : nullptr;
    }
};

}  // namespace fakemachine
