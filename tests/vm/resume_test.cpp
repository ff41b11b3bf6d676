// Resume images: the checkpoint that returns twice, refused images that leave the machine as it
// was, comments, the memory and file store and the "GD" container.
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/services.h"
#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"
#include "tests/vm/support/vmrun.h"
#include "vm/hllvalue.h"
#include "vm/opcodes.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"
#include "vm/resume/resumeimage.h"
#include "vm/resume/resumestore.h"
#include "vm/resume/savefilecontainer.h"
#include "vm/vm.h"

using namespace vormelvm;

namespace {

constexpr const char* kLibrary = R"(
.library system
    .hllfunc bool ResumeSave(string key, string name, ref int result)
    .hllfunc void ResumeLoad(string key, string name)
)";

// g = 5; last = ResumeSave("key", IMAGE, ok); when last is 1: g = 9 and ResumeLoad(LOADKEY, LOADNAME).
// Resumed, the save yields 0 and the code after it runs again with g back at 5. The run ends
// before FunctionEnd.
std::string CheckpointScript(const std::string& image, const std::string& loadKey, const std::string& loadName,
                             const std::string& crc = "0") {
    return std::string(".main main\n.global int g\n.global int ok\n.global int last\n") + kLibrary +
           "\n.function void main crc=" + crc +
           " at=body\n    .local string text\n    FunctionStart main\nbody:\n"
           "    PushGlobalPage\n    Push 0\n    Push 5\n    Assign 1\n    Pop\n"
           "    PushLocalPage\n    Push 0\n    NewString \"kept\"\n    Assign 1\n    Pop\n"
           "    PushGlobalPage\n    Push 2\n"  // where the save's result goes
           "    NewString \"key\"\n    NewString \"" +
           image +
           "\"\n    PushGlobalPage\n    Push 1\n"
           "    CallHll system, ResumeSave, 0\n"
           "    Assign 1\n    JumpIfZero done\n"
           "    PushGlobalPage\n    Push 0\n    Push 9\n    Assign 1\n    Pop\n"
           "    NewString \"" +
           loadKey + "\"\n    NewString \"" + loadName +
           "\"\n"
           "    CallHll system, ResumeLoad, 0\n"
           "    Push 77\n"  // reached only after a refused load the player continued past
           "done:\n    FunctionEnd main\n";
}

void Put(std::vector<uint8_t>& bytes, int32_t at, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(at + i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

class CDebugOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

class ResumeTest : public testsupport::TempDirTest {
protected:
    ResumeTest() : TempDirTest("resume") {}
    void SetUp() override {
        std::string folder;
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), folder));
        savedata::SetSaveFolder(folder + "\\");
    }
    void TearDown() override { savedata::SetSaveFolder(""); }

    // Runs until FunctionEnd or a stop, keeping the result of every resume-save call executed (a
    // resumed save is not executed again: the load stands for it).
    static std::vector<int32_t> Run(CPellamVM& vm, int32_t limit = 10000) {
        std::vector<int32_t> saves;
        for (int32_t steps = 0; steps < limit && vm.GetContinue(); ++steps) {
            const uint16_t opcode = static_cast<uint16_t>(vm.Ip()[0] | (vm.Ip()[1] << 8));
            if (opcode == op::FunctionEnd) break;
            int32_t library = -1, function = -1;
            if (opcode == op::CallHll) {
                std::memcpy(&library, vm.Ip() + 2, 4);
                std::memcpy(&function, vm.Ip() + 6, 4);
            }
            vm.Ip() += 2;
            vm.Execute(opcode);
            if (library == 0 && function == 0)
                saves.push_back(vm.Stack().size ? vm.Stack().buffer[vm.Stack().size - 1] : -99);
        }
        return saves;
    }
    static int32_t Global(CPellamVM& vm, int32_t index) {
        int32_t word = -12345;
        vm.GetPageHeap().ReadPageWord(vm.GetPageHeap().GetGlobalPageNumber(), index, word);
        return word;
    }
    static std::vector<int32_t> Stack(CPellamVM& vm) {
        return std::vector<int32_t>(vm.Stack().buffer, vm.Stack().buffer + vm.Stack().size);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
        return names;
    }
};

// ---- the checkpoint

TEST_F(ResumeTest, ALoadResumesAfterTheSaveWhichThenYieldsZero) {
    for (const std::string image : {"<memory>slot", "slot.sav"}) {
        SCOPED_TRACE(image);
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(CheckpointScript(image, "key", image), EDispatch::kSwitch));
        // The save call ran once and yielded 1; resumed, it yielded 0 (stored in "last").
        EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
        EXPECT_TRUE(m.dialog.messages.empty());
        EXPECT_EQ(Global(*m.vm, 0), 5);  // restored
        EXPECT_EQ(Global(*m.vm, 1), 0);  // the ok flag as it was before the save
        EXPECT_EQ(Global(*m.vm, 2), 0);  // the resumed save's result
        EXPECT_TRUE(Stack(*m.vm).empty());
        // The main function's return marker came back as the plain word -1.
        ASSERT_EQ(m.vm->ReturnStack().Depth(), 1);
        EXPECT_EQ(m.vm->ReturnStack().entries[0], -1);
        // The local page and its string came back with the image.
        int32_t text = -1;
        ASSERT_TRUE(m.vm->GetPageHeap().ReadPageWord(m.vm->GetCurrentLocalPage(), 0, text));
        ASSERT_NE(m.vm->GetPageHeap().GetStringPage(text), nullptr);
        EXPECT_STREQ(m.vm->GetPageHeap().GetStringPage(text)->GetText(), "kept");
        // Free numbers are every empty slot, ascending: the next page takes the highest.
        std::vector<int32_t> empty;
        for (int32_t i = 0; i < m.vm->GetPageHeap().GetTableSize(); ++i)
            if (!m.vm->GetPageHeap().PageExists(i)) empty.push_back(i);
        EXPECT_EQ(m.vm->GetPageHeap().GetFreeNumbers(), empty);
    }
    // A memory image never touches the disk; a file image lies in the container.
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files, std::vector<std::string>{"slot.sav"});
    const std::string bytes = Slurp(N("slot.sav"));
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("GD\x01\x01", 4));
}

TEST_F(ResumeTest, ASaveStoresTheFlagAndReportsABadReference) {
    vmtest::SMachine m;
    m.dialog.answer = 0;
    // The flag reference points past the global page: reported, but the image is stored and 1
    // pushed.
    const std::string script = std::string(".main main\n.global int g\n") + kLibrary +
                               "\n.function void main at=body\n    FunctionStart main\nbody:\n"
                               "    NewString \"k\"\n    NewString \"<memory>x\"\n    PushGlobalPage\n    Push 9\n"
                               "    CallHll system, ResumeSave, 0\n    FunctionEnd main\n";
    ASSERT_TRUE(m.Load(script, EDispatch::kSwitch));
    EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_NE(m.dialog.messages[0].find("【 system.ResumeSave 】命令\n範囲外アクセスエラー"), std::string::npos)
        << m.dialog.messages[0];
    EXPECT_TRUE(m.vm->GetResumeStore().Exists("<memory>x"));
}

struct SFailedLoad {
    const char* name;
    const char* loadKey;
    const char* loadName;
    const char* reason;  // the notice's last line
    const char* why;     // the trace's
};

class ResumeLoadFailure : public ResumeTest, public ::testing::WithParamInterface<SFailedLoad> {};

// A wrong key or an unknown image stops the machine, saying why; nothing is pushed and nothing
// restored.
TEST_P(ResumeLoadFailure, StopsTheMachineWithNothingPushed) {
    const SFailedLoad& c = GetParam();
    vmtest::SMachine m;
    m.dialog.answer = 1;  // a fatal stop offers no continue anyway
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>slot", c.loadKey, c.loadName), EDispatch::kSwitch));
    std::string trace;
    platform::SetDebuggerCapture(&trace);
    EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
    platform::SetDebuggerCapture(nullptr);
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], std::string("セーブファイル【 ") + c.loadName +
                                        " 】のロードに失敗しました\nプログラムを停止します\n" + c.reason);
    EXPECT_NE(trace.find(std::string("resume image ") + c.loadName + " refused: " + c.why + "\n"), std::string::npos)
        << trace;
    EXPECT_FALSE(m.dialog.allowed[0]);
    EXPECT_FALSE(m.vm->GetContinue());
    EXPECT_TRUE(Stack(*m.vm).empty());
    EXPECT_EQ(Global(*m.vm, 0), 9);
}

