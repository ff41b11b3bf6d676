#include "libraries/system/system.h"

#include <string>

#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/clock.h"
#include "platform/termination.h"
#include "platform/window.h"
#include "shell/input/inputengine.h"
#include "vm/codemodel.h"
#include "vm/machine.h"
#include "vm/resume/globalsave.h"
#include "vm/resume/resumestore.h"

namespace systemlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::IVMMachine;

using vormelvm::ArgAt;

template <class T>
T* QueryMainSystem(const common::GUID& guid) {
    IMainSystem* system = mainsystem::GetMainSystem();
    return system ? static_cast<T*>(system->QueryInterface(&guid)) : nullptr;
}

// Functions 8 and 9: a saver or loader over the machine's save-file container, for one call.
bool SaveGlobalGroup(IVMMachine* vm, const std::vector<CHLLArg>& args, bool save) {
    int32_t* countOut = ArgAt(args, 3).GetRefInt();
    const std::string key = ArgAt(args, 0).ToString();
    const std::string file = ArgAt(args, 1).ToString();
    const std::string group = ArgAt(args, 2).ToString();
    int32_t count = 0;
    bool ok = false;
    // An empty group name saves nothing; a load without a group restores whatever matches.
    if (vm && !(save && group.empty())) {
        const bool debug = vm->IsDebugMode();
        const bool undeclared = !group.empty() && vm->GetCodeModelRef().FindObjectGroup(group) < 0;
        if (save) {
            vormelvm::CGlobalSaver saver(vm->GetSaveFileContainer());
            ok = saver.Save(group, key, file, count, vm->GetCodeModelRef(), vm->GetPageHeap());
        } else {
            vormelvm::CGlobalLoader loader(vm->GetSaveFileContainer());
            loader.SetTraceDrops(debug);
            ok = loader.Load(group, key, file, count, vm->GetCodeModelRef(), vm->GetPageHeap());
        }
        // A misspelt group still answers true with nothing in it: the author hears of it here. (A
        // load under the old name of a group an update renamed restores its file's globals.)
        if (debug && undeclared && (save || count == 0))
            common::TraceOutputLine(std::string(save ? "SaveGlobalGroup" : "LoadGlobalGroup") + "(" + file +
                                    "): the script declares no object group " + group + ": no global is " +
                                    (save ? "saved" : "restored"));
    }
    if (countOut) *countOut = count;
    return ok;
}

void RestartGame(IVMMachine* vm) {
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return;
    if (vm) vm->PrepareRestart();
    system->RequestRestart();
}

// Through the installed clock, so a run on a virtual clock stays deterministic.
void Sleep(int32_t milliseconds) {
    if (milliseconds < 0) return;
    // 0 yields. A script's long sleep gives way to the end of the process, which its next pump takes.
    platform::SleepUnlessEndPending(static_cast<uint32_t>(milliseconds));
}

// The profiler's hot key: while the two keys right of L (';' and ':' on a Japanese keyboard) are
// held in the active window a measurement runs; releasing them stops one the keys started.
void DriveProfilerHotKey(IVMMachine& vm) {
    namespace win = platform::window::win;
    suvo::CInputEngine* engine = suvo::GetInputEngine();
    const bool held = engine && engine->Initialize() && engine->ActiveState()->IsActive() &&
                      (platform::window::GetKeyState(win::VK_OEM_1) & 0x8000) && engine->IsKeyDown(win::VK_OEM_PLUS);
    if (held)
        vm.StartProfiling(true);
    else
        vm.StopProfiling(true);
}

