// Script-global save files: a group of globals written and read back by second name and type,
// with the cases a rebuilt script brings (renamed, retyped, new members), ragged arrays,
// optionals, other groups, keys, old versions and the log.
#include "vm/resume/globalsave.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/vmrun.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

// Global indices of the script below.
enum : int32_t { kA, kF, kS, kE, kGrid, kSt, kOi, kOiState, kOs, kOsState, kB, kFlag, kD, kCube };
// Member indices of S.
enum : int32_t { kX, kT, kO, kOState };

// What a rebuilt script may differ in. The defaults give the script the file is saved from; a test
// changes some fields and loads the same file into the result. The two single words land in the
// middle of a line, so they carry no newline.
struct SScriptChanges {
    std::string aSecond = "a";    // second name of global a
    std::string fType = "float";  // type of global f
    // Pasted in as whole lines, so each must end in a newline. The kX and kT indices hold for this
    // default only: with other members the test has to count positions itself.
    std::string members = ".member int x\n.member string t\n";
};

// Builds the script text. The order of the .global lines must match the enum at the top, since the
// tests reach globals by index. An optional takes two slots, its value and then an unnamed void
// slot for its state, which is why kOiState and kOsState have indices of their own.
std::string Script(const SScriptChanges& c = {}) {
    return ".main main\n.objgroup grp\n.objgroup other\n.objgroup deep\n.delegate void D\n"
           ".struct S\n" +
           c.members +
           ".member int? o\n.member void \"\"\n"
           ".global int a second=" +
           c.aSecond +
           " group=grp\n"
           ".global " +
           c.fType +
           " f group=grp\n"
           ".global string s group=grp\n.global string e group=grp\n"
           ".global array<array<int>> grid group=grp\n.global S st group=grp\n"
           ".global int? oi group=grp\n.global void \"\"\n.global string? os group=grp\n.global void \"\"\n"
           ".global int b group=other\n.global bool flag group=grp\n.global D d group=grp\n"
           ".global array<array<array<int>>> cube group=deep\n"
           ".function void main at=body\n    FunctionStart main\nbody:\n    FunctionEnd main\n";
}

