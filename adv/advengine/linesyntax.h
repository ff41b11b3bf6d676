// The lines of a scenario function: a message «'text'», a brace «{» or «}», a condition
// «if(Func("arg")==n)» and a call «Func(args);», each parsed from the body's tokens, shown as a
// display text and stored as a record of the compiled form. Blocks are no nested objects: a
// brace is a line of its own. The engine never runs a line; the game script walks them.
// Every text is an index list of the function's character map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adv/advengine/charmap.h"
#include "adv/advengine/token.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"

class IDebugFile;
namespace vormelvm {
class IScriptLookup;
}

namespace advengine {

enum ELineKind : int32_t {
    kLineCall = 1,
    kLineMessage = 2,
    kLineCondition = 3,
    kLineOpenBrace = 4,
    kLineCloseBrace = 5,
};

enum EValueType : int32_t {
    kValueNone = 0,  // an empty argument, or a variable found nowhere
    kValueInt = 1,
    kValueFloat = 2,
    kValueBool = 3,
    kValueString = 4,
    kValueVariable = 5,  // a name, resolved when the value is read
};

// The texts the parsers report (cp932).
std::string UnsupportedLineMessage();
std::string BadValueMessage();

class ILineSyntax : public IInterface {
public:
    virtual int32_t GetKind() = 0;
    // The decoded display text.
    virtual std::string GetText(const CCharMap& map) = 0;
    // Line and column of the line's first token; 0 for lines of the compiled form.
    virtual int32_t GetLineNumber() = 0;
    virtual int32_t GetColumn() = 0;
    // The record of the compiled form, without the kind in front of it.
    virtual bool Write(fileimage::CFileImageBitMaker& maker) = 0;
    // Reads the record; the cache (optional) is shared by the lists of one load.
    virtual bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) = 0;

protected:
    ~ILineSyntax() = default;
};

using LineHolder = common::CInterfacePtr<ILineSyntax>;

// One argument of a call line.
class CValueSyntax {
public:
    CValueSyntax() = default;
    CValueSyntax(bool negative, CharIndexList text, int32_t type)
        : m_negative(negative), m_text(std::move(text)), m_type(type) {}
    virtual ~CValueSyntax() = default;
    CValueSyntax(const CValueSyntax&) = default;
    CValueSyntax(CValueSyntax&&) = default;
    CValueSyntax& operator=(const CValueSyntax&) = default;
    CValueSyntax& operator=(CValueSyntax&&) = default;

    // One value at the list's cursor; on failure the cursor is left where the reading stopped.
    bool Parse(CTokenList& list, CCharMap& map);
    // Parse between a mark and its commit; on failure the bad-value message is appended and the
    // cursor goes back.
    bool ParseOrReport(CTokenList& list, CCharMap& map, std::string& error);

    bool IsNegative() const { return m_negative; }
    const CharIndexList& GetTextList() const { return m_text; }
    int32_t GetStoredType() const { return m_type; }
    // "-" when negative, then the decoded text.
    std::string GetText(const CCharMap& map) const;

