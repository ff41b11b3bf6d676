/*
 * Keeps one scenario function in m_function, filled from text or from a compiled archive entry.
 * Text takes two steps: a load collects the tokens, then Build turns them into lines; a compiled
 * entry arrives with its lines made and skips Build. Init must run first, because it sets the
 * factory that archive loads need and reads the debug flag that gates the text sources. The
 * GetCallArg methods look at the loaded line first and ask the script lookup for a default when
 * the line gives no value.
 */
#include "adv/advengine/advengine.h"

#include <memory>

#include "archive/zpkfactory.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "platform/files.h"
#include "platform/process.h"
#include "vm/api/scriptlookup.h"

namespace advengine {
namespace {

// Sole owner of the engine: a pointer from GetADVEngine dangles once CreateADVEngine or
// DeleteADVEngine has run.
std::unique_ptr<CADVEngine> g_engine;

// Used when the EX data names no editor. A drive-letter path: it has no place on this system,
// so without the EX key nothing starts.
constexpr char kDefaultEditor[] = "C:\\Program Files\\EmEditor\\EmEditor.exe";

// The Japanese literals here are UTF-8, while the keys and messages are built as cp932 strings, so
// each such literal is converted before it is joined or looked up.
std::string Text(const char* utf8) { return common::Cp932(utf8); }

void TraceNotFound(const std::string& what) {
    common::TraceOutputLine(Text("【ADVEngine】「") + what + Text("」が見つかりませんでした"));
}

// The script function's parameter type as the digit of the type code; references count as their
// base type.
int32_t TypeDigit(int32_t code) {
    switch (code) {
    case 10:
    case 18: return 1;  // int, ref int
    case 11:
    case 19: return 2;  // float, ref float
    case 47:
    case 51: return 3;  // bool, ref bool
    case 12:
    case 20: return 4;  // string, ref string
    // An unlisted type still takes up a digit, so the digits of the parameters around it keep
    // their places.
    default: return 0;
    }
}

}  // namespace

CADVEngine::~CADVEngine() {
    m_function.Clear();
    m_factory.Reset();
}

bool CADVEngine::Init() {
    Clear();
    ReadDebugMode();
    m_factory.Reset();
    IZPKFactory* factory = zpkfactory::GetZPKFactory();
    if (!factory) return false;
    m_factory.SetInterface(factory);
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    // A missing main system and a missing interface both end as null, so the one test below covers
    // them.
    auto* ini = mainSystem ? static_cast<IVormidIni*>(mainSystem->QueryInterface(&iid::IVormidIni2)) : nullptr;
    if (!ini) return false;
    const char* codeName = ini->GetCodeName();
    // A code name of game.bin gives gameSF.zpk.
    const std::string archive = common::RemoveExtension(codeName ? codeName : "") + "SF.zpk";
    // A missing archive is no error: the game then has no compiled functions.
    if (filesystem::FileExists(archive)) factory->Open(zpkfactory::kArchiveScenario, archive.c_str());
    return true;
}

void CADVEngine::ReadDebugMode() {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) {
        common::TraceOutput(Text("【ADVEngine】IMainSystemの取得に失敗しました\n"));
        return;
    }
    auto* mode = static_cast<IDebugMode*>(mainSystem->QueryInterface(&iid::IDebugMode));
    m_debug = mode && mode->IsDebugMode();
    // Fetched the first time debug mode is seen and then kept; GetDebugFile hides it whenever the
    // flag is off.
    if (m_debug && !m_debugFile) m_debugFile = static_cast<IDebugFile*>(mainSystem->QueryInterface(&iid::IDebugFile));
}

