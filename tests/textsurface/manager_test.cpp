// The text-surface manager: the style record, the cache with its byte bound, glyph-pack scaling,
// the engine start, and requests from two threads at once.
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/guids.h"
#include "foundation/thread/jobthread.h"
#include "foundation/thread/workerthread.h"
#include "platform/console.h"
#include "tests/textsurface/textfixture.h"

namespace {

using textsurface::CTextSurfaceProperty;
using texttest::Style;

// ---- The style record ------------------------------------------------------------------------

TEST(TextSurfacePropertyTest, LineHeights) {
    // The larger of weight and edge, rounded up and held to at most the size, is added on both
    // sides, and the result is even: 17 with weight 1.2 is 17 + 2 * 2 = 21, giving 22, and 17 with
    // edge 40 is 17 + 2 * 17 = 51, giving 52. Negative and NaN values add nothing, and INT32_MAX
    // must not overflow on the way to an even number.
    const struct {
        int32_t size;
        float weight, edge;
        int32_t height;
    } cases[] = {
        {17, 1.2f, 0, 22},
        {16, 0, 0, 16},
        {16, 0, 2.5f, 22},
        {16, 3, 1, 22},
        {4, 10, 0, 12},
        {17, 0, 40, 52},
        {16, -3, 0, 16},
        {16, std::numeric_limits<float>::quiet_NaN(), 0, 16},
        {INT32_MAX, 0, 0, INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Style(0, c.size, c.weight, c.edge).GetTextHeight(), c.height) << c.size << " " << c.weight;
}

TEST(TextSurfacePropertyTest, ConstructFromValuesClampsColours) {
    CTextSurfaceProperty p;
    // The arguments run font type, size, text colour, weight, edge, edge colour. There is no alpha
    // among them, so both alphas are expected to be 255.
    p.ConstructFromValues(3, 20, -5, 300, 128, 1.5f, 2.5f, 256, -1, 7);
    EXPECT_EQ(p.fontType, 3);
    EXPECT_EQ(p.size, 20);
    EXPECT_EQ((std::vector<int32_t>{p.colour.r, p.colour.g, p.colour.b, p.colour.a}),
              (std::vector<int32_t>{0, 255, 128, 255}));
    EXPECT_EQ((std::vector<int32_t>{p.edgeColour.r, p.edgeColour.g, p.edgeColour.b, p.edgeColour.a}),
              (std::vector<int32_t>{255, 0, 7, 255}));
    EXPECT_EQ(p.weight, 1.5f);
    EXPECT_EQ(p.edge, 2.5f);
}

TEST(TextSurfacePropertyTest, DefaultsAndFontNames) {
    const CTextSurfaceProperty p;
    EXPECT_EQ(p.fontType, 0);
    EXPECT_EQ(p.size, 16);
    EXPECT_EQ(p.colour.a, 255);
    EXPECT_EQ(p.edgeColour.r, 0);
    // Types 0 to 3 pick gothic or mincho, with '@' for the vertical faces. Every other type below
    // 256, negative ones included, falls back to gothic, and from 256 on the name is that of the
    // pack fonts. The names come back in cp932, so the literals are converted before they are
    // compared.
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {{0, "ＭＳ ゴシック"},   {1, "ＭＳ 明朝"},      {2, "@ＭＳ ゴシック"},
                 {3, "@ＭＳ 明朝"},      {4, "ＭＳ ゴシック"},  {-1, "ＭＳ ゴシック"},
                 {255, "ＭＳ ゴシック"}, {256, "外部フォント"}, {9999, "外部フォント"}};
    for (const auto& c : cases) EXPECT_EQ(Style(c.type, 16).GetFontName(), common::Cp932(c.name)) << c.type;
}

TEST(TextSurfacePropertyTest, OrderAndEquality) {
    const CTextSurfaceProperty base = Style(0, 16, 1, 0);
    CTextSurfaceProperty other = base;
    EXPECT_EQ(base, other);
    other.colour.b = 254;
    EXPECT_LT(other, base);  // colour compares before weight
    other = base;
    other.edgeColour.r = 1;
    EXPECT_LT(base, other);
    // A NaN weight is the style of weight 0, so the cache keeps a strict order.
    EXPECT_EQ(Style(0, 16, std::numeric_limits<float>::quiet_NaN()), Style(0, 16, 0));
    EXPECT_LT(Style(0, 16, std::numeric_limits<float>::quiet_NaN()), Style(0, 16, 0.5f));
    // Size outranks weight here, and font type outranks size in the next check, however large the
    // later field is.
    EXPECT_LT(Style(0, 15, 9), Style(0, 16, 0));
    EXPECT_LT(Style(0, 99), Style(1, 1));
}

// ---- The manager -----------------------------------------------------------------------------

class ManagerTest : public texttest::TextSurfaceTest {
protected:
    // The manager goes first, while the fixture's services still stand. Some tests have destroyed
    // it already by this point, so a second destroy must do no harm.
    void TearDown() override {
        textsurface::DestroyTextSurfaceManager();
        TextSurfaceTest::TearDown();
    }
    // Create and Init are separate steps: between them the manager exists but has no services to
    // render with. An ASSERT that fails here leaves only Start(), not the test that called it.
    void Start() {
        ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
        ASSERT_TRUE(textsurface::InitTextSurfaceManager());
    }
    // Dereferences the global manager, so it may be used only between Create and Destroy.
    static textsurface::CTextSurfaceManager& Manager() { return *textsurface::GetTextSurfaceManager(); }
    // Goes through the free function rather than Manager(), so it can also be called when no
    // manager exists; the result is then null.
    static common::CInterfacePtr<ISurface> Get(const std::string& text, const CTextSurfaceProperty& p) {
        return textsurface::GetTextSurface(text, p);
    }
};

TEST_F(ManagerTest, SameCharacterAndStyleShareOneSurface) {
    Start();
    const CTextSurfaceProperty p = Style(0, 24, 1);
    common::CInterfacePtr<ISurface> first = Get("A", p);
    common::CInterfacePtr<ISurface> second = Get("A", p);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(Manager().GetEntryCount(), 1u);
    // A half-width cell at size 24 is 12 x 24; weight 1 adds a pixel on each side, giving 14 x 26
    // at 4 bytes a pixel.
    EXPECT_EQ(Manager().GetTotalBytes(), 14 * 26 * 4);

    // These two styles differ by a single step of blue, which must be enough to keep them apart.
    CTextSurfaceProperty red = Style(0, 24, 1);
    red.colour = {255, 0, 0, 255};
    CTextSurfaceProperty almost = red;
    almost.colour.b = 1;
    EXPECT_NE(Get("A", red).Get(), Get("A", almost).Get());
    EXPECT_EQ(Manager().GetEntryCount(), 3u);
    EXPECT_NE(Get("B", p).Get(), first.Get());
    EXPECT_EQ(Manager().GetEntryCount(), 4u);

    // Styles the order holds equal are one entry: a NaN or negative-zero weight or edge is 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const common::CInterfacePtr<ISurface> plain = Get("A", Style(0, 24, 0, 0));
    // The surface in plain stays held through the loop, so its address cannot be reused and equal
    // pointers really mean one shared surface. The entry count below confirms that none of the
    // five spellings added an entry.
    for (const auto& [weight, edge] : {std::pair{nan, 0.0f}, {-0.0f, 0.0f}, {0.0f, nan}, {0.0f, -0.0f}, {nan, -0.0f}})
        EXPECT_EQ(Get("A", Style(0, 24, weight, edge)).Get(), plain.Get()) << weight << " " << edge;
    EXPECT_EQ(Manager().GetEntryCount(), 5u);
}

// At exactly 16 MiB the next request drops the least recently used surfaces until the cache holds
// less than 8 MiB; a holder's surface stays valid.
TEST_F(ManagerTest, EvictsLeastRecentlyUsedAtTheLimit) {
    Start();
    const CTextSurfaceProperty p = Style(0, 256);  // a double-byte cell: 256 x 256 x 4 bytes
    const int64_t bytes = 256 * 256 * 4;
    // Trail bytes run from 0x9F to 0xDF for i up to 64, all valid after the lead byte 0x88, so
    // each i is a different double-byte character.
    const auto text = [](int i) { return std::string{'\x88', static_cast<char>(0x9F + i)}; };
    common::CInterfacePtr<ISurface> held;
    std::vector<uint8_t> heldAlphas;
    for (int i = 0; i < 63; ++i) {
        common::CInterfacePtr<ISurface> s = Get(text(i), p);
        ASSERT_TRUE(s.IsValid());
        ASSERT_EQ(s->GetWidth(), 256);
        // Entry 1 will be the oldest once entry 0 is asked for again, so it is the first to be
        // evicted. Its pixels are copied now to compare with later.
        if (i == 1) held = s, heldAlphas = texttest::Alphas(s);
    }
    // A hit moves entry 0 behind entry 62. From oldest to newest the order becomes 1, 2, ..., 62,
    // 0, and then 63.
    Get(text(0), p);  // now the most recent but one
    Get(text(63), p);
    // 64 surfaces of 262144 bytes are exactly 16 MiB. Reaching the limit evicts nothing by itself;
    // that waits for the next request.
    ASSERT_EQ(Manager().GetTotalBytes(), textsurface::kCacheLimitBytes);
    ASSERT_EQ(Manager().GetEntryCount(), 64u);

    Get(text(64), p);
    // Entries 1..33 went (31 left hold 8126464 bytes), then the new one came in.
    EXPECT_EQ(Manager().GetEntryCount(), 32u);
    EXPECT_EQ(Manager().GetTotalBytes(), 32 * bytes);
    for (int i = 0; i <= 64; ++i) EXPECT_EQ(Manager().IsCached(text(i), p), i == 0 || i >= 34) << i;
    EXPECT_EQ(texttest::Alphas(held), heldAlphas);  // the holder's reference keeps it whole
    // The old surface is still held, so its address cannot come back for a new one: a different
    // pointer shows that the character was rendered again. This request adds an entry, so it has
    // to follow the counts above.
    EXPECT_NE(Get(text(1), p).Get(), held.Get());
}

// Pack heights 64 and 96: size 20 is drawn at 24 (key 96) and scaled by 80 / 96.
TEST_F(ManagerTest, PackFontsAreDrawnAtAStoredHeightAndScaled) {
    fnlpack::SFont font;
    // Keys are in samples, four to a pixel: 64 serves size 16 and 96 serves size 24. The box is
    // half as wide as its key, so it is 8 and 12 pixels wide at those sizes.
    for (int32_t key : {64, 96}) {
        fnlpack::SHeight h;
        h.key = key;
        h.glyphs = {fnlpack::BoxGlyph(0x41, key / 2, key, key / 8)};
        font.heights.push_back(h);
    }
    WritePack("gameFont.fnl", {font});
    Start();
    common::CInterfacePtr<ISurface> atKey = Get("A", Style(256, 24));
    ASSERT_TRUE(atKey.IsValid());
    ASSERT_EQ(atKey->GetWidth(), 12);
    // Size 20 asks for 80 samples and finds key 96. The surface drawn there is 12 x 24, and 80 /
    // 96 of that is 10 x 20.
    common::CInterfacePtr<ISurface> scaled = Get("A", Style(256, 20));
    ASSERT_TRUE(scaled.IsValid());
    EXPECT_EQ(scaled->GetWidth(), 10);
    EXPECT_EQ(scaled->GetHeight(), 20);
    common::CInterfacePtr<ISurface> expected(Factory()->CreateSurface(10, 20, 32));
    Graph()->CopyStretchBilinear(expected.Get(), 0, 0, 10, 20, atKey.Get(), 0, 0, 12, 24);
    EXPECT_EQ(texttest::Alphas(scaled), texttest::Alphas(expected));
    // Without this check two blank surfaces would pass the comparison above.
    EXPECT_GT(texttest::MaxAlpha(scaled), 0);
    // Size 16 is stored (key 64): no scaling.
    EXPECT_EQ(Get("A", Style(256, 16))->GetWidth(), 8);
}

// A glyph-pack font type with nothing to draw with takes its place but shows nothing: the first
// text in it says why, once per font type.
TEST_F(ManagerTest, AFontTypeWithoutGlyphsIsNamedOnce) {
    // Each run has its own manager, so what was already reported starts afresh. Both font types
    // are asked for twice, with different texts, to show that the second request stays silent. The
    // capture is taken off before trace goes out of scope.
    const auto traced = [this](bool withPack) {
        if (withPack) WritePack("gameFont.fnl", fnlpack::DemoFonts());
        Start();
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        for (const char* text : {"A", "B"}) {
            Get(text, Style(300, 24));
            Get(text, Style(256, 24));
        }
        platform::SetDebuggerCapture(nullptr);
        textsurface::DestroyTextSurfaceManager();
        return trace;
    };
    // The run without a pack must come first, since the file written by the other run stays in the
    // test's folder.
    const std::string none = traced(false);
    const std::string line =
        "text: font type 300 draws nothing: the glyph pack gameFont.fnl is missing or cannot be read\n";
    EXPECT_NE(none.find(line), std::string::npos) << none;
    // The search resumes just after the first message, so any further mention of type 300 fails
    // the test.
    EXPECT_EQ(none.find("font type 300", none.find(line) + line.size()), std::string::npos) << none;
    EXPECT_NE(none.find("text: font type 256 draws nothing"), std::string::npos) << none;

    const std::string pack = traced(true);
    // The expected text stops inside the last font number, which leaves its final digit open.
    EXPECT_NE(pack.find("text: font type 300 draws nothing: the glyph pack gameFont.fnl holds fonts 256 to 25"),
              std::string::npos)
        << pack;
    EXPECT_EQ(pack.find("font type 256"), std::string::npos) << pack;
}

TEST_F(ManagerTest, FailedRenderIsNotCached) {
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());  // no services yet
    EXPECT_TRUE(Get("A", Style(0, 24)).IsNull());
    EXPECT_EQ(Manager().GetEntryCount(), 0u);
    ASSERT_TRUE(textsurface::InitTextSurfaceManager());
    EXPECT_TRUE(Get("A", Style(0, 24)).IsValid());
    // 2500 x 5000 pixels would need 10000 x 20000 samples, far past the 2^24 a sample plane
    // accepts. The count below stays at the one good surface.
    EXPECT_TRUE(Get("A", Style(0, 5000)).IsNull());
    EXPECT_EQ(Manager().GetEntryCount(), 1u);
}

TEST_F(ManagerTest, EngineStartNeedsItsServices) {
    EXPECT_FALSE(textsurface::InitTextSurfaceManager());  // no manager
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    // The manager exists now, so the withheld interface alone makes the start fail.
    m_host->Withhold(iid::IVormidIni2);
    EXPECT_FALSE(textsurface::InitTextSurfaceManager());
}

TEST_F(ManagerTest, EngineStartNeedsTheSurfaceOperations) {
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    graph::ReleaseGraphImplement();
    EXPECT_FALSE(textsurface::InitTextSurfaceManager());
    // The surface operations are put back before the factory is released, so that each failure has
    // a single cause.
    graph::CreateGraphImplement();
    surfacefactory::ReleaseSurfaceFactory();
    EXPECT_FALSE(textsurface::InitTextSurfaceManager());
}

// The glyph pack is named after the script: game.okb -> gameFont.fnl.
TEST_F(ManagerTest, GlyphPackIsNamedAfterTheScript) {
    WritePack("gameFont.fnl", fnlpack::DemoFonts());
    Start();
    int32_t width = 0;
    // The true result is what proves that the pack was found: with no usable glyph the call
    // returns false but still gives the advance, which is also 8 at size 16.
    EXPECT_TRUE(textsurface::MeasureTextWidth(Style(256, 16), "A", &width));
    EXPECT_EQ(width, 8);
    EXPECT_TRUE(textsurface::CreateDashSurface(32, 32, Style(0, 16)).IsValid());
    // A new manager starts empty.
    Get("A", Style(0, 16));
    // Creating over an existing manager replaces it, and the surface cached just above goes with
    // the old one.
    ASSERT_TRUE(textsurface::CreateTextSurfaceManager());
    EXPECT_EQ(Manager().GetEntryCount(), 0u);
    // With no manager the free functions must still be callable, and report null or false.
    textsurface::DestroyTextSurfaceManager();
    EXPECT_TRUE(Get("A", Style(0, 16)).IsNull());
    EXPECT_FALSE(textsurface::MeasureTextWidth(Style(0, 16), "A", &width));
    EXPECT_TRUE(textsurface::CreateDashSurface(32, 32, Style(0, 16)).IsNull());
}

// The main thread and the job thread render, measure and draw dashes at once.
TEST_F(ManagerTest, MainAndJobThreadsAskAtOnce) {
    WritePack("gameFont.fnl", fnlpack::DemoFonts());
    Start();
    // Failures are counted rather than asserted, so the job thread only returns a number and the
    // main thread does the checking.
    const auto work = [](int salt) {
        int failures = 0;
        for (int i = 0; i < 150; ++i) {
            // Characters repeat every 90 steps and styles every 60. Within 150 steps no pair
            // repeats, and with salts 0 and 45 the threads never ask for the same pair, so all 300
            // surface requests have to be rendered. Changing a salt or a period can turn some into
            // cache hits.
            const std::string text{'\x88', static_cast<char>(0x9F + (i + salt) % 90)};
            const int32_t type = i % 3 == 0 ? 256 : i % 4;
            const CTextSurfaceProperty p =
                Style(type, 12 + i % 20, static_cast<float>(i % 3), static_cast<float>(i % 4));
            if (textsurface::GetTextSurface(text, p).IsNull()) ++failures;
            int32_t width = 0;
            textsurface::MeasureTextWidth(p, i % 2 ? "A" : text, &width);
            if (width <= 0) ++failures;
            // Weight stays at most 2 and edge at most 3, so even the smallest dash, 16 x 16, keeps
            // room for its bar inside the margin.
            if (textsurface::CreateDashSurface(16 + i % 40, 16 + i % 7, p).IsNull()) ++failures;
        }
        return failures;
    };
    // Starts at -1, so a job that never ran fails the final check instead of passing as 0
    // failures.
    std::atomic<int> jobFailures{-1};
    thread::CJobThread job;
    ASSERT_TRUE(job.Start());
    // The job refers to locals of this test, so it has to be finished before they go. It is queued
    // before the main thread starts its own round, so that the two can overlap.
    job.Push(new thread::CWorkerThread([&] { jobFailures = work(45); }));
    const int mainFailures = work(0);
    ASSERT_TRUE(job.WaitIdle());
    job.Stop();
    EXPECT_EQ(mainFailures, 0);
    EXPECT_EQ(jobFailures.load(), 0);
}

}  // namespace