INSTANTIATE_TEST_SUITE_P(Resume, ResumeLoadFailure,
                         ::testing::Values(SFailedLoad{"WrongKey", "other", "<memory>slot", "キーが違います",
                                                       "it was written with another key"},
                                           SFailedLoad{"UnknownMemoryImage", "key", "<memory>none",
                                                       "ファイルが存在しません", "there is no image of that name"},
                                           SFailedLoad{"MissingFile", "key", "none.sav", "ファイルが存在しません",
                                                       "there is no image of that name"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that is no image of this game's key, or no whole image, stops the load as a missing one
// does, and the notice and the trace say which; the file stays as it was.
TEST_F(ResumeTest, ARefusedImageFileSaysWhy) {
    {
        vmtest::SMachine first;
        ASSERT_TRUE(first.Load(CheckpointScript("slot.sav", "key", "<memory>none"), EDispatch::kSwitch));
        first.dialog.answer = 0;
        Run(*first.vm);
    }
    const std::string good = Slurp(N("slot.sav"));
    ASSERT_GT(good.size(), 20u);
    // The unpacked image with its version word replaced, packed again.
    const auto withVersion = [&](int32_t version) {
        vmtest::SMachine m;
        EXPECT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "<memory>none"), EDispatch::kSwitch));
        CImageStream image;
        EXPECT_TRUE(m.vm->GetResumeStore().Fetch("slot.sav", image, true));
        std::vector<uint8_t> bytes(image.GetData(), image.GetData() + image.GetSize());
        Put(bytes, 4, version);
        CImageStream rewritten;
        EXPECT_TRUE(rewritten.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_TRUE(m.vm->GetResumeStore().Store("other.sav", rewritten, true));
        return Slurp(N("other.sav"));
    };
    std::string commentsOnly;
    {
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "<memory>none"), EDispatch::kSwitch));
        ASSERT_TRUE(CResumeImage(m.vm->GetResumeStore(), m.vm->GetCodeModelRef()).WriteComments("c.sav", "key", {"a"}));
        commentsOnly = Slurp(N("c.sav"));
    }
    struct SCase {
        const char* what;
        std::string file;
        const char* loadKey;
        std::string reason;
        std::string why;
    };
    const SCase cases[] = {
        {"another game's image", good, "another game", "キーが違います", "it was written with another key"},
        {"cut short", good.substr(0, good.size() / 2), "key", "ファイルが壊れています",
         "the file is no whole save container (cut short, or another format)"},
        {"no container", "not an image at all", "key", "ファイルが壊れています",
         "the file is no whole save container (cut short, or another format)"},
        {"a later version", withVersion(16), "key", "このセーブデータのバージョン【 16 】は未対応です",
         "it is of version 16"},
        {"only comments", commentsOnly, "key", "このセーブデータのバージョン【 7 】は未対応です",
         "it holds only comments (version 7)"},
    };
    const std::string stop = "セーブファイル【 slot.sav 】のロードに失敗しました\nプログラムを停止します\n";
    for (const SCase& c : cases) {
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (debug ? ", debug mode" : ""));
            Touch("slot.sav", c.file);
            vmtest::SMachine m;
            CDebugOn debugOn;
            if (debug) m.vm->Services().debugMode = &debugOn;
            m.dialog.answer = 1;
            ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", c.loadKey, "slot.sav"), EDispatch::kSwitch));
            std::string trace;
            platform::SetDebuggerCapture(&trace);
            Run(*m.vm);
            platform::SetDebuggerCapture(nullptr);
            m.vm->Services().debugMode = nullptr;
            ASSERT_EQ(m.dialog.messages.size(), 1u) << trace;
            EXPECT_EQ(m.dialog.messages[0], stop + c.reason + (debug ? "\n【 " + c.why + " 】" : ""));
            EXPECT_FALSE(m.dialog.allowed[0]);
            EXPECT_FALSE(m.vm->GetContinue());
            EXPECT_NE(trace.find("resume image slot.sav refused: " + c.why + "\n"), std::string::npos) << trace;
            EXPECT_EQ(Global(*m.vm, 0), 9) << "nothing restored";
            EXPECT_TRUE(Slurp(N("slot.sav")) == c.file);
        }
    }
}

// A load from inside a script function that native code called (a comparator, a constructor)
// would replace the machine under the waiting native caller: it fails like any failed load.
TEST_F(ResumeTest, ALoadInsideANestedRunIsRefused) {
    vmtest::SMachine m;
    m.dialog.answer = 1;
    const std::string script = std::string(".main main\n.global int g\n") + kLibrary +
                               "\n.function void main at=body\n    FunctionStart main\nbody:\n"
                               "    NewString \"key\"\n    NewString \"<memory>slot\"\n    PushGlobalPage\n    Push 0\n"
                               "    CallHll system, ResumeSave, 0\n    Pop\n    FunctionEnd main\n"
                               ".function int inner at=ibody\n    FunctionStart inner\nibody:\n"
                               "    NewString \"key\"\n    NewString \"<memory>slot\"\n"
                               "    CallHll system, ResumeLoad, 0\n    Push 5\n    Return\n    FunctionEnd inner\n";
    ASSERT_TRUE(m.Load(script, EDispatch::kSwitch));
    EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
    ASSERT_TRUE(m.vm->GetResumeStore().Exists("<memory>slot"));
    const int32_t pages = m.vm->GetPageHeap().CountPages();

    CHLLArg result;
    m.vm->RunMethod(result, m.vm->GetCodeModelRef().FindFunctionNumber("inner"), -1, {});
    ASSERT_EQ(m.dialog.messages.size(), 1u);
    EXPECT_EQ(m.dialog.messages[0], "セーブファイル【 <memory>slot 】のロードに失敗しました\nプログラムを停止します");
    EXPECT_FALSE(m.vm->GetContinue());
    EXPECT_EQ(result.GetTypeCode(), -1);
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), pages);
}

// An image written while native code waits below the script (a callback, a constructor run by
// the heap, the global constructor run by the start-up) would load as if the native call had
// returned, with the callee's words where the caller's were: the save is refused as the load is,
// and no image is stored.
TEST_F(ResumeTest, ASaveWhileNativeCodeWaitsIsRefused) {
    const auto script = [](const char* constructor) {
        return std::string(".main main\n.global int g\n") + kLibrary +
               "\n.function void main at=body\n    FunctionStart main\nbody:\n    CallFunc inner\n    Pop\n"
               "    FunctionEnd main\n.function int inner\n    NewString \"key\"\n    NewString \"<memory>slot\"\n    PushGlobalPage\n"
               "    Push 0\n    CallHll system, ResumeSave, 0\n    Return\n" +
               constructor;
    };
    const char* const kMessage = "セーブファイル【 <memory>slot 】のセーブに失敗しました\nプログラムを停止します";
    {
        SCOPED_TRACE("a function native code runs");
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(script(""), EDispatch::kSwitch));
        const int32_t pages = m.vm->GetPageHeap().CountPages();
        CHLLArg result;
        m.vm->RunMethod(result, m.vm->GetCodeModelRef().FindFunctionNumber("inner"), -1, {});
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMessage});
        EXPECT_FALSE(m.vm->GetResumeStore().Exists("<memory>slot"));
        EXPECT_EQ(result.GetTypeCode(), -1);
        EXPECT_EQ(m.vm->GetPageHeap().CountPages(), pages);
        EXPECT_EQ(Global(*m.vm, 0), 0);
    }
    {
        SCOPED_TRACE("the global constructor");
        vmtest::SMachine m;
        ASSERT_TRUE(
            m.Load(script(".function void \"0\"\n    CallFunc inner\n    Pop\n    Return\n"), EDispatch::kSwitch));
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMessage});
        EXPECT_FALSE(m.vm->GetResumeStore().Exists("<memory>slot"));
    }
    {
        // Called the ordinary way, the same function saves.
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(script(""), EDispatch::kSwitch));
        EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
        EXPECT_TRUE(m.dialog.messages.empty());
        EXPECT_TRUE(m.vm->GetResumeStore().Exists("<memory>slot"));
    }
}