    // The type, a variable resolved by name: the debug file's named values first, then the
    // script's globals; kValueNone when neither has it. Either source may be null.
    int32_t GetValueType(const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const;
    // False when the type does not convert, the text does not read, or a variable is found
    // nowhere in a fitting form; out is then untouched.
    bool GetInt(int32_t& out, const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const;
    bool GetFloat(float& out, const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const;
    bool GetBool(bool& out, const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const;
    bool GetString(std::string& out, const CCharMap& map, IDebugFile* debugFile, vormelvm::IScriptLookup* script) const;

private:
    bool m_negative = false;
    CharIndexList m_text;
    int32_t m_type = kValueNone;
};

// What the four line classes share: the display text and the first token's position.
class CLineSyntaxBase : public common::SuicideRefCounter<ILineSyntax> {
public:
    std::string GetText(const CCharMap& map) override { return map.Decode(m_display); }
    int32_t GetLineNumber() override { return m_line; }
    int32_t GetColumn() override { return m_column; }

protected:
    void SetStart(const CToken& token) {
        m_line = token.GetLine();
        m_column = token.GetColumn();
    }

    CharIndexList m_display;
    int32_t m_line = 0;
    int32_t m_column = 0;
};

class CFunctionCallSyntax : public CLineSyntaxBase {
public:
    int32_t GetKind() override { return kLineCall; }
    bool Write(fileimage::CFileImageBitMaker& maker) override;
    bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) override;

    // A word at the cursor starts a call; false with an empty error when there is none.
    bool Parse(CTokenList& list, CCharMap& map, std::string& error);
    static bool ParseArguments(CTokenList& list, CCharMap& map, std::string& error,
                               std::vector<CValueSyntax>& arguments);
    void Build(const CToken& name, std::vector<CValueSyntax> arguments, CCharMap& map);

    std::string GetFunctionName(const CCharMap& map) const { return map.Decode(m_name); }
    const std::vector<CValueSyntax>& GetArguments() const { return m_arguments; }

private:
    CharIndexList m_name;
    std::vector<CValueSyntax> m_arguments;
};

class CMessageSyntax : public CLineSyntaxBase {
public:
    int32_t GetKind() override { return kLineMessage; }
    bool Write(fileimage::CFileImageBitMaker& maker) override;
    bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) override;
    bool Parse(CTokenList& list, CCharMap& map);

    std::string GetMessageText(const CCharMap& map) const { return map.Decode(m_message); }

private:
    CharIndexList m_message;
};

class CIFSyntax : public CLineSyntaxBase {
public:
    int32_t GetKind() override { return kLineCondition; }
    bool Write(fileimage::CFileImageBitMaker& maker) override;
    bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) override;
    // The word "if" or "IF" at the cursor starts a condition; false with an empty error when
    // there is none.
    bool Parse(CTokenList& list, CCharMap& map, std::string& error);

    std::string GetFunctionName(const CCharMap& map) const { return map.Decode(m_name); }
    std::string GetArgument(const CCharMap& map) const { return map.Decode(m_argument); }
    int32_t GetValue() const { return m_value; }
    bool IsLowerCase() const { return m_lowerCase; }

private:
    CharIndexList m_name;
    CharIndexList m_argument;
    int32_t m_value = 0;
    bool m_lowerCase = false;
};

class CBlockSyntax : public CLineSyntaxBase {
public:
    int32_t GetKind() override { return m_open ? kLineOpenBrace : kLineCloseBrace; }
    bool Write(fileimage::CFileImageBitMaker& maker) override;
    bool Read(fileimage::CFileImageBitAnalyser& reader, charindex::CFillerRunCache* cache) override;
    bool Parse(CTokenList& list, CCharMap& map);

    bool IsOpen() const { return m_open; }

private:
    bool m_open = true;
};

// One line at the list's cursor into the holder (only on success). On failure the cursor stands
// at the line's first token and the error holds the message.
bool ParseLine(LineHolder& holder, CTokenList& list, CCharMap& map, std::string& error);
// One record of the compiled form, its 5-bit kind first; the holder is empty after a failure.
bool ReadLine(LineHolder& holder, fileimage::CFileImageBitAnalyser& reader,
              charindex::CFillerRunCache* cache = nullptr);

// Per-line queries; a null line or a line of another kind answers the default.
// The resolved type of argument j of a call line, 0 outside the arguments.
int32_t GetArgType(ILineSyntax* line, int32_t j, const CCharMap& map, IDebugFile* debugFile,
                   vormelvm::IScriptLookup* script);
// Argument j of a call line, null outside the arguments.
const CValueSyntax* GetArgument(ILineSyntax* line, int32_t j);
int32_t GetArgCount(ILineSyntax* line);
int32_t GetIFValue(ILineSyntax* line);
bool GetIFLowerCase(ILineSyntax* line);

}  // namespace advengine
