// Small views of the machine that other components get by GUID from CPellamVM::QueryInterface:
// the debugger's control, read access to the script's declarations, to the page heap and the call
// stacks, the message count and the registration of a trace callback. None is reference counted;
// each lives as long as the machine.
#pragma once

#include <cstdint>

#include "foundation/common/memory.h"
#include "foundation/shellapi/guids.h"

class IDebugFileObjType;

namespace vormelvm {

class CCodeModel;
class CPellamVM;
class IVMTraceCallback;

// The debugger's run control.
class IVMDebug {
public:
    // The instruction pointer minus the code start.
    virtual int32_t GetCodeOffset() = 0;
    // Hold before the next instruction; in debug mode a running machine also pauses.
    virtual void Break() = 0;
    // Hold 1, step 0.
    virtual void Go() = 0;
    // Hold 1, step 1: hold again after one instruction.
    virtual void Step() = 0;
    // The hold flag: 1 going, 0 held.
    virtual int32_t IsGoing() = 0;
    // A paused machine runs again.
    virtual void Resume() = 0;
    // In debug mode a running machine pauses; the hold flag is not touched.
    virtual void Pause() = 0;
    virtual ~IVMDebug() = default;
};

class IVMSetTraceCallback {
public:
    // Stores the callback (null: none); a callback given in debug mode pauses a running machine.
    virtual void SetTraceCallback(IVMTraceCallback* callback) = 0;
    virtual ~IVMSetTraceCallback() = default;
};

// The GUIDs the machine answers its views for; the debugger asks with the same constants. The
// page view answers to three GUIDs, the first being the one to ask with.
inline constexpr common::GUID kSetTraceCallbackGuid = iid::detail::Parse("{C9EB442C-0BBD-4431-BCAE-9C5423A66D61}");
inline constexpr common::GUID kDebugPageGuids[] = {iid::detail::Parse("{4CD9EBA2-DE24-462C-AA48-8D73EA5E55ED}"),
                                                   iid::detail::Parse("{C32436B0-82EA-481E-B434-E06B59D6432F}"),
                                                   iid::detail::Parse("{C7890BD2-C402-42A9-8F97-A4EFEAD0477B}")};
inline constexpr common::GUID kDebugGuid = iid::detail::Parse("{C005D7FC-F815-4D2B-9B6A-575EFABE1C9F}");
inline constexpr common::GUID kDebugOkbFileGuid = iid::detail::Parse("{EF95E861-D06A-4BA5-88B2-B00E73A8131E}");

// The GUID the machine answers IVMGameMsg for.
inline constexpr common::GUID kGameMsgGuid = iid::detail::Parse("{87BCFA9C-1BD0-4D1C-B07A-F0F2954CAB81}");

class IVMGameMsg {
public:
    virtual int32_t GetMessageCount() = 0;
    virtual ~IVMGameMsg() = default;
};

// The script's declarations. Indices are taken unsigned; out of range gives null, -1 or 0.
class IVMDebugOkbFile {
public:
    virtual const char* GetFunctionName(int32_t function) = 0;
    virtual const char* GetStructName(int32_t structNumber) = 0;
    virtual int32_t GetFunctionVarCount(int32_t function) = 0;  // -1 out of range
    virtual const IDebugFileObjType* GetFunctionVarType(int32_t function, int32_t variable) = 0;
    virtual const char* GetFunctionVarName(int32_t function, int32_t variable) = 0;
    virtual int32_t GetGlobalCount() = 0;
    virtual const IDebugFileObjType* GetGlobalType(int32_t index) = 0;
    virtual const char* GetGlobalName(int32_t index) = 0;
    virtual int32_t GetStructMemberCount(int32_t structNumber) = 0;  // 0 out of range
    virtual const IDebugFileObjType* GetStructMemberType(int32_t structNumber, int32_t member) = 0;
    virtual const char* GetStructMemberName(int32_t structNumber, int32_t member) = 0;
    virtual ~IVMDebugOkbFile() = default;
};

// The page heap and the call stacks. A page number that names no page of the asked kind gives
// -1 or null.
class IVMDebugPage {
public:
    // The heap's table size (highest page number + 1, empty slots included).
    virtual int32_t GetPageSlotCount() = 0;
    virtual IMemory* GetPageMemory(int32_t page) = 0;
    virtual int32_t GetCurrentLocalPage() = 0;
    // -1 when the this-page stack is empty.
    virtual int32_t GetCurrentThisPage() = 0;
    // 0 to 5.
    virtual int32_t GetPageKind(int32_t page) = 0;
    // Of a local page.
    virtual int32_t GetPageFunction(int32_t page) = 0;
    // Of a struct page.
    virtual int32_t GetPageStruct(int32_t page) = 0;
    virtual int32_t GetGlobalPageNumber() = 0;
    // Of an array page.
    virtual int32_t GetArrayDepth(int32_t page) = 0;
    virtual const IDebugFileObjType* GetArrayElementType(int32_t page) = 0;
    // Entries of the local-page stack, its bottom -1 included.
    virtual int32_t GetLocalStackDepth() = 0;
    // Counted from the top (0 is the top).
    virtual int32_t GetLocalStackEntry(int32_t i) = 0;
    virtual int32_t GetArrayElementStruct(int32_t page) = 0;
    virtual int32_t GetPageRefCount(int32_t page) = 0;
    // The this-page of a local page.
    virtual int32_t GetPageThis(int32_t page) = 0;
    virtual int32_t GetThisStackDepth() = 0;
    // Counted from the top.
    virtual int32_t GetThisStackEntry(int32_t i) = 0;
    virtual int32_t GetReturnStackDepth() = 0;
    // Counted from the bottom (0 is the oldest).
    virtual int32_t GetReturnStackEntry(int32_t i) = 0;
    virtual ~IVMDebugPage() = default;
};

class CVMDebug final : public IVMDebug {
public:
    explicit CVMDebug(CPellamVM& vm) : m_vm(vm) {}
    int32_t GetCodeOffset() override;
    void Break() override;
    void Go() override;
    void Step() override;
    int32_t IsGoing() override;
    void Resume() override;
    void Pause() override;

private:
    CPellamVM& m_vm;
};

class CVMSetTraceCallBack final : public IVMSetTraceCallback {
public:
    explicit CVMSetTraceCallBack(CPellamVM& vm) : m_vm(vm) {}
    void SetTraceCallback(IVMTraceCallback* callback) override;
    // The stored callback's answer for that code offset; false when none is stored.
    bool CallTrace(int32_t codeOffset);

private:
    CPellamVM& m_vm;
};

class CVMGameMsg final : public IVMGameMsg {
public:
    explicit CVMGameMsg(const CCodeModel& model) : m_model(model) {}
    int32_t GetMessageCount() override;

private:
    const CCodeModel& m_model;
};

class CVMDebugOkbFile final : public IVMDebugOkbFile {
public:
    explicit CVMDebugOkbFile(const CCodeModel& model) : m_model(model) {}
    const char* GetFunctionName(int32_t function) override;
    const char* GetStructName(int32_t structNumber) override;
    int32_t GetFunctionVarCount(int32_t function) override;
    const IDebugFileObjType* GetFunctionVarType(int32_t function, int32_t variable) override;
    const char* GetFunctionVarName(int32_t function, int32_t variable) override;
    int32_t GetGlobalCount() override;
    const IDebugFileObjType* GetGlobalType(int32_t index) override;
    const char* GetGlobalName(int32_t index) override;
    int32_t GetStructMemberCount(int32_t structNumber) override;
    const IDebugFileObjType* GetStructMemberType(int32_t structNumber, int32_t member) override;
    const char* GetStructMemberName(int32_t structNumber, int32_t member) override;

private:
    const CCodeModel& m_model;
};

class CVMDebugPage final : public IVMDebugPage {
public:
    explicit CVMDebugPage(CPellamVM& vm) : m_vm(vm) {}
    int32_t GetPageSlotCount() override;
    IMemory* GetPageMemory(int32_t page) override;
    int32_t GetCurrentLocalPage() override;
    int32_t GetCurrentThisPage() override;
    int32_t GetPageKind(int32_t page) override;
    int32_t GetPageFunction(int32_t page) override;
    int32_t GetPageStruct(int32_t page) override;
    int32_t GetGlobalPageNumber() override;
    int32_t GetArrayDepth(int32_t page) override;
    const IDebugFileObjType* GetArrayElementType(int32_t page) override;
    int32_t GetLocalStackDepth() override;
    int32_t GetLocalStackEntry(int32_t i) override;
    int32_t GetArrayElementStruct(int32_t page) override;
    int32_t GetPageRefCount(int32_t page) override;
    int32_t GetPageThis(int32_t page) override;
    int32_t GetThisStackDepth() override;
    int32_t GetThisStackEntry(int32_t i) override;
    int32_t GetReturnStackDepth() override;
    int32_t GetReturnStackEntry(int32_t i) override;

private:
    CPellamVM& m_vm;
};

// The views the machine owns, made with it.
struct SVMViews {
    explicit SVMViews(CPellamVM& vm);
    CVMSetTraceCallBack trace;
    CVMGameMsg gameMsg;
    CVMDebugPage debugPage;
    CVMDebug debug;
    CVMDebugOkbFile okbFile;
};

}  // namespace vormelvm
