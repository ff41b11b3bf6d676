// Debugger values read from a machine made of tables (name resolution over frames, members and
// globals, the value tree and its depth) and their text, byte for byte in cp932.
#include <string>

#include <gtest/gtest.h>

#include "debug/dpanalysis/expression.h"
#include "debug/dpanalysis/model.h"
#include "foundation/common/codepage.h"
#include "foundation/shellapi/services.h"
#include "tests/debug/watchmodel.h"

using dpanalysis::CExpression;
using dpanalysis::CTokenResult;
using watchmodel::CModel;
using watchmodel::Named;
using watchmodel::T;
using watchmodel::Type;

namespace {

// Checks that the debugger's value reader finds the right declaration for a name, reads its value
// tree and prints it in the expected bytes. A test fills a CModel with declarations and pages,
// pushes frames, then resolves a name or evaluates an expression through the model's Views() and
// compares the CTokenResult or its text. A page's number must be known before another page can
// hold it, which sets the order of the building steps. CVarSource feeds the other way in,
// SetFromVarSource, with a declaration made by hand instead of a name to look up.
class CVarSource final : public IDebugFileVarSource {
public:
    // The type and name are kept by the object, so the raw pointers from GetType and GetName stay
    // good while the source lives. The constant's value is not a parameter: a test that needs one
    // sets the public fields afterwards.
    CVarSource(int32_t kind, Type type, std::string name, int32_t index, int32_t function)
        : m_kind(kind), m_type(std::move(type)), m_name(std::move(name)), m_index(index), m_function(function) {}
    int32_t GetKind() const override { return m_kind; }
    const IDebugFileObjType* GetType() const override { return m_type.get(); }
    const char* GetName() const override { return m_name.c_str(); }
    int32_t GetPositionA() const override { return 0; }
    int32_t GetPositionB() const override { return 0; }
    int32_t GetPositionC() const override { return 0; }
    int32_t GetPositionD() const override { return 0; }
    int32_t GetIndex() const override { return m_index; }
    int32_t GetFunctionNumber() const override { return m_function; }
    int32_t GetIntValue() const override { return intValue; }
    float GetFloatValue() const override { return floatValue; }
    const char* GetStringValue() const override { return stringValue.c_str(); }
    // Each getter returns its own field whatever the kind or type, so a float constant sets
    // floatValue and leaves the other two at their defaults.
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;

private:
    int32_t m_kind;
    Type m_type;
    std::string m_name;
    int32_t m_index;
    int32_t m_function;
};

// Starts from a fresh result on each call and returns it even when the lookup fails, so a test can
// look at valid and at what a failed read still filled in.
CTokenResult Resolve(CModel& m, const std::string& name) {
    CTokenResult r;
    r.ResolveName(name, m.Views());
    return r;
}

// Expected lines are written in UTF-8 while Describe gives cp932. The half-width kana of the scope
// words take one byte each there and three in UTF-8: the seven characters of ｸﾞﾛｰﾊﾞﾙ are 7 bytes
// against 21.
std::string Sjis(const std::string& utf8) { return common::Cp932(utf8); }

// ---- reading

TEST(WatchReading, NamesResolveInnermostFirstWithMembersBeforeOuterLocals) {
    // main (function 0) has a local n = 2; it called Box@get (function 1), whose this page holds
    // the member n = 3 and whose own local is k. The global n is 1.
    struct SCase {
        const char* what;
        // A false name flag renames the declaration to "m" or "other" and leaves its slot and
        // value in place, so the rows differ in names and not in page layout.
        bool memberNamedN, mainLocalNamedN, methodFrame;
        // The three candidates hold different numbers, so the value alone tells which declaration
        // won; kind then confirms the scope reported for it.
        int32_t want, kind;
    };
    // Each of the first three rows takes away the winner of the row before, giving 3, 2, 1. The
    // last row keeps the member but pushes no method frame: without a this page the member is out
    // of reach and main's 2 wins.
    const SCase cases[] = {
        {"member first", true, true, true, 3, CTokenResult::kMember},
        {"then the outer local", false, true, true, 2, CTokenResult::kLocal},
        {"then the global", false, false, true, 1, CTokenResult::kGlobal},
        {"main alone: its local", true, true, false, 2, CTokenResult::kLocal},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CModel m;
        m.structs = {{"Box", {{c.memberNamedN ? "n" : "m", T(10)}}}};
        m.functions = {{{c.mainLocalNamedN ? "n" : "other", T(10)}}, {{"k", T(10)}}};
        m.SetGlobals({{"n", T(10)}}, {1});
        m.Frame(0, {2});
        // Pushed after main, so it becomes stack entry 0 and is searched first. Its third argument
        // is the Box page holding 3, which makes the members visible from this frame.
        if (c.methodFrame) m.Frame(1, {0}, m.Struct(0, {3}));
        const CTokenResult r = Resolve(m, "n");
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.intValue, c.want);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.name, "n");
    }
}