// An image of a function whose code changed is refused with the checksum message; the player
// may go on past the load, which returns nothing, or stop.
TEST_F(ResumeTest, AChangedFunctionIsRefusedWithTheChecksumMessage) {
    {
        vmtest::SMachine writer;
        ASSERT_TRUE(writer.Load(CheckpointScript("slot.sav", "key", "<memory>none", "0x1111"), EDispatch::kSwitch));
        writer.dialog.answer = 0;
        Run(*writer.vm);
    }
    struct SCase {
        bool debug;
        int answer;
    };
    for (const SCase c : {SCase{false, 1}, SCase{true, 0}}) {
        SCOPED_TRACE(c.debug);
        vmtest::SMachine m;
        CDebugOn debugOn;
        if (c.debug) m.vm->Services().debugMode = &debugOn;
        m.dialog.answer = c.answer;
        // Same code, another checksum: the script saves to a scratch image and loads the old one.
        ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "slot.sav", "0x2222"), EDispatch::kSwitch));
        Run(*m.vm);
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        const std::string detail = c.debug ? "【 main() 元CRC 00002222 セーブデータCRC 00001111 】" : "";
        EXPECT_EQ(m.dialog.messages[0],
                  "セーブファイル【 slot.sav 】\nの" + detail + "関数CRCが一致していないのでロードできません");
        EXPECT_TRUE(m.dialog.allowed[0]);
        EXPECT_EQ(Global(*m.vm, 0), 9);  // not restored
        if (c.answer == 1) {
            EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{77});  // went on after the load, nothing pushed by it
        } else {
            EXPECT_TRUE(Stack(*m.vm).empty());
        }
        m.vm->Services().debugMode = nullptr;
    }
}

// ---- images across a rebuilt script

// gold = value.
std::string SetGold(int value) {
    return "    PushGlobalPage\n    Push 1\n    Push " + std::to_string(value) + "\n    Assign 1\n    Pop\n";
}

// The pieces of a game a variant replaces by its own text.
struct SGameText {
    std::string beforeMain;             // code placed before main's
    std::string play = SetGold(7);      // main, before the call
    std::string afterCall = "";         // main, after the call
    std::string checkpointLocals = "";  // Checkpoint's .local lines
    std::string beforeSave = "";        // Checkpoint, before the save
    std::string unused =
        ".function void Unused at=unused_body\n    FunctionStart Unused\nunused_body:\n"
        "    Return\n    FunctionEnd Unused\n";
    std::string structs = ".struct Point\n    .member int x\n    .member int y\n.global Point spot\n";
    std::string declaredLast;  // declarations after every other
};

// A game as okbasm builds it, without crc=: main (Continue first when global 0 is set, then
// gold = 7 and the checkpoint), Checkpoint (the resume save into global 2), Unused, Continue (the
// resume load), and a global of struct 0 (made in main).
std::string GameScript(const SGameText& t) {
    return std::string(".main main\n.global int mode\n.global int gold\n.global int last\n.global int ok\n") +
           kLibrary + t.structs + t.beforeMain +
           ".function void main at=main_body\n    FunctionStart main\nmain_body:\n"
           "    PushGlobalPage\n    Push 0\n    Ref 1\n    JumpIfZero play\n    CallFunc Continue\nplay:\n"
           "    PushGlobalPage\n    Push 4\n    NewStruct 0, -1\n    Assign 1\n    Pop\n" +  // spot = struct 0
           t.play +
           "    CallFunc Checkpoint\n" + t.afterCall +
           "    FunctionEnd main\n"
           ".function void Checkpoint at=checkpoint_body\n" +
           t.checkpointLocals + "    FunctionStart Checkpoint\ncheckpoint_body:\n" + t.beforeSave +
           "    PushGlobalPage\n    Push 2\n    NewString \"key\"\n    NewString \"slot.sav\"\n"
           "    PushGlobalPage\n    Push 3\n    CallHll system, ResumeSave, 0\n    Assign 1\n    Pop\n"
           "    Return\n    FunctionEnd Checkpoint\n" +
           t.unused +
           ".function void Continue at=continue_body\n    FunctionStart Continue\ncontinue_body:\n"
           "    NewString \"key\"\n    NewString \"slot.sav\"\n    CallHll system, ResumeLoad, 0\n"
           "    Return\n    FunctionEnd Continue\n" +
           t.declaredLast;
}

// Version 1 takes the image; the rebuilt version loads it (global 0 set) and resumes it only
// where its functions are still what the image was taken in: a changed function on the image's
// stack is refused with the runner's checksum notice, a function that only moved is not.
TEST_F(ResumeTest, ARebuiltScriptRefusesEveryImageItCannotContinue) {
    {
        vmtest::SMachine first;
        ASSERT_TRUE(first.Load(GameScript({}), EDispatch::kSwitch));
        EXPECT_EQ(Run(*first.vm), (std::vector<int32_t>{1}));
        ASSERT_TRUE(first.dialog.messages.empty()) << first.dialog.messages[0];
        EXPECT_EQ(Global(*first.vm, 1), 7);
    }
    const std::string crcNotice = "関数CRCが一致していないのでロードできません";
    struct SCase {
        const char* what;
        SGameText text;
        const char* refusedIn;  // the function the notice names; nullptr: the image resumes
    };
    std::vector<SCase> cases;
    cases.push_back({"the same source, built again", {}, nullptr});
    {
        SGameText t;
        t.declaredLast =
            ".function void Added at=added_body\n    FunctionStart Added\nadded_body:\n"
            "    Return\n    FunctionEnd Added\n";
        cases.push_back({"a function added after the others", t, nullptr});
    }
    {
        // Declared last, so no number changes, but its code comes first: every function moves.
        SGameText t;
        t.beforeMain = "    FunctionStart Moved\nmoved_body:\n    Push 1\n    Pop\n    Return\n    FunctionEnd Moved\n";
        t.declaredLast = ".function void Moved at=moved_body\n";
        cases.push_back({"every function moved by code added before them", t, nullptr});
    }
    {
        // Declared first: every function after it gets the next number, which its own code names.
        SGameText t;
        t.beforeMain =
            ".function void Early at=early_body\n    FunctionStart Early\nearly_body:\n"
            "    Return\n    FunctionEnd Early\n";
        cases.push_back({"a function declared before the others", t, "Checkpoint()"});
    }
    {
        SGameText t;
        t.beforeSave = SetGold(99) + "    Push 1\n    Pop\n";
        cases.push_back({"instructions added before the save point", t, "Checkpoint()"});
    }
    {
        SGameText t;
        t.afterCall = "    Push 3\n    Pop\n";
        cases.push_back({"the caller changed after the call", t, "main()"});
    }
    {
        SGameText t;
        t.unused = "";
        cases.push_back({"a function removed (the next one's number changes)", t, "main()"});
    }
    {
        SGameText t;
        t.checkpointLocals = "    .local int count\n";
        cases.push_back({"a local added", t, "Checkpoint()"});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        vmtest::SMachine m;
        m.dialog.answer = 0;  // stop at a refusal
        ASSERT_TRUE(m.Load(GameScript(c.text), EDispatch::kSwitch));
        ASSERT_TRUE(m.vm->GetPageHeap().WritePageWord(m.vm->GetPageHeap().GetGlobalPageNumber(), 0, 1));
        Run(*m.vm);
        if (!c.refusedIn) {
            EXPECT_TRUE(m.dialog.messages.empty()) << m.dialog.messages[0];
            EXPECT_EQ(Global(*m.vm, 2), 0) << "the save yields 0 when resumed";
            EXPECT_EQ(Global(*m.vm, 1), 7);
            continue;
        }
        ASSERT_EQ(m.dialog.messages.size(), 1u);
        EXPECT_EQ(m.dialog.messages[0], "セーブファイル【 slot.sav 】\nの" + crcNotice);
        EXPECT_EQ(Global(*m.vm, 1), 0) << "nothing restored";
        // In debug mode the notice names the function.
        vmtest::SMachine d;
        CDebugOn debugOn;
        d.vm->Services().debugMode = &debugOn;
        d.dialog.answer = 0;
        ASSERT_TRUE(d.Load(GameScript(c.text), EDispatch::kSwitch));
        ASSERT_TRUE(d.vm->GetPageHeap().WritePageWord(d.vm->GetPageHeap().GetGlobalPageNumber(), 0, 1));
        Run(*d.vm);
        ASSERT_EQ(d.dialog.messages.size(), 1u);
        EXPECT_NE(d.dialog.messages[0].find(std::string("【 ") + c.refusedIn + " 元CRC "), std::string::npos)
            << d.dialog.messages[0];
        d.vm->Services().debugMode = nullptr;
    }
}

