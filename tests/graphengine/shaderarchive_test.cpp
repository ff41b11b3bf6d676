// The shader archive: table cases, blobs outside the data, inflate that does not give the stated
// size, from memory and from a file in the game folder.
#include "graphengine/graphengine/shaderarchive.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "graphengine/graphengined3d11/shaderresources.h"
#include "tests/support/tempdir.h"
#include "tools/slkpack/slkpack.h"

namespace {

using graphengine::CShaderArchive;
using slkpack::SRawArchive;
using slkpack::SRawEntry;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Compresses at the best mode and copies the result out of the IMemory block, because the pointer
// holding that block ends with this function.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    const auto c = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> m(c->Compress(data.data(), static_cast<uint32_t>(data.size())));
    return std::vector<uint8_t>(m->GetData(), m->GetData() + m->GetSize());
}

// The offset of the first byte after a table of n entries.
int32_t BlobsAt(int32_t n) { return 16 + 20 * n; }

// One archive and the results expected of it. Loading and finding are judged apart: an archive may
// load and still fail the lookup of key, as a blob with a bad offset does.
struct ArchiveCase {
    const char* name;
    SRawArchive archive;
    bool loads;
    int32_t key;
    bool found;
    std::string expected;  // the blob when found
};

// Points the process-wide game folder at the test's temporary folder, so that LoadFile can be
// given a bare name. The old folder is read before it is replaced and put back in the destructor,
// or later tests in the same process would look in this one's folder.
class ShaderArchiveTest : public testsupport::TempDirTest {
protected:
    ShaderArchiveTest() : TempDirTest("shaderarchive") {
        saved_ = mainsystem::GameFolder();
        mainsystem::SetGameFolder(root_.string());
    }
    ~ShaderArchiveTest() override { mainsystem::SetGameFolder(saved_); }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // written before anything loads it. Opening it also empties an earlier file of the same
        // name.
        std::ofstream(N(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string saved_;
};

std::vector<ArchiveCase> Cases() {
    const std::vector<uint8_t> hello = Deflate(Bytes("hello"));
    const auto packed = static_cast<int32_t>(hello.size());
    std::vector<ArchiveCase> cases;
    // The archive is taken by value, so each case keeps its own snapshot and a block can go on
    // changing its one archive between calls.
    auto add = [&](const char* name, SRawArchive a, bool loads, int32_t key, bool found, std::string expected = "") {
        cases.push_back({name, std::move(a), loads, key, found, std::move(expected)});
    };
    {
        SRawArchive a;
        a.tableSize = 0;
        a.count = 3;  // never read
        add("size-0 table loads empty", a, true, 0, false);
        a.tableSize = -5;
        add("negative table size loads empty", a, true, 0, false);
    }
    {
        SRawArchive a;
        // The fields are method, offset, stored size, unpacked size and key. With two entries the
        // blobs start at 16 + 20 * 2 = 56: "abc" lies at 56 and "de" at 59, both under key 7.
        a.entries = {{0, BlobsAt(2), 3, 3, 7}, {0, BlobsAt(2) + 3, 2, 2, 7}};
        a.tail = Bytes("abcde");
        add("later duplicate key wins", a, true, 7, true, "de");
    }
    {
        SRawArchive a;
        a.entries = {{0, BlobsAt(1), 0, 0, 4}};
        add("stored size 0 is absent", a, true, 4, false);
    }
    {
        SRawArchive a;
        a.entries = {{1, BlobsAt(1), packed, 0, 4}};
        a.tail = hello;
        add("method 1 with unpacked size 0 cannot be read", a, true, 4, false);
        a.entries[0].unpackedSize = 5;
        add("method 1 unpacks", a, true, 4, true, "hello");
        a.entries[0].unpackedSize = 4;
        add("method 1 shorter than the stream is refused", a, true, 4, false);
        a.entries[0].unpackedSize = 6;
        add("method 1 longer than the stream is refused", a, true, 4, false);
        // Deflate expands by about 1032 to 1 at best, so the few bytes of this stream can never
        // give 2 GiB.
        a.entries[0].unpackedSize = 0x7FFFFFFF;
        add("method 1 beyond any inflate ratio is refused", a, true, 4, false);
        // Back to the right size, so that the method alone can make the lookup fail.
        a.entries[0].unpackedSize = 5;
        a.entries[0].method = 2;
        add("unknown method", a, true, 4, false);
    }
    {
        SRawArchive a;
        // One entry puts the blob at 36. Four bytes would end at 40, but the tail "abc" ends the
        // data at 39. The table itself is sound, so loading succeeds and only the lookup fails.
        a.entries = {{0, BlobsAt(1), 4, 4, 1}};
        a.tail = Bytes("abc");
        add("stored blob past the end", a, true, 1, false);
        a.entries[0].offset = -1;
        add("negative offset", a, true, 1, false);
        // Adding the stored size of 4 still fits in an int32_t, so this offset is refused for
        // lying past the data, not because a sum wraps.
        a.entries[0].offset = 0x7FFFFFF0;
        add("offset far past the end", a, true, 1, false);
    }
    {
        SRawArchive a;
        a.entries = {{0, BlobsAt(1), 1, 1, 1}};
        a.count = 2;
        add("table does not hold its entries", a, false, 1, false);
        a.count = -1;
        // A single entry already needs 4 + 20 = 24 bytes of table.
        a.tableSize = 8;
        add("table size too small for the entries", a, false, 1, false);
        // Unlike the -5 above, which loads as empty, -1 here must not give an empty archive: the
        // case has to fail on its count. In 32 bits 0x7FFFFFFF * 20 wraps to -20, which a careless
        // size check would let through.
        a.tableSize = -1;
        a.count = 0x7FFFFFFF;
        add("huge count", a, false, 1, false);
    }
    {
        SRawArchive a;
        a.magic = "SLX";
        add("bad magic", a, false, 0, false);
        // The magic is made right again, so that only the version is wrong.
        a.magic = "SLK";
        a.version = 3;
        add("bad version", a, false, 0, false);
    }
    return cases;
}

TEST_F(ShaderArchiveTest, TableCasesFromMemoryAndFromAFile) {
    for (const ArchiveCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = slkpack::BuildRaw(c.archive);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "memory");
            CShaderArchive archive;
            bool loaded;
            if (fromFile) {
                WriteFile("Shader.slk", bytes);
                loaded = archive.LoadFile("Shader.slk");
            } else {
                loaded = archive.LoadMemory(bytes);
            }
            EXPECT_EQ(c.loads, loaded);
            std::vector<uint8_t> out;
            // The lookup is made after a failed load too, and must then simply find nothing.
            EXPECT_EQ(c.found, archive.Find(c.key, out));
            if (c.found) {
                EXPECT_EQ(c.expected, std::string(out.begin(), out.end()));
            }
            // A refused archive must not keep part of its table.
            if (!loaded) {
                EXPECT_EQ(0u, archive.GetEntryCount());
            }
        }
    }
}

