// The "ZPKFactory" script library called the way the machine calls it: argument records in,
// one result record out.
#include "archive/script/zpkfactorylib.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/zpkfactory.h"
#include "foundation/shellapi/processwide.h"
#include "tests/archive/zpkfixtures.h"
#include "tests/support/tempdir.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using vormelvm::CObjType;

// Gives each test its own game folder, factory and page heap. heap_ is a member, so it is
// destroyed after the destructor body has cleared the global pointer to it.
class ZpkFactoryLibTest : public testsupport::TempDirTest {
protected:
    ZpkFactoryLibTest() : TempDirTest("zpkfactorylib"), saved_(mainsystem::GameFolder()) {
        mainsystem::SetGameFolder(root_.string());
        zpkfactory::CreateZPKFactory();
        vormelvm::SetValueHeap(&heap_);
    }
    ~ZpkFactoryLibTest() override {
        vormelvm::SetValueHeap(nullptr);
        zpkfactory::DestroyZPKFactory();
        mainsystem::SetGameFolder(saved_);
    }

    void Put(const std::string& file, const std::vector<uint8_t>& bytes) const {
        std::ofstream(N(file), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static CHLLArg Int(int32_t v) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeInt);
        a.value = v;
        return a;
    }
    // A string argument owns its page's one reference, as a popped one does.
    CHLLArg Str(const char* text) {
        CHLLArg a;
        a.type = CObjType(vormelvm::kTypeString);
        a.page = heap_.NewStringPage(text);
        return a;
    }

    // Runs one call; `args` is consumed like the machine's argument vector.
    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue result;
        // The dispatcher has to answer with the address of the record it was handed, also for
        // calls that fail.
        EXPECT_EQ(zpkfactory::DispatchZPKFactory(&result, function, args), &result);
        return result;
    }
    int32_t CallInt(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, vormelvm::kTypeInt) << "function " << function;
        return r.value;
    }
    bool CallBool(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, vormelvm::kTypeBool) << "function " << function;
        return r.value != 0;
    }
    std::string CallString(uint32_t function, std::vector<CHLLArg> args) {
        CHLLValue r = Call(function, std::move(args));
        EXPECT_EQ(r.type, vormelvm::kTypeString) << "function " << function;
        // Checked while r is still alive. The text is then copied into the returned string before
        // r, which holds that one reference, goes out of scope.
        EXPECT_EQ(heap_.GetPageRefCount(r.page), 1) << "the result record owns the only reference";
        vormelvm::CStringPage* page = heap_.GetStringPage(r.page);
        return page && page->GetText() ? page->GetText() : "<no page>";
    }
    // Built with push_back and move because a braced list would copy its elements, and a string
    // argument stands for its page's single reference.
    std::vector<CHLLArg> Args(CHLLArg a) {
        std::vector<CHLLArg> v;
        v.push_back(std::move(a));
        return v;
    }
    std::vector<CHLLArg> Args(CHLLArg a, CHLLArg b) {
        std::vector<CHLLArg> v = Args(std::move(a));
        v.push_back(std::move(b));
        return v;
    }

    vormelvm::CPageHeap heap_;

private:
    std::string saved_;
};

// Four names; two hold "bg", one at the start and one at the end.
const std::vector<zpkpack::SEntry> kEntries = {
    {"bg\\title.png", {1}}, {"ev\\nightbg.png", {2}}, {"ev\\ev01.png", {3}}, {"sys\\logo.png", {4}}};

