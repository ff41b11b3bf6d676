// The compiled-script file as plain data: every table with resolved numbers, plus the envelope
// (chunk order, header fields, compression, trailing bytes). The assembler fills one from text,
// the disassembler from a loaded file, and WriteProgram turns one into file bytes. Tables keep
// the file's field widths, so odd values (a flag of 7, a negative count override) survive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/api/objtype.h"

namespace okbasm {

using vormelvm::CObjType;

// Parameters and locals of functions and delegates, and struct members.
struct SVariable {
    std::string name;
    std::string secondName;
    CObjType type{vormelvm::kTypeVoid, -1};
    uint32_t hasDefault = 0;
    int32_t defaultInt = 0;         // codes 10, 47, 92
    uint32_t defaultFloatBits = 0;  // code 11
    std::string defaultString;      // code 12
};

struct SGlobal {
    std::string name;
    std::string secondName;
    CObjType type{vormelvm::kTypeVoid, -1};
    int32_t group = -1;
};

struct SFunction {
    uint32_t address = 0;
    std::string name;
    CObjType returnType{vormelvm::kTypeVoid, -1};
    int32_t parameterWords = 0;
    uint32_t flag = 0;
    uint32_t crc = 0;
    std::vector<SVariable> variables;
};

struct SDelegate {
    std::string name;
    CObjType returnType{vormelvm::kTypeVoid, -1};
    int32_t parameterWords = 0;
    std::vector<SVariable> variables;
};

struct SStruct {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    int32_t constructor = -1;
    int32_t destructor = -1;
    std::vector<SVariable> members;
};

struct SHllArgument {
    std::string name;  // the loader drops it; kept so that any file can be written
    CObjType type{vormelvm::kTypeVoid, -1};
};

struct SHllFunction {
    std::string name;
    CObjType returnType{vormelvm::kTypeVoid, -1};
    std::vector<SHllArgument> arguments;
    int32_t line = 0;  // source line of the declaration (0: not from text); not written
};

struct SHllLibrary {
    std::string name;
    std::vector<SHllFunction> functions;
};

struct SSwitch {
    int32_t caseType = 2;                            // 2 integer cases, 4 string cases (values are STR0 indices)
    int32_t defaultAddress = -1;                     // -1: none
    std::vector<std::pair<int32_t, int32_t>> cases;  // (value, code address) in file order
};

enum class EChunk : int32_t {
    Code,
    Message,
    Function,
    Struct,
    Main,
    Global,
    Library,
    Switch,
    String,
    GameVersion,
    Version,
    Delegate,
    ObjectGroup,
    Enum,
    Raw,  // one of SProgram::rawChunks
};
constexpr int32_t kStandardChunkCount = 14;

// The 4-byte tag of a standard chunk ("CODE", "MSG1", ...); nullptr for Raw.
const char* ChunkTag(EChunk kind);
// The standard chunk of a tag name, or nullopt.
std::optional<EChunk> FindChunkByTag(std::string_view tag);

// Arbitrary bytes in the body: the tag bytes (any length, usually 4) and then the data.
struct SRawChunk {
    std::string name;  // how the text refers to it
    std::vector<uint8_t> tag;
    std::vector<uint8_t> data;
};

struct SChunkItem {
    EChunk kind = EChunk::Raw;
    int32_t raw = -1;  // index into rawChunks when kind is Raw
    bool operator==(const SChunkItem&) const = default;
};

enum class ECompression : int32_t {
    Default,  // zlib's default level
    Fast,     // level 1
    Best,     // level 9
    Stored,   // level 0: a valid zlib stream of stored blocks
    None,     // the body itself, not a zlib stream (the file does not load)
};
const char* CompressionName(ECompression mode);
std::optional<ECompression> FindCompression(std::string_view name);

struct SProgram {
    std::vector<uint8_t> code;
    std::vector<std::string> messages;  // restored text; written scrambled
    std::vector<std::string> strings;
    std::vector<SFunction> functions;
    uint32_t delegateReserved = 0;  // the word in front of the DELG count
    std::vector<SDelegate> delegates;
    std::vector<SStruct> structs;
    std::vector<SGlobal> globals;
    std::vector<SHllLibrary> libraries;
    std::vector<SSwitch> switches;
    std::vector<std::string> objectGroups;
    std::vector<std::string> enums;
    std::optional<uint32_t> mainFunction;  // MAIN chunk when set
    std::optional<uint32_t> gameVersion;   // GVER chunk when set
    std::optional<uint32_t> version = 14;  // VERS chunk when set
    std::vector<SRawChunk> rawChunks;

    // Without an explicit order the body holds CanonicalOrder(*this).
    bool explicitOrder = false;
    std::vector<SChunkItem> order;

    // Envelope.
    std::array<uint8_t, 4> magic{{'O', 'K', '2', 0}};
    uint32_t word4 = 0;
    std::optional<uint32_t> unpackedSize;  // header field override; else the body size
    std::optional<uint32_t> packedSize;    // header field override; else the stream size
    ECompression compression = ECompression::Default;
    std::vector<uint8_t> trailing;  // bytes after the packed stream
};

// The body layout used without an explicit order: VERS (when set), GVER (when set), then every
// non-empty table in the order STR0 MSG1 ENUM OBJG STRT DELG GLOB HLL0 FUNC SWI0 CODE, MAIN
// (when set), and last the raw chunks in their order.
std::vector<SChunkItem> CanonicalOrder(const SProgram& program);

// One chunk, tag included.
std::vector<uint8_t> SerializeChunk(const SProgram& program, const SChunkItem& item);
// The unpacked body.
std::vector<uint8_t> BuildBody(const SProgram& program);
// The whole file. False (with a reason) only when compression fails.
bool WriteProgram(const SProgram& program, std::vector<uint8_t>& out, std::string& error);

// The zlib stream of a body in one of the modes Default..Stored; empty on failure.
std::vector<uint8_t> CompressBody(const std::vector<uint8_t>& body, ECompression mode);

// Scrambles a message text as stored in MSG1 and restores it.
std::string ScrambleMessage(std::string_view text);
std::string RestoreMessage(std::string_view stored);

// The checksum of each function that okbasm writes unless `crc=` gives one: the CRC-32 of its
// declaration (name, types, parameter words, flag, variables with their defaults) and its code (up
// to the next function's address; jump and switch targets counted from its own address, so that
// a function that only moved keeps it). The runner refuses a resume image whose functions' checksums
// differ, so any change to a function refuses images taken inside it; an unchanged source gives
// the same checksums on every build.
std::vector<uint32_t> FunctionChecksums(const SProgram& program);

// Codes whose variable records carry a default value when has-default is nonzero.
bool TypeCodeHasDefault(int32_t code);

}  // namespace okbasm
