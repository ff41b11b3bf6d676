// The CG manager's lookup order, cache, save-folder names, debug CG folders, sizes and Init.
#include <gtest/gtest.h>

#include "archive/zpkfile.h"
#include "foundation/shellapi/processwide.h"
#include "tests/cg/imagefixtures.h"
#include "tests/cgmanager/managerfixture.h"
#include "tests/support/paramname.h"
#include "tools/cgcontainer/cgcontainer.h"

namespace {

using cgtest::CGManagerTest;
using cgtest::Picture;
using cgtest::QNT;

// Where a copy of "bg01" lies; each copy has its own width so the winner shows.
constexpr int32_t kFirstWidth = 30, kArchiveWidth = 20, kLastWidth = 40;

// One row of the lookup table: the three flags say which places get a copy before Init, and
// `debug` is the flag passed to Init. The expected width doubles as the found flag, because each
// copy is wider than 0.
struct SLookupCase {
    std::string name;
    bool debug;
    bool inFirst, inArchive, inLast;
    int32_t expectedWidth;  // 0: not found
};

class CGManagerLookup : public CGManagerTest, public ::testing::WithParamInterface<SLookupCase> {};

TEST_P(CGManagerLookup, FirstDebugFolderArchiveLastDebugFolder) {
    const SLookupCase& c = GetParam();
    // This copy lies two folders down, so rows expecting width 30 pass only if the search goes
    // into sub-folders.
    if (c.inFirst) Put(First("chara/deep/bg01.qnt"), QNT(Picture(kFirstWidth, 10, 1)));
    if (c.inArchive) AddEntry("bg01.qnt", QNT(Picture(kArchiveWidth, 10, 2)));
    if (c.inLast) Put(Last("bg01.qnt"), QNT(Picture(kLastWidth, 10, 3)));
    // Keeps the archive from being empty in rows without an archived "bg01", so a miss there is a
    // miss by name.
    AddEntry("other", QNT(Picture(8, 8, 4)));
    ASSERT_TRUE(Init(c.debug));

    // The name carries no extension although all three copies are stored as "bg01.qnt"; each place
    // has to match without it.
    const std::string lookup = "bg01";
    EXPECT_EQ(Width(lookup), c.expectedWidth);
    EXPECT_EQ(Manager().Exists(lookup), c.expectedWidth != 0);
    // Starting from 0 lets the width check below cover the rows that find nothing too: a failed
    // size query must leave 0 here.
    int32_t w = 0, h = 0;
    EXPECT_EQ(Manager().GetCGSize(lookup, &w, &h), c.expectedWidth != 0);
    EXPECT_EQ(w, c.expectedWidth);
}

// The debug rows remove one place at a time: with all three the answer is 30, without the first
// 20, with the last alone 40. The plain rows fill both debug folders and expect 20 with an
// archived copy and 0 without one, so with the flag off the folders are not even a fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, CGManagerLookup,
    ::testing::Values(SLookupCase{"debug_first_overrides_archive", true, true, true, true, kFirstWidth},
                      SLookupCase{"debug_archive_before_last", true, false, true, true, kArchiveWidth},
                      SLookupCase{"debug_last_only_fills", true, false, false, true, kLastWidth},
                      SLookupCase{"debug_first_alone", true, true, false, false, kFirstWidth},
                      SLookupCase{"debug_nowhere", true, false, false, false, 0},
                      SLookupCase{"plain_archive_despite_folders", false, true, true, true, kArchiveWidth},
                      SLookupCase{"plain_never_reads_folders", false, true, false, true, 0}),
    testsupport::ByName());

