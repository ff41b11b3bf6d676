// The debugger's breakpoints: the file the tool edits (five CR LF lines per breakpoint), arming
// its records through a real debug-information file, the toggles the tool sends, and which
// breakpoint decides at an offset.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/debugfile/debugfile.h"
#include "debug/dpanalysis/breakpoints.h"
#include "debug/dpanalysis/model.h"
#include "foundation/shellapi/processwide.h"
#include "platform/files.h"
#include "tests/debug/debugtest.h"
#include "tests/debug/fakemachine.h"
#include "tests/support/tempdir.h"

namespace {

// Lines 0-based as the debug file counts them: code on 2, 3, 5, 6; none on 4.
const debugtest::Files kScript = {{"main.s",
                                   ".main main\n"
                                   ".function void main\n"
                                   "    FunctionStart main\n"
                                   "    Push 1\n"
                                   "    ; no code\n"
                                   "    Pop\n"
                                   "    Return\n"
                                   "    FunctionEnd main\n"}};

class BreakPoints : public testsupport::TempDirTest {
protected:
    BreakPoints() : TempDirTest("breakpoints") {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(root_.string(), engine));
        mainsystem::SetGameFolder(engine);
        EXPECT_TRUE(m_file.Parse(debugtest::FileOf(kScript, "main.s", 7)));
        std::filesystem::create_directory(N("DP"));
    }
    ~BreakPoints() override { mainsystem::SetGameFolder(""); }

