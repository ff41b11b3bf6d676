// CG sprites and CG-detection sprites over real CGs: loading, mirroring, visible areas, hit tests,
// their records at both data versions, their activity lines and keys, and the kind an activity
// entry names.
#include "partsengine/sprites/cgsprite.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/wembly/zlibcodec.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/gui/partstypes.h"
#include "platform/console.h"
#include "tests/cg/imagefixtures.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

// The new object goes straight into the interface pointer, so a test can also use a sprite for a
// single expression, as in Make<CCGSprite>()->Load(...).
template <class T>
common::CInterfacePtr<T> Make() {
    return common::CInterfacePtr<T>(new T());
}

// The three pictures serve different checks: "plain" has unequal sides, so swapped axes show;
// "wide" is large enough to cut areas from; "holed" has a transparent square for the hit tests.
class CGSpriteTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        AddCG("plain", partstest::Picture(40, 30));
        AddCG("wide", partstest::Picture(200, 100));
        cgpack::Image holed = partstest::Picture(20, 20);
        // Alpha is cleared for columns and rows 5 to 9, so (6, 6) lies in the hole and (12, 6)
        // lies outside it.
        for (int32_t y = 5; y < 10; ++y)
            for (int32_t x = 5; x < 10; ++x) holed.Pixel(x, y)[3] = 0;
        AddCG("holed", holed);
        StartCGManager();
    }
};

TEST_F(CGSpriteTest, SameNameAndDeformDoesNotReload) {
    auto s = Make<CCGSprite>();
    EXPECT_TRUE(s->IsChanged());  // a new sprite starts changed
    ASSERT_TRUE(s->SetCG("plain", 0));
    // The surface itself is remembered, because a reload of the same CG would give the same size
    // and could not be told by width and height.
    const auto shown = s->Bridge().GetEngineSurface();
    // The flag is cleared first, otherwise the one left from construction and the first load would
    // hide what the second call does.
    s->ClearChanged();
    ASSERT_TRUE(s->SetCG("plain", 0));
    EXPECT_FALSE(s->IsChanged());
    EXPECT_EQ(s->Bridge().GetEngineSurface().Get(), shown.Get());
    EXPECT_EQ(s->GetWidth(), 40);
    EXPECT_EQ(s->GetHeight(), 30);
    // An empty name is a successful request for no picture: the engine sprite goes and the width
    // becomes 0.
    ASSERT_TRUE(s->SetCG("", 0));
    EXPECT_FALSE(s->HasEngineSprite());
    EXPECT_EQ(s->GetWidth(), 0);
}

TEST_F(CGSpriteTest, MissingCGIsTracedAndChangesNothing) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->SetCG("plain", 0));
    // The failed call must leave both the old name and the old picture, which the name and the
    // width of 40 show below.
    EXPECT_FALSE(s->SetCG("missing", 0));
    EXPECT_TRUE(Traced(common::Cp932("ＣＧファイルが存在しませんでした。【missing】\n\n")));
    EXPECT_EQ(s->GetCGName(), "plain");
    EXPECT_EQ(s->GetWidth(), 40);
}

// The header of a PNG (signature, IHDR, IEND) of that size: enough to be told by its size.
std::vector<uint8_t> PNGHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk in the PNG layout: the data length, a four-letter tag, the data and a
    // checksum.
    const auto chunk = [&png](const char* tag, const std::vector<uint8_t>& data) {
        // PNG numbers are stored with the highest byte first, so the shifts run 24, 16, 8, 0.
        const auto put = [&png](uint32_t v) {
            for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        put(static_cast<uint32_t>(data.size()));
        // The checksum covers the tag and the data but not the length, so the start is noted after
        // the length is written.
        const size_t from = png.size();
        png.insert(png.end(), tag, tag + 4);
        png.insert(png.end(), data.begin(), data.end());
        put(wembly::Crc32(png.data() + from, png.size() - from));
    };
    std::vector<uint8_t> ihdr;
    for (const uint32_t v : {width, height})
        for (int k = 3; k >= 0; --k) ihdr.push_back(static_cast<uint8_t>(v >> (8 * k)));
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace 0. With the two
    // four-byte sizes this makes the 13 bytes an IHDR must have.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IEND", {});
    return png;
}

// Pictures past the largest texture are shown, and the player's warning (once a run) names the
// first; the trace names each. One past what the runner decodes at all says so, with the limit.
class CGLimitsTest : public partstest::PartsFixture {};

