// The flat file reader: chunk rules, header forms, version gates, scrambled names, and the files
// it refuses.
#include <cmath>
#include <limits>

#include "tests/partsengine/flatfixture.h"

namespace {

using namespace flattest;
using flatpack::SChunk;

// Builds flats in memory with the flatpack writer and checks what the reader stores, defaults or
// refuses. A test lays out chunks with Flat(), passes the bytes through Read(), which gives an
// empty pointer for a refused file, and inspects the CFlatData that comes back. The chunks are
// read in file order, so a header or marker governs what follows it. RefusedFiles() is a table
// shared by two tests: one reads its rows directly, the other writes them as loose files and loads
// them by name through the engine. SetUp creates the CG decoder, which library and atlas chunks
// need.
class FlatFormat : public FlatFixture {};

TEST_F(FlatFormat, OneOldHeaderChunkReadsWithNothingElse) {
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(3, false))}));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetDataVersion(), 3);
    EXPECT_EQ(flat->GetFPS(), 30);
    EXPECT_EQ(flat->GetViewWidth(), 1024);
    EXPECT_EQ(flat->GetViewHeight(), 768);
    EXPECT_EQ(flat->GetPartWidth(), 100);
    EXPECT_EQ(flat->GetPartHeight(), 60);
    EXPECT_FLOAT_EQ(flat->GetCameraDistance(), 2.0f);
    // 1024 pixels of view across viewWidthMetres 2.0 give 512 pixels per metre; the next value is
    // its reciprocal.
    EXPECT_FLOAT_EQ(flat->GetPixelsPerMetre(), 512.0f);
    EXPECT_FLOAT_EQ(flat->GetMetresPerPixel(), 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(flat->GetFrameTime(), 1.0f / 30.0f);
    // Without a timeline chunk the read succeeds and the main timeline stays null, so a caller
    // must test it before use.
    EXPECT_FALSE(flat->GetMainTimeLine());
    // Starts with an entry so that the check below proves the getter clears the list instead of
    // appending to it.
    std::vector<std::string> names{"x"};
    flat->GetImageNames(names);
    EXPECT_TRUE(names.empty());
    flat->GetSoundNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(FlatFormat, HeaderChunkOfOtherLengthIsSkippedAndLaterHeadersOverwrite) {
    // The reader tells the header forms apart by chunk length, and 48 bytes fit neither. The chunk
    // is stepped over without failing the file.
    const auto skipped = Read(Flat({flatpack::RawChunk("FLAT", std::vector<uint8_t>(48, 7))}));
    ASSERT_TRUE(skipped);
    // A flat without a usable header keeps its fields at 0, so a successful read does not promise
    // a frame rate above 0.
    EXPECT_EQ(skipped->GetFPS(), 0);
    EXPECT_EQ(skipped->GetDataVersion(), 0);

    // Differs from the first header in frame rate, version and form, so that each value checked
    // below can come from one header only.
    flatpack::SHeader second = Header(7, false);
    second.fps = 60;
    const auto both = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::HeaderChunk(second)}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetFPS(), 60);
    EXPECT_EQ(both->GetDataVersion(), 7);
    // The mark set by the first header stays.
    EXPECT_TRUE(both->AreNamesScrambled());
}

// Both conditions must hold: version 12 in the new form sets the mark, version 11 in the new form
// does not, and version 15 in the old form does not either.
TEST_F(FlatFormat, OnlyANewHeaderAboveVersion11MarksNamesScrambled) {
    const struct {
        int32_t version;
        bool newForm;
        bool scrambled;
    } cases[] = {{12, true, true}, {11, true, false}, {15, false, false}, {12, false, false}};
    for (const auto& c : cases) {
        const auto flat = Read(Flat({flatpack::HeaderChunk(Header(c.version, c.newForm))}));
        ASSERT_TRUE(flat);
        EXPECT_EQ(flat->AreNamesScrambled(), c.scrambled) << c.version << (c.newForm ? " new" : " old");
    }
    // The marker chunk sets the mark by itself, even after an old header of version 3 that would
    // leave it off.
    const auto marker = Read(Flat({flatpack::HeaderChunk(Header(3, false)), flatpack::MarkerChunk()}));
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->AreNamesScrambled());
}