// Globals are 32-bit words, so a float goes in as its bit pattern: 2.5f becomes 0x40200000.
// Comparing words instead of floats also keeps the check exact for patterns that are NaN, which
// the random test can produce.
int32_t Bits(float f) {
    int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Each test gets a temporary folder as the save folder, so the saver and loader work on real files
// there. The helpers reach globals by index in the machine's page heap. Those that use ASSERT
// return only from themselves when it fails; the calling test goes on.
class GlobalSaveTest : public testsupport::TempDirTest {
protected:
    GlobalSaveTest() : TempDirTest("globalsave") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        // The trailing backslash is part of the setting, as the folder comes from ToEnginePath
        // without one being relied on.
        savedata::SetSaveFolder(folder + "\\");
    }
    // Both settings are global to the process and outlive the fixture. Tests hand the capture the
    // address of a local string, so it must be detached before the next test prints.
    void TearDown() override {
        platform::SetConsoleCapture(nullptr);
        savedata::SetSaveFolder("");
    }

    static CPageHeap& Heap(vmtest::SMachine& m) { return m.vm->GetPageHeap(); }
    static int32_t G(vmtest::SMachine& m, int32_t index) {
        // A value no test expects, so a read that stores nothing shows up in the failed
        // comparison.
        int32_t w = -12345;
        Heap(m).ReadPageWord(Heap(m).GetGlobalPageNumber(), index, w);
        return w;
    }
    static void SetG(vmtest::SMachine& m, int32_t index, int32_t word) {
        ASSERT_TRUE(Heap(m).WritePageWord(Heap(m).GetGlobalPageNumber(), index, word));
    }
    // A page number that is no string page gives a marker text, so the comparison fails with
    // something readable and no null pointer is followed.
    static std::string Text(vmtest::SMachine& m, int32_t page) {
        CStringPage* p = Heap(m).GetStringPage(page);
        return p ? p->GetText() : "<no string page>";
    }
    static CArrayPage* Array(vmtest::SMachine& m, int32_t page) { return Heap(m).GetArrayPage(page); }
    // The inner arrays' contents of a two-level array.
    static std::vector<std::vector<int32_t>> Rows(vmtest::SMachine& m, int32_t page) {
        std::vector<std::vector<int32_t>> rows;
        CArrayPage* outer = Array(m, page);
        if (!outer) return rows;
        for (int32_t i = 0; i < outer->GetCount(); ++i) {
            // An element of the outer array is one word, the page number of the inner array. An
            // element without an array page yields an empty row, the same as an array of length 0.
            CArrayPage* inner = Array(m, outer->ElementWords(i)[0]);
            rows.emplace_back();
            for (int32_t j = 0; inner && j < inner->GetCount(); ++j) rows.back().push_back(*inner->GetIntAddress(j));
        }
        return rows;
    }
    // Sets a two-level int array to the given rows, replacing what it held. The outer Alloc comes
    // first because the inner pages are then looked up through its elements; the global must
    // already hold an array page.
    static void FillRows(vmtest::SMachine& m, int32_t page, const std::vector<std::vector<int32_t>>& rows) {
        CArrayPage* outer = Array(m, page);
        ASSERT_NE(outer, nullptr);
        ASSERT_TRUE(outer->Alloc(static_cast<int32_t>(rows.size())));
        for (size_t i = 0; i < rows.size(); ++i) {
            CArrayPage* inner = Array(m, outer->ElementWords(static_cast<int32_t>(i))[0]);
            ASSERT_NE(inner, nullptr);
            ASSERT_TRUE(inner->Alloc(static_cast<int32_t>(rows[i].size())));
            for (size_t j = 0; j < rows[i].size(); ++j) inner->SetInt(static_cast<int32_t>(j), rows[i][j]);
        }
    }

    // A machine with every global of the group given a value.
    void Fill(vmtest::SMachine& m) {
        SetG(m, kA, 42);
        SetG(m, kF, Bits(2.5f));
        // Bytes above 0x7F check that text is kept byte for byte. The space matters to the
        // literal: a hex escape runs on for as long as hex digits follow.
        SetG(m, kS, Heap(m).NewStringPage("\x82\xA0 text"));
        SetG(m, kE, Heap(m).NewStringPage(""));
        // NewArrayPage takes the type of an element, not of the whole array: array<int> here makes
        // the array<array<int>> that grid is declared as.
        SetG(m, kGrid, Heap(m).NewArrayPage(CObjType(kTypeArray, -1, {CObjType(kTypeInt)})));
        FillRows(m, G(m, kGrid), {{1, 2, 3}, {4}, {5, 6}});
        // Index 0 is S, the one struct the script declares.
        const int32_t st = Heap(m).NewStructPage(0, false);
        SetG(m, kSt, st);
        CStructPage* s = Heap(m).GetStructPage(st);
        ASSERT_NE(s, nullptr);
        s->SetWord(kX, 7);
        s->SetString(kT, "member");
        s->SetWord(kO, 3);
        // State 0 means the optional has a value, 1 that it is empty. The string optional os is
        // left as the machine starts it, so a filled machine covers both cases.
        s->SetWord(kOState, 0);
        SetG(m, kOi, 11);
        SetG(m, kOiState, 0);
        // Outside grp on purpose: saving grp must leave this 99 out of the file.
        SetG(m, kB, 99);
        SetG(m, kFlag, 1);
        SetG(m, kD, Heap(m).NewDelegatePage());
    }

    // Uses a new saver per call, so nothing carries over between two saves but the file itself.
    // The file name is fixed, and a second call therefore overwrites the first file.
    bool Save(vmtest::SMachine& m, const std::string& group, int32_t& count, const std::string& key = "key") {
        CGlobalSaver saver(m.vm->GetSaveFileContainer());
        return saver.Save(group, key, "g.sav", count, m.vm->GetCodeModelRef(), Heap(m));
    }
    bool Load(vmtest::SMachine& m, const std::string& group, int32_t& count, const std::string& key = "key") {
        CGlobalLoader loader(m.vm->GetSaveFileContainer());
        return loader.Load(group, key, "g.sav", count, m.vm->GetCodeModelRef(), Heap(m));
    }
    // The unpacked file.
    std::vector<uint8_t> Unpacked(vmtest::SMachine& m, const std::string& name = "g.sav") {
        std::vector<uint8_t> data;
        EXPECT_TRUE(m.vm->GetSaveFileContainer().Load(name, data));
        return data;
    }
    // Copies the word out because offsets in the file follow texts of varying length and need not
    // be aligned. The caller must keep at + 4 within the data.
    static int32_t IntAt(const std::vector<uint8_t>& d, size_t at) {
        int32_t v;
        std::memcpy(&v, d.data() + at, 4);
        return v;
    }
    // The file begins with the key as zero-terminated text and the header follows directly: for
    // "key" that is 3 + 1 = 4. Header fields are counted from here, while the offsets stored in
    // them count from the start of the file.
    static size_t HeaderAt(const std::vector<uint8_t>& d) {
        return std::strlen(reinterpret_cast<const char*>(d.data())) + 1;
    }
};