TEST(WatchReading, AnUnreadableReferenceIsSkippedAndKeepsItsType) {
    CModel m;
    // A reference of code 18 takes two slots, a page number and an index in it. The nameless entry
    // of code 0 stands for the second slot, so declaration numbers and slot numbers stay in step.
    m.functions = {{{"r", T(18)}, {"", T(0)}}};
    // The global r is (target, 3), so reading it must give the fourth word, 7, and not one of the
    // zeros before it.
    const int32_t target = m.Words({0, 0, 0, 7});
    m.SetGlobals({{"r", T(18)}, {"", T(0)}}, {target, 3});
    m.Frame(0, {999, 0});  // the local r names a page that is gone
    CTokenResult r = Resolve(m, "r");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.kind, CTokenResult::kGlobal);
    EXPECT_EQ(r.intValue, 7);

    // Drops the declarations only; the words on the global page stay. The one r left is the local
    // whose page 999 does not exist.
    m.globals.clear();
    r = Resolve(m, "r");
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.type.code, 18);
    CExpression e;
    // The type kept from the failed read is what lets the comparison work: a reference that cannot
    // be followed compares equal to NULL instead of failing the evaluation.
    ASSERT_TRUE(e.Parse("r === NULL"));
    std::string text;
    ASSERT_TRUE(e.EvaluateToString(text, m.Views()));
    EXPECT_EQ(text, "true");
}

TEST(WatchReading, ValueTreesStopAtDepthFour) {
    // A node whose next member is the node itself: only the depth bound ends the reading.
    CModel m;
    m.structs = {{"Node", {{"v", T(10)}, {"next", Named(13, "Node")}}}};
    // The node must hold its own page number, so the number is taken before the page is built. The
    // model's constructor used 0 for the globals, so node is 1 and the page holds {5, 1}.
    const int32_t node = m.next;
    m.Struct(0, {5, node});
    m.SetGlobals({{"head", Named(13, "Node")}}, {node});
    // Depth counts from head at 0, and each next adds one. Three steps reach depth 3, where v is
    // still read as 5; a fourth reaches depth 4, where there is no v to find.
    const std::pair<const char*, const char*> cases[] = {
        {"head.v", "5"},
        {"head.next.next.next.v", "5"},       // a struct at depth 3 still has members
        {"head.next.next.next.next.v", "?"},  // the one at depth 4 has none
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        CExpression e;
        ASSERT_TRUE(e.Parse(text));
        // The return value is not checked, so the preset gives the failing case a text to compare
        // if the call leaves out as it was.
        std::string out = "?";
        e.EvaluateToString(out, m.Views());
        EXPECT_EQ(out, want);
    }
    // The bound cuts the members and not the value: the node at depth 4 is itself valid and only
    // its list of children is empty.
    CExpression e;
    ASSERT_TRUE(e.Parse("head.next.next.next.next"));
    CTokenResult deep;
    e.Evaluate(deep, m.Views());
    EXPECT_TRUE(deep.valid);
    EXPECT_TRUE(deep.children.empty());
}

