// TextFile: line-end conversion on writing (carried across writes), line reading, and handle
// numbers shared by readers and writers.
#include "libraries/textfile/textfile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/endstores.h"
#include "platform/files.h"
#include "tests/libraries/support/savelibs.h"

namespace {

using namespace textfile;
using dispatchrun::Args;

class TextFileTest : public savelibs::CSaveLibTest {
protected:
    TextFileTest() : CSaveLibTest("textfile") {}
    void SetUp() override {
        CSaveLibTest::SetUp();
        ASSERT_TRUE(CreateTextFileManager());
        ASSERT_TRUE(RegisterTextFileLibrary());
    }
    void TearDown() override {
        ReleaseTextFileManager();
        CSaveLibTest::TearDown();
    }
    std::string P(const std::string& name) {
        std::string engine;
        EXPECT_TRUE(platform::files::ToEnginePath(N(name).string(), engine));
        return engine;
    }
    vormelvm::CHLLValue Do(uint32_t f, std::vector<vormelvm::CHLLArg> args) {
        return Call(&Dispatch, f, std::move(args));
    }
    int B(uint32_t f, std::vector<vormelvm::CHLLArg> args) { return BoolOf(Do(f, std::move(args))); }
    int32_t H(uint32_t f, const std::string& name) {
        vormelvm::CHLLValue v = Do(f, Args(vm.String(P(name))));
        return v.type == vormelvm::kTypeInt ? v.value : -999;
    }
    std::string Text(const std::string& name) { return Slurp(N(name)); }
};

TEST_F(TextFileTest, LoneLineFeedsBecomeCrLf) {
    struct SCase {
        const char* what;
        std::string text;
        std::string bytes;
    };
    const SCase cases[] = {
        {"lone LF", "a\nb", "a\r\nb"},
        {"CR LF kept", "a\r\nb", "a\r\nb"},
        {"lone CR kept", "a\rb", "a\rb"},
        {"CR CR LF", "\r\r\n", "\r\r\n"},
        {"LF LF", "\n\n", "\r\n\r\n"},
        {"second byte 0x0A", "\x82\x0A\n", "\x82\x0A\r\n"},
        {"second byte 0x0D then LF", "\x82\x0D\n", "\x82\x0D\r\n"},
        {"lead byte last", "a\x82", "a\x82"},
        {"F0 is no lead byte", "\xF0\n", "\xF0\r\n"},
        {"empty", "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool cr = false;
        EXPECT_EQ(ConvertLineEnds(c.text, cr), c.bytes);
        ASSERT_EQ(B(kWriteWholeTextFile, Args(vm.String(P("w.txt")), vm.String(c.text))), 1);
        EXPECT_EQ(Text("w.txt"), c.bytes);
    }
}

TEST_F(TextFileTest, HandleWritesCarryTheCarriageReturnOver) {
    const int32_t h = H(kOpenTextFileForWrite, "h.txt");
    ASSERT_EQ(h, 0);
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("x\r"))), 1);
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("\ny"))), 1);
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String(""))), 1);
    EXPECT_EQ(B(kWriteTextLine, Args(vm.Int(h), vm.String(""))), 1);
    EXPECT_EQ(B(kWriteTextLine, Args(vm.Int(h), vm.String("z"))), 1);
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(h))), 1);
    EXPECT_EQ(Text("h.txt"), "x\r\ny\r\nz\r\n");
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("late"))), 0);  // closed
}

TEST_F(TextFileTest, HandlesStartAtZeroAndAreReused) {
    std::ofstream(N("r.txt"), std::ios::binary) << "a\r\nb";
    EXPECT_EQ(H(kOpenTextFileForRead, "missing.txt"), -1);  // uses no number
    const int32_t w = H(kOpenTextFileForWrite, "w.txt");
    const int32_t r = H(kOpenTextFileForRead, "r.txt");
    EXPECT_EQ(w, 0);
    EXPECT_EQ(r, 1);                                                     // readers and writers share the numbers
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(r), vm.String("x"))), 0);  // a reader is no writer
    EXPECT_EQ(B(kIsEndOfTextFile, Args(vm.Int(w))), 0);                  // nor the other way
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(w))), 1);
    EXPECT_EQ(H(kOpenTextFileForRead, "r.txt"), 0);
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(0))), 1);
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(0))), 0);  // nothing has that number now
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(5))), 0);
    EXPECT_EQ(H(kOpenTextFileForWrite, "no-such-folder/x.txt"), -1);
    EXPECT_EQ(H(kOpenTextFileForWrite, "w2.txt"), 0);
    EXPECT_EQ(Do(10, {}).type, vormelvm::kTypeUnset);
}

