/*
 * Turns the script's dialog calls into Windows dialogs. Dispatch picks the dialog class, and the
 * open and save cases share one routine that reads the arguments, prepares the dialog through its
 * base class and runs it. The script's reference string is both input and output: it supplies the
 * starting name or folder and is overwritten only after a successful choice.
 */
#include "libraries/filedialog/filedialog.h"

#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/mainwindow.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/win32only/filedialogs.h"
#include "libraries/binding/binding.h"
#include "vm/api/vmarray.h"

namespace filedialog {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// The main window's handle, 0 when there is none.
std::uintptr_t OwnerWindow() {
    // Looked up afresh for each dialog, so no handle is kept between calls; a missing main system,
    // window or handle all end as 0.
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    auto* window = mainSystem ? static_cast<IMainWindow*>(mainSystem->QueryInterface(&iid::IMainWindow)) : nullptr;
    const std::uintptr_t handle = window ? window->GetHWND() : 0;
    if (!handle) common::TraceOutputLine("FileDialog: there is no main window to own the dialog");
    return handle;
}

// Gives an empty string for a null object or null text, so callers need only one test for nothing
// given.
std::string TextOf(IString* s) {
    const char* text = s ? s->GetString() : nullptr;
    return text ? text : "";
}

// Arguments are path, title, folder, descriptions and patterns, 0 to 4. A refused step returns
// false before the dialog is shown.
bool ShowFileDialog(win32only::CFileDlgBase& dialog, const std::vector<CHLLArg>& args) {
    const std::uintptr_t owner = OwnerWindow();
    IString* path = ArgAt(args, 0).GetRefString();
    if (!owner || !path) return false;
    dialog.SetOwner(owner);
    const std::string folder = ArgAt(args, 2).ToString();
    // An empty folder, name or title is skipped, leaving the dialog's own default; a folder or
    // name that is given but refused ends the call.
    if (!folder.empty() && !dialog.SetInitialFolder(common::RemoveBackslash(folder))) return false;
    const std::string name = TextOf(path);
    if (!name.empty() && !dialog.SetFileName(name)) return false;
    const std::string title = ArgAt(args, 1).ToString();
    if (!title.empty()) dialog.SetTitle(title);
    vormelvm::IVMArray* descriptions = ArgAt(args, 3).GetArray();
    vormelvm::IVMArray* patterns = ArgAt(args, 4).GetArray();
    // Filter i joins description i with pattern i, so the counts must agree: 3 and 2 is refused,
    // while two empty arrays pass and add no filter.
    if (!descriptions || !patterns || descriptions->GetCount() != patterns->GetCount()) return false;
    for (int32_t i = 0; i < descriptions->GetCount(); ++i) {
        IString* description = descriptions->GetString(i);
        IString* pattern = patterns->GetString(i);
        if (!description || !pattern || !dialog.AddFilter(TextOf(description), TextOf(pattern))) return false;
    }
    // A dialog that ends without a choice returns here, so the script's path keeps its old text.
    if (!dialog.Run()) return false;
    path->SetString(dialog.GetFileName().c_str());
    return true;
}

bool ShowFolderDialog(const std::vector<CHLLArg>& args) {
    const std::uintptr_t owner = OwnerWindow();
    IString* folder = ArgAt(args, 2).GetRefString();
    if (!owner || !folder) return false;
    // The choice goes into a local first, so the script's folder string is untouched when the
    // picker answers false.
    std::string chosen;
    if (!win32only::SelectFolder(chosen, owner, ArgAt(args, 0).ToString(), ArgAt(args, 1).ToString(), TextOf(folder)))
        return false;
    folder->SetString(chosen.c_str());
    return true;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    switch (function) {
    case kShowOpenFileDialog: {
        // Lives only for this case, so filters and title do not carry over to the next call.
        win32only::COpenFileDlg dialog;
        result->InitBool(ShowFileDialog(dialog, args));
        break;
    }
    case kShowSaveFileDialog: {
        win32only::CSaveFileDlg dialog;
        result->InitBool(ShowFileDialog(dialog, args));
        break;
    }
    case kShowFolderDialog: result->InitBool(ShowFolderDialog(args)); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterFileDialogLibrary() { return hllbinder::RegisterBuiltinLibrary<kFileDialogLibrary, &Dispatch>(); }

}  // namespace filedialog
