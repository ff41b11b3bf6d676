// The "CGManager" script library called the way the machine calls it: argument records in, one
// result record out, sizes written straight into script variables.
#include "cg/script/cgmanagerlib.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cg/imagefixtures.h"
#include "tests/cgmanager/managerfixture.h"
#include "tests/vm/support/miniscript.h"
#include "tools/cgcontainer/cgcontainer.h"
#include "vm/pages/globalpage.h"
#include "vm/pages/pageheap.h"

namespace {

using cgtest::Picture;
using cgtest::QNT;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

// The process-wide manager over the fixture's archive, and a page heap whose globals are two int
// variables (slots 0 and 1) for the by-reference arguments.
class CGManagerLibTest : public cgtest::CGManagerTest {
protected:
    void SetUp() override {
        CGManagerTest::SetUp();
        minis::SScript script;
        script.functions.push_back({"main", {}, 0, false});
        script.globals = {{"w", minis::Type(vormelvm::kTypeInt)}, {"h", minis::Type(vormelvm::kTypeInt)}};
        ASSERT_TRUE(minis::Load(model_, script));
        heap_.SetCodeModel(&model_);
        globals_ = heap_.NewGlobalPage();
        ASSERT_TRUE(
            vormelvm::CVarListPage::InitVarList(model_.GetGlobals(), heap_.GetGlobalPage(globals_)->Data(), heap_));
        vormelvm::SetValueHeap(&heap_);

        const cgpack::Image big = Picture(256, 128, 6);
        AddEntry("pic.qnt", QNT(Picture(21, 13, 1)));
        AddEntry("big.qnt", QNT(big));
        cgcontainer::SCCRParts tall;  // a 200 x 100 cut shown at 100 % x 50 %
        tall.x = 16, tall.y = 8, tall.width = 200, tall.height = 100, tall.scaleX = 100, tall.scaleY = 50;
        tall.baseName = "big";
        AddEntry("tall", cgcontainer::BuildCCR(tall));
        AddEntry("photo.jpg", cgfixture::MakeJPEG(cgfixture::MakePattern(33, 17)));
        Put(First("debugonly.qnt"), QNT(Picture(9, 8, 2)));
    }
    void TearDown() override {
        cgmanager::DestroyCGManager();
        vormelvm::SetValueHeap(nullptr);
        CGManagerTest::TearDown();
    }

    void Start(bool debug) {
        ASSERT_TRUE(cgmanager::CreateCGManager());
        ASSERT_TRUE(cgmanager::GetCGManager()->Init(Archive(), debug));
    }

    CHLLArg Str(const char* text) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeString);
        a.page = heap_.NewStringPage(text);
        return a;
    }
    // A reference to global `slot`, holding its own page reference as a popped one does.
    CHLLArg RefInt(int32_t slot) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeRefInt);
        a.page = globals_;
        a.index = slot;
        EXPECT_TRUE(heap_.AddPageRef(globals_));
        return a;
    }
    static CHLLArg Int(int32_t v) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeInt);
        a.value = v;
        return a;
    }
    static std::vector<CHLLArg> Args(CHLLArg a) {
        std::vector<CHLLArg> v;
        v.push_back(std::move(a));
        return v;
    }
    static std::vector<CHLLArg> Args(CHLLArg a, CHLLArg b, CHLLArg c) {
        std::vector<CHLLArg> v = Args(std::move(a));
        v.push_back(std::move(b));
        v.push_back(std::move(c));
        return v;
    }

    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(cgmanager::DispatchCGManager(&result, function, args), &result);
        return result;
    }
    bool Exists(const char* name) {
        CHLLValue r = Call(0, Args(Str(name)));
        EXPECT_EQ(r.type, vormelvm::kTypeBool) << name;
        return r.value != 0;
    }
    int32_t Int(uint32_t function, const char* name) {
        CHLLValue r = Call(function, Args(Str(name)));
        EXPECT_EQ(r.type, vormelvm::kTypeInt) << name;
        return r.value;
    }
    // Function 1 with the script variables w and h set to 7 and 9 first; their values after.
    std::pair<int32_t, int32_t> SizeInto(const char* name, CHLLArg width, CHLLArg height) {
        EXPECT_TRUE(heap_.WritePageWord(globals_, 0, 7));
        EXPECT_TRUE(heap_.WritePageWord(globals_, 1, 9));
        CHLLValue r = Call(1, Args(Str(name), std::move(width), std::move(height)));
        EXPECT_EQ(r.type, vormelvm::kTypeVoid) << name;
        std::pair<int32_t, int32_t> out{-1, -1};
        EXPECT_TRUE(heap_.ReadPageWord(globals_, 0, out.first));
        EXPECT_TRUE(heap_.ReadPageWord(globals_, 1, out.second));
        return out;
    }

    vormelvm::CCodeModel model_;
    vormelvm::CPageHeap heap_;
    int32_t globals_ = -1;
};