TEST_F(CGManagerTest, ArchiveNamesAreBlindDebugNamesAreBareAndCacheNamesExact) {
    AddEntry("bg\\bg01.qnt", QNT(Picture(20, 10, 2)));
    AddEntry("bg02.qnt", QNT(Picture(24, 10, 2)));
    // "bg02" lies in both the debug folder (30 wide) and the archive (24 wide), so the widths
    // below tell which naming rule matched.
    Put(First("sub/bg02.qnt"), QNT(Picture(30, 10, 1)));
    ASSERT_TRUE(Init(true));

    auto a = Manager().LoadCG("bg\\bg01");
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(Manager().LoadCG("bg\\bg01").Get(), a.Get());  // from the cache
    auto b = Manager().LoadCG("BG/BG01.png");                // the archive matches it ...
    // `a` is still held here, so the two surfaces cannot share an address by reuse; different
    // pointers do mean two decodes.
    ASSERT_TRUE(b.IsValid());
    EXPECT_NE(b.Get(), a.Get());  // ... but the cache keys it apart: decoded again
    EXPECT_EQ(Manager().GetCache()->GetCount(), 2u);

    EXPECT_EQ(Width("bg02.png"), 30);  // the debug key drops the extension
    EXPECT_EQ(Width("BG02"), 24);      // but keeps the case: the archive answers
    // The archive cannot help out either: its entry is plain "bg02.qnt", without the folder part.
    EXPECT_EQ(Width("sub\\bg02"), 0);  // a folder part never matches a debug file
}

TEST_F(CGManagerTest, SaveNamesReadTheSaveFolderAndAreNeverCached) {
    const cgpack::Image thumb = Picture(12, 9, 5);
    Put(Save("thumb.png"), QNT(thumb));
    Put(Save("shot.jpg"), cgfixture::MakeJPEG(cgfixture::MakePattern(33, 17)));
    // A folder with a picture's name, for the Exists check below: being on the disk is not enough,
    // it has to be a file.
    std::filesystem::create_directories(N(Save("folder.png")));
    Put(Save("dcf.png"), cgcontainer::BuildDCF({}));
    // The entry carries the full "<save>" name and is 50 by 50 against the 12 by 9 file, so an
    // answer from the archive would fail the picture comparison.
    AddEntry("<save>thumb.png", QNT(Picture(50, 50, 6)));  // the archive is never asked
    ASSERT_TRUE(Init(false));
    EXPECT_EQ(Manager().GetSaveFolderPath(), m_host->GetUserFolder() + std::string("SaveData\\"));

    auto first = Manager().LoadCG("<save>thumb.png");
    auto second = Manager().LoadCG("<save>thumb.png");
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(cgtest::SameAs(first.Get(), cgtest::AsDecoded(thumb)));
    // Both surfaces are alive at this point, so different addresses prove that the second load
    // read and decoded the file again.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(Manager().GetCache()->GetCount(), 0u);

    EXPECT_TRUE(Manager().Exists("<save>thumb.png"));
    EXPECT_FALSE(Manager().Exists("<save>missing.png"));
    EXPECT_FALSE(Manager().Exists("<save>folder.png"));
    EXPECT_TRUE(Manager().LoadCG("<save>dcf.png").IsNull());  // no containers here
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Manager().GetCGSize("<save>shot.jpg", &w, &h));  // frame scan of the file
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
}

