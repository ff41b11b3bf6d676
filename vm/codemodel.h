// The loaded compiled script: instruction bytes and every table the file declares, with the
// lookups by number, name, signature and code address that the machine, the page images, the
// saves, the debug views and the library binding use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/memory/fastmemory.h"
#include "vm/api/objtype.h"

namespace fileimage {
class CFileImageAnalyser;
}

namespace vormelvm {

class CHLLValue;
class CHLLArg;

// Hashes std::string and std::string_view alike, so lookups by view build no string.
struct STextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, STextHash, std::equal_to<>>;

// Positions in a table found by a text each record carries (a function's name, its signature),
// open-addressed in one array: no node and no copy of the text per record.
class CTextIndex {
public:
    // Empties the index and makes room for `count` records.
    void Reset(size_t count);
    // The position whose text (textOf(position)) equals `text`, or -1.
    template <class TextOf>
    int32_t Find(std::string_view text, const TextOf& textOf) const {
        if (m_slots.empty()) return -1;
        const uint32_t hash = Hash(text);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const SSlot& slot = m_slots[i];
            if (slot.position < 0) return -1;
            if (slot.hash == hash && textOf(slot.position) == text) return slot.position;
        }
    }
    // Adds the position under its text unless the text is there already: then the earlier
    // position is returned and nothing changes; -1 when added.
    template <class TextOf>
    int32_t Insert(int32_t position, const TextOf& textOf) {
        const std::string_view text = textOf(position);
        const uint32_t hash = Hash(text);
        size_t i = hash & m_mask;
        for (;; i = (i + 1) & m_mask) {
            const SSlot& slot = m_slots[i];
            if (slot.position < 0) break;
            if (slot.hash == hash && textOf(slot.position) == text) return slot.position;
        }
        m_slots[i] = SSlot{position, hash};
        return -1;
    }

private:
    struct SSlot {
        int32_t position = -1;
        uint32_t hash = 0;
    };
    static uint32_t Hash(std::string_view text) { return static_cast<uint32_t>(STextHash{}(text)); }

    std::vector<SSlot> m_slots;
    size_t m_mask = 0;
};

// A built-in library: result record (passed invalid), function number (its position in the
// script's declaration of the library), argument records in declaration order → the result
// record it filled, normally the one it was given.
using HLLDispatchFunc = CHLLValue* (*)(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args);

// Function variables, struct members and globals.
struct SVariableInfo {
    std::string name;        // the name native lookups use
    std::string secondName;  // the name script-global save files match by
    CObjType type{kTypeUnset, -1};
    int32_t group = -1;         // globals only: object-group index, -1 for none
    bool hasDefault = false;    // function variables and members only
    int32_t defaultInt = 0;     // codes 10, 47, 92
    float defaultFloat = 0.0f;  // code 11
    std::string defaultString;  // code 12
};

// Functions and delegate types.
struct SFunctionInfo {
    int32_t address = 0;    // code offset of the first instruction; 0 for delegate types
    std::string signature;  // name(type, type, ...), made when the load finishes
    std::string name;
    CObjType returnType;
    int32_t parameterWords = 0;  // leading variable records that receive arguments
    int32_t variableCount = 0;
    bool flag = false;
    int32_t number = -1;  // index in its own table
    uint32_t crc = 0;
    std::vector<SVariableInfo> variables;  // parameters first, then locals
};

struct SStructInfo {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> pairs;  // kept as stored
    int32_t constructor = -1;                        // function number, -1 for none
    int32_t destructor = -1;
    std::vector<SVariableInfo> members;
};

struct SHllFunctionInfo {
    int32_t index = -1;  // position in its library
    std::string name;
    CObjType returnType;
    std::vector<CObjType> argumentTypes;  // at most kMaxHllArguments after a good load
    void* exportAddress = nullptr;        // DLL libraries only
};

struct SHllLibraryInfo {
    std::string name;
    std::vector<SHllFunctionInfo> functions;
    HLLDispatchFunc dispatcher = nullptr;  // built-in libraries only; null until bound
};

struct SSwitchTable {
    static constexpr int32_t kIntegerCases = 2;
    static constexpr int32_t kStringCases = 4;

    std::unordered_map<int32_t, int32_t> intCases;       // value → code address; a repeated value keeps the later
    std::vector<std::pair<int32_t, int32_t>> caseOrder;  // (value, address) as stored, for the string cases
    NameMap<int32_t> stringCases;                        // text → code address (case type 4)
    int32_t defaultAddress = -1;                         // -1: continue after the switch instruction
    int32_t caseType = kIntegerCases;

