// The GUI model: setters, the projection of a model without a view, its save-image record at
// every gated data version (and cut at every field), its activity lines against golden text, and
// the same keys read back from EX data written by exbin -t, with the comment rule.
#include "partsengine/gui/guimodel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/gui/guidebugflag.h"
#include "tests/partsengine/guirecords.h"
#include "tests/support/buildpaths.h"

namespace {

using namespace partsengine;
using guirecords::Bytes;

// Activity names of a test, both ways.
class CTableContext : public IActivityContext {
public:
    // Names are kept in code page 932, the encoding of the model's text, so that the lookup by
    // name can compare bytes.
    void Add(int32_t number, const std::string& utf8Name) { m_names[number] = common::Cp932(utf8Name); }
    // An unknown number gives an empty name, which ends up in the activity text as "".
    std::string GetPartsName(int32_t partsNumber) const override {
        const auto it = m_names.find(partsNumber);
        return it == m_names.end() ? std::string() : it->second;
    }
    // Scans in ascending order of number, so of two parts with the same name the lower number
    // wins. 0 stands for no such part.
    int32_t GetPartsNumber(const std::string& name) const override {
        for (const auto& [number, n] : m_names)
            if (n == name) return number;
        return 0;
    }

private:
    std::map<int32_t, std::string> m_names;
};

// The names include a quote and a character with a backslash as its second byte, which a bytewise
// escape would treat wrongly. Number 77 is not linked by the full model; the odd EX tree refers to
// it.
CTableContext FullContext() {
    CTableContext c;
    c.Add(100, "clipper");
    c.Add(101, "ボタン\"甲");
    c.Add(102, "表");  // its second byte is a backslash
    c.Add(103, "check");
    c.Add(77, "linked");
    return c;
}

// Every property away from its default; the activity values are those of model_full.txtex.
CGUIModel FullModel() {
    CGUIModel m;
    m.tagA = 31;
    m.tagB = 32;
    m.inputEnabled = false;
    m.saveWalk = false;
    m.stateFreeze = true;
    m.x = 12.5f;
    m.y = -3.25f;
    m.z = 7;
    m.originX = 4;
    m.originY = -5;
    m.originMode = 5;
    m.flipTopBottom = true;
    m.show = false;
    m.messageWindowShowLink = true;
    m.messageWindowEffectLink = true;
    m.alpha = 128;
    m.SetAddColor(1, 2, 3);
    m.subtractMode = true;
    m.SetMulColor(10, 20, 30);
    m.drawFilter = 2;
    m.scaleX = 1.5f;
    m.scaleY = 0.5f;
    m.rotationX = 10.0f;
    m.rotationY = 20.0f;
    m.rotationZ = 30.5f;
    m.showArea = common::CRect(1, 2, 3, 4);
    m.clip = true;
    m.clipRect = common::CRect(5, 6, 7, 8);
    m.marginTop = 9;
    m.marginBottom = 10;
    m.marginLeft = 11;
    m.marginRight = 12;
    m.alphaClipperLink = 100;
    m.onCursorShowLink = 101;
    m.scrollXLink = 102;
    m.scrollYLink = 0;
    m.scrollAlphaLink = 999;  // not in the activity: written as ""
    m.checkBoxShowLink = 103;
    m.textureFiltering = 0;
    m.textureAddressing = 2;
    m.mipmap = true;
    m.parent = 40;
    // Two children make this field 12 bytes long in the save image, a count and two numbers. The
    // cut test finds the child list by that size.
    m.children = {5, 6};
    m.clickAllowed = true;
    m.onCursorTransparent = true;
    m.drag = true;
    m.swipe = 3;
    m.gazePointUpdate = true;
    m.anchorTop = true;
    m.anchorLeft = true;
    m.pixelTest = true;
    m.coordinatesAsRate = true;
    m.updateLock = 2;
    m.wheelEnabled = true;
    // Sound 0 has no key in the activity text. It survives a save image, but reading EX data
    // leaves whatever the model held.
    m.soundNames[0] = "zero";
    m.soundNames[1] = "one";
    m.soundNames[2] = common::Cp932("カーソル音");
    m.soundNames[3] = "click";
    // The comment is stored only in GUI debug mode, so the flag has to be on when this model is
    // built. The text has a backslash, a newline, a quote and a character whose second byte is a
    // backslash, all of which matter to escaping.
    m.SetComment(common::Cp932("a\\b\nc\"dソ"));
    m.textureSuspend = true;
    m.speedUpEnabled = false;
    return m;
}

// Also serves to compare models: two models with the same bytes agree in everything the record
// holds.
Bytes SaveOf(const CGUIModel& m) {
    fileimage::CFileImageMaker out;
    EXPECT_TRUE(m.SaveImage(out));
    return out.TakeData();
}

std::string TextOf(const CGUIModel& m, const IActivityContext* context, const std::string& prefix = "") {
    std::string out;
    EXPECT_TRUE(m.WriteText(prefix, out, context));
    return out;
}

// Binary mode keeps the CR LF pairs and the code page 932 bytes as they are in the file; the
// comparison with generated text is byte for byte.
std::string FixtureBytes(const std::string& name) {
    std::ifstream in(std::string(TAMSEL_PARTS_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the process-wide debug flag on for the tests, as comments would otherwise be dropped, and
// puts the shared state back afterwards.
class GUIModelTest : public ::testing::Test {
protected:
    void SetUp() override { SetGUIDebugMode(true); }
    void TearDown() override {
        SetGUIDebugMode(false);
        // A test may have created a default projection of its own size; without this release,
        // models of later tests would start with it.
        ReleaseDefaultProjection();
    }

    // The root level of an EX file of the fixtures, or one tree of it.
    common::CEXTreeReader EX(const std::string& file, const std::string& utf8Tree = "") {
        // Makes an empty entry on the first request. A file is loaded once per test and its reader
        // stays in the map; after a failed load the next request tries again.
        auto& reader = m_readers[file];
        if (!reader.IsValid())
            reader = exfile::CreateEXReaderFromBinaryFile((std::string(TAMSEL_PARTS_FIXTURES) + "/" + file).c_str());
        EXPECT_TRUE(reader.IsValid()) << file;
        // Stays null when the file could not be loaded, so the failure is reported below and
        // nothing is dereferenced.
        IEXTreeReader* root = reader.IsValid() ? GetEXTreeFace(reader.Get()) : nullptr;
        if (root && !utf8Tree.empty()) root = root->GetTree(common::Cp932(utf8Tree).c_str());
        EXPECT_NE(root, nullptr) << file << " " << utf8Tree;
        return common::CEXTreeReader(root);
    }

    std::map<std::string, common::CInterfacePtr<IEXReader>> m_readers;
};

// Colour channels are clamped to 0..255 one by one, and the child list operations are tried from
// the same starting list.
TEST_F(GUIModelTest, Setters) {
    CGUIModel m;
    m.SetAddColor(-5, 300, 128);
    EXPECT_EQ(std::vector<int32_t>(m.addColor, m.addColor + 3), (std::vector<int32_t>{0, 255, 128}));
    m.SetMulColor(256, -1, 0);
    EXPECT_EQ(std::vector<int32_t>(m.mulColor, m.mulColor + 3), (std::vector<int32_t>{255, 0, 0}));

    struct Case {
        const char* what;
        void (*op)(CGUIModel&);
        std::vector<int32_t> children;
    };
    // A move acts as if the number were taken out first and then put in at the index. Moving 1 to
    // index 2 leaves {2, 3}, and index 2 is then its end, which gives {2, 3, 1}. Indexes outside
    // the list go to the nearer end.
    const Case cases[] = {
        {"last to index 5 stays last", [](CGUIModel& c) { c.MoveChildTo(3, 5); }, {1, 2, 3}},
        {"last to index 3 (the length) stays last", [](CGUIModel& c) { c.MoveChildTo(3, 3); }, {1, 2, 3}},
        {"first to index 2 goes last", [](CGUIModel& c) { c.MoveChildTo(1, 2); }, {2, 3, 1}},
        {"to index -1 goes to the front", [](CGUIModel& c) { c.MoveChildTo(3, -1); }, {3, 1, 2}},
        {"to index 1", [](CGUIModel& c) { c.MoveChildTo(3, 1); }, {1, 3, 2}},
        {"an absent number changes nothing", [](CGUIModel& c) { c.MoveChildTo(9, 0); }, {1, 2, 3}},
        {"adding a present number moves it to the end", [](CGUIModel& c) { c.AddChild(1); }, {2, 3, 1}},
        {"adding a new number appends it", [](CGUIModel& c) { c.AddChild(4); }, {1, 2, 3, 4}},
        {"removing takes the first occurrence", [](CGUIModel& c) { c.RemoveChild(2); }, {1, 3}},
        {"removing an absent number changes nothing", [](CGUIModel& c) { c.RemoveChild(8); }, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        CGUIModel model;
        model.children = {1, 2, 3};
        c.op(model);
        EXPECT_EQ(model.children, c.children) << c.what;
    }
}

// With no main system to ask for a view, a new model takes the default projection: 1280 by 720
// unless another was created.
TEST_F(GUIModelTest, ProjectionWithoutAView) {
    ASSERT_EQ(mainsystem::GetMainSystem(), nullptr);
    // Drops a projection an earlier user in this process may have left, so that the first model
    // really gets the built-in size.
    ReleaseDefaultProjection();
    const CGUIModel first;
    EXPECT_EQ(first.projection.Width(), 1280);
    EXPECT_EQ(first.projection.Height(), 720);
    EXPECT_EQ(first.projection.FieldOfView(), 30.0f);
    // The pixel factor is a quotient of the projection's values; a zero size or angle would show
    // up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(first.projection.PixelToClipX()));
    CreateDefaultProjection(64, 48);
    const CGUIModel second;
    EXPECT_EQ(second.projection.Width(), 64);
    EXPECT_EQ(second.projection.Height(), 48);
}

// Loads records laid out by hand for each version around which a field appears, then compares
// through a save at the current version.
TEST_F(GUIModelTest, RecordVersionsTable) {
    const CGUIModel full = FullModel();
    // Written at the current version exactly as laid out by hand.
    EXPECT_EQ(SaveOf(full), guirecords::ModelFields(full, 45).Join());
    // A record longer than the writer gathers at once: many children, a long sound name.
    CGUIModel big = full;
    // With the two it has, the model now holds 302 children, so the numbers alone take 1208 bytes.
    for (int32_t i = 0; i < 300; ++i) big.children.push_back(1000 + i);
    big.soundNames[1] = std::string(700, 'x');
    EXPECT_EQ(SaveOf(big), guirecords::ModelFields(big, 45).Join());

    struct Case {
        int32_t version;
        bool tagB, subtractMode, speedUp;
    };
    // The rows stand on both sides of each change: speedUpEnabled is in the record from version
    // 36, tagB from 41 and subtractMode from 43.
    const Case cases[] = {
        {45, true, true, true},    {43, true, true, true},    {42, true, false, true},  {41, true, false, true},
        {40, false, false, true},  {39, false, false, true},  {38, false, false, true}, {36, false, false, true},
        {35, false, false, false}, {34, false, false, false},
    };
    for (const Case& c : cases) {
        // The int32 fields of narrow values carry junk above their low byte.
        const Bytes image = guirecords::ModelFields(full, c.version, 0x7700).Join();
        fileimage::CFileImageAnalyser in(image);
        CGUIModel loaded;
        ASSERT_TRUE(loaded.LoadImage(c.version, in)) << c.version;
        EXPECT_TRUE(in.IsEnd()) << c.version;
        // The loaded model began as a new one, so a field the version lacks must show the new
        // model's value, not that of the full model.
        CGUIModel expected = full;
        if (!c.tagB) expected.tagB = -1;
        if (!c.subtractMode) expected.subtractMode = false;
        if (!c.speedUp) expected.speedUpEnabled = true;  // not in the record: left as it was
        EXPECT_EQ(SaveOf(loaded), SaveOf(expected)) << c.version;
    }
}

// A stored flag counts as set only when its value is exactly 1. All flags are written as 2 here
// and have to load as false.
TEST_F(GUIModelTest, RecordBoolsAreTrueOnlyForOne) {
    CGUIModel allTrue = FullModel();
    // All flags are switched on first, since the substitute value 2 is written for a true flag;
    // one left false would prove nothing.
    for (bool* b : {&allTrue.inputEnabled,
                    &allTrue.saveWalk,
                    &allTrue.stateFreeze,
                    &allTrue.flipTopBottom,
                    &allTrue.flipLeftRight,
                    &allTrue.show,
                    &allTrue.shownInEditor,
                    &allTrue.messageWindowShowLink,
                    &allTrue.messageWindowEffectLink,
                    &allTrue.subtractMode,
                    &allTrue.clip,
                    &allTrue.mipmap,
                    &allTrue.clickAllowed,
                    &allTrue.onCursorTransparent,
                    &allTrue.drag,
                    &allTrue.gazePointUpdate,
                    &allTrue.anchorTop,
                    &allTrue.anchorBottom,
                    &allTrue.anchorLeft,
                    &allTrue.anchorRight,
                    &allTrue.pixelTest,
                    &allTrue.coordinatesAsRate,
                    &allTrue.wheelEnabled,
                    &allTrue.textureSuspend,
                    &allTrue.speedUpEnabled})
        *b = true;
    const Bytes image = guirecords::ModelFields(allTrue, 45, 0, 2).Join();
    fileimage::CFileImageAnalyser in(image);
    CGUIModel loaded;
    ASSERT_TRUE(loaded.LoadImage(45, in));
    CGUIModel allFalse = allTrue;
    // Has to name the same flags as the list above. One missing here would stay true in the
    // expected model and fail the comparison.
    for (bool* b : {&allFalse.inputEnabled,
                    &allFalse.saveWalk,
                    &allFalse.stateFreeze,
                    &allFalse.flipTopBottom,
                    &allFalse.flipLeftRight,
                    &allFalse.show,
                    &allFalse.shownInEditor,
                    &allFalse.messageWindowShowLink,
                    &allFalse.messageWindowEffectLink,
                    &allFalse.subtractMode,
                    &allFalse.clip,
                    &allFalse.mipmap,
                    &allFalse.clickAllowed,
                    &allFalse.onCursorTransparent,
                    &allFalse.drag,
                    &allFalse.gazePointUpdate,
                    &allFalse.anchorTop,
                    &allFalse.anchorBottom,
                    &allFalse.anchorLeft,
                    &allFalse.anchorRight,
                    &allFalse.pixelTest,
                    &allFalse.coordinatesAsRate,
                    &allFalse.wheelEnabled,
                    &allFalse.textureSuspend,
                    &allFalse.speedUpEnabled})
        *b = false;
    // The other properties are equal in both models, so this also shows that the odd flag values
    // did not shift the fields after them.
    EXPECT_EQ(SaveOf(loaded), SaveOf(allFalse));
}

// Loading writes field by field into the model, so a record that ends early leaves the earlier
// fields loaded and the later ones at their defaults.
TEST_F(GUIModelTest, RecordCutAtEveryFieldKeepsTheFieldsBefore) {
    const CGUIModel full = FullModel();
    const guirecords::CFieldList fields = guirecords::ModelFields(full, 45);
    const guirecords::CFieldList defaults = guirecords::ModelFields(CGUIModel(), 45);
    // With equal counts, index i means the same property in both lists, which lets the expected
    // bytes be joined from the two.
    ASSERT_EQ(fields.Count(), defaults.Count());
    for (size_t cut = 0; cut < fields.Count(); ++cut) {
        const Bytes image = fields.Join(cut);
        fileimage::CFileImageAnalyser in(image);
        CGUIModel loaded;
        EXPECT_FALSE(loaded.LoadImage(45, in)) << cut;
        // Up to the cut the model must save the bytes it was given, and after it the bytes of a
        // new model. For a cut of 0 that is a new model's record entirely.
        Bytes expected = image;
        for (size_t i = cut; i < defaults.Count(); ++i)
            expected.insert(expected.end(), defaults.Field(i).begin(), defaults.Field(i).end());
        EXPECT_EQ(SaveOf(loaded), expected) << "cut after field " << cut;
    }

    // Inside the child list (the one field of count 2 and two numbers): the numbers read so far
    // are kept.
    for (size_t i = 0; i < fields.Count(); ++i) {
        if (fields.Field(i).size() != 12) continue;
        Bytes image = fields.Join(i);
        // Eight of the twelve bytes: the count of 2 and the first number, 5. The second number is
        // missing.
        image.insert(image.end(), fields.Field(i).begin(), fields.Field(i).begin() + 8);
        fileimage::CFileImageAnalyser in(image);
        CGUIModel loaded;
        EXPECT_FALSE(loaded.LoadImage(45, in));
        EXPECT_EQ(loaded.children, std::vector<int32_t>{5});
        // The parent number comes before the child list in the record, so it has been read by the
        // time the list breaks off.
        EXPECT_EQ(loaded.parent, 40);
    }
}

TEST_F(GUIModelTest, RecordHugeChildCount) {
    CGUIModel m = FullModel();
    // With no children the list is a bare count of 0, which gives the search below a fixed byte
    // pattern to look for.
    m.children.clear();
    Bytes image = guirecords::ModelFields(m, 45).Join();
    // Replace the count of 0 (right after the parent number 40) by 0x7FFFFFFF and add three.
    const Bytes parentAndCount = {40, 0, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(image.begin(), image.end(), parentAndCount.begin(), parentAndCount.end());
    ASSERT_NE(at, image.end());
    // Skips the four bytes of the parent number, so the count itself is cut off and can be written
    // anew.
    const size_t countAt = static_cast<size_t>(at - image.begin()) + 4;
    Bytes cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(countAt));
    // Each number is appended with its low byte first, so 0x7FFFFFFF becomes FF FF FF 7F.
    for (int32_t v : {0x7FFFFFFF, 7, 8, 9})
        for (int s = 0; s < 32; s += 8) cut.push_back(static_cast<uint8_t>(v >> s));
    fileimage::CFileImageAnalyser in(cut);
    CGUIModel loaded;
    EXPECT_FALSE(loaded.LoadImage(45, in));
    // The load fails when the numbers run out, but the three that were there are kept and the
    // stated count has no other effect.
    EXPECT_EQ(loaded.children, (std::vector<int32_t>{7, 8, 9}));
}

// A record's children join those a model holds: a number it holds already is not added again,
// also with a long list held; numbers the record repeats are kept as read.
TEST_F(GUIModelTest, RecordChildrenJoinTheHeldOnes) {
    std::vector<int32_t> longHeld;
    for (int32_t i = 1; i <= 40; ++i) longHeld.push_back(i);
    std::vector<int32_t> longJoined = longHeld;
    // What is left of the second row's record: 5, 40 and 1 are held already and drop out, while
    // 50, 50 and 51 are added in the order read.
    longJoined.insert(longJoined.end(), {50, 50, 51});
    struct Case {
        std::vector<int32_t> held, read, joined;
    };
    // Numbers are checked against the children held before the load, not against those the record
    // has just added. In the first row 2 and 1 are skipped and both 3s go in.
    const Case cases[] = {
        {{1, 2}, {2, 3, 3, 1}, {1, 2, 3, 3}},
        {longHeld, {5, 50, 40, 50, 51, 1}, longJoined},
    };
    for (const Case& c : cases) {
        CGUIModel saved = FullModel();
        saved.children = c.read;
        const Bytes image = guirecords::ModelFields(saved, 45).Join();
        fileimage::CFileImageAnalyser in(image);
        CGUIModel loaded;
        // Set before the load, as loading adds to the model's list and does not replace it.
        loaded.children = c.held;
        ASSERT_TRUE(loaded.LoadImage(45, in));
        EXPECT_EQ(loaded.children, c.joined) << c.held.size();
    }
}

// Three models are written and compared with the stored text, then the EX form of that text is
// read and written again. The second writing must give the same bytes.
TEST_F(GUIModelTest, WriteTextMatchesTheGoldenFiles) {
    const CTableContext context = FullContext();
    CGUIModel fromEmptyBlock;
    // Reading an empty tree sets the properties to the defaults of missing keys. They differ from
    // those of a new model, so each has its own golden file.
    ASSERT_TRUE(fromEmptyBlock.ReadEX(EX("activity.ex", "modelEmpty"), &context));
    struct Case {
        const char* golden;
        CGUIModel model;
    };
    const Case cases[] = {
        {"model_new", CGUIModel()},
        {"model_read_empty", fromEmptyBlock},
        {"model_full", FullModel()},
    };
    for (const Case& c : cases) {
        const std::string golden = FixtureBytes(std::string(c.golden) + ".txtex");
        EXPECT_EQ(std::count(golden.begin(), golden.end(), '\n'), 43) << c.golden;
        EXPECT_EQ(TextOf(c.model, &context), golden) << c.golden;
        // The same text read back through EX data, then written again.
        CGUIModel again;
        ASSERT_TRUE(again.ReadEX(EX(std::string(c.golden) + ".ex"), &context));
        EXPECT_EQ(TextOf(again, &context), golden) << c.golden;
    }
    // Values the golden text holds in escaped form read back unescaped.
    CGUIModel full;
    ASSERT_TRUE(full.ReadEX(EX("model_full.ex"), &context));
    EXPECT_EQ(full.GetComment(), common::Cp932("a\\b\nc\"dソ"));
    EXPECT_EQ(full.onCursorShowLink, 101);
    EXPECT_EQ(full.scrollXLink, 102);
    // Number 999 has no name and was written as "", which reads back as 0. Both numbers write the
    // same text, so the round trip above still matches.
    EXPECT_EQ(full.scrollAlphaLink, 0);
    // Every line carries the prefix; without a context links are written empty.
    const std::string prefixed = TextOf(FullModel(), nullptr, "*\t*\t");
    size_t lines = 0;
    // Each step goes to the character after the next CR LF. The last line has to end in one too,
    // so that the position lands on the size and the loop stops.
    for (size_t at = 0; at < prefixed.size(); at = prefixed.find("\r\n", at) + 2, ++lines)
        EXPECT_EQ(prefixed.compare(at, 4, "*\t*\t"), 0) << at;
    EXPECT_EQ(lines, 43u);
    // The full model links part 100 here, whose name would be "clipper"; with a null context there
    // is nobody to ask for it.
    EXPECT_NE(prefixed.find(common::Cp932("アルファクリッパー = \"\"\r\n")), std::string::npos);
}

// A carriage return inside a comment, a sound name or a part name is left out of the text, so the
// ones that remain belong to the line endings.
TEST_F(GUIModelTest, CarriageReturnsAreDroppedFromText) {
    CGUIModel m;
    m.SetComment("x\ry\r\n");
    m.soundNames[2] = "on\r";
    m.soundNames[3] = "\rclick";
    CTableContext context;
    context.Add(5, "li\rnk");
    m.alphaClipperLink = 5;
    const std::string text = TextOf(m, &context);
    // The first carriage return in the text must be that of the first line ending.
    EXPECT_EQ(text.find('\r', 0), text.find("\r\n"));
    // One for each of the 43 lines, so none is left over from the values.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 43);
    // Of "x\ry\r\n" both carriage returns go, and the newline is written in its escaped form.
    EXPECT_NE(text.find(common::Cp932("コメント = \"xy\\n\"\r\n")), std::string::npos);
    EXPECT_NE(text.find(common::Cp932("オンカーソル効果音 = \"on\"\r\n")), std::string::npos);
    EXPECT_NE(text.find(common::Cp932("クリック効果音 = \"click\"\r\n")), std::string::npos);
    EXPECT_NE(text.find(common::Cp932("アルファクリッパー = \"link\"\r\n")), std::string::npos);
}

TEST_F(GUIModelTest, ReadEXDefaultsAndOddValues) {
    CGUIModel empty = FullModel();
    // Starts from the full model, so a default seen afterwards was set by the read and is not just
    // a leftover of construction.
    ASSERT_TRUE(empty.ReadEX(EX("activity.ex", "modelEmpty"), nullptr));
    EXPECT_EQ(empty.scaleX, 0.0f);
    EXPECT_EQ(empty.scaleY, 0.0f);
    EXPECT_FALSE(empty.show);
    EXPECT_EQ(empty.textureFiltering, 0);
    EXPECT_TRUE(empty.shownInEditor);
    EXPECT_TRUE(empty.speedUpEnabled);
    EXPECT_EQ(empty.alpha, 0);
    EXPECT_EQ(empty.alphaClipperLink, 0);
    // Keys the activity text does not hold stay as they were.
    EXPECT_EQ(empty.tagA, 31);
    EXPECT_EQ(empty.parent, 40);
    EXPECT_EQ(empty.soundNames[0], "zero");

    const CTableContext context = FullContext();
    CGUIModel odd;
    // This tree holds values of the wrong type, out of range or incomplete. The read still
    // succeeds, and each such value falls back or is narrowed on its own.
    ASSERT_TRUE(odd.ReadEX(EX("activity.ex", "modelOdd"), &context));
    EXPECT_TRUE(odd.anchorTop);
    EXPECT_FALSE(odd.anchorBottom);  // 2 is not 1
    EXPECT_TRUE(odd.anchorLeft);
    EXPECT_FALSE(odd.anchorRight);
    EXPECT_TRUE(odd.clip);  // any value but 0
    EXPECT_EQ(odd.clipRect, common::CRect(1, 2, 3, 4));
    // 258 is 0x102, and the mode keeps the low byte 0x02.
    EXPECT_EQ(odd.originMode, 2);  // 258's low byte
    EXPECT_EQ(odd.swipe, 255);
    EXPECT_FALSE(odd.flipTopBottom);
    EXPECT_EQ(odd.alphaClipperLink, 0);  // a name the activity does not know
    // The tree names the part "linked", which the context knows as number 77.
    EXPECT_EQ(odd.onCursorShowLink, 77);
    EXPECT_EQ(odd.alpha, 0);  // a string where a number belongs
    EXPECT_FALSE(odd.show);   // "1" is a string
    EXPECT_EQ(odd.x, 0.0f);   // likewise inside an array
    EXPECT_EQ(odd.y, 2.5f);
    EXPECT_EQ(odd.z, 7);
    EXPECT_EQ(odd.scaleX, 2.0f);  // an int read as a float
    EXPECT_EQ(odd.scaleY, 0.0f);  // a missing element

    // Without a reader at all: the same defaults.
    CGUIModel none;
    ASSERT_TRUE(none.ReadEX(common::CEXTreeReader(), nullptr));
    // A missing reader and an empty tree lead to the same text. The null context makes no
    // difference, as no link is set.
    EXPECT_EQ(TextOf(none, nullptr), FixtureBytes("model_read_empty.txtex"));
}

// With the flag off a comment is refused on all three ways in: the setter, EX data and a save
// image.
TEST_F(GUIModelTest, CommentsNeedTheDebugFlag) {
    SetGUIDebugMode(false);
    CGUIModel m;
    m.SetComment("kept?");
    EXPECT_EQ(m.GetComment(), "");

    const CTableContext context = FullContext();
    CGUIModel read;
    ASSERT_TRUE(read.ReadEX(EX("model_full.ex"), &context));
    EXPECT_EQ(read.GetComment(), "");
    std::string expected = FixtureBytes("model_full.txtex");
    const std::string line = common::Cp932("コメント = ");
    const size_t at = expected.find(line);
    ASSERT_NE(at, std::string::npos);
    // Replaces the comment line up to its line ending by an empty value. The remaining lines have
    // to match the golden file, so nothing but the comment depends on the flag.
    expected.replace(at, expected.find("\r\n", at) - at, line + "\"\"");
    EXPECT_EQ(TextOf(read, &context), expected);

    SetGUIDebugMode(true);
    // Built and saved with the flag on, so the image does contain a comment; the flag goes off
    // only for the load.
    const Bytes image = SaveOf(FullModel());
    SetGUIDebugMode(false);
    fileimage::CFileImageAnalyser in(image);
    CGUIModel loaded;
    // The load still succeeds: the comment's bytes have to be read past, as other fields follow,
    // although the text is not kept.
    ASSERT_TRUE(loaded.LoadImage(45, in));
    EXPECT_EQ(loaded.GetComment(), "");
    SetGUIDebugMode(true);
    EXPECT_TRUE(IsGUIDebugMode());
}

}  // namespace
