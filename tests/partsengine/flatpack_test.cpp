// flatpack's text description: the build-time fixture (fixtures/flat/sample.flatdesc, packed into
// codeFlat.zpk) read back through the flat engine, and descriptions it refuses.
#include "tests/partsengine/flatfixture.h"
#include "tests/support/buildpaths.h"

namespace {

using namespace flattest;

// Checks the text description from both ends. One test loads an archive packed beforehand through
// the engine; the others run ParseDescription on short texts, which either fails with a message
// naming the line or fills an SFlat. WriteFlat turns that into bytes for Read, and a description
// that parses may still give a flat that Read refuses.
class FlatPack : public FlatFixture {};

TEST_F(FlatPack, TheDescribedFlatLoadsFromTheGamesArchive) {
    std::filesystem::copy_file(std::string(TAMSEL_PARTS_FIXTURES) + "/codeFlat.zpk", root_ / "codeFlat.zpk");
    partsengine::CFlatEngine engine;
    ASSERT_TRUE(engine.Initialize());
    const partsengine::FlatDataPtr flat = engine.Load("sample.flat");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetDataVersion(), 15);
    EXPECT_EQ(flat->GetFPS(), 24);
    EXPECT_EQ(flat->GetViewWidth(), 640);
    EXPECT_EQ(flat->GetPartWidth(), 200);
    EXPECT_EQ(flat->GetPartHeight(), 150);
    EXPECT_FLOAT_EQ(flat->GetPixelsPerMetre(), 160.0f);
    EXPECT_TRUE(flat->AreNamesScrambled());

    // Sizes are asked with the backslash form and the image below with a slash; both reach the
    // same entry.
    const std::string a = J("画像\\a.qnt");
    int32_t w = 0, h = 0;
    flat->GetImageSize(a, w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    EXPECT_TRUE(flat->IsMipmapped(flat->GetImage(J("画像/a.qnt")).Get()));
    EXPECT_FALSE(flat->IsMipmapped(flat->GetImage("b.qnt").Get()));
    EXPECT_TRUE(flat->GetSound(J("ボタン音")).IsValid());
    // Cleared so that the 32 expected next cannot be left over from the image above, which has the
    // same width.
    w = h = 0;
    flat->GetImageSize("walk", w, h);
    EXPECT_EQ(w, 32);
    ASSERT_TRUE(flat->GetStopMotion("walk"));
    EXPECT_EQ(flat->GetStopMotion("walk")->sequenceMode, 1);

    const auto sub = flat->GetTimeLine("sub");
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->layers.size(), 1u);
    ASSERT_EQ(sub->layers[0]->graphicKeys.size(), 2u);
    // graphicKeys is indexed by frame, then by key within the frame. Frame 0 has an empty list,
    // not a missing one, so frame 1 keeps its index.
    EXPECT_TRUE(sub->layers[0]->graphicKeys[0].empty());
    ASSERT_EQ(sub->layers[0]->graphicKeys[1].size(), 1u);
    EXPECT_EQ(sub->layers[0]->graphicKeys[1][0].positionX, 3.5f);
    EXPECT_EQ(sub->layers[0]->graphicKeys[1][0].alpha, 200);

    const auto sparks = flat->GetEmitter("sparks");
    ASSERT_TRUE(sparks);
    EXPECT_EQ(sparks->particleTotal, 10);
    EXPECT_EQ(sparks->areaShape, 3);
    EXPECT_EQ(sparks->scaleStartSpread, 0.5f);
    EXPECT_EQ(sparks->fadeOutFrames, 2);
    EXPECT_EQ(sparks->targetY, 2.0f);
    EXPECT_EQ(sparks->targetImageName, "b.qnt");

    common::CRect star;
    ASSERT_TRUE(flat->GetAtlasRect(J("星"), star));
    EXPECT_EQ(star, common::CRect(0, 0, 16, 16));
    EXPECT_TRUE(flat->HasImage("dot"));
    EXPECT_FALSE(flat->HasImage("lost"));