TEST_F(FlatFormat, LibraryCountMinusOneIsEmptyAndUnknownItemTypesAreSkipped) {
    SChunk library = flatpack::LibraryChunk({});
    // Overrides the count the writer would store. -1 is accepted as an empty library, while a
    // count too large for the bytes is refused (see RefusedFiles).
    library.library.countField = -1;
    const auto empty = Read(Flat({flatpack::HeaderChunk(Header(15)), library}));
    ASSERT_TRUE(empty);

    // Type 3 with five bytes of data is not an item the reader knows. It has to move on by the
    // stored length to find the next item.
    flatpack::SItem odd{"odd", 3, {1, 2, 3, 4, 5}, {}};
    const auto skipped =
        Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::LibraryChunk({odd, flatpack::SoundItem("s", Wav())})}));
    ASSERT_TRUE(skipped);
    std::vector<std::string> sounds;
    skipped->GetSoundNames(sounds);
    // Finding "s" proves the skip ended exactly at the following item; one byte off and its name
    // or data would not read.
    EXPECT_EQ(sounds, std::vector<std::string>{"s"});
    EXPECT_FALSE(skipped->HasImage("odd"));
}

TEST_F(FlatFormat, EndFrameIsTheLastFrameOfAnyLayerAndTheRootSoundLayerComesLast) {
    flatpack::STimeline timeline;
    timeline.layers = {GraphicLayer("a", "", 10, 5), GraphicLayer("b", "", 0, 20)};
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk(timeline)}));
    ASSERT_TRUE(flat);
    const auto& main = flat->GetMainTimeLine();
    ASSERT_TRUE(main);
    // A layer's last frame is start + length - 1: "a" gives 10 + 5 - 1 = 14 and "b" gives 0 + 20 -
    // 1 = 19, so the timeline ends at 19.
    EXPECT_EQ(main->endFrame, 19);
    // The file holds two layers; the reader appends the third. Code that walks the layers of the
    // main timeline must expect one more than was stored.
    ASSERT_EQ(main->layers.size(), 3u);
    const auto& root = *main->layers.back();
    EXPECT_EQ(root.type, partsengine::kFlatLayerSound);
    EXPECT_EQ(root.name, J("ルートサウンドレイヤ"));
    EXPECT_EQ(root.itemName, "");
    EXPECT_EQ(root.startFrame, 0);
    EXPECT_EQ(root.length, 1);
    // The added layer already has a sound key at frame 0, although its item name is empty.
    EXPECT_TRUE(root.GetSoundKey(0));
    EXPECT_EQ(root.soundKeys.size(), 1u);

    // An empty main timeline still ends at frame 0 or later; library timelines get no root layer.
    flatpack::STimeline one;
    one.layers = {GraphicLayer("c", "", 0, 1)};
    const auto bare = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk({}),
                                 flatpack::LibraryChunk({flatpack::TimelineItem("sub", one, 15)})}));
    ASSERT_TRUE(bare);
    // The root sound layer is the only one here, and it spans 0 + 1 - 1 = 0. A library timeline
    // without layers gets no such layer and ends at -1, as checked further down.
    EXPECT_EQ(bare->GetMainTimeLine()->endFrame, 0);
    EXPECT_EQ(bare->GetMainTimeLine()->layers.size(), 1u);
    ASSERT_TRUE(bare->GetTimeLine("sub"));
    EXPECT_EQ(bare->GetTimeLine("sub")->layers.size(), 1u);
    EXPECT_EQ(bare->GetTimeLine("sub")->endFrame, 0);

    // A timeline whose layers all lie before frame 0 ends where the latest of them does; one
    // without layers ends at -1.
    flatpack::STimeline early;
    // "e" ends at -6 + 2 - 1 = -5 and "f" at -9 + 3 - 1 = -7. The result must be -5, which a
    // maximum that started from 0 or -1 would miss.
    early.layers = {GraphicLayer("e", "", -6, 2), GraphicLayer("f", "", -9, 3)};
    const auto before = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk({}),
                                   flatpack::LibraryChunk({flatpack::TimelineItem("early", early, 15),
                                                           flatpack::TimelineItem("none", {}, 15)})}));
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->GetTimeLine("early"));
    EXPECT_EQ(before->GetTimeLine("early")->endFrame, -5);
    ASSERT_TRUE(before->GetTimeLine("none"));
    EXPECT_EQ(before->GetTimeLine("none")->endFrame, -1);
}