// A part showing a "<save>" picture reads it again when this stamp changed: a slot saved over
// (rewritten in place, or replaced by a rename, even at the same size) changes it; reading does not.
TEST_F(CGManagerTest, SaveFileStampsChangeWhenTheFileIsWrittenAgain) {
    Put(Save("slot1.qnt"), QNT(Picture(32, 18, 1)));
    Put(Save("other.qnt"), QNT(Picture(32, 18, 2)));
    ASSERT_TRUE(Init(false));
    filesystem::SFileStamp first, again, later;
    ASSERT_TRUE(Manager().GetSaveFileStamp("<save>slot1.qnt", first));
    ASSERT_TRUE(Manager().LoadCG("<save>slot1.qnt").IsValid());
    ASSERT_TRUE(Manager().GetSaveFileStamp("<save>slot1.qnt", again));
    EXPECT_EQ(first, again);
    // The rename replaces slot1.qnt with a file that existed before the first stamp was taken.
    // Both pictures are 32 by 18, so their dimensions give no hint of the change.
    std::filesystem::rename(N("User/SaveData/other.qnt"), N("User/SaveData/slot1.qnt"));
    ASSERT_TRUE(Manager().GetSaveFileStamp("<save>slot1.qnt", later));
    EXPECT_NE(first, later);
    // The other way of saving over a slot: the same path is written again. `again` is reused, and
    // must now differ from the stamp taken after the rename.
    Put(Save("slot1.qnt"), QNT(Picture(32, 18, 3)));
    ASSERT_TRUE(Manager().GetSaveFileStamp("<save>slot1.qnt", again));
    EXPECT_NE(later, again);

    filesystem::SFileStamp none;
    EXPECT_FALSE(Manager().GetSaveFileStamp("<save>missing.qnt", none));
    // Without the "<save>" prefix the name is no save name, so there is no stamp for it even
    // though slot1.qnt exists.
    EXPECT_FALSE(Manager().GetSaveFileStamp("slot1", none));
    // Both failed calls must leave the stamp at its default value, so a caller never compares
    // against a half-filled one.
    EXPECT_EQ(none, filesystem::SFileStamp());
}

TEST_F(CGManagerTest, WithoutSaveFolderSaveNamesFindNothing) {
    // Has to come before the first Manager() call: the fixture builds the manager lazily, so this
    // one is created and initialised with no host present.
    m_host.reset();  // no main system: no save folder
    // A file of the same name in the game folder itself, which must not be taken for the save
    // picture.
    Put("thumb.png", QNT(Picture(12, 9, 5)));
    // Calls the manager's own Init with a new, unopened archive object, because the fixture's Init
    // would write and open codeCG.zpk first.
    ASSERT_TRUE(Manager().Init(common::CInterfacePtr<IZPKFile>(new zpkfactory::CZPKFile()), false));
    EXPECT_TRUE(Manager().GetSaveFolderPath().empty());
    EXPECT_TRUE(Manager().LoadCG("<save>thumb.png").IsNull());
    EXPECT_FALSE(Manager().Exists("<save>thumb.png"));
    EXPECT_FALSE(Manager().GetCGSize("<save>thumb.png", nullptr, nullptr));
}

TEST_F(CGManagerTest, DebugFolderDuplicatesKeepTheFirstListedAndAreTraced) {
    auto* sink = new cgtest::CTraceSink();
    outputlog::SetOutputLog(sink);
    // Gives up the reference that came with `new`. The output log holds its own, which keeps
    // `sink` usable until TearDown calls ReleaseOutputLog; the pointer must not be used after
    // that.
    sink->Release();
    // Listed order: the folder's own files, sorted, then each sub-folder depth first.
    Put(First("bg01.qnt"), QNT(Picture(30, 10, 1)));
    Put(First("a/bg01.bmp"), cgfixture::MakeBMP(cgfixture::MakePattern(31, 10)));
    Put(First("a/b/bg01.png"), QNT(Picture(32, 10, 1)));
    // Written before a/ev01.qnt but listed after it, so the expected width 34 shows that the
    // listing order decides and not the order of creation.
    Put(First("z/ev01.qnt"), QNT(Picture(33, 10, 1)));
    Put(First("a/ev01.qnt"), QNT(Picture(34, 10, 1)));
    Put(Last("bg01.qnt"), QNT(Picture(40, 10, 3)));  // the other folder: no duplicate
    ASSERT_TRUE(Init(true));

    EXPECT_EQ(Width("bg01"), 30);
    EXPECT_EQ(Width("ev01"), 34);
    // Five files leave two keys, "bg01" and "ev01". The three "bg01" files differ in extension and
    // still count as the same name.
    EXPECT_EQ(Manager().GetFirstDebugFolder().GetCount(), 2u);
    // "デバッグＣＧフォルダ内で重複が発生しています【bg01】\n" in cp932.
    const std::string prefix =
        "\x83\x66\x83\x6f\x83\x62\x83\x4f\x82\x62\x82\x66\x83\x74\x83\x48\x83\x8b\x83\x5f\x93\xe0"
        "\x82\xc5\x8f\x64\x95\xa1\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x79";
    // One line per rejected file, not per name, in listing order: a/bg01.bmp, a/b/bg01.png, then
    // z/ev01.qnt. The prefix stays a separate string because a hex escape takes in every hex digit
    // after it, and the "b" or "e" of the names would become part of the last escape.
    EXPECT_EQ(sink->Lines(), (std::vector<std::string>{prefix + "bg01\x81\x7a\n", prefix + "bg01\x81\x7a\n",
                                                       prefix + "ev01\x81\x7a\n"}));
}

