/*
 * Compares the common value types and the byte buffer with exact expected results. Points, sizes,
 * rectangles and colours are plain values, the string wrapper is used through its interface, and
 * the byte buffer is a reference-counted object made with new and given up by Release. Where many
 * inputs share one check, a local table is looped over and each row brings its own expectation.
 * Contents copies a buffer into a vector, so that its bytes compare in one step; it must run
 * before the buffer's Release.
 */
#include "foundation/common/values.h"

#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/memory.h"

namespace {

using common::CPoint;
using common::CRect;
using common::CSize;
using common::SColor;

TEST(CPoint, ComponentArithmetic) {
    EXPECT_EQ(CPoint(10, 20) + CPoint(1, -5), CPoint(11, 15));
    EXPECT_EQ(CPoint(10, 20) - CPoint(1, -5), CPoint(9, 25));
    EXPECT_EQ(CPoint(10, 20) * CPoint(-2, 3), CPoint(-20, 60));
}

// Each component is divided by itself. In the third row -3 counts as 1 and leaves -9, while 9 / 4
// is cut to 2.
TEST(CPoint, DivisionNeverByZeroNeverFlipsSign) {
    struct Case {
        CPoint a, b, expected;
    };
    const Case cases[] = {
        {{10, 20}, {0, -5}, {10, 20}},  // divisors below 1 count as 1
        {{7, -7}, {2, 2}, {3, -3}},     // rounds toward zero
        {{-9, 9}, {-3, 4}, {-9, 2}},
        {{INT_MIN, 5}, {-1, 1}, {INT_MIN, 5}},  // no INT_MIN / -1 overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a / c.b, c.expected) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
}

TEST(CPoint, ClampNegativeToZero) {
    EXPECT_EQ(CPoint(-3, 4).ClampNegativeToZero(), CPoint(0, 4));
    EXPECT_EQ(CPoint(5, -1).ClampNegativeToZero(), CPoint(5, 0));
    EXPECT_EQ(CPoint(0, 0).ClampNegativeToZero(), CPoint(0, 0));
}

TEST(CSize, Operations) {
    // Half rounds toward zero as well: -5 gives -2, where an arithmetic right shift would give -3.
    EXPECT_EQ(CSize(5, -5).Half(), CSize(2, -2));
    EXPECT_EQ(CSize(7, 1).Half(), CSize(3, 0));
    EXPECT_EQ(CSize(1, 2) + CSize(3, 4), CSize(4, 6));
    EXPECT_EQ(CSize(1, 2) - CSize(3, 4), CSize(-2, -2));
    // One component differs at a time, so an inequality that looked at only one of them would fail
    // one of these two lines.
    EXPECT_TRUE(CSize(1, 2) != CSize(1, 3));
    EXPECT_TRUE(CSize(1, 2) != CSize(0, 2));
    EXPECT_FALSE(CSize(1, 2) != CSize(1, 2));
    EXPECT_EQ(CSize(8, 9).ToPoint(), CPoint(8, 9));
}

TEST(CRect, ConstructionAndEquality) {
    EXPECT_TRUE(CRect() == CRect(0, 0, 0, 0));
    EXPECT_TRUE(CRect(1, 2, 3, 4) == CRect(CPoint(1, 2), CSize(3, 4)));
    const CRect base(1, 2, 3, 4);
    // Each of these differs from base in a single field, so a comparison that skips a field is
    // caught.
    for (const CRect& other : {CRect(9, 2, 3, 4), CRect(1, 9, 3, 4), CRect(1, 2, 9, 4), CRect(1, 2, 3, 9)})
        EXPECT_FALSE(base == other);
}

TEST(SColor, SettersClampEachChannel) {
    struct Case {
        int r, g, b, a;
        bool rgbOnly;
        SColor expected;
    };
    const Case cases[] = {
        {-1, 0, 255, 256, false, {0, 0, 255, 255}},
        {300, 5, -2, 0, true, {255, 5, 0, 255}},
        {INT_MIN, INT_MAX, 128, 1, false, {0, 255, 128, 1}},
    };
    for (const auto& c : cases) {
        // The 9s show a channel that a setter left alone. SetRGB has to write alpha too: the
        // second row expects 255 there, neither the old 9 nor the row's unused 0.
        SColor col{9, 9, 9, 9};
        if (c.rgbOnly)
            col.SetRGB(c.r, c.g, c.b);
        else
            col.Set(c.r, c.g, c.b, c.a);
        EXPECT_EQ(col, c.expected) << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
}

TEST(SColor, OrderingIsLexicographicOverRGBA) {
    struct Case {
        SColor lo, hi;
    };
    // In the first four rows the deciding channel moves from r to a, and the channels after it are
    // larger in lo where there are any. {1, 9, 9, 9} is still below {2, 0, 0, 0}, because r
    // settles it.
    const Case cases[] = {
        {{1, 9, 9, 9}, {2, 0, 0, 0}}, {{1, 1, 9, 9}, {1, 2, 0, 0}},  {{1, 1, 1, 9}, {1, 1, 2, 0}},
        {{1, 1, 1, 1}, {1, 1, 1, 2}}, {{-5, 0, 0, 0}, {0, 0, 0, 0}},  // signed comparison
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.lo < c.hi);
        EXPECT_FALSE(c.hi < c.lo);
        EXPECT_TRUE(c.hi > c.lo);
        EXPECT_FALSE(c.lo > c.hi);
        EXPECT_TRUE(c.lo != c.hi);
    }
    const SColor x{3, 4, 5, 6}, y{3, 4, 5, 6};
    // Equal colours are neither less nor greater. Sorting and ordered containers rely on this
    // strictness.
    EXPECT_FALSE(x < y);
    EXPECT_FALSE(x > y);
    EXPECT_FALSE(x != y);
}

TEST(CStringWrapper, SetAndGet) {
    common::CStringWrapper w;
    IString& s = w;
    EXPECT_STREQ(s.GetString(), "");
    s.SetString("\x82\xa0\x82\xa2");  // cp932 bytes pass through untouched
    EXPECT_STREQ(s.GetString(), "\x82\xa0\x82\xa2");
    // Null is taken as an empty text, and GetString still gives a usable pointer afterwards.
    s.SetString(nullptr);
    ASSERT_NE(s.GetString(), nullptr);
    EXPECT_STREQ(s.GetString(), "");
    s.SetString("abc");
    s.SetString("");
    EXPECT_STREQ(s.GetString(), "");
    s.SetString("long enough to live on the heap, not in the small buffer");
    // The argument points 5 characters into the text being replaced, past "long ". SetString must
    // not free or overwrite the old text before it has read the new one.
    s.SetString(s.GetString() + 5);  // a text taken from the wrapper itself
    EXPECT_STREQ(s.GetString(), "enough to live on the heap, not in the small buffer");
}

// ---- byte buffer ----

std::vector<uint8_t> Contents(IMemory* m) {
    // An empty buffer has a null data pointer, so no range is built from it.
    if (m->GetSize() == 0) return {};
    return std::vector<uint8_t>(m->GetData(), m->GetData() + m->GetSize());
}

TEST(CIMemory, EmptyBuffersHaveNoData) {
    const uint8_t bytes[] = {1, 2, 3};
    struct Case {
        const char* name;
        IMemory* mem;
    };
    const Case cases[] = {
        {"default", new common::CIMemory()},
        {"range of 0 bytes", new common::CIMemory(bytes, 0)},
        {"negative length", new common::CIMemory(bytes, -4)},
        {"null data", new common::CIMemory(nullptr, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.mem->GetSize(), 0) << c.name;
        EXPECT_EQ(c.mem->GetData(), nullptr) << c.name;
        // Release returns the references left. The 0 shows that new gave exactly one, and the
        // pointer in the table must not be used after this.
        EXPECT_EQ(c.mem->Release(), 0);
    }
}

TEST(CIMemory, ResetResizeAndClear) {
    const uint8_t six[] = {1, 2, 3, 4, 5, 6};
    // For Clear only expected counts; size and ok are not read.
    struct Step {
        enum Op { Reset, Resize, Clear } op;
        int32_t size;
        bool ok;
        std::vector<uint8_t> expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"reset zeroes", {{Step::Reset, 4, true, {0, 0, 0, 0}}}},
        {"resize keeps the head, then pads with zeros",
         {{Step::Resize, 4, true, {1, 2, 3, 4}}, {Step::Resize, 8, true, {1, 2, 3, 4, 0, 0, 0, 0}}}},
        {"resize to 0", {{Step::Resize, 0, true, {}}}},
        {"negative sizes change nothing",
         {{Step::Reset, -1, false, {1, 2, 3, 4, 5, 6}}, {Step::Resize, -1, false, {1, 2, 3, 4, 5, 6}}}},
        {"clear, then grow again", {{Step::Clear, 0, true, {}}, {Step::Resize, 2, true, {0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same six bytes and its steps run on one buffer, so expected
        // is the state after all steps so far. After Clear, Resize to 2 must give {0, 0} and not
        // the old {1, 2}.
        auto* m = new common::CIMemory(six, 6);
        for (const auto& s : c.steps) {
            switch (s.op) {
            case Step::Reset: EXPECT_EQ(m->Reset(s.size), s.ok); break;
            case Step::Resize: EXPECT_EQ(m->Resize(s.size), s.ok); break;
            case Step::Clear: m->Clear(); break;
            }
            EXPECT_EQ(Contents(m), s.expected);
            EXPECT_EQ(m->GetSize(), static_cast<int32_t>(s.expected.size()));
            // Size 0 must go with null data even where storage is still held, as after Clear.
            if (s.expected.empty()) {
                EXPECT_EQ(m->GetData(), nullptr);
            }
        }
        m->Release();
    }
}

TEST(CIMemory, ClearKeepsTheCapacityAndCopyIsIndependent) {
    std::vector<uint8_t> src(100, 7);
    auto* m = new common::CIMemory(src.data(), 100);
    src[0] = 1;  // the buffer holds its own copy
    EXPECT_EQ(m->GetData()[0], 7);
    // Read before Clear to compare afterwards: the size drops to 0 but the storage stays for the
    // next fill.
    const size_t cap = m->Bytes().capacity();
    m->Clear();
    EXPECT_EQ(m->GetSize(), 0);
    EXPECT_EQ(m->Bytes().capacity(), cap);
    m->Release();
}

}  // namespace
