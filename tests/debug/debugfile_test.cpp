// The debug-information file read at every layout version from files okbasm writes, with forged
// bytes where the writer would never put them: tables, names, signatures, variable sources,
// named values, and damaged files refused without a crash.
#include "debug/debugfile/debugfile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/processwide.h"
#include "platform/files.h"
#include "tests/debug/debugtest.h"
#include "tests/support/buildpaths.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "vm/api/objtype.h"

namespace {

using debugtest::Files;

// Three files: the main one, an include with a function, an empty include.
const Files kScript = {
    {"main.s",
     "; the main file\n"
     ".main main\n"
     ".global int count\n"
     ".global array<int> list\n"
     ".named int LIMIT = 30\n"
     ".named int LIMIT = 40\n"
     ".named float RATE = 1.5\n"
     ".named string NAME = \"名前\"\n"
     ".named bool FLAG = true\n"
     ".struct Point\n"
     "    .member int x\n"
     "    .member int y\n"
     ".function void main\n"
     "    .local int i\n"
     "    .debugconst int N = 3\n"
     "    FunctionStart main\n"
     "    Push 1\n"
     "\n"
     "    ; nothing here\n"
     "    Pop\n"
     "    Return\n"
     "    FunctionEnd main\n"
     ".include \"inc.s\"\n"
     ".include \"empty.s\"\n"
     ".function void F\n"
     "    .param int a\n"
     "    .param string b = \"x\"\n"
     ".function void F\n"
     "    .param Point p\n"
     "    .param type(200) q\n"},
    {"inc.s",
     ".function int Point@Length\n"
     "    FunctionStart Point@Length\n"
     "    Push 0\n"
     "    Return\n"
     "    FunctionEnd Point@Length\n"},
    {"empty.s", ""},
};

debugfile::CDebugFile& Loaded(debugfile::CDebugFile& file, int32_t version, uint32_t key = 0) {
    EXPECT_TRUE(file.Parse(debugtest::FileOf(kScript, "main.s", version, key))) << version;
    return file;
}

std::string Name(const IDebugFileObjType* type) { return debugfile::FormatTypeName(type); }

TEST(DebugFile, EveryVersionReadsTheSameTables) {
    for (int32_t version = 3; version <= 7; ++version) {
        SCOPED_TRACE(version);
        debugfile::CDebugFile file;
        Loaded(file, version, 0xDEADBEEF);  // versions 3 and 4: "KEYC" and any four bytes
        EXPECT_TRUE(file.IsDebugMode());
        EXPECT_EQ(file.GetVersion(), version);
        ASSERT_EQ(file.GetFileCount(), 3);
        EXPECT_STREQ(file.GetFileName(0), "main.s");
        EXPECT_STREQ(file.GetFileName(1), "inc.s");
        EXPECT_EQ(file.GetFileName(3), nullptr);
        // Texts in cp932 with one NUL after them; an empty file stores none.
        IMemory* text = file.GetSourceText(0);
        ASSERT_NE(text, nullptr);
        const std::string main = common::Cp932(kScript.at("main.s"));
        ASSERT_EQ(text->GetSize(), static_cast<int32_t>(main.size()) + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->GetData())), main);
        EXPECT_EQ(file.GetSourceText(2), nullptr);

        // Functions index-parallel to the script's; a repeated name finds the later record.
        ASSERT_EQ(file.GetFunctionCount(), 4);
        EXPECT_STREQ(file.GetFunction(0)->GetName(), "main");
        EXPECT_STREQ(file.GetFunction(1)->GetName(), "Point@Length");
        EXPECT_STREQ(file.GetFunction(2)->GetSignature(), "F(int a, string b)");
        EXPECT_EQ(file.FindFunction("F"), file.GetFunction(3));
        // A struct type shows its stored name, a code outside the table "???".
        EXPECT_STREQ(file.FindFunction("F")->GetSignature(), "F(Point p, ??? q)");
        EXPECT_EQ(file.FindFunction("G"), nullptr);
        EXPECT_EQ(file.GetFunction(4), nullptr);
        EXPECT_STREQ(file.GetFunction(1)->GetInfoText(), "inc.s");
        EXPECT_EQ(file.GetFunction(1)->GetInfoNumber(), 0);

