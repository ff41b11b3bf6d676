// Loop CG sprites: loading the frames of a name pattern, stepping through them with time, the
// surface area, a load that fails part-way, the record, the activity text and keys.
#include "partsengine/sprites/loopcg.h"

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/activitytext.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

class LoopCGTest : public partstest::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // Frame n is 100 x 80 with blue = n, so a frame's pixels tell which CG it shows.
        for (int32_t n = 0; n < 3; ++n)
            AddCG("anim" + std::to_string(n), partstest::Picture(100, 80, static_cast<uint8_t>(n)));
        StartCGManager();
        m_loop.Attach(new CLoopCGSprite());
    }
    // The CG the frame shows (its blue), -1 for none.
    int32_t Shows(int32_t frame) const {
        CSpriteSurface* f = m_loop->Frame(frame);
        if (!f || !f->GetEngineSurface().IsValid()) return -1;
        return f->GetEngineSurface()->GetPixelAddress(0, 0)[2];
    }

    common::CInterfacePtr<CLoopCGSprite> m_loop;
};

TEST_F(LoopCGTest, FramesStepWithTime) {
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 100));
    ASSERT_EQ(m_loop->GetLoadedFrameCount(), 3);
    EXPECT_EQ(Shows(2), 2);
    struct Step {
        int32_t advance, frame, remainder;
    };
    // The first advance after a load is swallowed; 250 ms then steps two frames; 60 more wrap.
    const Step steps[] = {{16, 0, 0}, {250, 2, 50}, {60, 0, 10}, {99, 1, 9}, {2 * 300 + 1, 1, 10}};
    for (const Step& s : steps) {
        m_loop->AdvanceTime(s.advance);
        EXPECT_EQ(m_loop->GetCurrentFrame(), s.frame) << s.advance;
        EXPECT_EQ(m_loop->GetElapsedRemainder(), s.remainder) << s.advance;
    }

    // ResetTime keeps the frame and restarts its timing (the next advance swallowed again).
    m_loop->AdvanceTime(100);
    ASSERT_EQ(m_loop->GetCurrentFrame(), 2);
    m_loop->ResetTime();
    EXPECT_EQ(m_loop->GetCurrentFrame(), 2);
    m_loop->AdvanceTime(500);
    EXPECT_EQ(m_loop->GetCurrentFrame(), 2);
    EXPECT_EQ(m_loop->GetElapsedRemainder(), 0);

    // The same four values restart from frame 0 without loading again.
    CSpriteSurface* first = m_loop->Frame(0);
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 100));
    EXPECT_EQ(m_loop->GetCurrentFrame(), 0);
    EXPECT_EQ(m_loop->Frame(0), first);
    m_loop->AdvanceTime(100);
    EXPECT_EQ(m_loop->GetCurrentFrame(), 0);  // swallowed

    // 0 ms per frame freezes the animation where it is.
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 0));
    m_loop->AdvanceTime(16);
    m_loop->AdvanceTime(1000);
    EXPECT_EQ(m_loop->GetCurrentFrame(), 0);
}

TEST_F(LoopCGTest, OnlyTheCurrentFrameIsShown) {
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 100));
    m_loop->AdvanceTime(0);
    m_loop->AdvanceTime(150);
    CDrawState state;
    m_loop->ApplyDrawState(state);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m_loop->Frame(i)->EngineSprite()->m_visible, i == 1 ? 1 : 0) << i;
    m_loop->Update();
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(Queued()[0], m_loop->Frame(1)->EngineSprite());
    EXPECT_TRUE(m_loop->HitTest(50, 40, state, true));
    std::vector<std::shared_ptr<quabbit::CSprite>> collected;
    m_loop->CollectEngineSprites(collected);
    EXPECT_EQ(collected.size(), 3u);
}

TEST_F(LoopCGTest, SurfaceAreaLimitsTheSize) {
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 1, 100));
    struct Case {
        common::CRect area;
        int32_t w, h;
    };
    const Case cases[] = {
        {{10, 10, 500, 500}, 90, 70}, {{0, 0, 0, 0}, 100, 80}, {{0, 0, 30, 0}, 30, 0}, {{-5, 0, 20, 20}, 20, 20}};
    for (const Case& c : cases) {
        m_loop->SetSurfaceArea(c.area.position.x, c.area.position.y, c.area.size.width, c.area.size.height);
        EXPECT_EQ(m_loop->GetWidth(), c.w) << c.area.position.x << "," << c.area.size.width;
        EXPECT_EQ(m_loop->GetHeight(), c.h) << c.area.position.x << "," << c.area.size.width;
    }
}

