// Construction step records: the stored form of every command against the step-list writer's own
// table (both directions, and the older forms of the version gates), the activity lines read back
// as EX text, the EX keys' own defaults and conversions, and equality.
#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "partsengine/construction/constructionprocess.h"
#include "tools/steplist/steplist.h"

namespace {

using namespace partsengine;

// The version these tests treat as current; the older forms are also read at it to show that they
// do not fit.
constexpr int32_t kVersion = 45;

// Commands that must come back with radiusY equal to radiusX, as a circle has a single radius.
bool IsCircle(int32_t c) {
    for (int32_t v : {48, 50, 52, 54, 56, 98, 100, 102, 104, 106})
        if (c == v) return true;
    return false;
}
// Commands whose records carry text. Both of their font colours must come back with alpha 255.
bool IsText(int32_t c) { return c == 7 || c == 8 || c == 23 || c == 24; }

// The activity lines of a record as an EX text tree named "step".
common::CInterfacePtr<IEXReader> AsEX(const CConstructionProcess& step) {
    // The first line names the node and the "*\t" lines become its children, so Tree must be asked
    // for the same name, "step".
    std::string text = "step\r\n";
    step.WriteText("*\t", text);
    return exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
}

// A text that does not parse gives a reader over null, which reads as defaults, so a failure shows
// up in the comparison that follows. The tree belongs to ex, which has to outlive the returned
// reader.
common::CEXTreeReader Tree(const common::CInterfacePtr<IEXReader>& ex, const char* name) {
    IEXTreeReader* root = ex.IsValid() ? GetEXTreeFace(ex.Get()) : nullptr;
    return common::CEXTreeReader(root ? root->GetTree(name) : nullptr);
}

TEST(ConstructionRecord, EveryCommandRoundTripsThroughBothForms) {
    for (int32_t command = 0; command <= 127; ++command) {
        SCOPED_TRACE(command);
        const steplist::SStep sample = steplist::SampleStep(command);
        // The sample is stored by the step-list writer, not by the code under test, so an error
        // made alike in reading and writing cannot hide.
        const std::vector<uint8_t> stored = steplist::WriteStepList({sample}, 0, 0, 0, 0, kVersion);
        fileimage::CFileImageAnalyser in(stored);
        CConstructionProcessList list;
        ASSERT_TRUE(ReadConstructionList(in, kVersion, list));
        EXPECT_EQ(in.GetRemaining(), 16u);  // exactly the area is left
        ASSERT_EQ(list.steps.size(), 1u);
        const CConstructionProcess& step = list.steps[0];
        EXPECT_EQ(step.command, command);

        fileimage::CFileImageMaker out;
        WriteConstructionList(out, list);
        // The list writer leaves out the area, four 32-bit values, so its output must match the
        // stored bytes without the last 16.
        EXPECT_EQ(out.GetData(), std::vector<uint8_t>(stored.begin(), stored.end() - 16));

        if (IsCircle(command)) {
            EXPECT_EQ(step.radiusY, step.radiusX);
        }
        if (IsText(command)) {
            EXPECT_EQ(step.textProperty.colour.a, 255);
            EXPECT_EQ(step.textProperty.edgeColour.a, 255);
            EXPECT_EQ(step.text, sample.text);
            EXPECT_EQ(step.textProperty.weight, sample.weight);
        }

        CConstructionProcess fromEX;
        const auto ex = AsEX(step);
        // The same step now goes through text. IsEqual compares the whole record, so a field
        // missing from either WriteText or ReadEX fails here unless it holds its default.
        fromEX.ReadEX(kVersion, Tree(ex, "step"));
        EXPECT_TRUE(fromEX.IsEqual(step));
    }
}

// A step outside the table draws nothing: it is read past and not kept (four stored bytes must not
// buy a whole record), and a list holding one writes without it, so the image loads as it saves.
TEST(ConstructionRecord, CommandsOutsideTheTableAreReadPastAndNotWritten) {
    // The unknown step stands both before and after a real one, so reading has to stay in place on
    // either side of it.
    steplist::SStep odd;
    odd.command = 300;
    const std::vector<uint8_t> stored =
        steplist::WriteStepList({odd, steplist::SampleStep(0), odd}, 1, 2, 3, 4, kVersion);
    fileimage::CFileImageAnalyser in(stored);
    CConstructionProcessList list;
    ASSERT_TRUE(ReadConstructionList(in, kVersion, list));
    ASSERT_EQ(list.steps.size(), 1u);
    EXPECT_EQ(list.steps[0].command, 0);
    // The width is the sample's own, which shows that the reader was at the right byte after
    // passing the unknown step.
    EXPECT_EQ(list.steps[0].w, 20);

    // Put into the list by hand, because the reader would not have kept it; this way the writer
    // has to drop it.
    CConstructionProcess none;
    none.command = 300;
    list.steps.insert(list.steps.begin(), none);
    fileimage::CFileImageMaker out;
    WriteConstructionList(out, list);
    fileimage::CFileImageAnalyser back(out.GetData());
    CConstructionProcessList again;
    ASSERT_TRUE(ReadConstructionList(back, kVersion, again));
    // The written count must be 1, not 2. With the count of the list in memory, the reader would
    // run past the end looking for a second step.
    EXPECT_TRUE(back.IsEnd());
    ASSERT_EQ(again.steps.size(), 1u);
    EXPECT_TRUE(again.steps[0].IsEqual(list.steps[1]));
}

TEST(ConstructionRecord, OlderFormsFollowTheVersionGates) {
    struct Case {
        int32_t version;
        std::vector<int32_t> commands;
    };
    // Each row gives a version at which its commands are still stored in an older form.
    const Case cases[] = {
        {38, {11, 12, 13, 14, 19, 20, 21, 22}},
        {41, {3, 4, 5, 6, 9, 25, 26}},
        {43, {18}},
        {44, {10}},
    };
    for (const Case& c : cases)
        for (int32_t command : c.commands) {
            SCOPED_TRACE(::testing::Message() << "version " << c.version << " command " << command);
            const steplist::SStep sample = steplist::SampleStep(command);
            const std::vector<uint8_t> stored = steplist::WriteStepList({sample}, 5, 6, 7, 8, c.version);
            fileimage::CFileImageAnalyser in(stored);
            CConstructionProcessList list;
            ASSERT_TRUE(ReadConstructionList(in, c.version, list));
            ASSERT_EQ(in.GetRemaining(), 16u);
            const CConstructionProcess& step = list.steps.at(0);
            EXPECT_EQ(step.command, command);
            if (c.version == 38) {
                EXPECT_EQ(step.interpolation, sample.interpolation);
            }
            // At this version the whole flag must read as false for these commands.
            if (c.version == 41) {
                EXPECT_FALSE(step.whole);
            }
            // The older line forms get fixed values for the newer fields: width 1, no rounding,
            // angle 0. Blue is compared because a shifted read would show in it.
            if (c.version >= 43) {
                EXPECT_EQ(step.lineWidth, 1);
                EXPECT_FALSE(step.endRounding);
                EXPECT_FALSE(step.cornerRounding);
                EXPECT_EQ(step.angle, 0);
                EXPECT_EQ(step.colour1.b, sample.b);
            }
            // At the current version the older form is read as the newer one and goes wrong.
            fileimage::CFileImageAnalyser current(stored);
            CConstructionProcessList misread;
            const bool ok = ReadConstructionList(current, kVersion, misread);
            // The misread may fail, leave the wrong number of bytes or give a different step; one
            // of these is enough. Without this check, a reader that ignores the version could
            // pass. The order matters, as at(0) is reached only after a successful read.
            EXPECT_FALSE(ok && current.GetRemaining() == 16u && misread.steps.at(0).IsEqual(step));
        }
}

TEST(ConstructionRecord, CountsBeyondTheBytesLeftAreRefused) {
    fileimage::CFileImageMaker m;
    // One million steps take at least four million bytes, as each has a 4-byte command, but only
    // four bytes follow. The list must stay empty.
    m.WriteInt32(1000000);
    m.WriteInt32(0);
    fileimage::CFileImageAnalyser in(m.GetData());
    CConstructionProcessList list;
    EXPECT_FALSE(ReadConstructionList(in, kVersion, list));
    EXPECT_TRUE(list.steps.empty());

    fileimage::CFileImageMaker poly;
    poly.WriteInt32(1);
    poly.WriteInt32(34);  // polyline: a coordinate list first
    // This asks for 268,435,456 coordinates, or 1 GiB at four bytes each, with none behind it. The
    // count has to be refused before memory is set aside for it.
    poly.WriteInt32(0x10000000);
    fileimage::CFileImageAnalyser polyIn(poly.GetData());
    EXPECT_FALSE(ReadConstructionList(polyIn, kVersion, list));

    // A truncated record keeps the records before it.
    std::vector<uint8_t> bytes =
        steplist::WriteStepList({steplist::SampleStep(0), steplist::SampleStep(7)}, 0, 0, 0, 0, 45);
    // Of the 24 bytes cut, 16 are the area and 8 belong to the text step, so the second record
    // ends in the middle.
    bytes.resize(bytes.size() - 24);
    fileimage::CFileImageAnalyser cut(bytes);
    EXPECT_FALSE(ReadConstructionList(cut, kVersion, list));
    ASSERT_EQ(list.steps.size(), 1u);
    EXPECT_EQ(list.steps[0].command, 0);
}

TEST(ConstructionRecord, EXKeysHaveTheirOwnDefaults) {
    CConstructionProcess empty;
    // A null tree has no keys, so this shows the reader's own defaults. They are not those of a
    // fresh record: the dump test below shows font size 16 and line width 0 where these are 0 and
    // 1.
    empty.ReadEX(45, common::CEXTreeReader(nullptr));
    EXPECT_EQ(empty.command, 0);
    EXPECT_EQ(empty.interpolation, 0);
    EXPECT_EQ(empty.textProperty.size, 0);
    EXPECT_EQ(empty.lineWidth, 1);
    EXPECT_EQ(empty.textProperty.colour, (common::SColor{0, 0, 0, 255}));

    const std::string text = common::Cp932(
        "line\r\n*\tコマンド = 18\r\n*\tフォント色 = [300, -5, 128]\r\n*\tフォント縁取り色 = [1, 2]\r\n"
        "*\t全体 = 2\r\n*\t丸め = [1, 0]\r\n*\t座標一覧 = [4, 5, 6]\r\n");
    const auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    struct Case {
        int32_t version, command;
    };
    // The same text gives command 30 at version 43 and 18 at 44. Only the text form renumbers: a
    // stored step 18 of version 43 keeps its number.
    for (const Case c : {Case{43, 30}, Case{44, 18}}) {
        CConstructionProcess step;
        step.ReadEX(c.version, Tree(ex, "line"));
        EXPECT_EQ(step.command, c.command) << c.version;
        // Colour parts are cut to 0 to 255, so 300 becomes 255 and -5 becomes 0. In the next check
        // a missing part is 0, and alpha is 255 for both.
        EXPECT_EQ(step.textProperty.colour, (common::SColor{255, 0, 128, 255}));
        EXPECT_EQ(step.textProperty.edgeColour, (common::SColor{1, 2, 0, 255}));
        // The text says 2, and that is not read as true, while the 1 in the rounding pair is.
        EXPECT_FALSE(step.whole);
        EXPECT_TRUE(step.endRounding);
        EXPECT_FALSE(step.cornerRounding);
        EXPECT_EQ(step.coordinates, (std::vector<int32_t>{4, 5, 6}));
    }
}

TEST(ConstructionRecord, DumpWritesTheFixedLinesAndTheListOnlyWhenThere) {
    CConstructionProcess step;
    step.SetFill(1, 2, 3, 4, 5, 6, 7, true);
    // The quote has to come out with a backslash before it, or it would end the string early when
    // read back.
    step.text = "a\"b";
    std::string out;
    step.WriteText("P", out);
    // The order and the wording are fixed, and every line is written even when its value is zero.
    // The target rectangle has two zeros between position and size, and font colours leave out
    // alpha.
    const std::string expected = common::Cp932(
        "Pコマンド = 3\r\nP補間タイプ = 1\r\nP元矩形 = [0, 0, 0, 0]\r\nP先矩形 = [1, 2, 0, 0, 3, 4]\r\n"
        "P色１ = [5, 6, 7, 0]\r\nP色２ = [0, 0, 0, 0]\r\nP文字間隔 = 0\r\nP行間隔 = 0\r\nPフォントタイプ = 0\r\n"
        "Pフォントサイズ = 16\r\nPフォント色 = [255, 255, 255]\r\nPフォント太さ = 0.000000\r\n"
        "Pフォント縁取り = 0.000000\r\nPフォント縁取り色 = [0, 0, 0]\r\nPテキスト = \"a\\\"b\"\r\nPＣＧ名 = \"\"\r\n"
        "P全体 = 1\r\nPブラー = 0\r\nP半径 = [0, 0]\r\nP線の幅 = 0\r\nP丸め = [0, 0]\r\nP回転角度 = 0\r\n"
        "P円弧角度 = [0, 0]\r\n");
    EXPECT_EQ(out, expected);
    // The coordinate list is the one line written only when there is something in it, which is why
    // the text above ends without it.
    step.coordinates = {7, -8, 9};
    out.clear();
    step.WriteText("", out);
    EXPECT_NE(out.find(common::Cp932("\r\n座標一覧 = [7, -8, 9]\r\n")), std::string::npos);
}

TEST(ConstructionRecord, EqualityLooksAtEveryField) {
    CConstructionProcess a;
    // Each check below starts again from a copy of this step and changes one field, so a failure
    // points at that field.
    a.SetDrawLineWithAlpha(1, 2, 3, 4, 5, 6, 7, 8, 2, true, 0);
    a.coordinates = {1, 2};
    CConstructionProcess b = a;
    EXPECT_TRUE(a.IsEqual(b));
    b.coordinates = {1, 3};
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    // The first two coordinates still match, so the lengths have to be compared too.
    b.coordinates.push_back(0);
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.textProperty.edge = 0.5f;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.textProperty.weight = 0.25f;
    EXPECT_FALSE(a.IsEqual(b));
    b = a;
    b.cgName = "x";
    EXPECT_FALSE(a.IsEqual(b));
    CConstructionProcessList la, lb;
    // Two equal steps against one: a comparison that stopped at the shorter list would call these
    // equal.
    la.steps = {a, a};
    lb.steps = {a};
    EXPECT_FALSE(la.IsEqual(lb));
    lb.steps.push_back(a);
    EXPECT_TRUE(la.IsEqual(lb));
}

}  // namespace

