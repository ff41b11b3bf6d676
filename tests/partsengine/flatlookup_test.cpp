// Look-ups of a read flat: name normalisation, atlas sprites against images, sizes, sound names,
// labels and the debug text.
#include <thread>

#include "tests/partsengine/flatfixture.h"

namespace {

using namespace flattest;

// Builds small flats in memory out of chunks, reads them back and asks the result for things by
// name. A flat that is refused comes back as a null pointer, so the tests assert it before any
// look-up. Chunk order is part of the input: the same sprite and image names are accepted in one
// order and refused in the other. Look-ups normalise the name they are given, while stored names
// stay as they were written.
class FlatLookup : public FlatFixture {};

TEST_F(FlatLookup, SlashesFindBackslashNamesButNotTheOtherWay) {
    const std::string lead = J("表");  // 0x95 0x5C: a trail byte that is a backslash
    const auto flat = Read(
        Flat({flatpack::HeaderChunk(Header(15)), flatpack::LibraryChunk({flatpack::ImageItem("a\\b", QNT(3, 2), 0, 15),
                                                                         flatpack::ImageItem("c/d", QNT(2, 2), 0, 15),
                                                                         flatpack::SoundItem(lead + "\\s", Wav())})}));
    ASSERT_TRUE(flat);
    // The query becomes a\b before the search, which is how the library stores it.
    EXPECT_TRUE(flat->HasImage("a/b"));
    EXPECT_TRUE(flat->GetImage("a/b").IsValid());
    EXPECT_TRUE(flat->HasImage("a\\b"));
    // The stored name keeps its slash but the query turns into c\d, so neither spelling reaches
    // this image.
    EXPECT_FALSE(flat->HasImage("c/d"));
    EXPECT_FALSE(flat->HasImage("c\\d"));
    // Only the slash is converted. The 0x5C inside the lead character belongs to that character
    // and must not be taken for a separator.
    EXPECT_TRUE(flat->GetSound(lead + "/s").IsValid());
    EXPECT_EQ(partsengine::NormalizeFlatName(J("表/") + "x/y"), J("表") + "\\x\\y");
    // The byte after a lead byte is never touched, even a slash.
    EXPECT_EQ(partsengine::NormalizeFlatName(std::string("\x81/a/")), std::string("\x81/a\\"));
}

// One name may stand for both a library image and an atlas sprite, provided the atlas comes
// second. GetImage then hands out the whole atlas sheet, and the sprite's own part of it has to
// come from its rectangle.
TEST_F(FlatLookup, AnAtlasSpriteReadAfterTheLibraryWinsGetImage) {
    const auto atlasImage = QNT(32, 16, 2);
    const auto flat = Read(
        Flat({flatpack::HeaderChunk(Header(15)), flatpack::LibraryChunk({flatpack::ImageItem("x", QNT(5, 7), 0, 15)}),
              flatpack::AtlasChunk({flatpack::SAtlas{atlasImage, {{"x", 8, 4, 10, 6}}, {}}})}));
    ASSERT_TRUE(flat);
    const auto image = flat->GetImage("x");
    ASSERT_TRUE(image.IsValid());
    // 32 is the width of the sheet; the sprite is 10 wide and the library image 5.
    EXPECT_EQ(image->GetWidth(), 32);
    int32_t w = 0, h = 0;
    // Unlike GetImage, the size is that of the sprite's rectangle, 10 x 6, not of the sheet.
    flat->GetImageSize("x", w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 6);
    std::vector<std::string> names;
    flat->GetImageNames(names);
    // Names are listed per entry, without merging duplicates.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "x"}));

    // The other way round the library's duplicate test sees the atlas sprite.
    EXPECT_FALSE(Read(Flat({flatpack::HeaderChunk(Header(15)),
                            flatpack::AtlasChunk({flatpack::SAtlas{atlasImage, {{"x", 0, 0, 1, 1}}, {}}}),
                            flatpack::LibraryChunk({flatpack::ImageItem("x", QNT(5, 7), 0, 15)})})));
}

TEST_F(FlatLookup, ImageSizesOfStopMotionsAtlasSpritesAndImages) {
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15)),
                                 flatpack::LibraryChunk({flatpack::ImageItem("walk.png", QNT(12, 9), 0, 15),
                                                         flatpack::StopMotionItem("walk", {"walk.png", 2, 0}),
                                                         flatpack::StopMotionItem("lost", {"none.png", 2, 0})}),
                                 flatpack::AtlasChunk({flatpack::SAtlas{QNT(8, 8), {{"s", 1, 2, 3, 4}}, {}}})}));
    ASSERT_TRUE(flat);
    // "walk" takes its size from the image it plays, 12 x 9. "lost" exists as a stop motion but
    // its image does not, so it has no more size than an unknown name.
    const struct {
        const char* name;
        int32_t w, h;
    } cases[] = {{"walk", 12, 9}, {"walk.png", 12, 9}, {"s", 3, 4}, {"lost", -1, -1}, {"nothing", -1, -1}};
    for (const auto& c : cases) {
        // Starting from -1 shows that a failed look-up does not put 0 or a stale size there.
        int32_t w = -1, h = -1;
        flat->GetImageSize(c.name, w, h);
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    EXPECT_TRUE(flat->HasStopMotion("walk"));
    // Stop motions can be asked for a size but do not count as images.
    EXPECT_FALSE(flat->HasImage("walk"));
    EXPECT_FALSE(flat->IsMipmapped(flat->GetImage("walk.png").Get()));
    // A null image is a valid question with the answer false, so callers may pass on the result of
    // a failed look-up.
    EXPECT_FALSE(flat->IsMipmapped(nullptr));
}

