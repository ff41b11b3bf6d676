// Script-global save files: the globals of one object group written to a file of the save folder
// and read back, matched by second name and type so that a file outlives a rebuilt script. The
// file lies in the "GD" container; inside it (int32 little-endian, texts cp932 and NUL-ended):
//
//   key, 64-byte header (version 7 files: the first 56), group name, then sections
//   A variable lists   (struct-type index, n, n values; entry 0 lists the saved globals)
//   B global records   (type code, encoded value, name; one per global of the script, plus one)
//   C string pool      (texts)
//   D array records    (L, L level sizes (0 innermost), m, m blocks of w, element type, w words)
//   E value pool       (encoded struct members)
//   F struct types     (count; per type its name, member count, member type codes and names)
//   and an optional log (length, bytes) at the header's log offset.
//
// Header: magic 1000, version 8, header size, global count, offset and count of A..E, log
// offset, log flag. A value is encoded by its type code: plain words as they are, strings as an
// index into C (0x7FFFFFFF for the empty text), structs as an index into A, arrays as an index
// into D, references and delegates not at all, -1 for no page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vormelvm {

class CArrayPage;
class CCodeModel;
class CObjType;
class CPageHeap;
class CSaveFileContainer;
struct SStructInfo;
struct SVariableInfo;

class CGlobalSaveTables {
public:
    static constexpr int32_t kMagic = 1000;
    static constexpr int32_t kVersion = 8;
    static constexpr int32_t kOldVersion = 7;
    static constexpr int32_t kHeaderSize = 64;
    static constexpr int32_t kOldHeaderSize = 56;
    static constexpr int32_t kEmptyString = 0x7FFFFFFF;
    // Struct and array values nest at most this deep (deeper ones are refused).
    static constexpr int32_t kMaxNesting = 64;
    // Arrays of a multi-level array record made beyond its blocks (inner levels left empty) at
    // most; a record claiming more is refused rather than allocated.
    static constexpr uint64_t kMaxEmptyArrays = 65536;
    // What the tables read from a file may take in memory (their records, not the texts and
    // words they copy): each stored byte of a name or text becomes a whole string record, so a
    // count the bytes allow is still refused beyond this.
    static constexpr uint64_t kMaxTableBytes = uint64_t{64} << 20;

    explicit CGlobalSaveTables(CSaveFileContainer& container) : m_container(container) {}
    CGlobalSaveTables(const CGlobalSaveTables&) = delete;
    CGlobalSaveTables& operator=(const CGlobalSaveTables&) = delete;

    // The name a global or member is saved and matched under: globals by their second name only;
    // members by their second name, or their name when it has none.
    static const std::string& GlobalSaveName(const SVariableInfo& global);
    static const std::string& MemberSaveName(const SVariableInfo& member);
    // The code a value of that declared type is saved under (the base code for an optional).
    static int32_t SavedCode(const CObjType& type);

protected:
    struct SVarList {
        int32_t structType = -1;
        std::vector<int32_t> values;
    };
    struct SGlobalRecord {
        int32_t type = 0;
        int32_t value = 0;
        std::string name;
    };
    struct SBlock {
        int32_t type = 0;
        std::vector<int32_t> words;
    };
    struct SArrayRecord {
        std::vector<int32_t> levelSizes;  // level 0 innermost
        std::vector<SBlock> blocks;       // one per innermost array, depth first
        uint64_t storedBytes = 0;         // what the record took in the file
    };
    struct SStructType {
        std::string name;
        std::vector<std::pair<int32_t, std::string>> members;  // type code, name
    };

    void ClearTables();

    CSaveFileContainer& m_container;
    std::vector<SVarList> m_lists;           // A
    std::vector<SGlobalRecord> m_globals;    // B
    std::vector<std::string> m_strings;      // C
    std::vector<SArrayRecord> m_arrays;      // D
    std::vector<int32_t> m_values;           // E
    std::vector<SStructType> m_structTypes;  // F
};

class CGlobalSaver : public CGlobalSaveTables {
public:
    using CGlobalSaveTables::CGlobalSaveTables;

    // Writes the globals of the group; count = globals saved. False (nothing written; the reason
    // traced and told in short) without a global page, for a value that cannot be encoded, past
    // the container's bound, or when the file cannot be stored.
    bool Save(const std::string& group, const std::string& key, const std::string& fileName, int32_t& count,
              const CCodeModel& model, CPageHeap& heap);
    // Save without the file: the unpacked file's bytes.
    bool SaveToBytes(const std::string& group, const std::string& key, int32_t& count, const CCodeModel& model,
                     CPageHeap& heap, std::vector<uint8_t>& bytes);
    // Stores the text as the log of an existing file of version 8 (replacing any log).
    bool WriteLog(const std::string& key, const std::string& fileName, const std::string& text);

private:
    bool Encode(int32_t word, const CObjType& type, int32_t& encoded, int32_t depth);
    bool EncodeStruct(int32_t page, int32_t& encoded, int32_t depth);
    bool EncodeArray(int32_t page, int32_t& encoded, int32_t depth);
    bool EncodeArrayLevel(CArrayPage& array, int32_t level, SArrayRecord& record, std::vector<bool>& seen,
                          int32_t depth);
    bool EncodeBlock(CArrayPage& array, SBlock& block, int32_t depth);
    bool WriteFile(const std::string& group, const std::string& key, int32_t globalCount, std::vector<uint8_t>& out);