TEST_F(ShaderArchiveTest, WrittenArchivesRoundTripAndFileLookupsReopenTheFile) {
    std::vector<slkpack::SEntry> entries = {{3, Bytes("three"), 0}, {9, Bytes("nine nine nine"), 1}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slkpack::BuildArchive(entries, bytes));
    WriteFile("Shader.slk", bytes);
    CShaderArchive archive;
    ASSERT_TRUE(archive.LoadFile("Shader.slk"));
    EXPECT_EQ(CShaderArchive::kFile, archive.GetSource());
    std::vector<uint8_t> out;
    ASSERT_TRUE(archive.Find(9, out));
    EXPECT_EQ("nine nine nine", std::string(out.begin(), out.end()));
    // The file is read again at each lookup: a file cut short now fails the lookup.
    WriteFile("Shader.slk", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    // The table read by LoadFile still lists key 3, but the blobs cannot start before 16 + 20 * 2
    // = 56, and the file now ends at 40.
    EXPECT_FALSE(archive.Find(3, out));
    // A failed load also drops what the object held before: the source goes back to kNone.
    EXPECT_FALSE(archive.LoadFile("Missing.slk"));
    EXPECT_EQ(CShaderArchive::kNone, archive.GetSource());
    // An empty buffer is an empty archive.
    EXPECT_TRUE(archive.LoadMemory({}));
    EXPECT_FALSE(archive.Find(3, out));
}

// A compiled shader is kilobytes: a blob unpacking to more than 16 MiB is refused, however
// well its stream fills it.
TEST_F(ShaderArchiveTest, BlobsPastTheirBoundAreRefused) {
    // The bound itself, 16777216 bytes, must still unpack; one byte more must not.
    for (const uint32_t size : {16u << 20, (16u << 20) + 1}) {
        SCOPED_TRACE(size);
        std::vector<slkpack::SEntry> entries = {{5, std::vector<uint8_t>(size, 0), 1}};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(slkpack::BuildArchive(entries, bytes));
        CShaderArchive archive;
        // The size is no reason to refuse the whole archive: loading succeeds and the lookup of
        // that blob fails, leaving the output empty.
        ASSERT_TRUE(archive.LoadMemory(bytes));
        std::vector<uint8_t> out;
        EXPECT_EQ(archive.Find(5, out), size == 16u << 20);
        EXPECT_EQ(out.size(), size == 16u << 20 ? size : 0u);
    }
}

TEST_F(ShaderArchiveTest, TheProgramsOwnArchivesHoldEveryKey) {
    // The resources written at build time: 514 and 33 keys, every blob with method 1.
    for (const auto& [name, keys] : {std::pair<const char*, int32_t>{"131", 514}, {"132", 33}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(graphengined3d11::LoadShaderResource(0, name, "SLK", bytes));
        // The size is stored low byte first at byte 8. It counts 4 bytes besides the 20 of each
        // entry, so 514 keys give 10284.
        const int32_t tableSize = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24;
        EXPECT_EQ(4 + 20 * keys, tableSize);
        CShaderArchive archive;
        ASSERT_TRUE(archive.LoadMemory(bytes));
        EXPECT_EQ(static_cast<size_t>(keys), archive.GetEntryCount());
        std::vector<uint8_t> out;
        // Keys run from 0 without gaps. Together with the entry count above, this shows that the
        // table holds these keys and no others.
        for (int32_t k = 0; k < keys; ++k) EXPECT_TRUE(archive.Find(k, out)) << k;
        EXPECT_EQ(1, bytes[16]);  // the first entry's method
        // The first blob follows the table directly. Two bytes of the offset are enough, since the
        // larger archive gives 16 + 20 * 514 = 10296.
        EXPECT_EQ(16 + 20 * keys, bytes[20] | bytes[21] << 8);
    }
}

}  // namespace
