// The parts motion table: motions read from the main EX data's motion tree, the frame picked and
// blended for a time, the values written into a part, and the loads that fail.
#include "partsengine/gui/partsmotion.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/exreader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guimodel.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;

class PartsMotionTest : public guitest::GUIFixture {
protected:
    // The base fixture comes up first and the main EX file after it; TearDown runs in the reverse
    // order.
    void SetUp() override {
        GUIFixture::SetUp();
        mainexfile::CreateMainEXFile();
    }
    void TearDown() override {
        mainexfile::DestroyMainEXFile();
        GUIFixture::TearDown();
    }
    // The main EX data's text (UTF-8).
    void EX(const std::string& utf8) {
        // The tests write UTF-8, while the reader is fed CP932 bytes. The motion names used here
        // are ASCII, the same in both encodings, so m_motions can be asked for them directly.
        const std::string text = common::Cp932(utf8);
        const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
        // A failed ASSERT in a helper returns from the helper alone; the test that called EX goes
        // on and fails later at its load.
        ASSERT_FALSE(reader.IsNull());
        ASSERT_TRUE(mainexfile::GetEXReaderList()->AddBack(reader.Get()));
    }
    // The motion tree holding the named tables, each given as its column list and rows.
    static std::string Tree(const std::string& motions) { return "Ｅ＿パーツモーション\n" + motions; }
    // Builds one table: a header line with the column list, then one line per row between braces.
    // Rows are split at semicolons, so "0, 1; 2, 1" gives two lines, the second with its leading
    // space kept. A semicolon at the very end adds no empty row.
    static std::string Motion(const std::string& name, const std::string& columns, const std::string& rows) {
        std::string text = "*\t" + name + " (" + columns + ")\n{\n";
        size_t from = 0;
        while (from < rows.size()) {
            const size_t end = rows.find(';', from);
            // For the last row end is npos, and substr cuts the oversized length down to what is
            // left of the string.
            text += "\t" + rows.substr(from, end - from) + "\n";
            if (end == std::string::npos) break;
            from = end + 1;
        }
        return text + "}\n";
    }

    // Counts trace lines that contain the text, a line counting once however often the text occurs
    // in it. Callers that expect a new trace compare the counts before and after.
    size_t TraceCount(const std::string& utf8) {
        const std::string text = common::Cp932(utf8);
        size_t count = 0;
        for (const auto& line : Traces()) count += line.find(text) != std::string::npos;
        return count;
    }

    PartsMotionMap m_motions;
};

TEST_F(PartsMotionTest, BlendsBetweenFramesAndHoldsTheLastOne) {
    EX(Tree(Motion("fade", "int Frame, float PosX, int Alpha", "0, 0.0, 255; 1, 1.0, 255; 2, 2.0, 0")));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    const CPartsMotionData& fade = m_motions.at("fade");
    EXPECT_EQ(fade.GetBeginFrame(), 0);
    // The end frame is one past the last row: rows 0 to 2 give 3.
    EXPECT_EQ(fade.GetEndFrame(), 3);
    const auto part = Part(10);
    // 50 ms at 30 fps is frame 1.5.
    fade.Apply(50, 30, *part);
    EXPECT_FLOAT_EQ(part->GetModel().x, 1.5f);
    // Halfway between 255 and 0 is 127.5, and the fraction is dropped.
    EXPECT_EQ(part->GetModel().alpha, 127);
    // 100000 ms at 30 fps is frame 3000, far past the end, so the values of row 2 stay as they are
    // instead of looping or extrapolating.
    fade.Apply(100000, 30, *part);
    EXPECT_FLOAT_EQ(part->GetModel().x, 2.0f);
    EXPECT_EQ(part->GetModel().alpha, 0);
}

TEST_F(PartsMotionTest, AMotionMayStartPastFrameZero) {
    EX(Tree(Motion("late", "int Frame, float PosX", "5, 50.0; 6, 60.0; 7, 70.0")));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    const CPartsMotionData& late = m_motions.at("late");
    EXPECT_EQ(late.GetBeginFrame(), 5);
    EXPECT_EQ(late.GetEndFrame(), 8);
    const auto part = Part(10);
    // Time 0 is frame 0, which lies before the first row at frame 5; the first row's value is
    // used. Time counts from frame 0, not from the motion's begin frame.
    late.Apply(0, 30, *part);
    EXPECT_FLOAT_EQ(part->GetModel().x, 50.0f);
    // Frame 6 exactly at 200 ms and 30 fps.
    late.Apply(200, 30, *part);
    EXPECT_NEAR(part->GetModel().x, 60.0f, 0.01f);
}