// What the heap of an image holds that the script no longer declares as it did refuses the load
// and says what differs: in the trace always, in the notice in short and in debug mode in full. A
// global added (or removed) refuses it too: the image's globals would be read by the wrong
// numbers. Nothing was taken over, so the player may go on, as past a changed checksum: the game
// continues after the load call.
TEST_F(ResumeTest, AnImageOfAnotherBuildSaysWhatDiffers) {
    {
        vmtest::SMachine first;
        ASSERT_TRUE(first.Load(GameScript({}), EDispatch::kSwitch));
        Run(*first.vm);
        ASSERT_TRUE(first.dialog.messages.empty()) << first.dialog.messages[0];
    }
    const std::string written = Slurp(N("slot.sav"));
    struct SCase {
        const char* what;
        std::string structs;
        const char* why;
    };
    const SCase cases[] = {
        {"a member added",
         ".struct Point\n    .member int x\n    .member int y\n    .member int z\n.global Point spot\n",
         "struct Point has 2 members in the image, 3 in the script (x, y, z)"},
        {"the struct renamed", ".struct Place\n    .member int x\n    .member int y\n.global Place spot\n",
         "struct Point is not in the script"},
        {"a global added",
         ".struct Point\n    .member int x\n    .member int y\n.global Point spot\n.global int extra\n",
         "the image holds 5 globals, the script 6"},
    };
    for (const SCase& c : cases) {
        for (const bool debug : {false, true}) {
            for (const int answer : {1, 0}) {
                SCOPED_TRACE(std::string(c.what) + (debug ? ", debug mode" : "") + (answer ? "" : ", stopped"));
                Touch("slot.sav", written);
                SGameText text;
                text.structs = c.structs;
                vmtest::SMachine m;
                CDebugOn debugOn;
                if (debug) m.vm->Services().debugMode = &debugOn;
                m.dialog.answer = answer;
                ASSERT_TRUE(m.Load(GameScript(text), EDispatch::kSwitch));
                ASSERT_TRUE(m.vm->GetPageHeap().WritePageWord(m.vm->GetPageHeap().GetGlobalPageNumber(), 0, 1));
                std::string trace;
                platform::SetDebuggerCapture(&trace);
                const std::vector<int32_t> saves = Run(*m.vm);
                platform::SetDebuggerCapture(nullptr);
                m.vm->Services().debugMode = nullptr;
                ASSERT_EQ(m.dialog.messages.size(), 1u) << trace;
                EXPECT_EQ(m.dialog.messages[0], "セーブファイル【 slot.sav 】\nの" +
                                                    (debug ? "【 " + std::string(c.why) + " 】" : std::string()) +
                                                    "スクリプトの宣言が一致していないのでロードできません");
                EXPECT_TRUE(m.dialog.allowed[0]);
                EXPECT_NE(trace.find(std::string("resume image slot.sav refused: ") + c.why + "\n"), std::string::npos)
                    << trace;
                if (answer == 0) {
                    EXPECT_FALSE(m.vm->GetContinue());
                    EXPECT_TRUE(saves.empty());
                    EXPECT_EQ(Global(*m.vm, 1), 0) << "nothing restored";
                    EXPECT_TRUE(Slurp(N("slot.sav")) == written);
                    continue;
                }
                // Past the refused load the game plays on: it sets gold and saves afresh.
                EXPECT_TRUE(m.vm->GetContinue());
                EXPECT_EQ(saves, std::vector<int32_t>{1});
                EXPECT_EQ(Global(*m.vm, 1), 7);
                EXPECT_EQ(Global(*m.vm, 3), 1) << "the new save was stored";
            }
        }
    }
}

// A fatal error writes the image saved under the dump name to the save folder and says so.
TEST_F(ResumeTest, AFatalErrorDumpsTheMemoryImage) {
    vmtest::SMachine m;
    m.dialog.answer = 0;
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>ダンプファイル_メモリ", "key", "<memory>none"), EDispatch::kSwitch));
    std::string console;
    platform::SetConsoleCapture(&console);
    Run(*m.vm);
    platform::SetConsoleCapture(nullptr);
    ASSERT_EQ(m.dialog.messages.size(), 1u);  // the failed load
    EXPECT_TRUE(savedata::SaveFileExists(common::Cp932("ダンプファイル_メモリ.qsv")));
    EXPECT_NE(console.find("このデータはエラーが発生する直前のレジュームセーブデータです。"), std::string::npos)
        << console;
    const std::string dump = Slurp(N("ダンプファイル_メモリ.qsv"));
    EXPECT_EQ(dump.substr(0, 4), std::string("GD\x01\x01", 4));
}

// ---- damaged images

// Offsets of the fields of an image written by the machine.
struct SImageLayout {
    int32_t valueCount = -1;
    int32_t localDepth = -1;
    int32_t returnDepth = -1;
    int32_t declarations = -1;
    int32_t globalCount = -1;
    int32_t heap = -1;
};

SImageLayout Parse(const std::vector<uint8_t>& bytes) {
    SImageLayout at;
    CImageStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t v = 0;
    std::string text;
    EXPECT_TRUE(s.ReadInt32(v) && s.ReadInt32(v) && s.ReadString(text) && s.ReadInt32(v));
    for (int32_t i = v; i > 0; --i) s.ReadString(text);
    auto position = [&] {
        int32_t offset = 0;
        s.ReadInt32(offset);
        if (offset >= 0) {
            s.ReadString(text);
            s.ReadInt32(v);
            s.ReadInt32(v);
        }
    };
    position();
    at.valueCount = s.GetCursor();
    int32_t count = 0;
    s.ReadInt32(count);
    for (int32_t i = 0; i < count; ++i) s.ReadInt32(v);
    at.localDepth = s.GetCursor();
    for (int stack = 0; stack < 3; ++stack) {
        int32_t depth = 0;
        s.ReadInt32(depth);
        for (int32_t i = 0; i < depth; ++i) s.ReadInt32(v);
    }
    at.returnDepth = s.GetCursor();
    int32_t depth = 0;
    s.ReadInt32(depth);
    for (int32_t i = 0; i < depth; ++i) position();
    at.declarations = s.GetCursor();
    auto variables = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            CObjType type;
            EXPECT_TRUE(s.ReadString(text) && s.ReadString(text) && type.ReadFromImage(s));
        }
    };
    int32_t structs = 0;
    s.ReadInt32(structs);
    for (int32_t i = 0; i < structs; ++i) {
        int32_t members = 0;
        EXPECT_TRUE(s.ReadString(text) && s.ReadInt32(members));
        variables(members);
    }
    at.globalCount = s.GetCursor();
    int32_t globals = 0;
    s.ReadInt32(globals);
    variables(globals);
    at.heap = s.GetCursor();
    return at;
}

// The image as the build before declarations were recorded wrote it: version 14, no record.
std::vector<uint8_t> WithoutDeclarations(const std::vector<uint8_t>& image) {
    const SImageLayout at = Parse(image);
    std::vector<uint8_t> older(image.begin(), image.begin() + at.declarations);
    older.insert(older.end(), image.begin() + at.heap, image.end());
    Put(older, 4, CResumeImage::kVersionWithoutDeclarations);
    return older;
}