TEST_F(FlatLookup, ASoundEffectAloneGivesOneEmptySoundName) {
    auto flat = Read(Flat({flatpack::HeaderChunk(Header(15))}));
    ASSERT_TRUE(flat);
    const std::vector<uint8_t> wav = Wav();
    common::CInterfacePtr<IMemory> bytes(new common::CIMemory(wav.data(), static_cast<int32_t>(wav.size())));
    ASSERT_TRUE(flat->AddSoundEffect(bytes));
    // The old entry must vanish: GetSoundNames replaces the list instead of appending to it.
    std::vector<std::string> names{"stale"};
    flat->GetSoundNames(names);
    EXPECT_EQ(names, std::vector<std::string>{""});
    // The sound effect is filed under the empty name, and the very same memory object comes back,
    // not a copy.
    EXPECT_EQ(flat->GetSound("").Get(), bytes.Get());
    EXPECT_FALSE(flat->AddSoundEffect(common::CInterfacePtr<IMemory>(new common::CIMemory())));
}

TEST_F(FlatLookup, ScriptKeyFramesByLabel) {
    flatpack::SLayer script;
    script.name = "sc";
    script.type = 5;
    script.length = 20;
    // Only the key at frame 7 can be found by label: the one at 2 has none and the one at 9 has an
    // empty one.
    script.scriptKeys = {flatpack::SScriptKey{2, 5, false, std::nullopt, {}, true},
                         flatpack::SScriptKey{7, std::nullopt, false, std::string("loop"), {}, true},
                         flatpack::SScriptKey{9, std::nullopt, false, std::string(""), {}, true}};
    flatpack::STimeline timeline;
    timeline.layers = {GraphicLayer("g", "", 0, 1), script};
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk(timeline)}));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->FindScriptKeyFrame("loop"), 7);
    // Labels are compared with case.
    EXPECT_EQ(flat->FindScriptKeyFrame("Loop"), -1);
    // An empty label never matches, even though the key at frame 9 carries one; -1 means not
    // found.
    EXPECT_EQ(flat->FindScriptKeyFrame(""), -1);
    // A flat without a timeline gives the same -1.
    EXPECT_EQ(Read(Flat({flatpack::HeaderChunk(Header(15))}))->FindScriptKeyFrame("loop"), -1);
}

