// The ADV engine: the runner's owner of one scenario function at a time. A script loads a function
// by name and walks its lines through the ADVEngine library (adv/script/advenginelib.h); the
// engine never runs a line. A released game reads compiled functions from the scenario archive
// (<code stem>SF.zpk, archive 7); in debug mode scenario text in DebugData\01_First\SF comes
// first, then the archive, the folders of the EX array "Ｅ＿シナリオファイル" and
// DebugData\02_Last\SF. A syntax error in text shows a box and opens the text editor at the
// failing token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adv/advengine/functionsyntax.h"
#include "archive/zpk.h"
#include "foundation/common/interfaceptr.h"

class IDebugFile;
namespace vormelvm {
class IScriptLookup;
}

namespace advengine {

class CADVEngine {
public:
    CADVEngine() = default;
    ~CADVEngine();
    CADVEngine(const CADVEngine&) = delete;
    CADVEngine& operator=(const CADVEngine&) = delete;

    // The engine start: clears the function, reads the debug mode, takes the archive factory and
    // opens <code stem>SF.zpk as archive 7 when it exists (a missing archive is no error). False
    // without a factory, main system or start-up settings.
    bool Init();
    // The flag and the debug file from the main system; a missing main system is traced and
    // changes nothing.
    void ReadDebugMode();

    // Finds a function by name in the sources of the mode and loads and builds it. The first text
    // file that holds the function decides, also when its build fails. Not found: a trace line.
    bool Load(const std::string& name);
    // Debug mode: the function from that text file (an engine path). Outside debug mode true
    // with nothing loaded.
    bool LoadFromFile(const std::string& path, const std::string& name);
    // The compiled entry of that name in archive 7; a damaged one is traced and leaves nothing.
    bool LoadFromArchive(const std::string& name);
    // Debug mode: the first file under the folder, recursively, that holds the function.
    bool LoadFromFolder(const std::string& folder, const std::string& name);
    // Builds the loaded text's lines; a syntax error shows its box, then opens the editor.
    bool Build(const std::string& name);
    void Clear() { m_function.Clear(); }

    const CFunctionSyntax& GetFunction() const { return m_function; }
    bool IsDebugMode() const { return m_debug; }
    // The debug file in debug mode, null otherwise.
    IDebugFile* GetDebugFile() const { return m_debug ? m_debugFile : nullptr; }

    // One octal digit per parameter of the script function that call line i calls: int 1,
    // float 2, bool 3, string 4, any other 0 (references count as their base type); 0 for an
    // unknown function or a line that calls none. The arithmetic wraps at 32 bits.
    int32_t GetCallArgTypeCode(int32_t line, vormelvm::IScriptLookup* script) const;
    // Argument j of call line i when the line gives it in a form that converts, else the called
    // script function's default of exactly that type; out is written only on success. Any
    // line index outside the lines (negative too) has no arguments and calls nothing.
    bool GetCallArgInt(int32_t& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const;
    bool GetCallArgFloat(float& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const;
    bool GetCallArgBool(bool& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const;
    bool GetCallArgString(std::string& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const;

private:
    // The value written on the line, when it has one of a resolved type.
    const CValueSyntax* LineArgument(int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const;

    common::CInterfacePtr<IZPKFactory> m_factory;
    bool m_debug = false;
    IDebugFile* m_debugFile = nullptr;  // the main system's, borrowed
    CFunctionSyntax m_function;
};

// The one engine of the process: made (replacing any earlier one) by the component registry.
bool CreateADVEngine();
void DeleteADVEngine();
CADVEngine* GetADVEngine();

// The folders of the EX array "Ｅ＿シナリオファイル", each under the game folder; empty without
// EX data or that array.
std::vector<std::string> GetScenarioFolders();
// Starts the text editor (the EX string "Ｅ＿EmEditorPath") at a line and column of a scenario
// file, without waiting. Nothing for an empty path or without EX data; an editor or file path
// that has no place on this system is traced and nothing starts.
void OpenEditor(const std::string& path, int32_t line, int32_t column);

}  // namespace advengine