TEST_F(PartsMotionTest, ValuesAreLimitedAndAbsentColumnsTakeTheirDefaults) {
    EX(Tree(Motion("loud", "int Frame, int Alpha, int AddColorR, int MulColorG", "0, 300, -5, 400")));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    const SPartsMotionFrame& frame = m_motions.at("loud").GetFrames().at(0);
    // From here on come columns the table does not name. Their defaults are not all zero: scale 1,
    // multiply colour 255, origin type 1 and filter 1.
    EXPECT_EQ(frame.scaleX, 1.0f);
    EXPECT_EQ(frame.scaleY, 1.0f);
    EXPECT_EQ(frame.mulColorR, 255);
    EXPECT_EQ(frame.originType, 1);
    EXPECT_EQ(frame.textureFilterType, 1);
    const auto part = Part(10);
    // Filter and scale start at values that differ from the defaults, so the checks below prove
    // that Apply also writes the columns missing from the table.
    part->GetModel().textureFiltering = 0;
    part->GetModel().scaleX = 3.0f;
    m_motions.at("loud").Apply(0, 30, *part);
    const CGUIModel& m = part->GetModel();
    // Colour values end up within 0 to 255 in the part: 300 becomes 255, -5 becomes 0 and 400
    // becomes 255.
    EXPECT_EQ(m.alpha, 255);
    EXPECT_EQ(m.addColor[0], 0);
    EXPECT_EQ(m.mulColor[1], 255);
    EXPECT_EQ(m.mulColor[0], 255);
    EXPECT_EQ(m.scaleX, 1.0f);
    EXPECT_EQ(m.originMode, 1);
    EXPECT_EQ(m.textureFiltering, 1);
}

TEST_F(PartsMotionTest, NoRateOrNoFramesLeavesThePartAlone) {
    // The entry "empty" is a plain number and not a table. It does not fail the load; it yields a
    // motion without frames, whose end frame is 0.
    EX(Tree(Motion("one", "int Frame, float PosX", "0, 9.0") + "*\tempty = 3\n"));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    ASSERT_EQ(m_motions.count("empty"), 1u);
    EXPECT_EQ(m_motions.at("empty").GetEndFrame(), 0);
    const auto part = Part(10);
    // 4.0 marks an untouched part, since the motion "one" would write 9.0.
    part->GetModel().x = 4.0f;
    m_motions.at("one").Apply(0, 0, *part);
    m_motions.at("one").Apply(0, -30, *part);
    m_motions.at("empty").Apply(0, 30, *part);
    EXPECT_EQ(part->GetModel().x, 4.0f);
}

// Integer columns blend in float from end to end of the int range: the difference of two far
// values is no int, and a blend at the top of the range stays there.
TEST_F(PartsMotionTest, IntColumnsBlendOverTheWholeRange) {
    EX(Tree(Motion("far", "int Frame, int Alpha, int OriginX, int OriginY",
                   "0, -2000000000, 2147483647, -2147483648; 1, 2000000000, 2147483647, -2147483648")));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    const auto part = Part(10);
    // Frame 0.5.
    m_motions.at("far").Apply(50, 10, *part);
    // The two alphas lie 4000000000 apart, more than an int32_t holds, and their midpoint is 0.
    EXPECT_EQ(part->GetModel().alpha, 0);
    // As a float 2147483647 rounds up to 2147483648, one above the int range, so the blended value
    // has to be limited before it becomes an int again.
    EXPECT_EQ(part->GetModel().originX, INT32_MAX);
    EXPECT_EQ(part->GetModel().originY, INT32_MIN);
}

