// The debugger's model over a paused machine made of tables: the call-stack list, display names,
// type names and value texts, page titles, the reference recount and the referrer search.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/dpanalysis/model.h"
#include "foundation/common/codepage.h"
#include "tests/debug/fakemachine.h"

namespace {

using fakemachine::CMachine;
using fakemachine::Named;
using fakemachine::T;

std::vector<std::pair<std::string, int32_t>> Stack(dpanalysis::CModel& model) {
    model.CallStack().Update();
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& e : model.CallStack().Entries()) out.emplace_back(e.displayName, e.localPage);
    return out;
}

TEST(DebuggerModel, CallStackListsEveryFrameMainFirst) {
    CMachine vm;
    vm.functionNames = {"main", "CFoo@Draw"};
    dpanalysis::CModel model(nullptr);
    ASSERT_TRUE(model.Init(vm.Views()));
    EXPECT_TRUE(Stack(model).empty());  // depth 1: only the bottom entry
    const int32_t mainPage = vm.Frame(0, {});
    EXPECT_EQ(Stack(model), (std::vector<std::pair<std::string, int32_t>>{{"main", mainPage}}));
    const int32_t self = vm.Struct(0, {});
    const int32_t draw = vm.Frame(1, {}, self);
    EXPECT_EQ(Stack(model), (std::vector<std::pair<std::string, int32_t>>{{"main", mainPage}, {"CFoo::Draw", draw}}));
    EXPECT_EQ(model.CallStack().Entries()[1].functionName, "CFoo@Draw");
    EXPECT_EQ(model.CallStack().Entries()[1].thisPage, self);
    EXPECT_EQ(model.CallStack().Entries()[0].thisPage, -1);
    // Without the views the model refuses to start.
    dpanalysis::SVMInterfaces partial = vm.Views();
    partial.debug = nullptr;
    EXPECT_FALSE(model.Init(partial));
}

TEST(DebuggerModel, DisplayNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"CFoo@Draw", "CFoo::Draw"},
        {"CFoo@0", "CFoo::CFoo"},
        {"CFoo@1", "CFoo::~CFoo"},
        {"CFoo@2", "CFoo::!CFoo"},
        {"ns:CFoo@0", "ns:CFoo::CFoo"},  // the class name starts after the last ':'
        {"A@B@1", "A::B::~A@B"},         // the segment start stays at the name's start
        {"main", "main"},
        {common::Cp932("表@0"), common::Cp932("表::表")},
        {"\x83@0", "\x83@0"},  // a lead byte takes the '@' with it
        {"F@", "F::"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(dpanalysis::MakeDisplayFunctionName(name), shown) << name;
}