// Whether a name is decoded depends on the mark at the moment it is read, not on the mark the
// finished flat reports. Both orders of marker and library are tried with the same items.
TEST_F(FlatFormat, ScrambledNamesFollowTheMarkInFileOrder) {
    const std::string name = J("画像\\a.png");
    const auto items = std::vector<flatpack::SItem>{flatpack::ImageItem(name, QNT(4, 4), 0, 3)};
    // The marker after the library: the names read before it stay as stored.
    const auto late =
        Read(Flat({flatpack::HeaderChunk(Header(3, false)), flatpack::LibraryChunk(items), flatpack::MarkerChunk()}));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->AreNamesScrambled());
    EXPECT_TRUE(late->HasImage(name));

    const auto early =
        Read(Flat({flatpack::HeaderChunk(Header(3, false)), flatpack::MarkerChunk(), flatpack::LibraryChunk(items)}));
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->HasImage(name));

    // Another mask reads, with other names.
    flatpack::SFlat other;
    // Scrambles with a mask other than the one the reader undoes. The new version 12 header sets
    // the mark, so no marker chunk is needed.
    other.scramble = 0x11;
    other.chunks = {flatpack::HeaderChunk(Header(12)), flatpack::LibraryChunk(items)};
    const auto wrong = Read(flatpack::WriteFlat(other));
    // The read still succeeds, so success alone does not show that the names came out right; only
    // the lookup by name does.
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->HasImage(name));
}

// The text inside item data is scrambled as well as the item names. The version 15 header in the
// new form sets the mark, and the multi-byte cp932 names must come back byte for byte.
TEST_F(FlatFormat, StopMotionAndEmitterDataAreUnscrambled) {
    flatpack::SStopMotion motion{J("歩き.png"), 2, 1};
    flatpack::SEmitter emitter;
    emitter.particleName = J("粒");
    emitter.lifetime = 4;
    emitter.targetImageName = "t";
    const auto flat = Read(Flat(
        {flatpack::HeaderChunk(Header(15)),
         flatpack::LibraryChunk({flatpack::StopMotionItem("m", motion), flatpack::EmitterItem("e", emitter, 15)})}));
    ASSERT_TRUE(flat);
    ASSERT_TRUE(flat->GetStopMotion("m"));
    EXPECT_EQ(flat->GetStopMotion("m")->baseName, motion.baseName);
    EXPECT_EQ(flat->GetStopMotion("m")->framesPerImage, 2);
    EXPECT_EQ(flat->GetStopMotion("m")->sequenceMode, 1);
    ASSERT_TRUE(flat->GetEmitter("e"));
    EXPECT_EQ(flat->GetEmitter("e")->particleName, emitter.particleName);
    EXPECT_EQ(flat->GetEmitter("e")->targetImageName, "t");
    // The reader stores the reciprocal with the value: a lifetime of 4 gives 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(flat->GetEmitter("e")->lifetimeReciprocal, 0.25f);
    // The mass is left at the writer's default and its reciprocal comes out infinite, so code that
    // multiplies by it must reckon with infinity.
    EXPECT_TRUE(std::isinf(flat->GetEmitter("e")->massReciprocal));
}

// One graphic key with every field off its default, read back at a version.
partsengine::CFlatKeyDataGraphic ReadKey(int32_t version) {
    flatpack::SGraphicKey k;
    // The fraction tells the position formats apart: stored as an int it comes back as 7, stored
    // as a float as 7.75. The whole y of -3 reads the same both ways.
    k.x = 7.75f;
    k.y = -3.0f;
    k.scaleX = 2.0f;
    k.rotationZ = 45.0f;
    k.addR = 9;
    k.multiplyB = 100;
    k.alpha = 128;
    k.areaWidth = 33;
    k.drawFilter = 0x102;
    // 0 is the opposite of what a reader without this field supplies, which is 1, so the value
    // shows whether the flag was read from the file.
    k.modeFlag = 0;
    k.originX = 5;
    k.originMode = 7;
    k.flipLeftRight = true;
    flatpack::SLayer layer = GraphicLayer("g", "", 0, 1);
    layer.frames = {{k}};
    flatpack::STimeline timeline;
    timeline.layers = {layer};
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(version, false)), flatpack::TimelineChunk(timeline)}));
    EXPECT_TRUE(flat) << version;
    if (!flat) return {};
    const auto& keys = flat->GetMainTimeLine()->layers.front()->graphicKeys;
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.at(0).size(), 1u);
    return keys.at(0).empty() ? partsengine::CFlatKeyDataGraphic() : keys.at(0)[0];
}

