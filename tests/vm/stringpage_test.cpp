#include "vm/pages/stringpage.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"

namespace {

using vormelvm::CStringPage;

std::string Text(CStringPage& p) { return p.GetText() ? p.GetText() : "<null>"; }

// "あ" (0x82A0), "ア" (0x8341), "A": three characters, five bytes.
const char kMixed[] =
    "\x82\xA0\x83\x41"
    "A";

TEST(StringPage, GetCharStepsOverTwoByteCharacters) {
    CStringPage p;
    ASSERT_TRUE(p.InitText(kMixed));
    struct Case {
        int32_t n;
        int32_t code;
    };
    const Case cases[] = {{-3, 0x82A0}, {0, 0x82A0}, {1, 0x8341}, {2, 0x41}, {3, 0}, {5, 0}};
    for (const Case& c : cases) EXPECT_EQ(p.GetChar(c.n), c.code) << "n=" << c.n;

    CStringPage two;
    ASSERT_TRUE(
        two.InitText("\x82\xA0"
                     "A"));
    EXPECT_EQ(two.GetChar(1), 0x41);
}

TEST(StringPage, LeadBytesAreExactlyTheShiftJisRanges) {
    // Each text is the byte under test followed by "B": a lead byte swallows the "B".
    struct Case {
        uint8_t byte;
        bool lead;
    };
    const Case cases[] = {{0x41, false}, {0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false},
                          {0xDF, false}, {0xE0, true},  {0xEF, true}, {0xF0, false}, {0xFC, false}};
    for (const Case& c : cases) {
        CStringPage p;
        const char text[] = {static_cast<char>(c.byte), 'B', 0};
        ASSERT_TRUE(p.InitText(text));
        EXPECT_EQ(p.GetChar(0), c.lead ? c.byte * 256 + 'B' : c.byte) << std::hex << int(c.byte);
        EXPECT_EQ(p.GetChar(1), c.lead ? 0 : 'B') << std::hex << int(c.byte);
    }
}

TEST(StringPage, LeadByteBeforeTheEndIsACharacterOfItsOwn) {
    CStringPage p;
    ASSERT_TRUE(p.InitText("A\x82"));
    EXPECT_EQ(p.GetChar(1), 0x82);
    EXPECT_EQ(p.GetChar(2), 0);
    ASSERT_TRUE(p.SetChar(1, 0x8341));  // one byte replaced by two: the text grows, stays ended
    EXPECT_EQ(Text(p), "A\x83\x41");
}

TEST(StringPage, SetCharResizesByCharacterWidth) {
    struct Case {
        const char* text;
        int32_t n;
        int32_t code;
        const char* expected;
    };
    const Case cases[] = {
        {kMixed, 0, 'x',
         "x\x83\x41"
         "A"},  // 1 byte over 2: shorter by one
        {kMixed, 1, 0x10041,
         "\x82\xA0"
         "AA"},                                           // only the low 16 bits count
        {kMixed, 2, 0x889F, "\x82\xA0\x83\x41\x88\x9F"},  // 2 bytes over 1: longer by one
        {kMixed, 0, 0x88A0,
         "\x88\xA0\x83\x41"
         "A"},                      // 2 over 2
        {"abc", 1, 'Z', "aZc"},     // 1 over 1
        {"abc", 3, 'Z', "abc"},     // at the end: unchanged, true
        {"abc", 9, 0x82A0, "abc"},  // past the end
        {"abc", -1, 'Z', "Zbc"},    // negative steps over nothing
    };
    for (const Case& c : cases) {
        CStringPage p;
        ASSERT_TRUE(p.InitText(c.text));
        EXPECT_TRUE(p.SetChar(c.n, c.code));
        EXPECT_EQ(Text(p), c.expected) << c.text << " n=" << c.n;
        EXPECT_EQ(p.GetDataSize(), static_cast<int32_t>(std::strlen(c.expected)) + 1);
    }
}

TEST(StringPage, ShorterTextKeepsTheDataAndTheReportedSizeFollowsTheText) {
    CStringPage p;
    ASSERT_TRUE(p.InitText("a longer text"));
    const uint32_t size = p.Data().size;
    ASSERT_TRUE(p.SetText("ab"));
    EXPECT_EQ(p.Data().size, size);
    EXPECT_EQ(p.GetDataSize(), 3);
    EXPECT_EQ(Text(p), "ab");
    // Growing is exact; InitText makes the data exactly the text.
    ASSERT_TRUE(p.SetText("a much much longer text"));
    EXPECT_EQ(p.Data().size, std::strlen("a much much longer text") + 1);
    ASSERT_TRUE(p.InitText("x"));
    EXPECT_EQ(p.Data().size, 2u);
    // Setting a page's text from itself is safe.
    p.SetText(p.GetText());
    EXPECT_EQ(Text(p), "x");
    ASSERT_TRUE(p.Clear());
    EXPECT_EQ(p.GetString(), nullptr);
    EXPECT_EQ(p.GetDataSize(), 0);
}

TEST(StringPage, MemoryViewCannotLeaveTheTextUnterminated) {
    CStringPage p;
    ASSERT_TRUE(p.InitText("abc"));
    IMemory* view = p.GetMemory();
    ASSERT_EQ(view, p.GetMemory());
    ASSERT_TRUE(view->Resize(3));  // drops the NUL
    EXPECT_EQ(Text(p), "ab");
    EXPECT_TRUE(view->Reset(2));
    EXPECT_EQ(view->GetSize(), 2);
    EXPECT_FALSE(view->Reset(-1));
    view->Clear();
    EXPECT_EQ(view->GetData(), nullptr);
}

TEST(StringPage, ImageWithoutANulIsRefused) {
    vormelvm::CImageStream w;
    w.WriteInt32(1);  // reference count
    w.WriteInt32(3);
    w.WriteBytes("abc", 3);
    const auto bytes = w.GetWritten();
    vormelvm::CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
    CStringPage p;
    EXPECT_FALSE(p.Load(r));
}

}  // namespace
