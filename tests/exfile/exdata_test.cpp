// The EX data model: conversions, key rules, table key indexes, tree merge and column formats.
#include "exfile/exdata.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"

using namespace exfile;

namespace {

// GetString hands its result back through an out wrapper, so the text is copied into a std::string
// here; `def` comes back when the key has no string to give.
std::string ReadString(IEXTreeReader& r, const char* key, const char* def) {
    common::CStringWrapper out;
    r.GetString(&out, key, def);
    return out.Text();
}

// One array element with a type tag and all three payloads, then what each getter must return. The
// getters are called with -1, -1.0f and "def", so those values in a want column mean the default
// was used.
struct ConversionCase {
    int32_t type;
    int32_t i;
    float f;
    const char* s;
    int32_t wantInt;
    float wantFloat;
    const char* wantString;
};

TEST(EXDataConversions, ArrayElementsReadByTheConversions) {
    const ConversionCase cases[] = {
        {kTypeInt, 3, 0, "", 3, 3.0f, "def"},
        {kTypeFloat, 0, 2.9f, "", 2, 2.9f, "def"},
        {kTypeFloat, 0, -2.9f, "", -2, -2.9f, "def"},
        {kTypeString, 0, 0, "text", -1, -1.0f, "text"},
        {kTypeNone, 0, 0, "", -1, -1.0f, "def"},
        {kTypeTable, 0, 0, "", -1, -1.0f, "def"},
        // A float with no int value gives the default rather than an undefined cast.
        {kTypeFloat, 0, 3.0e10f, "", -1, 3.0e10f, "def"},
    };
    CDefineDataArray array;
    for (const auto& c : cases) {
        // The argument is the source line that log messages name. SetInt, SetFloat and SetString
        // fill a payload and leave the type tag alone, unlike SetIntValue and its kin, which set
        // both.
        CDefineData* e = array.AddElement(-1);
        e->SetType(c.type);
        e->SetInt(c.i);
        e->SetFloat(c.f);
        e->SetString(c.s);
    }
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(array.GetType(i), c.type);
        // Existence depends on the index and not on the type, so even a kTypeNone element exists.
        EXPECT_TRUE(array.Exists(i));
        // Floats are cut toward zero: 2.9 gives 2 and -2.9 gives -2. 3.0e10 is above the int32
        // maximum of 2147483647, so the default -1 comes back.
        EXPECT_EQ(array.GetInt(i, -1), c.wantInt);
        EXPECT_FLOAT_EQ(array.GetFloat(i, -1.0f), c.wantFloat);
        common::CStringWrapper out;
        array.GetString(&out, i, "def");
        EXPECT_EQ(out.Text(), c.wantString);
    }
    // The two indexes just outside the valid range, one on each side. Both must give type 0 and
    // the caller's default.
    for (int32_t bad : {-1, array.GetCount()}) {
        EXPECT_FALSE(array.Exists(bad));
        EXPECT_EQ(array.GetType(bad), 0);
        EXPECT_EQ(array.GetInt(bad, 7), 7);
    }
    array.GetString(nullptr, 0, "x");  // a null out is ignored
}

TEST(EXDataMasking, NothingIsHeldPlain) {
    // Masking is its own inverse, so the same function serves to hide a string and to read it
    // back.
    EXPECT_EQ(MaskString(MaskString("abcdefg")), "abcdefg");
    const std::string masked = MaskString("abcdefg");
    // Seven characters make one group of four and three left over: "abcd" is changed and "efg" is
    // kept.
    EXPECT_NE(masked.substr(0, 4), "abcd");
    EXPECT_EQ(masked.substr(4), "efg");  // the tail past whole groups stays
    CDefineData d("name", 1);
    EXPECT_NE(d.GetMaskedName(), "name");
    EXPECT_EQ(d.GetName(), "name");
    d.SetIntValue(12345);
    EXPECT_EQ(d.ReadInt(0), 12345);
}