TEST_F(LoopCGTest, EmptyAndFailedLoads) {
    // Start 5, count 0: nothing loaded, the values kept, time does nothing.
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 5, 0, 100));
    EXPECT_EQ(m_loop->GetLoadedFrameCount(), 0);
    EXPECT_EQ(m_loop->GetStartNumber(), 5);
    EXPECT_FALSE(m_loop->HasEngineSprite());
    m_loop->AdvanceTime(16);
    m_loop->AdvanceTime(500);
    EXPECT_EQ(m_loop->GetCurrentFrame(), 0);
    EXPECT_EQ(m_loop->GetWidth(), 0);
    EXPECT_FALSE(m_loop->HitTest(0, 0, CDrawState(), false));

    // A load that fails (anim3 is missing, gone0 is missing, too many frames) changes nothing:
    // the frames shown and the values a save keeps stay those of the last load that held.
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 100));
    m_loop->AdvanceTime(16);
    m_loop->AdvanceTime(150);
    ASSERT_EQ(m_loop->GetCurrentFrame(), 1);
    const struct {
        const char* name;
        int32_t start, count;
    } failing[] = {{"anim%d", 1, 3}, {"gone%d", 0, 2}, {"anim0", 0, 5000}};
    for (const auto& f : failing) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(m_loop->SetLoopCG(f.name, f.start, f.count, 100));
        EXPECT_EQ(m_loop->GetLoadedFrameCount(), 3);
        for (int32_t frame = 0; frame < 3; ++frame) EXPECT_EQ(Shows(frame), frame);
        EXPECT_EQ(m_loop->GetCGName(), "anim%d");
        EXPECT_EQ(m_loop->GetStartNumber(), 0);
        EXPECT_EQ(m_loop->GetFrameCount(), 3);
        EXPECT_EQ(m_loop->GetCurrentFrame(), 1);
        EXPECT_EQ(m_loop->GetWidth(), 100);
    }
    EXPECT_TRUE(Traced(common::Cp932("【ループＣＧパーツ】枚数【5000】")));
    // The values kept are what is shown: asking for them again reloads nothing.
    CSpriteSurface* first = m_loop->Frame(0);
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 0, 3, 100));
    EXPECT_EQ(m_loop->Frame(0), first);
    ASSERT_TRUE(m_loop->SetLoopCG("", 0, 0, 0));
    EXPECT_EQ(m_loop->GetLoadedFrameCount(), 0);
}

TEST_F(LoopCGTest, RecordTextAndKeys) {
    ASSERT_TRUE(m_loop->SetLoopCG("anim%d", 1, 2, 70));
    m_loop->SetSurfaceArea(1, 2, 3, 4);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(m_loop->Save(out));
    common::CInterfacePtr<CLoopCGSprite> back(new CLoopCGSprite());
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back->Load(kPartsDataVersion, in, true));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(back->GetLoadedFrameCount(), 2);
    EXPECT_EQ(back->GetFrameMilliseconds(), 70);
    EXPECT_EQ(back->GetSurfaceArea(), common::CRect(1, 2, 3, 4));
    EXPECT_TRUE(back->Frame(0)->IsTextureSuspended());
    for (size_t cut = 0; cut < out.GetSize(); cut += 5) {
        std::vector<uint8_t> part(out.GetData().begin(), out.GetData().begin() + static_cast<std::ptrdiff_t>(cut));
        fileimage::CFileImageAnalyser shortIn(part);
        EXPECT_FALSE(back->Load(kPartsDataVersion, shortIn, false)) << cut;
    }

    std::string text;
    ASSERT_TRUE(m_loop->WriteText("*\t", text));
    EXPECT_EQ(text, common::Cp932("*\tＣＧ名 = \"anim%d\"\r\n*\t開始番号 = 1\r\n*\t枚数 = 2\r\n*\t表示ミリ秒 = 70\r\n"
                                  "*\tサーフェイスエリア = [1, 2, 3, 4]\r\n"));

    const partstest::CActivityText data(
        "withArea\n"
        "*\tＣＧ名 = \"anim%d\"\n"
        "*\t開始番号 = 0\n"
        "*\t枚数 = 3\n"
        "*\t表示ミリ秒 = 40\n"
        "*\tサーフェイスエリア = [5, 6, 7, 8]\n"
        "missingCG\n"
        "*\tＣＧ名 = \"none%d\"\n"
        "*\t枚数 = 1\n");
    ASSERT_TRUE(m_loop->LoadFromEX(kPartsDataVersion, data.Tree("withArea"), false));
    EXPECT_EQ(m_loop->GetLoadedFrameCount(), 3);
    EXPECT_EQ(m_loop->GetFrameMilliseconds(), 40);
    EXPECT_EQ(m_loop->GetSurfaceArea(), common::CRect(5, 6, 7, 8));
    // Without an area the area is reset; a CG that cannot be loaded still reads as true.
    EXPECT_TRUE(m_loop->LoadFromEX(kPartsDataVersion, data.Tree("missingCG"), false));
    EXPECT_EQ(m_loop->GetSurfaceArea(), common::CRect(0, 0, 0, 0));
}

}  // namespace
