// The log window's text and its placement file: lines continue and break on line feeds only
// (two-byte characters whole), the width follows the longest line, saving ends every line in
// CR LF, and the placement file reads back only in its own form.
#include "adv/tessick/loglist.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

using tessick::CLogList;

TEST(LogListTest, TextContinuesTheLastLineAndLineFeedsStartNewOnes) {
    CLogList list;
    EXPECT_EQ(list.Lines(), std::vector<std::string>{""});
    list.AddText("a\nb");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b"}));
    list.AddText("c");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "bc"}));
    list.AddText("\n");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "bc", ""}));
    EXPECT_EQ(list.Width(), 2);
    // A two-byte character with a 0x0A trail byte stays whole; a carriage return is kept.
    list.AddText("\x81\x0A\r");
    EXPECT_EQ(list.Lines().back(), "\x81\x0A\r");
    EXPECT_EQ(list.Width(), 3);
    list.Clear();
    EXPECT_EQ(list.Lines(), std::vector<std::string>{""});
    EXPECT_EQ(list.Width(), 0);
}

class LogListFileTest : public testsupport::TempDirTest {
protected:
    LogListFileTest() : TempDirTest("loglist") {}
};

TEST_F(LogListFileTest, SavingEndsEveryLineWithCrLf) {
    CLogList list;
    list.AddText("x\ny\n");
    ASSERT_TRUE(list.SaveToFile(E(N("log.txt"))));
    std::ifstream in(N("log.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x\r\ny\r\n\r\n");
    EXPECT_FALSE(list.SaveToFile(E(N("missing/log.txt"))));
}

TEST_F(LogListFileTest, PlacementRoundTripsAndRefusesOtherForms) {
    const std::string folder = E(root_);
    tessick::SLogWindowPlacement p;
    EXPECT_FALSE(tessick::LoadLogWindowPlacement(folder, p));
    EXPECT_FALSE(tessick::LoadLogWindowPlacement("", p));
    ASSERT_TRUE(tessick::SaveLogWindowPlacement(folder, {10, -20, 300, 200}));
    std::ifstream in(N("LogViewerWindowPos.sav"), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes, std::string("CFL\0\0\0\0\0\x0A\0\0\0\xEC\xFF\xFF\xFF\x2C\x01\0\0\xC8\0\0\0", 24));
    ASSERT_TRUE(tessick::LoadLogWindowPlacement(folder, p));
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, -20);
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 200);

    // Version 1, another tag, a short file, and a right edge (x + width) past the int32 range.
    for (const std::string& other :
         {std::string("CFL\0\x01\0\0\0", 8) + std::string(16, '\0'), std::string("CFX\0", 4) + std::string(20, '\0'),
          bytes.substr(0, 20), std::string("CFL\0\0\0\0\0\xF0\xFF\xFF\x7F\0\0\0\0\x20\0\0\0\x20\0\0\0", 24)}) {
        std::ofstream(N("LogViewerWindowPos.sav"), std::ios::binary) << other;
        tessick::SLogWindowPlacement q;
        EXPECT_FALSE(tessick::LoadLogWindowPlacement(folder + "\\", q));
        EXPECT_EQ(q.width, 640);
        EXPECT_EQ(q.height, 480);
    }
}

}  // namespace