TEST_F(GlobalSaveTest, AGroupRoundTripsByNameAndType) {
    vmtest::SMachine writer;
    ASSERT_TRUE(writer.Load(Script(), EDispatch::kSwitch));
    Fill(writer);
    int32_t count = -1;
    ASSERT_TRUE(Save(writer, "grp", count));
    EXPECT_EQ(count, 10);  // everything of the group; b belongs to another

    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    // Differs from the 99 the writer held, so the check below tells "left alone" from "loaded".
    SetG(m, kB, 5);
    // The saved os is empty, so loading has to take this value away again: the word ends as -1 and
    // the state as 1.
    SetG(m, kOs, Heap(m).NewStringPage("will go"));
    SetG(m, kOsState, 0);
    const int32_t delegate = Heap(m).NewDelegatePage();
    SetG(m, kD, delegate);
    ASSERT_TRUE(Load(m, "grp", count));
    EXPECT_EQ(count, 10);
    // A load that succeeds must not put up a message to the player either.
    EXPECT_TRUE(m.dialog.messages.empty());
    EXPECT_EQ(G(m, kA), 42);
    EXPECT_EQ(G(m, kF), Bits(2.5f));
    EXPECT_EQ(Text(m, G(m, kS)), "\x82\xA0 text");
    EXPECT_EQ(Text(m, G(m, kE)), "");
    EXPECT_EQ(G(m, kFlag), 1);
    EXPECT_EQ(G(m, kB), 5);         // another group
    EXPECT_EQ(G(m, kD), delegate);  // delegates are not saved and stay as they are
    // Each inner array takes its own length back (the file keeps one size per level).
    EXPECT_EQ(Rows(m, G(m, kGrid)), (std::vector<std::vector<int32_t>>{{1, 2, 3}, {4}, {5, 6}}));
    CStructPage* st = Heap(m).GetStructPage(G(m, kSt));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(*st->GetIntAddress(kX), 7);
    EXPECT_STREQ(st->GetString(kT)->GetString(), "member");
    // Optionals come back by their base type, with or without their value.
    int32_t o = 0, oState = -1;
    st->GetWord(kO, o);
    st->GetWord(kOState, oState);
    EXPECT_EQ(o, 3);
    EXPECT_EQ(oState, 0);
    EXPECT_EQ(G(m, kOi), 11);
    EXPECT_EQ(G(m, kOiState), 0);
    EXPECT_EQ(G(m, kOs), -1);
    EXPECT_EQ(G(m, kOsState), 1);
}