        ASSERT_EQ(file.GetStructCount(), 1);
        const IDebugFileStruct* point = file.GetStruct(0);
        EXPECT_STREQ(point->GetName(), "Point");
        ASSERT_EQ(point->GetMethodCount(), 1);
        EXPECT_STREQ(point->GetMethod(0)->GetName(), "Point@Length");
        EXPECT_EQ(point->GetMethod(1), nullptr);
        EXPECT_EQ(point->GetMethod(-1), nullptr);
        EXPECT_EQ(file.GetStruct(1), nullptr);

        // Named values only from version 7 on; a repeated name keeps its first value.
        EXPECT_EQ(file.HasNamedInt("LIMIT"), version >= 7);
        EXPECT_EQ(file.GetNamedInt("LIMIT"), version >= 7 ? 30 : 0);
        EXPECT_EQ(file.GetNamedFloat("RATE"), version >= 7 ? 1.5f : 0.0f);
        if (version >= 7) {
            EXPECT_STREQ(file.GetNamedString(common::Cp932("NAME").c_str()), common::Cp932("名前").c_str());
        } else {
            EXPECT_EQ(file.GetNamedString("NAME"), nullptr);
        }
        EXPECT_EQ(file.GetNamedBool("FLAG"), version >= 7);
        EXPECT_FALSE(file.HasNamedInt("RATE"));

        // Variable sources of the main file, in declaration order.
        ASSERT_EQ(file.GetVarSourceCount(0), 10);
        EXPECT_EQ(file.GetVarSourceCount(1), 0);
        EXPECT_EQ(file.GetVarSourceCount(3), 0);
        const IDebugFileVarSource* count = file.GetVarSource(0, 0);
        EXPECT_EQ(count->GetKind(), 0);
        EXPECT_STREQ(count->GetName(), "count");
        EXPECT_EQ(count->GetIndex(), 0);
        EXPECT_EQ(count->GetType()->GetTypeCode(), vormelvm::kTypeInt);
        EXPECT_EQ(count->GetPositionA(), 2);  // line 3
        EXPECT_EQ(count->GetPositionB(), 12);
        EXPECT_EQ(count->GetPositionC(), 2);
        EXPECT_EQ(count->GetPositionD(), 17);
        // Old versions keep no element type: the innermost level shows "???".
        EXPECT_EQ(Name(file.GetVarSource(0, 1)->GetType()), version <= 5 ? "array<?\?\?>" : "array<int>");
        const IDebugFileVarSource* y = file.GetVarSource(0, 3);
        EXPECT_EQ(y->GetKind(), 3);
        EXPECT_EQ(y->GetIndex(), 1);
        EXPECT_EQ(y->GetFunctionNumber(), 1);  // Point@Length
        const IDebugFileVarSource* i = file.GetVarSource(0, 4);
        EXPECT_EQ(i->GetKind(), 1);
        EXPECT_EQ(i->GetFunctionNumber(), 0);
        const IDebugFileVarSource* n = file.GetVarSource(0, 5);
        EXPECT_EQ(n->GetKind(), 2);
        EXPECT_EQ(n->GetIntValue(), 3);
        EXPECT_EQ(n->GetFunctionNumber(), 0);
        const IDebugFileVarSource* b = file.GetVarSource(0, 7);
        EXPECT_STREQ(b->GetName(), "b");
        EXPECT_EQ(b->GetIndex(), 1);
        EXPECT_EQ(b->GetFunctionNumber(), 2);
        EXPECT_EQ(file.GetVarSource(0, 10), nullptr);
        EXPECT_EQ(file.GetVarSource(-1, 0), nullptr);
    }
}

