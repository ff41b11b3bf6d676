// VSFile: the exact bytes of a written file, reads that take their tag byte whatever it is, and
// refused or damaged files.
#include "libraries/vsfile/vsfile.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/shellapi/endstores.h"
#include "platform/files.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using namespace vsfile;
using dispatchrun::Args;
using savelibs::Bytes;

const Bytes kExample = {0x56, 0x53, 0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05, 0x00,
                        0x00, 0x00, 0x02, 0x00, 0x00, 0xC0, 0x3F, 0x03, 0x61, 0x62, 0x63, 0x00};

class VSFileTest : public savelibs::CSaveLibTest {
protected:
    VSFileTest() : CSaveLibTest("vsf") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        ASSERT_TRUE(CreateVSFile());
        ASSERT_TRUE(RegisterVSFileLibrary());
    }
    void TearDown() override {
        ReleaseVSFile();
        CSaveLibTest::TearDown();
    }
    int Do(uint32_t f, std::vector<vormelvm::CHLLArg> args) { return BoolOf(Call(&Dispatch, f, std::move(args))); }
    int OpenWrite(const std::string& name) { return Do(kOpenVSFileForWrite, Args(vm.String(name))); }
    int OpenRead(const std::string& name) { return Do(kOpenVSFileForRead, Args(vm.String(name))); }
    int Close() { return Do(kCloseVSFile, {}); }
    int ReadInt() { return Do(kReadVSInt, Args(RefInt())); }
    void WriteExample(const std::string& name) {
        ASSERT_EQ(OpenWrite(name), 1);
        ASSERT_EQ(Do(kWriteVSBool, Args(vm.Int(1))), 1);
        ASSERT_EQ(Do(kWriteVSInt, Args(vm.Int(5))), 1);
        ASSERT_EQ(Do(kWriteVSFloat, Args(Float(1.5f))), 1);
        ASSERT_EQ(Do(kWriteVSString, Args(vm.String("abc"))), 1);
    }
};

TEST_F(VSFileTest, WritesTheExactBytesOnClose) {
    WriteExample("v.dat");
    EXPECT_FALSE(std::filesystem::exists(N("v.dat")));  // nothing before the close
    ASSERT_EQ(Close(), 1);
    EXPECT_EQ(ReadFile("v.dat"), kExample);
    // A bool keeps only its low byte.
    ASSERT_EQ(OpenWrite("low.dat"), 1);
    ASSERT_EQ(Do(kWriteVSBool, Args(vm.Int(0x1234))), 1);
    ASSERT_EQ(Close(), 1);
    EXPECT_EQ(ReadFile("low.dat"), (Bytes{'V', 'S', 'F', 0, 0, 0, 0, 0, 0, 0x34}));
}

TEST_F(VSFileTest, ReadsBackInOrderAndStopsAtTheEnd) {
    WriteFile("v.dat", kExample);
    ASSERT_EQ(OpenRead("v.dat"), 1);
    EXPECT_EQ(Do(kReadVSBool, Args(RefInt())), 1);
    EXPECT_EQ(vm.Global(0), 1);
    EXPECT_EQ(ReadInt(), 1);
    EXPECT_EQ(vm.Global(0), 5);
    EXPECT_EQ(Do(kReadVSFloat, Args(RefFloat())), 1);
    EXPECT_EQ(GlobalFloat(), 1.5f);
    int32_t page = -1;
    EXPECT_EQ(Do(kReadVSString, Args(RefString("", page))), 1);
    EXPECT_EQ(StringAt(page), "abc");
    vm.SetGlobal(0, 99);
    EXPECT_EQ(Do(kReadVSBool, Args(RefInt())), 0);
    EXPECT_EQ(vm.Global(0), 99);
    EXPECT_EQ(Close(), 1);
    EXPECT_EQ(ReadFile("v.dat"), kExample);  // reading never writes
}

TEST_F(VSFileTest, WrongTagIsConsumed) {
    WriteFile("v.dat", kExample);
    ASSERT_EQ(OpenRead("v.dat"), 1);
    vm.SetGlobal(0, 99);
    EXPECT_EQ(ReadInt(), 0);  // takes the bool's tag 00
    EXPECT_EQ(vm.Global(0), 99);
    EXPECT_EQ(ReadInt(), 1);  // the bool's value 01 read as an int tag, then 01 05 00 00
    EXPECT_EQ(vm.Global(0), 1281);
}

TEST_F(VSFileTest, ShortValueTakesOnlyItsTag) {
    WriteFile("s.dat", Bytes{'V', 'S', 'F', 0, 0, 0, 0, 0, 0x07, 0x00, 0x03, 0x01, 0x07, 0x00});
    ASSERT_EQ(OpenRead("s.dat"), 1);
    const struct {
        uint32_t function;
        int result;
    } steps[] = {
        {kReadVSBool, 0},  // tag 07: wrong, taken
        {kReadVSBool, 1},  // tag 00, value 03
        {kReadVSInt, 0},   // tag 01, then two bytes where four are needed: only the tag goes
        {kReadVSBool, 0},  // tag 07
        {kReadVSBool, 0},  // tag 00 and no value
        {kReadVSBool, 0},  // nothing left
    };
    vm.SetGlobal(0, 99);
    for (const auto& step : steps) EXPECT_EQ(Do(step.function, Args(RefInt())), step.result);
    EXPECT_EQ(vm.Global(0), 3);

    WriteFile("t.dat", Bytes{'V', 'S', 'F', 0, 0, 0, 0, 0, 0x03, 'a', 'b'});
    ASSERT_EQ(OpenRead("t.dat"), 1);
    int32_t page = -1;
    EXPECT_EQ(Do(kReadVSString, Args(RefString("keep", page))), 0);  // no NUL
    EXPECT_EQ(Do(kReadVSString, Args(RefString("keep", page))), 0);
    EXPECT_EQ(StringAt(page), "keep");
}

