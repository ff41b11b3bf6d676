// The object behind IGraph. Exposed so that tests and benchmarks can make their own
// instance and choose which vector kernels it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "cg/graph/blendkernels.h"
#include "cg/graph/graph.h"

namespace graph {

// A fixed table of rows over one block of bytes.
template <class T>
class CArray2D {
public:
    // Allocates width * height elements, value-initialised (zero for arithmetic types), then
    // records where each row starts. The block is never resized afterwards, so the stored row
    // pointers stay valid for the table's lifetime.
    CArray2D(int32_t width, int32_t height)
        : m_width(width), m_height(height), m_block(static_cast<size_t>(width) * height) {
        m_rows.reserve(static_cast<size_t>(height));
        // The multiplication is done in size_t so that a large table can't overflow int32_t. With
        // width 256, row 3 starts at element 768.
        for (int32_t i = 0; i < height; ++i) m_rows.push_back(m_block.data() + static_cast<size_t>(i) * width);
    }
    virtual ~CArray2D() = default;
    // A copied m_rows would still point into the source's m_block and dangle once the source died,
    // so copying is deleted. Declaring this also stops the compiler from generating a move
    // constructor.
    CArray2D(const CArray2D&) = delete;
    CArray2D& operator=(const CArray2D&) = delete;

    // Returns the start of a row, so table[row][column] is two plain lookups with no
    // multiplication. Neither index is checked: row must be in 0..height-1 and column in
    // 0..width-1.
    T* operator[](int32_t row) { return m_rows[static_cast<size_t>(row)]; }
    // The const form hands out const elements; CGraphImplement::Product, a const method, reads its
    // table through it.
    const T* operator[](int32_t row) const { return m_rows[static_cast<size_t>(row)]; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    int32_t m_width;
    int32_t m_height;
    // Owns the elements, row after row without padding.
    std::vector<T> m_block;
    // Points into m_block and owns nothing; one entry per row.
    std::vector<T*> m_rows;
};

// Keeps its working state in two lookup tables and two atomic SIMD settings, and no surface is
// held as a member. Surfaces arrive as raw pointers with each call. In the plain copies and blends
// one w and h serve both source and destination, while the stretch and shrink calls give each side
// its own size.
class CGraphImplement : public common::SuicideRefCounter<IGraph> {
public:
    CGraphImplement();
    ~CGraphImplement() override;

    // The product table: T[i][j] = floor(i * j / 255).
    uint8_t Product(int32_t i, int32_t j) const { return m_product[i][j]; }

    // The vector kernels at most this level (clamped to what the processor supports; the
    // default is the best it supports). SetUseSIMD(false) still means scalar throughout.
    void SetSimdLevel(SimdLevel limit);
    // The level the blends run at now: Scalar when SIMD is off.
    SimdLevel GetSimdLevel() const;
    // Relaxed order is enough to read the flag by itself, but it orders no other memory. A thread
    // that sees the new value can't conclude that other writes made before it are visible too.
    bool GetUseSIMD() const { return m_useSIMD.load(std::memory_order_relaxed); }

    // Takes effect through m_useSIMD, which is shared by the whole object: switching it affects
    // every user of this instance, not just the caller.
    void SetUseSIMD(bool on) override;
    void CopyColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                    int32_t h) override;
    void CopyAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                   int32_t h) override;
    void BlendRate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                   int32_t rate) override;
    void AddSaturate(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                     int32_t h) override;
    void BlendAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                    int32_t h) override;
    void FillColourThroughAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                                int32_t h, int32_t r, int32_t g, int32_t b) override;
    void BlendAlphaMax(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h) override;
    void Multiply(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                  int32_t h) override;
    void FillRect(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) override;
    void FillAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t a) override;
    void FillRectBlendRate(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                           int32_t rate) override;
    // The source rectangle is in floats while the destination is in whole pixels, so a stretch can
    // start and end at a fraction of a source pixel.
    void CopyStretchColour(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx,
                           float sy, float sw, float sh) override;
    // Here the source rectangle is integral, unlike CopyStretchColour's. Float arguments would
    // still compile and lose their fractions in the implicit conversion.
    void CopyShrinkAverage(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, int32_t sx,
                           int32_t sy, int32_t sw, int32_t sh) override;
    void CopyShrinkAverageAlpha(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh) override;
    void CopyMirrorXColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                           int32_t h) override;
    void CopyMirrorYColour(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                           int32_t h) override;
    void CopyMirrorXAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) override;
    void CopyMirrorYAlpha(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) override;
    void BlurX(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t radius) override;
    void BlurY(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t radius) override;
    void CopyRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                  int32_t h) override;
    void CopyAlphaRect(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h) override;
    void FillRectAlpha(ISurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b,
                       int32_t a) override;
    void CopyStretch(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx, float sy,
                     float sw, float sh) override;
    // The one stretch whose destination rectangle is in floats as well.
    void CopyStretchBilinear(ISurface* dst, float dx, float dy, float w, float h, ISurface* src, float sx, float sy,
                             float sw, float sh) override;

private:
    // Takes the parameters of BlurX and BlurY plus a flag for the direction.
    void Blur(ISurface* dst, int32_t dx, int32_t dy, ISurface* src, int32_t sx, int32_t sy, int32_t w, int32_t h,
              int32_t radius, bool horizontal);
    // Takes the parameters that CopyStretchColour and CopyStretch share, plus allBytes.
    void StretchNearest(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, float sx, float sy,
                        float sw, float sh, bool allBytes);
    // Takes the parameters that CopyShrinkAverage and CopyShrinkAverageAlpha share, plus allBytes.
    void ShrinkAverage(ISurface* dst, int32_t dx, int32_t dy, int32_t w, int32_t h, ISurface* src, int32_t sx,
                       int32_t sy, int32_t sw, int32_t sh, bool allBytes);
    kernel::BlendKernels Kernels() const;

    // Read by Product with the first factor as row and the second as column. For example,
    // T[128][128] is floor(16384 / 255) = 64.
    CArray2D<uint8_t> m_product;
    // 511 entries cover every sum of two bytes, 0 to 255 + 255 = 510, so such a sum can be an
    // index without a range check.
    uint8_t m_saturate[511];
    // Atomic separately from m_simdLimit: a reader that loads both may see a new value of one with
    // an old value of the other.
    std::atomic<bool> m_useSIMD{false};
    std::atomic<int32_t> m_simdLimit;
};

}  // namespace graph