TEST_F(ResumeTest, ADamagedImageLeavesTheMachineAsItWas) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>good", "key", "<memory>none"), EDispatch::kSwitch));
    Run(*m.vm);  // stops at the failed load, with the image stored
    m.dialog.messages.clear();
    CPellamVM& vm = *m.vm;
    CImageStream fetched;
    ASSERT_TRUE(vm.GetResumeStore().Fetch("<memory>good", fetched, true));
    const std::vector<uint8_t> good(fetched.GetData(), fetched.GetData() + fetched.GetSize());
    const SImageLayout at = Parse(good);
    ASSERT_GT(at.heap, 0);

    struct SDamage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<SDamage> cases;
    auto with = [&](const char* what, int32_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        Put(b, offset, value);
        cases.push_back({what, b});
    };
    with("value count beyond the data", at.valueCount, 0x10000000);
    with("negative value count", at.valueCount, -1);
    with("call stack deeper than 256", at.localDepth, 257);
    with("return stack deeper than 256", at.returnDepth, 300);
    with("heap slot count beyond the data", at.heap + 4, 0x7FFFFFFF);
    cases.push_back({"heap cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    {
        // The current local page must be a local page of the loaded heap: here the global page.
        int32_t depth = 0, global = 0;
        std::memcpy(&depth, good.data() + at.localDepth, 4);
        std::memcpy(&global, good.data() + at.heap, 4);
        ASSERT_GT(depth, 0);
        with("local-page top names the global page", at.localDepth + 4 * depth, global);
    }
    with("unknown page kind", at.heap + 8, 9);
    {
        std::vector<uint8_t> b = good;
        b[0] = 'X';
        cases.push_back({"no resume image", b});
        b = good;
        b[4] = 16;
        cases.push_back({"a later version", b});
        b = good;
        b[4] = 13;  // version
        cases.push_back({"version 13", b});
        b[4] = 14;
        cases.push_back({"version 14 with the declarations read as the heap", b});
    }
    with("declared struct count beyond the data", at.declarations, 0x10000000);
    with("declared global count negative", at.globalCount, -1);

    const int32_t ip = vm.CodeOffset();
    const std::vector<int32_t> stack = Stack(vm);
    const int32_t localDepth = vm.LocalPageStack().Depth();
    const int32_t pages = vm.GetPageHeap().CountPages();
    const int32_t g = Global(vm, 0);
    for (const SDamage& c : cases) {
        SCOPED_TRACE(c.what);
        CImageStream damaged;
        ASSERT_TRUE(damaged.WriteBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        ASSERT_TRUE(vm.GetResumeStore().Store("<memory>bad", damaged, true));
        std::string console;
        platform::SetConsoleCapture(&console);
        SResumeReadResult result;
        EXPECT_FALSE(CResumeImage(vm.GetResumeStore(), vm.GetCodeModelRef()).Read("<memory>bad", vm, "key", result));
        platform::SetConsoleCapture(nullptr);
        EXPECT_EQ(result.failureKind, SResumeReadResult::kFailed);
        // Said why: to the author in full, to the player in short.
        EXPECT_FALSE(result.message.empty());
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(vm.CodeOffset(), ip);
        EXPECT_EQ(Stack(vm), stack);
        EXPECT_EQ(vm.LocalPageStack().Depth(), localDepth);
        EXPECT_EQ(vm.GetPageHeap().CountPages(), pages);
        EXPECT_EQ(Global(vm, 0), g);
    }
    // The good image still loads.
    SResumeReadResult result;
    EXPECT_TRUE(CResumeImage(vm.GetResumeStore(), vm.GetCodeModelRef()).Read("<memory>good", vm, "key", result));
    EXPECT_EQ(Global(vm, 0), 5);
}

// ---- images across a retyped script

// Globals and members of every kind, each holding what a retype would misread.
const char* const kTypedDeclarations =
    ".struct Point\n    .member int x\n    .member int y\n.global Point spot\n"
    ".struct Pair\n    .member int count\n    .member float ratio\n.global Pair pair\n"
    ".global array<int> list\n.global int number\n.global string text\n.global int spare\n";

// spot.x = 4242; pair = {4242, 0.5}; list = 8 ints with list[7] = 7; number = 4242; text =
// "words"; gold = 7. The same code in every build: only the declarations change.
SGameText TypedGame(const std::string& declarations) {
    SGameText t;
    t.structs = declarations;
    const auto set = [](int global, const std::string& index, const std::string& value) {
        return "    PushGlobalPage\n    Push " + std::to_string(global) + "\n    Ref 1\n    Push " + index +
               "\n    Push " + value + "\n    Assign 1\n    Pop\n";
    };
    t.play = set(4, "0", "4242") + "    PushGlobalPage\n    Push 5\n    NewStruct 1, -1\n    Assign 1\n    Pop\n" +
             set(5, "0", "4242") + set(5, "1", "0x3F000000") +
             "    PushGlobalPage\n    Push 6\n    Push 8\n    ArrayAlloc 1\n    Pop\n" + set(6, "7", "7") +
             "    PushGlobalPage\n    Push 7\n    Push 4242\n    Assign 1\n    Pop\n"
             "    PushGlobalPage\n    Push 8\n    NewString \"words\"\n    Assign 1\n    Pop\n" +
             SetGold(7);
    return t;
}

// A later build that retyped or reordered a global or a struct member at the same count refuses
// the image, saying what differs, and changes nothing: not the globals, not the file; the player
// may go on past it. A name changed in place is the same variable, and resumes. An image of the
// build before images named their declarations still resumes; what its pages show is refused (a
// page-holding slot whose word is no page of its type), what they cannot show (a plain word
// retyped, two globals of one type swapped) is not seen.
TEST_F(ResumeTest, AnImageOfARetypedScriptIsRefusedWithWhatDiffers) {
    int32_t listPage = -1;
    {
        vmtest::SMachine first;
        ASSERT_TRUE(first.Load(GameScript(TypedGame(kTypedDeclarations)), EDispatch::kSwitch));
        EXPECT_EQ(Run(*first.vm), (std::vector<int32_t>{1}));
        ASSERT_TRUE(first.dialog.messages.empty()) << first.dialog.messages[0];
        listPage = Global(*first.vm, 6);
    }
    // The file as this build wrote it, and as the older build would have.
    const std::string written = Slurp(N("slot.sav"));
    std::string older;
    {
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(GameScript(TypedGame(kTypedDeclarations)), EDispatch::kSwitch));
        CImageStream image;
        ASSERT_TRUE(m.vm->GetResumeStore().Fetch("slot.sav", image, true));
        const std::vector<uint8_t> bytes =
            WithoutDeclarations(std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize()));
        CImageStream rewritten;
        ASSERT_TRUE(rewritten.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
        ASSERT_TRUE(m.vm->GetResumeStore().Store("slot.sav", rewritten, true));
        older = Slurp(N("slot.sav"));
    }
    const auto swap = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string d = kTypedDeclarations;
    const std::string page = "page " + std::to_string(listPage);
    struct SCase {
        const char* what;
        std::string declarations;
        std::string why;       // "": the image resumes
        std::string olderWhy;  // the same for the image of the older build
    };
    const SCase cases[] = {
        {"the same declarations", d, "", ""},
        {"array<int> retyped array<string>", swap(d, "array<int> list", "array<string> list"),
         "global list is array<int> in the image, array<string> in the script",
         "global list is array<string> in the script but holds " + page + ", an array<int>"},
        {"a member int retyped string", swap(d, "int x", "string x"),
         "struct Point member x is int in the image, string in the script",
         "struct Point member x is string in the script but holds page 4242, which does not exist"},
        {"int retyped float", swap(d, "int number", "float number"),
         "global number is int in the image, float in the script", ""},
        {"string retyped int", swap(d, "string text", "int text"),
         "global text is string in the image, int in the script", ""},
        {"members reordered", swap(d, "int count\n    .member float ratio", "float ratio\n    .member int count"),
         "struct Pair member 0 is count (int) in the image, ratio (float) in the script", ""},
        {"int retyped struct", swap(d, "int number", "Point number"),
         "global number is int in the image, Point in the script",
         "global number is Point in the script but holds page 4242, which does not exist"},
        {"two globals of one type swapped",
         swap(swap(swap(d, "int number", "int SPARE"), "int spare", "int number"), "SPARE", "spare"),
         "global 7 is number (int) in the image, spare (int) in the script", ""},
        {"a global renamed in place", swap(d, "int number", "int amount"), "", ""},
        {"a member renamed in place", swap(d, "int x", "int left"), "", ""},
    };
    for (const SCase& c : cases) {
        for (const int run : {0, 1, 2}) {  // this build's image; in debug mode; the older build's image
            const bool debug = run == 1;
            const bool isOlder = run == 2;
            SCOPED_TRACE(std::string(c.what) + (debug ? ", debug mode" : isOlder ? ", older image" : ""));
            Touch("slot.sav", isOlder ? older : written);
            const std::string file = Slurp(N("slot.sav"));
            const std::string& why = isOlder ? c.olderWhy : c.why;
            vmtest::SMachine m;
            CDebugOn debugOn;
            if (debug) m.vm->Services().debugMode = &debugOn;
            m.dialog.answer = 0;  // stop at the refusal: the machine and the file as they were
            ASSERT_TRUE(m.Load(GameScript(TypedGame(c.declarations)), EDispatch::kSwitch));
            ASSERT_TRUE(m.vm->GetPageHeap().WritePageWord(m.vm->GetPageHeap().GetGlobalPageNumber(), 0, 1));
            std::vector<int32_t> globals;
            for (int32_t g = 0; g < 10; ++g) globals.push_back(Global(*m.vm, g));
            std::string trace;
            platform::SetDebuggerCapture(&trace);
            Run(*m.vm);
            platform::SetDebuggerCapture(nullptr);
            m.vm->Services().debugMode = nullptr;
            if (why.empty()) {
                EXPECT_TRUE(m.dialog.messages.empty()) << m.dialog.messages[0];
                EXPECT_EQ(Global(*m.vm, 1), 7) << "resumed";
                EXPECT_EQ(Global(*m.vm, 7), 4242);
                continue;
            }
            EXPECT_EQ(m.dialog.messages.size(), 1u) << trace;
            if (m.dialog.messages.size() != 1u) continue;
            EXPECT_EQ(m.dialog.messages[0], "セーブファイル【 slot.sav 】\nの" + (debug ? "【 " + why + " 】" : "") +
                                                "スクリプトの宣言が一致していないのでロードできません");
            EXPECT_TRUE(m.dialog.allowed[0]) << "nothing was taken over: the player may go on";
            EXPECT_NE(trace.find("resume image slot.sav refused: " + why + "\n"), std::string::npos) << trace;
            for (int32_t g = 0; g < 10; ++g) EXPECT_EQ(Global(*m.vm, g), globals[static_cast<size_t>(g)]) << g;
            EXPECT_EQ(Slurp(N("slot.sav")), file) << "the image changed";
        }
    }
}