TEST_F(VSFileTest, RefusedFiles) {
    struct SCase {
        const char* what;
        Bytes file;  // empty vector: no file at all
        bool exists;
        int openResult;
    };
    const SCase cases[] = {
        {"version 1", {'V', 'S', 'F', 0, 1, 0, 0, 0, 1, 5, 0, 0, 0}, true, 0},
        {"foreign tag", {'C', 'S', 'D', 0, 0, 0, 0, 0, 1, 5, 0, 0, 0}, true, 0},
        {"tag without NUL", {'V', 'S', 'F'}, true, 0},
        {"version cut short", {'V', 'S', 'F', 0, 0, 0}, true, 0},
        {"missing file", {}, false, 0},
        {"empty file", {}, true, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(N("r.dat"));
        if (c.exists) WriteFile("r.dat", c.file);
        EXPECT_EQ(OpenRead("r.dat"), c.openResult);
        EXPECT_FALSE(GetVSFile()->IsReading());
        EXPECT_EQ(ReadInt(), 0);
    }
    EXPECT_EQ(Do(kWriteVSInt, Args(vm.Int(1))), 0);  // nothing open for writing
    EXPECT_EQ(Call(&Dispatch, 11, {}).type, vormelvm::kTypeUnset);
    ReleaseVSFile();
    EXPECT_EQ(Close(), 0);  // no instance
}

TEST_F(VSFileTest, AFileStopsAtItsBoundAndALargerOneDoesNotOpen) {
    CVSFile& file = *GetVSFile();
    ASSERT_TRUE(file.OpenForWrite("big.dat"));
    // The header, then a string that leaves room for one int exactly.
    ASSERT_TRUE(file.WriteString(std::string(kMaxFileBytes - 8 - 2 - 5, 'x')));
    EXPECT_TRUE(file.WriteInt(7));
    EXPECT_FALSE(file.WriteBool(1)) << "one value past the bound";
    EXPECT_FALSE(file.WriteString(""));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(std::filesystem::file_size(N("big.dat")), kMaxFileBytes);
    ASSERT_TRUE(file.OpenForRead("big.dat")) << "what a script wrote opens again";
    std::string text;
    int32_t value = 0;
    EXPECT_TRUE(file.ReadString(text));
    EXPECT_TRUE(file.ReadInt(value));
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(file.Close());

    std::filesystem::resize_file(N("big.dat"), kMaxFileBytes + 1);
    EXPECT_FALSE(file.OpenForRead("big.dat"));
    EXPECT_FALSE(file.IsReading());
}

TEST_F(VSFileTest, OpeningAnotherFileOrTeardownSavesTheOneBeingWritten) {
    WriteExample("first.dat");
    ASSERT_EQ(OpenWrite("second.dat"), 1);
    EXPECT_EQ(ReadFile("first.dat"), kExample);
    ASSERT_EQ(Do(kWriteVSInt, Args(vm.Int(-1))), 1);
    ASSERT_TRUE(CreateVSFile());  // the previous instance goes, saving its file
    EXPECT_EQ(ReadFile("second.dat"), (Bytes{'V', 'S', 'F', 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// A file that cannot be written is closed all the same, by the close or by the next open (each
// answering false): the old file stays as it was, writes answer false and land nowhere until a
// file is open again, and the next open works, its file holding its own values only, written by a
// close or by any end.
TEST_F(VSFileTest, AFileThatCannotBeWrittenJamsNothingAfterIt) {
    struct SCase {
        const char* what;
        std::string name;
        int64_t fault;  // bytes the disk takes before it gives out; -1: no fault
        bool opens;
        bool closedByAnOpen;
    };
    const SCase cases[] = {
        {"a folder that does not exist", "none\\v.dat", -1, true, false},
        {"a folder that does not exist, closed by the next open", "none\\v.dat", -1, true, true},
        {"the disk gives out", "v.dat", 4, true, false},
        {"the disk gives out, closed by the next open", "v.dat", 4, true, true},
        {"no name", "", -1, false, false},
    };
    const Bytes old{'o', 'l', 'd'};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("v.dat", old);
        std::filesystem::remove(N("next.dat"));
        EXPECT_EQ(OpenWrite(c.name), c.opens ? 1 : 0);
        EXPECT_EQ(Do(kWriteVSInt, Args(vm.Int(1))), c.opens ? 1 : 0);
        if (c.opens) {
            platform::files::SetWriteFaultForTests(c.fault);
            EXPECT_EQ(c.closedByAnOpen ? OpenWrite("other.dat") : Close(), 0);
            platform::files::SetWriteFaultForTests(-1);
        }
        EXPECT_FALSE(GetVSFile()->IsWriting());
        EXPECT_EQ(Do(kWriteVSInt, Args(vm.Int(2))), 0) << "no file is open for it";
        EXPECT_EQ(ReadFile("v.dat"), old);
        EXPECT_FALSE(std::filesystem::exists(N("other.dat")));

        ASSERT_EQ(OpenWrite("next.dat"), 1);
        EXPECT_EQ(Do(kWriteVSInt, Args(vm.Int(3))), 1);
        EXPECT_TRUE(endstore::SaveAll()) << "the end writes the file open now";
        const Bytes next{'V', 'S', 'F', 0, 0, 0, 0, 0, kTagInt, 3, 0, 0, 0};
        EXPECT_EQ(ReadFile("next.dat"), next);
        EXPECT_EQ(Close(), 1);
        EXPECT_EQ(ReadFile("next.dat"), next);
    }
}

}  // namespace
