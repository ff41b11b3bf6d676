// Reader of binary EX images (the shipped main definitions file and any ".ex" a script adds):
// a header block, then a zlib body whose bytes are stored rotated (see formatconstants.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exbudget.h"
#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"

namespace exfile {

class CDefineData;
class CDefineDataFactory;
class CDefineDataTable;
class CDefineDataTree;

// Undoes the per-byte rotation of a packed body in place.
void UnscrambleBytes(std::vector<uint8_t>& buffer);

// The unpacked body as the entries are read from it: the bytes the stream yielded, then zeros up
// to the declared length. The zeros are counted, never stored, so a short stream that declares
// gigabytes costs nothing. Reads fail, changing nothing, past the declared length.
class CEXBodyReader {
public:
    CEXBodyReader(const std::vector<uint8_t>& bytes, uint64_t zeros) : m_bytes(bytes), m_zeros(zeros) {}

    bool ReadInt32(int32_t& out);
    bool ReadFloat(float& out);
    bool Skip(uint64_t n);
    // A field of exactly n bytes; out gets the text before its first NUL.
    bool ReadFixedString(std::string& out, uint64_t n);
    uint64_t GetRemaining() const { return m_bytes.GetRemaining() + m_zeros; }
    // True when `count` records of at least `perRecord` bytes each can still follow.
    bool HasRoomFor(uint64_t count, uint64_t perRecord) const {
        return fileimage::CountFits(count, perRecord, GetRemaining());
    }

private:
    bool Take(uint8_t* out, uint32_t n);

    fileimage::CFileImageAnalyser m_bytes;
    uint64_t m_zeros;
};

class CEXBinaryAnalyser {
public:
    // Values may nest (array in tree in table ...); deeper images are refused so that hostile
    // input cannot exhaust the stack here or in the model's own recursive walks. The text parser
    // keeps the same rule (formatconstants.h counts the levels).
    static constexpr int32_t kMaxNesting = formatconst::kEXMaxNesting;

    // The log is owned by the caller; messages are appended to it, one per line.
    explicit CEXBinaryAnalyser(std::string* log);
    virtual ~CEXBinaryAnalyser() = default;

    // Reads one image into the factory, which the caller has cleared. On failure, definitions
    // read so far stay in the factory. Running out of memory is a failure like any other.
    bool Analyse(const void* data, size_t size, CDefineDataFactory* factory);

private:
    bool AnalyseImage(const void* data, size_t size, CDefineDataFactory* factory);
    bool ReadHeader(fileimage::CFileImageAnalyser& in, int32_t& entryCount);
    bool ReadData(fileimage::CFileImageAnalyser& in, int32_t entryCount, CDefineDataFactory& factory);
    bool ReadValue(CEXBodyReader& in, int32_t type, CDefineData* definition);
    bool ReadTable(CEXBodyReader& in, CDefineData* definition);
    bool ReadColumns(CEXBodyReader& in, CDefineDataTable* table);
    bool ReadRows(CEXBodyReader& in, CDefineDataTable* table);
    bool ReadArray(CEXBodyReader& in, CDefineData* definition);
    bool ReadTree(CEXBodyReader& in, CDefineData* definition);
    bool ReadNode(CEXBodyReader& in, CDefineDataTree* node);
    // int32 length n (0 <= n <= bytes left), then n bytes; the text ends at the first NUL.
    bool ReadStringField(CEXBodyReader& in, std::string& out);
    // One more object of the data model, or n more; false once the load's cap is reached.
    bool Make(int64_t n = 1) { return m_budget.Take(n); }
    // Charges `count` records of at least `perRecord` bytes each at once when they fit in the
    // bytes left; a count past them is read record by record until the bytes run out, as the
    // format reads it, so the failure and its log lines fall where they fall (a nested tree node
    // logs its own line before its entry's), and `eachRecord` says to charge each as it comes.
    bool ChargeCount(const CEXBodyReader& in, int64_t count, uint64_t perRecord, bool& eachRecord);
    void AppendLog(const std::string& line);

    std::string* m_log;
    int32_t m_depth = 0;
    // Rows without cells cost no input bytes; their number is bounded by the body's size.
    int64_t m_emptyRowBudget = 0;
    CValueBudget m_budget;
};

}  // namespace exfile
