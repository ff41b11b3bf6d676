// Seeds for slk_fuzz: archives written by slkpack (stored and zlib blobs, a duplicate key, an
// empty table) for modes 0 and 1, and a blob with table damage for mode 2.
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"
#include "tools/slkpack/slkpack.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void Write(const std::string& dir, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file{mode};
    file.insert(file.end(), body.begin(), body.end());
    seedwriter::Write(dir, name, file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<uint8_t> archive;
    const std::vector<slkpack::SEntry> entries = {
        {0, Bytes("TSPG\x01\x00\x00\x00"), 1}, {1, Bytes("stored blob"), 0}, {1, Bytes("later wins"), 1}};
    if (!slkpack::BuildArchive(entries, archive)) seedwriter::Fail("archive");
    Write(dir, "memory", 0, archive);
    Write(dir, "file", 1, archive);
    slkpack::SRawArchive empty;
    empty.tableSize = 0;
    Write(dir, "empty-table", 0, slkpack::BuildRaw(empty));
    slkpack::SRawArchive zero;
    zero.entries = {{1, 36, 0, 0, 5}};
    Write(dir, "zero-sizes", 1, slkpack::BuildRaw(zero));
    std::vector<uint8_t> damaged = {20, 0xFF, 28, 0x10, 44, 0x01, 48, 0x00};
    const std::vector<uint8_t> blob = Bytes("a blob that inflates, then its table is damaged");
    damaged.resize(16, 0);
    damaged.insert(damaged.end(), blob.begin(), blob.end());
    Write(dir, "damaged", 2, damaged);
    return 0;
}