namespace {

TEST(ConstructionRecord, ShapeSettersTakeTheStoredOrder) {
    using namespace partsengine;
    CConstructionProcess s;
    s.text = "kept";
    // The values run position, radii 30 and 20, arc start 45, arc sweep 90, four colour parts,
    // then angle 15. The text set before must survive, so the setter changes shape fields without
    // clearing the record.
    ASSERT_TRUE(s.SetShapeFields(120, {1, 2, 30, 20, 45, 90, 10, 20, 30, 40, 15}));
    EXPECT_EQ(s.command, 120);
    EXPECT_EQ(s.radiusY, 20);
    EXPECT_EQ(s.arcSweep, 90);
    EXPECT_EQ(s.colour1, (common::SColor{10, 20, 30, 40}));
    EXPECT_EQ(s.angle, 15);
    EXPECT_EQ(s.text, "kept");
    ASSERT_TRUE(s.SetShapeFields(127, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(s.w, 3);
    ASSERT_TRUE(s.SetShapeFields(111, {0, 0, 8, 6, 1, 2, 3, 4, 0}));  // ellipse by rect, with alpha
    EXPECT_EQ(s.h, 6);
    // The same nine values as for command 111, but here the third goes to radiusX instead of the
    // width.
    ASSERT_TRUE(s.SetShapeFields(116, {0, 0, 8, 6, 1, 2, 3, 4, 0}));
    EXPECT_EQ(s.radiusX, 8);
    // The first value is the coordinate count: 3 takes the next three values, and the remaining
    // fields follow after them. The 1 near the end is the end rounding.
    ASSERT_TRUE(s.SetShapeFields(36, {3, 1, 2, 3, 9, 4, 1, 0, 5}));  // polyline, alpha only
    EXPECT_EQ(s.coordinates, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(s.endRounding);
    // Taken after the last accepted call, to show that a refused one changes nothing, not even the
    // command. The refusals are too few values for 120, a wrong number for 112, and a text
    // command, which has no shape fields.
    const CConstructionProcess before = s;
    EXPECT_FALSE(s.SetShapeFields(120, {1, 2, 3}));
    EXPECT_FALSE(s.SetShapeFields(112, {0, 0, 8, 6, 4, 0, 1}));
    EXPECT_FALSE(s.SetShapeFields(7, {}));
    EXPECT_TRUE(s.IsEqual(before));
}

}  // namespace