std::string Trace(IVMMachine* vm, std::string text) {
    if (vm && vm->IsDebugMode()) common::TraceOutput(text);
    return text;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    IVMMachine* vm = vormelvm::GetMachine();
    switch (function) {
    case kResumeSave:
        // Only reached when "system" is not the script's library 0; the instruction itself
        // carries out the real save.
        ArgAt(args, 0).ToString();
        ArgAt(args, 1).ToString();
        ArgAt(args, 2).GetRefInt();
        result->InitBool(false);
        break;
    case kResumeLoad:
        ArgAt(args, 0).ToString();
        ArgAt(args, 1).ToString();
        result->InitVoid();
        break;
    case kPumpWindowMessages:
        if (vm && vm->PumpWindowMessages() && vm->IsDebugMode()) DriveProfilerHotKey(*vm);
        result->InitVoid();
        break;
    case kEndGame:
        ArgAt(args, 0).ToInt();  // the exit value has no effect
        if (vm) vm->EndGame();
        result->InitVoid();
        break;
    case kRestartGame:
        RestartGame(vm);
        result->InitVoid();
        break;
    case kQueryDebugMode: result->InitBool(vm && vm->IsDebugMode()); break;
    case kResumeWriteComment:
    case kResumeReadComment: {
        const std::string key = ArgAt(args, 0).ToString();
        const std::string name = ArgAt(args, 1).ToString();
        vormelvm::IVMArray* comments = ArgAt(args, 2).GetArray();
        bool ok = false;
        if (vm)
            ok = function == kResumeWriteComment ? vm->ResumeWriteComment(key, name, comments)
                                                 : vm->ResumeReadComment(key, name, comments);
        result->InitBool(ok);
        break;
    }
    case kSaveGlobalGroup:
    case kLoadGlobalGroup: result->InitBool(SaveGlobalGroup(vm, args, function == kSaveGlobalGroup)); break;
    case kResumeImageExists: result->InitBool(vm && vm->GetResumeStore().Exists(ArgAt(args, 0).ToString())); break;
    case kResumeImageDelete: result->InitBool(vm && vm->GetResumeStore().Delete(ArgAt(args, 0).ToString())); break;
    case kResumeImageCopy: {
        const std::string destination = ArgAt(args, 0).ToString();
        const std::string source = ArgAt(args, 1).ToString();
        result->InitBool(vm && vm->GetResumeStore().CopyImage(destination, source));
        break;
    }
    case kSleepMilliseconds:
        Sleep(ArgAt(args, 0).ToInt());
        result->InitVoid();
        break;
    case kTraceText: result->InitString(Trace(vm, ArgAt(args, 0).ToString())); break;
    case kTraceTextLine: result->InitString(Trace(vm, ArgAt(args, 0).ToString() + "\n")); break;
    case kShowErrorBox: {
        const std::string text = ArgAt(args, 0).ToString();
        usernotice::Error(text);
        result->InitString(text);
        break;
    }
    case kAskOkCancel:
        result->InitInt(usernotice::ErrorOkCancel(ArgAt(args, 0).ToString()) == usernotice::kIDOK ? 1 : 0);
        break;
    case kReportScriptError: {
        const std::string text = ArgAt(args, 0).ToString();
        if (vm) vm->ErrorAskContinue(text);
        result->InitString(text);
        break;
    }
    case kOpenWebPage: {
        const std::string address = ArgAt(args, 0).ToString();
        if (auto* web = QueryMainSystem<IOpenWeb>(iid::IOpenWeb)) web->OpenURL(address.c_str());
        result->InitVoid();
        break;
    }
    case kGetSaveFolderPath: result->InitString(vm ? vm->GetSaveFolderPath() : std::string()); break;
    case kQueryGameName: result->InitString(vm ? vm->GetGameName() : std::string()); break;
    case kGetElapsedMilliseconds: {
        auto* timer = QueryMainSystem<ITimer>(iid::ITimer);
        result->InitInt(timer ? timer->GetTime() : 0);
        break;
    }
    case kGetCallStackFunctionName:
        result->InitString(vm ? vm->GetCallStackFunctionName(ArgAt(args, 0).ToInt()) : std::string());
        break;
    case kScriptFunctionExists:
        result->InitBool(vm && vm->GetCodeModelRef().FindFunction(ArgAt(args, 0).ToString()) != nullptr);
        break;
    default: result->InitInvalid(); break;
    }
    return result;
}

}  // namespace systemlib
