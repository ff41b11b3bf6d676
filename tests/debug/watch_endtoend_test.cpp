// The watch language on a real machine: a script assembled by okbasm at build time (with its
// debug-information file) runs until a trace callback sees the line marked "watch here", inside a
// method called from main; there a table of watch texts and every variable the debug file names
// are evaluated, and the output matches a golden text (cp932 bytes).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/debugfile/debugfile.h"
#include "debug/dpanalysis/expression.h"
#include "foundation/common/codepage.h"
#include "tests/support/buildpaths.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/views.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class CDebugOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

const char* const kWatches[] = {
    "count",  // the local of main hides the global
    "step",
    "step * 2 + count",
    "note",
    "note + \"!\"",
    "x",
    "y",
    "x + y",
    "origin",
    "origin.x",
    "origin.y >= 1.5",
    "int origin.y",
    "title",
    "title == \"abc\" ? rate : -1",
    "list",
    "list[1]",
    "list[3]",
    "\"%d%%\" % list[1]",
    "LIMIT",
    "missing",
    "x === NULL",
    "target",
    "target + step",
    "target === NULL",
    "target !== NULL",
};

class CWatchAtLine final : public vormelvm::IVMTraceCallback {
public:
    bool OnTrace(int32_t codeOffset) override {
        if (codeOffset != stopAt || done) return true;
        done = true;
        dpanalysis::CTokenResult value;
        for (const char* text : kWatches) {
            dpanalysis::CExpression e;
            output += text;
            if (!e.Parse(text)) {
                output += " : <no parse>\n";
                continue;
            }
            e.Evaluate(value, vm);
            output += " : " + value.ValueText(1, 0) + "\n";
        }
        output += "--\n";
        for (int32_t i = 0; i < file->GetVarSourceCount(0); ++i) {
            value.SetFromVarSource(file->GetVarSource(0, static_cast<uint32_t>(i)), vm);
            output += value.Describe() + "\n";
        }
        return true;
    }
    int32_t stopAt = -1;
    bool done = false;
    dpanalysis::SVMInterfaces vm;
    debugfile::CDebugFile* file = nullptr;
    std::string output;
};

TEST(WatchEndToEnd, APausedMethodEvaluatesItsWatchesAsTheGoldenText) {
    const std::string dir = std::string(TAMSEL_FIXTURE_DIR) + "/debug/";
    const std::vector<uint8_t> code = ReadBytes(dir + "watch.okb");
    debugfile::CDebugFile file;
    ASSERT_TRUE(file.Parse(ReadBytes(dir + "watch.DebugA")));

    // The stop: the code offset of the line marked in the source.
    const std::string source = ReadText(std::string(TAMSEL_SOURCE_DIR) + "/tests/debug/fixtures/watch.s");
    const size_t mark = source.find("; watch here");
    ASSERT_NE(mark, std::string::npos);
    const auto line = static_cast<int32_t>(std::count(source.begin(), source.begin() + mark, '\n'));
    CWatchAtLine watch;
    watch.file = &file;
    ASSERT_TRUE(file.GetLineCodeOffset(0, line, watch.stopAt));

    scriptrun::CScriptRun run;
    CDebugOn debugOn;
    run.Vm().Services().debugMode = &debugOn;
    ASSERT_TRUE(run.Vm().LoadForTest(code.data(), code.size()));
    ASSERT_TRUE(dpanalysis::AcquireVMInterfaces(&run.Vm(), watch.vm));
    watch.vm.setTrace->SetTraceCallback(&watch);
    run.Run();
    watch.vm.setTrace->SetTraceCallback(nullptr);
    run.Vm().Services().debugMode = nullptr;
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    ASSERT_TRUE(watch.done) << "the machine never reached offset " << watch.stopAt;

    const std::string golden =
        common::Cp932(ReadText(std::string(TAMSEL_SOURCE_DIR) + "/tests/debug/fixtures/watch.golden"));
    std::string shown;
    common::ConvertSjisToUtf8(shown, watch.output);
    EXPECT_EQ(watch.output, golden) << "as UTF-8:\n" << shown;
    // TAMSEL_WATCH_GOLDEN=path writes the output there (UTF-8) to renew the golden text.
    if (const char* renew = std::getenv("TAMSEL_WATCH_GOLDEN")) std::ofstream(renew, std::ios::binary) << shown;
}

// Outside debug mode the machine hands out no debugger views.
TEST(WatchEndToEnd, NoViewsOutsideDebugMode) {
    scriptrun::CScriptRun run;
    ASSERT_TRUE(
        run.Load(".main main\n.function void main at=b\n FunctionStart main\nb:\n Return\n FunctionEnd main\n"));
    dpanalysis::SVMInterfaces vm;
    EXPECT_FALSE(dpanalysis::AcquireVMInterfaces(&run.Vm(), vm));
    EXPECT_EQ(vm.page, nullptr);
    EXPECT_NE(vm.setTrace, nullptr);
}

}  // namespace
