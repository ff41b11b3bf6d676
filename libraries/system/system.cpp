#include "libraries/system/system.h"

#include <chrono>
#include <string>
#include <thread>

#include "foundation/common/trace.h"
#include "shell/guids.h"
#include "shell/mainsystem/mainsystem.h"
#include "shell/mainsystem/processwide.h"
#include "shell/mainsystem/services.h"
#include "shell/usernotice/usernotice.h"
#include "vm/pages/funcpage.h"
#include "vm/resume/globalsave.h"
#include "vm/vm.h"

namespace systemlib {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CPellamVM;

using vormelvm::ArgAt;

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

template <class T>
T* QueryMainSystem(const common::GUID& guid) {
    IMainSystem* system = mainsystem::GetMainSystem();
    return system ? static_cast<T*>(system->QueryInterface(&guid)) : nullptr;
}

// Functions 8 and 9: a saver or loader over the machine's save-file container, for one call.
bool SaveGlobalGroup(CPellamVM* vm, const std::vector<CHLLArg>& args, bool save) {
    int32_t* countOut = ArgAt(args, 3).GetRefInt();
    const std::string key = ArgAt(args, 0).ToString();
    const std::string file = ArgAt(args, 1).ToString();
    const std::string group = ArgAt(args, 2).ToString();
    int32_t count = 0;
    bool ok = false;
    // An empty group name saves nothing; a load without a group restores whatever matches.
    if (vm && !(save && group.empty())) {
        if (save) {
            vormelvm::CGlobalSaver saver(vm->GetSaveFileContainer());
            ok = saver.Save(group, key, file, count, vm->GetCodeModelRef(), vm->GetPageHeap());
        } else {
            vormelvm::CGlobalLoader loader(vm->GetSaveFileContainer());
            ok = loader.Load(group, key, file, count, vm->GetCodeModelRef(), vm->GetPageHeap());
        }
    }
    if (countOut) *countOut = count;
    return ok;
}

void PumpWindowMessages(CPellamVM* vm) {
    if (!vm) return;
    IWinMsg* pump = vm->GetWinMsg();
    if (!pump || !pump->PumpMessages()) {
        vm->SetRunState(vormelvm::kStopped);
        return;
    }
    // The debug-mode profiler hot key belongs here; the profiler and the input engine it reads
    // the keys from do not exist yet, so there is nothing to drive.
}

void EndGame(CPellamVM* vm) {
    if (!vm) return;
    if (vm->m_shutdown) vm->m_shutdown->Shutdown();
    vm->PauseAndStop();
}

void RestartGame(CPellamVM* vm) {
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) return;
    if (vm) {
        // The dispatcher pumps before the next instruction; that pump sees the pending restart
        // and stops the machine.
        vm->SetHold(false);
        if (vm->IsDebugMode() && vm->GetRunState() == vormelvm::kRunning) vm->SetRunState(vormelvm::kPaused);
    }
    system->RequestRestart();
}

void Sleep(int32_t milliseconds) {
    if (milliseconds < 0) return;
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string Trace(CPellamVM* vm, std::string text) {
    if (vm && vm->IsDebugMode()) common::TraceOutput(text);
    return text;
}

std::string SaveFolderPath(CPellamVM* vm) {
    if (!vm) return {};
    std::string path;
    if (vm->m_vormexPath) path = Text(vm->m_vormexPath->GetSaveFolder());
    if (vm->m_vormidIni) path += Text(vm->m_vormidIni->GetSaveFolderName());
    return path;
}

std::string CallStackFunctionName(CPellamVM* vm, int32_t depth) {
    if (!vm || depth < 0) return {};
    const vormelvm::SCallStack& frames = vm->m_localPageStack;
    if (depth >= frames.Depth()) return {};
    const int32_t page = frames.entries[frames.Depth() - 1 - depth];
    const vormelvm::CFuncPage* local = vm->GetPageHeap().GetFuncPage(page);
    const vormelvm::SFunctionInfo* function = local ? local->GetFunction() : nullptr;
    if (!function) return {};
    const int32_t number = function->number;
    const auto& functions = vm->GetCodeModelRef().GetFunctions();
    if (number < 0 || static_cast<size_t>(number) >= functions.size()) return {};
    return functions[static_cast<size_t>(number)].name;
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    CPellamVM* vm = vormelvm::GetVM();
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
        PumpWindowMessages(vm);
        result->InitVoid();
        break;
    case kEndGame:
        ArgAt(args, 0).ToInt();  // the exit value has no effect
        EndGame(vm);
        result->InitVoid();
        break;
    case kRestartGame:
        RestartGame(vm);
        result->InitVoid();
        break;
    case kQueryDebugMode:
        result->InitBool(vm && vm->IsDebugMode());
        break;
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
    case kLoadGlobalGroup:
        result->InitBool(SaveGlobalGroup(vm, args, function == kSaveGlobalGroup));
        break;
    case kResumeImageExists:
        result->InitBool(vm && vm->GetResumeStore().Exists(ArgAt(args, 0).ToString()));
        break;
    case kResumeImageDelete:
        result->InitBool(vm && vm->GetResumeStore().Delete(ArgAt(args, 0).ToString()));
        break;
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
    case kTraceText:
        result->InitString(Trace(vm, ArgAt(args, 0).ToString()));
        break;
    case kTraceTextLine:
        result->InitString(Trace(vm, ArgAt(args, 0).ToString() + "\n"));
        break;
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
        if (auto* web = QueryMainSystem<IOpenWeb>(iid::IOpenWeb)) web->OpenAddress(address.c_str());
        result->InitVoid();
        break;
    }
    case kGetSaveFolderPath:
        result->InitString(SaveFolderPath(vm));
        break;
    case kQueryGameName:
        result->InitString(vm && vm->m_vormidIni ? Text(vm->m_vormidIni->GetGameName()) : std::string());
        break;
    case kGetElapsedMilliseconds: {
        auto* timer = QueryMainSystem<ITimer>(iid::ITimer);
        result->InitInt(timer ? timer->GetElapsedMilliseconds() : 0);
        break;
    }
    case kGetCallStackFunctionName:
        result->InitString(CallStackFunctionName(vm, ArgAt(args, 0).ToInt()));
        break;
    case kScriptFunctionExists:
        result->InitBool(vm && vm->GetCodeModelRef().FindFunctionNumber(ArgAt(args, 0).ToString()) >= 0);
        break;
    default:
        result->InitInvalid();
        break;
    }
    return result;
}

}  // namespace systemlib