TEST(DebuggerModel, TypeNamesAndValueTexts) {
    CMachine vm;
    const int32_t text = vm.Text("hi");
    dpanalysis::CModel model(nullptr);
    ASSERT_TRUE(model.Init(vm.Views()));
    struct SCase {
        fakemachine::Type type;
        std::string name;
        int32_t value;
        std::string shown;
    };
    const SCase cases[] = {
        {T(10), "int", -5, "-5"},
        {T(11), "float", CMachine::Bits(1.5f), "1.50000"},
        {T(12), "string", text, "hi"},
        {T(12), "string", 99, ""},
        {T(47), "bool", 2, "true"},
        {T(47), "bool", 0, "false"},
        {Named(13, "Point"), "Point", 42, "<     42>"},
        {T(86, T(10)), "int?", 7, "7"},
        {T(92), "enum", 3, "3"},
        {T(79, T(11)), "array<float>", -1, "<     -1>"},
        {T(80, Named(13, "P")), "ref array<P>", 1, "<      1>"},
        {T(82, T(10)), "int&", 1, "<      1>"},
        {T(87, T(12)), "ref string?", 1, "<      1>"},
        {Named(21, "P"), "ref P", 1, "<      1>"},
        {T(51), "ref bool", 1, "<      1>"},
        {T(63), "delegate", 1, "<      1>"},
        {T(0), "void", 1, "<      1>"},
        {T(74), "???", 1, "<      1>"},
        {nullptr, "???", 1234567, "<1234567>"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(dpanalysis::CModel::GetTypeName(c.type.get()), c.name) << c.name;
        EXPECT_EQ(model.FormatValue(c.type.get(), c.value), c.shown) << c.name;
    }
}

TEST(DebuggerModel, SlotsAndTitles) {
    CMachine vm;
    vm.functionNames = {"main", ""};
    vm.structs = {{"Point", {{"x", T(10)}, {"y", T(11)}}}};
    vm.locals = {{{"i", T(10)}}};
    const int32_t point = vm.Struct(0, {3, CMachine::Bits(0.25f)});
    const int32_t list = vm.Array(T(10), std::vector<int32_t>(13, 5));
    const int32_t text = vm.Text("abc");
    const int32_t delegate = vm.Add(5, {point, 0, -1, 7, 9, 3});
    vm.Globals({{"p", Named(13, "Point")}, {"b", T(47)}}, {point, 2});
    const int32_t frame = vm.Frame(0, {4});
    dpanalysis::CModel model(nullptr);
    ASSERT_TRUE(model.Init(vm.Views()));

    EXPECT_EQ(model.GetSlotName(list, 12), "[12]");
    EXPECT_EQ(model.GetSlotCount(list), 13);
    EXPECT_EQ(model.GetSlotCount(point), 2);
    EXPECT_EQ(model.GetSlotCount(delegate), 2);
    EXPECT_EQ(model.GetSlotCount(text), 0);
    std::string shown;
    ASSERT_TRUE(model.GetSlotValueText(point, 1, shown));
    EXPECT_EQ(shown, "0.25000");
    ASSERT_TRUE(model.GetSlotValueText(vm.globalPage, 1, shown));
    EXPECT_EQ(shown, "true");
    ASSERT_TRUE(model.GetSlotValueText(vm.globalPage, 0, shown));
    EXPECT_EQ(shown, "<      0>");
    EXPECT_FALSE(model.GetSlotValueText(point, 2, shown));  // no such member
    EXPECT_FALSE(model.GetSlotValueText(list, 13, shown));  // beyond the memory
    EXPECT_FALSE(model.GetSlotValueText(list, -1, shown));
    EXPECT_TRUE(model.IsExpandable(vm.globalPage, 0));
    EXPECT_FALSE(model.IsExpandable(vm.globalPage, 1));
    EXPECT_FALSE(model.IsExpandable(vm.globalPage, 2));
    ASSERT_TRUE(model.GetDelegateEntryText(delegate, 1, shown));
    EXPECT_EQ(shown,
              "     7 <???"
              "> (3)");
    ASSERT_TRUE(model.GetDelegateEntryText(delegate, 0, shown));
    EXPECT_EQ(shown, "     0 <main> (-1)");
    EXPECT_FALSE(model.GetDelegateEntryText(delegate, 2, shown));

    EXPECT_EQ(model.GetPageTitle(vm.globalPage), common::Cp932("グローバルページ"));
    EXPECT_EQ(model.GetPageTitle(frame), "main()");
    EXPECT_EQ(model.GetPageTitle(text), "\"abc\"");
    EXPECT_EQ(model.GetPageTitle(list), "array<int>");
    EXPECT_EQ(model.GetPageTitle(point), "Point");
    EXPECT_EQ(model.GetPageTitle(delegate), "delegate");
    EXPECT_EQ(model.GetPageTitle(500), "(empty)");
    vm.pages[point].structNumber = 9;
    EXPECT_EQ(model.GetPageTitle(point), common::Cp932("構造体"));
    EXPECT_EQ(model.GetPageStructName(point), "struct");
    vm.pages[frame].function = 5;
    EXPECT_EQ(model.GetPageTitle(frame), common::Cp932("関数"));
    vm.pages[text].hasMemory = false;
    EXPECT_EQ(model.GetPageTitle(text), "\"\"");
    EXPECT_EQ(model.GetTotalPageBytes(), 8 + 52 + 24 + 8 + 4);
}

TEST(DebuggerModel, ReferenceRecountFromTheRoots) {
    CMachine vm;
    vm.structs = {{"Node", {{"next", Named(13, "Node")}, {"n", T(10)}}}};
    vm.locals = {{{"a", Named(13, "Node")}, {"b", Named(13, "Node")}}};
    // Page 0: a struct referenced from two slots of main and from the this-page stack: 3.
    const int32_t shared = vm.Struct(0, {-1, 1}, 3);
    const int32_t text = vm.Text("t");
    const int32_t list = vm.Array(T(12), {text, -1});
    vm.Globals({{"l", T(79, T(12))}}, {list});
    vm.Frame(0, {shared, shared});
    vm.thisStack = {shared};
    dpanalysis::CModel model(nullptr);
    ASSERT_TRUE(model.Init(vm.Views()));
    std::vector<dpanalysis::SRefMismatch> mismatches;
    // An array element of -1 is counted like any other value and fails the walk.
    EXPECT_FALSE(model.CheckReferenceCounts(mismatches));
    vm.pages[list].memory.bytes.resize(4);

    // A page number without a page is never a mismatch; a count that differs is.
    mismatches.clear();
    EXPECT_TRUE(model.CheckReferenceCounts(mismatches));
    EXPECT_TRUE(mismatches.empty());
    vm.pages[shared].refCount = 2;
    vm.pages[text].refCount = 4;
    vm.pages[7] = {};
    vm.pages[7].kind = -1;
    vm.pageCount = 8;
    EXPECT_FALSE(model.CheckReferenceCounts(mismatches));
    ASSERT_EQ(mismatches.size(), 2u);
    EXPECT_EQ(std::make_pair(mismatches[0].page, mismatches[0].counted), std::make_pair(shared, 3));
    EXPECT_EQ(std::make_pair(mismatches[1].page, mismatches[1].counted), std::make_pair(text, 1));

    // A long chain of structs is walked without deep recursion.
    CMachine chain;
    chain.structs = vm.structs;
    const int32_t n = 30000;
    for (int32_t i = 0; i < n; ++i) chain.Struct(0, {i + 1 < n ? i + 1 : -1, 0});
    chain.Globals({{"head", Named(13, "Node")}}, {0});
    dpanalysis::CModel chained(nullptr);
    ASSERT_TRUE(chained.Init(chain.Views()));
    mismatches.clear();
    EXPECT_TRUE(chained.CheckReferenceCounts(mismatches));

    // Referrers: the slots holding the page, then the this-page stack entry.
    std::vector<dpanalysis::SReferrer> referrers;
    ASSERT_TRUE(model.FindReferrers(shared, referrers));
    ASSERT_EQ(referrers.size(), 3u);
    EXPECT_EQ(referrers[0].slotName, "a");
    EXPECT_EQ(referrers[1].slotName, "b");
    EXPECT_EQ(referrers[1].kind, 1);
    EXPECT_EQ(std::make_tuple(referrers[2].kind, referrers[2].page, referrers[2].slot, referrers[2].title),
              std::make_tuple(4, shared, 0, std::string("Node")));
}

}  // namespace
