// Containers found in the archive, built through the manager's own lookup of their bases.
#include <gtest/gtest.h>

#include "tests/cgmanager/managerfixture.h"
#include "tools/cgcontainer/cgcontainer.h"

namespace {

using cgtest::At;
using cgtest::CGManagerTest;
using cgtest::Picture;
using cgtest::QNT;

std::vector<uint8_t> DCF(int32_t w, int32_t h, const std::string& base, std::vector<uint8_t> mask,
                         const cgpack::Image& diff) {
    cgcontainer::SDCFParts parts;
    parts.width = w, parts.height = h, parts.baseName = base, parts.mask = std::move(mask);
    parts.image = QNT(diff);
    return cgcontainer::BuildDCF(parts);
}

std::vector<uint8_t> PCF(int32_t w, int32_t h, cgcontainer::SMargins m, const cgpack::Image& cropped) {
    cgcontainer::SPCFParts parts;
    parts.width = w, parts.height = h, parts.name = "cropped";
    parts.left = m.left, parts.top = m.top, parts.right = m.right, parts.bottom = m.bottom;
    parts.image = QNT(cropped);
    return cgcontainer::BuildPCF(parts);
}

std::vector<uint8_t> CCR(const std::string& base, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx = 100,
                         int32_t sy = 100) {
    cgcontainer::SCCRParts parts;
    parts.x = x, parts.y = y, parts.width = w, parts.height = h, parts.scaleX = sx, parts.scaleY = sy;
    parts.baseName = base;
    return cgcontainer::BuildCCR(parts);
}

TEST_F(CGManagerTest, DifferenceCGTakesMarkedBlocksFromItsBase) {
    const cgpack::Image base = Picture(100, 40, 1), diff = Picture(100, 40, 2);
    std::vector<uint8_t> mask(12, 0);
    mask[0] = mask[5] = mask[8] = 1;  // blocks (0, 0), (5, 0), (2, 1)
    AddEntry("bg\\base.qnt", QNT(base));
    AddEntry("ev\\ev01.dcf", DCF(100, 40, "bg\\base", mask, diff));
    ASSERT_TRUE(Init(false));

    auto s = Manager().LoadCG("ev\\ev01");
    ASSERT_TRUE(s.IsValid());
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const int32_t bx = x / 16, by = y / 16;
            const bool marked = x < 96 && y < 32 && mask[by * 6 + bx];
            ASSERT_EQ(At(s.Get(), x, y), At(marked ? base : diff, x, y)) << x << "," << y;
        }
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Manager().GetCGSize("ev\\ev01", &w, &h));
    EXPECT_EQ(w * 1000 + h, 100040);
    auto info = Manager().GetCGInfo("ev\\ev01");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetKind(), cgmanager::kCGKindDCF);
    EXPECT_EQ(std::string(info->GetBaseName()), "bg\\base");
    EXPECT_EQ(Manager().GetCache()->GetNames(), (std::list<std::string>{"ev\\ev01", "bg\\base"}));
}

// Each level of a chain takes its marked blocks from the level below as that level shows, the
// base picture at the bottom; the levels between are cached as they are built.
TEST_F(CGManagerTest, ChainsOfDifferencesComposeLevelByLevel) {
    constexpr int32_t kLevels = 4;
    std::vector<cgpack::Image> pictures;
    std::vector<std::vector<uint8_t>> masks;
    AddEntry("base", QNT(Picture(100, 40, 1)));
    pictures.push_back(Picture(100, 40, 1));
    masks.push_back({});
    for (int32_t level = 1; level <= kLevels; ++level) {
        std::vector<uint8_t> mask(12);
        for (size_t b = 0; b < mask.size(); ++b) mask[b] = static_cast<uint8_t>((b + level) % 3 != 0);
        pictures.push_back(Picture(100, 40, 1 + level));
        masks.push_back(mask);
        AddEntry("d" + std::to_string(level),
                 DCF(100, 40, level == 1 ? "base" : "d" + std::to_string(level - 1), mask, pictures.back()));
    }
    ASSERT_TRUE(Init(false));

    auto s = Manager().LoadCG("d" + std::to_string(kLevels));
    ASSERT_TRUE(s.IsValid());
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            // Down the levels while the block is marked: the first unmarked one shows its own.
            int32_t level = kLevels;
            while (level > 0 && x < 96 && y < 32 && masks[static_cast<size_t>(level)][(y / 16) * 6 + x / 16]) --level;
            ASSERT_EQ(At(s.Get(), x, y), At(pictures[static_cast<size_t>(level)], x, y)) << x << "," << y;
        }
    EXPECT_EQ(Manager().GetCache()->GetNames(), (std::list<std::string>{"d4", "d3", "d2", "d1", "base"}));
}