    // Case type 4: fills stringCases from the cases, whose values are string-constant indices;
    // a repeated text keeps the later address. False when an index is outside the constants
    // (or there are none), or when the copied texts would take more than `budget` bytes (which
    // pays for them).
    bool BuildStringCases(const std::vector<int32_t>& stringOffsets, const std::vector<char>& stringBytes,
                          uint64_t& budget);
    // Case type 4 only: the address of the text's case, else the default address. False when
    // this is no string table, or nothing matches and there is no default.
    bool FindString(std::string_view text, int32_t& address) const;
    // Integer tables: the address of the value's case, else the default. False when nothing
    // matches and there is no default.
    bool FindInt(int32_t value, int32_t& address) const;
};

// A library function may declare at most this many arguments.
constexpr int32_t kMaxHllArguments = 26;
// The only compiled-script format version the loader accepts.
constexpr uint32_t kCodeFormatVersion = 14;
// The unpacked body a compiled script may declare, and what its tables may take in memory
// (records, lookups and what the machine builds from them; texts are the body's own bytes).
constexpr uint64_t kMaxBodyBytes = uint64_t{128} << 20;
constexpr uint64_t kMaxTableBytes = uint64_t{256} << 20;
// A function's signature (its name and its parameters' type names) is at most this long.
constexpr uint64_t kMaxSignatureBytes = uint64_t{1} << 20;

class CCodeModel {
public:
    // The newest code model becomes the process-wide one (GetCodeModel).
    CCodeModel();
    ~CCodeModel();
    CCodeModel(const CCodeModel&) = delete;
    CCodeModel& operator=(const CCodeModel&) = delete;

    // Reads the game-folder file `name` whole and loads it. On failure the message has been
    // shown (usernotice::Error) and the tables may be partly filled.
    bool Load(const std::string& name);
    // The same from bytes in memory; nameForMessages is the file name the messages quote.
    // Outside bytes never size an allocation on their own: a declared body larger than the
    // packed bytes can inflate to, or than kMaxBodyBytes, is refused before its buffer is made
    // (which then grows as the stream yields), every count must fit the bytes that remain and
    // what its records take in memory the tables' budget (kMaxTableBytes), and type records nest
    // at most kMaxTypeNesting deep. Running out of memory refuses the file.
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForMessages);
    // Off: the load leaves every library unbound (tools that only read the file). On by default;
    // binding goes through the installed hook (vm/hllnative.h).
    void SetLibraryBinding(bool bind) { m_bindLibraries = bind; }
    // On: a failed load shows no notice (a look ahead of the load that will show them).
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    // ---- lookups: null, -1 or false when nothing matches; negative numbers are out of range
    const SFunctionInfo* GetFunction(int32_t number) const;
    // By plain name; a name declared more than once is not found.
    const SFunctionInfo* FindFunction(std::string_view name) const;
    bool FindFunctionBySignature(std::string_view signature, int32_t& number) const;
    // The function with the greatest address not above `address`; null before the first.
    const SFunctionInfo* FindFunctionAt(int32_t address) const;
    const SFunctionInfo* GetDelegate(int32_t number) const;
    const SStructInfo* GetStruct(int32_t number) const;
    const SStructInfo* FindStruct(std::string_view name) const;
    int32_t FindStructNumber(std::string_view name) const;
    // First delegate declaration with that name.
    int32_t FindDelegateNumber(std::string_view name) const;
    // First enum name that matches.
    int32_t FindEnumNumber(std::string_view name) const;
    // First function in table order with that name (also for names declared twice).
    int32_t FindFunctionNumber(std::string_view name) const;
    // An empty name gives -1.
    int32_t FindObjectGroup(std::string_view name) const;
    // Index of the record whose second name matches; an empty name gives -1.
    static int32_t FindVariable(const std::vector<SVariableInfo>& variables, std::string_view secondName);
    const SHllLibraryInfo* GetHllLibrary(int32_t library) const;
    SHllLibraryInfo* GetHllLibrary(int32_t library);
    // Functions 0 and 1 of library 0 when that library is "system": the resume save and load,
    // which the machine carries out itself. With another library first they are its own calls.
    bool IsResumeCall(int32_t library, int32_t function) const {
        return library == 0 && (function == 0 || function == 1) && !m_libraries.empty() &&
               m_libraries[0].name == "system";
    }
    const SHllFunctionInfo* GetHllFunction(int32_t library, int32_t function) const;
    const SSwitchTable* GetSwitchTable(int32_t number) const;
    // The restored message text; "" out of range.
    std::string GetMessage(int32_t number) const;
    // The string constant of that index (NUL-ended inside the string area), or nullptr.
    const char* GetString(int32_t index) const;
    const std::string* GetEnumName(int32_t number) const;

    // ---- tables
    const memory::CFastMemory& GetCode() const { return m_code; }
    const uint8_t* GetCodeBase() const { return m_code.buffer; }
    uint32_t GetCodeSize() const { return m_code.size; }
    const std::vector<std::string>& GetMessages() const { return m_messages; }  // scrambled
    const std::vector<int32_t>& GetStringOffsets() const { return m_stringOffsets; }
    const std::vector<char>& GetStringBytes() const { return m_stringBytes; }
    int32_t GetStringCount() const { return static_cast<int32_t>(m_stringOffsets.size()); }
    const std::vector<SFunctionInfo>& GetFunctions() const { return m_functions; }
    const std::vector<SFunctionInfo>& GetDelegates() const { return m_delegates; }
    const std::vector<SStructInfo>& GetStructs() const { return m_structs; }
    const std::vector<std::string>& GetEnumNames() const { return m_enumNames; }
    const std::vector<SHllLibraryInfo>& GetHllLibraries() const { return m_libraries; }
    std::vector<SHllLibraryInfo>& GetHllLibraries() { return m_libraries; }
    const std::vector<SVariableInfo>& GetGlobals() const { return m_globals; }
    const std::vector<SSwitchTable>& GetSwitchTables() const { return m_switches; }
    const std::vector<std::string>& GetObjectGroups() const { return m_objectGroups; }
    int32_t GetMainFunction() const { return m_mainFunction; }
    int32_t GetGameVersion() const { return m_gameVersion; }

    // ---- chunk readers: each reads one chunk's content from the body reader and returns
    // false on short or malformed content.
    bool ReadCodeChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadMessageChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadFunctionChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadDelegateChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadStructChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadGlobalChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadLibraryChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadSwitchChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadStringChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadObjectGroupChunk(fileimage::CFileImageAnalyser& reader);
    bool ReadEnumChunk(fileimage::CFileImageAnalyser& reader);

