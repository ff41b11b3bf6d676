// The system library's resume-image functions (comments, exists, delete, copy) and global-group
// saves, through the dispatcher on an installed machine with a save folder of its own.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/savedata/savedata.h"
#include "libraries/system/system.h"
#include "platform/files.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/tempdir.h"
#include "vm/pages/imagestream.h"
#include "vm/resume/resumeimage.h"

using namespace vormelvm;
using dispatchrun::Args;

namespace {

constexpr const char* kScript = R"(
.main main
.objgroup grp
.global int count
.global int value group=grp
.function void main at=body
    FunctionStart main
body:
    FunctionEnd main
)";

class SystemResumeTest : public testsupport::TempDirTest {
protected:
    SystemResumeTest() : TempDirTest("systemresume") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        savedata::SetSaveFolder(folder + "\\");
        ASSERT_TRUE(m.Load(kScript));
    }
    void TearDown() override { savedata::SetSaveFolder(""); }

    bool Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(systemlib::Dispatch(&result, function, args), &result);
        EXPECT_EQ(result.type, kTypeBool);
        return result.value != 0;
    }

    dispatchrun::CInstalledMachine m;
    arrayfixture::CArrays arrays{m};
};

TEST_F(SystemResumeTest, CommentsGoIntoAndOutOfAStringArray) {
    const int32_t from = arrays.Strings({"one", "\x82\xA0 two"});
    EXPECT_TRUE(Call(systemlib::kResumeWriteComment, Args(m.String("k"), m.String("<memory>c"), arrays.Ref(from))));

    const int32_t into = arrays.Strings({"stale", "stale", "stale"});
    EXPECT_TRUE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>c"), arrays.Ref(into))));
    EXPECT_EQ(arrays.StringsOf(into), (std::vector<std::string>{"one", "\x82\xA0 two"}));

    // A missing image empties the array and answers false; an image without comments leaves
    // it unallocated and answers true (written from an unallocated array).
    EXPECT_FALSE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>none"), arrays.Ref(into))));
    EXPECT_EQ(arrays.Array(into)->GetCount(), 0);
    const int32_t none = arrays.New(arrayfixture::CObjType(kTypeString), 0);
    EXPECT_TRUE(Call(systemlib::kResumeWriteComment, Args(m.String("k"), m.String("<memory>e"), arrays.Ref(none))));
    const int32_t back = arrays.Strings({"stale"});
    EXPECT_TRUE(Call(systemlib::kResumeReadComment, Args(m.String("k"), m.String("<memory>e"), arrays.Ref(back))));
    EXPECT_EQ(arrays.Array(back)->GetCount(), 0);
    EXPECT_TRUE(m.dialog.messages.empty());
}

TEST_F(SystemResumeTest, ImagesAreTestedDeletedAndCopied) {
    ASSERT_TRUE(CResumeImage(m.Vm().GetResumeStore(), m.Vm().GetCodeModelRef()).WriteComments("<memory>a", "k", {"c"}));
    EXPECT_TRUE(Call(systemlib::kResumeImageExists, Args(m.String("<memory>a"))));
    EXPECT_FALSE(Call(systemlib::kResumeImageExists, Args(m.String("a.sav"))));
    EXPECT_TRUE(Call(systemlib::kResumeImageCopy, Args(m.String("a.sav"), m.String("<memory>a"))));
    EXPECT_TRUE(Call(systemlib::kResumeImageExists, Args(m.String("a.sav"))));
    EXPECT_TRUE(std::filesystem::exists(N("a.sav")));
    EXPECT_FALSE(Call(systemlib::kResumeImageCopy, Args(m.String("b.sav"), m.String("<memory>none"))));
    EXPECT_TRUE(Call(systemlib::kResumeImageDelete, Args(m.String("a.sav"))));
    EXPECT_FALSE(std::filesystem::exists(N("a.sav")));
    EXPECT_TRUE(Call(systemlib::kResumeImageDelete, Args(m.String("<memory>a"))));
    EXPECT_FALSE(Call(systemlib::kResumeImageExists, Args(m.String("<memory>a"))));
}

TEST_F(SystemResumeTest, GlobalGroupsAreSavedAndLoadedWithTheirCount) {
    m.SetGlobal(1, 31);
    EXPECT_TRUE(
        Call(systemlib::kSaveGlobalGroup, Args(m.String("k"), m.String("g.sav"), m.String("grp"), m.RefGlobalInt(0))));
    EXPECT_EQ(m.Global(0), 1);
    m.SetGlobal(1, 0);
    EXPECT_TRUE(
        Call(systemlib::kLoadGlobalGroup, Args(m.String("k"), m.String("g.sav"), m.String("grp"), m.RefGlobalInt(0))));
    EXPECT_EQ(m.Global(0), 1);
    EXPECT_EQ(m.Global(1), 31);
    m.SetGlobal(0, 5);
    EXPECT_FALSE(Call(systemlib::kLoadGlobalGroup,
                      Args(m.String("k"), m.String("none.sav"), m.String("grp"), m.RefGlobalInt(0))));
    EXPECT_EQ(m.Global(0), 0);
}

}  // namespace