// Margins that leave nothing of the picture are refused, also where their sum passes the int32
// range (it used to wrap to a width inside the picture and copy from far outside it).
TEST(CGContainerTool, PCFMarginsLeavingNothingAreRefused) {
    const cgpack::Image picture = Picture(16, 16, 3);
    const cgcontainer::SMargins cases[] = {
        {8, 0, 8, 0},
        {0, 16, 0, 0},
        {INT32_MAX, 0, INT32_MAX, 0},
        {0, INT32_MAX, 0, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const auto& m : cases) {
        std::vector<uint8_t> pcf;
        EXPECT_FALSE(cgcontainer::MakePCF(picture, m, "cut", pcf)) << m.left << " " << m.top;
        EXPECT_TRUE(pcf.empty());
    }
    std::vector<uint8_t> pcf;
    EXPECT_TRUE(cgcontainer::MakePCF(picture, {7, 0, 8, 15}, "cut", pcf));
}

TEST_F(CGManagerTest, ToolMadeContainersShowThePictureTheyWereMadeFrom) {
    // A picture that shares most blocks with its base, and a picture with a transparent border.
    const cgpack::Image base = Picture(80, 48, 1);
    cgpack::Image picture = base;
    for (int32_t y = 20; y < 30; ++y)
        for (int32_t x = 33; x < 50; ++x) picture.Pixel(x, y)[1] ^= 0x5A;
    std::vector<uint8_t> dcf;
    ASSERT_TRUE(cgcontainer::MakeDCF(picture, base, {}, "base", dcf));
    AddEntry("base", QNT(base));
    AddEntry("face", dcf);

    cgpack::Image sprite(60, 40, true, true);
    const cgpack::Image inner = Picture(25, 12, 9);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 25; ++x) std::memcpy(sprite.Pixel(20 + x, 7 + y), inner.Pixel(x, y), 4);
    for (int32_t x = 0; x < 25; ++x) sprite.Pixel(20 + x, 7)[3] = 255;  // no transparent rows inside
    std::vector<uint8_t> pcf;
    ASSERT_TRUE(cgcontainer::MakePCF(sprite, cgcontainer::TransparentMargins(sprite), "sprite", pcf));
    AddEntry("sprite", pcf);
    ASSERT_TRUE(Init(false));

    EXPECT_TRUE(cgtest::SameAs(Manager().LoadCG("face").Get(), picture));
    auto info = Manager().GetCGInfo("sprite");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetMarginLeft(), 20);
    EXPECT_EQ(info->GetMarginTop(), 7);
    EXPECT_EQ(info->GetMarginRight(), 15);
    EXPECT_EQ(info->GetMarginBottom(), 21);
    auto cropped = Manager().LoadCG("sprite");
    ASSERT_TRUE(cropped.IsValid());
    EXPECT_EQ(cropped->GetWidth() * 100 + cropped->GetHeight(), 2512);
    EXPECT_EQ(At(cropped.Get(), 3, 4), At(sprite, 23, 11));
}

