// ZLB entries and the look-up of 3-D files: folder first (debug mode), then the archive's ".zlb"
// entries, else nothing.
#include <filesystem>

#include "plovengine/resource/zlb.h"
#include "tests/plovengine/plovfixture.h"

namespace {

using plovtest::Bytes;
using plovtest::PlovTest;
using plovtest::Text;
using plovtest::ZlbEntry;

// Packed() stores this text, so the tests that read it back compare the whole content, and the
// size cases take their numbers from its length.
const std::string kBody = "polygon data of the model, long enough to be packed and then some more bytes";

// The options replace the sizes the header declares while the body stays the same, which lets a
// case make the header disagree with the stream behind it.
std::vector<uint8_t> Packed(const plovpack::SZlbOptions& options = {}) {
    return plovpack::BuildZlb(Bytes(kBody), options);
}

// Bytes of packed stream after the header. The cases declare one more or one less than this to
// step just past either side of the true length.
int32_t StreamSize() { return static_cast<int32_t>(Packed().size()) - plovengine::kZlbHeaderSize; }

// Overwrites four bytes from `at`, lowest byte first, so a value of 1 becomes 01 00 00 00. The
// vector is a copy, and `at + 3` must lie inside it since nothing checks the range.
std::vector<uint8_t> WithInt(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// One stored entry and what loading it must give. `result` is the expected return of both
// LoadZlbFile and LoadFileData. A `size` of 0 means a valid memory without bytes, which is not the
// same as -1, where the pointer stays null.
struct SZlbCase {
    const char* name;
    std::vector<uint8_t> entry;
    bool result;
    int32_t size;  // of the unpacked memory; -1: none given out
};

class ZlbEntries : public PlovTest, public ::testing::WithParamInterface<SZlbCase> {};

// The entry is stored as "m.pol.zlb" but asked for as "m.pol": the manager adds the suffix itself.
// Folder mode is off, so the archive alone answers.
TEST_P(ZlbEntries, UnpackAsTheHeaderSaysOrFailSilently) {
    const SZlbCase& c = GetParam();
    auto archive = MakeArchive({{"m.pol.zlb", c.entry}});
    ASSERT_TRUE(archive.IsValid());
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    common::CInterfacePtr<IMemory> memory;
    EXPECT_EQ(m.LoadZlbFile("m.pol", memory), c.result);
    if (c.size < 0) {
        EXPECT_TRUE(memory.IsNull());
    } else {
        ASSERT_TRUE(memory.IsValid());
        EXPECT_EQ(memory->GetSize(), c.size);
        // The case of size 0 has no text to compare, as it yields an empty memory instead of
        // kBody.
        if (c.size > 0) {
            EXPECT_EQ(Text(memory->GetData(), memory->GetSize()), kBody);
        }
    }
    // The second way in must agree with the first, and a refused entry leaves no notice by either
    // of them.
    plovengine::CLoadedFileData data;
    EXPECT_EQ(m.LoadFileData("m.pol", data), c.result);
    EXPECT_TRUE(Notices().empty());
}

// Keeps the first `n` bytes. An `n` above the size would pad with zeros instead, so callers pass a
// smaller one.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

// A declared packed size of 0 wins over the declared unpacked size of 99 and gives an empty memory
// with success. Other disagreements fail, in both directions: a stream one byte short as well as a
// body declared one byte too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZlbEntries,
    ::testing::Values(
        SZlbCase{"whole", Packed(), true, static_cast<int32_t>(kBody.size())},
        SZlbCase{"packed_size_0_is_empty", Packed({.unpackedSize = 99, .packedSize = 0}), true, 0},
        SZlbCase{"packed_size_past_the_end", Packed({.unpackedSize = -1, .packedSize = StreamSize() + 1}), false, -1},
        SZlbCase{"bad_magic",
                 [] {
                     auto b = Packed();
                     b[2] = 'X';
                     return b;
                 }(),
                 false, -1},
        SZlbCase{"version_1", WithInt(Packed(), 4, 1), false, -1},
        SZlbCase{"huge_unpacked_size", Packed({.unpackedSize = 0x7FFFFFFF, .packedSize = 16}), false, -1},
        SZlbCase{"negative_unpacked_size", Packed({.unpackedSize = 0x80000000u, .packedSize = -1}), false, -1},
        SZlbCase{"stream_one_byte_short", Packed({.unpackedSize = -1, .packedSize = StreamSize() - 1}), false, -1},
        SZlbCase{"one_byte_more_declared", Packed({.unpackedSize = static_cast<int64_t>(kBody.size()) + 1}), false, -1},
        SZlbCase{"short_header", Truncated(Packed(), 10), false, -1}, SZlbCase{"empty_entry", {}, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Absence is not failure: the load calls return true and leave the output empty, so callers must
// test the output as well as the result. False is kept for entries that exist but cannot be used.
TEST_F(PlovTest, AFileFoundNowhereLoadsAsNothing) {
    auto archive = MakeArchive({ZlbEntry("other.pol", Bytes("x"))});
    for (bool folderMode : {false, true}) {
        plovengine::CResourceManager& m = MakeManager(archive.Get(), folderMode);
        common::CInterfacePtr<IMemory> memory;
        EXPECT_TRUE(m.LoadFile("m.pol", memory));
        EXPECT_TRUE(memory.IsNull());
        plovengine::CLoadedFileData data;
        EXPECT_TRUE(m.LoadFileData("m.pol", data));
        EXPECT_FALSE(data.HasData());
        EXPECT_FALSE(m.FileExists("m.pol"));
    }
    EXPECT_TRUE(Notices().empty());
}

// The file is put in with a forward slash and lower case, then found with a backslash and upper
// case, so the folder look-up ignores both differences.
TEST_F(PlovTest, TheFolderShadowsTheArchiveWithoutRegardToCase) {
    PutFolderFile("chara/m.pol", "from the folder");
    auto archive = MakeArchive({ZlbEntry("chara\\m.pol", Bytes("from the archive"))});
    plovengine::CResourceManager& folder = MakeManager(archive.Get(), true);
    plovengine::CLoadedFileData data;
    ASSERT_TRUE(folder.LoadFileData("CHARA\\M.POL", data));
    EXPECT_EQ(Text(data.Data(), data.Size()), "from the folder");
    EXPECT_TRUE(folder.IsFolderFile("Chara/M.pol"));
    // The archive counts its loads per entry. Zero shows that the folder's answer came first and
    // the packed entry was not even read.
    EXPECT_EQ(archive->Loads("chara\\m.pol.zlb"), 0);
    common::CInterfacePtr<IMemory> memory;
    ASSERT_TRUE(folder.LoadFile("chara\\M.POL", memory));
    EXPECT_EQ(Text(memory->GetData(), memory->GetSize()), "from the folder");

    // Files put into the folder after Init are not seen; the archive answers for them.
    PutFolderFile("late.pol", "late");
    EXPECT_FALSE(folder.IsFolderFile("late.pol"));

    plovengine::CResourceManager& packed = MakeManager(archive.Get(), false);
    // Emptied first, so that the text compared below cannot be left over from the folder load.
    data.Reset();
    ASSERT_TRUE(packed.LoadFileData("chara\\m.pol", data));
    EXPECT_EQ(Text(data.Data(), data.Size()), "from the archive");
    EXPECT_FALSE(packed.IsFolderFile("chara\\m.pol"));
}

TEST_F(PlovTest, ArchiveFilesExistOnlyAsZlbEntries) {
    auto plain = MakeArchive({{"m.pol", Bytes("not packed")}});
    EXPECT_FALSE(MakeManager(plain.Get(), false).FileExists("m.pol"));
    // This archive takes a file name of its own because `plain` still holds the earlier one.
    auto packed = MakeArchive({ZlbEntry("m.pol", Bytes("packed"))}, "other.zpk");
    plovengine::CResourceManager& m = MakeManager(packed.Get(), false);
    EXPECT_TRUE(m.FileExists("m.pol"));
    // A plain entry of the same name is never read by the file operations.
    auto both = MakeArchive({{"n.mot", Bytes("plain")}}, "third.zpk");
    plovengine::CLoadedFileData data;
    EXPECT_TRUE(MakeManager(both.Get(), false).LoadFileData("n.mot", data));
    EXPECT_FALSE(data.HasData());
}

// A null archive is a valid set-up. Loads succeed with nothing, look-ups give null or empty
// results, and no notice is raised.
TEST_F(PlovTest, WithoutAnArchiveEverythingIsAbsentAndSilent) {
    plovengine::CResourceManager& m = MakeManager(nullptr, false);
    EXPECT_FALSE(m.FileExists("m.pol"));
    common::CInterfacePtr<IMemory> memory;
    EXPECT_TRUE(m.LoadFile("m.pol", memory));
    EXPECT_TRUE(memory.IsNull());
    EXPECT_TRUE(m.LoadArchiveEntry("m.pol.zlb", memory));
    EXPECT_FALSE(m.HasMotion("chara\\hero"));
    EXPECT_TRUE(m.ListMotionNames("chara\\hero").empty());
    EXPECT_TRUE(m.GetSurface("t.png").IsNull());
    EXPECT_EQ(m.LoadLightParamList("light.litp"), nullptr);
    EXPECT_TRUE(m.GetSoundMemory("fx\\a.wav").IsNull());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(PlovTest, AnEntryThatCannotBeReadIsReportedByItsEntryName) {
    // The 64 bytes of padding ahead of the entry are more than the 60 bytes the file keeps below,
    // so none of the entry's data survives the cut.
    auto archive = MakeArchive({{"pad", std::vector<uint8_t>(64, 1)}, ZlbEntry("m.pol", Bytes(kBody))});
    plovengine::CResourceManager& m = MakeManager(archive.Get(), false);
    // The index stays in memory; the entry's bytes are gone from the file.
    std::filesystem::resize_file(N("code3D.zpk"), 60);
    plovengine::CLoadedFileData data;
    EXPECT_FALSE(m.LoadFileData("m.pol", data));
    // Unlike damaged contents, which fail silently, a failed read is reported, and under the
    // stored name with ".zlb" rather than the name asked for.
    EXPECT_EQ(Notices(), std::vector<std::string>{"E:ZPKデータ【 m.pol.zlb 】の取得に失敗しました"});
}

TEST(ZlbUnpack, NeedsADecompressorAndLeavesTheOutputAloneOnFailure) {
    const auto bytes = Packed();
    // Three bytes stand in the output beforehand, so a failed call that cleared or replaced them
    // would show in the size.
    common::CInterfacePtr<IMemory> out(new common::CIMemory(bytes.data(), 3));
    EXPECT_FALSE(plovengine::UnpackZlb(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, out));
    EXPECT_EQ(out->GetSize(), 3);
    auto decompressor = wembly::CreateZlibDecompressor();
    EXPECT_TRUE(plovengine::UnpackZlb(bytes.data(), static_cast<int32_t>(bytes.size()), decompressor.Get(), out));
    EXPECT_EQ(Text(out->GetData(), out->GetSize()), kBody);
}

}  // namespace