    void WriteFile(const std::string& text) { std::ofstream(N("DP/BreakPointFile.txt"), std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(N("DP/BreakPointFile.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int32_t Offset(int32_t line) {
        int32_t offset = -1;
        EXPECT_TRUE(m_file.GetLineCodeOffset(0, line, offset));
        return offset;
    }
    // (line, offset, enabled) of the armed list.
    std::vector<std::tuple<int32_t, int32_t, bool>> Armed(dpanalysis::CModel& model) {
        std::vector<std::tuple<int32_t, int32_t, bool>> out;
        for (const dpanalysis::SBreakPoint& b : model.BreakPoints().Points())
            out.emplace_back(b.line, b.codeOffset, b.enabled);
        return out;
    }

    debugfile::CDebugFile m_file;
};

TEST_F(BreakPoints, FileRecordsAsTheReaderCutsThem) {
    using P = dpanalysis::CBreakPointFile::SPoint;
    struct SCase {
        const char* text;
        std::vector<P> points;
    };
    const SCase cases[] = {
        // Seven lines: one full record, one with only its name and line.
        {"a.s\r\n4\r\n1\r\nx > 1\r\n2\r\nb.s\r\n9\r\n", {{"a.s", 3, true, "x > 1", 2}, {"b.s", 8, false, "", 0}}},
        // Enabled unless exactly "0"; LF alone ends lines too; bytes after the last LF are ignored.
        {"a.s\n1\n0\n\n0\nb.s\n 7xyz\nno\n\n-3\nc.s", {{"a.s", 0, false, "", 0}, {"b.s", 6, true, "", -3}}},
        // A line of 0 gives -1; a line or mode starting with no number reads as 0 and is consumed.
        {"a.s\r\n0\r\n", {{"a.s", -1, false, "", 0}}},
        {"a.s\r\nten\r\n1\r\n\r\nx\r\nb.s\r\n2\r\n", {{"a.s", -1, true, "", 0}, {"b.s", 1, false, "", 0}}},
        {"", {}},
    };
    for (const SCase& c : cases) {
        WriteFile(c.text);
        dpanalysis::CBreakPointFile file;
        file.Load();
        ASSERT_EQ(file.Points().size(), c.points.size()) << c.text;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const P& got = file.Points()[i];
            const P& want = c.points[i];
            EXPECT_EQ(std::tie(got.fileName, got.line, got.enabled, got.condition, got.mode),
                      std::tie(want.fileName, want.line, want.enabled, want.condition, want.mode))
                << c.text << " record " << i;
        }
    }
    // A folder of that name and a missing file give no records.
    std::filesystem::remove(N("DP/BreakPointFile.txt"));
    dpanalysis::CBreakPointFile file;
    file.Load();
    EXPECT_TRUE(file.Points().empty());
    std::filesystem::create_directory(N("DP/BreakPointFile.txt"));
    file.Load();
    EXPECT_TRUE(file.Points().empty());
}

TEST_F(BreakPoints, ReloadArmsRecordsWithCode) {
    // Line 0 (→ -1) and an unknown file arm nothing; line 4 has no code and arms at line 3's
    // offset; a doubled record arms twice.
    WriteFile(
        "main.s\r\n0\r\n1\r\n\r\n0\r\nother.s\r\n3\r\n1\r\n\r\n0\r\nmain.s\r\n5\r\n1\r\n\r\n0\r\n"
        "main.s\r\n6\r\n0\r\n\r\n0\r\nmain.s\r\n6\r\n1\r\n\r\n0\r\n");
    dpanalysis::CModel model(&m_file);
    model.ReloadBreakPoints();
    using A = std::tuple<int32_t, int32_t, bool>;
    EXPECT_EQ(Armed(model), (std::vector<A>{{4, Offset(3), true}, {5, Offset(5), false}, {5, Offset(5), true}}));
    EXPECT_EQ(model.BreakPoints().Points().front().fileIndex, 0);
    EXPECT_EQ(model.BreakPoints().Points().front().fileName, "main.s");
    EXPECT_EQ(model.BreakPointFile().Points().size(), 5u);  // the unarmed ones stay in the file
}

TEST_F(BreakPoints, TogglesChangeTheListAndTheFile) {
    WriteFile("main.s\r\n6\r\n0\r\ncond\r\n1\r\nmain.s\r\n6\r\n1\r\n\r\n0\r\n");
    dpanalysis::CModel model(&m_file);
    model.ReloadBreakPoints();
    // One toggle of a doubled breakpoint removes the first armed one and the first record.
    model.ToggleBreakPoint(0, 5);
    using A = std::tuple<int32_t, int32_t, bool>;
    EXPECT_EQ(Armed(model), (std::vector<A>{{5, Offset(5), true}}));
    EXPECT_EQ(ReadFile(), "main.s\r\n6\r\n1\r\n\r\n0\r\n");
    // A new one is appended, enabled, no condition, mode 0; a line without code anywhere before
    // it (1) and an unknown file arm nothing and leave the file.
    model.ToggleBreakPoint(0, 4);
    model.ToggleBreakPoint(0, 1);
    model.ToggleBreakPoint(7, 3);
    EXPECT_EQ(Armed(model), (std::vector<A>{{5, Offset(5), true}, {4, Offset(3), true}}));
    EXPECT_EQ(ReadFile(), "main.s\r\n6\r\n1\r\n\r\n0\r\nmain.s\r\n5\r\n1\r\n\r\n0\r\n");
    // The enabled flag of an armed one flips in both; of one not armed nothing changes.
    model.ToggleBreakPointEnabled(0, 4);
    EXPECT_EQ(ReadFile(), "main.s\r\n6\r\n1\r\n\r\n0\r\nmain.s\r\n5\r\n0\r\n\r\n0\r\n");
    EXPECT_FALSE(model.BreakPoints().IsHit(Offset(3), {}));
    const std::string before = ReadFile();
    model.ToggleBreakPointEnabled(0, 3);
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(model.BreakPoints().Count(), 2u);
    // The list's payload: count, then file index, line, enabled byte.
    fileimage::CFileImageMaker image;
    model.BreakPoints().Write(image);
    EXPECT_EQ(image.GetData(),
              (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
    // Without a "DP" folder the change is kept in memory and nothing is written.
    std::filesystem::remove_all(N("DP"));
    model.ToggleBreakPoint(0, 4);
    EXPECT_EQ(model.BreakPoints().Count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(N("DP")));
}

// Conditions over a global string s of a paused machine.
TEST(BreakPointHits, TheFirstEnabledAtTheOffsetDecides) {
    fakemachine::CMachine vm;
    const int32_t empty = vm.Text("");
    const int32_t x = vm.Text("x");
    vm.Globals({{"s", fakemachine::T(12)}}, {empty});
    const dpanalysis::SVMInterfaces views = vm.Views();

    dpanalysis::CBreakPointList list;
    // Mode 2: an empty first value is no change; the first non-empty one stops, once.
    list.Add(0, "a.s", 1, 10, true, "s", 2);
    EXPECT_FALSE(list.IsHit(10, views));
    vm.pages[vm.globalPage].memory.bytes.assign({static_cast<uint8_t>(x), 0, 0, 0});
    EXPECT_TRUE(list.IsHit(10, views));
    EXPECT_FALSE(list.IsHit(10, views));

    // Two at one offset: the first (a false condition) decides, the second is never asked.
    list.Clear();
    list.Add(0, "a.s", 2, 20, true, "s == \"y\"", 1);
    list.Add(0, "a.s", 3, 20, true, "", 0);
    EXPECT_FALSE(list.IsHit(20, views));
    // A disabled first one steps aside; a condition that does not parse never stops (mode 1),
    // but with mode 0 the condition is not looked at.
    list.Clear();
    list.Add(0, "a.s", 2, 20, false, "", 0);
    list.Add(0, "a.s", 3, 20, true, "s ==", 1);
    EXPECT_FALSE(list.IsHit(20, views));
    list.Add(0, "a.s", 4, 30, true, "s ==", 0);
    EXPECT_TRUE(list.IsHit(30, views));
    // An evaluation that fails flags the breakpoint and does not stop it (mode 3: evaluates).
    list.Add(0, "a.s", 5, 40, true, "missing", 3);
    EXPECT_FALSE(list.IsHit(40, views));
    EXPECT_TRUE(list.Points().back().conditionError);
    list.Add(0, "a.s", 6, 50, true, "s", 3);
    EXPECT_TRUE(list.IsHit(50, views));
    // Offsets that share low bits with an armed one are still told apart.
    EXPECT_FALSE(list.IsHit(30 + 64, views));
    EXPECT_FALSE(list.IsHit(-1, views));
}

}  // namespace