TEST(WatchReading, ArraysDelegatesOptionalsAndMissingSubTypes) {
    CModel m;
    const int32_t a = m.Words({1, 2, 3, 4, 5});
    const int32_t d = m.Delegate(2);
    // Words by slot: a is 0, d is 1, gone is 2, some is 3 and 4, none is 5 and 6, bare is 7, twice
    // is 8 and 9. An optional's last slot is its flag, 0 for a held value and 1 for none, so some
    // is (8, 0) and none is (8, 1).
    m.SetGlobals({{"a", T(79, T(10))},
                  {"d", T(63)},
                  {"gone", T(63)},
                  {"some", T(86, T(10))},
                  {"", T(0)},
                  {"none", T(86, T(10))},
                  {"", T(0)},
                  {"bare", T(79)},
                  {"twice", T(86, T(86, T(10)))},
                  {"", T(0)}},
                 {a, d, 999, 8, 0, 8, 1, a, 6, 1});
    const CTokenResult arr = Resolve(m, "a");
    ASSERT_TRUE(arr.valid);
    // The element count comes from the page's size: five words of one slot each make five
    // children, nameless and typed by the array's sub-type.
    ASSERT_EQ(arr.children.size(), 5u);
    for (const CTokenResult& c : arr.children) {
        EXPECT_EQ(c.type.code, 10);
        EXPECT_TRUE(c.name.empty());
        EXPECT_TRUE(c.valid);
    }
    EXPECT_EQ(arr.children[4].intValue, 5);
    // The delegate page has six words, and at three words an entry that reads as 2.
    EXPECT_EQ(Resolve(m, "d").intValue, 2);
    const CTokenResult gone = Resolve(m, "gone");
    EXPECT_TRUE(gone.valid);
    // A delegate whose page does not exist is still a valid value, with -1 as its count. That
    // differs from a reference to a page that is gone, which is not valid.
    EXPECT_EQ(gone.intValue, -1);
    const CTokenResult some = Resolve(m, "some");
    ASSERT_EQ(some.children.size(), 1u);
    EXPECT_EQ(some.children[0].intValue, 8);
    // The value slot of none holds 8 as well, so only the flag can be what makes it empty.
    EXPECT_TRUE(Resolve(m, "none").children.empty());
    EXPECT_TRUE(Resolve(m, "none").valid);
    // int?? with flag 1: a value holding an empty value.
    const CTokenResult twice = Resolve(m, "twice");
    ASSERT_EQ(twice.children.size(), 1u);
    EXPECT_TRUE(twice.children[0].children.empty());
    // A reference to an optional whose inner value takes two slots finds its flag after both.
    {
        CModel r;
        const int32_t held = r.Words({7});
        // The inner value is a reference, (held, 0), so the flag is the third word. A reader that
        // took the second word for the flag would see 0 on both pages and find the empty one full.
        const int32_t empty = r.Words({held, 0, 1});
        const int32_t full = r.Words({held, 0, 0});
        // The globals e and f are references too, each a page number and an index, here (empty, 0)
        // and (full, 0).
        r.SetGlobals({{"e", T(87, T(18))}, {"", T(0)}, {"f", T(87, T(18))}, {"", T(0)}}, {empty, 0, full, 0});
        EXPECT_EQ(Resolve(r, "e").Describe(),
                  Sjis("ｸﾞﾛｰﾊﾞﾙ ref ref int? e = Pointer(" + std::to_string(empty) + ", 0) -> None()"));
        const CTokenResult f = Resolve(r, "f");
        ASSERT_EQ(f.children.size(), 1u);
        // Two references are followed: f leads to the page full, and the pair at its start leads
        // to word 0 of held, which is 7.
        EXPECT_EQ(f.children[0].intValue, 7);
    }
    // An array type without its element type is not read.
    const CTokenResult bare = Resolve(m, "bare");
    EXPECT_FALSE(bare.valid);
    EXPECT_EQ(bare.Describe(), Sjis("ｸﾞﾛｰﾊﾞﾙ array<?\?\?> bare = ?"));
}