TEST_F(CGLimitsTest, PicturesPastTheLimitsAreNamedWithTheLimit) {
    // Each of the two pictures breaks the 2048 limit on one side only, and "tall" by a single
    // pixel, which fixes the boundary.
    AddCG("huge", partstest::Picture(2100, 4));
    AddCG("tall", partstest::Picture(4, 2049));
    // Both sides are under 16384, so the pixel bytes decide: 8000 x 8000 x 4 is 256,000,000, past
    // 128 MiB (134,217,728). The 5792 in the message is the largest square that fits: 5792 x 5792
    // x 4 = 134,189,056, while 5793 gives 134,235,396.
    AddEntry("png8000", PNGHeader(8000, 8000));
    StartCGManager();
    // The warning is given once a run, so its state is reset here; otherwise an earlier test that
    // showed a large picture would silence it.
    quabbit::testhooks::ResetLargeTextureWarning();
    std::string console;
    platform::SetConsoleCapture(&console);
    auto huge = Make<CCGSprite>();
    EXPECT_TRUE(huge->SetCG("huge", 0));
    auto tall = Make<CCGSprite>();
    EXPECT_TRUE(tall->SetCG("tall", 0));
    auto png = Make<CCGSprite>();
    // Unlike the two pictures above, which are too large for a texture but still shown, this one
    // is refused.
    EXPECT_FALSE(png->SetCG("png8000", 0));
    platform::SetConsoleCapture(nullptr);

    const std::string warning = "テクスチャの幅または高さが2048pxを超えています。";
    const size_t first = console.find(warning + "【huge 2100×4】");
    EXPECT_NE(first, std::string::npos) << console;
    // "tall" is past the limit too, yet no second warning may follow; only the trace names it.
    EXPECT_EQ(console.find(warning, first + 1), std::string::npos) << console;
    EXPECT_TRUE(Traced("cg: huge is 2100 x 4 px, past 2048 x 2048 px, the largest texture"));
    EXPECT_TRUE(Traced("cg: tall is 4 x 2049 px, past 2048 x 2048 px, the largest texture"));
    EXPECT_TRUE(
        Traced("cg: png8000 is 8000 x 8000 px, past the largest picture the runner decodes (16384 px a "
               "side and 128 MiB of pixels: 5792 x 5792 at most)"));
    // The ordinary load failure is traced as well, beside the line that gives the size.
    EXPECT_TRUE(Traced(common::Cp932("ＣＧの読み込みに失敗しました【png8000】")));
}

// A picture that does not decode is named as the part's line names it, and why: the variant the
// runner does not read, so the author knows what to save it as.
TEST_F(CGLimitsTest, APictureThatDoesNotDecodeSaysWhy) {
    AddEntry("cmyk", cgfixture::MakeJPEG(cgfixture::MakeSmooth(16, 16), {4}));
    // A GIF89a signature, a 1 x 1 size in low-byte-first order and three zero bytes: a header
    // without image data, enough for the format to be recognised.
    AddEntry("gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0});
    StartCGManager();
    for (const char* name : {"cmyk", "gif"}) {
        auto s = Make<CCGSprite>();
        EXPECT_FALSE(s->SetCG(name, 0)) << name;
        // Both names get the general failure line; the lines that say why are checked one by one
        // after the loop.
        EXPECT_TRUE(Traced(common::Cp932("ＣＧの読み込みに失敗しました【") + name + common::Cp932("】"))) << name;
    }
    EXPECT_TRUE(Traced("cg: cmyk cannot be shown: a CMYK JPEG, not decoded: save it as an RGB JPEG"));
    EXPECT_TRUE(
        Traced("cg: gif cannot be shown: a GIF picture, not decoded: the runner reads BMP, PNG, JPEG, TGA, "
               "QNT and QMW pictures"));
}

// A deform the sprite cannot make (a stretch has no target size here; 5 and -1 are none) fails
// before anything is shown: the old picture stays under the old name, and asking for the old
// name again is the no-op it is.
TEST_F(CGSpriteTest, ARefusedDeformChangesNothing) {
    for (int32_t deform : {3, 5, -1}) {
        SCOPED_TRACE(deform);
        auto s = Make<CCGSprite>();
        // The starting deform is 1, not the default 0, so a refused call that reset the deform
        // would be noticed.
        ASSERT_TRUE(s->SetCG("plain", 1));
        const auto shown = s->Bridge().GetEngineSurface();
        s->ClearChanged();
        // The refused call also names another CG. "wide" is 200 across, so a width of 40
        // afterwards shows that it never replaced "plain".
        EXPECT_FALSE(s->SetCG("wide", deform));
        EXPECT_EQ(s->GetCGName(), "plain");
        EXPECT_EQ(s->GetDeform(), 1);
        EXPECT_EQ(s->Bridge().GetEngineSurface().Get(), shown.Get());
        EXPECT_EQ(s->GetWidth(), 40);
        EXPECT_FALSE(s->IsChanged());
        // The margin belongs to the bridge and not to the picture, so it is checked separately for
        // traces of the refused attempt.
        EXPECT_EQ(s->Bridge().LeadingMargin().width, 0);
    }
}

TEST_F(CGSpriteTest, DeformsMirror) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->SetCG("plain", 1));
    // In the test picture the first byte of a pixel is its source column and the second its source
    // row. Deform 1 puts column 39 of 40 at the left edge, a left-right mirror.
    EXPECT_EQ(s->Bridge().GetEngineSurface()->GetPixelAddress(0, 0)[0], 39);
    // The name is the same but the deform differs, so this must load again. Column 0 stays at the
    // left and row 29 of 30 comes to the top, an upside-down mirror.
    ASSERT_TRUE(s->SetCG("plain", 2));
    EXPECT_EQ(s->Bridge().GetEngineSurface()->GetPixelAddress(0, 0)[0], 0);
    EXPECT_EQ(s->Bridge().GetEngineSurface()->GetPixelAddress(0, 0)[1], 29);
    EXPECT_EQ(s->GetDeform(), 2);
}