// Hidden files (a name beginning with a dot) are no CGs and no duplicates; hidden folders are
// still entered.
TEST_F(CGManagerTest, DebugFoldersSkipHiddenFilesButEnterHiddenFolders) {
    auto* sink = new cgtest::CTraceSink();
    outputlog::SetOutputLog(sink);
    sink->Release();
    Put(First(".bg02.qnt"), QNT(Picture(30, 10, 1)));
    Put(First(".DS_Store"), {1, 2, 3});
    Put(First(".gitkeep"), {});
    Put(First(".cache/ev02.qnt"), QNT(Picture(31, 10, 1)));
    Put(First(".cache/.ev03.qnt"), QNT(Picture(32, 10, 1)));
    ASSERT_TRUE(Init(true));

    // Of the five files only .cache/ev02.qnt counts: the other four have names beginning with a
    // dot, including the one inside the hidden folder.
    EXPECT_EQ(Manager().GetFirstDebugFolder().GetCount(), 1u);
    EXPECT_EQ(Width("ev02"), 31);
    EXPECT_EQ(Width(".bg02.qnt"), 0);  // its key would be ".bg02"
    EXPECT_EQ(Width(".ev03.png"), 0);
    // No duplicate was reported, and the two failed lookups above wrote nothing to the trace
    // either.
    EXPECT_TRUE(sink->Lines().empty()) << ::testing::PrintToString(sink->Lines());
}

TEST_F(CGManagerTest, ContainersInDebugFoldersDoNotLoad) {
    // The picture the container refers to is present, so the failed load below cannot be blamed on
    // a missing base.
    AddEntry("base", QNT(Picture(32, 16, 1)));
    cgcontainer::SCCRParts cut;
    // The scales are percentages: 8 pixels at 50 give the width of 4 checked at the end.
    cut.width = 8, cut.height = 8, cut.scaleX = 50, cut.scaleY = 50, cut.baseName = "base";
    Put(First("cut.ccr"), cgcontainer::BuildCCR(cut));
    ASSERT_TRUE(Init(true));
    // Exists only says that the name is found. As the next check shows, the load can still fail,
    // so callers have to test the surface itself.
    EXPECT_TRUE(Manager().Exists("cut"));
    EXPECT_TRUE(Manager().LoadCG("cut").IsNull());
    // Size and information read the head wherever it lies.
    int32_t w = 0, h = 0;
    EXPECT_TRUE(Manager().GetCGSize("cut", &w, &h));
    EXPECT_EQ(w, 4);
}

