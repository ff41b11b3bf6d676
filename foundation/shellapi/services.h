// The services the main system and its window answer by GUID (foundation/shellapi/guids.h), as the engines call
// them. None is reference counted: the main system owns them and they live until shutdown.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"

// IWinMsg: pumps the main window's pending messages. False once pumping stopped (quit seen,
// shutdown, or a restart requested).
class IWinMsg {
public:
    virtual bool PumpMessages() = 0;

protected:
    ~IWinMsg() = default;
};

// IShutdown: stops pumping and ends the game (the window writes the persistent stores and goes).
class IShutdown {
public:
    virtual void Shutdown() = 0;

protected:
    ~IShutdown() = default;
};

// IVormexPath.
class IVormexPath {
public:
    // The game folder ending in exactly one backslash.
    virtual const char* GetGameFolder() = 0;
    // The save root folder, always ending in a backslash.
    virtual const char* GetSaveFolder() = 0;

protected:
    ~IVormexPath() = default;
};

// The start-up ini object (iid::IVormidIni and iid::IVormidIni2). Texts are cp932 C strings.
class IVormidIni {
public:
    virtual const char* GetGameName() = 0;        // "" when absent
    virtual const char* GetRegName() = 0;         // "" when absent
    virtual const char* GetCodeName() = 0;        // the compiled-script file name, "code.okb" by default
    virtual const char* GetSaveFolderName() = 0;  // "SaveData" by default

protected:
    ~IVormidIni() = default;
};

// IGameVersion: the version number of the loaded compiled script.
class IGameVersion {
public:
    virtual void SetGameVersion(int32_t version) = 0;
    virtual int32_t GetGameVersion() = 0;

protected:
    ~IGameVersion() = default;
};

// IDebugMode: true when the debug-information file was loaded at start-up.
class IDebugMode {
public:
    virtual bool IsDebugMode() = 0;

protected:
    ~IDebugMode() = default;
};

// IDebugFile: the debug-information file. The machine uses the function count; EX texts ask for
// named values (Emvo constants).
class IDebugFile {
public:
    // The number of functions the file describes (0 when no file was loaded).
    virtual int32_t GetFunctionCount() = 0;
    // Named values of the file's name-to-value tables. Names are cp932, compared exactly; every
    // query answers absent (false, 0, 0.0, null) when no file was loaded.
    virtual bool HasNamedInt(const char* name) = 0;
    virtual int32_t GetNamedInt(const char* name) = 0;
    virtual bool HasNamedFloat(const char* name) = 0;
    virtual float GetNamedFloat(const char* name) = 0;
    virtual bool HasNamedString(const char* name) = 0;
    virtual const char* GetNamedString(const char* name) = 0;  // NUL-ended; valid while the file lives
    virtual bool HasNamedBool(const char* name) = 0;
    virtual bool GetNamedBool(const char* name) = 0;

protected:
    ~IDebugFile() = default;
};

// IMainWindow, as far as the machine uses it: the parent of the VM error dialog.
class IMainWindowHandle {
public:
    // The window handle; 0 when there is no window.
    virtual std::uintptr_t GetWindowHandle() = 0;

protected:
    ~IMainWindowHandle() = default;
};

// IOpenWeb (answered by the main window): opens an address in the user's web browser.
class IOpenWeb {
public:
    virtual void OpenAddress(const char* address) = 0;

protected:
    ~IOpenWeb() = default;
};

// ITimer (answered by the main system): milliseconds since the main system started the game.
class ITimer {
public:
    virtual int32_t GetElapsedMilliseconds() = 0;

protected:
    ~ITimer() = default;
};

// IDXOption (answered by the main window): the display options the graphics engine reads. Id 0 is
// the anti-alias level 0..4.
class IDXOption {
public:
    virtual void Set(int32_t id, int32_t value) = 0;
    // False when the id is unknown (the value is then left as it was).
    virtual bool Get(int32_t id, int32_t* value) = 0;

protected:
    ~IDXOption() = default;
};

// ISetCallback (answered by the main system): the list of objects kept alive until the end of
// the VM's run. The main system releases every entry once and empties the list when the run
// has ended (before a restart or shutdown tears the components down) and on ClearCallbacks; an
// engine registers an object whose release finalises it.
class ISetCallback {
public:
    // Holds a reference of its own to the object.
    virtual void SetCallback(IInterface* object) = 0;

protected:
    ~ISetCallback() = default;
};