TEST_F(CGSpriteTest, VisibleAreas) {
    struct Case {
        common::CRect area;
        int32_t cgWidth, cgHeight, detectionWidth, detectionHeight;
    };
    // The CG is 200 x 100. An area reaching past an edge is cut: from (150, 20), 100 x 100 leaves
    // 50 x 80. An area of all zeros means the whole picture, but one zero side stays zero. A start
    // past the right edge gives a negative width, 200 - 250 = -50, which callers must be ready
    // for.
    const Case cases[] = {
        {{150, 20, 100, 100}, 50, 80, 50, 80}, {{0, 0, 0, 50}, 200, 100, 0, 50},     {{0, 0, 0, 0}, 200, 100, 200, 100},
        {{10, 10, 30, 20}, 30, 20, 30, 20},    {{250, 0, 10, 10}, -50, 10, -50, 10},
    };
    for (const Case& c : cases) {
        auto cg = Make<CCGSprite>();
        auto detection = Make<CCGDetectionSprite>();
        ASSERT_TRUE(cg->SetCG("wide", 0));
        ASSERT_TRUE(detection->SetCG("wide"));
        cg->SetSurfaceArea(c.area.position.x, c.area.position.y, c.area.size.width, c.area.size.height);
        detection->SetSurfaceArea(c.area.position.x, c.area.position.y, c.area.size.width, c.area.size.height);
        EXPECT_EQ(cg->GetWidth(), c.cgWidth) << c.area.position.x << "," << c.area.size.width;
        EXPECT_EQ(cg->GetHeight(), c.cgHeight) << c.area.position.x << "," << c.area.size.width;
        EXPECT_EQ(detection->GetWidth(), c.detectionWidth) << c.area.position.x << "," << c.area.size.width;
        EXPECT_EQ(detection->GetHeight(), c.detectionHeight) << c.area.position.x << "," << c.area.size.width;
    }
    auto cg = Make<CCGSprite>();
    auto detection = Make<CCGDetectionSprite>();
    // The two kinds treat a negative position differently: the CG sprite refuses the area and
    // keeps the old one, the detection sprite stores it as given.
    cg->SetSurfaceArea(-1, 0, 10, 10);
    detection->SetSurfaceArea(-1, 0, 10, 10);
    EXPECT_EQ(cg->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
    EXPECT_EQ(detection->GetSurfaceArea(), common::CRect(-1, 0, 10, 10));
}

TEST_F(CGSpriteTest, AreaLimitsWhatIsDrawnAndHit) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->SetCG("plain", 0));
    s->SetSurfaceArea(10, 5, 20, 10);
    CDrawState state;
    // The area reaches the engine sprite's texture coordinates when the draw state is applied, so
    // this comes before they are read.
    s->ApplyDrawState(state);
    const quabbit::CSprite& e = *s->Bridge().EngineSprite();
    // Index 0 holds the left edge, 10, and index 7 the bottom edge, 5 + 10 = 15.
    EXPECT_EQ(e.m_textureCoordinates[0], 10.0f);
    EXPECT_EQ(e.m_textureCoordinates[7], 15.0f);
    // Hit positions count from the area's own corner, not the picture's: (19, 9) is the last pixel
    // of a 20 x 10 area. Column 21 lies in the 40-pixel CG but outside the area, so it misses even
    // without the alpha test.
    EXPECT_TRUE(s->HitTest(19, 9, state, true));
    EXPECT_FALSE(s->HitTest(21, 9, state, false));
    std::vector<std::shared_ptr<quabbit::CSprite>> collected;
    s->CollectEngineSprites(collected);
    ASSERT_EQ(collected.size(), 1u);
    // The collected pointer is the bridge's own engine sprite and not a copy.
    EXPECT_EQ(collected[0], s->Bridge().EngineSprite());
    // Update is what puts the sprite in the drawing queue, once for each call.
    s->Update();
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(CGSpriteTest, DetectionAlwaysTestsAlphaAndIsNeverDrawn) {
    auto cg = Make<CCGSprite>();
    auto detection = Make<CCGDetectionSprite>();
    ASSERT_TRUE(cg->SetCG("holed", 0));
    ASSERT_TRUE(detection->SetCG("holed"));
    const CDrawState state;
    // The last argument asks for the alpha test. At (6, 6), inside the hole, the CG sprite hits
    // without it and misses with it.
    EXPECT_TRUE(cg->HitTest(6, 6, state, false));
    EXPECT_FALSE(cg->HitTest(6, 6, state, true));
    // The detection sprite is asked without the alpha test and still misses in the hole: it
    // ignores the argument.
    EXPECT_FALSE(detection->HitTest(6, 6, state, false));
    EXPECT_TRUE(detection->HitTest(12, 6, state, false));
    // It does hold an engine sprite, since the hit test needs the pixels, so the empty queue and
    // list below are not for want of one.
    EXPECT_TRUE(detection->HasEngineSprite());
    CDrawState applied;
    detection->ApplyDrawState(applied);
    detection->Update();
    std::vector<std::shared_ptr<quabbit::CSprite>> collected;
    detection->CollectEngineSprites(collected);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(collected.empty());
    // No existence check of its own: the bridge's failure decides.
    EXPECT_FALSE(detection->SetCG("missing"));
    EXPECT_EQ(detection->GetCGName(), "holed");
}

