// The MainEXFile functions that work on script arrays: the state image saved into an int array and
// restored from it (5, 6), the tree and value names appended to a string array (31, 32), and the
// headless host handing out the main list.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exfile/mainexfile.h"
#include "exfile/script/mainexfilelib.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/processwide.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/exbin/exbin.h"

namespace {

using dispatchrun::Args;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

constexpr const char* kScript = ".main main\n.function void main\n    Return\n";

exbin::SNode::SChild Child(const std::string& name, exbin::SNode node) { return {name, std::move(node)}; }

class MainEXFileArrays : public testsupport::TempDirTest {
protected:
    MainEXFileArrays() : TempDirTest("mainexfile_arrays"), arrays(m) {}
    void SetUp() override {
        m_oldFolder = mainsystem::GameFolder();
        mainsystem::SetGameFolder(root_.string());
        ASSERT_TRUE(mainexfile::CreateMainEXFile());
        ASSERT_TRUE(m.Load(kScript));
        // Menu { File { Open = 1 }, Size = 3 }, an empty tree Colors, and two plain values.
        exbin::SNode file = exbin::Node();
        file.children.push_back(Child("Open", exbin::Node(exbin::Int(1))));
        exbin::SNode menu = exbin::Node();
        menu.children.push_back(Child("File", std::move(file)));
        menu.children.push_back(Child("Size", exbin::Node(exbin::Int(3))));
        std::string error;
        ASSERT_TRUE(exbin::WriteImage(N("defs.ex").string(),
                                      {{"Score", exbin::Int(7321), {}},
                                       {"Title", exbin::String("t"), {}},
                                       {"Menu", exbin::Tree(std::move(menu)), {}},
                                       {"Colors", exbin::Tree(exbin::Node()), {}}},
                                      {}, &error))
            << error;
        handle = mainexfile::LoadEXFile("defs.ex");
        ASSERT_GE(handle, 2);
    }
    void TearDown() override {
        mainexfile::DestroyMainEXFile();
        mainsystem::SetGameFolder(m_oldFolder);
    }

    CHLLValue Call(uint32_t function, std::vector<vormelvm::CHLLArg> args) {
        CHLLValue result;
        mainexfile::Dispatch(&result, function, args);
        return result;
    }
    static int BoolOf(const CHLLValue& v) { return v.type == vormelvm::kTypeBool ? (v.value ? 1 : 0) : -1; }
    int32_t ScoreThrough(int32_t h) {
        const CHLLValue v = Call(15, Args(m.String("Score"), m.Int(-1), m.Int(h)));
        return v.type == vormelvm::kTypeInt ? v.value : -9999;
    }
    // Function 31 (trees) or 32 (values) into the array; the array's texts afterwards.
    int Names(uint32_t function, const std::string& path, int32_t page, int32_t h) {
        return BoolOf(Call(function, Args(m.String(path), arrays.Ref(page), m.Int(h))));
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays;
    int32_t handle = -1;
    std::string m_oldFolder;
};

TEST_F(MainEXFileArrays, StateSavedIntoAnIntArrayRestoresHandlesInAFreshRun) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(mainexfile::SaveStateBytes(image));
    const int32_t state = arrays.Ints({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(BoolOf(Call(5, Args(arrays.Ref(state)))), 1);
    // (bytes / 4) + 1 elements holding the image from element 0 on.
    ASSERT_EQ(arrays.Array(state)->GetCount(), static_cast<int32_t>(image.size() / 4 + 1));
    const std::vector<int32_t> words = arrays.IntsOf(state);
    EXPECT_EQ(std::memcmp(words.data(), image.data(), image.size()), 0);

    ASSERT_TRUE(mainexfile::CreateMainEXFile());
    EXPECT_EQ(ScoreThrough(handle), -1);
    EXPECT_EQ(BoolOf(Call(6, Args(arrays.Ref(state)))), 1);
    EXPECT_EQ(ScoreThrough(handle), 7321);
}

TEST_F(MainEXFileArrays, StateRefusesArraysThatCannotHoldOrGiveAnImage) {
    // Not an int array: refused and left as it was.
    const int32_t texts = arrays.Strings({"a", "b"});
    EXPECT_EQ(BoolOf(Call(5, Args(arrays.Ref(texts)))), 0);
    EXPECT_EQ(arrays.StringsOf(texts), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(BoolOf(Call(6, Args(arrays.Ref(texts)))), 0);
    // A count that runs past the words, and an empty array (no count at all).
    const int32_t shortImage = arrays.Ints({5});
    const int32_t empty = arrays.New(CObjType(vormelvm::kTypeInt), 0);
    EXPECT_EQ(BoolOf(Call(6, Args(arrays.Ref(shortImage)))), 0);
    EXPECT_EQ(BoolOf(Call(6, Args(arrays.Ref(empty)))), 0);
    // An argument that names no array.
    EXPECT_EQ(BoolOf(Call(5, Args(m.Int(-1)))), 0);
}

TEST_F(MainEXFileArrays, TreeAndValueNamesAreAppendedAfterTheArraysElements) {
    const int32_t list = arrays.Strings({"keep"});
    EXPECT_EQ(Names(31, "", list, handle), 1);
    std::vector<std::string> got = arrays.StringsOf(list);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "keep");
    EXPECT_EQ(Sorted({got[1], got[2]}), (std::vector<std::string>{"Colors", "Menu"}));

    const int32_t values = arrays.Strings({});
    EXPECT_EQ(Names(32, "", values, handle), 1);
    EXPECT_EQ(Sorted(arrays.StringsOf(values)), (std::vector<std::string>{"Score", "Title"}));

    // Below a path: the children without a value are trees, those with one are values.
    const int32_t menu = arrays.Strings({"x"});
    EXPECT_EQ(Names(31, "Menu", menu, handle), 1);
    EXPECT_EQ(Names(32, "Menu", menu, handle), 1);
    EXPECT_EQ(arrays.StringsOf(menu), (std::vector<std::string>{"x", "File", "Size"}));
    const int32_t deep = arrays.Strings({});
    EXPECT_EQ(Names(32, "Menu.File", deep, handle), 1);
    EXPECT_EQ(arrays.StringsOf(deep), std::vector<std::string>{"Open"});

    // A tree without children appends nothing and succeeds; a path reaching nothing, a handle
    // without a reader and an argument that is no array fail and change nothing.
    const int32_t untouched = arrays.Strings({"u"});
    EXPECT_EQ(Names(31, "Colors", untouched, handle), 1);
    EXPECT_EQ(Names(31, "Nowhere", untouched, handle), 0);
    EXPECT_EQ(Names(32, "Menu.Nowhere", untouched, handle), 0);
    EXPECT_EQ(Names(31, "", untouched, 99), 0);
    EXPECT_EQ(arrays.StringsOf(untouched), std::vector<std::string>{"u"});
    EXPECT_EQ(BoolOf(Call(31, Args(m.String(""), m.Int(-1), m.Int(handle)))), 0);
}

}  // namespace
