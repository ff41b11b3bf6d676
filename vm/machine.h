// The machine as script libraries see it: what they may ask of it and tell it, never its layout.
// The machine (vm/vm.h) implements it; libraries include this header, not vm/vm.h, so the
// machine's members can change without touching them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vormelvm {

class CCodeModel;
class CPageHeap;
class CResumeStore;
class CSaveFileContainer;
class IVMArray;

class IVMMachine {
public:
    // The loaded script and the pages its values live in.
    virtual CCodeModel& GetCodeModelRef() = 0;
    virtual CPageHeap& GetPageHeap() = 0;
    // Script-global save files and resume images in the save folder.
    virtual CSaveFileContainer& GetSaveFileContainer() = 0;
    virtual CResumeStore& GetResumeStore() = 0;
    virtual bool ResumeWriteComment(const std::string& key, const std::string& name, IVMArray* comments) = 0;
    virtual bool ResumeReadComment(const std::string& key, const std::string& name, IVMArray* comments) = 0;

    virtual bool IsDebugMode() = 0;
    // Pumps the window's messages; when pumping has ended the machine stops and false comes back.
    virtual bool PumpWindowMessages() = 0;
    // Ends the game: the window writes the persistent stores and goes; the machine stops.
    virtual void EndGame() = 0;
    // Before a restart request: the machine stops at the next instruction.
    virtual void PrepareRestart() = 0;
    // A continuable script error (the error dialog); true when the player continued.
    virtual bool ErrorAskContinue(std::string_view message) = 0;
    // Profiling by the script (false) or the hot key (true); vm/profiler.h.
    virtual bool StartProfiling(bool byHotKey) = 0;
    virtual bool StopProfiling(bool byHotKey) = 0;

    // The save folder: the save root followed by the ini's save-folder name ("" without the shell).
    virtual std::string GetSaveFolderPath() = 0;
    // The ini's game name ("" without the shell).
    virtual std::string GetGameName() = 0;
    // The compiled name of the function `depth` frames below the running one; "" outside.
    virtual std::string GetCallStackFunctionName(int32_t depth) = 0;

protected:
    ~IVMMachine() = default;
};

// The installed machine (null when none).
IVMMachine* GetMachine();

}  // namespace vormelvm