    const auto& main = flat->GetMainTimeLine();
    ASSERT_TRUE(main);
    ASSERT_EQ(main->layers.size(), 4u);
    // The end frame is the last one shown, not a count: frames 0 to 9 give the ten entries checked
    // below.
    EXPECT_EQ(main->endFrame, 9);
    const auto& back = *main->layers[0];
    ASSERT_EQ(back.graphicKeys.size(), 10u);
    // One layer may hold several keys on the same frame.
    ASSERT_EQ(back.graphicKeys[0].size(), 2u);
    EXPECT_EQ(back.graphicKeys[0][0].scaleX, 2.0f);
    EXPECT_EQ(back.graphicKeys[0][0].originMode, 5);
    EXPECT_TRUE(back.graphicKeys[0][0].flipLeftRight);
    EXPECT_EQ(back.graphicKeys[0][1].positionX, 11.0f);
    EXPECT_EQ(back.graphicKeys[9][0].alpha, 0);
    EXPECT_TRUE(main->layers[1]->GetSoundKey(5));
    EXPECT_EQ(main->layers[1]->itemName, J("ボタン音"));
    EXPECT_EQ(flat->FindScriptKeyFrame(J("ループ")), 4);
    ASSERT_TRUE(main->layers[2]->GetScriptKey(9));
    EXPECT_EQ(main->layers[2]->GetScriptKey(9)->value, 0);
}

TEST_F(FlatPack, DescriptionsWithFaultsNameTheirLine) {
    // Lines count from 1. A missing end is reported on the last line of the text, and "layer a 3 0
    // 2" covers frames 0 and 1, which puts "frame 2" outside it.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"header new\nbogus\n", "line 2: unknown directive bogus"},
        {"header sideways\n", "line 1: header takes old or new"},
        {"header new version x\n", "line 1: \"x\" is not a 32-bit whole number"},
        {"timeline\nlayer a 3 0 2\n", "line 2: timeline is not closed by end"},
        {"timeline\nkey x 1\nend\n", "line 2: key before any layer"},
        {"timeline\nlayer a 3 0 2\nframe 2\nend\n", "line 3: frame outside the layer"},
        {"library\nimage a missing.qnt\nend\n", "line 2: cannot read"},
        {"raw ABCDE 00\n", "line 1: raw takes a tag"},
        {"raw X 0\n", "line 1: hex bytes need an even count"},
        {"library\nsound \"open\n", "line 2: a quote is not closed"},
    };
    for (const auto& c : cases) {
        // A fresh flat and message for each case, so nothing from an earlier failed parse can
        // affect the next.
        flatpack::SFlat flat;
        std::string error;
        EXPECT_FALSE(flatpack::ParseDescription(c.text, root_.string(), flat, &error)) << c.text;
        // Searches for the text instead of comparing it whole, so a message may carry more detail,
        // such as what could not be read.
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST_F(FlatPack, RawChunksAndCountsMakeDamagedFilesOnPurpose) {
    flatpack::SFlat flat;
    std::string error;
    // raw writes its bytes as a chunk of the given tag, and count states a number of items that
    // need not match those listed. The first library claims -1 items and holds none; the second
    // holds an item of type 3 with four arbitrary bytes. Parsing accepts all this, as the
    // description only says what to write.
    ASSERT_TRUE(
        flatpack::ParseDescription("header old version 3\nraw FLAT 00 11\nlibrary count -1\nend\n"
                                   "library\nitem odd 3 01020304\nend\nmarker\n",
                                   root_.string(), flat, &error))
        << error;
    // The reader gets past the odd chunk, the negative count and the unknown bytes, and still
    // takes the version from the header.
    const auto read = Read(flatpack::WriteFlat(flat));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetDataVersion(), 3);
    EXPECT_TRUE(read->AreNamesScrambled());
    // The same four bytes that passed as type 3 are now type 2, which is decoded while reading, so
    // the whole flat is refused.
    ASSERT_TRUE(flatpack::ParseDescription("library\nitem odd 2 01020304\nend\n", root_.string(), flat, &error));
    EXPECT_FALSE(Read(flatpack::WriteFlat(flat)));  // an image item that does not decode
}

}  // namespace