TEST_F(GlobalSaveTest, TheFileKeepsTheLayout) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    Fill(m);
    int32_t count = 0;
    ASSERT_TRUE(Save(m, "grp", count));
    const std::vector<uint8_t> d = Unpacked(m);
    const size_t h = HeaderAt(d);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data())), "key");
    EXPECT_EQ(IntAt(d, h), 1000);
    // The format version, followed by the header size and the number of globals. That number
    // counts the script's whole list, state slots and other groups included: kCube + 1 = 14.
    EXPECT_EQ(IntAt(d, h + 4), 8);
    EXPECT_EQ(IntAt(d, h + 8), 64);
    EXPECT_EQ(IntAt(d, h + 12), kCube + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + h + 64)), "grp");
    EXPECT_EQ(IntAt(d, h + 56), static_cast<int32_t>(d.size()));  // the log goes at the end
    EXPECT_EQ(IntAt(d, h + 60), 0);

    // B: one record per global plus one; the empty text is 0x7FFFFFFF.
    ASSERT_EQ(IntAt(d, h + 28), kCube + 2);
    // Records are two words and a zero-terminated name, so their length varies and a record is
    // found only by walking from the first. Global a takes 8 + 1 + 1 = 10 bytes.
    size_t at = static_cast<size_t>(IntAt(d, h + 24));
    std::vector<std::pair<int32_t, int32_t>> records;
    std::vector<std::string> names;
    for (int32_t i = 0; i < kCube + 2; ++i) {
        records.emplace_back(IntAt(d, at), IntAt(d, at + 4));
        names.emplace_back(reinterpret_cast<const char*>(d.data() + at + 8));
        at += 8 + names.back().size() + 1;
    }
    EXPECT_EQ(records[kE], std::make_pair(12, 0x7FFFFFFF));
    EXPECT_EQ(records[kD], std::make_pair(63, 0));
    EXPECT_EQ(records[kOi], std::make_pair(10, 11));  // the base code
    EXPECT_EQ(records[kOs].first, 86);                // empty: the optional's own code and state
    // b is in another group but still has a record, zeroed. That keeps a record's position equal
    // to the global's index.
    EXPECT_EQ(records[kB], std::make_pair(0, 0));
    EXPECT_EQ(names[kA], "a");
    EXPECT_EQ(names[kCube + 1], "");

    // D: the ragged grid, one size per level (the last inner array's), one block per row.
    size_t dAt = static_cast<size_t>(IntAt(d, h + 40));
    // One array entry: cube belongs to another group and adds none.
    ASSERT_EQ(IntAt(d, h + 44), 1);
    EXPECT_EQ(IntAt(d, dAt), 2);
    // Sizes run from the innermost level outwards. The last row, {5, 6}, gives 2 here and the
    // three rows give the 3 after it.
    EXPECT_EQ(IntAt(d, dAt + 4), 2);
    EXPECT_EQ(IntAt(d, dAt + 8), 3);
    EXPECT_EQ(IntAt(d, dAt + 12), 3);
    std::vector<int32_t> blockSizes;
    size_t b = dAt + 16;
    for (int i = 0; i < 3; ++i) {
        // A block starts with its own length and element type, then its values. These lengths, 3,
        // 1 and 2, are what lets the rows differ although the level has a single size.
        blockSizes.push_back(IntAt(d, b));
        EXPECT_EQ(IntAt(d, b + 4), 10);
        // Steps over the block's two words and its values of 4 bytes: 20 bytes for the first row,
        // 12 for the second.
        b += 8 + 4 * static_cast<size_t>(IntAt(d, b));
    }
    EXPECT_EQ(blockSizes, (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(GlobalSaveTest, ARebuiltScriptKeepsWhatNoLongerMatches) {
    vmtest::SMachine writer;
    ASSERT_TRUE(writer.Load(Script(), EDispatch::kSwitch));
    Fill(writer);
    int32_t count = 0;
    ASSERT_TRUE(Save(writer, "grp", count));

    // Global a no longer matches by second name and f no longer by type, so two of the ten globals
    // in grp drop out and the count is 8. The struct still counts although its members changed.
    SScriptChanges changes;
    changes.aSecond = "renamed";
    changes.fType = "int";
    changes.members = ".member int y\n.member int x\n";  // t removed, y added before x
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(changes), EDispatch::kSwitch));
    // Neither value can come from the file, so finding them afterwards proves that the loader did
    // not touch these globals.
    SetG(m, kA, -1);
    SetG(m, kF, -2);
    const int32_t st = Heap(m).NewStructPage(0, false);
    SetG(m, kSt, st);
    // y now sits at index 0, where x was saved. Matching members by position would put 7 here;
    // matching by name leaves 55 and puts the 7 at index 1.
    Heap(m).GetStructPage(st)->SetWord(0, 55);  // y
    ASSERT_TRUE(Load(m, "grp", count));
    EXPECT_EQ(count, 8);
    EXPECT_EQ(G(m, kA), -1);
    EXPECT_EQ(G(m, kF), -2);
    int32_t y = 0, x = 0;
    Heap(m).GetStructPage(G(m, kSt))->GetWord(0, y);
    Heap(m).GetStructPage(G(m, kSt))->GetWord(1, x);
    EXPECT_EQ(y, 55);
    EXPECT_EQ(x, 7);
}

