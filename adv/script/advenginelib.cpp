/*
 * Answers script calls by passing them on to the ADV engine. DispatchADVEngine gives the call's
 * number and arguments to advscript::Dispatch together with kFunctions, whose rows pair each
 * declaration with a body. A body takes its arguments by position, looks the engine up afresh and
 * sets one result, so no state is kept here between calls. A script loads a function first and
 * then asks about its lines; what it gets depends on the function the engine holds at that moment.
 */
#include "adv/script/advenginelib.h"

#include <cstring>
#include <iterator>
#include <string>

#include "adv/advengine/advengine.h"
#include "adv/advengine/functionsyntax.h"
#include "adv/script/scriptlookup.h"
#include "foundation/common/values.h"
#include "vm/api/vmarray.h"

namespace advengine {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// Reads one argument as an int, by default the first, where functions that take only a line have
// it. The GetCallArg bodies also use it for their argument number, at position 2.
int32_t Line(const std::vector<CHLLArg>& args, size_t i = 0) { return ArgAt(args, i).ToInt(); }

// Null only without the engine. The pointer leads into the engine, so the bodies fetch it for each
// call and do not keep it across a Load or Unload.
const CFunctionSyntax* Function() {
    const CADVEngine* engine = GetADVEngine();
    return engine ? &engine->GetFunction() : nullptr;
}

// The array is checked before the path is used, so a wrong argument costs no search. This body
// does not ask for the engine itself.
void ListFunctionsBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    vormelvm::IVMArray* names = ArgAt(args, 1).GetArray();
    if (!names) {
        result.InitInvalid();
        return;
    }
    const std::vector<std::string> found = ListFunctionNames(ArgAt(args, 0).ToString());
    // Sized before the strings are set, one slot for each name; when no name is found the script
    // gets an array of length 0 and loses its old contents.
    names->Resize(static_cast<int32_t>(found.size()));
    for (size_t k = 0; k < found.size(); ++k) names->SetString(static_cast<int32_t>(k), found[k].c_str());
    result.InitVoid();
}

void LoadBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    CADVEngine* engine = GetADVEngine();
    // False means either that there is no engine or that its Load failed; the script cannot tell
    // which.
    result.InitBool(engine && engine->Load(ArgAt(args, 0).ToString()));
}

void LoadFromFileBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    CADVEngine* engine = GetADVEngine();
    result.InitBool(engine && engine->LoadFromFile(ArgAt(args, 0).ToString(), ArgAt(args, 1).ToString()));
}

void UnloadBody(CHLLValue& result, std::vector<CHLLArg>&) {
    // Void either way: unloading without an engine is no error.
    if (CADVEngine* engine = GetADVEngine()) engine->Clear();
    result.InitVoid();
}

void HasLowerCaseIFBody(CHLLValue& result, std::vector<CHLLArg>&) {
    const CFunctionSyntax* f = Function();
    result.InitBool(f && f->HasLowerCaseIF());
}

// A script's loop from 0 up to this count runs no turn when the engine is missing.
void GetLineCountBody(CHLLValue& result, std::vector<CHLLArg>&) {
    const CFunctionSyntax* f = Function();
    result.InitInt(f ? f->GetLineCount() : 0);
}

void GetLineTextBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    // The index goes on as the script gave it; the range check is left to CFunctionSyntax.
    result.InitString(f ? f->GetLineText(Line(args)) : std::string());
}

void OpenLineInEditorBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    // A compiled function has no source path: OpenEditor then does nothing.
    if (const CFunctionSyntax* f = Function()) {
        // The index counts the function's lines, not those of the source file; GetLineNumber and
        // GetLineColumn turn it into the place the editor is to open.
        const int32_t line = Line(args);
        OpenEditor(f->GetSourcePath(), f->GetLineNumber(line), f->GetLineColumn(line));
    }
    result.InitVoid();
}

void GetLineKindBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    // The 0 given without an engine lies outside the kinds 1 to 5 that the library's table names,
    // so a script can tell it from a real line.
    result.InitInt(f ? f->GetLineKind(Line(args)) : 0);
}

void GetMessageTextBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitString(f ? f->GetMessageText(Line(args)) : std::string());
}

// True for every index, one outside the lines included, and also without the engine, since nothing
// is looked up.
void AlwaysTrueBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    (void)Line(args);
    result.InitBool(true);
}

void GetCallFunctionNameBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitString(f ? f->GetCallFunctionName(Line(args)) : std::string());
}

void GetCallArgTypeCodeBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVEngine* engine = GetADVEngine();
    // Asks the engine and not the syntax object, as this query also takes the machine lookup, like
    // the four argument readers below.
    result.InitInt(engine ? engine->GetCallArgTypeCode(Line(args), GetMachineLookup()) : 0);
}

// Functions 13 to 16: (out, line, argument); the out-variable is written only on success.
void GetCallArgIntBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    // Without a usable reference the result is invalid, which differs from false: false says that
    // the argument could not be read.
    int32_t* out = ArgAt(args, 0).GetRefInt();
    if (!out) {
        result.InitInvalid();
        return;
    }
    const CADVEngine* engine = GetADVEngine();
    int32_t value = 0;
    // Read into a local first, so that a failed read leaves the script's variable as it was.
    const bool ok = engine && engine->GetCallArgInt(value, Line(args, 1), Line(args, 2), GetMachineLookup());
    if (ok) *out = value;
    result.InitBool(ok);
}

void GetCallArgFloatBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    // The script's float lives in an int32 cell, hence the int pointer.
    int32_t* out = ArgAt(args, 0).GetRefFloat();
    if (!out) {
        result.InitInvalid();
        return;
    }
    const CADVEngine* engine = GetADVEngine();
    float value = 0.0f;
    const bool ok = engine && engine->GetCallArgFloat(value, Line(args, 1), Line(args, 2), GetMachineLookup());
    // Copies the bits, not the number: 1.5f has to arrive as 0x3FC00000, while a plain assignment
    // would convert it and store 1.
    if (ok) std::memcpy(out, &value, sizeof value);
    result.InitBool(ok);
}

void GetCallArgBoolBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    int32_t* out = ArgAt(args, 0).GetRefInt();  // ref bool or ref int
    if (!out) {
        result.InitInvalid();
        return;
    }
    const CADVEngine* engine = GetADVEngine();
    bool value = false;
    const bool ok = engine && engine->GetCallArgBool(value, Line(args, 1), Line(args, 2), GetMachineLookup());
    // The cell is an int, so the bool is written as exactly 1 or 0.
    if (ok) *out = value ? 1 : 0;
    result.InitBool(ok);
}

void GetCallArgStringBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    IString* out = ArgAt(args, 0).GetRefString();
    if (!out) {
        result.InitInvalid();
        return;
    }
    const CADVEngine* engine = GetADVEngine();
    std::string value;
    const bool ok = engine && engine->GetCallArgString(value, Line(args, 1), Line(args, 2), GetMachineLookup());
    // A script string is an object of its own, so it is set through IString and not by writing to
    // a cell.
    if (ok) out->SetString(value.c_str());
    result.InitBool(ok);
}

void GetIFFunctionNameBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitString(f ? f->GetIFFunctionName(Line(args)) : std::string());
}

void GetIFArgumentBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitString(f ? f->GetIFArgument(Line(args)) : std::string());
}

void GetIFValueBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    // Works on the line that GetLine finds, through a free function. A 0 is also the answer
    // without an engine, so the line's kind should be checked before the value is relied on.
    result.InitInt(f ? GetIFValue(f->GetLine(Line(args))) : 0);
}

// Tells about a single line, whereas HasLowerCaseIF answers for the whole function.
void IsIFLowerCaseBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitBool(f && GetIFLowerCase(f->GetLine(Line(args))));
}

// Looks up by key and not by line: attributes belong to the function as a whole.
void GetAttributeBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CFunctionSyntax* f = Function();
    result.InitString(f ? f->GetAttribute(ArgAt(args, 0).ToString()) : std::string());
}

// A row's place is its function number, counted from 0: ListFunctions is 0, GetCallArgInt 13 and
// GetAttribute 21. Rows must keep the order of TAMSEL_ADVENGINE_FUNCTIONS.
constexpr advscript::SFunction kFunctions[] = {
    {"void ListFunctions(string path, ref array<string> names)", &ListFunctionsBody},
    {"bool Load(string name)", &LoadBody},
    {"bool LoadFromFile(string path, string name)", &LoadFromFileBody},
    {"void Unload()", &UnloadBody},
    {"bool HasLowerCaseIF()", &HasLowerCaseIFBody},
    {"int GetLineCount()", &GetLineCountBody},
    {"string GetLineText(int line)", &GetLineTextBody},
    {"void OpenLineInEditor(int line)", &OpenLineInEditorBody},
    {"int GetLineKind(int line)", &GetLineKindBody},
    {"string GetMessageText(int line)", &GetMessageTextBody},
    {"bool AlwaysTrue(int line)", &AlwaysTrueBody},
    {"string GetCallFunctionName(int line)", &GetCallFunctionNameBody},
    {"int GetCallArgTypeCode(int line)", &GetCallArgTypeCodeBody},
    {"bool GetCallArgInt(ref int value, int line, int arg)", &GetCallArgIntBody},
    {"bool GetCallArgFloat(ref float value, int line, int arg)", &GetCallArgFloatBody},
    {"bool GetCallArgBool(ref bool value, int line, int arg)", &GetCallArgBoolBody},
    {"bool GetCallArgString(ref string value, int line, int arg)", &GetCallArgStringBody},
    {"string GetIFFunctionName(int line)", &GetIFFunctionNameBody},
    {"string GetIFArgument(int line)", &GetIFArgumentBody},
    {"int GetIFValue(int line)", &GetIFValueBody},
    {"bool IsIFLowerCase(int line)", &IsIFLowerCaseBody},
    {"string GetAttribute(string key)", &GetAttributeBody},
};
// Stops the build when the two lists part. It cannot notice a row that points at the wrong body,
// as the bodies all have the same signature.
static_assert(vormelvm::RowsMatch(kADVEngineLibrary, kFunctions), "the rows differ from the library's function table");

}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const advscript::SFunction> ADVEngineFunctions() { return kFunctions; }

CHLLValue* DispatchADVEngine(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    return advscript::Dispatch(kFunctions, result, function, args);
}

}  // namespace advengine
