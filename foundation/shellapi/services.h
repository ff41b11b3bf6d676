// The services the main system and its window answer by GUID (foundation/shellapi/guids.h), as the engines call
// them. None is reference counted: the main system owns them and they live until shutdown.
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/memory.h"

// IWinMsg (answered by the main window): pumps the window's pending messages. False once
// pumping stopped (quit seen, shutdown, or a restart requested).
class IWinMsg {
public:
    virtual bool Pump() = 0;
    virtual ~IWinMsg() = default;
};

// IShutdown (answered by the main window): stops pumping and ends the game (the window writes the
// persistent stores and goes).
class IShutdown {
public:
    virtual void Shutdown() = 0;
    virtual ~IShutdown() = default;
};

// IVormexPath (answered by the main system): the path roots, each ending in one backslash.
class IVormexPath {
public:
    // The game folder.
    virtual const char* GetGameFolder() = 0;
    // A second root, the same text as the game folder.
    virtual const char* GetRootFolder() = 0;
    // The user-data root: the save folder is this root followed by the ini's SaveFolder.
    virtual const char* GetUserFolder() = 0;
    virtual ~IVormexPath() = default;
};

// The start-up ini object (iid::IVormidIni and iid::IVormidIni2 answer the same object). Texts are
// cp932 C strings, valid while the object lives.
class IVormidIni {
public:
    virtual int32_t GetIniFileVersion() = 0;
    virtual const char* GetGameName() = 0;   // "" when absent
    virtual const char* GetRegName() = 0;    // "" when absent
    virtual const char* GetCodeName() = 0;   // the compiled-script file name, "code.okb" by default
    virtual const char* GetDLLFolder() = 0;  // "DLL" by default
    // The LoadDLL entry, null outside 0..count-1.
    virtual const char* GetLoadDLL(int32_t index) = 0;
    virtual const char* GetSaveFolder() = 0;  // the save folder's name, "SaveData" by default
    virtual bool IsUseJoypad() = 0;
    // The view sizes: always 1280 x 720, whatever the ini says.
    virtual int32_t GetViewWidth() = 0;
    virtual int32_t GetViewHeight() = 0;
    virtual int32_t GetSubViewWidth() = 0;
    virtual int32_t GetSubViewHeight() = 0;
    virtual ~IVormidIni() = default;
};
class IVormidIni2 : public IVormidIni {};

// IGameVersion (answered by the main system): the version number of the loaded compiled script.
class IGameVersion {
public:
    virtual void SetVersion(int32_t version) = 0;
    virtual int32_t GetVersion() = 0;
    virtual ~IGameVersion() = default;
};

// ITimer (answered by the main system): milliseconds of the program clock since the main system
// last started the engines.
class ITimer {
public:
    virtual int32_t GetTime() = 0;
    virtual ~ITimer() = default;
};

// ISetCallback (answered by the main system): keeps registered objects alive (with a reference of
// its own) until the end of the VM run.
class ISetCallback {
public:
    virtual void SetCallback(IInterface* object) = 0;
    virtual ~ISetCallback() = default;
};

// ISystemVariable (answered by the main system): two tables of text values by text name, kept
// across restarts, never saved. Returned texts stay valid until their entry changes.
class ISystemVariable {
public:
    virtual bool IsVariable(const char* name) = 0;
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual const char* GetVariable(const char* name) = 0;  // "" when absent
    virtual int32_t GetVariableCount() = 0;
    virtual const char* GetVariableAt(int32_t index) = 0;  // the value; "" outside 0..count-1
    virtual void DeleteVariable(const char* name) = 0;
    virtual bool IsVariable2(const char* name) = 0;
    virtual void SetVariable2(const char* name, const char* value) = 0;
    virtual const char* GetVariable2(const char* name) = 0;
    virtual int32_t GetVariableCount2() = 0;
    virtual const char* GetVariableAt2(int32_t index) = 0;
    virtual void DeleteVariable2(const char* name) = 0;
    virtual ~ISystemVariable() = default;
};

// IDebugMode: true when the debug-information file was loaded at start-up.
class IDebugMode {
public:
    virtual bool IsDebugMode() = 0;

protected:
    ~IDebugMode() = default;
};