TEST_F(FlatFormat, GraphicKeyFieldsFollowTheirVersionGates) {
    const struct {
        int32_t version;
        float x;
        uint8_t modeFlag;
        uint8_t originMode;
    } cases[] = {
        {3, 7.0f, 1, 1},    // int positions, no mode flag, no origin mode
        {4, 7.0f, 1, 1},    // compressed block, still int positions
        {5, 7.75f, 1, 1},   // float positions
        {8, 7.75f, 1, 7},   // origin mode
        {9, 7.75f, 0, 7},   // draw-state mode flag
        {15, 7.75f, 0, 7},  // key counts per frame
    };
    // The fields stored in each of these versions are checked in every row as well. A gate that
    // took too many or too few bytes would shift whatever is read after it.
    for (const auto& c : cases) {
        const auto key = ReadKey(c.version);
        EXPECT_EQ(key.positionX, c.x) << c.version;
        EXPECT_EQ(key.positionY, -3.0f) << c.version;
        EXPECT_EQ(key.modeFlag, c.modeFlag) << c.version;
        EXPECT_EQ(key.originMode, c.originMode) << c.version;
        EXPECT_EQ(key.scaleX, 2.0f);
        // Left unset in ReadKey, as are multiplyR and flipTopBottom, so these show that a value
        // did not land in its neighbour's field.
        EXPECT_EQ(key.scaleY, 1.0f);
        EXPECT_EQ(key.rotationZ, 45.0f);
        EXPECT_EQ(key.addR, 9);
        EXPECT_EQ(key.multiplyB, 100);
        EXPECT_EQ(key.multiplyR, 255);
        EXPECT_EQ(key.alpha, 128);
        EXPECT_EQ(key.areaWidth, 33);
        EXPECT_EQ(key.drawFilter, 2);  // the low byte
        EXPECT_EQ(key.originX, 5);
        EXPECT_TRUE(key.flipLeftRight);
        EXPECT_FALSE(key.flipTopBottom);
    }
}

TEST_F(FlatFormat, EmitterFieldsFollowTheirVersionGates) {
    flatpack::SEmitter e;
    e.particleName = "p";
    e.originMode = 3;
    e.particleTotal = 10;
    e.lifetime = 8;
    e.scale[0][0] = 1.5f;  // overall start
    e.scale[0][1] = 0.5f;  // its spread (version 1)
    e.scale[2][2] = 3.0f;  // y end
    e.scaleSpreadShared = true;
    e.positionInherit = 1;
    e.originInherit = 0;
    // Index 0 comes back as alphaInherit and index 7 as flipTopBottomInherit.
    e.inherit[0] = 1;
    e.inherit[7] = 1;
    e.speed = 4.0f;
    e.speedSpread = 20.0f;
    e.faceMotion = true;
    e.rotation[2][0] = 10.0f;  // z start
    e.rotation[2][1] = 5.0f;   // z start spread (version 1)
    e.rotation[2][2] = 90.0f;  // z end
    e.rotationSpreadShared = true;
    e.fadeInFrames = 2;
    e.drawFilter = 0x203;
    e.target[2] = 1.25f;
    e.targetImageName = "target";
    // The gates checked below open at versions 1, 2, 3, 6 and 10. Each of these is in the list,
    // with a version below it, so both sides of a gate are read. The item is written for the same
    // version as the header, since its layout depends on it.
    for (int32_t v : {0, 1, 2, 3, 6, 10, 15}) {
        const auto flat = Read(Flat(
            {flatpack::HeaderChunk(Header(v, false)), flatpack::LibraryChunk({flatpack::EmitterItem("e", e, v)})}));
        ASSERT_TRUE(flat) << v;
        const auto got = flat->GetEmitter("e");
        ASSERT_TRUE(got) << v;
        EXPECT_EQ(got->particleName, "p");
        // A missing field does not simply become 0: at version 0 the origin mode falls back to 5.
        EXPECT_EQ(got->originMode, v >= 1 ? 3 : 5) << v;
        EXPECT_EQ(got->particleTotal, 10);
        EXPECT_EQ(got->scaleStart, 1.5f);
        EXPECT_EQ(got->scaleStartSpread, v >= 1 ? 0.5f : 0.0f) << v;
        EXPECT_EQ(got->scaleYEnd, 3.0f);
        EXPECT_EQ(got->scaleSpreadShared, v >= 6) << v;
        // Below version 3 the position inherit mode falls back to 2, and the origin one does so
        // below version 10. Changing these defaults would change how older files behave.
        EXPECT_EQ(got->positionInherit, v >= 3 ? 1 : 2) << v;
        EXPECT_EQ(got->originInherit, v >= 10 ? 0 : 2) << v;
        EXPECT_EQ(got->alphaInherit, v >= 2 ? 1 : 0) << v;
        EXPECT_EQ(got->flipTopBottomInherit, v >= 2 ? 1 : 0) << v;
        EXPECT_EQ(got->speed, 4.0f);
        EXPECT_EQ(got->speedSpread, v >= 2 ? 20.0f : 0.0f) << v;
        EXPECT_EQ(got->faceMotion, v >= 2) << v;
        // The start and end angles exist from version 0 on, but the spread of the start only from
        // version 1. At version 0 it must read as 0 without disturbing the end angle.
        EXPECT_EQ(got->rotationZStart, 10.0f) << v;
        EXPECT_EQ(got->rotationZStartSpread, v >= 1 ? 5.0f : 0.0f) << v;
        EXPECT_EQ(got->rotationZEnd, 90.0f) << v;
        EXPECT_EQ(got->rotationSpreadShared, v >= 6) << v;
        EXPECT_EQ(got->fadeInFrames, 2);
        // Fading in over 2 frames gives the reciprocal 1 / 2 = 0.5.
        EXPECT_FLOAT_EQ(got->fadeInReciprocal, 0.5f);
        // Only the low byte of the stored 0x203 is kept.
        EXPECT_EQ(got->drawFilter, 3);
        EXPECT_EQ(got->targetZ, 1.25f);
        EXPECT_EQ(got->targetImageName, "target");
    }
}