// A definition set: num = 3, f = 2.9, s = "text", t = tree { a = 1, "a.b" = 5, node { leaf = "x" } },
// tab = table, arr = array.
class EXDefinitionSet : public ::testing::Test {
protected:
    // Each definition gets its own line number, which later checks can tell apart. For tree, table
    // and array the type tag and the container are set by separate calls, so both are needed.
    void SetUp() override {
        f.GetOrCreate("num", 1)->SetIntValue(3);
        f.GetOrCreate("f", 2)->SetFloatValueTyped(2.9f);
        f.GetOrCreate("s", 3)->SetStringValue("text");
        CDefineData* t = f.GetOrCreate("t", 4);
        t->SetType(kTypeTree);
        tree = t->GetOrCreateTree();
        tree->AddChild("a")->GetOrCreateValue(5)->SetIntValue(1);
        // AddChild takes the name as it stands and does not split it, so this is one child whose
        // name holds a dot. A key path reaches it as t."a.b".
        tree->AddChild("a.b")->GetOrCreateValue(6)->SetIntValue(5);
        // "node" gets no value of its own, which makes it count as a tree, while "leaf" holds one
        // and counts as a value.
        tree->AddChild("node")->AddChild("leaf")->GetOrCreateValue(7)->SetStringValue("x");
        CDefineData* tab = f.GetOrCreate("tab", 8);
        tab->SetType(kTypeTable);
        tab->GetOrCreateTable();
        CDefineData* arr = f.GetOrCreate("arr", 9);
        arr->SetType(kTypeArray);
        arr->GetOrCreateArray()->AddElement(9)->SetIntValue(4);
    }
    CDefineDataFactory f;
    // Borrowed from the definition "t" inside `f`, so it is good only while that definition keeps
    // its tree.
    CDefineDataTree* tree = nullptr;
};