// A one-frame motion at the top of the int range ends there rather than wrapping.
TEST_F(PartsMotionTest, EndFrameStaysInRange) {
    EX(Tree(Motion("top", "int Frame", "2147483647")));
    ASSERT_TRUE(LoadPartsMotions(m_motions));
    EXPECT_EQ(m_motions.at("top").GetBeginFrame(), INT32_MAX);
    EXPECT_EQ(m_motions.at("top").GetEndFrame(), INT32_MAX);
    const auto part = Part(10);
    // At 1000 fps the frame number equals the milliseconds, so this asks for exactly the motion's
    // one frame. Alpha is absent from the table and comes out as its default 255.
    m_motions.at("top").Apply(INT32_MAX, 1000, *part);
    EXPECT_EQ(part->GetModel().alpha, 255);
}

TEST_F(PartsMotionTest, NoMotionTreeLoadsNothing) {
    EX("Other = 1\n");
    // A main EX file without the motion tree counts as a successful load of nothing, unlike the
    // absent reader list in the next test.
    EXPECT_TRUE(LoadPartsMotions(m_motions));
    EXPECT_TRUE(m_motions.empty());
}

TEST_F(PartsMotionTest, NoReaderListFails) {
    // TearDown destroys the main EX file a second time after this, so the call has to accept that
    // it is already gone.
    mainexfile::DestroyMainEXFile();
    EXPECT_FALSE(LoadPartsMotions(m_motions));
}

// Each bad motion fails the load with its trace; motions read before it stay.
TEST_F(PartsMotionTest, BadFrameNumbersFailTheLoad) {
    struct Case {
        const char* columns;
        const char* rows;
        const char* trace;
    };
    // The cases are a gap from 0 to 2, a negative frame, and a table with no Frame column, which
    // ends in the same trace as the negative frame.
    const Case cases[] = {
        {"int Frame, int Alpha", "0, 1; 2, 1",
         "【パーツモーション】フレーム指定が不正です。フレームは１ずつ増やしてください。"},
        {"int Frame, int Alpha", "0, 1; -1, 1", "【パーツモーション】０フレーム以下の指定データがあります"},
        {"int Alpha", "1", "【パーツモーション】０フレーム以下の指定データがあります"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Every case starts from a newly created main EX file, so that its tree does not queue up
        // behind the one of the case before.
        mainexfile::CreateMainEXFile();
        EX(Tree(Motion("good", "int Frame", "0") + Motion("bad", c.columns, c.rows)));
        m_motions.clear();
        // Counts are taken before the load because cases share traces; only the increase by one
        // belongs to the current case.
        const size_t traced = TraceCount(c.trace);
        const size_t failed = TraceCount("【パーツモーション】読み込みに失敗しました bad");
        EXPECT_FALSE(LoadPartsMotions(m_motions));
        EXPECT_EQ(TraceCount(c.trace), traced + 1);
        EXPECT_EQ(TraceCount("【パーツモーション】読み込みに失敗しました bad"), failed + 1);
        EXPECT_EQ(m_motions.count("good"), 1u);
        EXPECT_EQ(m_motions.count("bad"), 0u);
    }
}

// A motion of more rows than the frames left to the motions fails whole.
TEST_F(PartsMotionTest, MotionOfMoreFramesThanLeftFails) {
    EX(Tree(Motion("three", "int Frame, int Alpha", "4, 1; 5, 2; 6, 3")));
    // Fetches the table by hand instead of through LoadPartsMotions, so that the frame limit can
    // be passed to Load directly.
    IEXTreeReader* root = GetEXTreeFace(mainexfile::GetEXReaderList().Get());
    IEXTreeReader* tree = root ? root->GetTree(common::Cp932("Ｅ＿パーツモーション").c_str()) : nullptr;
    ASSERT_NE(tree, nullptr);
    CPartsMotionData motion;
    // The limit counts rows, not frame numbers: three rows exceed 2, and none of them is kept.
    // With 3 the same object loads, although its frames run from 4 to 6.
    EXPECT_FALSE(motion.Load(tree->GetTable("three"), 2));
    EXPECT_TRUE(motion.GetFrames().empty());
    ASSERT_TRUE(motion.Load(tree->GetTable("three"), 3));
    EXPECT_EQ(motion.GetBeginFrame(), 4);
    EXPECT_EQ(motion.GetFrames().back().alpha, 3);
}

}  // namespace