TEST_F(FlatFormat, GraphicLayersOfLengthZeroStoreNothing) {
    flatpack::STimeline timeline;
    flatpack::SLayer after = GraphicLayer("after", "", 2, 3);
    // Gives keys for two of the three frames: none at the first, two at the second, and nothing at
    // all for the third.
    after.frames = {{}, {flatpack::SGraphicKey{}, flatpack::SGraphicKey{}}};
    // The layer of length 0 goes first, so a reader that took even one key or count for it would
    // misread the layer behind it.
    timeline.layers = {GraphicLayer("empty", "", 0, 0), after};
    // 14 and 15 are the two sides of the gate for stored key counts.
    for (int32_t v : {14, 15}) {
        const auto flat = Read(Flat({flatpack::HeaderChunk(Header(v)), flatpack::TimelineChunk(timeline)}));
        ASSERT_TRUE(flat) << v;
        const auto& layers = flat->GetMainTimeLine()->layers;
        EXPECT_TRUE(layers[0]->graphicKeys.empty());
        // The list follows the layer's length of 3, not the two frames given above, so it can be
        // indexed by any frame within the layer.
        ASSERT_EQ(layers[1]->graphicKeys.size(), 3u);
        // Below 15 every frame holds one key; from 15 the stored counts.
        EXPECT_EQ(layers[1]->graphicKeys[0].size(), v >= 15 ? 0u : 1u);
        EXPECT_EQ(layers[1]->graphicKeys[1].size(), v >= 15 ? 2u : 1u);
        EXPECT_EQ(layers[1]->graphicKeys[2].size(), v >= 15 ? 0u : 1u);
    }
}

TEST_F(FlatFormat, SoundAndScriptKeysReadWithTheirTags) {
    flatpack::SLayer sound;
    sound.name = "se";
    sound.item = "s";
    sound.type = 4;
    sound.length = 10;
    sound.soundFrames = {0, 4};
    flatpack::SLayer script;
    script.name = "sc";
    script.type = 5;
    script.length = 10;
    // Carries the extra values 9 and 77 among its tags. The key must still read with its value of
    // 8, so the reader passes over what it does not use.
    flatpack::SScriptKey jump{3, 8, false, std::nullopt, {9, 77}, true};
    // Has no value but a flag and a label, the reverse of the key above.
    flatpack::SScriptKey stop{5, std::nullopt, true, J("止まる"), {}, true};
    script.scriptKeys = {jump, stop};
    flatpack::STimeline timeline;
    timeline.layers = {sound, script};
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk(timeline)}));
    ASSERT_TRUE(flat);
    const auto& layers = flat->GetMainTimeLine()->layers;
    EXPECT_TRUE(layers[0]->GetSoundKey(4));
    // A frame inside the layer but without a key gives a null pointer, just as asking a sound
    // layer for a script key does below.
    EXPECT_FALSE(layers[0]->GetSoundKey(3));
    EXPECT_FALSE(layers[0]->GetScriptKey(0));
    const auto j = layers[1]->GetScriptKey(3);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->value, 8);
    EXPECT_FALSE(j->flag);
    const auto s = layers[1]->GetScriptKey(5);
    ASSERT_TRUE(s);
    // An absent value reads as -1, which keeps it apart from a jump to frame 0.
    EXPECT_EQ(s->value, -1);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->label, J("止まる"));
    // The flat searches its layers for the label and gives the frame of the key, here 5. A single
    // layer that lacks the label answers -1.
    EXPECT_EQ(flat->FindScriptKeyFrame(J("止まる")), 5);
    EXPECT_EQ(layers[0]->FindScriptKeyFrame(J("止まる")), -1);
}