// Slots a variable takes, as the value reader and the reference counter both count them. An
// optional adds its flag slot to whatever its value takes, even none.
TEST(WatchReading, SlotCountsOfEveryTypeShape) {
    // The flag is added once for a chain of optionals: over code 18 the count is 2 + 1 = 3, but an
    // optional of an optional int is 1 + 1 = 2, not 3. Over the unknown code 999 it is 0 + 1 = 1,
    // while an optional with no sub-type at all takes 0.
    const struct {
        Type type;
        int32_t slots;
    } cases[] = {
        {T(10), 1},         {T(18), 2},
        {T(999), 0},        {T(79, T(10)), 1},
        {T(82, T(10)), 2},  {T(82, T(12)), 1},
        {T(82), 0},         {T(86, T(10)), 2},
        {T(86, T(18)), 3},  {T(86, T(86, T(10))), 2},
        {T(86, T(999)), 1}, {T(86, T(86, T(999))), 1},
        {T(86), 0},
    };
    for (const auto& c : cases) {
        // The same descriptor goes through both counters, once converted to an SType and once as
        // it is. If the two disagreed, slot positions and reference counts would drift apart after
        // the first such variable.
        const CTokenResult::SType type = CTokenResult::SType::FromObjType(c.type.get());
        EXPECT_EQ(type.GetSlotCount(), c.slots) << type.GetName();
        EXPECT_EQ(dpanalysis::GetTypeSlotCount(c.type.get()), c.slots) << type.GetName();
    }
}

TEST(WatchReading, MainAloneWalksTwoEntriesAndTheBottomFindsNothing) {
    CModel m;
    m.functions = {{{"i", T(10)}}};
    m.Frame(0, {4});
    m.visited.clear();
    EXPECT_FALSE(Resolve(m, "missing").valid);
    // A name found nowhere walks the whole stack: entry 0 is main's page and entry 1 the -1 at the
    // bottom, where the walk ends without asking for entry 2.
    EXPECT_EQ(m.visited, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m.GetLocalStackDepth(), 2);
    // The bottom entry must not be taken for a frame: a search for function -1 gives -1, while
    // function 0 gives main's page.
    EXPECT_EQ(dpanalysis::FindFramePage(&m, -1), -1);
    EXPECT_EQ(dpanalysis::FindFramePage(&m, 0), m.stack[0]);
    EXPECT_EQ(Resolve(m, "i").intValue, 4);
}

TEST(WatchReading, VariableSourcesByKind) {
    CModel m;
    m.structs = {{"Box", {{"w", T(11)}}}};
    m.functions = {{{"i", T(10)}}};
    m.SetGlobals({{"g", T(10)}}, {11});
    // One frame serves two kinds of source: its own slot 0 holds 22 for the local, and its this
    // page holds 0.25 for the member w.
    m.Frame(0, {22}, m.Struct(0, {CModel::Bits(0.25f)}));
    struct SCase {
        CVarSource source;
        bool valid;
        int32_t type;
        std::string value;
    };
    // Kind 2 is a constant: its value comes from the source itself and not from a page, so the
    // index is -1.
    CVarSource fconst(2, T(11), "RATE", -1, 0);
    fconst.floatValue = 1.5f;
    CVarSource bconst(2, T(47), "FLAG", -1, 0);
    bconst.intValue = 2;
    // Kinds 0, 1 and 3 read slot 0 of the global page, of the function's frame and of that frame's
    // this page. The constants change their code on the way, 11 to 3 and 47 to 48. A struct
    // constant and the kind 7 are refused.
    const SCase cases[] = {
        {CVarSource(0, T(10), "g", 0, -1), true, 10, "11"},
        {CVarSource(1, T(10), "i", 0, 0), true, 10, "22"},
        {CVarSource(1, T(10), "i", 0, 5), false, 10, ""},  // no frame of that function
        {CVarSource(3, T(11), "w", 0, 0), true, 11, "0.250000"},
        {fconst, true, 3, "1.500000"},
        {bconst, true, 48, "true"},
        {CVarSource(2, Named(13, "Box"), "B", -1, 0), false, 13, ""},
        {CVarSource(7, T(10), "odd", 0, 0), false, 10, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.source.GetName());
        CTokenResult r;
        EXPECT_EQ(r.SetFromVarSource(&c.source, m.Views()), c.valid);
        // Type and name are checked for refused sources too: a failed read must still say what it
        // was asked for.
        EXPECT_EQ(r.type.code, c.type);
        EXPECT_EQ(r.name, c.source.GetName());
        if (c.valid) {
            EXPECT_EQ(r.ToString(), c.value);
        }
    }
    // A bool constant keeps its stored number.
    CTokenResult flag;
    flag.SetFromVarSource(&bconst, m.Views());
    // The text is "true" for 2 as for 1, yet the number must not be folded to 1.
    EXPECT_EQ(flag.intValue, 2);
}

