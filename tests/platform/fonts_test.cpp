// The system-font service: faces are found, characters are drawn inside the area given and
// nowhere else. What the pixels look like depends on the FreeType build, so only where ink lands
// is checked.
#include "platform/fonts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::fonts::CFont;
using platform::fonts::EFace;

constexpr uint8_t kGuard = 7;

// Ink of a drawing: the bounding box of bytes above the guard value, in a 64 x 64 buffer.
struct SBox {
    int32_t left = 64, top = 64, right = -1, bottom = -1;
};

SBox Ink(const std::vector<uint8_t>& buffer) {
    SBox box;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (buffer[static_cast<size_t>(y) * 64 + x] > kGuard) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(FontsTest, FindsBothFaces) {
    EXPECT_FALSE(platform::fonts::FindFontFile(EFace::kGothic).empty());
    EXPECT_FALSE(platform::fonts::FindFontFile(EFace::kMincho).empty());
    EXPECT_EQ(CFont::Create(EFace::kGothic, false, 0), nullptr);
    EXPECT_NE(CFont::Create(EFace::kMincho, true, 1), nullptr);
}

// Drawing into the top-left 10 x 12 of a 64-wide buffer touches nothing outside it, in every
// face and form, whatever the character's size.
TEST(FontsTest, DrawsOnlyInsideTheArea) {
    for (EFace face : {EFace::kGothic, EFace::kMincho})
        for (bool vertical : {false, true})
            for (int32_t em : {8, 40, 200}) {
                auto font = CFont::Create(face, vertical, em);
                ASSERT_NE(font, nullptr);
                std::vector<uint8_t> buffer(64 * 64, kGuard);
                ASSERT_TRUE(
                    font->Draw("\x88\x9F"
                               "A\x82\xA0",
                               buffer.data(), 10, 12, 64));
                const SBox box = Ink(buffer);
                EXPECT_LE(box.right, 9) << em;
                EXPECT_LE(box.bottom, 11) << em;
            }
}

TEST(FontsTest, SizeFollowsTheEmHeight) {
    auto font = CFont::Create(EFace::kGothic, false, 16);
    ASSERT_NE(font, nullptr);
    std::vector<uint8_t> small(64 * 64, kGuard), large(64 * 64, kGuard);
    ASSERT_TRUE(font->Draw("\x81\xA1", small.data(), 64, 64, 64));  // a filled square
    ASSERT_TRUE(font->SetEmPixels(48));
    EXPECT_EQ(font->GetEmPixels(), 48);
    ASSERT_TRUE(font->Draw("\x81\xA1", large.data(), 64, 64, 64));
    const SBox a = Ink(small), b = Ink(large);
    ASSERT_GE(a.right, 0);
    EXPECT_LE(a.right - a.left + 1, 16);
    EXPECT_GT(b.right - b.left + 1, 2 * (a.right - a.left + 1));
    EXPECT_FALSE(font->SetEmPixels(0));
    EXPECT_EQ(font->GetEmPixels(), 48);
}

// A stroke one pixel thin still leaves ink: hinting snaps the faces' underscore to nothing at
// many sizes (16, the notice box's, among them), and "demo_MsgSkip.msk" read "demo MsgSkip.msk".
TEST(FontsTest, TheUnderscoreLeavesInkAtEverySize) {
    for (EFace face : {EFace::kGothic, EFace::kMincho})
        for (int32_t em = 8; em <= 40; ++em) {
            auto font = CFont::Create(face, false, em);
            ASSERT_NE(font, nullptr);
            std::vector<uint8_t> buffer(64 * 64, 0);
            ASSERT_TRUE(font->Draw("_", buffer.data(), 64, 64, 64));
            const SBox box = Ink(buffer);
            EXPECT_GE(box.right, box.left) << "size " << em;
        }
}

TEST(FontsTest, RefusesABadCanvas) {
    auto font = CFont::Create(EFace::kGothic, false, 16);
    ASSERT_NE(font, nullptr);
    std::vector<uint8_t> buffer(64 * 64, 0);
    EXPECT_FALSE(font->Draw("A", nullptr, 16, 16, 16));
    EXPECT_FALSE(font->Draw("A", buffer.data(), 16, 16, 8));
    EXPECT_TRUE(font->Draw("", buffer.data(), 16, 16, 16));
    EXPECT_TRUE(font->Draw("\x82", buffer.data(), 16, 16, 16));  // a lead byte alone
}

}  // namespace