TEST_F(CGManagerTest, JPEGSizeNeedsAFile) {
    const auto jpeg = cgfixture::MakeJPEG(cgfixture::MakePattern(33, 17));
    AddEntry("photo.jpg", jpeg);
    AddEntry("pic.qnt", QNT(Picture(21, 13, 1)));
    Put(First("shot.jpg"), jpeg);
    // Shadowed by the archive: measuring it would give a size the archive entry does not have.
    Put(Last("photo.jpg"), cgfixture::MakeJPEG(cgfixture::MakePattern(5, 6)));
    ASSERT_TRUE(Init(true));

    int32_t w = -1, h = -1;
    EXPECT_FALSE(Manager().GetCGSize("photo", &w, &h));  // only the archive holds it
    EXPECT_TRUE(Manager().GetCGInfo("photo").IsNull());
    auto photo = Manager().LoadCG("photo");  // it still loads
    ASSERT_TRUE(photo.IsValid());
    // 33 is the archive's picture; the shadowed file in the last debug folder would have given 5.
    EXPECT_EQ(photo->GetWidth(), 33);

    ASSERT_TRUE(Manager().GetCGSize("shot", &w, &h));
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    ASSERT_TRUE(Manager().GetCGSize("pic", &w, &h));  // other formats: the decoder's header query
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 13);
    auto info = Manager().GetCGInfo("pic");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetKind(), cgmanager::kCGKindPlain);
    // Checks both dimensions at once: 21 * 100 + 13 = 2113.
    EXPECT_EQ(info->GetWidth() * 100 + info->GetHeight(), 2113);
    EXPECT_EQ(info->GetDepth(), 32);
    EXPECT_EQ(std::string(info->GetBaseName()), "pic");
    EXPECT_EQ(info->GetScaleX(), 100);
    // The single cached picture is "photo", loaded above; the queries for "shot" and "pic" added
    // nothing.
    EXPECT_EQ(Manager().GetCache()->GetCount(), 1u);  // sizes and information decode nothing

    EXPECT_FALSE(Manager().GetCGSize("nothing", &w, &h));
}

// One JPEG byte sequence and the expected scan result. Width and height count only when `ok` is
// true; for failing rows the test expects the outputs untouched.
struct SScanCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool ok;
    int32_t width, height;
};

class CGManagerJPEGScan : public CGManagerTest, public ::testing::WithParamInterface<SScanCase> {};

TEST_P(CGManagerJPEGScan, FindsTheFrameHeaderOrFails) {
    const SScanCase& c = GetParam();
    Put("scan.jpg", c.bytes);
    std::string path;
    // The scanner takes a path in the engine's form, so the native path is converted first. No
    // manager is initialised, since the scan is a free function.
    ASSERT_TRUE(platform::files::ToEnginePath(N("scan.jpg").string(), path));
    // -1 is no possible size, so it shows whether a failed scan wrote to its outputs.
    int32_t w = -1, h = -1;
    EXPECT_EQ(cgmanager::ScanJPEGSize(path, &w, &h), c.ok);
    EXPECT_EQ(w, c.ok ? c.width : -1);
    EXPECT_EQ(h, c.ok ? c.height : -1);
}

// A frame header holds a two-byte length, the precision, then height before width, high byte
// first: 1, 0, 2, 0 means height 256 and width 512. A segment's length includes its own two bytes,
// so length 4 skips just 0xAA 0xBB. Marker 0xC4 lies among the frame markers but is a Huffman
// table and must be stepped over. In "segment_past_end" the length 0x0100 is 256 in a file of 15
// bytes, so the frame bytes after it belong to the segment and must not be found.
INSTANTIATE_TEST_SUITE_P(
    Cases, CGManagerJPEGScan,
    ::testing::Values(
        SScanCase{"real_file", cgfixture::MakeJPEG(cgfixture::MakePattern(70, 3)), true, 70, 3},
        SScanCase{"progressive_frame", {0xFF, 0xD8, 0xFF, 0xC2, 0, 17, 8, 0, 0x20, 0, 0x40}, true, 0x40, 0x20},
        SScanCase{"segment_then_frame",
                  {0xFF, 0xD8, 0xFF, 0xE1, 0, 4, 0xAA, 0xBB, 0xFF, 0xC0, 0, 17, 8, 1, 0, 2, 0},
                  true,
                  512,
                  256},
        SScanCase{
            "huffman_table_is_no_frame", {0xFF, 0xD8, 0xFF, 0xC4, 0, 2, 0xFF, 0xC0, 0, 17, 8, 0, 5, 0, 7}, true, 7, 5},
        SScanCase{"not_a_marker", {0xFF, 0xD8, 0x00, 0xC0, 0, 17, 8, 0, 5, 0, 7}, false, 0, 0},
        SScanCase{"frame_cut_short", {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 5, 0}, false, 0, 0},
        SScanCase{
            "segment_past_end", {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0x00, 0xFF, 0xC0, 0, 17, 8, 0, 5, 0, 7}, false, 0, 0},
        SScanCase{"length_cut_short", {0xFF, 0xD8, 0xFF, 0xE0, 0}, false, 0, 0},
        SScanCase{"no_frame", {0xFF, 0xD8, 0xFF, 0xD9}, false, 0, 0}),
    testsupport::ByName());