using Size = std::pair<int32_t, int32_t>;

TEST_F(CGManagerLibTest, SizesOfPlainContainerAndArchiveOnlyJPEG) {
    Start(false);
    const int32_t pagesBefore = heap_.CountPages();
    // Plain image: the decoder's header query.
    EXPECT_EQ(SizeInto("pic", RefInt(0), RefInt(1)), (Size{21, 13}));
    EXPECT_EQ(Int(2, "pic"), 21);
    EXPECT_EQ(Int(3, "pic"), 13);
    // Cut container: its shown (scaled) size.
    EXPECT_EQ(SizeInto("tall", RefInt(0), RefInt(1)), (Size{200, 50}));
    EXPECT_EQ(Int(2, "tall"), 200);
    EXPECT_EQ(Int(3, "tall"), 50);
    // A JPEG that lies only in the archive has no size; it exists all the same.
    EXPECT_TRUE(Exists("photo"));
    EXPECT_EQ(Int(2, "photo"), 0);
    EXPECT_EQ(Int(3, "photo"), 0);
    EXPECT_EQ(SizeInto("photo", RefInt(0), RefInt(1)), (Size{7, 9}));
    EXPECT_EQ(SizeInto("nothing", RefInt(0), RefInt(1)), (Size{7, 9}));
    EXPECT_EQ(Int(2, "nothing"), 0);

    // Only script int variables receive a size: a plain value in either place writes nothing.
    EXPECT_EQ(SizeInto("pic", Int(0), RefInt(1)), (Size{7, 9}));
    EXPECT_EQ(SizeInto("pic", RefInt(0), Int(1)), (Size{7, 9}));
    CHLLArg pastTheEnd = RefInt(0);
    pastTheEnd.index = 2;
    EXPECT_EQ(SizeInto("pic", std::move(pastTheEnd), RefInt(1)), (Size{7, 9}));

    // Every argument page was given back, and the globals' count is as before.
    EXPECT_EQ(heap_.CountPages(), pagesBefore);
    EXPECT_EQ(heap_.GetPageRefCount(globals_), 1);
}

// An entry whose stated size runs past the end of a cut archive, while its first bytes lie in the
// file, still has its size (read from those bytes alone); loading it whole fails and is traced.
TEST_F(CGManagerLibTest, AnEntryRunningPastTheEndOfACutArchiveStillGivesItsSize) {
    AddEntry("cut.qnt", QNT(Picture(64, 48, 3)));
    Start(false);
    auto* sink = new cgtest::CTraceSink();
    outputlog::SetOutputLog(sink);
    sink->Release();
    common::CInterfacePtr<IZPKFile> archive = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
    const auto* zpk = dynamic_cast<const zpkfactory::CZPKFile*>(archive.Get());
    ASSERT_NE(zpk, nullptr);
    std::string file;
    uint64_t offset = 0;
    uint32_t size = 0;
    ASSERT_TRUE(zpk->GetEntryPlace("cut", file, offset, size));
    constexpr uint32_t kKept = cgmanager::kSizeHeadBytes + 50;
    ASSERT_GT(size, kKept);
    std::filesystem::resize_file(N("codeCG.zpk"), offset + kKept);

    EXPECT_EQ(SizeInto("cut", RefInt(0), RefInt(1)), (Size{64, 48}));
    EXPECT_EQ(Int(2, "cut"), 64);
    EXPECT_EQ(Int(3, "cut"), 48);
    EXPECT_TRUE(Exists("cut"));
    EXPECT_TRUE(cgmanager::LoadCG("cut").IsNull());
    const std::vector<std::string> lines = sink->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("entry cut lies past the end of the file") != std::string::npos;
    }));
    // The entries before it are whole.
    EXPECT_EQ(Int(2, "pic"), 21);
}

TEST_F(CGManagerLibTest, DebugFolderCountsOnlyInDebugMode) {
    Start(false);
    EXPECT_TRUE(Exists("pic"));
    EXPECT_FALSE(Exists("debugonly"));
    EXPECT_FALSE(Exists("nothing"));
    EXPECT_EQ(Int(2, "debugonly"), 0);

    Start(true);
    EXPECT_TRUE(Exists("debugonly"));
    EXPECT_EQ(Int(2, "debugonly"), 9);
    EXPECT_EQ(Int(3, "debugonly"), 8);
}

TEST_F(CGManagerLibTest, FailedCallsGiveTheInvalidResult) {
    Start(false);
    EXPECT_FALSE(Call(4, Args(Str("pic"))).IsValid()) << "unknown number";
    EXPECT_FALSE(Call(0, {}).IsValid()) << "no name";
    EXPECT_FALSE(Call(1, Args(Str("pic"))).IsValid()) << "no references";

    cgmanager::DestroyCGManager();
    for (uint32_t function : {0u, 2u, 3u}) EXPECT_FALSE(Call(function, Args(Str("pic"))).IsValid()) << function;
}

}  // namespace