// Builds the expected bytes by hand, independently of Save. The deform sits between the name and
// the four area values and takes 1 or 4 bytes; 0 leaves it out, which is the detection sprite's
// layout.
std::vector<uint8_t> Record(const std::string& name, const std::vector<int32_t>& ints, int32_t deformBytes,
                            int32_t deform) {
    fileimage::CFileImageMaker m;
    m.WriteString(name);
    if (deformBytes == 1) m.WriteByte(static_cast<uint8_t>(deform));
    if (deformBytes == 4) m.WriteInt32(deform);
    for (int32_t v : ints) m.WriteInt32(v);
    return m.TakeData();
}

TEST_F(CGSpriteTest, RecordsAtBothDataVersions) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->SetCG("plain", 1));
    s->SetSurfaceArea(2, 3, 4, 5);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(s->Save(out));
    EXPECT_EQ(out.GetData(), Record("plain", {2, 3, 4, 5}, 1, 1));

    struct Case {
        int32_t version, deformBytes, deform;
        bool ok;
    };
    // Version 39 has a one-byte deform and version 38 a four-byte one, of which only the low byte
    // counts: 0x102 gives 2. In the last case the three left-over bytes of the deform are taken as
    // the start of the area.
    const Case cases[] = {{45, 1, 2, true},
                          {39, 1, 1, true},
                          {38, 4, 0x102, true},
                          {34, 4, 1, true},
                          {45, 4, 1, false}};  // a version-45 reader takes one byte: the rest misaligns
    for (const Case& c : cases) {
        const auto bytes = Record("plain", {1, 1, 6, 7}, c.deformBytes, c.deform);
        fileimage::CFileImageAnalyser in(bytes);
        auto loaded = Make<CCGSprite>();
        // A new sprite starts changed, so the flag is cleared to show that Load sets it.
        loaded->ClearChanged();
        // Load alone may succeed on a record it did not use up, so the reader must also be at its
        // end.
        const bool ok = loaded->Load(c.version, in, false) && in.IsEnd();
        EXPECT_EQ(ok, c.ok) << c.version << " " << c.deformBytes;
        if (!c.ok) continue;
        EXPECT_EQ(loaded->GetDeform(), c.deform & 0xFF);
        EXPECT_EQ(loaded->GetSurfaceArea(), common::CRect(1, 1, 6, 7));
        EXPECT_TRUE(loaded->IsChanged());
    }
    // Cut short anywhere: false.
    const auto whole = Record("plain", {1, 1, 6, 7}, 1, 0);
    // Every length from 0 to one byte short is tried, so a cut inside a field is covered as well
    // as one between fields.
    for (size_t n = 0; n < whole.size(); ++n) {
        fileimage::CFileImageAnalyser in(whole.data(), n);
        EXPECT_FALSE(Make<CCGSprite>()->Load(45, in, false)) << n;
    }
    // A CG the manager lacks refuses the record.
    const auto missing = Record("missing", {0, 0, 0, 0}, 1, 0);
    fileimage::CFileImageAnalyser in(missing);
    EXPECT_FALSE(Make<CCGSprite>()->Load(45, in, false));
}