// Whether a trace line holds the text.
bool Traced(cgtest::CTraceSink* sink, const std::string& text) {
    for (const std::string& line : sink->Lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(CGManagerTest, DifferenceOverACroppedBaseAndMismatchedBases) {
    auto* sink = new cgtest::CTraceSink();
    outputlog::SetOutputLog(sink);
    sink->Release();
    const cgpack::Image stored = Picture(54, 32, 3), diff = Picture(64, 32, 4);
    AddEntry("pbase", PCF(64, 32, {10, 0, 0, 0}, stored));
    AddEntry("onpcf", DCF(64, 32, "pbase", std::vector<uint8_t>(8, 1), diff));
    AddEntry("small", QNT(Picture(64, 16, 5)));
    AddEntry("onsmall", DCF(64, 32, "small", std::vector<uint8_t>(8, 1), diff));
    AddEntry("nobase", DCF(64, 32, "missing", std::vector<uint8_t>(8, 1), diff));
    AddEntry("colour", QNT(Picture(64, 32, 5, true, false)));
    AddEntry("oncolour", DCF(64, 32, "colour", std::vector<uint8_t>(8, 1), diff));
    ASSERT_TRUE(Init(false));

    auto s = Manager().LoadCG("onpcf");
    ASSERT_TRUE(s.IsValid());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(At(s.Get(), x, y), x < 10 ? At(diff, x, y) : At(stored, x - 10, y)) << x << "," << y;

    for (const char* name : {"onsmall", "nobase", "oncolour"}) {
        EXPECT_TRUE(Manager().LoadCG(name).IsNull()) << name;
        EXPECT_TRUE(Manager().Exists(name)) << name;
    }
    // Each says why, with what it compared: a base replaced by one of another size names both.
    EXPECT_TRUE(Traced(sink,
                       "cg: onsmall cannot be shown: a difference CG on \"small\": its base is 64 x 16 px and "
                       "its picture 64 x 32 px"));
    EXPECT_TRUE(Traced(sink,
                       "cg: nobase cannot be shown: a difference CG whose base \"missing\" is not in the "
                       "archive"));
    EXPECT_TRUE(Traced(sink,
                       "cg: oncolour cannot be shown: a difference CG on \"colour\": its base has colour only "
                       "and its picture colour and alpha"));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Manager().GetCGSize("pbase", &w, &h));  // the canvas, not the stored picture
    EXPECT_EQ(w * 100 + h, 6432);
    EXPECT_EQ(Manager().LoadCG("pbase")->GetWidth(), 54);
}

// A JPEG of the archive has no size without decoding it (GetCGSize answers false, as games may
// rely on); a difference or a cut on it takes its size from the decoded base.
TEST_F(CGManagerTest, ContainersOnAJPEGBaseLoad) {
    std::vector<uint8_t> photo;
    ASSERT_TRUE(cgpack::EncodeJPEG(Picture(64, 32, 7, true, false), photo));
    std::vector<uint8_t> mask(8, 1);
    mask[3] = 0;
    const cgpack::Image diff = cgtest::AsDecoded(Picture(64, 32, 8, true, false));
    AddEntry("photo", photo);
    AddEntry("onphoto", DCF(64, 32, "photo", mask, diff));
    AddEntry("cutphoto", CCR("photo", 8, 4, 20, 10));
    ASSERT_TRUE(Init(false));

    int32_t w = 0, h = 0;
    EXPECT_FALSE(Manager().GetCGSize("photo", &w, &h));
    auto base = Manager().LoadCG("photo");
    ASSERT_TRUE(base.IsValid());
    auto d = Manager().LoadCG("onphoto");
    ASSERT_TRUE(d.IsValid());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(At(d.Get(), x, y), x / 16 == 3 && y < 16 ? At(diff, x, y) : At(base.Get(), x, y))
                << x << "," << y;
    auto cut = Manager().LoadCG("cutphoto");
    ASSERT_TRUE(cut.IsValid());
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(At(cut.Get(), x, y), At(base.Get(), x + 8, y + 4));
}

TEST_F(CGManagerTest, CutCGReportsItsScaledSizeAndHoldsTheCut) {
    const cgpack::Image big = Picture(256, 128, 6);
    AddEntry("big", QNT(big));
    AddEntry("cut", CCR("big", 16, 8, 200, 100, 50, 50));
    AddEntry("tall", CCR("big", 16, 8, 200, 100, 100, 50));
    ASSERT_TRUE(Init(false));

    int32_t w = 0, h = 0;
    ASSERT_TRUE(Manager().GetCGSize("cut", &w, &h));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    auto s = Manager().LoadCG("cut");
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s->GetWidth() * 1000 + s->GetHeight(), 200100);  // the scale is not applied
    EXPECT_TRUE(s->HasColour() && s->HasAlpha());
    for (int32_t y = 0; y < 100; y += 7)
        for (int32_t x = 0; x < 200; x += 3) ASSERT_EQ(At(s.Get(), x, y), At(big, x + 16, y + 8));
    ASSERT_TRUE(Manager().GetCGSize("tall", &w, &h));
    EXPECT_EQ(h, 50);
    auto info = Manager().GetCGInfo("tall");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetScaleY(), 50);
    EXPECT_EQ(info->GetHeight(), 100);
}