TEST(DebugFile, LinesMapToTheirCode) {
    debugfile::CDebugFile file;
    Loaded(file, 7);
    int32_t f = 0, line = 0;
    // main (lines from 0): FunctionStart at 0 (line 15), Push 1 at 6 (16), Pop at 12 (19), Return
    // at 14 (20), FunctionEnd at 16 (21); then the include's code from 22 on.
    file.FindSourcePosition(f, line, 6);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(0, 16));
    // Offsets inside a run of lines without code belong to the last line with code before it.
    file.FindSourcePosition(f, line, 11);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(0, 16));
    // The file's last line with code is found at its own offset.
    file.FindSourcePosition(f, line, 16);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(0, 21));
    file.FindSourcePosition(f, line, 22);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(1, 1));
    file.FindSourcePosition(f, line, 100000);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(-1, -1));
    file.FindSourcePosition(f, line, -1);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(-1, -1));

    int32_t offset = 0;
    EXPECT_TRUE(file.GetLineCodeOffset(0, 16, offset));
    EXPECT_EQ(offset, 6);
    EXPECT_TRUE(file.GetLineCodeOffset(0, 18, offset));  // no code: the nearest earlier line's
    EXPECT_EQ(offset, 6);
    EXPECT_FALSE(file.GetLineCodeOffset(0, 3, offset));  // none at or before it
    EXPECT_FALSE(file.GetLineCodeOffset(0, -1, offset));
    EXPECT_TRUE(file.GetLineCodeOffset(0, 29, offset));  // the last line
    EXPECT_EQ(offset, 16);
    EXPECT_FALSE(file.GetLineCodeOffset(0, 30, offset));  // one beyond it
    EXPECT_FALSE(file.GetLineCodeOffset(3, 0, offset));
    EXPECT_FALSE(file.GetLineCodeOffset(-1, 0, offset));
}

TEST(DebugFile, NoFileIsAnEmptyFile) {
    debugfile::CDebugFile file;
    EXPECT_FALSE(file.IsDebugMode());
    EXPECT_EQ(file.GetFileCount(), 0);
    EXPECT_EQ(file.GetFunctionCount(), 0);
    EXPECT_EQ(file.GetStructCount(), 0);
    EXPECT_EQ(file.GetVarSourceCount(0), 0);
    int32_t f = 7, line = 7;
    file.FindSourcePosition(f, line, 0);
    EXPECT_EQ(std::make_pair(f, line), std::make_pair(-1, -1));
    EXPECT_FALSE(file.HasNamedInt("LIMIT"));
    EXPECT_EQ(file.FindFunction(nullptr), nullptr);
}

// ---- forged bytes

