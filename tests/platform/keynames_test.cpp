// Key names in event scripts become the virtual-key codes the script's parser reads; everything
// else is left for the parser to judge.
#include "platform/keynames.h"

#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

namespace kn = platform::keynames;

// VirtualKey ignores case, as "Escape" and "F12" show, and answers nullopt for a name it does not
// know, so a near miss such as "enterr" is never matched to "enter".
TEST(KeyNames, NamesBecomeCodesOnKeyLinesOnly) {
    EXPECT_EQ(kn::VirtualKey("enter"), 0x0D);
    EXPECT_EQ(kn::VirtualKey("Escape"), 0x1B);
    EXPECT_EQ(kn::VirtualKey("F12"), 0x7B);
    EXPECT_EQ(kn::VirtualKey("numpad5"), 0x65);
    EXPECT_EQ(kn::VirtualKey("a"), std::nullopt) << "single letters stay the parser's";
    EXPECT_EQ(kn::VirtualKey("enterr"), std::nullopt);

    // Only the name itself is replaced: the double space, the trailing comment and the \r\n
    // survive, and "text enter" keeps its word because it is not a key line.
    EXPECT_EQ(kn::ResolveKeyNames("key enter\nkey-down  SPACE # held\r\nkey-up f1\nkey a\nkey 13\n"
                                  "text enter\nclick left 1 2\nkey-down nosuchkey\n"),
              "key 13\nkey-down  32 # held\r\nkey-up 112\nkey a\nkey 13\ntext enter\nclick left 1 2\n"
              "key-down nosuchkey\n");
    EXPECT_EQ(kn::ResolveKeyNames("key escape"), "key 27") << "no final line feed";
}

TEST(KeyNames, TheParserReadsTheResolvedScriptAndReportsUnknownNames) {
    namespace hw = platform::window::headless;
    hw::EventScript script;
    std::string error;
    ASSERT_TRUE(hw::ParseEventScript(kn::ResolveKeyNames("wait\nkey enter\n"), script, error)) << error;
    // Two script lines give three events, so an index into events is not a line number.
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[1].key, 0x0D);
    EXPECT_FALSE(hw::ParseEventScript(kn::ResolveKeyNames("wait\nkey entr\n"), script, error));
    EXPECT_EQ(error, "line 2: expected a key");
}

TEST(KeyNames, TheListNamesEveryKeyWithinTheWidth) {
    const std::string list = kn::NameList("  ", 40);
    EXPECT_NE(list.find("enter,"), std::string::npos);
    EXPECT_NE(list.find("printscreen\n"), std::string::npos);
    size_t start = 0;
    // The step moves start past the newline just found before searching again, so end - start is a
    // line's length without its newline.
    for (size_t end = list.find('\n'); end != std::string::npos; end = list.find('\n', start = end + 1))
        EXPECT_LE(end - start, 40u);
}

}  // namespace
