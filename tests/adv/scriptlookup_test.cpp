/*
 * Runs a small script on the virtual machine, then asks the lookup object for the types and values
 * of its globals and for the types and defaults of a function's parameters. The machine must have
 * run before the values are read, and it must be set as the current one, since the lookup finds it
 * that way.
 */
#include "adv/script/scriptlookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/vmrun.h"

namespace {

// The machine's answers pass through unchanged; without a machine every query answers "none".
TEST(AdvMachineLookup, AnswersFromTheLoadedScript) {
    vmtest::SMachine m;
    // Globals are addressed by their place in the declarations, from 0: "Push 0" selects count and
    // "Push 4" selects raised. F is never called; only its declaration is read.
    ASSERT_TRUE(m.Load(R"(
.main main
.global int count
.global float rate
.global string title
.global bool shown
.global bool raised
.function void main
    PushGlobalPage
    Push 0
    Push 42
    Assign 1
    Pop
    PushGlobalPage
    Push 4
    Push 256
    Assign 1
    Pop
    EndOfFile
.function void F
    .param int a = 5
    .param string b = "x"
    .param float c
)",
                       vormelvm::EDispatch::kSwitch));
    m.vm->RunWhileRunning();
    vormelvm::SetVM(m.vm);
    vormelvm::IScriptLookup* lookup = advengine::GetMachineLookup();
    EXPECT_EQ(lookup->GetGlobalType("count"), 10);
    EXPECT_EQ(lookup->GetGlobalType("rate"), 11);
    EXPECT_EQ(lookup->GetGlobalType("title"), 12);
    EXPECT_EQ(lookup->GetGlobalType("shown"), 47);
    EXPECT_EQ(lookup->GetGlobalType("missing"), -1);
    int32_t i = 0;
    // These start with values other than the expected ones, so that a query which writes nothing
    // is noticed.
    float f = 1;
    bool b = true;
    std::string s = "before";
    EXPECT_TRUE(lookup->GetGlobalInt("count", i));
    EXPECT_EQ(i, 42);
    // A float is not converted to an int; a query of the wrong type fails.
    EXPECT_FALSE(lookup->GetGlobalInt("rate", i));
    EXPECT_TRUE(lookup->GetGlobalFloat("rate", f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(lookup->GetGlobalBool("shown", b));
    EXPECT_FALSE(b);
    // A bool is its whole word, as the machine's jumps test it: 256 is true.
    EXPECT_TRUE(lookup->GetGlobalBool("raised", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(lookup->GetGlobalString("count", s));
    EXPECT_EQ(s, "before");

    std::vector<int32_t> types;
    EXPECT_TRUE(lookup->GetFunctionArgTypes("F", types));
    EXPECT_EQ(types, (std::vector<int32_t>{10, 12, 11}));
    EXPECT_FALSE(lookup->GetFunctionArgTypes("G", types));
    EXPECT_TRUE(lookup->GetFunctionArgDefaultInt("F", 0, i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(lookup->GetFunctionArgDefaultString("F", 1, s));
    EXPECT_EQ(s, "x");
    EXPECT_FALSE(lookup->GetFunctionArgDefaultFloat("F", 2, f)) << "no default";
    EXPECT_FALSE(lookup->GetFunctionArgDefaultBool("F", 0, b)) << "another type";

    // The lookup fetched earlier stays in use and must notice that the machine is gone.
    vormelvm::SetVM(nullptr);
    EXPECT_EQ(lookup->GetGlobalType("count"), -1);
    EXPECT_FALSE(lookup->GetGlobalInt("count", i));
    EXPECT_FALSE(lookup->GetFunctionArgTypes("F", types));
}

}  // namespace