// ---- comments

TEST_F(ResumeTest, CommentsTravelWithTheImage) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "<memory>none"), EDispatch::kSwitch));
    CPellamVM& vm = *m.vm;
    CResumeImage image(vm.GetResumeStore(), vm.GetCodeModelRef());
    std::vector<std::string> got{"stale"};
    EXPECT_FALSE(image.ReadComments("c.sav", "key", got));
    EXPECT_TRUE(got.empty());

    // Comments under a new name make a comments-only image (version 7) that does not load.
    const std::vector<std::string> comments{"\x82\xA0 first", "", "third"};
    ASSERT_TRUE(image.WriteComments("c.sav", "key", comments));
    ASSERT_TRUE(image.ReadComments("c.sav", "key", got));
    EXPECT_EQ(got, comments);
    EXPECT_FALSE(image.ReadComments("c.sav", "other", got));
    SResumeReadResult result;
    EXPECT_FALSE(image.Read("c.sav", vm, "key", result));

    // Writing an image over it keeps the comments; rewriting them keeps the image loadable.
    ASSERT_TRUE(image.Write("c.sav", vm, "key"));
    ASSERT_TRUE(image.ReadComments("c.sav", "key", got));
    EXPECT_EQ(got, comments);
    ASSERT_TRUE(image.WriteComments("c.sav", "key", {"new"}));
    ASSERT_TRUE(image.ReadComments("c.sav", "key", got));
    EXPECT_EQ(got, std::vector<std::string>{"new"});
    EXPECT_TRUE(image.Read("c.sav", vm, "key", result));
}

// A script whose main saves into "slot.sav" with the flag in global 1 and its result in global 2;
// global 0 is of `type`.
std::string SaveScript(const std::string& type) {
    return ".main main\n.global " + type + " s\n.global int ok\n.global int last\n" + kLibrary +
           "\n.function void main at=body\n    FunctionStart main\nbody:\n"
           "    PushGlobalPage\n    Push 2\n    NewString \"key\"\n    NewString \"slot.sav\"\n"
           "    PushGlobalPage\n    Push 1\n    CallHll system, ResumeSave, 0\n    Assign 1\n    Pop\n"
           "    FunctionEnd main\n";
}

// A string global whose page a library call released (or whose number a page of another kind
// took since) would be written as a page the load refuses: the save is refused, says why, and
// keeps the image saved before.
TEST_F(ResumeTest, ASaveItsOwnLoadWouldRefuseIsNotStored) {
    {
        vmtest::SMachine first;
        ASSERT_TRUE(first.Load(SaveScript("string"), EDispatch::kSwitch));
        ASSERT_TRUE(first.vm->GetPageHeap().WritePageWord(first.vm->GetPageHeap().GetGlobalPageNumber(), 0,
                                                          first.vm->GetPageHeap().NewStringPage("kept")));
        EXPECT_EQ(Run(*first.vm), (std::vector<int32_t>{1}));
        ASSERT_EQ(Global(*first.vm, 1), 1);
    }
    const std::string before = Slurp(N("slot.sav"));
    struct SCase {
        const char* what;
        bool reused;  // a page of another kind took the number
        const char* holds;
    };
    for (const SCase c : {SCase{"released", false, "which does not exist"}, SCase{"reused", true, "an array<int>"}}) {
        SCOPED_TRACE(c.what);
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(SaveScript("string"), EDispatch::kSwitch));
        CPageHeap& heap = m.vm->GetPageHeap();
        const int32_t page = heap.NewStringPage("gone");
        ASSERT_TRUE(heap.WritePageWord(heap.GetGlobalPageNumber(), 0, page));
        ASSERT_TRUE(heap.ReleasePage(page));
        if (c.reused) ASSERT_EQ(heap.NewArrayPage(CObjType(kTypeInt)), page);
        std::string trace;
        std::string console;
        platform::SetDebuggerCapture(&trace);
        platform::SetConsoleCapture(&console);
        EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
        platform::SetConsoleCapture(nullptr);
        platform::SetDebuggerCapture(nullptr);
        EXPECT_EQ(Global(*m.vm, 1), 0) << "the save answered true";
        EXPECT_TRUE(m.vm->GetContinue());
        EXPECT_TRUE(Slurp(N("slot.sav")) == before) << "the image saved before is gone";
        EXPECT_NE(trace.find("resume image slot.sav not saved: its own load would refuse it: global s is string in "
                             "the script but holds page " +
                             std::to_string(page) + ", " + c.holds + "\n"),
                  std::string::npos)
            << trace;
        EXPECT_NE(console.find("セーブファイル【 slot.sav 】\nの保存に失敗しました\nこの状態はロードできません"),
                  std::string::npos)
            << console;
    }
}