TEST_F(GlobalSaveTest, OtherGroupsAndKeys) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    Fill(m);
    int32_t count = 0;
    ASSERT_TRUE(Save(m, "grp", count));
    SetG(m, kA, 1);
    // Asking for a group the file was not saved for is no error: the load succeeds with a count of
    // 0.
    ASSERT_TRUE(Load(m, "other", count));  // another group: nothing to do
    EXPECT_EQ(count, 0);
    EXPECT_EQ(G(m, kA), 1);
    ASSERT_TRUE(Load(m, "", count));  // no group asked for: whatever matches
    EXPECT_EQ(count, 10);
    EXPECT_EQ(G(m, kA), 42);

    std::string console;
    platform::SetConsoleCapture(&console);
    // A wrong key does fail, and the count left at 10 by the load before must go back to 0.
    EXPECT_FALSE(Load(m, "grp", count, "other key"));
    EXPECT_EQ(count, 0);
    EXPECT_NE(console.find("セーブファイル【 g.sav 】の読み込みに失敗しました\nキーが違います"), std::string::npos)
        << console;

    // A group no global belongs to writes a valid file with nothing in it.
    ASSERT_TRUE(Save(m, "nobody", count));
    EXPECT_EQ(count, 0);
    // Loads without naming a group, so the 0 comes from the file having no values and not from a
    // group that differs.
    ASSERT_TRUE(Load(m, "", count));
    EXPECT_EQ(count, 0);
}

// Arrays of three levels. Innermost lengths may differ, here 1, 2, 3 and 0, because their blocks
// carry them. The middle level has one size in the file, so its arrays must agree: 2 and 2 can be
// saved, 2 and 1 cannot.
TEST_F(GlobalSaveTest, OnlyTheInnermostArraysMayBeRagged) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    const CObjType inner(kTypeArray, -1, {CObjType(kTypeInt)});
    SetG(m, kCube, Heap(m).NewArrayPage(CObjType(kTypeArray, -1, {inner})));
    CArrayPage* cube = Array(m, G(m, kCube));
    ASSERT_TRUE(cube->Alloc(2));
    FillRows(m, cube->ElementWords(0)[0], {{1}, {2, 3}});
    FillRows(m, cube->ElementWords(1)[0], {{4, 5, 6}, {}});
    int32_t count = 0;
    ASSERT_TRUE(Save(m, "deep", count));
    // Overwrites the contents with rows of other lengths, so the load has to restore the lengths
    // as well as the values.
    FillRows(m, cube->ElementWords(0)[0], {{0}, {0}});
    FillRows(m, cube->ElementWords(1)[0], {{0}, {0}});
    ASSERT_TRUE(Load(m, "deep", count));
    EXPECT_EQ(count, 1);
    // Looked up again through the global, as a pointer taken before the load need not be the page
    // the global holds now.
    cube = Array(m, G(m, kCube));
    ASSERT_EQ(cube->GetCount(), 2);
    EXPECT_EQ(Rows(m, cube->ElementWords(0)[0]), (std::vector<std::vector<int32_t>>{{1}, {2, 3}}));
    EXPECT_EQ(Rows(m, cube->ElementWords(1)[0]), (std::vector<std::vector<int32_t>>{{4, 5, 6}, {}}));

    // A middle level of different lengths cannot be written in one size per level: refused.
    FillRows(m, cube->ElementWords(1)[0], {{7}});
    // The file from the earlier save exists by now, but the refused save must still report failure
    // and a count of 0.
    EXPECT_FALSE(Save(m, "deep", count));
    EXPECT_EQ(count, 0);
}

// Random values of every global of the group: a fresh machine loads them back the same, and its
// save is the same bytes.
TEST_F(GlobalSaveTest, RandomGroupsRoundTrip) {
    // A fixed seed makes every run use the same values. The generator runs on through all 40
    // rounds, so a failing round cannot be repeated without the ones before it.
    std::mt19937 random(133);
    const auto text = [&](size_t longest) {
        std::string t(random() % (longest + 1), 'x');
        // Byte values from 1 to 255: a zero would end the text early when it is passed as a C
        // string.
        for (char& c : t) c = static_cast<char>(1 + random() % 255);
        return t;
    };
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        vmtest::SMachine writer;
        ASSERT_TRUE(writer.Load(Script(), EDispatch::kSwitch));
        Fill(writer);
        SetG(writer, kA, static_cast<int32_t>(random()));
        SetG(writer, kF, static_cast<int32_t>(random()));
        // Every tenth round, four of the 40, may draw a text of up to 20000 bytes; the others stay
        // at 40 or less.
        SetG(writer, kS, Heap(writer).NewStringPage(text(i % 10 == 0 ? 20000 : 40).c_str()));
        // Zero to five rows, with zero to 49 values in each, so an empty grid and empty rows can
        // both occur.
        std::vector<std::vector<int32_t>> rows(random() % 6);
        for (auto& row : rows)
            for (size_t n = random() % 50; n > 0; --n) row.push_back(static_cast<int32_t>(random()));
        FillRows(writer, G(writer, kGrid), rows);
        CStructPage* st = Heap(writer).GetStructPage(G(writer, kSt));
        ASSERT_NE(st, nullptr);
        st->SetWord(kX, static_cast<int32_t>(random()));
        st->SetString(kT, text(30).c_str());
        st->SetWord(kOState, static_cast<int32_t>(random() % 2));
        SetG(writer, kOi, static_cast<int32_t>(random()));
        // State 1 makes the optional empty while the random word written above is still in its
        // value slot.
        SetG(writer, kOiState, static_cast<int32_t>(random() % 2));
        SetG(writer, kFlag, static_cast<int32_t>(random() % 2));
        int32_t count = 0;
        ASSERT_TRUE(Save(writer, "grp", count));
        const std::vector<uint8_t> bytes = Unpacked(writer);

        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
        ASSERT_TRUE(Load(m, "grp", count));
        EXPECT_EQ(count, 10);
        EXPECT_EQ(G(m, kA), G(writer, kA));
        EXPECT_EQ(G(m, kF), G(writer, kF));
        EXPECT_EQ(Text(m, G(m, kS)), Text(writer, G(writer, kS)));
        EXPECT_EQ(Rows(m, G(m, kGrid)), rows);
        ASSERT_TRUE(Save(m, "grp", count));
        // Covers what is not compared one by one above, such as the struct, the optionals and the
        // flag: a value lost or changed in loading would alter the second save.
        EXPECT_TRUE(Unpacked(m) == bytes);
    }
}