TEST_F(CGManagerTest, InitWithoutArchiveWarnsAndKeepsTheDebugFolders) {
    auto* sink = new cgtest::CTraceSink();
    outputlog::SetOutputLog(sink);
    sink->Release();
    mainsystem::SetConsoleMode(true);  // notices then reach the trace output
    Put(First("bg01.qnt"), QNT(Picture(30, 10, 1)));
    // A null archive is no reason for Init to fail: it warns, returns true and leaves the debug
    // folders working.
    const bool ok = Manager().Init(common::CInterfacePtr<IZPKFile>(), true);
    // Console mode is process-wide state. It is switched back before the ASSERT, which would leave
    // the test at once and carry the mode into later tests.
    mainsystem::SetConsoleMode(false);
    ASSERT_TRUE(ok);
    bool warned = false;
    // Searches for the message inside each line instead of comparing whole lines, so other text
    // around it or other traces do no harm.
    for (const std::string& line : sink->Lines())
        warned = warned || line.find(
                               "CGZPK\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd"
                               "\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_EQ(Width("bg01"), 30);
    // A name the debug folders lack goes on to the missing archive, and has to come back as not
    // found.
    EXPECT_FALSE(Manager().Exists("bg02"));
}

TEST_F(CGManagerTest, InitWithoutDecoderFailsAndLoadsNothing) {
    AddEntry("bg01", QNT(Picture(20, 10, 2)));
    EXPECT_TRUE(Manager().LoadCG("bg01").IsNull());  // before Init
    // Takes away the decoder that SetUp created, so the Init below has none to work with.
    decodecg::ReleaseDecodeCG();
    EXPECT_FALSE(Init(false));
    EXPECT_TRUE(Manager().LoadCG("bg01").IsNull());
    // After a failed Init the asynchronous load returns null too, not a placeholder that would
    // never be filled.
    EXPECT_TRUE(Manager().LoadCGAsync("bg01").IsNull());
    EXPECT_FALSE(Manager().GetCGSize("bg01", nullptr, nullptr));
    decodecg::CreateDecodeCG();
    // The same manager recovers: a failed Init does not prevent a later one from succeeding.
    ASSERT_TRUE(Init(false));
    EXPECT_EQ(Width("bg01"), 20);
}

TEST_F(CGManagerTest, ASecondInitStartsOver) {
    AddEntry("bg01", QNT(Picture(20, 10, 2)));
    Put(First("bg01.qnt"), QNT(Picture(30, 10, 1)));
    ASSERT_TRUE(Init(true));
    EXPECT_EQ(Width("bg01"), 30);
    ASSERT_TRUE(Init(false));  // cache dropped, folders off
    EXPECT_FALSE(Manager().IsDebugMode());
    EXPECT_EQ(Manager().GetCache()->GetCount(), 0u);
    // The name was cached at width 30 a moment ago; 20 shows that neither the old surface nor the
    // debug folder still answers.
    EXPECT_EQ(Width("bg01"), 20);
}

TEST_F(CGManagerTest, TheProcessWideManagerAndItsForwarders) {
    AddEntry("bg01", QNT(Picture(20, 10, 2)));
    // This manager is separate from the fixture's own, which the test never creates; it must be
    // destroyed explicitly, as TearDown resets only the fixture's.
    ASSERT_TRUE(cgmanager::CreateCGManager());
    ASSERT_NE(cgmanager::GetCGManager(), nullptr);
    ASSERT_TRUE(cgmanager::GetCGManager()->Init(Archive(), false));
    EXPECT_EQ(cgmanager::LoadCG("bg01")->GetWidth(), 20);
    // Both overloads must reach the same cached surface; the two temporaries live until the
    // comparison is done.
    EXPECT_EQ(cgmanager::LoadCG(std::string("bg01")).Get(), cgmanager::LoadCG("bg01").Get());
    EXPECT_EQ(cgmanager::GetCGWidth("bg01"), 20);
    EXPECT_EQ(cgmanager::GetCGHeight("bg01"), 10);
    EXPECT_EQ(cgmanager::GetCGWidth("none"), 0);
    EXPECT_EQ(cgmanager::GetCGInfo("bg01")->GetWidth(), 20);
    // The cast selects the `const char*` overload; a null name must give a null surface.
    EXPECT_TRUE(cgmanager::LoadCG(static_cast<const char*>(nullptr)).IsNull());
    auto placeholder = cgmanager::LoadCGAsync("bg01");
    ASSERT_TRUE(placeholder.IsValid());
    // The load runs on the job thread, so the placeholder's width may be read only once that
    // thread is idle.
    cgmanager::GetCGManager()->GetJobThread().WaitIdle();
    EXPECT_EQ(placeholder->GetWidth(), 20);

    cgmanager::DestroyCGManager();
    EXPECT_EQ(cgmanager::GetCGManager(), nullptr);
    // With no manager the forwarders answer null or 0, so callers need not check for one first.
    EXPECT_TRUE(cgmanager::LoadCG("bg01").IsNull());
    EXPECT_TRUE(cgmanager::LoadCGAsync("bg01").IsNull());
    EXPECT_TRUE(cgmanager::GetCGInfo("bg01").IsNull());
    EXPECT_EQ(cgmanager::GetCGHeight("bg01"), 0);
    EXPECT_EQ(placeholder->GetWidth(), 20);  // a placeholder outlives its manager
}

}  // namespace