TEST_F(TextFileTest, ReadsLinesThenTheWholeFileAgain) {
    std::ofstream(N("r.txt"), std::ios::binary) << "a\r\nb";
    const int32_t h = H(kOpenTextFileForRead, "r.txt");
    ASSERT_GE(h, 0);
    int32_t page = -1;
    const char* lines[] = {"a", "b", ""};
    for (const char* line : lines) {
        EXPECT_EQ(B(kIsEndOfTextFile, Args(vm.Int(h))), line[0] ? 0 : 1);
        EXPECT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("?", page))), 1);
        EXPECT_EQ(StringAt(page), line);
    }
    EXPECT_EQ(B(kReadAllText, Args(vm.Int(h), RefString("?", page))), 1);
    EXPECT_EQ(StringAt(page), "a\r\nb");
    EXPECT_EQ(B(kIsEndOfTextFile, Args(vm.Int(h))), 1);
}

// Lines longer than the read-ahead buffer, a CR LF and a NUL at its edges, and the end test
// between lines: the same lines as a byte-by-byte reader, with one read per buffer filled.
TEST_F(TextFileTest, LinesAcrossTheReadBufferComeOutWholeWithFewReads) {
    const size_t edge = CTextFileReader::kBufferSize;
    std::string content;
    std::vector<std::string> expected;
    const std::string longLine(edge + 10, 'x');
    content += longLine + "\r\n";
    expected.push_back(longLine);
    // A CR LF split by the second buffer's end.
    const std::string toEdge(2 * edge - content.size() - 1, 'y');
    content += toEdge + "\r\n";
    expected.push_back(toEdge);
    content += std::string("ab\0cd", 5) + "\n";
    expected.push_back("ab");
    // Carriage returns are dropped wherever they stand, also alone and in a row.
    content += "\rc\rd\r\r\n\r\r\n";
    expected.push_back("cd");
    expected.push_back("");
    for (int i = 0; i < 1000; ++i) {
        content += "line " + std::to_string(i) + "\r\n";
        expected.push_back("line " + std::to_string(i));
    }
    content += "last";
    expected.push_back("last");
    std::ofstream(N("big.txt"), std::ios::binary) << content;

    const int32_t h = H(kOpenTextFileForRead, "big.txt");
    ASSERT_GE(h, 0);
    const uint64_t readsBefore = platform::files::ReadCallsForTests();
    int32_t page = -1;
    for (const std::string& line : expected) {
        ASSERT_EQ(B(kIsEndOfTextFile, Args(vm.Int(h))), 0);
        ASSERT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("?", page))), 1);
        ASSERT_EQ(StringAt(page), line);
    }
    EXPECT_EQ(B(kIsEndOfTextFile, Args(vm.Int(h))), 1);
    EXPECT_LE(platform::files::ReadCallsForTests() - readsBefore, content.size() / edge + 1);
    EXPECT_EQ(B(kReadAllText, Args(vm.Int(h), RefString("?", page))), 1);
    EXPECT_EQ(StringAt(page).size(), longLine.size() + 2 + toEdge.size() + 2 + 2);  // up to the NUL
}

