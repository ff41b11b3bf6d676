// Writes .zpk archives (version 2 or 3) for games, test fixtures, fuzz seeds and benchmarks.
// Entries are stored uncompressed, in the order given; the entry table is one zlib stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zpkpack {

struct SEntry {
    std::string name;  // cp932, '\' or '/' between folders, extension kept ("bg\title.png")
    std::vector<uint8_t> data;
};

struct SOptions {
    int32_t version = 2;  // 2 or 3
    bool archiveFlag = true;
};

// The whole archive file in memory. False (with a reason in error) for a version other than 2
// or 3, or for data that the format cannot hold (entry offsets past 4 GiB).
bool BuildArchive(const std::vector<SEntry>& entries, const SOptions& options, std::vector<uint8_t>& out,
                  std::string* error = nullptr);

// BuildArchive, then the bytes to a file (a native Linux path).
bool WriteArchive(const std::string& path, const std::vector<SEntry>& entries, const SOptions& options,
                  std::string* error = nullptr);

// Every file below a folder (native path), named by its path relative to the folder with
// backslashes, converted to cp932; sorted by name.
bool CollectFolder(const std::string& folder, std::vector<SEntry>& entries, std::string* error = nullptr);

// A list file (native path): one line per entry, "name<TAB>file" or just "file" (then the name is
// the file's path as written); files relative to the list's folder. Empty lines and lines
// starting with '#' are skipped. Names are taken as UTF-8 and converted to cp932.
bool CollectList(const std::string& listFile, std::vector<SEntry>& entries, std::string* error = nullptr);

// What an archive holds, read through the runner's own archive reader: one entry per name in
// the archive's order, the name converted to UTF-8 ('*' for a character cp932 cannot give).
// False (with a reason) when the runner would not open the file.
struct SListedEntry {
    std::string name;
    uint32_t size = 0;
    std::string damage;  // empty: the data can be read; else why not (a cut archive)
};
bool ListArchive(const std::string& path, std::vector<SListedEntry>& entries, std::string* error = nullptr);

// ---- Lower level, for fixtures and fuzzing

// The fields of a version-2 file that surround its deflated entry table. Left at -1, the sizes
// and the data offset are the ones that match the table; set, they are written as given
// (truncated to 32 bits), which makes damaged files on purpose.
struct SV2Header {
    bool archiveFlag = true;
    uint32_t count = 0;       // entries in the table
    int64_t tableSize = -1;   // the table's inflated size; required
    int64_t blockSize = -1;   // -1: 16 + the packed size
    int64_t dataOffset = -1;  // -1: right after the table block (44 + the packed size)
};

// The 44-byte version-2 header and table block, then the packed table; the entries' data is the
// caller's to append.
std::vector<uint8_t> WrapVersion2Table(const std::vector<uint8_t>& packedTable, const SV2Header& header);

}  // namespace zpkpack