bool CADVEngine::Load(const std::string& name) {
    Clear();
    filesystem::CFilePath first;
    first.SetDebugFirstFolder();
    // Returning the result of Build, good or bad, ends the search here, so a syntax error is not
    // hidden by an older copy in a later source. LoadFromFolder checks the debug flag itself, so
    // outside debug mode this step falls through to the archive.
    if (LoadFromFolder(first.GetPath() + "\\SF", name)) return Build(name);
    if (LoadFromArchive(name)) return true;
    // LoadFromFolder would refuse each folder outside debug mode anyway; the test here also spares
    // reading the EX data.
    if (m_debug) {
        for (const std::string& folder : GetScenarioFolders())
            if (LoadFromFolder(folder, name)) return Build(name);
    }
    filesystem::CFilePath last;
    last.SetDebugLastFolder();
    if (LoadFromFolder(last.GetPath() + "\\SF", name)) return Build(name);
    Clear();
    TraceNotFound(name);
    return false;
}

bool CADVEngine::LoadFromFile(const std::string& path, const std::string& name) {
    Clear();
    if (!m_debug) return true;
    if (m_function.LoadFromFile(path, name)) return Build(name);
    TraceNotFound(path + ":" + name);
    return false;
}

// A missing factory, archive or entry returns before m_function is touched, so an earlier function
// stays loaded. Load has already cleared it by then; a direct caller has to reckon with it.
bool CADVEngine::LoadFromArchive(const std::string& name) {
    const common::CInterfacePtr<IZPKFactory> factory = m_factory;
    if (factory.IsNull()) return false;
    IZPKFile* archive = factory->GetFile(zpkfactory::kArchiveScenario);
    if (!archive) return false;
    // Declared before the reader, so the entry is released after the reader is gone.
    const common::CInterfacePtr<IMemory> entry(archive->Load(name.c_str()));
    if (entry.IsNull()) return false;
    fileimage::CFileImageBitAnalyser reader(entry.Get());
    if (!m_function.ReadCompiled(reader)) {
        // Lines read before the damage are no function to walk.
        Clear();
        common::TraceOutputLine(Text("【ADVEngine】「") + name + Text("」の読み込みに失敗しました。"));
        return false;
    }
    return true;
}

bool CADVEngine::LoadFromFolder(const std::string& folder, const std::string& name) {
    if (!m_debug) return false;
    // Each file is opened and scanned in turn until one holds the function, so the order of the
    // listing decides between two files that define the same name.
    for (const std::string& path : filesystem::ListFilesRecursive(folder)) {
        Clear();
        if (m_function.LoadFromFile(path, name)) return true;
    }
    Clear();
    return false;
}

bool CADVEngine::Build(const std::string& name) {
    CToken errorToken;
    std::string errorText;
    if (m_function.BuildLines(errorToken, errorText)) return true;
    // A reference into m_function, so nothing may clear the function before OpenEditor has used
    // it.
    const std::string& path = m_function.GetSourcePath();
    usernotice::ShowMessage(common::FormatString(Text("【ＡＤＶエンジン】\n%s\n"), filesystem::ShownPath(path)) +
                            common::FormatString(Text("関数[%s]の解析に失敗しました。\n"), name) +
                            common::FormatString(Text("----------\n%s\n----------\n"), errorText) +
                            Text("ダイアログを閉じると解析失敗箇所を開きます。"));
    OpenEditor(path, errorToken.GetLine(), errorToken.GetColumn());
    return false;
}

