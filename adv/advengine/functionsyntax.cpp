/*
 * Turns scenario text into line objects and converts those lines to and from a compressed binary
 * form. ParseFunctionText finds a function and keeps its attributes and body tokens, and
 * BuildLines later parses the tokens into lines. ReadCompiled fills the same members without
 * either step, and WriteCompiled needs the lines built. Attribute and line texts are index lists
 * into m_charMap, so table, attributes and lines are valid only together. The loading methods turn
 * std::bad_alloc into a plain failure.
 */
#include "adv/advengine/functionsyntax.h"

#include <algorithm>
#include <new>

#include "foundation/common/memory.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/wembly/zlibcodec.h"

namespace advengine {
namespace {

constexpr char kTag[] = "SF  ";
// Compared for equality on reading, so a new number here makes existing entries unreadable.
constexpr int32_t kVersion = 1;
// The count is stored in 5 bits, and 31 is the largest number they hold.
constexpr int32_t kMaxAttributes = 31;
constexpr size_t kMaxCodes = 65536;
// A function's unpacked body and its lines: far beyond any scenario, and what one stored bit
// becomes in memory (a line object for six bits, an index for a few) stays within a few hundred
// megabytes.
constexpr int32_t kMaxBodyBytes = 16 << 20;
constexpr int32_t kMaxLines = 1 << 20;
// Scenario text: a file, a body's tokens and a function's attributes, each far beyond any
// scenario. A token is some fifty bytes in memory and the line it starts a hundred more, so a body
// of one-byte tokens stays within a few hundred megabytes; a body within the bound never has more
// lines than the compiled form holds.
constexpr uint32_t kMaxTextFileBytes = 32u << 20;
constexpr size_t kMaxBodyTokens = static_cast<size_t>(kMaxLines);
constexpr size_t kMaxTextAttributes = 4096;

// Skips a body from before its "{" without keeping anything; false at the end of the text.
bool SkipBody(CTokenAnalyser& analyser) {
    // Takes the "{" without checking it, relying on SkipToBody having put it back; that is why the
    // depth starts at 1.
    if (analyser.SkipToken().Is(kTokenEndOfText)) return false;
    int32_t depth = 1;
    for (;;) {
        const CToken token = analyser.SkipToken();
        // A body left open still counts as skipped; the caller then finds the end of the text.
        if (token.Is(kTokenEndOfText)) return true;
        if (token.Is(kTokenOpenBrace)) {
            ++depth;
        } else if (token.Is(kTokenCloseBrace) && --depth == 0) {
            return true;
        }
    }
}

// Reads up to the next "{" and puts it back; false at the end of the text.
bool SkipToBody(CTokenAnalyser& analyser) {
    for (;;) {
        const CToken token = analyser.SkipToken();
        if (token.Is(kTokenEndOfText)) return false;
        if (token.Is(kTokenOpenBrace)) {
            analyser.Unget();
            return true;
        }
    }
}

// The walk FindFunction makes, over every top-level function: where its name token starts (as
// FindFunction leaves the analyser) and the name; it stops where FindFunction would.
template <typename OnFunction>
void ForEachFunction(CTokenAnalyser& analyser, OnFunction&& onFunction) {
    for (;;) {
        // The first top-level word other than "void" ends the walk, so functions after it are not
        // reported. FindFunction stops at the same point; the two must stay in step, or a listed
        // name could not be loaded.
        if (analyser.IsEnd() || !analyser.SkipToken().IsWord("void")) break;
        // Taken before the name is read, so that a later Seek puts the analyser where FindFunction
        // leaves it after its Unget.
        const char* start = analyser.GetCursor();
        onFunction(start, std::string(analyser.NextToken().GetText()));
        if (!SkipToBody(analyser) || !SkipBody(analyser)) break;
    }
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A scenario text file whole; a file above the bound is refused before anything is read.
bool ReadTextFile(const std::string& path, std::vector<uint8_t>& bytes) {
    filesystem::CFile file;
    if (!file.Open(path) || file.GetSize() > kMaxTextFileBytes) return false;
    std::vector<uint8_t> data(file.GetSize());
    // An empty file skips the read and succeeds with no bytes.
    if (!data.empty() && !file.Read(data.data(), static_cast<uint32_t>(data.size()))) return false;
    // Handed over after the whole read, so a failure leaves the caller's vector as it was.
    bytes = std::move(data);
    return true;
}

}  // namespace

// The first function of that name wins. On success the name is put back, and ParseFoundFunction
// steps over it with the rest of the head up to "{".
bool FindFunction(CTokenAnalyser& analyser, const std::string& name) {
    for (;;) {
        if (analyser.IsEnd()) return false;
        if (!analyser.SkipToken().IsWord("void")) return false;
        const CToken token = analyser.NextToken();
        if (token.GetText() == name) {
            analyser.Unget();
            return true;
        }
        if (!SkipToBody(analyser) || !SkipBody(analyser)) return false;
    }
}

bool ForEachBodyToken(CTokenAnalyser& analyser, const std::function<void(CToken&&)>& callback) {
    if (analyser.NextToken().Is(kTokenEndOfText)) return false;
    int32_t depth = 1;
    for (;;) {
        CToken token = analyser.NextToken();
        // Text that ends inside the body ends the walk with true, and the tokens passed so far
        // stand as the body.
        if (token.Is(kTokenEndOfText)) return true;
        if (token.Is(kTokenOpenBrace)) {
            ++depth;
        } else if (token.Is(kTokenCloseBrace) && --depth == 0) {
            return true;
        }
        // Inner braces are passed on, the outer pair is not: "{ a { b } }" delivers a, {, b, }.
        callback(std::move(token));
    }
}

// Start and name of a function share one index in the two vectors, which is the index
// ParseFunctionText takes. The starts are raw pointers, so the text must stay in place while this
// object is in use.
CFunctionText::CFunctionText(const char* data, size_t size) : m_analyser(data, data + size) {
    ForEachFunction(m_analyser, [&](const char* start, std::string&& name) {
        m_starts.push_back(start);
        m_names.push_back(std::move(name));
    });
}

std::vector<std::string> ListFunctionNamesInText(const char* data, size_t size) {
    std::vector<std::string> names;
    CTokenAnalyser analyser(data, data + size);
    ForEachFunction(analyser, [&](const char*, std::string&& name) { names.push_back(std::move(name)); });
    return names;
}

// An unreadable file, one above the size bound and a lack of memory all give the same empty list
// as a file without functions.
std::vector<std::string> ListFunctionNames(const std::string& path) {
    try {
        std::vector<uint8_t> bytes;
        if (!ReadTextFile(path, bytes)) return {};
        return ListFunctionNamesInText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// m_fillerRuns is left alone: the runs depend on the list length, not on the function, so they
// serve the next one too.
void CFunctionSyntax::Clear() {
    m_lines.clear();
    m_charMap.Clear();
    m_attributes.clear();
    m_body.clear();
    m_built = false;
    m_sourcePath.clear();
}

bool CFunctionSyntax::LoadFromFile(const std::string& path, const std::string& name) {
    Clear();
    std::vector<uint8_t> bytes;
    try {
        if (!ReadTextFile(path, bytes)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ParseFunctionText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), name)) return false;
    // Set after parsing, because ParseFunctionText clears the function and the path with it.
    m_sourcePath = path;
    return true;
}

bool CFunctionSyntax::ParseFunctionText(const char* data, size_t size, const std::string& name) {
    try {
        if (ParseFunctionTextUnguarded(data, size, name)) return true;
    } catch (const std::bad_alloc&) {
    }
    // Reached after a failed parse and after running out of memory, so no half-filled table or
    // attributes stay behind.
    Clear();
    return false;
}

// Goes straight to a start recorded by CFunctionText instead of searching by name, so functions
// can be parsed in any order from one scan. An index past the end leaves the function cleared and
// returns false.
bool CFunctionSyntax::ParseFunctionText(CFunctionText& text, size_t index) {
    try {
        Clear();
        if (index < text.m_starts.size()) {
            text.m_analyser.Seek(text.m_starts[index]);
            if (ParseFoundFunction(text.m_analyser)) return true;
        }
    } catch (const std::bad_alloc&) {
    }
    Clear();
    return false;
}

bool CFunctionSyntax::ParseFunctionTextUnguarded(const char* data, size_t size, const std::string& name) {
    Clear();
    if (size == 0) return false;
    // Every byte is read, the last one too: a file may end right after a closing quote or ";".
    CTokenAnalyser analyser(data, data + size);
    return FindFunction(analyser, name) && ParseFoundFunction(analyser);
}

bool CFunctionSyntax::ParseFoundFunction(CTokenAnalyser& analyser) {
    for (;;) {
        const CToken token = analyser.SkipToken();
        if (token.Is(kTokenEndOfText)) return false;
        if (token.Is(kTokenOpenBrace)) {
            // ForEachBodyToken expects to take the "{" itself.
            analyser.Unget();
            break;
        }
        if (token.Is(kTokenOpenBracket)) {
            // An attribute, or else an ignored "[" with the reading going on right after it.
            analyser.PushPosition();
            analyser.Unget();
            if (ParseAttribute(analyser))
                analyser.DropPosition();
            else
                analyser.RestorePosition();
            if (m_attributes.size() > kMaxTextAttributes) return false;
        }
    }
    std::vector<CToken> body;
    bool tooLong = false;
    const bool closed = ForEachBodyToken(analyser, [&](CToken&& token) {
        // The callback cannot stop the walk, so tokens past the bound are dropped and the flag
        // fails the function afterwards.
        if (body.size() < kMaxBodyTokens)
            body.push_back(std::move(token));
        else
            tooLong = true;
    });
    if (!closed || tooLong) return false;
    m_body = std::move(body);
    return true;
}

// Accepts the form ["key", "value"]. Nothing is encoded until the closing bracket has been seen,
// so a rejected bracket adds no characters to the table.
bool CFunctionSyntax::ParseAttribute(CTokenAnalyser& analyser) {
    if (!analyser.NextToken().Is(kTokenOpenBracket)) return false;
    const CToken key = analyser.NextToken();
    if (!key.Is(kTokenString) || !analyser.NextToken().Is(kTokenComma)) return false;
    const CToken value = analyser.NextToken();
    if (!value.Is(kTokenString) || !analyser.NextToken().Is(kTokenCloseBracket)) return false;
    // The value is encoded before the key, which gives its new characters the lower codes.
    // Swapping the two lines would change the table and with it the compiled bytes.
    CharIndexList valueList = m_charMap.Encode(value.GetText(), true);
    CharIndexList keyList = m_charMap.Encode(key.GetText(), true);
    // A repeated key in text takes the later value.
    m_attributes.insert_or_assign(std::move(keyList), std::move(valueList));
    return true;
}

bool CFunctionSyntax::BuildLines(CToken& errorToken, std::string& errorMessage) {
    try {
        return BuildLinesUnguarded(errorToken, errorMessage);
    } catch (const std::bad_alloc&) {
        m_lines.clear();
        // Running out of memory belongs to no token, so the caller gets a blank one along with the
        // message for an unsupported line.
        errorToken = CToken();
        errorMessage += UnsupportedLineMessage();
        return false;
    }
}

bool CFunctionSyntax::BuildLinesUnguarded(CToken& errorToken, std::string& errorMessage) {
    if (m_built) return true;
    m_built = true;
    // An empty body is a valid function with no lines.
    if (!m_lines.empty() || m_body.empty()) return true;
    CTokenList list(m_body.data(), m_body.data() + m_body.size());
    std::string error;
    while (!list.IsEnd()) {
        auto holder = std::make_unique<LineHolder>();
        if (!ParseLine(*holder, list, m_charMap, error)) {
            m_lines.clear();
            // The list still stands where ParseLine gave up, and this token's line and column are
            // what the editor is opened at.
            errorToken = list.Peek();
            errorMessage += error;
            return false;
        }
        m_lines.push_back(std::move(holder));
    }
    return true;
}

// A false return can leave attributes and lines read so far in place; the caller has to clear
// them, as LoadFromArchive does.
bool CFunctionSyntax::ReadCompiled(fileimage::CFileImageBitAnalyser& reader) {
    try {
        return ReadCompiledUnguarded(reader);
    } catch (const std::bad_alloc&) {
        m_built = false;
        return false;
    }
}

bool CFunctionSyntax::ReadCompiledUnguarded(fileimage::CFileImageBitAnalyser& reader) {
    Clear();
    std::string tag;
    int32_t version = 0, packed = 0, unpacked = 0;
    if (!reader.ReadTag(tag) || tag != kTag || !reader.ReadInt32(version) || version != kVersion ||
        !reader.ReadInt32(packed) || !reader.ReadInt32(unpacked))
        return false;
    // Must come before the casts below, which would turn a negative size into a huge one.
    if (packed < 0 || unpacked < 0) return false;
    const uint8_t* stream = reader.GetCursor();
    // Widened before the multiplication: 300000000 bytes are 2400000000 bits, more than an int32_t
    // holds.
    if (static_cast<uint64_t>(packed) * 8 > reader.GetRemainingBits()) return false;
    if (!wembly::InflatedSizePlausible(static_cast<uint64_t>(packed), static_cast<uint64_t>(unpacked), 64))
        return false;

    if (unpacked > kMaxBodyBytes) return false;
    // Grown as the stream yields: a declared size the stream does not fill costs what it held.
    std::vector<uint8_t> body;
    if (!wembly::InflateGrowing(body, static_cast<uint64_t>(unpacked), stream, static_cast<size_t>(packed)))
        return false;

    fileimage::CFileImageBitAnalyser in(body);
    uint8_t attributes = 0;
    // From here on the reads mirror WriteCompiled bit for bit: 6 unused bits, a 5-bit attribute
    // count, then one unused bit ahead of each attribute and each line. A change on one side needs
    // the same change on the other.
    if (!in.SkipBits(6) || !in.ReadBits(attributes, 5)) return false;
    for (int32_t i = 0; i < attributes; ++i) {
        CharIndexList key, value;
        if (!in.SkipBits(1) || !advengine::ReadCharIndexList(in, key, &m_fillerRuns) ||
            !advengine::ReadCharIndexList(in, value, &m_fillerRuns))
            return false;
        m_attributes.emplace(std::move(key), std::move(value));  // a repeated key keeps its first value
    }
    int32_t lines = 0;
    // The table comes after the attributes, so their codes cannot be checked while they are read;
    // Decode skips codes outside the table.
    if (!m_charMap.Read(in, &m_fillerRuns) || !in.ReadInt32(lines)) return false;
    if (lines > kMaxLines) return false;
    for (int32_t i = 0; i < lines; ++i) {
        if (!in.SkipBits(1)) return false;
        auto holder = std::make_unique<LineHolder>();
        if (!ReadLine(*holder, in, &m_fillerRuns)) return false;
        m_lines.push_back(std::move(holder));
    }
    // Makes BuildLines return at once, which matters because m_body is empty here, and lets
    // WriteCompiled accept the function again.
    m_built = true;
    return true;
}

// out is assigned at the very end, so a failure leaves it unchanged. error may be null.
bool CFunctionSyntax::WriteCompiled(std::vector<uint8_t>& out, std::string* error) const {
    if (!m_built) {
        SetError(error, "the lines are not built");
        return false;
    }
    if (m_attributes.size() > static_cast<size_t>(kMaxAttributes)) {
        SetError(error, "more than 31 attributes");
        return false;
    }
    if (m_charMap.GetTable().size() > kMaxCodes) {
        SetError(error, "more than 65536 characters in the table");
        return false;
    }
    fileimage::CFileImageBitMaker body;
    body.WriteBits(0, 6);
    body.WriteBits(static_cast<uint8_t>(m_attributes.size()), 5);
    for (const auto& [key, value] : m_attributes) {
        body.WriteBits(0, 1);
        WriteCharIndexList(body, key);
        WriteCharIndexList(body, value);
    }
    m_charMap.Write(body);
    body.WriteInt32(static_cast<int32_t>(m_lines.size()));
    for (const auto& holder : m_lines) {
        ILineSyntax* line = holder->Get();
        if (!line) {
            SetError(error, "an empty line");
            return false;
        }
        body.WriteBits(0, 1);
        // 5 bits leave room for kinds 0 to 31.
        body.WriteBits(static_cast<uint8_t>(line->GetKind()), 5);
        if (!line->Write(body)) {
            SetError(error, "a line could not be written");
            return false;
        }
    }
    const std::vector<uint8_t>& bytes = body.GetData();
    auto deflater = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    // A missing compressor becomes a null result, so it shares the error path of a failed
    // compression.
    common::CInterfacePtr<IMemory> packed(
        deflater.IsNull() ? nullptr : deflater->Compress(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (packed.IsNull()) {
        SetError(error, "the body could not be compressed");
        return false;
    }
    fileimage::CFileImageMaker entry;
    entry.WriteText(kTag);
    entry.WriteInt32(kVersion);
    entry.WriteInt32(static_cast<int32_t>(packed->GetSize()));
    entry.WriteInt32(static_cast<int32_t>(bytes.size()));
    entry.WriteBytes(packed->GetData(), static_cast<int32_t>(packed->GetSize()));
    out = entry.TakeData();
    return true;
}

// The line stays owned by its holder, so the pointer is good until the function is cleared or
// loaded again.
ILineSyntax* CFunctionSyntax::GetLine(int32_t i) const {
    if (i < 0 || i >= GetLineCount()) return nullptr;
    return m_lines[static_cast<size_t>(i)]->Get();
}

int32_t CFunctionSyntax::GetLineKind(int32_t i) const {
    ILineSyntax* line = GetLine(i);
    return line ? line->GetKind() : 0;
}

std::string CFunctionSyntax::GetLineText(int32_t i) const {
    ILineSyntax* line = GetLine(i);
    return line ? line->GetText(m_charMap) : std::string();
}

int32_t CFunctionSyntax::GetLineNumber(int32_t i) const {
    ILineSyntax* line = GetLine(i);
    return line ? line->GetLineNumber() : 1;
}

int32_t CFunctionSyntax::GetLineColumn(int32_t i) const {
    ILineSyntax* line = GetLine(i);
    return line ? line->GetColumn() : 1;
}

// dynamic_cast of a null pointer gives null, so an index out of range and a line of another kind
// both answer with an empty string. The next three getters rely on this as well.
std::string CFunctionSyntax::GetMessageText(int32_t i) const {
    auto* message = dynamic_cast<CMessageSyntax*>(GetLine(i));
    return message ? message->GetMessageText(m_charMap) : std::string();
}

std::string CFunctionSyntax::GetCallFunctionName(int32_t i) const {
    auto* call = dynamic_cast<CFunctionCallSyntax*>(GetLine(i));
    return call ? call->GetFunctionName(m_charMap) : std::string();
}

std::string CFunctionSyntax::GetIFFunctionName(int32_t i) const {
    auto* condition = dynamic_cast<CIFSyntax*>(GetLine(i));
    return condition ? condition->GetFunctionName(m_charMap) : std::string();
}

std::string CFunctionSyntax::GetIFArgument(int32_t i) const {
    auto* condition = dynamic_cast<CIFSyntax*>(GetLine(i));
    return condition ? condition->GetArgument(m_charMap) : std::string();
}

std::string CFunctionSyntax::GetAttribute(const std::string& key) const {
    // Keys are compared as index lists, so the text is encoded with the same table first.
    // EncodeExisting keeps a lookup from adding characters to it.
    const auto it = m_attributes.find(m_charMap.EncodeExisting(key));
    return it == m_attributes.end() ? std::string() : m_charMap.Decode(it->second);
}

// Works before and after BuildLines: built lines are asked directly, otherwise the raw tokens are
// searched for the word "if". A compiled function has no tokens, so it depends on the first
// branch.
bool CFunctionSyntax::HasLowerCaseIF() const {
    if (m_built) {
        for (const auto& holder : m_lines)
            if (GetIFLowerCase(holder->Get())) return true;
        return false;
    }
    return std::any_of(m_body.begin(), m_body.end(), [](const CToken& t) { return t.IsWord("if"); });
}

}  // namespace advengine
