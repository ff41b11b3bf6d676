// The ADV log list: entries opened by key changes and closings, the count the script sees, the
// 1000-entry limit, lookups outside the lists, and the "ADL" image in a script int array.
#include "adv/grenlow/advloglist.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "adv/script/advloglistlib.h"
#include "foundation/fileimage/fileimage.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"

namespace {

using dispatchrun::Args;
using grenlow::CADVLogList;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::vector<std::string>>;

// Drives the log list mostly through its script library, calling the dispatcher with function
// numbers and VM arguments, and reads the list object directly where the script view hides
// something, such as trailing empty lines. The fixture loads this small script into a machine and
// creates one global list per test; tests that need a clean start create it again. Image tests
// build bytes by hand, pass them through script int arrays or straight into LoadFromImage, and
// compare entries, key and enabled flag afterwards. The order of calls matters in the setup code:
// a disabled list ignores additions, so disabling comes last.
const char kScript[] = ".main main\n.global int unused\n.function void main\n    EndOfFile\n";

class ADVLogListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.Load(kScript));
        ASSERT_TRUE(grenlow::CreateADVLogList());
    }
    // WithoutAListEveryCallIsNeutral has already deleted the list when this runs, so deleting must
    // also work when there is none.
    void TearDown() override { grenlow::DeleteADVLogList(); }

    // The dispatcher must return the very result slot it was given, even for a function that has
    // no value to report.
    CHLLValue Lib(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(grenlow::DispatchADVLogList(&result, function, args), &result);
        return result;
    }
    int32_t Int(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue r = Lib(function, std::move(args));
        // Besides kIsEnabled, the functions numbered from kSave upward answer with a bool; the
        // others called through here must answer with an int. A new function that breaks this
        // split needs a change to the condition.
        EXPECT_EQ(r.type, function == grenlow::kIsEnabled || function >= grenlow::kSave ? vormelvm::kTypeBool
                                                                                        : vormelvm::kTypeInt);
        return r.value;
    }
    std::string Text(uint32_t function, int32_t entry, int32_t index) {
        return m.Text(Lib(function, Args(m.Int(entry), m.Int(index))));
    }
    // Fetches the global pointer at each call, so it follows a list created again in mid-test. A
    // list must exist: after DeleteADVLogList there is nothing to dereference.
    CADVLogList& List() { return *grenlow::GetADVLogList(); }
    // Every entry's lines as stored (a trailing empty line included).
    Lines Entries() {
        Lines out;
        for (const grenlow::CADVLogEntry& e : List().GetEntries()) out.push_back(e.lines);
        return out;
    }

    dispatchrun::CInstalledMachine m;
    // Must stay declared after `m`: members are initialised in declaration order, and this one is
    // built from the machine. It is also destroyed first.
    arrayfixture::CArrays arrays{m};
};

// One step of a script's use of the list.
struct SStep {
    enum EKind { kText, kNewLine, kNext, kPair, kEnable, kDisable, kReset } kind;
    std::string a = {}, b = {};
};

