// The debugger's replies byte for byte: every expected block is written here field by field
// (little-endian int32, one-byte flags, cp932 texts with their 0 byte) from a paused machine and a
// debug-information file made of tables, and the value edit the tool sends.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/dpanalysis/model.h"
#include "debug/dpanalysis/payloads.h"
#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "tests/debug/fakedebugfile.h"
#include "tests/debug/fakemachine.h"

namespace {

using fakemachine::CMachine;
using fakemachine::Named;
using fakemachine::T;

// The expected bytes, written by hand.
struct CBytes {
    CBytes& I(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    CBytes& S(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    CBytes& B(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    CBytes& F(float f) { return I(CMachine::Bits(f)); }
    std::vector<uint8_t> bytes;
};

const std::string kGlobalTitle = common::Cp932("グローバルページ");

class Payloads : public ::testing::Test {
protected:
    Payloads() : model(&file) {
        vm.functionNames = {"main", "CFoo@Draw"};
        vm.structs = {{"CFoo", {{"x", T(10)}, {"list", T(79, T(10))}}}};
        vm.locals = {{{"v", T(10)}, {"b", T(47)}}, {{"k", T(11)}}};
        text = vm.Text("hi");
        list = vm.Array(T(10), {4, 5});
        foo = vm.Struct(0, {3, list}, 2);
        global = vm.Globals({{"g", T(10)}, {"s", T(12)}, {"foo", Named(13, "CFoo")}}, {9, text, foo});
        mainPage = vm.Frame(0, {7, 1}, -1, -1);
        draw = vm.Frame(1, {CMachine::Bits(1.5f)}, foo, 20);
        vm.thisStack = {foo};
        delegate = vm.Add(5, {foo, 1, -1}, 0);
        vm.codeOffset = 30;
        file.lines = {{20, {0, 3}}, {30, {0, 7}}};
        file.files.resize(2);
        file.files[0].name = "main.s";
        file.files[1].name = "inc.s";
        EXPECT_TRUE(model.Init(vm.Views()));
        model.CallStack().Update();
    }
    std::vector<uint8_t> Run(bool (*write)(dpanalysis::CModel&, int32_t, fileimage::CFileImageMaker&), int32_t page) {
        fileimage::CFileImageMaker out;
        if (!write(model, page, out)) return {0xEE};
        return out.GetData();
    }

    CMachine vm;
    fakedebugfile::CDebugFile file;
    dpanalysis::CModel model;
    int32_t text, list, foo, global, mainPage, draw, delegate;
};

TEST_F(Payloads, DebugInformation) {
    fakedebugfile::SFile& main = file.files[0];
    main.text.bytes = {'a', 'b', 0, 'z'};
    fakedebugfile::SVarSource v;
    v.kind = 1;
    v.type = T(10);
    v.name = "v";
    v.a = 1, v.b = 2, v.c = 3, v.d = 4, v.index = 0, v.function = 0, v.intValue = 0, v.floatValue = 0.5f;
    main.vars.push_back(v);
    fakedebugfile::SVarSource n;
    n.kind = 2;
    n.name = "N";
    n.intValue = 30;
    n.stringValue = "s";
    main.vars.push_back(n);
    file.structs.emplace_back("CFoo", "info", 3, std::vector<fakedebugfile::CFunction>{{"CFoo@Draw", "m", 4}});
    file.functions = {{"main", "", 0}, {"CFoo@Draw", "m", 4}};

    CBytes want;
    want.I(2).S("main.s").S("ab").I(2);
    want.I(1).I(10).S("").S("v").I(1).I(2).I(3).I(4).I(0).I(0).I(0).F(0.5f).S("");
    want.I(2).I(-1).S("").S("N").I(0).I(0).I(0).I(0).I(0).I(-1).I(30).F(0).S("s");
    want.S("inc.s").S("").I(0);
    want.I(1).S("CFoo").S("info").I(3).I(1).S("CFoo@Draw").S("m").I(4);
    want.I(2).S("main").S("").I(0).S("CFoo@Draw").S("m").I(4);
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(dpanalysis::WriteDebugInfo(&file, out));
    EXPECT_EQ(out.GetData(), want.bytes);
    // A variable source counted but missing abandons the whole reply.
    file.missingVars = 1;
    fileimage::CFileImageMaker lost;
    EXPECT_FALSE(dpanalysis::WriteDebugInfo(&file, lost));
}

TEST_F(Payloads, BreakPointListAndCallStack) {
    fileimage::CFileImageMaker empty;
    model.BreakPoints().Write(empty);
    EXPECT_EQ(empty.GetData(), CBytes().I(0).bytes);

    // main first (its return offset has no line), then the method at the line of its return
    // offset in main.
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(dpanalysis::WriteCallStack(model, out));
    EXPECT_EQ(out.GetData(), CBytes()
                                 .I(2)
                                 .I(mainPage)
                                 .S("main")
                                 .S("main")
                                 .I(-1)
                                 .I(-1)
                                 .I(-1)
                                 .I(draw)
                                 .S("CFoo@Draw")
                                 .S("CFoo::Draw")
                                 .I(foo)
                                 .I(0)
                                 .I(3)
                                 .bytes);
}

TEST_F(Payloads, PageContentsAndSlotExpansion) {
    // A method's page starts with its "this" entry.
    EXPECT_EQ(Run(dpanalysis::WritePageContents, draw), CBytes()
                                                            .I(2)
                                                            .I(13)
                                                            .S("CFoo")
                                                            .S("this")
                                                            .I(foo)
                                                            .S("")
                                                            .I(2)
                                                            .I(1)
                                                            .I(foo)
                                                            .I(0)
                                                            .I(11)
                                                            .S("float")
                                                            .S("k")
                                                            .F(1.5f)
                                                            .S("1.50000")
                                                            .I(0)
                                                            .I(0)
                                                            .I(draw)
                                                            .I(0)
                                                            .bytes);
    EXPECT_EQ(Run(dpanalysis::WritePageContents, mainPage), CBytes()
                                                                .I(2)
                                                                .I(10)
                                                                .S("int")
                                                                .S("v")
                                                                .I(7)
                                                                .S("7")
                                                                .I(0)
                                                                .I(0)
                                                                .I(mainPage)
                                                                .I(0)
                                                                .I(47)
                                                                .S("bool")
                                                                .S("b")
                                                                .I(1)
                                                                .S("true")
                                                                .I(0)
                                                                .I(0)
                                                                .I(mainPage)
                                                                .I(1)
                                                                .bytes);
    EXPECT_EQ(Run(dpanalysis::WritePageContents, text), std::vector<uint8_t>{0xEE});    // no reply
    EXPECT_EQ(Run(dpanalysis::WritePageContents, global), std::vector<uint8_t>{0xEE});  // no reply

    fileimage::CFileImageMaker out;
    ASSERT_TRUE(dpanalysis::WriteSlotExpansion(model, global, 2, out));
    EXPECT_EQ(out.GetData(),
              CBytes().I(0).I(13).S("CFoo").S("foo").I(foo).S("<      2>").I(2).I(1).I(global).I(2).bytes);
    fileimage::CFileImageMaker array;
    ASSERT_TRUE(dpanalysis::WriteSlotExpansion(model, list, 0, array));
    EXPECT_EQ(array.GetData(), CBytes()
                                   .I(2)
                                   .I(10)
                                   .S("int")
                                   .S("[0]")
                                   .I(4)
                                   .S("4")
                                   .I(0)
                                   .I(0)
                                   .I(list)
                                   .I(0)
                                   .I(10)
                                   .S("int")
                                   .S("[1]")
                                   .I(5)
                                   .S("5")
                                   .I(0)
                                   .I(0)
                                   .I(list)
                                   .I(1)
                                   .bytes);
    fileimage::CFileImageMaker none;
    EXPECT_FALSE(dpanalysis::WriteSlotExpansion(model, global, 3, none));  // no such slot
}

TEST_F(Payloads, PageListAndPageViews) {
    fileimage::CFileImageMaker pages;
    ASSERT_TRUE(dpanalysis::WritePageList(model, pages));
    EXPECT_EQ(pages.GetData(), CBytes()
                                   .I(7)
                                   .I(2)
                                   .S("\"hi\"")
                                   .I(1)
                                   .I(3)
                                   .I(3)
                                   .S("array<int>")
                                   .I(1)
                                   .I(8)
                                   .I(4)
                                   .S("CFoo")
                                   .I(2)
                                   .I(8)
                                   .I(0)
                                   .S(kGlobalTitle)
                                   .I(1)
                                   .I(12)
                                   .I(1)
                                   .S("main()")
                                   .I(1)
                                   .I(8)
                                   .I(1)
                                   .S("CFoo@Draw()")
                                   .I(1)
                                   .I(4)
                                   .I(5)
                                   .S("delegate")
                                   .I(0)
                                   .I(12)
                                   .I(55)
                                   .bytes);

    struct SCase {
        int32_t page, slot;
        int32_t resolved;
        std::vector<uint8_t> view;
    };
    const SCase cases[] = {
        // -3: call-stack entry 0 is main.
        {-3, 0, mainPage,
         CBytes()
             .I(1)
             .I(2)
             .S("main()")
             .S("int")
             .S("v")
             .I(7)
             .S("7")
             .B(0)
             .I(0)
             .I(mainPage)
             .I(0)
             .S("bool")
             .S("b")
             .I(1)
             .S("true")
             .B(0)
             .I(0)
             .I(mainPage)
             .I(1)
             .bytes},
        {-3, 1, draw,
         CBytes().I(1).I(1).S("CFoo@Draw()").S("float").S("k").F(1.5f).S("1.50000").B(0).I(0).I(draw).I(0).bytes},
        // -2: the innermost local page.
        {-2, -1, draw,
         CBytes().I(1).I(1).S("CFoo@Draw()").S("float").S("k").F(1.5f).S("1.50000").B(0).I(0).I(draw).I(0).bytes},
        // The global page has no title; a slot selects the page it holds.
        {global, -1, global,
         CBytes()
             .I(0)
             .I(3)
             .S("int")
             .S("g")
             .I(9)
             .S("9")
             .B(0)
             .I(0)
             .I(global)
             .I(0)
             .S("string")
             .S("s")
             .I(text)
             .S("hi")
             .B(1)
             .I(1)
             .I(global)
             .I(1)
             .S("CFoo")
             .S("foo")
             .I(foo)
             .S("<      2>")
             .B(1)
             .I(2)
             .I(global)
             .I(2)
             .bytes},
        {global, 2, foo,
         CBytes()
             .I(4)
             .I(2)
             .S("CFoo")
             .S("int")
             .S("x")
             .I(3)
             .S("3")
             .B(0)
             .I(0)
             .I(foo)
             .I(0)
             .S("array<int>")
             .S("list")
             .I(list)
             .S("<      1>")
             .B(1)
             .I(1)
             .I(foo)
             .I(1)
             .bytes},
        // Array slots have neither type name nor slot name.
        {list, -1, list,
         CBytes()
             .I(3)
             .I(2)
             .S("array<int>")
             .I(4)
             .S("4")
             .B(0)
             .I(0)
             .I(list)
             .I(0)
             .I(5)
             .S("5")
             .B(0)
             .I(0)
             .I(list)
             .I(1)
             .bytes},
        {text, -1, text, CBytes().I(2).S("hi").bytes},
        {delegate, -1, delegate, CBytes().I(5).I(1).S("     2 <CFoo@Draw> (-1)").I(foo).I(2).bytes},
        // Failing selectors: -3 reaching the bottom entry or beyond, a slot outside, a page out of use.
        {-3, 2, -1, {}},
        {-3, 3, -1, {}},
        {-3, -1, -1, {}},
        {global, 3, -1, {}},
        {77, -1, -1, {}},
    };
    for (const SCase& c : cases) {
        int32_t page = c.page, slot = c.slot;
        const bool resolved = dpanalysis::ResolvePageSelector(model, page, slot);
        ASSERT_EQ(resolved, c.resolved != -1) << c.page << "," << c.slot;
        if (!resolved) continue;
        EXPECT_EQ(std::make_pair(page, slot), std::make_pair(c.resolved, -1));
        fileimage::CFileImageMaker out;
        ASSERT_TRUE(dpanalysis::WritePageView(model, page, out));
        EXPECT_EQ(out.GetData(), c.view) << c.page << "," << c.slot;
    }

    // Show page: the view of page 0, the call stack, the selected view, each with the total.
    fileimage::CFileImageMaker shown;
    int32_t resolved = 0;
    ASSERT_TRUE(dpanalysis::WriteShowPage(model, global, 2, shown, resolved));
    EXPECT_EQ(resolved, foo);
    CBytes want;
    want.I(2).S("hi").I(55);
    want.I(2).I(mainPage).S("main").S("main").I(-1).I(-1).I(-1).I(draw).S("CFoo@Draw").S("CFoo::Draw").I(foo).I(0).I(3);
    want.I(55);
    want.I(4).I(2).S("CFoo").S("int").S("x").I(3).S("3").B(0).I(0).I(foo).I(0);
    want.S("array<int>").S("list").I(list).S("<      1>").B(1).I(1).I(foo).I(1).I(55);
    EXPECT_EQ(shown.GetData(), want.bytes);
}

TEST_F(Payloads, ReferenceCheckAndReferrers) {
    fileimage::CFileImageMaker clean;
    bool passed = false;
    ASSERT_TRUE(dpanalysis::WriteReferenceCheck(model, clean, passed));
    EXPECT_TRUE(passed);
    EXPECT_EQ(clean.GetData(), CBytes().I(0).bytes);
    vm.pages[text].refCount = 2;
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(dpanalysis::WriteReferenceCheck(model, out, passed));
    EXPECT_FALSE(passed);
    EXPECT_EQ(out.GetData(), CBytes().I(1).I(text).I(2).I(1).S("\"hi\"").bytes);

    EXPECT_EQ(Run(dpanalysis::WriteReferrers, foo),
              CBytes().I(2).I(0).I(global).I(2).S(kGlobalTitle).S("foo").I(4).I(foo).I(0).S("CFoo").S("").bytes);
}

// The tool's value edit: u32 length, int32 0, page, slot, text and its 0 byte.
std::vector<uint8_t> Edit(int32_t page, int32_t slot, const std::string& text, int32_t first = 0,
                          int32_t lengthDelta = 0, bool withZero = true) {
    CBytes body;
    body.I(first).I(page).I(slot);
    body.bytes.insert(body.bytes.end(), text.begin(), text.end());
    if (withZero) body.bytes.push_back(0);
    CBytes frame;
    frame.I(static_cast<int32_t>(body.bytes.size()) + lengthDelta);
    frame.bytes.insert(frame.bytes.end(), body.bytes.begin(), body.bytes.end());
    return frame.bytes;
}

TEST_F(Payloads, ValueEditStoresByTheSlotType) {
    struct SCase {
        int32_t page, slot;
        std::string text;
        int32_t before, after;  // the slot's word
    };
    const SCase cases[] = {
        {mainPage, 1, "1", 0, 1},     {mainPage, 1, "abc", 0, 0},
        {mainPage, 1, "true", 0, 1},  {mainPage, 1, "false", 1, 0},
        {mainPage, 1, " -3x", 0, 1},  {mainPage, 1, "0", 1, 0},
        {mainPage, 0, " 42x", 7, 42}, {mainPage, 0, "x42", 7, 7},
        {mainPage, 0, "", 7, 7},      {draw, 0, "2.5", 0, CMachine::Bits(2.5f)},
        {draw, 0, "zz", 5, 5},        {global, 2, "5", foo, foo},  // another type
    };
    for (const SCase& c : cases) {
        std::memcpy(vm.pages[c.page].memory.bytes.data() + c.slot * 4, &c.before, 4);
        dpanalysis::ApplyValueEdit(model, Edit(c.page, c.slot, c.text));
        EXPECT_EQ(vm.Word(c.page, c.slot), c.after) << c.page << "," << c.slot << " «" << c.text << "»";
    }

    // A string edit resizes the page the slot holds: (length + 4) rounded down to 4 bytes.
    ASSERT_TRUE(dpanalysis::ApplyValueEdit(model, Edit(global, 1, "abcd")));
    EXPECT_EQ(vm.pages[text].memory.bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0, 0, 0}));
    ASSERT_TRUE(dpanalysis::ApplyValueEdit(model, Edit(global, 1, "")));
    EXPECT_EQ(vm.pages[text].memory.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
    // A string slot that holds no string page stores nothing.
    vm.pages[global].memory.bytes[4] = static_cast<uint8_t>(foo);
    const std::vector<uint8_t> struct_ = vm.pages[foo].memory.bytes;
    EXPECT_FALSE(dpanalysis::ApplyValueEdit(model, Edit(global, 1, "abcd")));
    EXPECT_EQ(vm.pages[foo].memory.bytes, struct_);

    // Frames that store nothing: a first word other than 0, under 4 bytes, a slot outside the
    // memory, a length word beyond the frame, a text without its 0 inside the stated length.
    const int32_t v = vm.Word(mainPage, 0);
    const std::vector<uint8_t> refused[] = {
        Edit(mainPage, 0, "1", 1),
        {1, 0, 0},
        Edit(mainPage, 2, "1"),
        Edit(mainPage, -1, "1"),
        Edit(99, 0, "1"),
        Edit(mainPage, 0, "1", 0, 1),
        Edit(mainPage, 0, "1", 0, 0, false),
        Edit(mainPage, 0, "12", 0, -1),
        {},
    };
    for (const auto& frame : refused) EXPECT_FALSE(dpanalysis::ApplyValueEdit(model, frame));
    EXPECT_EQ(vm.Word(mainPage, 0), v);
    EXPECT_EQ(vm.Word(mainPage, 1), 0);
}

}  // namespace
