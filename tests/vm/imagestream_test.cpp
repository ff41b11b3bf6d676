/*
 * Checks a byte stream that is written or read through a single cursor. Integers take four bytes,
 * lowest first, and strings end in a NUL. Reads that do not fit fail without moving the cursor or
 * touching the output, and writes enlarge the buffer with room to spare. The buffer can therefore
 * be larger than the image, which GetWritten cuts off at the cursor.
 */
#include "vm/pages/imagestream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

using vormelvm::CImageStream;

TEST(ImageStream, WrittenValuesReadBackLittleEndian) {
    CImageStream w;
    ASSERT_TRUE(w.WriteInt32(0x11223344));
    ASSERT_TRUE(w.WriteString("\x82\xA0text"));
    ASSERT_TRUE(w.WriteInt32(-2));
    ASSERT_TRUE(w.WriteString(""));
    const std::vector<uint8_t> bytes = w.GetWritten();
    // The first string is two non-ASCII bytes, four letters and the NUL, 7 in all; the empty one
    // is its NUL alone.
    ASSERT_EQ(bytes.size(), 4u + 7u + 4u + 1u);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[3], 0x11);

    CImageStream r(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t v = 0;
    std::string s;
    ASSERT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 0x11223344);
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "\x82\xA0text");
    ASSERT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, -2);
    ASSERT_TRUE(r.ReadString(s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(r.GetRemaining(), 0);
    // With no bytes left there is no NUL to find, so this fails instead of giving another empty
    // string.
    EXPECT_FALSE(r.ReadString(s));
}

TEST(ImageStream, ShortReadsFailAndKeepTheCursor) {
    const uint8_t bytes[] = {1, 2, 3, 'a', 'b'};  // no NUL anywhere
    CImageStream r(bytes, sizeof bytes);
    int32_t v = 77;
    // Seeking to the size itself is refused, although the three-byte read below may end there.
    EXPECT_FALSE(r.Seek(5));
    ASSERT_TRUE(r.Seek(2));
    // Only three bytes remain from position 2, one too few.
    EXPECT_FALSE(r.ReadInt32(v));
    EXPECT_EQ(v, 77);
    std::string s = "keep";
    EXPECT_FALSE(r.ReadString(s));
    EXPECT_EQ(s, "keep");
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.ReadBytes(out, 4));
    EXPECT_FALSE(r.ReadBytes(out, -1));
    EXPECT_TRUE(r.ReadBytes(out, 0));
    EXPECT_EQ(r.GetCursor(), 2);
    EXPECT_TRUE(r.ReadBytes(out, 3));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(r.GetRemaining(), 0);
    EXPECT_FALSE(r.Seek(-1));
}

TEST(ImageStream, WriterGrowsByTheWritePlusAReserve) {
    CImageStream w;
    ASSERT_TRUE(w.WriteInt32(1));
    EXPECT_EQ(w.GetSize(), 4 + CImageStream::kGrowStep);
    // Within the reserve nothing grows; the image is only what lies before the cursor.
    ASSERT_TRUE(w.WriteInt32(2));
    EXPECT_EQ(w.GetSize(), 4 + CImageStream::kGrowStep);
    EXPECT_EQ(w.GetWritten().size(), 8u);
    // WriteAt leaves the cursor; a position beyond the data still gets room for the write.
    const uint8_t b = 0xAB;
    ASSERT_TRUE(w.WriteAt(3 * CImageStream::kGrowStep, &b, 1));
    // A lower bound only, since the reserve added on top is not checked here.
    EXPECT_GE(w.GetSize(), 3 * CImageStream::kGrowStep + 1);
    EXPECT_EQ(w.GetData()[3 * CImageStream::kGrowStep], 0xAB);
    EXPECT_EQ(w.GetCursor(), 8);
    EXPECT_FALSE(w.WriteAt(-1, &b, 1));
    EXPECT_TRUE(w.WriteAt(0, nullptr, 0));
}

TEST(ImageStream, SetBytesReplacesTheData) {
    CImageStream s;
    const uint8_t a[] = {1, 0, 0, 0};
    ASSERT_TRUE(s.SetBytes(a, 4));
    int32_t v = 0;
    ASSERT_TRUE(s.ReadInt32(v));
    EXPECT_EQ(v, 1);
    // A negative size counts as empty: the call succeeds, drops the old data and brings the cursor
    // back from 4 to 0.
    ASSERT_TRUE(s.SetBytes(a, -3));
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetCursor(), 0);
    EXPECT_FALSE(s.ReadInt32(v));
}

}  // namespace