TEST_F(FlatFormat, AtlasSpritesNeedTheAtlasImage) {
    flatpack::SAtlas shown{QNT(64, 32), {{"a", 0, 0, 16, 16}, {"b", 16, 0, 8, 8}}, {}};
    // An atlas without image bytes does not fail the read; its sprites are just not registered.
    flatpack::SAtlas blind{{}, {{"c", 0, 0, 4, 4}}, {}};
    const auto flat = Read(Flat({flatpack::HeaderChunk(Header(15)), flatpack::AtlasChunk({shown, blind})}));
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->HasImage("a"));
    EXPECT_TRUE(flat->HasImage("b"));
    EXPECT_FALSE(flat->HasImage("c"));
    common::CRect rect;
    ASSERT_TRUE(flat->GetAtlasRect("b", rect));
    EXPECT_EQ(rect, common::CRect(16, 0, 8, 8));
    EXPECT_TRUE(flat->IsMipmapped(flat->GetImage("a").Get()));
    // Both sprites share the one atlas surface, so whoever draws one also needs its rectangle: "b"
    // is the 8 x 8 area at x 16.
    EXPECT_EQ(flat->GetImage("a").Get(), flat->GetImage("b").Get());
}

// ---- Refused files: each row fails the read.

struct SRefused {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Each row breaks one rule and keeps the rest well formed, so that a refusal can be traced to that
// rule. The engine test names its files by position in this list and relies on two calls giving
// the same order.
std::vector<SRefused> RefusedFiles() {
    using flatpack::HeaderChunk;
    using flatpack::LibraryChunk;
    std::vector<SRefused> rows;
    const auto h15 = HeaderChunk(Header(15));
    // Version 3 stores its timeline block uncompressed, as compression starts at version 4. Rows
    // that lay out raw block bytes by hand need this header.
    const auto h3 = HeaderChunk(Header(3, false));

    // Names are unique across the kinds of item, not just within one kind; the next row shows the
    // same for two other kinds.
    rows.push_back(
        {"a name used by an image and a sound",
         Flat({h15, LibraryChunk({flatpack::ImageItem("n", QNT(2, 2), 0, 15), flatpack::SoundItem("n", Wav())})})});
    rows.push_back(
        {"a name used by a timeline and a stop motion",
         Flat({h15, LibraryChunk({flatpack::TimelineItem("n", {}, 15), flatpack::StopMotionItem("n", {"b", 1, 0})})})});
    {
        flatpack::SLayer sound;
        sound.type = 4;
        sound.length = 5;
        // Keys are looked up by frame, so two at frame 2 would leave it open which one counts.
        sound.soundFrames = {2, 2};
        flatpack::STimeline t;
        t.layers = {sound};
        rows.push_back({"a frame twice in a sound layer", Flat({h15, flatpack::TimelineChunk(t)})});
        flatpack::SLayer script;
        script.type = 5;
        script.length = 5;
        script.scriptKeys = {flatpack::SScriptKey{1, 2, false, std::nullopt, {}, true},
                             flatpack::SScriptKey{1, std::nullopt, true, std::nullopt, {}, true}};
        t.layers = {script};
        rows.push_back({"a frame twice in a script layer", Flat({h15, flatpack::TimelineChunk(t)})});
        // The last field leaves out the tag that closes the key, so the reader cannot tell where
        // the key stops.
        script.scriptKeys = {flatpack::SScriptKey{1, 2, false, std::string("x"), {}, false}};
        t.layers = {script};
        rows.push_back({"a script key without its end tag", Flat({h3, flatpack::TimelineChunk(t)})});
    }
    // The smallest accepted value is 1; both 0 and -1 are refused when the file is read, before a
    // layer can use the number.
    rows.push_back({"frames per image 0", Flat({h15, LibraryChunk({flatpack::StopMotionItem("m", {"b", 0, 0})})})});
    rows.push_back({"frames per image -1", Flat({h15, LibraryChunk({flatpack::StopMotionItem("m", {"b", -1, 0})})})});
    {
        // The last field replaces the stored length. Zero is refused even though there are no data
        // bytes for it to contradict.
        flatpack::SItem empty{"e", 4, {}, 0};
        rows.push_back({"an item of length 0", Flat({h15, LibraryChunk({empty})})});
        // Four bytes follow but the length says -4. The reader moves on by this length, so a
        // negative one cannot be followed.
        flatpack::SItem negative{"e", 9, {1, 2, 3, 4}, -4};
        rows.push_back({"an item of negative length", Flat({h15, LibraryChunk({negative})})});
    }
    // Differs from an atlas with no image bytes, which reads and only loses its sprites.
    rows.push_back(
        {"a negative atlas image length", Flat({h15, flatpack::AtlasChunk({flatpack::SAtlas{{}, {}, -1}})})});
    {
        SChunk shortBlock = flatpack::TimelineChunk({});
        // A compressed block opens with its 4-byte unpacked size, and three bytes cannot hold
        // that.
        shortBlock.block = std::vector<uint8_t>{4, 0, 0};
        rows.push_back({"a compressed block under 4 bytes", Flat({h15, shortBlock})});
        SChunk garbage = flatpack::TimelineChunk({});
        // Declares 8 unpacked bytes and starts with a usual zlib header, so the failure comes from
        // the data after it.
        garbage.block = std::vector<uint8_t>{8, 0, 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5, 6};
        rows.push_back({"a bad zlib stream", Flat({h15, garbage})});
        const std::vector<uint8_t> timeline = flatpack::TimelineBytes({}, 15);
        SChunk longer = flatpack::TimelineChunk({});
        // The stream itself is good but unpacks to one byte less than declared.
        longer.block = flatpack::CompressedBlock(timeline, static_cast<int32_t>(timeline.size()) + 1);
        rows.push_back({"a declared size past the stream", Flat({h15, longer})});
        SChunk shorter = flatpack::TimelineChunk({});
        std::vector<uint8_t> eight = timeline;
        eight.resize(8, 0);
        // The opposite case: eight bytes come out where 4 are declared. The two sizes must agree
        // exactly.
        shorter.block = flatpack::CompressedBlock(eight, 4);
        rows.push_back({"a declared size short of the stream", Flat({h15, shorter})});
        SChunk huge = flatpack::TimelineChunk({});
        // Deflate cannot expand data by more than about 1032 to 1. A size of 2^31 - 1 would need a
        // stream of roughly 2 MB, so this one can be refused before memory is set aside.
        huge.block = flatpack::CompressedBlock(timeline, std::numeric_limits<int32_t>::max());
        rows.push_back({"a declared size past 1032 times the stream", Flat({h15, huge})});
    }
    // Images are decoded during the read, so one bad image fails the whole flat and not just a
    // later lookup.
    rows.push_back({"an image that does not decode",
                    Flat({h15, LibraryChunk({flatpack::ImageItem("i", {1, 2, 3, 4, 5, 6, 7, 8}, 0, 15)})})});
    {
        // A layer of 2^31 - 1 frames in a 100-byte block: refused before anything is made.
        fileimage::CFileImageMaker block;
        // Lays out a version 3 timeline by hand: one layer, its name, an empty item name, type 3,
        // start 0 and then the length.
        block.WriteInt32(1);
        flatpack::WriteFixedText(block, "g");
        flatpack::WriteFixedText(block, "");
        block.WriteInt32(3);
        block.WriteInt32(0);
        block.WriteInt32(std::numeric_limits<int32_t>::max());
        while (block.GetSize() < 100) block.WriteByte(0);
        SChunk big = flatpack::TimelineChunk({});
        big.block = block.TakeData();
        rows.push_back({"a layer of 2^31 - 1 frames in 100 bytes", Flat({h3, big})});
        flatpack::STimeline late;
        // The last frame would be 2147483647 + 2 - 1 = 2^31, one more than an int32 holds.
        late.layers = {GraphicLayer("late", "", std::numeric_limits<int32_t>::max(), 2)};
        rows.push_back({"a layer ending past the int32 range", Flat({h3, flatpack::TimelineChunk(late)})});
    }
    {
        SChunk count = LibraryChunk({});
        // Claims 1073741824 items with none behind the count.
        count.library.countField = 1 << 30;
        rows.push_back({"a library count past the bytes", Flat({h15, count})});
    }
    return rows;
}

TEST_F(FlatFormat, RefusedFilesFailTheRead) {
    // EXPECT lets the loop go on after a failure, so one run reports each row that was wrongly
    // accepted.
    for (const SRefused& row : RefusedFiles()) EXPECT_FALSE(Read(row.bytes)) << row.what;
}

// The decoder is required by the kind of chunk, not its contents: both chunks here are empty and
// are still refused without it.
TEST_F(FlatFormat, LibraryAndAtlasesNeedTheCGDecoder) {
    const auto bytes = Flat({flatpack::HeaderChunk(Header(15)), flatpack::LibraryChunk({})});
    const auto atlas = Flat({flatpack::HeaderChunk(Header(15)), flatpack::AtlasChunk({})});
    // Shows that the bytes are good, so the refusal below can only come from the missing decoder.
    ASSERT_TRUE(Read(bytes));
    // TearDown releases the decoder again, so a second release has to be harmless.
    decodecg::ReleaseDecodeCG();
    EXPECT_FALSE(Read(bytes));
    EXPECT_FALSE(Read(atlas));
    EXPECT_TRUE(Read(Flat({flatpack::HeaderChunk(Header(15))})));
}

TEST_F(FlatFormat, EveryPrefixEndingInsideAChunkFails) {
    flatpack::SLayer layer = GraphicLayer("g", "img", 0, 3);
    layer.frames = {{flatpack::SGraphicKey{}}, {}, {flatpack::SGraphicKey{}}};
    flatpack::STimeline timeline;
    timeline.layers = {layer};
    // One chunk of each kind, with one item of several kinds in the library, so that cuts fall
    // inside many different structures.
    std::vector<SChunk> chunks = {
        flatpack::HeaderChunk(Header(15)), flatpack::TimelineChunk(timeline),
        flatpack::LibraryChunk({flatpack::ImageItem("img", QNT(3, 2), 1, 15), flatpack::SoundItem("s", Wav(10)),
                                flatpack::StopMotionItem("m", {"img", 2, 1}),
                                flatpack::EmitterItem("e", flatpack::SEmitter{}, 15)}),
        flatpack::AtlasChunk({flatpack::SAtlas{QNT(4, 4), {{"a", 0, 0, 2, 2}}, {}}}), flatpack::MarkerChunk()};
    const std::vector<uint8_t> whole = Flat(chunks);
    ASSERT_TRUE(Read(whole));
    // Chunk boundaries: a prefix ending exactly there is a shorter, well-formed file.
    std::vector<size_t> boundaries{0};
    // Writes the first i chunks alone and takes the size as a boundary. This holds only while the
    // writer's bytes for a chunk do not depend on the chunks after it.
    for (size_t i = 1; i <= chunks.size(); ++i) {
        std::vector<SChunk> head(chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(i));
        boundaries.push_back(Flat(head).size());
    }
    for (size_t n = 1; n < whole.size(); ++n) {
        if (std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end()) continue;
        // Calls the reader directly with a length shorter than the buffer. The bytes past n are
        // still there and valid, so a reader that overran its length would succeed and be caught
        // here.
        auto flat = std::make_shared<partsengine::CFlatData>();
        EXPECT_FALSE(flat->Read(whole.data(), static_cast<int64_t>(n))) << n;
    }
}

TEST_F(FlatFormat, NullOrEmptyInputFails) {
    partsengine::CFlatData flat;
    const uint8_t byte = 0;
    // The pointer and the length are checked separately: null with a positive length fails, and so
    // does a valid pointer with length 0 or -1.
    EXPECT_FALSE(flat.Read(nullptr, 10));
    EXPECT_FALSE(flat.Read(&byte, 0));
    EXPECT_FALSE(flat.Read(&byte, -1));
}

}  // namespace

namespace {

// Runs the refused files through the engine with debug mode on, so that flats are taken from loose
// files in the debug folders.
class FlatRefusedByEngine : public flattest::FlatFixture {
protected:
    // Has to happen in the constructor: SetUp copies debugMode into the host settings before the
    // test body runs.
    FlatRefusedByEngine() { debugMode = true; }
};

TEST_F(FlatRefusedByEngine, RefusedFilesLoadNothingAndCacheNothing) {
    const std::vector<SRefused> rows = RefusedFiles();
    // Row i becomes bad<i>.flat, and the load below asks for the same name without the extension.
    for (size_t i = 0; i < rows.size(); ++i) WriteLoose("01_First", "bad" + std::to_string(i) + ".flat", rows[i].bytes);
    partsengine::CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_FALSE(engine.Load("bad" + std::to_string(i))) << rows[i].what;
    // A refused file must leave no entry behind, not even an empty one.
    EXPECT_EQ(engine.CacheSize(), 0u);
}

}  // namespace
