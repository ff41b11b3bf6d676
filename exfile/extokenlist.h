// The token sequence of one EX text load and the stages between lexer and parser: includes,
// the number check, "#define"/"const" constants and Emvo constants.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "exfile/extokenizer.h"
#include "foundation/common/formatconstants.h"

class IDebugFile;

namespace exfile {

class CTokenList {
public:
    using Tokens = std::list<SToken>;
    using Cursor = Tokens::iterator;

    // Messages go to the log shared by every list of one load.
    explicit CTokenList(std::string* log) : m_log(log) {}
    virtual ~CTokenList() = default;

    // Reads and tokenises a file; the path's folder resolves its includes.
    bool Load(const std::string& path);
    // Tokenises bytes; the list has no path, so includes stay as they are.
    bool LoadMemory(const char* data, size_t size);
    bool ExpandIncludes(std::vector<std::string>& visited);
    bool CheckNumbers();
    bool ExpandConstants();
    // Without a debug file nothing happens: Emvo tokens reach the parser and are refused there.
    bool ResolveEmvoConstants(IDebugFile* debugFile);

    // The cursor: on a token, or at the end (GetCurrent null). Next at the end stays there;
    // Back at the end goes to the last token.
    void Rewind() { m_cursor = m_tokens.begin(); }
    SToken* GetCurrent() { return m_cursor == m_tokens.end() ? nullptr : &*m_cursor; }
    SToken* Next();
    SToken* Back();
    // The token after the cursor without moving; null at the end.
    SToken* PeekNext();
    bool AtEnd() const { return m_cursor == m_tokens.end(); }

    const Tokens& GetTokens() const { return m_tokens; }
    const std::string& GetPath() const { return m_path; }
    std::string* GetLog() const { return m_log; }

private:
    using Constants = std::map<std::string, std::vector<SToken>>;

    bool ParseConstant(Constants& constants, Cursor& cursor, const SToken& head, bool isDefine,
                       const std::vector<SToken>* previous, std::string& name, std::vector<SToken>& value);
    bool ParseConstantValue(Constants& constants, Cursor& cursor, const SToken& head, bool isDefine,
                            std::vector<SToken>& value);
    void ParseConstantDefault(const SToken& head, bool isDefine, const std::vector<SToken>* previous,
                              std::vector<SToken>& value);
    bool AppendConstantUse(Constants& constants, const SToken& use, std::vector<SToken>& value);
    bool CollectConstants(Constants& constants);
    bool ReplaceConstants(const Constants& constants);
    void LogAt(const std::string& utf8Message, const SToken* token);

    std::string m_path;
    // Tokens this list may hold; an included list gets what its includer leaves.
    size_t m_maxTokens = formatconst::kEXMaxTokens;
    Tokens m_tokens;
    Cursor m_cursor = m_tokens.end();
    std::string* m_log;
};

}  // namespace exfile