TEST_F(CGSpriteTest, DetectionRecordRoundTrips) {
    auto s = Make<CCGDetectionSprite>();
    ASSERT_TRUE(s->SetCG("holed"));
    s->SetSurfaceArea(-1, 0, 10, 10);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(s->Save(out));
    // The record has no deform, and the negative x is written unchanged.
    EXPECT_EQ(out.GetData(), Record("holed", {-1, 0, 10, 10}, 0, 0));
    fileimage::CFileImageAnalyser in(out.GetData());
    auto loaded = Make<CCGDetectionSprite>();
    ASSERT_TRUE(loaded->Load(45, in, true));
    EXPECT_EQ(loaded->GetCGName(), "holed");
    EXPECT_EQ(loaded->GetSurfaceArea(), common::CRect(-1, 0, 10, 10));
    // A CG that cannot be loaded is not the record's fault.
    const auto missing = Record("missing", {0, 0, 1, 1}, 0, 0);
    fileimage::CFileImageAnalyser other(missing);
    // This is the opposite of the CG sprite, whose Load returns false for the same missing name.
    // Making the two alike would change which saved data can be read.
    EXPECT_TRUE(Make<CCGDetectionSprite>()->Load(45, other, false));
}

TEST_F(CGSpriteTest, TextureSuspensionFollowsTheLoad) {
    auto s = Make<CCGSprite>();
    const auto bytes = Record("plain", {0, 0, 0, 0}, 1, 0);
    fileimage::CFileImageAnalyser in(bytes);
    // The last argument asks for the texture to be suspended on loading. The bridge and the engine
    // sprite each keep that state, and both have to agree.
    ASSERT_TRUE(s->Load(45, in, true));
    EXPECT_TRUE(s->Bridge().IsTextureSuspended());
    EXPECT_EQ(s->Bridge().EngineSprite()->m_textureSuspended, 1);
    s->ResumeTexture();
    EXPECT_EQ(s->Bridge().EngineSprite()->m_textureSuspended, 0);
    s->SetTextureOption(1);
    EXPECT_EQ(s->Bridge().EngineSprite()->m_mipmap, 1);
}

TEST_F(CGSpriteTest, ActivityLinesAreExact) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->SetCG("plain", 1));
    s->SetSurfaceArea(2, 3, 10, 8);
    // Text already in the string must stay: WriteText appends.
    std::string text = "keep";
    ASSERT_TRUE(s->WriteText("*\t", text));
    EXPECT_EQ(text, "keep" + common::Cp932(
                                 "*\tＣＧ名 = \"plain\"\r\n*\t変形 = 1\r\n*\tサーフェイスエリア = [2, 3, 10, 8]\r\n"));
    // No CG was set, so the name is written as an empty quoted string instead of the line being
    // left out. The detection sprite has no deform line.
    auto d = Make<CCGDetectionSprite>();
    d->SetSurfaceArea(-1, 0, 10, 10);
    std::string detection;
    ASSERT_TRUE(d->WriteText("", detection));
    EXPECT_EQ(detection, common::Cp932("ＣＧ名 = \"\"\r\nサーフェイスエリア = [-1, 0, 10, 10]\r\n"));
}