namespace {

TEST_F(CGManagerTest, ArchiveHeadsAndInfosAreReadOnceUntilTheNextInit) {
    AddEntry("bg01", QNT(Picture(20, 10, 2)));
    auto* first = new cgtest::CCountingArchive(Archive());
    common::CInterfacePtr<IZPKFile> firstArchive;
    // Attach takes over the reference from `new` without adding another. The raw pointer is kept
    // beside it to read the counter.
    firstArchive.Attach(first);
    ASSERT_TRUE(Manager().Init(firstArchive, false));
    for (int i = 0; i < 3; ++i) {
        auto info = Manager().GetCGInfo("bg01");
        ASSERT_TRUE(info.IsValid());
        EXPECT_EQ(info->GetWidth(), 20);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(Manager().GetCGSize("bg01", &w, &h));  // the shorter head: the same answer
        EXPECT_EQ(w, 20);
        EXPECT_EQ(h, 10);
    }
    // Three rounds with two queries each, six in all, cost one bounded read: what the first
    // information query fetched also serves the size query.
    EXPECT_EQ(first->headReads, 1);
    EXPECT_FALSE(Manager().GetCGInfo("missing").IsValid());

    // A new archive on the same path, laid out otherwise: the old heads are gone with the old
    // archive, and the entry is read where the new file has it.
    m_entries.clear();
    // An added entry and changed picture sizes alter the layout, so a head or position kept from
    // the first archive would give a wrong answer for "bg01".
    AddEntry("aa00", QNT(Picture(40, 30, 5)));
    AddEntry("bg01", QNT(Picture(24, 12, 2)));
    auto* second = new cgtest::CCountingArchive(Archive());
    common::CInterfacePtr<IZPKFile> secondArchive;
    secondArchive.Attach(second);
    ASSERT_TRUE(Manager().Init(secondArchive, false));
    auto info = Manager().GetCGInfo("bg01");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetWidth(), 24);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Manager().GetCGSize("bg01", &w, &h));
    EXPECT_EQ(w, 24);
    // The count belongs to the second archive object: the new Init made the manager read the head
    // again, and again just once for both queries.
    EXPECT_EQ(second->headReads, 1);
}

}  // namespace