TEST_F(EXDefinitionSet, KeyedReads) {
    struct Case {
        const char* key;
        int32_t type;
        bool exists;
        int32_t asInt;
    };
    // Type 6 is the definition that holds a tree, and 7 is a node inside it without a value; 0
    // means nothing was found. In "t..a" the empty middle part matches no child, so the whole path
    // fails.
    const Case cases[] = {
        {"num", 1, true, 3},          {"\"num\"", 1, true, 3},   {"f", 2, true, 2},           {"s", 3, true, -1},
        {"t", 6, true, -1},           {"tab", 4, true, -1},      {"t.a", 1, true, 1},         {"t.node", 7, true, -1},
        {"t.node.leaf", 3, true, -1}, {"t.\"a.b\"", 1, true, 5}, {"t.missing", 0, false, -1}, {"t..a", 0, false, -1},
        {"num.x", 0, false, -1},  // a path through a non-tree definition
        {"missing", 0, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(f.GetType(c.key), c.type);
        EXPECT_EQ(f.Exists(c.key), c.exists);
        // A definition can exist and still give the default: "s", "t" and "tab" have no int form,
        // so they answer -1.
        EXPECT_EQ(f.GetInt(c.key, -1), c.asInt);
    }
    EXPECT_EQ(ReadString(f, "t.node.leaf", "d"), "x");
    EXPECT_EQ(ReadString(f, "num", "d"), "d");
    EXPECT_FLOAT_EQ(f.GetFloat("num", 0), 3.0f);
    // A null key is answered like a missing one, with type 0.
    EXPECT_EQ(f.GetType(nullptr), 0);
    f.GetString(nullptr, "s", "d");
}

TEST_F(EXDefinitionSet, SubReadersNamesAndCounts) {
    // The same pointers must come back: a sub-reader is the stored node itself and not a copy, so
    // changes through it show in the set.
    EXPECT_EQ(f.GetTree("t"), tree);
    EXPECT_EQ(f.GetTree("t.node"), tree->FindChild("node"));
    // A name that exists with another type gives null, just as the array "arr" does when it is
    // asked for as a table.
    EXPECT_EQ(f.GetTree("num"), nullptr);
    EXPECT_NE(f.GetTable("tab"), nullptr);
    EXPECT_EQ(f.GetTable("arr"), nullptr);
    ASSERT_NE(f.GetArray("arr"), nullptr);
    EXPECT_EQ(f.GetArray("arr")->GetInt(0, 0), 4);

    // A tree node takes one child name for sub-readers and never splits it.
    EXPECT_EQ(tree->GetTree("node.leaf"), nullptr);
    EXPECT_NE(tree->GetTree("node"), nullptr);
    EXPECT_NE(tree->GetTree("\"a.b\""), nullptr);
    // GetType on a node does split its key, unlike GetTree on the same node, so "node.leaf"
    // resolves here to the string leaf.
    EXPECT_EQ(tree->GetType("node.leaf"), 3);
    EXPECT_EQ(tree->GetType("node"), 7);
    // Counts cover direct children: "node" is the one tree, "a" and "a.b" are the two values, and
    // "leaf" is a level too deep to count.
    EXPECT_EQ(tree->CountTrees(), 1);
    EXPECT_EQ(tree->CountValues(), 2);
    common::CStringWrapper name;
    // The index runs over the children that hold values, not over all children: "a" is 0 and "a.b"
    // is 1.
    EXPECT_TRUE(tree->GetValueName(&name, 1));
    EXPECT_EQ(name.Text(), "a.b");
    EXPECT_TRUE(tree->GetTreeName(&name, 0));
    EXPECT_EQ(name.Text(), "node");
    EXPECT_FALSE(tree->GetTreeName(&name, 1));
    EXPECT_FALSE(tree->GetTreeName(nullptr, 0));

    EXPECT_EQ(f.CountTrees(), 1);
    // Whatever is not a tree counts as a value, tables and arrays included: num, f, s, tab and arr
    // make five, with valid indexes 0 to 4.
    EXPECT_EQ(f.CountValues(), 5);
    EXPECT_TRUE(f.GetTreeName(&name, 0));
    EXPECT_EQ(name.Text(), "t");
    EXPECT_FALSE(f.GetTreeName(&name, 1));
    EXPECT_FALSE(f.GetValueName(&name, 5));
    EXPECT_FALSE(f.GetValueName(&name, -1));

    std::vector<std::string> names;
    // True asks for the children with values and false for those without. Names come back
    // unquoted, so "a.b" would need quotes again before use in a key path.
    EXPECT_TRUE(f.CollectNames("t", true, names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a.b"}));
    names.clear();
    EXPECT_TRUE(f.CollectNames("", false, names));
    EXPECT_EQ(names.size(), 1u);
    EXPECT_FALSE(f.CollectNames("t.missing", false, names));
}

TEST_F(EXDefinitionSet, FactoryEditing) {
    CDefineData* again = f.GetOrCreate("num", 99);
    EXPECT_EQ(again->GetLine(), 1);  // an existing definition keeps its line
    EXPECT_TRUE(f.Remove("num"));
    EXPECT_FALSE(f.Remove("num"));
    EXPECT_FALSE(f.Exists("num"));
    // A quoted top-level name holding a dot is still a plain name.
    f.GetOrCreate("x.y", 1)->SetIntValue(8);
    // GetOrCreate takes the name whole, but a keyed read splits at dots. Without the quotes this
    // would look for "y" inside a definition "x".
    EXPECT_EQ(f.GetInt("\"x.y\"", 0), 8);
}

TEST(EXKeys, SplitAndStrip) {
    const std::string hyo = common::Cp932("表");  // trail byte 0x5C
    // The cases below rely on this byte: a scan that ignores cp932 lead bytes would take it for an
    // escape and miss the closing quote after it.
    ASSERT_EQ(hyo[1], '\\');
    struct Case {
        std::string key;
        std::vector<std::string> parts;
    };
    // A dot outside quotes parts the key, so "." gives two empty parts. Inside quotes an escaped
    // quote does not end the part and keeps its backslash, and a quote left open runs to the end
    // of the key.
    const Case cases[] = {
        {"a", {"a"}},       {"a.b.c", {"a", "b", "c"}},  {"a..b", {"a", "", "b"}},
        {".", {"", ""}},    {"\"a.b\".c", {"a.b", "c"}}, {"\"x\\\".y\"", {"x\\\".y"}},
        {"\"a.b", {"a.b"}}, {hyo + ".b", {hyo, "b"}},    {"\"" + hyo + "\".b", {hyo, "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SplitKeyPath(c.key), c.parts);
    }
    EXPECT_EQ(StripKeyQuotes("plain\\x"), "plain\\x");
    // Just the outer quotes go; the escape inside stays as written, matching what SplitKeyPath
    // returns.
    EXPECT_EQ(StripKeyQuotes("\"a\\\"b\""), "a\\\"b");
    EXPECT_EQ(StripKeyQuotes("\"" + hyo + "\""), hyo);
}

TEST(EXTable, DuplicateIntKeysFirstRowWinsAndEachCellIsLogged) {
    CDefineDataTable t;
    CFormatData* key = t.GetFormats().Add("id");
    key->key = true;
    key->type = kTypeInt;
    t.GetFormats().Add("name")->type = kTypeString;
    const int32_t keys[] = {1, 2, 1};
    for (int32_t r = 0; r < 3; ++r) {
        CDefineDataArray* row = t.AddRow();
        row->AddElement(10 + r)->SetIntValue(keys[r]);
        row->AddElement(10 + r)->SetStringValue("n" + std::to_string(r));
    }
    // The variable name is set on one of the two clashing cells, so it must appear in that cell's
    // log line and not in the other's.
    t.GetRow(2)->GetElement(0)->SetVariableName("VAR");
    std::string log;
    // False reports the duplicates, yet the index is still built and usable: key 1 finds row 0 and
    // key 2 finds row 1.
    EXPECT_FALSE(t.BuildKeyIndex(log));
    EXPECT_EQ(t.FindIntKeyRow(1), 0);
    EXPECT_EQ(t.FindIntKeyRow(2), 1);
    EXPECT_EQ(t.FindIntKeyRow(3), -1);
    const std::string want =
        common::Cp932("\u3000  10行目: テーブルのキー値が重複しています【値：1】\n") +
        common::Cp932("\u3000  12行目: テーブルのキー値が重複しています【値：1】【Emvo変数名：VAR】\n");
    EXPECT_EQ(log, want);

    // The duplicate row stays in the table. Key lookup passes it over, but reads by position still
    // reach it, as "n2" below shows.
    EXPECT_EQ(t.GetRowCount(), 3);
    EXPECT_EQ(t.GetColumnCount(), 2);
    EXPECT_EQ(t.FindColumn("name"), 1);
    EXPECT_EQ(t.FindColumn("nam"), -1);
    EXPECT_EQ(t.GetType(0, 1), 3);
    EXPECT_EQ(t.GetType(3, 0), 0);
    EXPECT_FALSE(t.Exists(0, 2));
    EXPECT_EQ(t.GetInt(1, 0, -1), 2);
    EXPECT_EQ(t.GetInt(-1, 0, -1), -1);
    common::CStringWrapper out;
    t.GetString(&out, 2, 1, "d");
    EXPECT_EQ(out.Text(), "n2");
    t.GetString(&out, 2, 5, "d");
    EXPECT_EQ(out.Text(), "d");
}

TEST(EXTable, KeyIndexCases) {
    struct Case {
        const char* what;
        int32_t keyType;  // 0: no key column
        // Adds a third row with no cells after the two keyed rows.
        bool dropKeyCell;
        bool ok;
        const char* log;  // UTF-8
    };
    const Case cases[] = {
        {"no key column", 0, false, true, ""},
        {"unique string keys", kTypeString, false, true, ""},
        {"float key column", kTypeFloat, false, false,
         "２次元配列のkey【k】に【float】は使えません。keyの型は【int】か【string】です\n"},
        {"row without key cell", kTypeString, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDefineDataTable t;
        CFormatData* col = t.GetFormats().Add("k");
        col->key = c.keyType != 0;
        col->type = c.keyType ? c.keyType : kTypeString;
        // The cells are strings in every case, so the float case is refused for the type of the
        // column and not for its cells.
        for (const char* k : {"x", "y"}) t.AddRow()->AddElement(1)->SetStringValue(k);
        if (c.dropKeyCell) t.AddRow();
        std::string log;
        EXPECT_EQ(t.BuildKeyIndex(log), c.ok);
        EXPECT_EQ(log, common::Cp932(c.log));
        // This also holds for the row without a key cell: the build returns false, but "y" was in
        // row 1, ahead of the bad row, and can still be found.
        const bool indexed = c.keyType == kTypeString;
        EXPECT_EQ(t.FindStringKeyRow("y"), indexed ? 1 : -1);
        EXPECT_EQ(t.FindStringKeyRow(nullptr), -1);
    }
}

TEST(EXTree, MergeAddsReplacesAndRefusesConflicts) {
    CDefineDataTree mine("t");
    mine.AddChild("keep")->GetOrCreateValue(1)->SetIntValue(1);
    mine.AddChild("sub")->AddChild("old");
    CDefineDataTree theirs("t");
    theirs.AddChild("sub")->AddChild("new")->GetOrCreateValue(3)->SetIntValue(3);
    theirs.AddChild("extra")->GetOrCreateValue(4)->SetStringValue("e");
    std::string log;
    // "sub" has no value on either side, so its children are joined: "old" stays and "new"
    // arrives. "extra" has no namesake here and is added whole.
    ASSERT_TRUE(mine.Merge(&theirs, log));
    EXPECT_EQ(log, "");
    EXPECT_EQ(theirs.FindChild("extra")->GetValue(), nullptr);  // values move over
    EXPECT_EQ(mine.GetInt("sub.new", 0), 3);
    EXPECT_TRUE(mine.Exists("sub.old"));
    // A node that moves over must point to its new parent, or walks upward would end in the other
    // tree.
    EXPECT_EQ(mine.FindNode({"sub", "new"})->GetParent(), mine.FindChild("sub"));
    EXPECT_EQ(ReadString(mine, "extra", ""), "e");

    // A node value replaces this node's; a valueless namesake child is refused once this node
    // holds a value.
    CDefineDataTree valued("t");
    valued.GetOrCreateValue(2)->SetIntValue(9);
    valued.AddChild("fresh");
    // The root value 9 moves across first-hand, and "fresh" is accepted although it has no value,
    // because no child here bears its name.
    ASSERT_TRUE(mine.Merge(&valued, log));
    EXPECT_EQ(valued.GetValue(), nullptr);
    EXPECT_EQ(mine.GetValue()->ReadInt(0), 9);
    EXPECT_TRUE(mine.Exists("fresh"));
    CDefineDataTree again("t");
    again.AddChild("sub");
    EXPECT_FALSE(mine.Merge(&again, log));
    EXPECT_EQ(log, common::Cp932("ツリー内に同名の定義名【sub】が存在します\n"));
    log.clear();

    CDefineDataTree clash("t");
    // Both nodes named "keep" hold a value. The merge refuses the clash and does not pick one of
    // them.
    clash.AddChild("keep")->GetOrCreateValue(5)->SetIntValue(2);
    EXPECT_FALSE(mine.Merge(&clash, log));
    EXPECT_EQ(log, common::Cp932("ツリー内に同名の定義名【keep】が存在します\n"));

    log.clear();
    // The names of the two roots must match before anything is merged.
    CDefineDataTree other("u");
    EXPECT_FALSE(mine.Merge(&other, log));
    EXPECT_EQ(log, common::Cp932("ノード名が一致していません\n"));
}

TEST(EXTree, ChildrenEditingAndSwap) {
    CDefineDataTree a("a");
    CDefineDataTree* first = a.AddChild("dup");
    // AddChild does not look for a namesake; it makes a second node. Once the first is removed,
    // lookup by name must turn to this one.
    CDefineDataTree* second = a.AddChild("dup");
    EXPECT_EQ(a.FindChild("dup"), first);  // the first of a name keeps it
    EXPECT_TRUE(a.RemoveChild("dup"));
    EXPECT_EQ(a.FindChild("dup"), second);
    EXPECT_FALSE(a.RemoveChild("none"));

    CDefineDataTree b("b");
    b.AddChild("x");
    // Swap exchanges what the nodes hold but not their names, and the moved children must be
    // pointed at their new parents.
    EXPECT_TRUE(a.Swap(&b));
    EXPECT_EQ(a.GetName(), "a");
    ASSERT_NE(a.FindChild("x"), nullptr);
    EXPECT_EQ(a.FindChild("x")->GetParent(), &a);
    EXPECT_EQ(b.FindChild("dup")->GetParent(), &b);
    EXPECT_FALSE(a.Swap(nullptr));

    CDefineData d1("d1", 1), d2("d2", 2);
    d1.SetIntValue(1);
    d2.GetOrCreateTree();
    d2.SetType(kTypeTree);
    // For definitions the type tag travels with the contents: d1 takes the tree and d2 the int 1,
    // while both keep their names.
    EXPECT_TRUE(d1.Swap(&d2));
    EXPECT_EQ(d1.GetType(), kTypeTree);
    EXPECT_NE(d1.GetTree(), nullptr);
    EXPECT_EQ(d2.ReadInt(0), 1);
    EXPECT_EQ(d1.GetName(), "d1");
}

// The positional answers against a walk over the children: the index-th child without (with) a
// value, and the counts.
void ExpectPositionsMatchChildren(CDefineDataTree& tree) {
    std::vector<std::string> trees, values;
    for (int32_t i = 0; i < tree.GetChildCount(); ++i)
        (tree.GetChild(i)->GetValue() ? values : trees).push_back(tree.GetChild(i)->GetName());
    // An ASSERT in a helper ends the helper and not the calling test, so a test goes on to its
    // next step after a failure here.
    ASSERT_EQ(tree.CountTrees(), static_cast<int32_t>(trees.size()));
    ASSERT_EQ(tree.CountValues(), static_cast<int32_t>(values.size()));
    common::CStringWrapper name;
    for (size_t i = 0; i < trees.size(); ++i) {
        ASSERT_TRUE(tree.GetTreeName(&name, static_cast<int32_t>(i)));
        ASSERT_EQ(name.Text(), trees[i]) << "tree " << i;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(tree.GetValueName(&name, static_cast<int32_t>(i)));
        ASSERT_EQ(name.Text(), values[i]) << "value " << i;
    }
    EXPECT_FALSE(tree.GetTreeName(&name, static_cast<int32_t>(trees.size())));
    EXPECT_FALSE(tree.GetValueName(&name, static_cast<int32_t>(values.size())));
    EXPECT_FALSE(tree.GetTreeName(&name, -1));
}

TEST(EXTree, PositionsFollowEveryChange) {
    CDefineDataTree root("r");
    CDefineDataTree* parent = root.AddChild("p");
    constexpr int kChildren = 37;  // not a power of two: the counting sums have uneven spans
    for (int i = 0; i < kChildren; ++i) parent->AddChild("c" + std::to_string(i));
    ExpectPositionsMatchChildren(*parent);
    // 7 and 37 share no factor, so the 13 steps hit 13 different children in scattered order: 0,
    // 21, 5, 26, 10 and so on. Having a value object is enough to count as a value, even with no
    // type set.
    for (int i = 0; i < kChildren; i += 3) parent->GetChild(i * 7 % kChildren)->GetOrCreateValue(1);
    ExpectPositionsMatchChildren(*parent);
    // Children 0, 5, 10 and so on to 30 lose a value they held; 35 has none, so dropping from a
    // child without a value is covered too.
    for (int i = 0; i < kChildren; i += 5) parent->GetChild(i)->DropValue();
    ExpectPositionsMatchChildren(*parent);

    // Removal shifts every later child down.
    ASSERT_TRUE(parent->RemoveChild("c4"));
    ASSERT_TRUE(parent->RemoveChildNode(parent->GetChild(0)));
    ExpectPositionsMatchChildren(*parent);
    parent->GetChild(parent->GetChildCount() - 1)->GetOrCreateValue(2);
    parent->AddChild("late")->GetOrCreateValue(3);
    ExpectPositionsMatchChildren(*parent);

    // A merge moves values: new children of this node gain them, the other's children lose them,
    // and the merged node's own value shows in its parent.
    CDefineDataTree theirs("p");
    for (int i = 0; i < 9; ++i) theirs.AddChild("m" + std::to_string(i))->GetOrCreateValue(4);
    // "c5" exists on both sides without a value, so the merge goes down into it and "deep" lands
    // below the existing node.
    theirs.AddChild("c5")->AddChild("deep")->GetOrCreateValue(5);
    std::string log;
    ASSERT_TRUE(parent->Merge(&theirs, log)) << log;
    ExpectPositionsMatchChildren(*parent);
    ExpectPositionsMatchChildren(theirs);
    EXPECT_EQ(theirs.CountValues(), 0);
    ExpectPositionsMatchChildren(*parent->FindChild("c5"));
    CDefineDataTree valued("p");
    // The value on this root moves to "p", which turns "p" from a tree into a value in the answers
    // of `root`.
    valued.GetOrCreateValue(5);
    valued.AddChild("n");
    ASSERT_TRUE(parent->Merge(&valued, log)) << log;
    ExpectPositionsMatchChildren(root);
    EXPECT_EQ(root.CountValues(), 1);

    // A swap of siblings exchanges their values and so their places in the parent's answers.
    CDefineDataTree* withValue = parent->FindChild("m0");
    CDefineDataTree* without = parent->FindChild("c1");
    // The names stay in place while the value passes from "m0" to "c1", so each sibling changes
    // from one list to the other.
    ASSERT_TRUE(withValue->Swap(without));
    ExpectPositionsMatchChildren(*parent);
    ExpectPositionsMatchChildren(*without);

    // The counts must fall to zero and then work again for a child added afterwards.
    parent->ClearChildren();
    ExpectPositionsMatchChildren(*parent);
    parent->AddChild("again");
    ExpectPositionsMatchChildren(*parent);
    root.FindChild("p")->DropValue();
    ExpectPositionsMatchChildren(root);
}

// The set's positional answers against its own name lists, which walk the map: they must agree
// after inserts, removals, type changes and moves.
void ExpectPositionsMatchNames(CDefineDataFactory& f) {
    std::vector<std::string> trees, values;
    // The lists give the expected order as well as the counts, since each position is compared by
    // name below.
    ASSERT_TRUE(f.CollectNames("", false, trees));
    ASSERT_TRUE(f.CollectNames("", true, values));
    ASSERT_EQ(f.CountTrees(), static_cast<int32_t>(trees.size()));
    ASSERT_EQ(f.CountValues(), static_cast<int32_t>(values.size()));
    common::CStringWrapper name;
    for (size_t i = 0; i < trees.size(); ++i) {
        ASSERT_TRUE(f.GetTreeName(&name, static_cast<int32_t>(i)));
        ASSERT_EQ(name.Text(), trees[i]) << "tree " << i;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(f.GetValueName(&name, static_cast<int32_t>(i)));
        ASSERT_EQ(name.Text(), values[i]) << "value " << i;
    }
    EXPECT_FALSE(f.GetTreeName(&name, static_cast<int32_t>(trees.size())));
    EXPECT_FALSE(f.GetValueName(&name, static_cast<int32_t>(values.size())));
}

TEST(EXDefinitionSetPositions, FollowEveryChange) {
    CDefineDataFactory f;
    for (int i = 0; i < 40; ++i) {
        CDefineData* d = f.GetOrCreate("d" + std::to_string(i), i);
        if (i % 3 == 0) {
            d->SetType(kTypeTree);
            d->GetOrCreateTree();
        } else {
            d->SetIntValue(i);
        }
        // Reading at 0, 7, 14 and so on makes the set answer positions before more inserts follow,
        // so an answer kept from an earlier read would show up as wrong.
        if (i % 7 == 0) ExpectPositionsMatchNames(f);  // read between inserts
    }
    ExpectPositionsMatchNames(f);
    // The change goes through the definition's own pointer and not through the set, yet the set's
    // positions must still follow it.
    f.FindName("d3")->SetIntValue(1);  // a tree becomes an int
    f.FindName("d4")->SetType(kTypeTree);
    ExpectPositionsMatchNames(f);
    CDefineData swapped("x", 0);
    swapped.SetType(kTypeTree);
    // A definition outside the set hands its tree type to "d5", which keeps its name and place in
    // the set but now counts as a tree.
    ASSERT_TRUE(f.FindName("d5")->Swap(&swapped));
    ExpectPositionsMatchNames(f);
    EXPECT_TRUE(f.Remove("d6"));
    EXPECT_TRUE(f.RemovePath("d9"));
    ExpectPositionsMatchNames(f);
    // "d7" leaves the top level to become a child of the tree "d0", so one value fewer is counted.
    // "d12" stays at the top level under a new name.
    EXPECT_TRUE(f.MovePath("d7", "d0.moved"));
    EXPECT_TRUE(f.MovePath("d12", "d100"));
    // Only "fresh" is new at the top level; "a" and "b" lie beneath it and do not enter the set's
    // counts.
    ASSERT_NE(f.CreateTreePath("fresh.a.b"), nullptr);
    ExpectPositionsMatchNames(f);
    f.Clear();
    ExpectPositionsMatchNames(f);
}

// Readers on several threads may be the first to ask after a load.
TEST(EXDefinitionSetPositions, FirstReadsOnSeveralThreads) {
    CDefineDataFactory f;
    for (int i = 0; i < 2000; ++i) f.GetOrCreate("d" + std::to_string(i), i)->SetIntValue(i);
    std::vector<std::string> expected;
    // The expected names are taken without a positional read, which leaves the first of those to
    // the threads.
    ASSERT_TRUE(f.CollectNames("", true, expected));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    // Each thread writes its own slot of `mismatches` and uses its own wrapper, so no lock is
    // needed. `t` is captured by value because the loop goes on changing it.
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            common::CStringWrapper name;
            for (size_t i = 0; i < expected.size(); ++i)
                if (!f.GetValueName(&name, static_cast<int32_t>(i)) || name.Text() != expected[i]) ++mismatches[t];
        });
    // The slots may be read only after every thread has been joined.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(EXFormats, ListOperations) {
    CFormatDataList a, b;
    CFormatData* c = a.Add("id");
    // Adding a name already in the list returns the existing column instead of a second one.
    EXPECT_EQ(a.Add("id"), c);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(a.GetAt(-1), nullptr);
    EXPECT_EQ(a.GetAt(1), nullptr);
    EXPECT_FALSE(a.HasKey());
    c->key = true;
    c->type = kTypeFloat;
    c->SetFloatDefault(1.5f);
    c->SetDefaultString("s");
    c->SetVariableName("A");
    EXPECT_TRUE(a.HasKey());
    EXPECT_TRUE(a.Contains("id"));
    EXPECT_EQ(a.IndexOf("x"), -1);

    CFormatData* d = b.Add("id");
    d->key = true;
    d->type = kTypeFloat;
    d->SetFloatDefault(1.5f);
    d->SetDefaultString("s");
    d->SetVariableName("B");
    EXPECT_TRUE(a.Equals(b));  // source variable names are not compared
    d->SetFloatDefault(2.5f);
    EXPECT_FALSE(a.Equals(b));
    // Put back so that the extra column added next is the one remaining difference.
    d->SetFloatDefault(1.5f);
    b.Add("more");
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(c->GetDefaultString(), "s");
    EXPECT_EQ(c->GetVariableName(), "A");
}

}  // namespace