// ---- text

TEST(WatchText, DescribeLinesAreByteExact) {
    CModel m;
    m.structs = {{"S", {{"a", T(10)}, {"bb", T(12)}}}, {"Empty", {}}};
    m.functions = {{{"s", T(12)}}};
    // The page number is fixed because the expected text spells it out: r is (12, 3) and prints as
    // Pointer(12, 3) -> 7. Pages made after it are numbered from 13.
    m.Place(12, {0, 0, 0, 7});
    const int32_t st = m.Struct(0, {1, m.Text("x")});
    const int32_t list = m.Words({1, 22, 3});
    const int32_t ten = m.Words({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    const int32_t empty = m.Struct(1, {});
    const int32_t rsPage = m.Text("abc");
    // Words by slot: r takes 1 and 2, none takes 7 and 8 with flag 1, dead takes 11 and 12. The
    // reference rs, of code 20, takes only the last slot, so its text shows a page and no index.
    m.SetGlobals({{"count", T(10)},
                  {"r", T(18)},
                  {"", T(0)},
                  {"st", Named(13, "S")},
                  {"list", T(79, T(10))},
                  {"ten", T(79, T(10))},
                  {"e", Named(13, "Empty")},
                  {"none", T(86, T(10))},
                  {"", T(0)},
                  {"d", T(63)},
                  {"nod", T(63)},
                  {"dead", T(18)},
                  {"", T(0)},
                  {"flag", T(47)},
                  {"rs", T(20)}},
                 {5, 12, 3, st, list, ten, empty, 0, 1, m.Delegate(2), 998, 999, 0, 1, rsPage});
    // The this page is given struct number 2, which exists only once Holder is added below. That
    // order works because the number is looked up when a name is resolved, not when the page is
    // made.
    m.Frame(0, {m.Text("abc")}, m.Struct(2, {CModel::Bits(1.5f)}));
    m.structs.push_back({"Holder", {{"f", T(11)}}});
    // Array elements are padded to the widest one, so 1 and 3 take the room of 22. Ten elements
    // fill a line, and the line begun after the tenth stays in the text as four blanks.
    const std::pair<std::string, std::string> cases[] = {
        {"count", "ｸﾞﾛｰﾊﾞﾙ int count = 5"},
        {"s", "ﾛｰｶﾙ string s = \"abc\""},
        {"f", "ﾒﾝﾊﾞ float f = 1.500000"},
        {"r", "ｸﾞﾛｰﾊﾞﾙ ref int r = Pointer(12, 3) -> 7"},
        {"st", "ｸﾞﾛｰﾊﾞﾙ S st = {\nint a     : 1\nstring bb : \"x\"\n}"},
        {"list", "ｸﾞﾛｰﾊﾞﾙ array<int> list = {\n    1,  22, 3,  \n}"},
        {"ten", "ｸﾞﾛｰﾊﾞﾙ array<int> ten = {\n    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, \n    \n}"},
        {"e", "ｸﾞﾛｰﾊﾞﾙ Empty e = { }"},
        {"none", "ｸﾞﾛｰﾊﾞﾙ int? none = None()"},
        {"d", "ｸﾞﾛｰﾊﾞﾙ delegate d = [2]"},
        {"nod", "ｸﾞﾛｰﾊﾞﾙ delegate nod = []"},
        {"dead", "ｸﾞﾛｰﾊﾞﾙ ref int dead = ?"},
        {"flag", "ｸﾞﾛｰﾊﾞﾙ bool flag = true"},
        {"rs", "ｸﾞﾛｰﾊﾞﾙ ref string rs = Pointer(" + std::to_string(rsPage) + ") -> \"abc\""},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Resolve(m, name).Describe(), Sjis(want));
    }
    CVarSource n(2, T(10), "N", -1, 0);
    n.intValue = 3;
    CTokenResult constant;
    constant.SetFromVarSource(&n, m.Views());
    EXPECT_EQ(constant.Describe(), "const int N = 3");
    // A kind with no scope word gives an empty prefix, but the space after it is still written.
    constant.kind = 9;
    EXPECT_EQ(constant.Describe(), " int N = 3");
}

TEST(WatchText, DescribeExpandsTwoLevelsAndShowsTheThirdAsDots) {
    CModel m;
    m.structs = {{"Outer", {{"mid", Named(13, "Mid")}, {"k", T(10)}}},
                 {"Mid", {{"in", Named(13, "Inner")}, {"xs", T(79, T(10))}}},
                 {"Inner", {{"z", T(10)}}}};
    // Built from the inside out, since each struct page holds the page numbers of its members.
    const int32_t inner = m.Struct(2, {9});
    const int32_t xs = m.Words({4, 5});
    const int32_t mid = m.Struct(1, {inner, xs});
    m.SetGlobals({{"o", Named(13, "Outer")}}, {m.Struct(0, {mid, 1})});
    // Names are padded within their own block: k is widened to match "Mid mid" and in to match
    // "array<int> xs". Members of the outer struct are not indented, those of mid are by four, and
    // the third level is only dots.
    EXPECT_EQ(Resolve(m, "o").Describe(), Sjis("ｸﾞﾛｰﾊﾞﾙ Outer o = {\n"
                                               "Mid mid : {\n"
                                               "    Inner in      : {...}\n"
                                               "    array<int> xs : {...}\n"
                                               "}\n"
                                               "int k   : 1\n"
                                               "}"));
    // A struct holding an array: the array is expanded one level in.
    m.SetGlobals({{"mm", Named(13, "Mid")}}, {mid});
    // With Mid on top the same pages sit one level higher, so both of its members open. The
    // array's elements are indented by eight and its closing brace by four, unlike the struct's
    // brace.
    EXPECT_EQ(Resolve(m, "mm").Describe(), Sjis("ｸﾞﾛｰﾊﾞﾙ Mid mm = {\n"
                                                "Inner in      : {\n"
                                                "    int z : 9\n"
                                                "}\n"
                                                "array<int> xs : {\n"
                                                "        4, 5, \n"
                                                "    }\n"
                                                "}"));
}

TEST(WatchText, TypeNamesByCode) {
    const std::pair<CTokenResult::SType, const char*> cases[] = {
        {{0, "", {}}, "void"},
        {{21, "", {}}, "ref struct"},
        {{21, "P", {}}, "ref P"},
        {{67, "", {}}, "ref delegate"},
        {{80, "", {{12, "", {}}}}, "ref array<string>"},
        {{82, "", {{10, "", {}}}}, "int&"},
        {{87, "", {{11, "", {}}}}, "ref float?"},
        {{89, "", {}}, "ref interface"},
        {{93, "E", {}}, "ref E"},
        {{92, "", {}}, "enum"},
        {{86, "", {}}, "???\?"},
        {{7, "", {}}, "???"},
    };
    for (const auto& [type, want] : cases) EXPECT_EQ(type.GetName(), want) << type.code;
}

}  // namespace