namespace {

// The CG archive written anew on its path and opened again, as a test, a tool or a script's file
// functions may do, with or without a new Init: every read answers from the new file, whatever
// moved in it, also for names read (and kept) before.
TEST_F(CGManagerTest, ARewrittenArchiveIsReadAfreshWhenOpenedAgain) {
    for (const bool reinit : {true, false}) {
        SCOPED_TRACE(reinit ? "with a new Init" : "without a new Init");
        // Drops the previous round's manager, so that each round starts with nothing kept and the
        // archive below is the first it sees.
        m_manager.reset();
        m_entries.clear();
        AddEntry("bg01", QNT(Picture(20, 10, 2)));
        AddEntry("gone", QNT(Picture(8, 8, 3)));
        AddEntry("ev01", QNT(Picture(16, 16, 4)));
        ASSERT_TRUE(Init(false));
        // Reads each name in all three ways before the rewrite, so whatever the manager keeps per
        // name is filled and could show up as a stale answer. The null outputs show that GetCGSize
        // can be asked for success alone.
        for (const char* name : {"bg01", "gone", "ev01"}) {
            ASSERT_TRUE(Manager().LoadCG(name).IsValid()) << name;
            ASSERT_TRUE(Manager().GetCGInfo(name).IsValid()) << name;
            ASSERT_TRUE(Manager().GetCGSize(name, nullptr, nullptr)) << name;
        }

        m_entries.clear();
        // "bg01" moves from first to last, "gone" disappears and the kept names change size, so
        // both an old position and an old size would be noticed.
        AddEntry("new1", QNT(Picture(64, 48, 6)));
        AddEntry("ev01", QNT(Picture(12, 6, 7)));
        AddEntry("bg01", QNT(Picture(33, 21, 8)));
        if (reinit) {
            ASSERT_TRUE(Init(false));
        } else {
            // Archive() writes codeCG.zpk and opens it again. The returned pointer is dropped; the
            // manager goes on with the one it got from Init.
            ASSERT_TRUE(Archive().IsValid());  // the same archive object, its file read again
        }

        struct SRead {
            const char* name;
            int32_t width, height;  // 0: not in the new archive
        };
        for (const SRead& r :
             {SRead{"bg01", 33, 21}, SRead{"ev01", 12, 6}, SRead{"new1", 64, 48}, SRead{"gone", 0, 0}}) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(Manager().Exists(r.name), r.width != 0);
            int32_t w = 0, h = 0;
            EXPECT_EQ(Manager().GetCGSize(r.name, &w, &h), r.width != 0);
            EXPECT_EQ(w, r.width);
            EXPECT_EQ(h, r.height);
            auto info = Manager().GetCGInfo(r.name);
            // A missing entry gives a null information object, counted here as width 0 to match
            // the table.
            EXPECT_EQ(info.IsValid() ? info->GetWidth() : 0, r.width);
            auto surface = Manager().LoadCG(r.name);
            ASSERT_EQ(surface.IsValid(), r.width != 0);
            if (surface.IsValid()) {
                // The surfaces loaded before the rewrite had other heights, for example 10 instead
                // of 21 for "bg01", so this catches a picture still served from the cache.
                EXPECT_EQ(surface->GetHeight(), r.height);
            }
        }
    }
}

}  // namespace