void Int(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Str(std::vector<uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A version-7 body with one file, one function, one struct with one method, one named int and
// one variable source whose type has one sub-type; each count can be forged.
struct SCounts {
    int32_t files = 1, lines = 2, source = 2, functions = 1, structs = 1, methods = 1, named = 1, vars = 1;
    uint32_t subTypes = 1;
};

std::vector<uint8_t> Body(const SCounts& c) {
    std::vector<uint8_t> b;
    Int(b, c.files);
    Int(b, c.lines);
    Int(b, 0), Int(b, 4);
    Str(b, "a.s");
    Int(b, c.source);
    b.insert(b.end(), {'x', 'y'});
    auto function = [&](const char* name) { Str(b, name), Str(b, "sig"), Str(b, ""), Int(b, 0); };
    Int(b, c.functions);
    function("f");
    Int(b, c.structs);
    Str(b, "S"), Str(b, ""), Int(b, 0), Int(b, c.methods);
    function("S@m");
    Int(b, c.named);
    Str(b, "N"), Int(b, 1);
    Int(b, 0), Int(b, 0), Int(b, 0);
    Int(b, c.vars);
    Int(b, 0), Str(b, "v"), Int(b, 0), Int(b, 1), Int(b, 0), Int(b, 1), Int(b, 0);
    Int(b, 79), Str(b, ""), Int(b, static_cast<int32_t>(c.subTypes));
    Int(b, 10), Str(b, ""), Int(b, 0);
    Int(b, -1), Int(b, 0), Int(b, 0), Str(b, "");
    return b;
}

TEST(DebugFile, CountsBeyondTheDataAreRefused) {
    struct SCase {
        const char* what;
        SCounts counts;
        bool loads;
    };
    const SCase cases[] = {
        {"as written", {}, true},
        {"files beyond the data",
         [] {
             SCounts c;
             c.files = 0x10000000;
             return c;
         }(),
         false},
        {"negative files",
         [] {
             SCounts c;
             c.files = -1;
             return c;
         }(),
         false},
        {"lines beyond the data",
         [] {
             SCounts c;
             c.lines = 0x3FFFFFFF;
             return c;
         }(),
         false},
        {"a source beyond the data",
         [] {
             SCounts c;
             c.source = 0x7FFFFFF0;
             return c;
         }(),
         false},
        {"a negative source length",
         [] {
             SCounts c;
             c.source = -2;
             return c;
         }(),
         false},
        {"functions beyond the data",
         [] {
             SCounts c;
             c.functions = 0x7FFFFFFF;
             return c;
         }(),
         false},
        {"negative functions",
         [] {
             SCounts c;
             c.functions = -1;
             return c;
         }(),
         false},
        {"structs beyond the data",
         [] {
             SCounts c;
             c.structs = 1000000;
             return c;
         }(),
         false},
        {"negative methods",
         [] {
             SCounts c;
             c.methods = -3;
             return c;
         }(),
         false},
        {"named values beyond the data",
         [] {
             SCounts c;
             c.named = 1000000;
             return c;
         }(),
         false},
        {"variable sources beyond the data",
         [] {
             SCounts c;
             c.vars = 0x7FFFFFFF;
             return c;
         }(),
         false},
        {"negative variable sources",
         [] {
             SCounts c;
             c.vars = -1;
             return c;
         }(),
         false},
        {"sub-types beyond the data",
         [] {
             SCounts c;
             c.subTypes = 0xFFFFFFFF;
             return c;
         }(),
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        debugfile::CDebugFile file;
        EXPECT_EQ(file.Parse(okbasm::PackDebugFile(7, Body(c.counts))), c.loads);
        EXPECT_EQ(file.IsDebugMode(), c.loads);
    }
    // A line count of 0 or less reads as an empty table and the rest follows at once: here the
    // two offsets are then read as the source section, which does not fit.
    SCounts empty;
    empty.lines = 0;
    std::vector<uint8_t> body = Body(empty);
    body.erase(body.begin() + 8, body.begin() + 16);
    debugfile::CDebugFile file;
    ASSERT_TRUE(file.Parse(okbasm::PackDebugFile(7, body)));
    EXPECT_EQ(file.GetSourceFile(0)->lines.GetOffsets().size(), 0u);
    EXPECT_EQ(file.GetVarSource(0, 0)->GetPositionB(), 0);
    EXPECT_EQ(Name(file.GetVarSource(0, 0)->GetType()), "array<int>");
}

TEST(DebugFile, TheLayoutFollowsTheVersion) {
    // The variable-source section of versions 3 and 4 skips as many bytes as the version number:
    // a body of one read as the other misses the file count after them.
    const std::vector<uint8_t> v3 = debugtest::Assemble(kScript, "main.s", 3).body;
    const std::vector<uint8_t> v4 = debugtest::Assemble(kScript, "main.s", 4).body;
    debugfile::CDebugFile file;
    EXPECT_TRUE(file.Parse(okbasm::PackDebugFile(3, v3)));
    EXPECT_TRUE(file.Parse(okbasm::PackDebugFile(4, v4)));
    EXPECT_FALSE(file.Parse(okbasm::PackDebugFile(4, v3)));
    EXPECT_FALSE(file.Parse(okbasm::PackDebugFile(3, v4)));
    // Versions 5 and 6 have no named values: a version-7 body read as 6 takes the named tables
    // for variable sources.
    const std::vector<uint8_t> v7 = debugtest::Assemble(kScript, "main.s", 7).body;
    EXPECT_FALSE(file.Parse(okbasm::PackDebugFile(6, v7)));

    // Below version 3, a wrong magic or tag, sizes below 1.
    std::vector<uint8_t> bytes = okbasm::PackDebugFile(3, v3);
    for (auto [at, value] : {std::pair<size_t, uint8_t>{4, 2}, {0, 'X'}, {8, 'X'}}) {
        std::vector<uint8_t> patched = bytes;
        patched[at] = value;
        EXPECT_FALSE(file.Parse(patched)) << at;
    }
    for (size_t at : {16u, 20u}) {
        std::vector<uint8_t> patched = bytes;
        std::memset(&patched[at], 0, 4);
        EXPECT_FALSE(file.Parse(patched)) << at;
    }
    // The stream is checked: a changed byte in it fails the inflation.
    std::vector<uint8_t> damaged = bytes;
    damaged[damaged.size() / 2 + 12] ^= 0x55;
    EXPECT_FALSE(file.Parse(damaged));
    EXPECT_FALSE(file.IsDebugMode());
    EXPECT_EQ(file.GetFileCount(), 0);
}

TEST(DebugFile, EveryCutIsRefused) {
    for (int32_t version : {4, 7}) {
        const std::vector<uint8_t> body = debugtest::Assemble(kScript, "main.s", version).body;
        debugfile::CDebugFile file;
        for (size_t n = 0; n < body.size(); ++n) {
            const std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_FALSE(file.Parse(okbasm::PackDebugFile(version, cut))) << version << " body cut at " << n;
        }
        const std::vector<uint8_t> whole = okbasm::PackDebugFile(version, body);
        for (size_t n = 0; n < whole.size(); ++n)
            ASSERT_FALSE(file.Parse(whole.data(), n)) << version << " file cut at " << n;
        ASSERT_TRUE(file.Parse(whole));
    }
}

// The index answers as the walk of the line tables, file by file, on every offset up to `last`,
// and around every offset the tables hold.
void ExpectIndexAgreesWithTheWalk(debugfile::CDebugFile& file, uint32_t last) {
    std::vector<uint32_t> offsets;
    for (uint32_t offset = 0; offset <= last; ++offset) offsets.push_back(offset);
    for (int32_t f = 0; f < file.GetFileCount(); ++f)
        for (int32_t o : file.GetSourceFile(f)->lines.GetOffsets())
            for (uint32_t near : {static_cast<uint32_t>(o) - 1, static_cast<uint32_t>(o), static_cast<uint32_t>(o) + 1})
                offsets.push_back(near);
    offsets.push_back(UINT32_MAX);
    for (uint32_t offset : offsets) {
        int32_t want = -1, wantLine = -1;
        for (int32_t f = 0; f < file.GetFileCount(); ++f) {
            if (file.GetSourceFile(f)->lines.FindLine(wantLine, offset)) {
                want = f;
                break;
            }
        }
        if (want < 0) wantLine = -1;
        int32_t got = 0, gotLine = 0;
        file.FindSourcePosition(got, gotLine, static_cast<int32_t>(offset));
        ASSERT_EQ(std::make_pair(got, gotLine), std::make_pair(want, wantLine)) << "offset " << offset;
    }
}

std::vector<uint8_t> TablesBody(const std::vector<std::vector<int32_t>>& tables) {
    std::vector<uint8_t> b;
    Int(b, static_cast<int32_t>(tables.size()));
    for (const auto& t : tables) {
        Int(b, static_cast<int32_t>(t.size()));
        for (int32_t o : t) Int(b, o);
    }
    for (size_t i = 0; i < tables.size(); ++i) Str(b, "f"), Int(b, 0);
    Int(b, 0), Int(b, 0), Int(b, 0), Int(b, 0), Int(b, 0), Int(b, 0);
    for (size_t i = 0; i < tables.size(); ++i) Int(b, 0);
    return b;
}

TEST(DebugFile, TheIndexAgreesWithTheWalk) {
    debugfile::CDebugFile file;
    Loaded(file, 7);
    ExpectIndexAgreesWithTheWalk(file, 200);

    // Tables the usual layout does not have: code running backwards, files overlapping, repeated
    // offsets, a table of -1 only, a file with one line of code.
    const std::vector<std::vector<std::vector<int32_t>>> layouts = {
        {{-1, -1, -1}},
        {{5}},
        {{0, 10, -1, 20}, {30, 40}},
        {{30, 40, -1}, {0, 10, 20}},
        {{0, 50}, {10, 20, 30}},
        {{40, 30, 20, 10, 0}},
        {{0, 10, 10, 10, 20}, {10, 15}},
        {{10, -1, 5, -1, 30, 25, 40}, {-1}, {}, {0, 100}},
        {{-2, 3}, {0, 2}},
        {{0, 0x7FFFFFFF, -2}},
        {{5, 70000, 0x40000000}, {0x50000000, -3}},
    };
    for (const auto& tables : layouts) {
        ASSERT_TRUE(file.Parse(okbasm::PackDebugFile(7, TablesBody(tables))));
        ExpectIndexAgreesWithTheWalk(file, 120);
    }
    // And a few hundred random ones.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::vector<int32_t>> tables(1 + next(4));
        for (auto& t : tables) {
            t.resize(next(12));
            for (int32_t& o : t) o = next(3) == 0 ? -1 : static_cast<int32_t>(next(60));
        }
        ASSERT_TRUE(file.Parse(okbasm::PackDebugFile(7, TablesBody(tables))));
        ExpectIndexAgreesWithTheWalk(file, 70);
    }
}

// The scripts of the end-to-end ADV games, as okbasm assembles them.
TEST(DebugFile, TheIndexAgreesWithTheWalkOnTheGameScripts) {
    const okbasm::FileReader read = [](const std::string& path, std::string& text) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    };
    for (const char* script : {"adv_debug.s", "adv_release.s"}) {
        SCOPED_TRACE(script);
        okbasm::SExpandedSource source;
        std::string error;
        ASSERT_TRUE(
            okbasm::ExpandIncludes(std::string(TAMSEL_SOURCE_DIR) + "/tests/okbrun/adv/" + script, read, source, error))
            << error;
        std::vector<uint8_t> code, bytes;
        std::vector<okbasm::SDiagnostic> errors;
        ASSERT_TRUE(okbasm::AssembleWithDebugFile(source, {}, 7, code, bytes, errors))
            << okbasm::FormatDiagnostics(errors, source);
        debugfile::CDebugFile file;
        ASSERT_TRUE(file.Parse(bytes));
        ExpectIndexAgreesWithTheWalk(file, 4000);
    }
}

class DebugFileLoad : public testsupport::TempDirTest {
protected:
    DebugFileLoad() : TempDirTest("debugfile") {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(root_.string(), engine));
        mainsystem::SetGameFolder(engine);
    }
    ~DebugFileLoad() override { mainsystem::SetGameFolder(""); }
    testing_shell::ShellStateGuard m_guard;
    testing_shell::NoticeRecorder m_notices;
};

TEST_F(DebugFileLoad, MissingIsOffDamagedIsNamed) {
    debugfile::CDebugFile file;
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_FALSE(file.IsDebugMode());
    const std::vector<uint8_t> good = debugtest::FileOf(kScript, "main.s", 7);
    Touch("code.DebugA", std::string(good.begin(), good.end()));
    EXPECT_TRUE(file.Load("code.DebugA"));
    EXPECT_TRUE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 4);
    Touch("code.DebugA", std::string(good.begin(), good.end() - 1));
    EXPECT_FALSE(file.Load("code.DebugA"));
    EXPECT_FALSE(file.IsDebugMode());
    EXPECT_EQ(file.GetFunctionCount(), 0);
    EXPECT_EQ(
        testing_shell::NoticeRecorder::Lines(),
        std::vector<std::string>{common::Cp932("E:デバッグ情報ファイル【 code.DebugA 】の読み込みに失敗しました")});
}

}  // namespace
