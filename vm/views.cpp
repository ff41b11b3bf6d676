/*
 * Serves a debugger's run control and inspection by forwarding each call to the machine, its page
 * heap, its call stacks or its code model. The views keep only a reference to the machine or to
 * the model and cache nothing, so an answer reflects the state at the moment of the call. Control
 * works on two independent things: the hold and step flags, and the run state, which is moved only
 * between running and paused. Names and types come back as pointers into data owned elsewhere, so
 * a caller must neither free them nor keep them past a change to that data.
 */
#include "vm/views.h"

#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/structpage.h"
#include "vm/vm.h"

namespace vormelvm {

namespace {

// Element i of a vector, the index taken unsigned; null outside.
template <class T>
const T* At(const std::vector<T>& items, int32_t index) {
    // One comparison covers both ends: -1 converts to 4294967295, which is not below the size, so
    // it gives null just as an index past the end does.
    return static_cast<uint32_t>(index) < items.size() ? &items[static_cast<uint32_t>(index)] : nullptr;
}

const char* NameOf(const std::string* name) { return name ? name->c_str() : nullptr; }

// Entry i counted from the top of a call stack; -1 out of range.
int32_t FromTop(const SCallStack& stack, int32_t i) {
    if (i < 0 || i >= stack.Depth()) return -1;
    // `top` points one past the newest entry. With a depth of 3, i = 0 reads top[-1], the newest,
    // and i = 2 reads top[-3], the bottom.
    return stack.top[-1 - i];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Run control

int32_t CVMDebug::GetCodeOffset() { return m_vm.HeldCodeOffset(); }

void CVMDebug::Break() {
    // False is the held value of this flag; Go and Step set it to true, and IsGoing reports it
    // unchanged.
    m_vm.SetHold(false);
    // Go and Step leave the run state alone, so a machine paused here needs Resume as well as one
    // of them.
    if (m_vm.IsDebugMode() && m_vm.GetRunState() == kRunning) m_vm.SetRunState(kPaused);
}

void CVMDebug::Go() {
    m_vm.SetHold(true);
    // Clears a step request left by an earlier Step, which would otherwise hold the machine again
    // after one instruction.
    m_vm.SetStep(false);
}

void CVMDebug::Step() {
    m_vm.SetHold(true);
    m_vm.SetStep(true);
}

int32_t CVMDebug::IsGoing() { return m_vm.IsHeld() ? 1 : 0; }

void CVMDebug::Resume() {
    // Only a paused machine is changed, so any other run state survives a stray call. Unlike
    // Pause, this does not ask for debug mode.
    if (m_vm.GetRunState() == kPaused) m_vm.SetRunState(kRunning);
}

void CVMDebug::Pause() {
    if (m_vm.IsDebugMode() && m_vm.GetRunState() == kRunning) m_vm.SetRunState(kPaused);
}

void CVMSetTraceCallBack::SetTraceCallback(IVMTraceCallback* callback) {
    m_vm.SetTraceCallback(callback);
    // Clearing the callback with null does not resume a machine that an earlier registration
    // paused.
    if (callback && m_vm.IsDebugMode() && m_vm.GetRunState() == kRunning) m_vm.SetRunState(kPaused);
}

bool CVMSetTraceCallBack::CallTrace(int32_t codeOffset) {
    IVMTraceCallback* callback = m_vm.GetTraceCallback();
    return callback ? callback->OnTrace(codeOffset) : false;
}

int32_t CVMGameMsg::GetMessageCount() { return static_cast<int32_t>(m_model.GetMessages().size()); }

// ---------------------------------------------------------------------------------------------
// Declarations

const char* CVMDebugOkbFile::GetFunctionName(int32_t function) {
    const SFunctionInfo* f = At(m_model.GetFunctions(), function);
    return f ? f->name.c_str() : nullptr;
}

const char* CVMDebugOkbFile::GetStructName(int32_t structNumber) {
    const SStructInfo* s = At(m_model.GetStructs(), structNumber);
    return s ? s->name.c_str() : nullptr;
}

int32_t CVMDebugOkbFile::GetFunctionVarCount(int32_t function) {
    const SFunctionInfo* f = At(m_model.GetFunctions(), function);
    // -1 keeps an unknown function apart from one without variables, which gives 0.
    return f ? static_cast<int32_t>(f->variables.size()) : -1;
}

const IDebugFileObjType* CVMDebugOkbFile::GetFunctionVarType(int32_t function, int32_t variable) {
    const SFunctionInfo* f = At(m_model.GetFunctions(), function);
    // The second lookup runs only when the function was found; a bad number at either level ends
    // as null.
    const SVariableInfo* v = f ? At(f->variables, variable) : nullptr;
    return v ? &v->type : nullptr;
}

const char* CVMDebugOkbFile::GetFunctionVarName(int32_t function, int32_t variable) {
    const SFunctionInfo* f = At(m_model.GetFunctions(), function);
    const SVariableInfo* v = f ? At(f->variables, variable) : nullptr;
    return v ? v->name.c_str() : nullptr;
}

int32_t CVMDebugOkbFile::GetGlobalCount() { return static_cast<int32_t>(m_model.GetGlobals().size()); }

const IDebugFileObjType* CVMDebugOkbFile::GetGlobalType(int32_t index) {
    const SVariableInfo* v = At(m_model.GetGlobals(), index);
    return v ? &v->type : nullptr;
}

const char* CVMDebugOkbFile::GetGlobalName(int32_t index) {
    const SVariableInfo* v = At(m_model.GetGlobals(), index);
    return v ? v->name.c_str() : nullptr;
}

int32_t CVMDebugOkbFile::GetStructMemberCount(int32_t structNumber) {
    const SStructInfo* s = At(m_model.GetStructs(), structNumber);
    // Here an unknown struct and a struct without members both give 0, so the count cannot be used
    // to test whether the number is valid.
    return s ? static_cast<int32_t>(s->members.size()) : 0;
}

const IDebugFileObjType* CVMDebugOkbFile::GetStructMemberType(int32_t structNumber, int32_t member) {
    const SStructInfo* s = At(m_model.GetStructs(), structNumber);
    const SVariableInfo* v = s ? At(s->members, member) : nullptr;
    return v ? &v->type : nullptr;
}

const char* CVMDebugOkbFile::GetStructMemberName(int32_t structNumber, int32_t member) {
    const SStructInfo* s = At(m_model.GetStructs(), structNumber);
    const SVariableInfo* v = s ? At(s->members, member) : nullptr;
    return NameOf(v ? &v->name : nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pages and call stacks

int32_t CVMDebugPage::GetPageSlotCount() { return m_vm.GetPageHeap().GetTableSize(); }

IMemory* CVMDebugPage::GetPageMemory(int32_t page) {
    CPage* p = m_vm.GetPageHeap().GetPage(page);
    return p ? p->GetMemory() : nullptr;
}

int32_t CVMDebugPage::GetCurrentLocalPage() { return m_vm.GetCurrentLocalPage(); }

int32_t CVMDebugPage::GetCurrentThisPage() { return FromTop(m_vm.ThisPageStack(), 0); }

int32_t CVMDebugPage::GetPageKind(int32_t page) {
    CPage* p = m_vm.GetPageHeap().GetPage(page);
    return p ? static_cast<int32_t>(p->GetKind()) : -1;
}

int32_t CVMDebugPage::GetPageFunction(int32_t page) {
    CFuncPage* p = m_vm.GetPageHeap().GetFuncPage(page);
    const SFunctionInfo* f = p ? p->GetFunction() : nullptr;
    // -1 covers both a page that is not a local page and a local page with no function attached.
    return f ? f->number : -1;
}

int32_t CVMDebugPage::GetPageStruct(int32_t page) {
    // The heap is asked for this kind of page, which is what makes the downcast valid; a null
    // result stays null through the cast.
    auto* p = static_cast<CStructPage*>(m_vm.GetPageHeap().GetPageOfKind(page, kPageStruct));
    const SStructInfo* declaration = p ? p->GetDeclaration() : nullptr;
    // The declaration's number is found by searching the code model for its name.
    return declaration ? m_vm.GetCodeModelRef().FindStructNumber(declaration->name) : -1;
}

int32_t CVMDebugPage::GetGlobalPageNumber() { return m_vm.GetPageHeap().GetGlobalPageNumber(); }

int32_t CVMDebugPage::GetArrayDepth(int32_t page) {
    auto* p = static_cast<CArrayPage*>(m_vm.GetPageHeap().GetPageOfKind(page, kPageArray));
    return p ? p->ElementArrayDepth() : -1;
}

const IDebugFileObjType* CVMDebugPage::GetArrayElementType(int32_t page) {
    auto* p = static_cast<CArrayPage*>(m_vm.GetPageHeap().GetPageOfKind(page, kPageArray));
    return p ? &p->GetElementType() : nullptr;
}

int32_t CVMDebugPage::GetLocalStackDepth() { return m_vm.LocalPageStack().Depth(); }

int32_t CVMDebugPage::GetLocalStackEntry(int32_t i) { return FromTop(m_vm.LocalPageStack(), i); }

int32_t CVMDebugPage::GetArrayElementStruct(int32_t page) {
    auto* p = static_cast<CArrayPage*>(m_vm.GetPageHeap().GetPageOfKind(page, kPageArray));
    return p ? p->ElementStructNumber() : -1;
}

int32_t CVMDebugPage::GetPageRefCount(int32_t page) { return m_vm.GetPageHeap().GetPageRefCount(page); }

int32_t CVMDebugPage::GetPageThis(int32_t page) {
    CFuncPage* p = m_vm.GetPageHeap().GetFuncPage(page);
    return p ? p->GetThisPage() : -1;
}

int32_t CVMDebugPage::GetThisStackDepth() { return m_vm.ThisPageStack().Depth(); }

int32_t CVMDebugPage::GetThisStackEntry(int32_t i) { return FromTop(m_vm.ThisPageStack(), i); }

int32_t CVMDebugPage::GetReturnStackDepth() { return m_vm.ReturnStack().Depth(); }

int32_t CVMDebugPage::GetReturnStackEntry(int32_t i) {
    // The index goes straight into `entries`, the opposite direction to FromTop: with a depth of
    // 3, entry 2 is the newest here but the bottom one in GetLocalStackEntry.
    if (i < 0 || i >= m_vm.ReturnStack().Depth()) return -1;
    return m_vm.ReturnStack().entries[i];
}

// The code model is fetched during construction, so the machine must already be able to return it.
// Two views then keep that reference, so the model object must stay the same one for as long as
// they live.
SVMViews::SVMViews(CPellamVM& vm)
    : trace(vm), gameMsg(vm.GetCodeModelRef()), debugPage(vm), debug(vm), okbFile(vm.GetCodeModelRef()) {}

}  // namespace vormelvm