// An image that fails in a later global is refused whole: no global before it is restored, and
// no page is left behind.
TEST_F(GlobalSaveTest, ARefusedGroupRestoresNothing) {
    vmtest::SMachine writer;
    ASSERT_TRUE(writer.Load(Script(), EDispatch::kSwitch));
    Fill(writer);
    int32_t count = 0;
    ASSERT_TRUE(Save(writer, "grp", count));
    const std::vector<uint8_t> good = Unpacked(writer);
    const size_t h = HeaderAt(good);
    // Patches one word in a copy of the good image; the size and all other bytes stay, so the
    // image is wrong in one place only.
    const auto put = [](std::vector<uint8_t>& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); };
    // B's record of a global: its value, the number of a list for a struct.
    const auto recordValue = [&](const std::vector<uint8_t>& d, int32_t global) {
        size_t at = static_cast<size_t>(IntAt(d, h + 24));
        for (int32_t i = 0; i < global; ++i)
            at += 8 + std::strlen(reinterpret_cast<const char*>(d.data() + at + 8)) + 1;
        return IntAt(d, at + 4);
    };
    // The struct's list: its first member's value index out of range.
    std::vector<uint8_t> badMember = good;
    {
        size_t at = static_cast<size_t>(IntAt(good, h + 16));
        // Lists vary in length too: two words, the second the number of entries, then the entries.
        // A struct whose record says 1 is reached by stepping over list 0.
        for (int32_t list = recordValue(good, kSt); list > 0; --list)
            at += 8 + 4 * static_cast<size_t>(IntAt(good, at + 4));
        // The list must have an entry, or the patch below would land in whatever follows it.
        ASSERT_GT(IntAt(good, at + 4), 0);
        put(badMember, at + 8, 0x7FFFFFF0);
    }
    // The grid's inner level says four rows where three blocks follow.
    std::vector<uint8_t> badGrid = good;
    put(badGrid, static_cast<size_t>(IntAt(good, h + 40)) + 8, 4);
    const struct {
        const char* what;
        std::vector<uint8_t> image;
    } cases[] = {{"the struct's member", badMember}, {"the grid's rows", badGrid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
        // a, f and s come before grid and st in the globals. They get values of their own here, so
        // a loader that wrote globals as it went would be caught having changed them.
        SetG(m, kA, 1);
        SetG(m, kF, Bits(-1.0f));
        SetG(m, kS, Heap(m).NewStringPage("before"));
        SetG(m, kGrid, Heap(m).NewArrayPage(CObjType(kTypeArray, -1, {CObjType(kTypeInt)})));
        FillRows(m, G(m, kGrid), {{9}});
        // Counted after the test's own pages are made, so any difference later is a page the
        // refused load created and left.
        const int32_t pages = Heap(m).CountPages();
        CGlobalLoader loader(m.vm->GetSaveFileContainer());
        // LoadData takes the unpacked image directly, so the damaged bytes need not go through a
        // file.
        EXPECT_FALSE(loader.LoadData(c.image, "grp", "key", "g.sav", count, m.vm->GetCodeModelRef(), Heap(m)));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(G(m, kA), 1);
        EXPECT_EQ(G(m, kF), Bits(-1.0f));
        EXPECT_EQ(Text(m, G(m, kS)), "before");
        EXPECT_EQ(Rows(m, G(m, kGrid)), (std::vector<std::vector<int32_t>>{{9}}));
        // st was given no page in this machine, so -1 means that none was attached by the failed
        // load.
        EXPECT_EQ(G(m, kSt), -1);
        EXPECT_EQ(Heap(m).CountPages(), pages);
        // The whole image still loads.
        EXPECT_TRUE(loader.LoadData(good, "grp", "key", "g.sav", count, m.vm->GetCodeModelRef(), Heap(m)));
        EXPECT_EQ(G(m, kA), 42);
    }
}

