// Small value records that cross module boundaries, and the string out-parameter interface.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/interfaceptr.h"

// The declaration is enough to name the pointer type below, but code that destroys or copies an
// SSurfaceRect needs the full ISurface, since CInterfacePtr calls Release and AddRef on it.
class ISurface;

namespace common {

// Arithmetic is per component in plain int32 without saturation, so callers must keep results
// within range.
class CPoint {
public:
    CPoint() = default;
    CPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    virtual ~CPoint() = default;
    // Spelled out because the declared destructor makes relying on implicit copy operations
    // deprecated.
    CPoint(const CPoint&) = default;
    CPoint& operator=(const CPoint&) = default;

    CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    // Not a dot product: (2, 3) * (4, 5) gives (8, 15).
    CPoint operator*(const CPoint& o) const { return {x * o.x, y * o.y}; }
    // A divisor below 1 counts as 1: never divides by zero, never flips a sign.
    CPoint operator/(const CPoint& o) const { return {x / (o.x < 1 ? 1 : o.x), y / (o.y < 1 ? 1 : o.y)}; }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    // Each axis is treated on its own: (-3, 5) gives (0, 5).
    CPoint ClampNegativeToZero() const { return {x < 0 ? 0 : x, y < 0 ? 0 : y}; }

    int32_t x = 0;
    int32_t y = 0;
};

// A separate type from CPoint with no implicit conversion between them; ToPoint is the explicit
// way across. Negative extents are stored as given.
class CSize {
public:
    CSize() = default;
    CSize(int32_t w, int32_t h) : width(w), height(h) {}
    virtual ~CSize() = default;
    CSize(const CSize&) = default;
    CSize& operator=(const CSize&) = default;

    CSize operator+(const CSize& o) const { return {width + o.width, height + o.height}; }
    CSize operator-(const CSize& o) const { return {width - o.width, height - o.height}; }
    // Integer division drops the fraction towards zero, so 5 gives 2 and -5 gives -2.
    CSize Half() const { return {width / 2, height / 2}; }
    bool operator!=(const CSize& o) const { return width != o.width || height != o.height; }
    // Defined through operator!=, so a new field has to be added to that comparison alone.
    bool operator==(const CSize& o) const { return !(*this != o); }
    CPoint ToPoint() const { return {width, height}; }

    int32_t width = 0;
    int32_t height = 0;
};

// A position and a size, not two corners.
class CRect {
public:
    CRect() = default;
    CRect(int32_t x, int32_t y, int32_t w, int32_t h) : position(x, y), size(w, h) {}
    CRect(const CPoint& p, const CSize& s) : position(p), size(s) {}
    virtual ~CRect() = default;
    CRect(const CRect&) = default;
    CRect& operator=(const CRect&) = default;

    // Compares fields, not covered area: two empty rectangles at different positions are unequal.
    bool operator==(const CRect& o) const {
        return position.x == o.position.x && position.y == o.position.y && size.width == o.size.width &&
               size.height == o.size.height;
    }

    CPoint position;
    CSize size;
};

// Set keeps the channels within 0..255, but the fields are public and a direct assignment bypasses
// the clamp.
struct SColor {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 0;

    static int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    void Set(int32_t r_, int32_t g_, int32_t b_, int32_t a_) {
        r = Clamp(r_);
        g = Clamp(g_);
        b = Clamp(b_);
        a = Clamp(a_);
    }
    // Alpha becomes 255, replacing whatever was there.
    void SetRGB(int32_t r_, int32_t g_, int32_t b_) { Set(r_, g_, b_, 255); }
    bool operator!=(const SColor& o) const { return r != o.r || g != o.g || b != o.b || a != o.a; }
    bool operator==(const SColor& o) const { return !(*this != o); }
    // Orders by r, then g, b and a, so (1, 9, 9, 9) sorts before (2, 0, 0, 0). The order agrees
    // with operator==, as ordered containers need.
    bool operator<(const SColor& o) const {
        if (r != o.r) return r < o.r;
        if (g != o.g) return g < o.g;
        if (b != o.b) return b < o.b;
        return a < o.a;
    }
    bool operator>(const SColor& o) const { return o < *this; }
};

// A surface and where an image lies inside it; destroying it releases the surface.
struct SSurfaceRect {
    // Copying the record adds a reference to the surface; moving it hands the reference over and
    // leaves the source null.
    CInterfacePtr<ISurface, 0> surface;
    CRect rect;
};

}  // namespace common

// The text out-parameter of interface operations (cp932). Not counted.
class IString {
public:
    virtual const char* GetString() = 0;
    virtual void SetString(const char* text) = 0;

protected:
    // Protected and non-virtual: an implementation cannot be deleted through IString, so its owner
    // must destroy it by its own type.
    ~IString() = default;
};

namespace common {

class CStringWrapper : public IString {
public:
    CStringWrapper() = default;
    explicit CStringWrapper(std::string s) : m_text(std::move(s)) {}
    virtual ~CStringWrapper() = default;

    // The pointer stays good only until the text is next changed or the wrapper is destroyed.
    const char* GetString() override { return m_text.c_str(); }
    void SetString(const char* text) override {
        // Null has to be tested for, because assigning a null pointer to std::string is undefined;
        // here it empties the text.
        if (text)
            m_text = text;
        else
            m_text.clear();
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace common