TEST_F(TextFileTest, WholeFileReads) {
    struct SCase {
        const char* what;
        std::string content;  // written as is
        bool exists;
        int result;
        std::string text;
    };
    const SCase cases[] = {
        {"plain", "x\r\ny", true, 1, "x\r\ny"},
        {"stops at NUL", std::string("ab\0cd", 5), true, 1, "ab"},
        {"empty", "", true, 1, ""},
        {"missing", "", false, 0, "unchanged"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(N("whole.txt"));
        if (c.exists) std::ofstream(N("whole.txt"), std::ios::binary) << c.content;
        int32_t page = -1;
        EXPECT_EQ(B(kReadWholeTextFile, Args(vm.String(P("whole.txt")), RefString("unchanged", page))), c.result);
        EXPECT_EQ(StringAt(page), c.text);
    }
    // A line with a NUL in it ends there; the rest of the line is still taken.
    std::ofstream(N("nul.txt"), std::ios::binary) << std::string("ab\0c\nd", 6);
    const int32_t h = H(kOpenTextFileForRead, "nul.txt");
    int32_t page = -1;
    EXPECT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("", page))), 1);
    EXPECT_EQ(StringAt(page), "ab");
    EXPECT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("", page))), 1);
    EXPECT_EQ(StringAt(page), "d");
}

// A text no string can hold: read whole, refused unread and the string left as it was; read as a
// line, skipped to its end, so that the line after it still comes. The long part is zeros that
// take no disk.
TEST_F(TextFileTest, ATextLongerThanAStringHoldsIsRefused) {
    const uint64_t longLine = uint64_t{CTextFileReader::kMaxTextBytes} + 1;
    {
        std::ofstream out(N("long.txt"), std::ios::binary);
        out << "a";
    }
    std::filesystem::resize_file(N("long.txt"), longLine);
    {
        std::ofstream out(N("long.txt"), std::ios::binary | std::ios::app);
        out << "\nnext\n";
    }
    int32_t page = -1;
    EXPECT_EQ(B(kReadWholeTextFile, Args(vm.String(P("long.txt")), RefString("unchanged", page))), 0);
    EXPECT_EQ(StringAt(page), "unchanged");
    const int32_t h = H(kOpenTextFileForRead, "long.txt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(B(kReadAllText, Args(vm.Int(h), RefString("unchanged", page))), 0);
    EXPECT_EQ(StringAt(page), "unchanged");
    EXPECT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("unchanged", page))), 0);
    EXPECT_EQ(StringAt(page), "unchanged");
    EXPECT_EQ(B(kReadTextLine, Args(vm.Int(h), RefString("", page))), 1);
    EXPECT_EQ(StringAt(page), "next");
    // A line of exactly the bound is still given.
    {
        std::ofstream out(N("most.txt"), std::ios::binary);
        out << std::string(CTextFileReader::kMaxTextBytes, 'x') << "\n";
    }
    const int32_t m = H(kOpenTextFileForRead, "most.txt");
    EXPECT_EQ(B(kReadTextLine, Args(vm.Int(m), RefString("", page))), 1);
    EXPECT_EQ(StringAt(page).size(), CTextFileReader::kMaxTextBytes);
}

TEST_F(TextFileTest, ReleaseClosesOpenFiles) {
    const int32_t h = H(kOpenTextFileForWrite, "open.txt");
    ASSERT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("kept\n"))), 1);
    ReleaseTextFileManager();
    EXPECT_EQ(Text("open.txt"), "kept\r\n");
    EXPECT_EQ(H(kOpenTextFileForWrite, "other.txt"), -1);  // no manager
    EXPECT_EQ(B(kWriteWholeTextFile, Args(vm.String(P("other.txt")), vm.String("x"))), 0);
}

TEST_F(TextFileTest, AWholeWriteThatFailsHalfwayKeepsTheOldFile) {
    ASSERT_EQ(B(kWriteWholeTextFile, Args(vm.String(P("keep.txt")), vm.String(std::string(1000, 'a')))), 1);
    platform::files::SetWriteFaultForTests(10);  // a full disk after 10 bytes
    EXPECT_EQ(B(kWriteWholeTextFile, Args(vm.String(P("keep.txt")), vm.String(std::string(1000, 'b')))), 0);
    platform::files::SetWriteFaultForTests(-1);
    EXPECT_EQ(Text("keep.txt"), std::string(1000, 'a'));
}

