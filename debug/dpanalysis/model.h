// The debugger's read and write access to a paused machine: names, type names, value texts and
// titles of pages and slots as the tool shows them, the call-stack list, a recount of page
// references from the roots, the slots that refer to a page, and the breakpoint containers.
// Every view reads the machine at the moment it is asked; what cannot be read gives an empty
// text, -1, "???" or false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/dpanalysis/breakpoints.h"
#include "debug/dpanalysis/vminterfaces.h"

class IDebugFile;
class IDebugFileObjType;
class IMemory;

namespace dpanalysis {

enum EPageKind : int32_t {
    kPageNone = -1,
    kPageGlobal = 0,
    kPageFunction = 1,
    kPageString = 2,
    kPageArray = 3,
    kPageStruct = 4,
    kPageDelegate = 5
};

struct SCallStackEntry {
    int32_t localPage = -1;
    int32_t thisPage = -1;
    std::string functionName;
    std::string displayName;
};

// The frames main first, innermost last; the oldest entry of the local-page stack (its bottom
// -1) is not listed.
class CCallStack {
public:
    void SetViews(const SVMInterfaces& views) { m_views = views; }
    void Update();
    const std::vector<SCallStackEntry>& Entries() const { return m_entries; }

private:
    SVMInterfaces m_views;
    std::vector<SCallStackEntry> m_entries;
};

// "C@Name" → "C::Name"; "C@0", "C@1", "C@2" → "C::C", "C::~C", "C::!C".
std::string MakeDisplayFunctionName(const std::string& name);
bool HoldsPageReference(const IDebugFileObjType* type);
// Slots a variable of the type takes in a page, counted as the value reader counts them.
int32_t GetTypeSlotCount(const IDebugFileObjType* type);

struct SRefMismatch {
    int32_t page = -1;
    int32_t counted = 0;
};

struct SReferrer {
    int32_t kind = -1;
    int32_t page = -1;
    int32_t slot = 0;
    std::string title;
    std::string slotName;
};

class CModel {
public:
    explicit CModel(IDebugFile* debugFile) : m_debugFile(debugFile) {}
    virtual ~CModel() = default;

    // Keeps the views; false when the run control, page or declaration view is missing.
    bool Init(const SVMInterfaces& views);

    static std::string GetTypeName(const IDebugFileObjType* type);
    std::string FormatValue(const IDebugFileObjType* type, int32_t value);
    std::string GetPageTitle(int32_t page);
    int32_t GetPageKind(int32_t page);

    int32_t GetSlotCount(int32_t page);
    const IDebugFileObjType* GetSlotType(int32_t page, int32_t slot);
    std::string GetSlotName(int32_t page, int32_t slot);
    int32_t GetSlotTypeCode(int32_t page, int32_t slot);
    std::string GetSlotTypeName(int32_t page, int32_t slot) { return GetTypeName(GetSlotType(page, slot)); }
    bool GetSlotValue(int32_t page, int32_t slot, int32_t& value);
    bool SetSlotValue(int32_t page, int32_t slot, int32_t value);
    bool GetSlotValueText(int32_t page, int32_t slot, std::string& text);
    bool IsExpandable(int32_t page, int32_t slot);
    std::string GetPageStructName(int32_t page);
    bool GetDelegateEntryText(int32_t page, int32_t entry, std::string& text);
    int32_t GetTotalPageBytes();
    // The text of a string page; false when the page has no memory.
    bool GetStringText(int32_t page, std::string& text);

    std::string GetFileName(int32_t index);
    int32_t FindFile(const std::string& name);

    // The breakpoint file read afresh and armed: a record whose file or line has no code stays
    // in the file but is not armed.
    void ReloadBreakPoints();
    // Removes the breakpoint at (file, line) from the list and the file, or arms and records a
    // new one there when the line has code.
    void ToggleBreakPoint(int32_t fileIndex, int32_t line);
    // Inverts the enabled flag of an armed breakpoint there, in the file too; nothing otherwise.
    void ToggleBreakPointEnabled(int32_t fileIndex, int32_t line);

    bool CheckReferenceCounts(std::vector<SRefMismatch>& mismatches);
    bool FindReferrers(int32_t page, std::vector<SReferrer>& referrers);

    IDebugFile* DebugFile() const { return m_debugFile; }
    const SVMInterfaces& Views() const { return m_views; }
    vormelvm::IVMDebug* Debug() const { return m_views.debug; }
    vormelvm::IVMDebugPage* Pages() const { return m_views.page; }
    vormelvm::IVMDebugOkbFile* OkbFile() const { return m_views.okbFile; }
    CCallStack& CallStack() { return m_callStack; }
    CBreakPointList& BreakPoints() { return m_breakPoints; }
    CBreakPointFile& BreakPointFile() { return m_breakPointFile; }

private:
    IMemory* Memory(int32_t page);
    bool CountReference(std::vector<int32_t>& counts, int32_t page);
    // Each pushes the page numbers the page holds onto the work list; false on a broken page.
    bool CountSlots(std::vector<int32_t>& work, int32_t page);
    bool CountArray(std::vector<int32_t>& work, int32_t page);
    bool CountDelegate(std::vector<int32_t>& work, int32_t page);

    IDebugFile* m_debugFile;
    SVMInterfaces m_views;
    CCallStack m_callStack;
    CBreakPointList m_breakPoints;
    CBreakPointFile m_breakPointFile;
};

}  // namespace dpanalysis
