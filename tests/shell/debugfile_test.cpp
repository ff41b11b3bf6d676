// The debug-information file as far as it is read: header, packed body, function count; a
// missing file leaves debug mode off, a damaged one is refused with a notice naming it.
#include "debug/debugfile/debugfile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/wembly/zlibcodec.h"
#include "platform/files.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"

namespace {

// Appends v lowest byte first, so 12 becomes 0C 00 00 00. The cast to unsigned before the shift
// makes -1 four FF bytes.
void Int(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A file of the version with two source files and `functions` functions (records not written).
std::vector<uint8_t> DebugFile(int32_t version, int32_t functions, int32_t claimedSize = 0) {
    std::vector<uint8_t> body;
    Int(body, 2);
    Int(body, 2), Int(body, 0), Int(body, -1);
    Int(body, 0);
    // Versions up to 4 carry one more integer here; a parser that misses it reads everything after
    // it four bytes off.
    if (version <= 4) Int(body, 2);
    for (const char* name : {"a.src", "b.src"}) {
        // Six bytes are the five letters and the terminating NUL.
        body.insert(body.end(), name, name + 6);
        Int(body, 2);
        body.insert(body.end(), {'x', 'y'});
    }
    // Last in the body, so a parser that went on to read function records would run out of data.
    Int(body, functions);
    auto compressor = wembly::CreateZlibCompressor(wembly::kZlibModeBest);
    common::CInterfacePtr<IMemory> packed(compressor->Compress(body.data(), static_cast<uint32_t>(body.size())));
    std::vector<uint8_t> file = {'P', 'D', 'B', 'G'};
    Int(file, version);
    // Eight more bytes stand between version and sizes in the older layout, which moves both sizes
    // from offset 8 to 16.
    if (version <= 4) file.insert(file.end(), {'K', 'E', 'Y', 'C', 9, 9, 9, 9});
    Int(file, static_cast<int32_t>(packed->GetSize()));
    // Zero means the true unpacked size, so a claimed size of zero cannot be built with this
    // helper.
    Int(file, claimedSize ? claimedSize : static_cast<int32_t>(body.size()));
    const auto* p = static_cast<const uint8_t*>(packed->GetData());
    file.insert(file.end(), p, p + packed->GetSize());
    return file;
}

TEST(DebugFile, HeaderAndFunctionCount) {
    // 3 and 4 take the older layout, 5 and 7 the newer, so both sides of the boundary are parsed.
    for (int32_t version : {3, 4, 5, 7}) {
        debugfile::CDebugFile file;
        ASSERT_TRUE(file.Parse(DebugFile(version, 12))) << version;
        EXPECT_TRUE(file.IsDebugMode());
        EXPECT_EQ(file.GetFunctionCount(), 12);
    }
    std::vector<uint8_t> bad = DebugFile(7, 1);
    bad[0] = 'X';
    debugfile::CDebugFile file;
    EXPECT_FALSE(file.Parse(bad));
    EXPECT_FALSE(file.Parse(DebugFile(2, 1)));              // versions below 3
    EXPECT_FALSE(file.Parse(DebugFile(7, -1)));             // a negative count
    EXPECT_FALSE(file.Parse(DebugFile(7, 1, 0x7FFFFFFF)));  // a size no stream could fill
    std::vector<uint8_t> cut = DebugFile(7, 1);
    // The header still states the full packed size, three bytes more than are left.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(file.Parse(cut));
    // The same object took all five refused inputs, and none of them switched debug mode on.
    EXPECT_FALSE(file.IsDebugMode());
}

class DebugFileLoad : public testsupport::TempDirTest {
protected:
    DebugFileLoad() : TempDirTest("debugfile") {
        std::string engine;
        // EXPECT because a constructor cannot use the ASSERT macros, which return from the
        // function.
        EXPECT_TRUE(platform::files::ToEnginePath(root_.string(), engine));
        mainsystem::SetGameFolder(engine);
    }
    // Runs before the base class destructor, so the process-wide folder no longer names the
    // temporary directory when the base cleans up.
    ~DebugFileLoad() override { mainsystem::SetGameFolder(""); }
    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
};

TEST_F(DebugFileLoad, MissingIsOffDamagedIsNamed) {
    debugfile::CDebugFile file;
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_FALSE(file.IsDebugMode());
    const std::vector<uint8_t> good = DebugFile(7, 4);
    // Built from iterators because the data holds NUL bytes, at which a C string would end.
    Touch("code.DebugA", std::string(good.begin(), good.end()));
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_TRUE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 4);
    // Only the four magic bytes, with no version after them. The object still holds the good file,
    // so the failed load must also clear debug mode.
    Touch("code.DebugA", "PDBG");
    EXPECT_FALSE(file.Load("code.DebugA"));
    EXPECT_FALSE(file.IsDebugMode());
    // Exactly one notice: neither the missing file nor the good one may add a line.
    EXPECT_EQ(
        testing_shell::NoticeRecorder::Lines(),
        std::vector<std::string>{common::Cp932("E:デバッグ情報ファイル【 code.DebugA 】の読み込みに失敗しました")});
}

}  // namespace