private:
    bool LoadFile(const std::string& name);
    // The notice, unless quiet; false either way.
    bool Refuse(std::string_view text) const;
    bool LoadBytes(const uint8_t* data, size_t size, const std::string& name);
    bool ParseBody(fileimage::CFileImageAnalyser& reader, const std::string& name);
    bool Finish();
    bool BindLibraries();
    void BuildNameIndexes();
    // False when the signatures would take more than the tables' budget has left.
    bool BuildSignatures();

    memory::CFastMemory m_code;
    std::vector<std::string> m_messages;
    std::vector<int32_t> m_stringOffsets;
    std::vector<char> m_stringBytes;
    std::vector<SFunctionInfo> m_functions;
    std::vector<SFunctionInfo> m_delegates;
    std::vector<SStructInfo> m_structs;
    std::vector<std::string> m_enumNames;
    std::vector<SHllLibraryInfo> m_libraries;
    std::vector<SVariableInfo> m_globals;
    std::vector<SSwitchTable> m_switches;
    std::vector<std::string> m_objectGroups;
    CTextIndex m_functionNames;             // the first function in table order with a name
    std::vector<uint8_t> m_nameDuplicated;  // by that first function: declared more than once
    CTextIndex m_signatures;                // the first function with a signature
    CTextIndex m_delegateNames;             // the first delegate with a name
    CTextIndex m_enumIndex;                 // the first enum name
    CTextIndex m_groupIndex;                // the first object group of a name
    NameMap<int32_t> m_structNames;
    std::vector<std::pair<int32_t, int32_t>> m_addresses;  // (code address, function), by address
    int32_t m_mainFunction = -1;
    int32_t m_gameVersion = 100;
    bool m_bindLibraries = true;
    bool m_quiet = false;
    uint64_t m_tableBudget = kMaxTableBytes;  // what the tables may still take while loading
};

// The process-wide code model (the newest one constructed; null when none lives).
CCodeModel* GetCodeModel();

// Process-wide lookups through GetCodeModel(); -1 when none is loaded or nothing matches.
int32_t FindFunctionNumber(std::string_view name);
int32_t FindEnumNumber(std::string_view name);

// name "(" type names of the parameter records, skipping code-0 records, joined by ", " ")".
std::string MakeSignature(const SFunctionInfo& function);
// The same into `signature`, stopping once the text is longer than `limit` (false then).
bool AppendSignature(const SFunctionInfo& function, size_t limit, std::string& signature);
// The same from a name and a list of parameter types (native callbacks).
std::string MakeSignature(std::string_view name, const std::vector<CObjType>& parameterTypes);

}  // namespace vormelvm