TEST_F(ADVLogListTest, EntriesFollowKeysClosingsAndTheEnabledFlag) {
    using S = SStep;
    struct SCase {
        const char* what;
        std::vector<SStep> steps;
        Lines entries;
        int32_t count;  // function 7
        std::string key;
        bool enabled = true;
    };
    // The stored entries and the script's count differ when the current entry is still empty:
    // after "x" and a closing, {"x"} and {""} are stored but the count is 1. The key is that of
    // the last text accepted, so text ignored while disabled leaves it "".
    const SCase cases[] = {
        {"a new list: one empty entry that does not count", {}, {{""}}, 0, ""},
        {"text under the key \"\"", {{S::kText, "x", ""}}, {{"x"}}, 1, ""},
        {"one key: one line", {{S::kText, "A", "k1"}, {S::kText, "B", "k1"}}, {{"AB"}}, 1, "k1"},
        {"another key: another entry",
         {{S::kText, "A", "k1"}, {S::kText, "B", "k1"}, {S::kText, "C", "k2"}},
         {{"AB"}, {"C"}},
         2,
         "k2"},
        {"a key change on an empty entry opens none",
         {{S::kText, "A", "k1"}, {S::kNext}, {S::kText, "B", "k2"}},
         {{"A"}, {"B"}},
         2,
         "k2"},
        {"only empty lines count as empty",
         {{S::kNewLine}, {S::kNewLine}, {S::kNext}, {S::kText, "x", "k"}},
         {{"", "", "x"}},
         1,
         "k"},
        {"new line, then text on line 1",
         {{S::kText, "x", ""}, {S::kNewLine}, {S::kText, "y", ""}},
         {{"x", "y"}},
         1,
         ""},
        {"x and an empty line: one text line", {{S::kText, "x", ""}, {S::kNewLine}}, {{"x", ""}}, 1, ""},
        {"a closed entry leaves an empty current one", {{S::kText, "x", ""}, {S::kNext}}, {{"x"}, {""}}, 1, ""},
        {"disabled: functions 1 to 4 do nothing",
         {{S::kDisable}, {S::kText, "x", "k"}, {S::kNewLine}, {S::kNext}, {S::kPair, "p", "q"}},
         {{""}},
         0,
         "",
         false},
        {"reset keeps the key and enables",
         {{S::kText, "A", "k1"}, {S::kDisable}, {S::kReset}, {S::kText, "B", "k1"}},
         {{"B"}},
         1,
         "k1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new list, so the key, the entries and the disabled flag of the
        // previous case do not leak into it.
        ASSERT_TRUE(grenlow::CreateADVLogList());
        for (const SStep& s : c.steps) {
            switch (s.kind) {
            case S::kText: Lib(grenlow::kAddText, Args(m.String(s.a), m.String(s.b))); break;
            case S::kNewLine: Lib(grenlow::kNewLine); break;
            case S::kNext: Lib(grenlow::kNextEntry); break;
            case S::kPair: Lib(grenlow::kAddPair, Args(m.String(s.a), m.String(s.b))); break;
            case S::kEnable:
            case S::kDisable: {
                // The bool argument is built from the VM stack, so its value has to be pushed
                // before the CHLLArg is constructed.
                m.Vm().Stack().PushBack(s.kind == S::kEnable ? 1 : 0);
                Lib(grenlow::kSetEnabled, Args(CHLLArg(vormelvm::CObjType(vormelvm::kTypeBool), m.Vm().Stack())));
                break;
            }
            case S::kReset: Lib(grenlow::kReset); break;
            }
        }
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(Int(grenlow::kGetEntryCount), c.count);
        EXPECT_EQ(List().GetCurrentKey(), c.key);
        EXPECT_EQ(Int(grenlow::kIsEnabled), c.enabled ? 1 : 0);
        // Holds for all cases because the one step that adds a pair runs while the list is
        // disabled.
        EXPECT_EQ(Int(grenlow::kGetPairCount, Args(m.Int(0))), 0);
    }
}

TEST_F(ADVLogListTest, LineCountsAndLookupsStayInsideTheLists) {
    CADVLogList& list = List();
    list.AddText("one", "a");
    list.NewLine();
    list.AddText("two", "a");
    list.NewLine();
    // The pair joins the entry that is current now, which is entry 0; the text under key "b" opens
    // entry 1 only afterwards.
    list.AddPair("name", "Aoi");
    list.AddText("three", "b");
    EXPECT_EQ(Int(grenlow::kGetLineCount, Args(m.Int(0))), 2) << "the trailing empty line does not count";
    EXPECT_EQ(Int(grenlow::kGetLineCount, Args(m.Int(-4))), 2) << "0 or below: the oldest";
    EXPECT_EQ(Int(grenlow::kGetLineCount, Args(m.Int(1))), 1);
    EXPECT_EQ(Int(grenlow::kGetLineCount, Args(m.Int(2))), 0) << "past the last entry";
    EXPECT_EQ(Text(grenlow::kGetLine, 0, 1), "two");
    EXPECT_EQ(Text(grenlow::kGetLine, -1, 0), "one");
    EXPECT_EQ(Text(grenlow::kGetLine, 1, 0), "three");
    EXPECT_EQ(Int(grenlow::kGetPairCount, Args(m.Int(0))), 1);
    EXPECT_EQ(Text(grenlow::kGetPairFirst, 0, 0), "name");
    EXPECT_EQ(Text(grenlow::kGetPairSecond, 0, 0), "Aoi");
    struct SOutside {
        uint32_t function;
        int32_t entry, index;
    };
    // Entry 0 stores "one", "two" and an empty line, so index 3 is the first past its end, and
    // entry 1 has no pairs. A negative entry number selects the oldest entry, but a negative index
    // gives an empty string.
    for (const SOutside& o :
         {SOutside{grenlow::kGetLine, 0, 3}, SOutside{grenlow::kGetLine, 0, -1}, SOutside{grenlow::kGetLine, 2, 0},
          SOutside{grenlow::kGetPairFirst, 0, 1}, SOutside{grenlow::kGetPairSecond, 0, -1},
          SOutside{grenlow::kGetPairFirst, 1, 0}, SOutside{grenlow::kGetPairSecond, 9, 0}})
        EXPECT_EQ(Text(o.function, o.entry, o.index), "") << o.function << " " << o.entry << " " << o.index;
    EXPECT_EQ(Int(grenlow::kGetPairCount, Args(m.Int(7))), 0);
    // Goes through Lib because Int would insist on an int or bool result, while an unknown
    // function leaves the type unset.
    for (uint32_t unknown : {15u, 0xFFFFFFFFu}) EXPECT_EQ(Lib(unknown).type, vormelvm::kTypeUnset) << unknown;
}

TEST_F(ADVLogListTest, ClosingTheThousandthEntryDropsTheOldest) {
    CADVLogList& list = List();
    // The first key change meets the new list's empty entry and reuses it, so 1000 different keys
    // give exactly 1000 entries, "t0" to "t999", and nothing is dropped yet.
    for (int i = 0; i < grenlow::kMaximumEntries; ++i) list.AddText("t" + std::to_string(i), "k" + std::to_string(i));
    ASSERT_EQ(list.GetEntries().size(), 1000u);
    EXPECT_EQ(Int(grenlow::kGetEntryCount), 1000);
    // Closing opens an empty entry, which would be number 1001, so "t0" goes. The size stays at
    // 1000, but the script counts 999 because the new entry has no text.
    Lib(grenlow::kNextEntry);
    EXPECT_EQ(list.GetEntries().size(), 1000u);
    EXPECT_EQ(Int(grenlow::kGetEntryCount), 999);
    EXPECT_EQ(Text(grenlow::kGetLine, 0, 0), "t1");
    EXPECT_EQ(Text(grenlow::kGetLine, 998, 0), "t999");
    EXPECT_EQ(list.GetEntries().back().lines, std::vector<std::string>{""});
    // "k999" is still the current key and the current entry is empty, so the text fills it and the
    // count rises to 1000 without dropping another entry.
    list.AddText("new", "k999");
    EXPECT_EQ(Int(grenlow::kGetEntryCount), 1000);
}

TEST_F(ADVLogListTest, WithoutAListEveryCallIsNeutral) {
    grenlow::DeleteADVLogList();
    Lib(grenlow::kAddText, Args(m.String("x"), m.String("")));
    EXPECT_EQ(Int(grenlow::kGetEntryCount), 0);
    EXPECT_EQ(Int(grenlow::kIsEnabled), 0);
    EXPECT_EQ(Text(grenlow::kGetLine, 0, 0), "");
    // The array is valid, so the 0 from kSave comes from the missing list and not from its
    // argument.
    const int32_t image = arrays.Ints({});
    EXPECT_EQ(Int(grenlow::kSave, Args(arrays.Ref(image))), 0);
}

// ---- the "ADL" image

// The image of entries {AB} with pair (n, v) and {C, ""}, disabled, key "k2": 42 bytes, then 2
// of padding.
constexpr size_t kUnpadded = 42;
// Strings take their length plus a terminating zero. The first entry ends at byte 27 (12 of
// header, 4 + 3 for its line, 4 + 2 + 2 for its pair), the second at 38, the flag at 39 and the
// key at 42. Zero bytes then fill up to 44, a multiple of 4, so that the image divides into whole
// ints.
Bytes Fixture(int32_t version = 1) {
    fileimage::CFileImageMaker f;
    // The explicit length keeps the zero byte as the fourth byte of the tag; without it the string
    // would end after "ADL".
    f.WriteText(std::string("ADL\0", 4));
    f.WriteInt32(version);
    f.WriteInt32(2);
    f.WriteInt32(1);
    f.WriteString("AB");
    f.WriteInt32(1);
    f.WriteString("n");
    f.WriteString("v");
    f.WriteInt32(2);
    f.WriteString("C");
    f.WriteString("");
    f.WriteInt32(0);
    f.WriteByte(0);
    f.WriteString("k2");
    while (f.GetSize() % 4 != 0) f.WriteByte(0);
    return f.TakeData();
}

// Bytes are joined lowest first, so 'A', 'D', 'L', 0 becomes 0x004C4441. The size should be a
// multiple of 4, as Fixture's padding ensures; a remainder would be dropped.
std::vector<int32_t> Words(const Bytes& image) {
    std::vector<int32_t> words(image.size() / 4);
    // The top byte is widened to unsigned before its shift, since a value of 0x80 or more shifted
    // by 24 would not fit a signed int.
    for (size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<int32_t>(image[4 * k] | image[4 * k + 1] << 8 | image[4 * k + 2] << 16 |
                                        static_cast<uint32_t>(image[4 * k + 3]) << 24);
    return words;
}

// Builds through calls the same state that Fixture writes as bytes, so the two must change
// together. It expects a fresh, enabled list. "A" and "B" share a key and join into one line, and
// the pair has to come before "k2" to land in the first entry.
void FillFixtureList(CADVLogList& list) {
    list.AddText("A", "k1");
    list.AddText("B", "k1");
    list.AddPair("n", "v");
    list.AddText("C", "k2");
    list.NewLine();
    list.SetEnabled(false);
}

TEST_F(ADVLogListTest, TheImageGoesIntoTheIntArrayAndBackIntoAFreshList) {
    FillFixtureList(List());
    // The single 7 shows that saving replaces both the contents and the size: the array ends up
    // with 11 elements for 44 bytes.
    const int32_t image = arrays.Ints({7});
    EXPECT_EQ(Int(grenlow::kSave, Args(arrays.Ref(image))), 1);
    const Bytes fixture = Fixture();
    ASSERT_EQ(fixture.size(), kUnpadded + 2);
    EXPECT_EQ(arrays.IntsOf(image), Words(fixture)) << "element k holds bytes 4k to 4k + 3";

    ASSERT_TRUE(grenlow::CreateADVLogList());
    EXPECT_EQ(Int(grenlow::kLoad, Args(arrays.Ref(image))), 1);
    EXPECT_EQ(Entries(), (Lines{{"AB"}, {"C", ""}}));
    EXPECT_EQ(Text(grenlow::kGetPairFirst, 0, 0), "n");
    EXPECT_EQ(Text(grenlow::kGetPairSecond, 0, 0), "v");
    EXPECT_EQ(Int(grenlow::kIsEnabled), 0);
    EXPECT_EQ(List().GetCurrentKey(), "k2");
    // The image carried the disabled flag, so the text would be ignored without this. The loaded
    // key is "k2" too, so "D" goes into the trailing empty line instead of opening an entry.
    List().SetEnabled(true);
    List().AddText("D", "k2");
    EXPECT_EQ(Entries(), (Lines{{"AB"}, {"C", "D"}})) << "the last loaded entry is the current one";

    const int32_t texts = arrays.Strings({"keep"});
    EXPECT_EQ(Int(grenlow::kSave, Args(arrays.Ref(texts))), 0);
    EXPECT_EQ(arrays.StringsOf(texts), std::vector<std::string>{"keep"}) << "another element type is not touched";
    EXPECT_EQ(Int(grenlow::kLoad, Args(arrays.Ref(texts))), 0);
}

TEST_F(ADVLogListTest, RefusedImagesAndEmptyArrays) {
    FillFixtureList(List());
    const Lines before = Entries();
    // Only the version number differs from an image that loads, so the refusal can come from
    // nothing else.
    const int32_t version2 = arrays.Ints(Words(Fixture(2)));
    EXPECT_EQ(Int(grenlow::kLoad, Args(arrays.Ref(version2))), 0);
    EXPECT_EQ(Entries(), before) << "version 2: the list unchanged";
    EXPECT_EQ(List().GetCurrentKey(), "k2");
    EXPECT_FALSE(List().IsEnabled());

    // An empty array counts as a successful load: the entries are replaced by one empty entry and
    // the list, disabled until now, is enabled.
    const int32_t empty = arrays.Ints({});
    EXPECT_EQ(Int(grenlow::kLoad, Args(arrays.Ref(empty))), 1);
    EXPECT_EQ(Entries(), Lines{{""}});
    EXPECT_TRUE(List().IsEnabled());
    EXPECT_EQ(List().GetCurrentKey(), "k2") << "the key is the list's, not the entries'";
}

TEST_F(ADVLogListTest, CountsInsideAnImage) {
    // Writes the counts as given but at most two lines and one pair, so a large or negative count
    // disagrees with the bytes that follow. The flag and key are still written after them.
    auto image = [](int32_t entries, int32_t lines, int32_t pairs) {
        fileimage::CFileImageMaker f;
        f.WriteText(std::string("ADL\0", 4));
        f.WriteInt32(1);
        f.WriteInt32(entries);
        if (entries > 0) {
            f.WriteInt32(lines);
            for (int32_t i = 0; i < std::min(lines, 2); ++i) f.WriteString("l");
            f.WriteInt32(pairs);
            for (int32_t i = 0; i < std::min(pairs, 1); ++i) {
                f.WriteString("p");
                f.WriteString("q");
            }
        }
        f.WriteByte(1);
        f.WriteString("key");
        return f.TakeData();
    };
    struct SCase {
        const char* what;
        Bytes bytes;
        bool loaded;
        Lines entries;
    };
    // An entry with zero lines is kept as it is, {{}}, and does not gain the empty line that a
    // newly opened entry has. A failed load leaves the fresh list's {{""}}.
    const SCase cases[] = {
        {"a negative entry count reads as none", image(-1, 0, 0), true, {{""}}},
        {"no lines and no pairs", image(1, 0, 0), true, {{}}},
        {"a negative line count ends the load", image(1, -1, 0), false, {{""}}},
        {"a line count past the bytes ends it", image(1, 0x7FFFFFFF, 0), false, {{""}}},
        {"a negative pair count ends it", image(1, 2, -1), false, {{""}}},
        {"a pair count past the bytes ends it", image(1, 2, 1000000), false, {{""}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A local list, separate from the global one, so a partly read image would show up against
        // a known starting state.
        CADVLogList list;
        EXPECT_EQ(list.LoadFromImage(c.bytes.data(), c.bytes.size()), c.loaded);
        Lines entries;
        for (const grenlow::CADVLogEntry& e : list.GetEntries()) entries.push_back(e.lines);
        EXPECT_EQ(entries, c.entries);
        if (c.loaded) {
            EXPECT_EQ(list.GetCurrentKey(), "key");
        }
    }
}

// Entries of empty strings: each entry's line count and pair count.
Bytes EmptyStringsImage(const std::vector<std::pair<int32_t, int32_t>>& entries) {
    fileimage::CFileImageMaker f;
    f.WriteText(std::string("ADL\0", 4));
    f.WriteInt32(1);
    f.WriteInt32(static_cast<int32_t>(entries.size()));
    for (const auto& [lines, pairs] : entries) {
        f.WriteInt32(lines);
        for (int32_t i = 0; i < lines; ++i) f.WriteString("");
        f.WriteInt32(pairs);
        // A pair is two strings, and each empty string is a single zero byte. The counts therefore
        // match the bytes, and a refusal comes from a limit, not from the end of the buffer.
        for (int32_t i = 0; i < 2 * pairs; ++i) f.WriteString("");
    }
    f.WriteByte(1);
    f.WriteString("");
    return f.TakeData();
}

TEST_F(ADVLogListTest, AnImageHoldsAtMostTheEntriesAListKeepsAndAMillionStrings) {
    constexpr auto kStrings = static_cast<int32_t>(grenlow::kMaxImageStrings);
    struct SCase {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> entries;
        bool loaded;
    };
    // A pair counts as two strings: kStrings - 2 lines and one pair reach the bound exactly. In
    // the last case the halves add up to kStrings - 1 lines, and the pair makes it kStrings + 1,
    // so the total must run across entries and not restart at each.
    const SCase cases[] = {
        {"a thousand entries", std::vector<std::pair<int32_t, int32_t>>(1000, {1, 0}), true},
        {"lines up to the bound", {{kStrings - 2, 1}}, true},
        {"one string past it across entries", {{kStrings / 2, 0}, {kStrings / 2 - 1, 1}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = EmptyStringsImage(c.entries);
        CADVLogList list;
        EXPECT_EQ(list.LoadFromImage(image.data(), image.size()), c.loaded);
    }
    // More entries than a list keeps: refused with the list as it was.
    FillFixtureList(List());
    const Lines before = Entries();
    // These entries hold no strings at all, so the entry limit alone refuses them.
    const Bytes many = EmptyStringsImage(std::vector<std::pair<int32_t, int32_t>>(1001, {0, 0}));
    EXPECT_FALSE(List().LoadFromImage(many.data(), many.size()));
    EXPECT_EQ(Entries(), before);

    // A list grown past the bound is not saved: its image would not load.
    List().Reset();
    // Reset leaves one entry with one empty line and enables the list again, which FillFixtureList
    // had disabled; otherwise NewLine would do nothing. Starting at 1 counts that first line, so
    // the loop ends at exactly kStrings lines.
    for (int32_t i = 1; i < kStrings; ++i) List().NewLine();
    const int32_t array = arrays.Ints({});
    EXPECT_EQ(Int(grenlow::kSave, Args(arrays.Ref(array))), 1) << "a million lines save";
    List().NewLine();
    EXPECT_EQ(Int(grenlow::kSave, Args(arrays.Ref(array))), 0);
}

// Every prefix is read from a buffer of exactly its size (ASan sees any read past it), and a cut
// image changes nothing: the list keeps its entries, its pairs, its key and its switch.
TEST_F(ADVLogListTest, EveryShorterPrefixIsReadWithoutReadingPastIt) {
    const Bytes fixture = Fixture();
    for (size_t n = 0; n < kUnpadded; ++n) {
        SCOPED_TRACE(n);
        // A copy of its own for each length, since a prefix taken inside the fixture would have
        // readable bytes behind it. Length 0 fails here, unlike an empty script array given to
        // kLoad.
        const Bytes prefix(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(n));
        CADVLogList list;
        list.AddText("old", "old");
        list.AddPair("a", "b");
        list.NextEntry();
        list.AddText("older", "key");
        // Comes after the additions, which a disabled list would ignore. The flag also differs
        // from a new list's, so a load that reset it would be noticed.
        list.SetEnabled(false);
        // Comparing whole images covers entries, pairs, key and flag in one check.
        const std::vector<uint8_t> before = list.MakeImage();
        EXPECT_FALSE(list.LoadFromImage(prefix.data(), prefix.size()));
        EXPECT_EQ(list.MakeImage(), before);
    }
    // Without the padding the image is still whole.
    CADVLogList unpadded;
    // The length passed stops at byte 42, right after the key's terminating zero, so the two
    // padding bytes are not part of what is read.
    EXPECT_TRUE(unpadded.LoadFromImage(fixture.data(), kUnpadded));
}

}  // namespace