// The debug-information file's records (debug/debugfile). Texts are cp932 C strings that stay
// valid while the file lives; none of the records is counted.
class IDebugFileObjType;  // the type descriptor, vm/api/objtype.h

// A function of the compiled script (record i describes script function i), or a struct's method.
class IDebugFileFunction {
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetSignature() const = 0;  // "Name(int a, string b)"
    virtual const char* GetInfoText() const = 0;
    virtual int32_t GetInfoNumber() const = 0;

protected:
    ~IDebugFileFunction() = default;
};

class IDebugFileStruct {
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetInfoText() const = 0;
    virtual int32_t GetInfoNumber() const = 0;
    virtual int32_t GetMethodCount() const = 0;
    // Null outside 0..count-1.
    virtual const IDebugFileFunction* GetMethod(int32_t index) const = 0;

protected:
    ~IDebugFileStruct() = default;
};

// Where a variable or constant is named in a source file. Kinds: 0 global (GetIndex is the slot in
// the global page), 1 local (slot in the local page of GetFunctionNumber), 2 constant (the value
// by its type code), 3 member of the struct whose method GetFunctionNumber runs (slot GetIndex).
class IDebugFileVarSource {
public:
    virtual int32_t GetKind() const = 0;
    virtual const IDebugFileObjType* GetType() const = 0;
    virtual const char* GetName() const = 0;
    // The four positions as the file stores them, B and D less one.
    virtual int32_t GetPositionA() const = 0;
    virtual int32_t GetPositionB() const = 0;
    virtual int32_t GetPositionC() const = 0;
    virtual int32_t GetPositionD() const = 0;
    virtual int32_t GetIndex() const = 0;
    virtual int32_t GetFunctionNumber() const = 0;
    virtual int32_t GetIntValue() const = 0;
    virtual float GetFloatValue() const = 0;
    virtual const char* GetStringValue() const = 0;

protected:
    ~IDebugFileVarSource() = default;
};

// IDebugFile: the debug-information file: code offsets to source lines and back, the script's
// functions and structs, the sources and their variables, the toolchain's named values. Every
// query answers as an empty file (counts 0, null, false, -1) when no file was loaded; an index
// outside a table gives null, 0 or false.
class IDebugFile {
public:
    // The file and line a code offset belongs to; both -1 when no file's line table has it.
    virtual void FindSourcePosition(int32_t& file, int32_t& line, int32_t codeOffset) = 0;
    // The code offset of a line, or of the nearest earlier line with code; false for a file or
    // line outside the tables, or no code at or before the line.
    virtual bool GetLineCodeOffset(int32_t file, int32_t line, int32_t& codeOffset) = 0;
    virtual int32_t GetStructCount() = 0;
    virtual const IDebugFileStruct* GetStruct(uint32_t index) = 0;
    // The number of functions the file describes (0 when no file was loaded).
    virtual int32_t GetFunctionCount() = 0;
    // The last record of that name; null when none (or a null name).
    virtual const IDebugFileFunction* FindFunction(const char* name) = 0;
    virtual const IDebugFileFunction* GetFunction(uint32_t index) = 0;
    virtual int32_t GetFileCount() = 0;
    virtual const char* GetFileName(uint32_t index) = 0;
    // The source text with one NUL after it; null when the file stored no text. No reference is
    // added: the buffer lives as long as the debug file.
    virtual IMemory* GetSourceText(uint32_t index) = 0;
    virtual int32_t GetVarSourceCount(uint32_t file) = 0;
    virtual const IDebugFileVarSource* GetVarSource(int32_t file, uint32_t index) = 0;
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

// IOpenWeb (answered by the main window): asks the player, then opens an address in the web
// browser; opens a local .html/.htm document.
class IOpenWeb {
public:
    virtual void OpenURL(const char* address) = 0;
    virtual void OpenFile(const char* path) = 0;
    virtual ~IOpenWeb() = default;
};

// IDXOption (answered by the main window): the display options the graphics engine reads. Id 0 is
// the anti-alias level 0..4.
class IDXOption {
public:
    // False for an unknown id, and when a changed value needs the view's device objects rebuilt
    // and that fails; an unchanged value is true.
    virtual bool Set(int32_t id, int32_t value) = 0;
    // False when the id is unknown (the value is then left as it was).
    virtual bool Get(int32_t id, int32_t* value) = 0;

protected:
    ~IDXOption() = default;
};