// Null sends the caller to the default value. It stands for a line index out of range as well as
// for an argument whose type comes out as kValueNone.
const CValueSyntax* CADVEngine::LineArgument(int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const {
    ILineSyntax* l = m_function.GetLine(line);
    if (!l || GetArgType(l, arg, m_function.GetCharMap(), GetDebugFile(), script) == kValueNone) return nullptr;
    return GetArgument(l, arg);
}

int32_t CADVEngine::GetCallArgTypeCode(int32_t line, vormelvm::IScriptLookup* script) const {
    std::vector<int32_t> types;
    if (!script || !script->GetFunctionArgTypes(m_function.GetCallFunctionName(line), types)) return 0;
    uint32_t code = 0;
    // The first parameter ends up in the highest digit. For (int, string, ref bool) the digits are
    // 1, 4, 3 and the code grows 1, 12, 99, which is octal 143. Ten digits fill 30 bits; from the
    // eleventh parameter on, high bits can drop out, and the unsigned type keeps that wrap well
    // defined. A leading 0 digit leaves no trace, so (other, int) gives 1 just as (int) does.
    for (int32_t type : types) code = code * 8u + static_cast<uint32_t>(TypeDigit(type));
    return static_cast<int32_t>(code);
}

// A value found on the line settles the result: if its conversion fails, the call fails and the
// default is not asked for. The three methods below follow the same pattern for their types.
bool CADVEngine::GetCallArgInt(int32_t& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const {
    if (const CValueSyntax* value = LineArgument(line, arg, script))
        return value->GetInt(out, m_function.GetCharMap(), GetDebugFile(), script);
    return script && script->GetFunctionArgDefaultInt(m_function.GetCallFunctionName(line), arg, out);
}

bool CADVEngine::GetCallArgFloat(float& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const {
    if (const CValueSyntax* value = LineArgument(line, arg, script))
        return value->GetFloat(out, m_function.GetCharMap(), GetDebugFile(), script);
    return script && script->GetFunctionArgDefaultFloat(m_function.GetCallFunctionName(line), arg, out);
}

bool CADVEngine::GetCallArgBool(bool& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const {
    if (const CValueSyntax* value = LineArgument(line, arg, script))
        return value->GetBool(out, m_function.GetCharMap(), GetDebugFile(), script);
    return script && script->GetFunctionArgDefaultBool(m_function.GetCallFunctionName(line), arg, out);
}

bool CADVEngine::GetCallArgString(std::string& out, int32_t line, int32_t arg, vormelvm::IScriptLookup* script) const {
    if (const CValueSyntax* value = LineArgument(line, arg, script))
        return value->GetString(out, m_function.GetCharMap(), GetDebugFile(), script);
    return script && script->GetFunctionArgDefaultString(m_function.GetCallFunctionName(line), arg, out);
}

bool CreateADVEngine() {
    // Destroys the old engine before the new one is built, so two never exist at once; make_unique
    // alone would build the new one first. The new engine is still blank, and Init has to be
    // called on it before it can load anything from the archive.
    g_engine.reset();
    g_engine = std::make_unique<CADVEngine>();
    return true;
}

void DeleteADVEngine() { g_engine.reset(); }

CADVEngine* GetADVEngine() { return g_engine.get(); }

std::vector<std::string> GetScenarioFolders() {
    std::vector<std::string> folders;
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    const common::CEXTreeReader ex(GetEXTreeFace(list.Get()));
    const common::CEXArrayReader array(ex.GetArray(Text("Ｅ＿シナリオファイル")));
    if (!array.Get()) return folders;
    filesystem::CFilePath game(mainsystem::GameFolder());
    // The join below adds its own backslash, so a trailing one is removed first to avoid doubling
    // it.
    game.RemoveBackslash();
    for (int32_t i = 0; i < array.GetSize(); ++i) folders.push_back(game.GetPath() + "\\" + array.GetString(i, ""));
    return folders;
}

void OpenEditor(const std::string& path, int32_t line, int32_t column) {
    if (path.empty()) return;
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    if (list.IsNull()) return;
    const common::CEXTreeReader ex(GetEXTreeFace(list.Get()));
    const std::string key = Text("Ｅ＿EmEditorPath");
    const std::string editor = ex.Get() && ex.Get()->Exists(key.c_str()) ? ex.GetString(key, "") : kDefaultEditor;
    // The editor and the file travel as separate arguments: no text in either can add another.
    std::string nativeEditor, nativeFile;
    // Both paths must convert before anything starts, so the editor is not launched without its
    // file.
    if (!platform::files::ToNativePath(editor, nativeEditor) || !platform::files::ToNativePath(path, nativeFile)) {
        common::TraceOutputLine(Text("【ADVEngine】エディタを起動できません「") + filesystem::ShownPath(editor) +
                                Text("」「") + filesystem::ShownPath(path) + Text("」"));
        return;
    }
    // A relative file name must not read as one of the editor's options.
    if (!nativeFile.empty() && nativeFile[0] == '-') nativeFile = "./" + nativeFile;
    platform::StartProgram({nativeEditor, "/l", std::to_string(line), "/cl", std::to_string(column), nativeFile});
}

}  // namespace advengine