TEST_F(CGSpriteTest, ActivityKeys) {
    auto s = Make<CCGSprite>();
    ASSERT_TRUE(s->LoadFromEX(45, Activity("cg"), false));
    EXPECT_EQ(s->GetCGName(), "plain");
    EXPECT_EQ(s->GetDeform(), 1);
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(2, 3, 10, 8));
    // The same sprite is used on purpose: a refused area leaves the one from the first load, so
    // that one is what must be found.
    ASSERT_TRUE(s->LoadFromEX(45, Activity("cgNegativeArea"), false));
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(2, 3, 10, 8));  // refused: the area stays
    // An entry without an area differs from one with a bad area: the missing key resets the area
    // to zeros, and the deform goes back to 0 too.
    ASSERT_TRUE(s->LoadFromEX(45, Activity("cgWithoutArea"), false));
    EXPECT_EQ(s->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
    EXPECT_EQ(s->GetDeform(), 0);
    auto d = Make<CCGDetectionSprite>();
    ASSERT_TRUE(d->LoadFromEX(45, Activity("detection"), false));
    EXPECT_EQ(d->GetCGName(), "plain");
    EXPECT_EQ(d->GetSurfaceArea(), common::CRect(-1, 0, 10, 10));
    // No reader at all: every key takes its default.
    ASSERT_TRUE(s->LoadFromEX(45, common::CEXTreeReader(), false));
    EXPECT_EQ(s->GetCGName(), "");
}

TEST_F(CGSpriteTest, KindFromActivityEntries) {
    const auto byName = Activity("partByName");
    const auto byNumber = Activity("partByNumber");
    const std::string type = common::Cp932(".パーツタイプ");
    struct Case {
        const common::CEXTreeReader* reader;
        const char* state;
        int32_t format, kind;
    };
    // Formats 4 and 5 find the kind by its type name, format 3 by a number. An unknown name gives
    // kPartsKindCount, one past the last kind, while an entry that is not there gives 0, so the
    // two failures can be told apart.
    const Case cases[] = {
        {&byName, "通常状態", 4, kKindCGDetection},
        {&byName, "オンカーソル状態", 5, kKindRectangleDetection},
        {&byName, "キーダウン状態", 4, kPartsKindCount},  // unknown name
        {&byNumber, "通常状態", 3, kKindCGDetection},     // 19 + 6
        {&byNumber, "オンカーソル状態", 3, 5},
        {&byNumber, "キーダウン状態", 3, kKindRectangleDetection},
        {&byNumber, "どこにもない", 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindFromActivityEntry(*c.reader, common::Cp932(c.state) + type, c.format), c.kind) << c.state;
    // A reader with nothing behind it counts as a missing entry and gives 0 as well.
    EXPECT_EQ(KindFromActivityEntry(common::CEXTreeReader(), "x", 4), 0);
}

TEST(PartsTypes, NamesAndEscaping) {
    // The valid numbers run from 0 to 28; a number beyond either end gives an empty name instead
    // of reading outside the table.
    EXPECT_EQ(GetPartsTypeNames().size(), 29u);
    EXPECT_EQ(GetPartsTypeName(0), common::Cp932("ボタン"));
    EXPECT_EQ(GetPartsTypeName(16), common::Cp932("低レベルパーツ"));
    EXPECT_EQ(GetPartsTypeName(25), common::Cp932("ＣＧ判定パーツ"));
    EXPECT_EQ(GetPartsTypeName(28), common::Cp932("ムービーパーツ"));
    EXPECT_EQ(GetPartsTypeName(29), "");
    EXPECT_EQ(GetPartsTypeName(-1), "");
    EXPECT_EQ(FindPartsKind(common::Cp932("矩形パーツ")), 23);
    // A failed search gives 29, the number of names, so callers must test for it before using the
    // result as a kind.
    EXPECT_EQ(FindPartsKind("x"), 29);
    struct Case {
        std::string in, out;
    };
    // Backslashes are doubled so that a typed backslash followed by n is not read back as a line
    // break. The check must go by characters, not bytes: in code page 932 a second byte can equal
    // a backslash, and doubling it would break the character.
    const Case cases[] = {
        {"a\\b", "a\\\\b"},
        {"line\nnext", "line\\nnext"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\\n", "\\\\n"},
        {"cr\r\n", "cr\\n"},                         // CR dropped, so the text reads back (docs/formats.md)
        {common::Cp932("表"), common::Cp932("表")},  // its second byte is a backslash
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeTextValue(c.in), c.out) << c.in;
    std::string out;
    const std::string prefix = "*\t";
    CTextLineWriter w(prefix, out);
    w.WriteLine("a");
    // An empty line still gets the prefix and the CR LF ending.
    w.WriteLine("");
    EXPECT_EQ(out, "*\ta\r\n*\t\r\n");
}

}  // namespace