TEST_F(FlatLookup, DebugTextOfAnEmptyFlat) {
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15))}));
    ASSERT_TRUE(flat);
    std::string text;
    flat->GetDebugText(text);
    // The whole text is compared, so order, spacing and number format are all fixed here. The end
    // frame is -1 because the flat has no main timeline.
    const std::string expected =
        J("FPS\n > 30\n\n"
          "ビューサイズ (px)\n > [1024, 768]\n\n"
          "カメラからの距離 (m)\n > 2.000000\n\n"
          "１ｍのピクセル数\n > 512.000000\n\n"
          "パーツとしてのサイズ (px)\n > [100, 60]\n\n"
          "終了フレーム\n > -1\n\n"
          "サウンド数\n > 0\n\n"
          "テクスチャ数\n > 0枚 0.000000 kb\n\n");
    EXPECT_EQ(text, expected);
}

TEST_F(FlatLookup, DebugTextCountsImagesOnPowerOfTwoSides) {
    const auto flat = Read(
        Flat({flatpack::HeaderChunk(Header(15)),
              flatpack::LibraryChunk({flatpack::ImageItem("m", QNT(100, 60), 1, 15), flatpack::SoundItem("s", Wav())}),
              flatpack::AtlasChunk({flatpack::SAtlas{QNT(8, 8), {{"a", 0, 0, 2, 2}}, {}}})}));
    ASSERT_TRUE(flat);
    std::string text;
    flat->GetDebugText(text);
    // 128 x 64 x 0.005859375 = 48 kilobytes; atlas sprites count neither as images nor in the total.
    EXPECT_NE(text.find(J("サウンド数\n > 1\n\n")), std::string::npos);
    EXPECT_NE(text.find(J("テクスチャ数\n > 1枚 48.000000 kb\n\n")), std::string::npos) << text;
    // Sides round up to powers of two for the size only; the text still shows 100 x 60.
    const std::string block = J(" >> m [100 x 60]\n >> αマップあり ミップマップあり\n >> 48.000000 kb\n\n");
    // Without this check a shorter text would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(text.size(), block.size());
    EXPECT_EQ(text.substr(text.size() - block.size()), block);

    // With neither alpha map nor mipmaps the same sides cost 4 bytes a pixel instead of 6: 128 x
    // 64 x 4 = 32768 bytes, or 32 kilobytes.
    const auto plain = Read(Flat({flatpack::HeaderChunk(Header(15)),
                                  flatpack::LibraryChunk({flatpack::ImageItem(
                                      "p", cgtest::QNT(cgpack::MakeTestImage(100, 60, true, false, 3)), 0, 15)})}));
    ASSERT_TRUE(plain);
    plain->GetDebugText(text);
    EXPECT_NE(text.find(J(" >> p [100 x 60]\n >> αマップなし ミップマップなし\n >> 32.000000 kb\n\n")),
              std::string::npos)
        << text;
}

TEST_F(FlatLookup, DebugTextIsBuiltOnceForThreadsAskingTogether) {
    const auto flat = Read(Flat(
        {flatpack::HeaderChunk(Header(15)), flatpack::LibraryChunk({flatpack::ImageItem("m", QNT(10, 6), 1, 15)})}));
    ASSERT_TRUE(flat);
    // Sized before the threads start, since each one holds a reference to its own element and a
    // reallocation would leave it dangling.
    std::vector<std::string> texts(8);
    std::vector<std::thread> threads;
    for (auto& t : texts) threads.emplace_back([&flat, &t] { flat->GetDebugText(t); });
    for (auto& th : threads) th.join();
    for (const auto& t : texts) EXPECT_EQ(t, texts.front());
    // Equality alone would also hold if all eight texts were empty.
    EXPECT_FALSE(texts.front().empty());
}

}  // namespace
