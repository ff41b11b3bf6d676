// Reader of binary EX images (the shipped main definitions file and any ".ex" a script adds):
// a header block, then a zlib body whose bytes are stored rotated (see formatconstants.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/formatconstants.h"

namespace fileimage {
class CFileImageAnalyser;
}

namespace exfile {

class CDefineData;
class CDefineDataFactory;
class CDefineDataTable;
class CDefineDataTree;

// Undoes the per-byte rotation of a packed body in place.
void UnscrambleBytes(std::vector<uint8_t>& buffer);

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
    // read so far stay in the factory.
    bool Analyse(const void* data, size_t size, CDefineDataFactory* factory);

private:
    bool ReadHeader(fileimage::CFileImageAnalyser& in, int32_t& entryCount);
    bool ReadData(fileimage::CFileImageAnalyser& in, int32_t entryCount, CDefineDataFactory& factory);
    bool ReadValue(fileimage::CFileImageAnalyser& in, int32_t type, CDefineData* definition);
    bool ReadTable(fileimage::CFileImageAnalyser& in, CDefineData* definition);
    bool ReadColumns(fileimage::CFileImageAnalyser& in, CDefineDataTable* table);
    bool ReadRows(fileimage::CFileImageAnalyser& in, CDefineDataTable* table);
    bool ReadArray(fileimage::CFileImageAnalyser& in, CDefineData* definition);
    bool ReadTree(fileimage::CFileImageAnalyser& in, CDefineData* definition);
    bool ReadNode(fileimage::CFileImageAnalyser& in, CDefineDataTree* node);
    // int32 length n (0 <= n <= bytes left), then n bytes; the text ends at the first NUL.
    bool ReadStringField(fileimage::CFileImageAnalyser& in, std::string& out);
    void AppendLog(const std::string& line);

    std::string* m_log;
    int32_t m_depth = 0;
    // Rows without cells cost no input bytes; their number is bounded by the body's size.
    int64_t m_emptyRowBudget = 0;
};

}  // namespace exfile
