// One scenario function: loaded by name from scenario text («void Name ["key", "value"] { lines }»)
// or read from its compiled form (an "SF  " entry of the scenario archive), with its lines, its
// attributes and the character map all its texts use. The writer of the compiled form is ours
// (the scenario packer and the tests use it); the runner itself only reads it.
//
// Compiled form: "SF  ", int32 version 1, int32 packed size P, int32 unpacked size U, then P
// bytes of one zlib stream inflating to exactly U bytes: a bit stream (most significant bit
// first) of 6 ignored bits, 5 bits attribute count A, A times {1 ignored bit, key list, value
// list}, the character table, int32 line count L, L times {1 ignored bit, 5 bits kind, the
// line's record}.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adv/advengine/charmap.h"
#include "adv/advengine/linesyntax.h"
#include "adv/advengine/token.h"

namespace advengine {

// A scenario text read once: its top-level functions found in one pass, each remembered where it
// starts, so that loading them all costs the text's length once rather than once per function.
// The bytes must outlive it.
class CFunctionText {
public:
    CFunctionText(const char* data, size_t size);
    CFunctionText(const CFunctionText&) = delete;
    CFunctionText& operator=(const CFunctionText&) = delete;

    // The names, in file order, duplicates included (as ListFunctionNamesInText).
    const std::vector<std::string>& GetNames() const { return m_names; }

private:
    friend class CFunctionSyntax;
    CTokenAnalyser m_analyser;
    std::vector<std::string> m_names;
    std::vector<const char*> m_starts;  // just before each name token
};

class CFunctionSyntax {
public:
    CFunctionSyntax() = default;
    virtual ~CFunctionSyntax() { Clear(); }
    CFunctionSyntax(const CFunctionSyntax&) = delete;
    CFunctionSyntax& operator=(const CFunctionSyntax&) = delete;

    // Empties everything; the source path becomes "".
    void Clear();
    // The function of that name from a scenario text file (an engine path); false when the file
    // cannot be read, is above 32 MiB or does not hold the function.
    bool LoadFromFile(const std::string& path, const std::string& name);
    // The function of that name from a whole file's bytes (cp932). A body of more than 1,048,576
    // tokens, more than 4096 attributes, or running out of memory refuses the function, leaving
    // the holder empty.
    bool ParseFunctionText(const char* data, size_t size, const std::string& name);
    bool ParseFunctionText(const std::string& bytes, const std::string& name) {
        return ParseFunctionText(bytes.data(), bytes.size(), name);
    }
    // The function at `index` of the names of a text read once: the same function, lines and
    // columns as loading the first function of that name from the whole bytes, when that is it.
    bool ParseFunctionText(CFunctionText& text, size_t index);
    // Turns the body into lines, once per load: after a failed build the next one is true with
    // no lines. On failure the error token is the failing line's first token and the message
    // the parser's.
    bool BuildLines(CToken& errorToken, std::string& errorMessage);
    // The whole compiled entry. What was read before a failure stays (unbuilt). An unpacked body
    // above 16 MiB, or more than 1,048,576 lines, is refused, as is an entry whose reading runs
    // out of memory.
    bool ReadCompiled(fileimage::CFileImageBitAnalyser& reader);
    // The compiled entry of the built lines and the attributes. False (with a reason) when the
    // lines are not built or the function does not fit the form.
    bool WriteCompiled(std::vector<uint8_t>& out, std::string* error = nullptr) const;

    // Indexed queries; an index outside the lines, or an empty holder, gives the default.
    int32_t GetLineCount() const { return static_cast<int32_t>(m_lines.size()); }
    ILineSyntax* GetLine(int32_t i) const;
    int32_t GetLineKind(int32_t i) const;         // 0
    std::string GetLineText(int32_t i) const;     // ""
    int32_t GetLineNumber(int32_t i) const;       // 1 (0 for compiled lines)
    int32_t GetLineColumn(int32_t i) const;       // 1 (0 for compiled lines)
    std::string GetMessageText(int32_t i) const;  // "" also for other kinds
    std::string GetCallFunctionName(int32_t i) const;
    std::string GetIFFunctionName(int32_t i) const;
    std::string GetIFArgument(int32_t i) const;

    // The value of the attribute whose key is `key`, looked up with the characters the function
    // uses (a character it never used is left out of the key); "" when there is none.
    std::string GetAttribute(const std::string& key) const;
    // Built: some condition line was written "if"; before that: some body token is the word "if".
    bool HasLowerCaseIF() const;

    bool IsBuilt() const { return m_built; }
    const std::string& GetSourcePath() const { return m_sourcePath; }
    const std::vector<CToken>& GetBody() const { return m_body; }
    const CCharMap& GetCharMap() const { return m_charMap; }
    const std::map<CharIndexList, CharIndexList>& GetAttributes() const { return m_attributes; }

private:
    bool ParseFunctionTextUnguarded(const char* data, size_t size, const std::string& name);
    // From the name token of a function found by the analyser.
    bool ParseFoundFunction(CTokenAnalyser& analyser);
    bool BuildLinesUnguarded(CToken& errorToken, std::string& errorMessage);
    bool ReadCompiledUnguarded(fileimage::CFileImageBitAnalyser& reader);
    bool ParseAttribute(CTokenAnalyser& analyser);

    std::string m_sourcePath;
    std::vector<CToken> m_body;
    bool m_built = false;
    std::map<CharIndexList, CharIndexList> m_attributes;
    std::vector<std::unique_ptr<LineHolder>> m_lines;
    CCharMap m_charMap;
    // Kept across loads: the filler runs of lists depend only on their length.
    charindex::CFillerRunCache m_fillerRuns;
};

// Moves the analyser to the name token of the function `name` (put back in front of it); false
// when the top level ends, or holds something other than "void", before it.
bool FindFunction(CTokenAnalyser& analyser, const std::string& name);
// From before a "{": hands every token up to the matching "}" (not included) to the callback,
// braces counted. False at the end of the text; true also when the body runs to the end.
bool ForEachBodyToken(CTokenAnalyser& analyser, const std::function<void(CToken&&)>& callback);
// The names of the functions of a text file (an engine path) or of its bytes, in file order,
// duplicates included; empty when the file cannot be read or is above 32 MiB.
std::vector<std::string> ListFunctionNames(const std::string& path);
std::vector<std::string> ListFunctionNamesInText(const char* data, size_t size);

}  // namespace advengine