// A save refused (a value that cannot be written, data past the container's bound) keeps the
// file saved before and says why: in the trace in full, to the player in short.
TEST_F(GlobalSaveTest, ARefusedSaveKeepsTheFileAndSaysWhy) {
    struct SCase {
        const char* what;
        // Run after a first good save. It makes the machine's values unfit for saving, so the
        // second save has an existing file to keep.
        std::function<void(vmtest::SMachine&)> spoil;
        // Expected somewhere in the debugger trace, which names the cause in detail.
        const char* why;
        // The short reason that must directly follow the failure message on the console.
        const char* notice;
    };
    const SCase cases[] = {
        {"a string page released under its global",
         [](vmtest::SMachine& m) { ASSERT_TRUE(Heap(m).ReleasePage(G(m, kS))); }, "global s (string) cannot be saved",
         "保存できない値があります"},
        {"past the container's bound",
         [](vmtest::SMachine& m) {
             CArrayPage* row = Array(m, Array(m, G(m, kGrid))->ElementWords(0)[0]);
             ASSERT_NE(row, nullptr);
             // 1 << 25 ints of 4 bytes are 134,217,728 bytes of values in one row of the grid.
             ASSERT_TRUE(row->Alloc(int32_t{1} << 25));
         },
         "a save file may hold", "セーブデータが大きすぎます"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
        Fill(m);
        int32_t count = 0;
        ASSERT_TRUE(Save(m, "grp", count));
        // The file's bytes as they are on disk, so the later comparison would notice even a
        // rewrite that unpacks to the same data.
        const std::string before = Slurp(N("g.sav"));
        c.spoil(m);
        std::string trace;
        std::string console;
        platform::SetDebuggerCapture(&trace);
        platform::SetConsoleCapture(&console);
        EXPECT_FALSE(Save(m, "grp", count));
        // Both captures point to strings of this round of the loop and must be detached before
        // these go out of scope.
        platform::SetConsoleCapture(nullptr);
        platform::SetDebuggerCapture(nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(Slurp(N("g.sav")) == before);
        EXPECT_NE(trace.find("script-global save g.sav not saved: "), std::string::npos) << trace;
        EXPECT_NE(trace.find(c.why), std::string::npos) << trace;
        EXPECT_NE(console.find(std::string("セーブファイル【 g.sav 】\nの保存に失敗しました\n") + c.notice),
                  std::string::npos)
            << console;
    }
}

TEST_F(GlobalSaveTest, TheLogIsWrittenAndReplaced) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    Fill(m);
    int32_t count = 0;
    ASSERT_TRUE(Save(m, "grp", count));
    // Size without a log, the base for the check that a second log replaces the first.
    const size_t plain = Unpacked(m).size();
    CGlobalSaver saver(m.vm->GetSaveFileContainer());
    CGlobalLoader loader(m.vm->GetSaveFileContainer());
    // Filled beforehand to show that ReadLog clears it: a file without a log is read with success
    // and an empty text.
    std::string text = "stale";
    ASSERT_TRUE(loader.ReadLog("key", "g.sav", text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(saver.WriteLog("key", "g.sav", "a first, longer log"));
    // Shorter than the first log, so bytes left over from that one would show in the text or in
    // the file size.
    ASSERT_TRUE(saver.WriteLog("key", "g.sav", "second"));
    ASSERT_TRUE(loader.ReadLog("key", "g.sav", text));
    EXPECT_EQ(text, "second");
    // The log costs 4 bytes plus its text without a terminator: "second" adds 4 + 6, and nothing
    // of the first log remains.
    EXPECT_EQ(Unpacked(m).size(), plain + 4 + 6);
    // The globals still load past the log.
    SetG(m, kA, 0);
    ASSERT_TRUE(Load(m, "grp", count));
    EXPECT_EQ(G(m, kA), 42);

    std::string console;
    platform::SetConsoleCapture(&console);
    // Four refusals in a row: an empty log, a missing file for writing and for reading, and a
    // wrong key. The console text builds up over all of them, so the checks search it and do not
    // compare it whole.
    EXPECT_FALSE(saver.WriteLog("key", "g.sav", ""));
    EXPECT_FALSE(saver.WriteLog("key", "none.sav", "x"));
    EXPECT_FALSE(loader.ReadLog("key", "none.sav", text));
    EXPECT_FALSE(saver.WriteLog("bad", "g.sav", "x"));
    EXPECT_NE(console.find("セーブファイル【 g.sav 】に書き込むログか空です"), std::string::npos) << console;
    EXPECT_NE(
        console.find("セーブファイル【 none.sav 】の読み込みに失敗しました\nファイルが存在しないか解析に失敗しました"),
        std::string::npos);
    EXPECT_NE(console.find("キーが違います"), std::string::npos);
}

// A version-7 file (56-byte header, no log fields) as an older runner wrote it.
TEST_F(GlobalSaveTest, AVersion7FileLoadsButTakesNoLog) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script(), EDispatch::kSwitch));
    std::vector<uint8_t> d;
    // Appends a word with its lowest byte first: 1000 goes in as E8 03 00 00. The cast to unsigned
    // keeps the shifts well defined for -1.
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    auto text = [&](const std::string& s) {
        d.insert(d.end(), s.begin(), s.end());
        d.push_back(0);
    };
    text("key");
    const size_t h = d.size();
    // Leaves room for the header as zeros, since the offsets it holds are known only once the
    // parts behind it are written. The field calls further down fill it in.
    d.resize(h + 56, 0);
    text("grp");
    const int32_t a = static_cast<int32_t>(d.size());
    put(-1), put(1), put(0);  // A: entry 0 lists global 0
    const int32_t b = static_cast<int32_t>(d.size());
    put(10), put(123), text("a");  // B: global 0
    put(0);                        // F: no struct types
    // Writes a header field in place; at counts from the header, not from the start of the file.
    auto field = [&](size_t at, int32_t v) { std::memcpy(d.data() + h + at, &v, 4); };
    field(0, 1000), field(4, 7), field(8, 56), field(12, 1);
    // Where the lists and the records start, and how many there are of each. With the key in 4
    // bytes, the header in 56 and "grp" in 4, the lists start at 64 and the records 12 bytes later
    // at 76.
    field(16, a), field(20, 1), field(24, b), field(28, 1);
    ASSERT_TRUE(m.vm->GetSaveFileContainer().Save("old.sav", d.data(), static_cast<uint32_t>(d.size())));

    CGlobalLoader loader(m.vm->GetSaveFileContainer());
    int32_t count = 0;
    // The file knows a single global while the script has 14. Global a is still found by name and
    // type, and the rest are left out of the count.
    ASSERT_TRUE(loader.Load("grp", "key", "old.sav", count, m.vm->GetCodeModelRef(), Heap(m)));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(G(m, kA), 123);
    std::string log = "stale";
    // Reading a log from a version without one counts as success with an empty text; writing one,
    // below, is refused.
    EXPECT_TRUE(loader.ReadLog("key", "old.sav", log));
    EXPECT_EQ(log, "");

    std::string console;
    platform::SetConsoleCapture(&console);
    CGlobalSaver saver(m.vm->GetSaveFileContainer());
    EXPECT_FALSE(saver.WriteLog("key", "old.sav", "log"));
    EXPECT_NE(console.find("このセーブデータのバージョン【 7 】はログ書き込み未対応です"), std::string::npos)
        << console;
    // Version 9 is refused outright.
    field(4, 9);
    // The same image with only the version word changed, so the refusal can have no other cause.
    ASSERT_TRUE(m.vm->GetSaveFileContainer().Save("old.sav", d.data(), static_cast<uint32_t>(d.size())));
    EXPECT_FALSE(loader.Load("grp", "key", "old.sav", count, m.vm->GetCodeModelRef(), Heap(m)));
    EXPECT_NE(console.find("このセーブデータのバージョン【 9 】は未対応です"), std::string::npos) << console;
}

}  // namespace