// A cut's few stored bytes size its surface: one wider than any picture, or larger than a
// decoded picture may be, is refused as the decoders refuse such a header. Its information
// still answers.
TEST_F(CGManagerTest, CutsPastThePictureBoundAreRefused) {
    AddEntry("base", QNT(Picture(20, 20, 5)));
    AddEntry("wide", CCR("base", 0, 0, 20000, 10));
    AddEntry("large", CCR("base", 0, 0, 8192, 8192));
    AddEntry("fits", CCR("base", 0, 0, 16384, 16));
    ASSERT_TRUE(Init(false));
    EXPECT_TRUE(Manager().LoadCG("wide").IsNull());
    EXPECT_TRUE(Manager().LoadCG("large").IsNull());
    EXPECT_TRUE(Manager().LoadCG("fits").IsValid());
    auto info = Manager().GetCGInfo("large");
    ASSERT_TRUE(info.IsValid());
    EXPECT_EQ(info->GetWidth(), 8192);
}

TEST_F(CGManagerTest, CutFromACroppedBaseLeavesUncoveredPixelsClear) {
    const cgpack::Image stored = Picture(54, 32, 3);
    AddEntry("pbase", PCF(64, 32, {10, 0, 0, 0}, stored));
    AddEntry("cut", CCR("pbase", -5, 0, 30, 30));
    AddEntry("colour", QNT(Picture(20, 20, 5, true, false)));
    AddEntry("alpha", QNT(Picture(20, 20, 5, false, true)));
    AddEntry("cutcolour", CCR("colour", 0, 0, 8, 8));
    AddEntry("cutalpha", CCR("alpha", 0, 0, 8, 8));
    ASSERT_TRUE(Init(false));

    auto s = Manager().LoadCG("cut");
    ASSERT_TRUE(s.IsValid());
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(At(s.Get(), x, y), x < 15 ? 0u : At(stored, x - 15, y)) << x << "," << y;

    auto colour = Manager().LoadCG("cutcolour");
    auto alpha = Manager().LoadCG("cutalpha");
    ASSERT_TRUE(colour.IsValid() && alpha.IsValid());
    EXPECT_TRUE(colour->HasColour() && !colour->HasAlpha());
    EXPECT_TRUE(!alpha->HasColour() && alpha->HasAlpha());
}

TEST_F(CGManagerTest, ContainersThatComeBackToThemselvesFail) {
    const cgpack::Image diff = Picture(32, 16, 2);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries = {
        {"self", DCF(32, 16, "self", {1, 1}, diff)},
        {"spelt", CCR("SPELT.png", 0, 0, 4, 4)},  // the archive finds itself under another spelling
        {"loopa", CCR("loopb", 0, 0, 4, 4)},
        {"loopb", DCF(32, 16, "loopc", {1, 1}, diff)},
        {"loopc", CCR("loopa", 0, 0, 32, 16)},
        {"base", QNT(Picture(32, 16, 1))},
        {"chain3", CCR("chain2", 0, 0, 4, 4)},
        {"chain2", CCR("chain1", 0, 0, 8, 8)},
        {"chain1", DCF(32, 16, "base", {1, 0}, diff)},
    };
    // A chain longer than the builder allows.
    for (int i = 0; i <= cgmanager::kMaxContainerDepth; ++i)
        entries.push_back({"deep" + std::to_string(i), CCR("deep" + std::to_string(i + 1), 0, 0, 4, 4)});
    entries.push_back({"deep" + std::to_string(cgmanager::kMaxContainerDepth + 1), QNT(Picture(8, 8, 1))});
    for (auto& [name, bytes] : entries) AddEntry(name, bytes);
    ASSERT_TRUE(Init(false));

    for (const char* name : {"self", "spelt", "loopa", "loopb", "loopc", "deep0"})
        EXPECT_TRUE(Manager().LoadCG(name).IsNull()) << name;
    auto nested = Manager().LoadCG("chain3");  // containers of containers are fine
    ASSERT_TRUE(nested.IsValid());
    EXPECT_EQ(At(nested.Get(), 1, 1), At(Picture(32, 16, 1), 1, 1));
    EXPECT_TRUE(Manager().LoadCG("deep1").IsValid());  // just inside the limit
}

}  // namespace