TEST_F(ZpkFactoryLibTest, OpensListsAndSearchesAnArchive) {
    // Taken before the first string argument exists, so the comparison at the end covers the pages
    // of every call in this test.
    const int32_t pagesBefore = heap_.CountPages();
    Put("game.zpk", zpktest::Pack(2, kEntries));

    // Function 0 answers for a file in the game folder before anything was opened, and the
    // extension given makes no difference.
    for (const char* name : {"game", "game.zpk", "game.bmp"}) EXPECT_TRUE(CallBool(0, Args(Str(name)))) << name;
    EXPECT_FALSE(CallBool(0, Args(Str("other"))));

    // The failed open comes first on purpose: id 9 must still accept a good archive afterwards.
    EXPECT_FALSE(CallBool(1, Args(Int(9), Str("missing.zpk"))));
    ASSERT_TRUE(CallBool(1, Args(Int(9), Str("game.zpk"))));
    // An ASSERT, because the loop below takes indexes 0 to 3 for granted.
    ASSERT_EQ(CallInt(2, Args(Int(9))), 4);

    // A set leaves the order open. A name handed out twice would still fail, since the set would
    // then hold fewer than four.
    std::set<std::string> names;
    for (int32_t i = 0; i < 4; ++i) names.insert(CallString(3, Args(Int(9), Int(i))));
    EXPECT_EQ(names, (std::set<std::string>{"bg\\title", "ev\\nightbg", "ev\\ev01", "sys\\logo"}));
    // Index 4 is the first past the end of four names; both it and -1 give an empty string, still
    // as a valid string result.
    EXPECT_EQ(CallString(3, Args(Int(9), Int(4))), "");
    EXPECT_EQ(CallString(3, Args(Int(9), Int(-1))), "");

    // All three search numbers find "bg" anywhere in the name, not only at its start or end.
    for (uint32_t function : {4u, 5u, 6u}) {
        SCOPED_TRACE(function);
        // "bg\title" has the text at its start and "ev\nightbg" at its end once the extension is
        // gone. A search of only one end would find 1, not 2.
        ASSERT_EQ(CallInt(function, Args(Int(9), Str("bg"))), 2);
        EXPECT_EQ(CallInt(7, Args(Int(9))), 2);
        std::set<std::string> found{CallString(8, Args(Int(9), Int(0))), CallString(8, Args(Int(9), Int(1)))};
        EXPECT_EQ(found, (std::set<std::string>{"bg\\title", "ev\\nightbg"}));
        EXPECT_EQ(CallString(8, Args(Int(9), Int(2))), "");
        // A search without a hit must also empty the list left by the one before, so function 7
        // drops from 2 to 0.
        ASSERT_EQ(CallInt(function, Args(Int(9), Str("zzz"))), 0);
        EXPECT_EQ(CallInt(7, Args(Int(9))), 0);
    }
    // Every argument and result page was given back.
    EXPECT_EQ(heap_.CountPages(), pagesBefore);
}

TEST_F(ZpkFactoryLibTest, IdsNeverOpenedAnswerAsEmptyArchives) {
    // Every line uses another id, so no call can lean on an object that an earlier one brought
    // into being.
    EXPECT_EQ(CallInt(2, Args(Int(42))), 0);
    EXPECT_EQ(CallString(3, Args(Int(43), Int(0))), "");
    EXPECT_EQ(CallInt(5, Args(Int(44), Str("bg"))), 0);
    EXPECT_EQ(CallInt(7, Args(Int(45))), 0);
    EXPECT_EQ(CallString(8, Args(Int(46), Int(0))), "");
    // An id whose only open failed keeps its empty object.
    EXPECT_FALSE(CallBool(1, Args(Int(47), Str("missing"))));
    EXPECT_EQ(CallInt(2, Args(Int(47))), 0);
}

TEST_F(ZpkFactoryLibTest, FailedCallsGiveTheInvalidResult) {
    struct SCase {
        const char* what;
        uint32_t function;
        size_t argCount;  // leading arguments of (int 1, string "bg")
    };
    // Function 0 is used above with one argument and functions 4 and 8 with two, so the last three
    // rows each stop one short. The first two give enough arguments but a number past the last
    // one, 8.
    const SCase cases[] = {
        {"unknown number", 9, 2}, {"huge number", 0xFFFFFFFFu, 2}, {"no arguments", 0, 0}, {"one argument short", 4, 1},
        {"no index", 8, 1},
    };
    for (const SCase& c : cases) {
        std::vector<CHLLArg> args = Args(Int(1), Str("bg"));
        // Only ever shrinks the vector, dropping arguments from the end: a count of 1 leaves the
        // int and drops the string.
        args.resize(c.argCount);
        CHLLValue r = Call(c.function, std::move(args));
        EXPECT_FALSE(r.IsValid()) << c.what;
    }

    // The fixture's destructor calls this again after the test, at a time when no factory is left.
    zpkfactory::DestroyZPKFactory();
    CHLLValue r = Call(2, Args(Int(1)));
    EXPECT_FALSE(r.IsValid()) << "no factory";
}

}  // namespace