// A file open for writing stays under a temporary of its own: the old file stands until the close
// puts the new one in place whole, or an end of the game puts what was written so far; a disk that
// fills up keeps the old file and makes the close false.
TEST_F(TextFileTest, AnOpenFileReplacesTheOldOneOnlyWhole) {
    auto temporaries = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(root_))
            n += e.path().filename().string().find(".tamsel-tmp-") != std::string::npos;
        return n;
    };
    std::ofstream(N("stream.txt"), std::ios::binary) << "old";
    const int32_t h = H(kOpenTextFileForWrite, "stream.txt");
    ASSERT_GE(h, 0);
    ASSERT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("new\n"))), 1);
    EXPECT_EQ(Text("stream.txt"), "old");
    EXPECT_TRUE(endstore::SaveAll());
    EXPECT_EQ(Text("stream.txt"), "new\r\n");
    ASSERT_EQ(B(kWriteTextToFile, Args(vm.Int(h), vm.String("more"))), 1);
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(h))), 1);
    EXPECT_EQ(Text("stream.txt"), "new\r\nmore");
    EXPECT_EQ(temporaries(), 0);

    std::ofstream(N("full.txt"), std::ios::binary) << "old";
    const int32_t f = H(kOpenTextFileForWrite, "full.txt");
    ASSERT_GE(f, 0);
    platform::files::SetWriteFaultForTests(4);
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(f), vm.String("0123456789"))), 0);
    platform::files::SetWriteFaultForTests(-1);
    EXPECT_EQ(B(kWriteTextToFile, Args(vm.Int(f), vm.String("later"))), 0);
    EXPECT_EQ(B(kCloseTextFile, Args(vm.Int(f))), 0);
    EXPECT_EQ(Text("full.txt"), "old");
    EXPECT_EQ(temporaries(), 0);
}

// Random lines of cp932 characters of every kind (no CR or LF byte can be part of one), written
// whole and line by line: read whole, the same text; read by lines, the same lines; written
// again from what was read, the same bytes.
TEST_F(TextFileTest, RandomLinesReadBackTheSame) {
    std::mt19937 random(133);
    const auto character = [&](std::string& out) {
        switch (random() % 4) {
        case 0: out += static_cast<char>(0x20 + random() % 0x5F); break;  // ASCII
        case 1: out += static_cast<char>(0xA1 + random() % 0x3F); break;  // half-width kana
        default: {
            const uint32_t lead = random() % 2 ? 0x81 + random() % 0x1F : 0xE0 + random() % 0x10;
            uint32_t trail = 0x40 + random() % 0xBC;
            if (trail == 0x7F) trail = 0x80;
            out += static_cast<char>(lead);
            out += static_cast<char>(trail);
        }
        }
    };
    CTextFileManager& m = *GetTextFileManager();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> lines(random() % 40);
        const size_t longest = round % 10 == 0 ? CTextFileReader::kBufferSize * 2 : 200;
        for (std::string& line : lines)
            for (size_t n = random() % (longest + 1); line.size() < n;) character(line);
        std::string whole;
        for (const std::string& line : lines) whole += line + "\n";
        ASSERT_TRUE(m.WriteWhole(P("whole.txt"), whole));
        const int32_t h = m.OpenForWrite(P("lines.txt"));
        ASSERT_GE(h, 0);
        for (const std::string& line : lines) ASSERT_TRUE(m.Write(h, line + "\r\n"));
        ASSERT_TRUE(m.Close(h));
        const std::string bytes = Text("whole.txt");
        EXPECT_TRUE(Text("lines.txt") == bytes);

        std::string read;
        ASSERT_TRUE(m.ReadWhole(P("whole.txt"), read));
        EXPECT_TRUE(read == bytes);
        const int32_t r = m.OpenForRead(P("lines.txt"));
        ASSERT_GE(r, 0);
        std::vector<std::string> back;
        while (!m.GetReader(r)->IsEnd()) {
            ASSERT_TRUE(m.GetReader(r)->ReadLine(read));
            back.push_back(read);
        }
        ASSERT_TRUE(m.Close(r));
        EXPECT_TRUE(back == lines);
        std::string again;
        for (const std::string& line : back) again += line + "\n";
        ASSERT_TRUE(m.WriteWhole(P("again.txt"), again));
        EXPECT_TRUE(Text("again.txt") == bytes);
    }
}

}  // namespace