// A heap whose image is sure to be past a bound is refused from its page table, before anything
// is built: a million strings not made yet stay unmade (writing the image would make each), an
// array past the 128 MiB of an image file is not copied into one. The save says why and the
// image saved before stays.
TEST_F(ResumeTest, ASavePastItsBoundIsRefusedBeforeItIsBuilt) {
    const std::string before = "an image saved before";
    struct SCase {
        const char* what;
        const char* type;
        int32_t count;
        const char* why;
    };
    const SCase cases[] = {
        {"more pages than a load may make", "array<string>", 2000000, "page slots would take "},
        {"more bytes than an image file may hold", "array<int>", 33554433, "its heap takes at least "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Touch("slot.sav", before);
        vmtest::SMachine m;
        ASSERT_TRUE(m.Load(SaveScript(c.type), EDispatch::kSwitch));
        CPageHeap& heap = m.vm->GetPageHeap();
        const bool strings = std::string(c.type) == "array<string>";
        const int32_t page = heap.NewArrayPage(strings ? CObjType(kTypeString) : CObjType(kTypeInt));
        ASSERT_TRUE(heap.WritePageWord(heap.GetGlobalPageNumber(), 0, page));
        CArrayPage* array = heap.GetArrayPage(page);
        ASSERT_NE(array, nullptr);
        ASSERT_TRUE(array->Alloc(c.count));
        const int32_t last = array->ElementWords(c.count - 1)[0];
        if (strings) ASSERT_TRUE(heap.IsUnmadeString(last));
        std::string trace;
        std::string console;
        platform::SetDebuggerCapture(&trace);
        platform::SetConsoleCapture(&console);
        EXPECT_EQ(Run(*m.vm), (std::vector<int32_t>{1}));
        platform::SetConsoleCapture(nullptr);
        platform::SetDebuggerCapture(nullptr);
        EXPECT_EQ(Global(*m.vm, 1), 0);
        EXPECT_EQ(Slurp(N("slot.sav")), before);
        EXPECT_NE(trace.find("resume image slot.sav not saved: "), std::string::npos) << trace;
        EXPECT_NE(trace.find(c.why), std::string::npos) << trace;
        EXPECT_NE(console.find("セーブファイル【 slot.sav 】\nの保存に失敗しました\nセーブデータが大きすぎます"),
                  std::string::npos)
            << console;
        if (strings) EXPECT_TRUE(heap.IsUnmadeString(last)) << "the image was built";
    }
}

// A comment goes only into an image of its own key, or where nothing is: an image under another
// key, or a file that does not read, may be a player's save and is left as it is.
TEST_F(ResumeTest, ACommentIsWrittenOnlyIntoAnImageOfItsKey) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "<memory>none"), EDispatch::kSwitch));
    CPellamVM& vm = *m.vm;
    CResumeImage image(vm.GetResumeStore(), vm.GetCodeModelRef());
    ASSERT_TRUE(image.Write("slot.sav", vm, "key"));
    ASSERT_TRUE(image.Write("<memory>slot", vm, "key"));
    const std::string good = Slurp(N("slot.sav"));
    Touch("cut.sav", good.substr(0, good.size() / 2));
    Touch("other.sav", "a file of another program");
    const auto memory = [&] {
        CImageStream stream;
        EXPECT_TRUE(vm.GetResumeStore().Fetch("<memory>slot", stream, true));
        return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
    };
    const std::string memoryImage = memory();
    struct SCase {
        const char* name;
        const char* key;
        const char* why;
    };
    for (const SCase& c :
         {SCase{"slot.sav", "another key", "it was written with another key"},
          SCase{"<memory>slot", "another key", "it was written with another key"},
          SCase{"cut.sav", "key", "the file is no whole save container (cut short, or another format)"},
          SCase{"other.sav", "key", "the file is no whole save container (cut short, or another format)"}}) {
        SCOPED_TRACE(c.name);
        const std::string file = CResumeStore::IsMemoryName(c.name) ? memory() : Slurp(N(c.name));
        std::string trace;
        platform::SetDebuggerCapture(&trace);
        EXPECT_FALSE(image.WriteComments(c.name, c.key, {"a comment"}));
        platform::SetDebuggerCapture(nullptr);
        EXPECT_TRUE((CResumeStore::IsMemoryName(c.name) ? memory() : Slurp(N(c.name))) == file) << "overwritten";
        EXPECT_NE(trace.find(std::string("resume image ") + c.name +
                             ": comments not written, the file is left as it is: " + c.why + "\n"),
                  std::string::npos)
            << trace;
    }
    // The image under its own key still loads, and takes the comment.
    SResumeReadResult result;
    EXPECT_TRUE(image.Read("slot.sav", vm, "key", result)) << result.message;
    EXPECT_TRUE(image.WriteComments("slot.sav", "key", {"a comment"}));
    std::vector<std::string> comments;
    EXPECT_TRUE(image.ReadComments("slot.sav", "key", comments));
    EXPECT_EQ(comments, std::vector<std::string>{"a comment"});
    EXPECT_TRUE(image.Read("slot.sav", vm, "key", result)) << result.message;
    // Where nothing is, a comments-only image is made.
    EXPECT_TRUE(image.WriteComments("new.sav", "key", {"first"}));
    EXPECT_TRUE(image.ReadComments("new.sav", "key", comments));
    EXPECT_EQ(comments, std::vector<std::string>{"first"});
}

// A position before the first function cannot be recorded: nothing is stored.
TEST_F(ResumeTest, APositionOutsideEveryFunctionIsNotWritten) {
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(CheckpointScript("<memory>scratch", "key", "<memory>none"), EDispatch::kSwitch));
    CPellamVM& vm = *m.vm;
    ASSERT_GT(vm.GetCodeModelRef().GetFunction(0)->address, 0);
    CImageStream stream;
    std::string console;
    platform::SetConsoleCapture(&console);
    EXPECT_FALSE(CResumeImage(vm.GetResumeStore(), vm.GetCodeModelRef()).WriteIP(stream, 0));
    vm.Ip() = vm.CodeBase();
    EXPECT_FALSE(CResumeImage(vm.GetResumeStore(), vm.GetCodeModelRef()).Write("<memory>at0", vm, "key"));
    platform::SetConsoleCapture(nullptr);
    EXPECT_NE(console.find("ＩＰ変換に失敗しました"), std::string::npos) << console;
    EXPECT_FALSE(vm.GetResumeStore().Exists("<memory>at0"));
}

// ---- the store

TEST_F(ResumeTest, TheStoreKeepsMemoryNamesInMemoryAndCopiesThroughTheContainer) {
    common::CInterfacePtr<ISaveData> saveData = savedata::CreateSaveData();
    CSaveFileContainer container(saveData);
    ASSERT_TRUE(container.Init());
    CResumeStore store(container);
    EXPECT_TRUE(CResumeStore::IsMemoryName("<memory>"));
    EXPECT_TRUE(CResumeStore::IsMemoryName("<memory>a"));
    EXPECT_FALSE(CResumeStore::IsMemoryName("<mem"));
    EXPECT_FALSE(CResumeStore::IsMemoryName("x<memory>"));

    CImageStream image;
    ASSERT_TRUE(image.WriteBytes("RSM\0image bytes", 15));
    ASSERT_TRUE(store.Store("<memory>a", image, true));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(store.Exists("<memory>a"));
    EXPECT_FALSE(store.Exists("<memory>b"));

    // Memory to file: the container form; file to file: the bytes as they lie.
    ASSERT_TRUE(store.CopyImage("one.sav", "<memory>a"));
    const std::string packed = Slurp(N("one.sav"));
    EXPECT_EQ(packed.substr(0, 4), std::string("GD\x01\x01", 4));
    ASSERT_TRUE(store.CopyImage("two.sav", "one.sav"));
    EXPECT_EQ(Slurp(N("two.sav")), packed);
    ASSERT_TRUE(store.CopyImage("<memory>b", "two.sav"));
    CImageStream back;
    ASSERT_TRUE(store.Fetch("<memory>b", back, true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetData()), static_cast<size_t>(back.GetSize())),
              std::string("RSM\0image bytes", 15));
    // "<mem" is a file name.
    ASSERT_TRUE(store.Store("<mem", image, true));
    EXPECT_TRUE(std::filesystem::exists(N("<mem")));
    EXPECT_FALSE(store.CopyImage("<memory>c", "<memory>none"));

    EXPECT_TRUE(store.Delete("<memory>a"));
    EXPECT_FALSE(store.Exists("<memory>a"));
    EXPECT_TRUE(store.Delete("<memory>a"));
    EXPECT_TRUE(store.Delete("two.sav"));
    EXPECT_FALSE(store.Exists("two.sav"));
    EXPECT_TRUE(store.Delete("two.sav"));
}

// ---- the container