    CPageHeap* m_heap = nullptr;
    std::vector<int32_t> m_usedStructs;  // struct numbers in A's entries until the table is built
    std::string m_refusal;               // why SaveToBytes failed, when it knows
};

class CGlobalLoader : public CGlobalSaveTables {
public:
    using CGlobalSaveTables::CGlobalSaveTables;

    // Restores the globals of the group that the file holds under the same name and type; count =
    // globals restored. A file of another group gives true and 0.
    bool Load(const std::string& group, const std::string& key, const std::string& fileName, int32_t& count,
              const CCodeModel& model, CPageHeap& heap);
    // Load from the unpacked file's bytes (fileName only names the file in messages).
    bool LoadData(const std::vector<uint8_t>& data, const std::string& group, const std::string& key,
                  const std::string& fileName, int32_t& count, const CCodeModel& model, CPageHeap& heap);
    // In debug mode: a trace line for every saved global left out because its type changed or
    // the script no longer declares its name, and for a file of another group.
    void SetTraceDrops(bool on) { m_traceDrops = on; }
    // The log text; true and empty when the file has none.
    bool ReadLog(const std::string& key, const std::string& fileName, std::string& text);

    // Reads and checks the whole file into the tables (exposed for the fuzz target and tests).
    bool ReadFile(const std::vector<uint8_t>& data, const std::string& key, const std::string& fileName);
    const std::string& GetGroupName() const { return m_group; }

private:
    // LoadData without its guard against running out of memory.
    bool Restore(const std::vector<uint8_t>& data, const std::string& group, const std::string& key,
                 const std::string& fileName, int32_t& count, const CCodeModel& model, CPageHeap& heap);
    // Restores one word of the declared type from a value saved under `savedCode`. `state` is the
    // optional's saved state word (0: it held a value).
    bool RestoreSlot(int32_t* slot, const CObjType& declared, int32_t savedCode, int32_t encoded, int32_t state,
                     int32_t depth);
    bool RestoreValue(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth);
    bool RestoreStruct(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth);
    bool WriteArray(int32_t* slot, const CObjType& type, int32_t encoded, int32_t depth);
    bool FillArray(CArrayPage& array, const SArrayRecord& record, int32_t level, size_t& block, int32_t depth);
    // How a record fits an array of `elementType`: a retyped array keeps its value, a record whose
    // levels and blocks disagree is refused; otherwise the arrays its outer levels make come in
    // `made` and its innermost elements' saved code in `elementCode`.
    enum class EArrayFit { kKeep, kRefuse, kFill };
    static EArrayFit FitArrayRecord(const SArrayRecord& record, const CObjType& elementType, uint64_t& made,
                                    int32_t& elementCode);
    // The checking pass: everything the writing pass reads, with the same budget, before any
    // global is written, so that an image refused part-way changes nothing.
    bool CheckSlot(const CObjType& declared, int32_t savedCode, int32_t encoded, int32_t state, int32_t depth);
    bool CheckValue(const CObjType& type, int32_t encoded, int32_t depth);
    bool CheckStruct(const CObjType& type, int32_t encoded, int32_t depth);
    bool CheckArray(const CObjType& type, int32_t encoded, int32_t depth);
    bool CheckFill(const CObjType& elementType, const SArrayRecord& record, int32_t level, size_t& block,
                   int32_t depth);
    // True when a value saved under `savedCode` matches the declared type.
    static bool Matches(const CObjType& declared, int32_t savedCode);
    // Takes `bytes` from what restoring may still copy; false when that is spent.
    bool SpendRestore(uint64_t bytes);
    // The declaration's member positions by save name (the first member of a name), made once
    // per declaration a load meets.
    const std::unordered_map<std::string_view, int32_t>& MemberIndex(const SStructInfo& declaration);

    CPageHeap* m_heap = nullptr;
    const CCodeModel* m_model = nullptr;
    bool m_traceDrops = false;
    std::string m_group;
    // A sound file names each of its entries once: restoring copies about its own bytes (an array
    // record counts twice, for the arrays made; globals that share a save name copy theirs again),
    // so four times the file and the arrays made for empty inner levels are allowed.
    uint64_t m_restoreBudget = 0;
    std::unordered_map<const SStructInfo*, std::unordered_map<std::string_view, int32_t>> m_memberIndexes;
};

}  // namespace vormelvm