TEST_F(ResumeTest, TheContainerRefusesForeignAndForgedFiles) {
    common::CInterfacePtr<ISaveData> saveData = savedata::CreateSaveData();
    CSaveFileContainer container(saveData);
    std::vector<uint8_t> out;
    const std::string text = "some data, some data, some data";
    EXPECT_FALSE(container.Save("a.sav", reinterpret_cast<const uint8_t*>(text.data()), 4));  // no codecs yet
    ASSERT_TRUE(container.Init());
    ASSERT_TRUE(
        container.Save("a.sav", reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
    ASSERT_TRUE(container.Load("a.sav", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    std::vector<uint8_t> file;
    ASSERT_TRUE(saveData->Load("a.sav", file));

    struct SForged {
        const char* what;
        size_t at;
        uint8_t value;
    };
    for (const SForged& c : {SForged{"magic", 1, 'X'}, SForged{"major", 2, 2}, SForged{"minor", 3, 2},
                             SForged{"size one short", 4, static_cast<uint8_t>(text.size() - 1)},
                             SForged{"size beyond any zlib ratio", 7, 0x7F}, SForged{"stream", 10, 0xFF}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> forged = file;
        forged[c.at] = c.value;
        EXPECT_FALSE(container.Unpack(forged.data(), forged.size(), out));
    }
    EXPECT_FALSE(container.Unpack(file.data(), 8, out));
    EXPECT_FALSE(container.Load("missing.sav", out));

    // Empty data packs to a container that unpacks to nothing.
    ASSERT_TRUE(container.Save("empty.sav", nullptr, 0));
    out.assign(3, 1);
    EXPECT_TRUE(container.Load("empty.sav", out));
    EXPECT_TRUE(out.empty());
}

// An image at the container's bound is written and reads back whole; one byte past it the save
// answers false and the file already there keeps its bytes, as does a copy from a memory image.
TEST_F(ResumeTest, TheContainerWritesUpToItsBoundAndNothingPastIt) {
    common::CInterfacePtr<ISaveData> saveData = savedata::CreateSaveData();
    CSaveFileContainer container(saveData);
    ASSERT_TRUE(container.Init());
    CResumeStore store(container);
    std::vector<uint8_t> bytes(CSaveFileContainer::kMaxUnpackedBytes + 1, 'r');
    const std::string earlier = "an image saved before";
    ASSERT_TRUE(container.Save("a.sav", reinterpret_cast<const uint8_t*>(earlier.data()),
                               static_cast<uint32_t>(earlier.size())));
    const std::string before = Slurp(N("a.sav"));

    EXPECT_FALSE(container.Save("a.sav", bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(Slurp(N("a.sav")), before);
    {
        CImageStream big;
        ASSERT_TRUE(big.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
        ASSERT_TRUE(store.Store("<memory>big", big, true));
    }
    EXPECT_FALSE(store.CopyImage("a.sav", "<memory>big"));
    EXPECT_EQ(Slurp(N("a.sav")), before);
    EXPECT_FALSE(store.Exists("b.sav"));
    EXPECT_FALSE(store.CopyImage("b.sav", "<memory>big"));
    EXPECT_FALSE(store.Exists("b.sav"));
    ASSERT_TRUE(store.Delete("<memory>big"));

    bytes.pop_back();
    ASSERT_TRUE(container.Save("a.sav", bytes.data(), static_cast<uint32_t>(bytes.size())));
    std::vector<uint8_t> back;
    ASSERT_TRUE(container.Load("a.sav", back));
    EXPECT_TRUE(back == bytes);
}

// ---- random images

// Globals of every kind; P's constructor-free members are filled by the test.
constexpr const char* kEveryKind =
    ".main main\n.struct P\n    .member int x\n    .member float y\n    .member string t\n"
    ".global int i\n.global float f\n.global bool b\n.global string s\n.global array<int> ai\n"
    ".global array<string> as\n.global array<float> af\n.global P p\n.global array<P> ps\n"
    ".global array<array<int>> grid\n"
    ".function void main at=body\n    FunctionStart main\nbody:\n    FunctionEnd main\n";

// What the globals of kEveryKind hold, spelled out: a fresh machine must show the same.
std::string Describe(CPageHeap& heap) {
    std::string out;
    const auto word = [&](int32_t page, int32_t index) {
        int32_t w = -12345;
        heap.ReadPageWord(page, index, w);
        return w;
    };
    const auto text = [&](int32_t page) {
        CStringPage* s = heap.GetStringPage(page);
        return s ? "\"" + std::string(s->GetText()) + "\"" : std::string("<none>");
    };
    const auto point = [&](int32_t page) {
        CStructPage* p = heap.GetStructPage(page);
        if (!p) return std::string("<no struct>");
        return "{" + std::to_string(word(page, 0)) + "," + std::to_string(word(page, 1)) + "," + text(word(page, 2)) +
               "}";
    };
    const auto array = [&](int32_t page, const std::function<std::string(int32_t)>& element) {
        CArrayPage* a = heap.GetArrayPage(page);
        if (!a) return std::string("<no array>");
        std::string list = "[";
        for (int32_t n = 0; n < a->GetCount(); ++n) list += element(a->ElementWords(n)[0]) + ",";
        return list + "]";
    };
    const int32_t g = heap.GetGlobalPageNumber();
    const auto number = [](int32_t w) { return std::to_string(w); };
    out += number(word(g, 0)) + " " + number(word(g, 1)) + " " + number(word(g, 2)) + " " + text(word(g, 3)) + " ";
    out += array(word(g, 4), number) + " " + array(word(g, 5), text) + " " + array(word(g, 6), number) + " ";
    out += point(word(g, 7)) + " " + array(word(g, 8), point) + " ";
    out += array(word(g, 9), [&](int32_t row) { return array(row, number); });
    return out;
}

// Random values in every global, strings up to 20 KB: the image loads into a fresh machine with
// the same values, and that machine's image is the same bytes.
TEST_F(ResumeTest, RandomImagesResumeTheSameAndSaveAgainTheSame) {
    std::mt19937 random(133);
    const auto text = [&](size_t longest) {
        std::string t(random() % (longest + 1), 'x');
        for (char& c : t) c = static_cast<char>(1 + random() % 255);
        return t;
    };
    const auto count = [&](uint32_t most) { return static_cast<int32_t>(random() % (most + 1)); };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const size_t longest = round % 5 == 0 ? 20000 : 60;
        std::string described;
        {
            vmtest::SMachine writer;
            ASSERT_TRUE(writer.Load(kEveryKind, EDispatch::kSwitch));
            CPageHeap& heap = writer.vm->GetPageHeap();
            const int32_t g = heap.GetGlobalPageNumber();
            const auto set = [&](int32_t index, int32_t value) { ASSERT_TRUE(heap.WritePageWord(g, index, value)); };
            const auto newArray = [&](int32_t index, const CObjType& element) {
                const int32_t page = heap.NewArrayPage(element);
                set(index, page);
                return heap.GetArrayPage(page);
            };
            const auto fillPoint = [&](int32_t page) {
                CStructPage* p = heap.GetStructPage(page);
                ASSERT_NE(p, nullptr);
                p->SetWord(0, static_cast<int32_t>(random()));
                p->SetWord(1, static_cast<int32_t>(random()));
                p->SetString(2, text(longest / 4).c_str());
            };
            set(0, static_cast<int32_t>(random()));
            set(1, static_cast<int32_t>(random()));
            set(2, static_cast<int32_t>(random() % 2));
            set(3, heap.NewStringPage(text(longest).c_str()));
            CArrayPage* ai = newArray(4, CObjType(kTypeInt));
            ASSERT_TRUE(ai->Alloc(count(200)));
            for (int32_t n = 0; n < ai->GetCount(); ++n) ai->SetInt(n, static_cast<int32_t>(random()));
            CArrayPage* as = newArray(5, CObjType(kTypeString));
            ASSERT_TRUE(as->Alloc(count(8)));
            for (int32_t n = 0; n < as->GetCount(); ++n) as->SetString(n, text(longest / 2).c_str());
            CArrayPage* af = newArray(6, CObjType(kTypeFloat));
            ASSERT_TRUE(af->Alloc(count(50)));
            for (int32_t n = 0; n < af->GetCount(); ++n) af->ElementWords(n)[0] = static_cast<int32_t>(random());
            const int32_t p = heap.NewStructPage(0, false);
            set(7, p);
            fillPoint(p);
            CArrayPage* ps = newArray(8, CObjType(kTypeStruct, 0));
            ASSERT_TRUE(ps->Alloc(count(6)));
            for (int32_t n = 0; n < ps->GetCount(); ++n) fillPoint(ps->ElementWords(n)[0]);
            CArrayPage* grid = newArray(9, CObjType(kTypeArray, -1, {CObjType(kTypeInt)}));
            ASSERT_TRUE(grid->Alloc(count(5)));
            for (int32_t n = 0; n < grid->GetCount(); ++n) {
                CArrayPage* row = heap.GetArrayPage(grid->ElementWords(n)[0]);
                ASSERT_NE(row, nullptr);
                ASSERT_TRUE(row->Alloc(count(30)));
                for (int32_t k = 0; k < row->GetCount(); ++k) row->SetInt(k, static_cast<int32_t>(random()));
            }
            described = Describe(heap);
            ASSERT_TRUE(CResumeImage(writer.vm->GetResumeStore(), writer.vm->GetCodeModelRef())
                            .Write("slot.sav", *writer.vm, "key"));
        }
        const std::string written = Slurp(N("slot.sav"));
        vmtest::SMachine reader;
        ASSERT_TRUE(reader.Load(kEveryKind, EDispatch::kSwitch));
        SResumeReadResult result;
        ASSERT_TRUE(CResumeImage(reader.vm->GetResumeStore(), reader.vm->GetCodeModelRef())
                        .Read("slot.sav", *reader.vm, "key", result))
            << result.message;
        EXPECT_EQ(Describe(reader.vm->GetPageHeap()), described);
        ASSERT_TRUE(CResumeImage(reader.vm->GetResumeStore(), reader.vm->GetCodeModelRef())
                        .Write("again.sav", *reader.vm, "key"));
        EXPECT_TRUE(Slurp(N("again.sav")) == written) << "the reloaded machine saved other bytes";
    }
}

}  // namespace
