// The encoder: generated colour bars as I, P and B pictures. Motion search, prediction and
// reconstruction go through the decoder's own picture decoder and prediction, so the references
// the encoder predicts from are exactly the pictures a player decodes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "movie/header.h"
#include "movie/kernels.h"
#include "movie/macroblock.h"
#include "movie/picture.h"
#include "movie/picturedecoder.h"
#include "movie/prediction.h"
#include "tools/common/toolfile.h"
#include "tools/ovekpack/ovekpack.h"

namespace ovekpack {

namespace {

// Sets the reason and returns false, so a caller can report and leave in one statement: return
// Fail(error, ...).
bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}

// ---- the source -------------------------------------------------------------------------------------

const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// Rounds to nearest before clamping, so 254.5 gives 255 and -3.2 gives 0. The bounds are long
// because std::clamp needs them to have the type lround returns.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

// Limited-range BT.601.
void ToYCbCr(double r, double g, double b, double& y, double& cb, double& cr) {
    // The luma weights sum to 219, so white (255, 255, 255) gives 16 + 219 = 235 and black gives
    // 16. Each chroma row sums to 0, which keeps greys at 128.
    y = 16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0;
    cb = 128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0;
    cr = 128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0;
}

// Finds the bar that covers column x once the bars have moved right by motion samples per picture.
// With width 640, motion 4 and picture 10, column 0 maps to -40, wraps to 600 and falls in bar 600
// * 8 / 640 = 7.
int32_t BarAt(const SEncodeOptions& o, int32_t x, int32_t number) {
    // C++ keeps the sign of the dividend in a remainder, so the width is added and the modulo
    // taken again. Without that a negative position would index before the start of kBars.
    const int64_t shifted =
        ((static_cast<int64_t>(x) - static_cast<int64_t>(o.motion) * number) % o.width + o.width) % o.width;
    return static_cast<int32_t>(shifted * 8 / o.width);
}

// Deterministic noise in -amplitude .. amplitude.
int32_t Grain(uint32_t x, uint32_t y, uint32_t number, uint32_t plane, int32_t amplitude) {
    // Also keeps the modulus below from being built from a negative amplitude.
    if (amplitude <= 0) return 0;
    // Unsigned arithmetic wraps by definition, so the same position, picture and plane give the
    // same noise in each run. The raw source file and the encoded movie therefore start from
    // identical pictures when their options match.
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ number * 0xC2B2AE3Du ^ plane * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // Amplitude 2 takes the hash modulo 5, giving 0 .. 4, and shifts it to -2 .. 2.
    return static_cast<int32_t>(h % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

}  // namespace

// A bar number outside 0 .. 7 takes the colour of the nearest end bar.
void BarColour(int32_t bar, uint8_t rgb[3]) { std::memcpy(rgb, kBars[std::clamp(bar, 0, 7)], 3); }

// The inverse of BarAt for a bar's middle column: with width 640, motion 4 and picture 10, bar 0
// gives 0 + 40 + 40 = 80, which BarAt maps back to bar 0. The single modulo relies on bar, motion
// and number not being negative.
int32_t BarCentre(const SEncodeOptions& o, int32_t bar, int32_t number) {
    const int64_t centre =
        static_cast<int64_t>(bar) * o.width / 8 + o.width / 16 + static_cast<int64_t>(o.motion) * number;
    return static_cast<int32_t>(centre % o.width);
}

// Milliseconds, worked out from the picture number rather than by adding up a rounded step, so the
// truncation does not accumulate: at 30 fps pictures 1, 2 and 3 fall at 33, 66 and 100.
uint32_t PictureTime(const SEncodeOptions& o, int32_t number) {
    return static_cast<uint32_t>(static_cast<int64_t>(number) * 1000 / std::max(o.fps, 1));
}

// Builds one picture as a full-size luma plane and two chroma planes of half the size in both
// directions. The result depends on the options and the number alone, so pictures can be made in
// any order.
SSource MakeSource(const SEncodeOptions& o, int32_t number) {
    SSource s;
    s.width = o.width;
    s.height = o.height;
    // Rounded up, so an odd last column or row still gets a chroma sample: width 17 gives 9 chroma
    // columns.
    const int32_t cw = (o.width + 1) / 2, ch = (o.height + 1) / 2;
    s.y.resize(static_cast<size_t>(o.width) * o.height);
    s.cb.resize(static_cast<size_t>(cw) * ch);
    s.cr.resize(s.cb.size());
    // The bars differ only from column to column, so one row is converted here and the per-sample
    // loop adds just the grain.
    std::vector<uint8_t> rowY(static_cast<size_t>(o.width));
    for (int32_t x = 0; x < o.width; ++x) {
        const uint8_t* c = kBars[BarAt(o, x, number)];
        double y, cb, cr;
        ToYCbCr(c[0], c[1], c[2], y, cb, cr);
        rowY[static_cast<size_t>(x)] = Clamp8(y);
    }
    for (int32_t y = 0; y < o.height; ++y)
        for (int32_t x = 0; x < o.width; ++x)
            s.y[static_cast<size_t>(y) * o.width + x] =
                Clamp8(rowY[static_cast<size_t>(x)] + Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                            static_cast<uint32_t>(number), 0, o.grain));
    for (int32_t x = 0; x < cw; ++x) {
        // The average colour of the two columns the sample covers.
        double r = 0, g = 0, b = 0;
        // Counts the columns averaged. It is 1 for the last sample of an odd width (width 17, x =
        // 8 covers column 16 alone) and otherwise 2, so the division below has no zero divisor.
        int32_t n = 0;
        for (int32_t lx = 2 * x; lx < std::min(2 * x + 2, o.width); ++lx, ++n) {
            const uint8_t* c = kBars[BarAt(o, lx, number)];
            r += c[0];
            g += c[1];
            b += c[2];
        }
        double yy, cb, cr;
        ToYCbCr(r / n, g / n, b / n, yy, cb, cr);
        for (int32_t y = 0; y < ch; ++y) {
            const size_t i = static_cast<size_t>(y) * cw + x;
            // Chroma noise has half the luma amplitude, rounded down: a grain of 1 leaves chroma
            // without noise. Planes 1 and 2 give Cb and Cr different patterns.
            const int32_t half = o.grain / 2;
            s.cb[i] = Clamp8(
                cb + Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(number), 1, half));
            s.cr[i] = Clamp8(
                cr + Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(number), 2, half));
        }
    }
    return s;
}

// Writes the uncompressed pictures one after another in display order, each as its Y, Cb and Cr
// planes with no header or padding between them.
bool WriteRawSource(const SEncodeOptions& o, const std::string& path, std::string* why) {
    toolfile::CWriter out(path);
    bool ok = true;
    for (int32_t n = 0; n < o.pictures && ok; ++n) {
        const SSource s = MakeSource(o, n);
        ok = out.Write(s.y.data(), s.y.size()) && out.Write(s.cb.data(), s.cb.size()) &&
             out.Write(s.cr.data(), s.cr.size());
    }
    // The result comes from Finish alone; ok does no more than end the loop after a failed write.
    return out.Finish(why);
}

namespace {

// ---- transform and quantisation --------------------------------------------------------------------

// c[u][x] = C(u) / 2 cos((2x + 1) u pi / 16): F(u, v) = sum over y, x of c[u][y] c[v][x] f(y, x), the
// coefficients a DC-only inverse turns into samples of F(0, 0) / 8.
struct SCosines {
    double c[8][8];
    SCosines() {
        const double pi = std::acos(-1.0);
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                c[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * pi / 16.0);
    }
};
const SCosines kCos;

// Works in two passes, rows into t and then columns into out, which takes 1024 multiplications in
// place of 4096. In out, u is the vertical frequency and v the horizontal one. A flat block of 100
// gives out[0] = 800 and zeros elsewhere, up to rounding.
void ForwardDCT(const int32_t* f, double* out) {
    double t[64];
    for (int y = 0; y < 8; ++y)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += kCos.c[v][x] * f[y * 8 + x];
            t[y * 8 + v] = s;
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += kCos.c[u][y] * t[y * 8 + v];
            out[u * 8 + v] = s;
        }
}

// The position of each natural index in the coefficient sequence.
struct SScan {
    int32_t position[64];
    SScan() {
        for (int p = 0; p < 64; ++p) position[ovek::kZigzag[p]] = p;
    }
};

// Levels in scan order to run/level pairs; `from` is the first position coded (1 for intra).
std::vector<SCoefficient> RunLevels(const int32_t* levels, int32_t from) {
    // A pair holds the number of zeros skipped and the level after them. With from = 1, level 5 at
    // position 1 and -2 at position 4 become (0, 5) and (2, -2). Zeros after the last level
    // produce no pair. The levels array itself is in natural order; kZigzag supplies the scan.
    std::vector<SCoefficient> out;
    int32_t last = from - 1;
    for (int32_t p = from; p < 64; ++p) {
        const int32_t l = levels[ovek::kZigzag[p]];
        if (l == 0) continue;
        out.push_back({p - last - 1, l, false});
        last = p;
    }
    return out;
}

// An intra block: the DC predictor value (its mean, 0 .. 255) and the AC pairs.
int32_t QuantiseIntra(const int32_t* samples, int32_t scale, const uint8_t* matrix, std::vector<SCoefficient>& ac) {
    double f[64];
    ForwardDCT(samples, f);
    int32_t levels[64] = {};
    for (int n = 1; n < 64; ++n) {
        // AC levels are rounded to nearest. A coefficient of 100 with scale 4 and matrix entry 16
        // gives 800 / 64 = 12.5, so level 13.
        const double l = 8.0 * f[n] / (std::max(scale, 1) * std::max<int>(matrix[n], 1));
        levels[n] = static_cast<int32_t>(std::clamp(std::lround(l), -255l, 255l));
    }
    ac = RunLevels(levels, 1);
    // The DC term is divided by a fixed 8, whatever the scale, which makes it the block's mean. It
    // is returned apart from the pairs because the caller codes it as a difference.
    return static_cast<int32_t>(std::clamp(std::lround(f[0] / 8.0), 0l, 255l));
}

// A residual block; false when every level is 0.
bool QuantiseInter(const int32_t* residual, int32_t scale, const uint8_t* matrix, std::vector<SCoefficient>& pairs) {
    // An exact prediction is common with clean bars, so the transform is skipped for it. The pairs
    // argument is left untouched in that case.
    bool any = false;
    for (int i = 0; i < 64; ++i) any |= residual[i] != 0;
    if (!any) return false;
    double f[64];
    ForwardDCT(residual, f);
    int32_t levels[64] = {};
    for (int n = 0; n < 64; ++n) {
        // The magnitude is truncated rather than rounded, which drops small residuals and lets
        // more blocks vanish. With scale 4 and matrix entry 16, a coefficient of 7 gives r = 1.75
        // and level 0, and one of 15 gives r = 3.75 and level 1. The sign is put back afterwards,
        // so both signs are treated alike.
        const double r = 16.0 * std::fabs(f[n]) / (std::max(scale, 1) * std::max<int>(matrix[n], 1));
        const auto l = static_cast<int32_t>(std::min(r / 2.0, 255.0));
        levels[n] = f[n] < 0 ? -l : l;
        any = true;
    }
    pairs = RunLevels(levels, 0);
    // A residual that is not zero can still quantise to nothing, and the block is then left out of
    // the pattern.
    return !pairs.empty();
}

// ---- the encoder ------------------------------------------------------------------------------------

struct SVector {
    // In half samples: x = 3 is a shift of one and a half samples.
    int32_t x = 0, y = 0;
    bool operator==(const SVector& o) const { return x == o.x && y == o.y; }
};

// Codes pictures one at a time and decodes each straight away, so prediction starts from decoded
// pictures, quantisation loss included, and errors do not build up between encoder and player. The
// references live on from call to call, so pictures must arrive in coding order: a B picture comes
// after both references around it.
class CEncoder {
public:
    // The options and the header are kept by reference, and the decoder gets a pointer to the same
    // header, so both must outlive the encoder.
    CEncoder(const SEncodeOptions& o, const ovek::SOvekHeader& header)
        : m_o(o), m_header(header), m_kernels(ovek::kernel::KernelsFor(graph::SimdLevel::Scalar)) {
        m_decoder.SetHeader(&m_header);
        m_decoder.Reset();
        for (auto& p : m_pool) p.Prepare(header.width, header.height);
        m_scratch.Prepare(header.width, header.height);
        // Sizes are rounded up to whole macroblocks: a height of 100 gives 7 rows and a coded
        // height of 112. Sample positions in this class use the coded size, not the source size.
        m_columns = (header.width + 15) / 16;
        m_rows = (header.height + 15) / 16;
        m_width = static_cast<int32_t>(m_columns * 16);
        m_height = static_cast<int32_t>(m_rows * 16);
    }

    // Codes one source picture as the given type and decodes it as a player would.
    bool Code(const SSource& source, char type, uint32_t time, std::vector<uint8_t>& data, std::string& error) {
        SetSource(source);
        SPicture p;
        p.type = type;
        p.time = time;
        p.forwardRange = p.backwardRange = kRange;
        if (type == 'P') {
            // The decoder moves the newer reference to the older place first.
            m_forward = m_decoder.Newer();
            m_backward = nullptr;
        } else if (type == 'B') {
            // Both references are already decoded at this point, so the older one precedes the B
            // picture in display order and the newer one follows it.
            m_forward = m_decoder.Older();
            m_backward = m_decoder.Newer();
        }
        if ((type == 'P' && !m_forward) || (type == 'B' && (!m_forward || !m_backward)))
            return Fail(error, "a predicted picture without its references");
        // Cleared for each picture, so a search does not start from the previous picture's
        // vectors.
        m_chosen.assign(static_cast<size_t>(m_columns * m_rows), SVector());
        CodeMacroBlocks(p);
        if (!WritePicture(p, data, error)) return false;
        ovek::CPicture* dst = FreePicture();
        int32_t stamp = 0;
        // Stays false for a type other than I, P or B, which is then reported as a refusal. The
        // decoded time stamp is not used.
        bool ok = false;
        if (type == 'I') ok = m_decoder.DecodeIPicture(*dst, stamp, data.data(), static_cast<uint32_t>(data.size()));
        if (type == 'P') ok = m_decoder.DecodePPicture(*dst, stamp, data.data(), static_cast<uint32_t>(data.size()));
        if (type == 'B') ok = m_decoder.DecodeBPicture(*dst, stamp, data.data(), static_cast<uint32_t>(data.size()));
        if (!ok) return Fail(error, std::string("the decoder refused an encoded ") + type + " picture");
        return true;
    }

private:
    static constexpr int32_t kRange = 2;  // vectors of -64 .. 63 half samples

    ovek::CPicture* FreePicture() {
        // Takes the first picture whose reference flag is clear and leaves flagged ones as they
        // are. Returns null when all four are flagged.
        for (auto& p : m_pool)
            if (!p.reference.load()) {
                p.Prepare(m_header.width, m_header.height);
                return &p;
            }
        return nullptr;
    }

    // The source, padded to whole macroblocks by repeating its last column and row.
    void SetSource(const SSource& s) {
        // The planes have the coded size. For a source height of 100, rows 100 .. 111 repeat row
        // 99; this adds no artificial edge that would cost bits to code.
        m_y.assign(static_cast<size_t>(m_width) * m_height, 0);
        m_cb.assign(static_cast<size_t>(m_width / 2) * (m_height / 2), 0);
        m_cr.assign(m_cb.size(), 0);
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x)
                m_y[static_cast<size_t>(y) * m_width + x] =
                    s.y[static_cast<size_t>(std::min(y, s.height - 1)) * s.width + std::min(x, s.width - 1)];
        const int32_t cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
        for (int32_t y = 0; y < m_height / 2; ++y)
            for (int32_t x = 0; x < m_width / 2; ++x) {
                const size_t from = static_cast<size_t>(std::min(y, ch - 1)) * cw + std::min(x, cw - 1);
                m_cb[static_cast<size_t>(y) * (m_width / 2) + x] = s.cb[from];
                m_cr[static_cast<size_t>(y) * (m_width / 2) + x] = s.cr[from];
            }
    }

    // The source samples of block b (0-3 luma quarters, 4 Cb, 5 Cr) of macroblock m.
    void SourceBlock(uint32_t m, int32_t b, int32_t* out) const {
        // Macroblocks are numbered row by row, so the remainder gives the column and the quotient
        // the row. For luma, bit 0 of b selects the right half and bit 1 the lower half.
        const int32_t mx = static_cast<int32_t>(m % m_columns) * 16, my = static_cast<int32_t>(m / m_columns) * 16;
        if (b < 4) {
            const int32_t x = mx + (b & 1) * 8, y = my + (b >> 1) * 8;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) out[r * 8 + c] = m_y[static_cast<size_t>(y + r) * m_width + x + c];
        } else {
            const std::vector<uint8_t>& plane = b == 4 ? m_cb : m_cr;
            const int32_t x = mx / 2, y = my / 2, stride = m_width / 2;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) out[r * 8 + c] = plane[static_cast<size_t>(y + r) * stride + x + c];
        }
    }

    // The same block of the scratch picture (a prediction).
    void ScratchBlock(uint32_t m, int32_t b, int32_t* out) const {
        // The result means something only after Predict has run for the same macroblock, since the
        // scratch picture keeps whatever was tried last.
        const int32_t mx = static_cast<int32_t>(m % m_columns) * 16, my = static_cast<int32_t>(m / m_columns) * 16;
        if (b < 4) {
            const int32_t x = mx + (b & 1) * 8, y = my + (b >> 1) * 8;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    out[r * 8 + c] = m_scratch.luma[static_cast<size_t>(y + r) * m_width + x + c];
        } else {
            const std::vector<int16_t>& plane = b == 4 ? m_scratch.cb : m_scratch.cr;
            const int32_t x = mx / 2, y = my / 2, stride = m_width / 2;
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) out[r * 8 + c] = plane[static_cast<size_t>(y + r) * stride + x + c];
        }
    }

    // The prediction of a mode into the scratch picture: 0 forward, 1 backward, 2 both.
    bool Predict(uint32_t m, int32_t mode, SVector f, SVector b) {
        // The macroblock is zeroed first so that the scratch holds the prediction alone, without a
        // trace of a mode tried before. The result of the prediction call is passed on, and
        // callers that are only trying a mode drop it on false.
        static const ovek::Block kZero[6] = {};
        m_scratch.StoreMacroBlock(m, kZero);
        if (mode == 0) return ovek::prediction::Add(m_scratch, m, *m_forward, f.x, f.y, m_kernels);
        if (mode == 1) return ovek::prediction::Add(m_scratch, m, *m_backward, b.x, b.y, m_kernels);
        return ovek::prediction::AddBidirectional(m_scratch, m, *m_forward, f.x, f.y, *m_backward, b.x, b.y, m_kernels);
    }

    // A vector whose windows (with their half-sample extras) stay inside the picture, so no
    // prediction reads across an edge.
    bool Allowed(uint32_t m, SVector v) const {
        const int32_t mx = static_cast<int32_t>(m % m_columns) * 16, my = static_cast<int32_t>(m / m_columns) * 16;
        if (v.x < -(16 << kRange) || v.x > (16 << kRange) - 1 || v.y < -(16 << kRange) || v.y > (16 << kRange) - 1)
            return false;
        // The half flag adds one sample to the window because interpolation reads the next column
        // or row. In a picture 112 wide, the macroblock at 96 with full = 0 and half = 1 would
        // need column 112 and is refused.
        const ovek::prediction::SPart lx = ovek::prediction::LumaPart(v.x), ly = ovek::prediction::LumaPart(v.y);
        if (mx + lx.full < 0 || mx + lx.full + 15 + lx.half >= m_width) return false;
        if (my + ly.full < 0 || my + ly.full + 15 + ly.half >= m_height) return false;
        // Chroma is tested separately because its vector is split by ChromaPart, with whole and
        // half parts of its own.
        const ovek::prediction::SPart cx = ovek::prediction::ChromaPart(v.x), cy = ovek::prediction::ChromaPart(v.y);
        if (mx / 2 + cx.full < 0 || mx / 2 + cx.full + 7 + cx.half >= m_width / 2) return false;
        if (my / 2 + cy.full < 0 || my / 2 + cy.full + 7 + cy.half >= m_height / 2) return false;
        return true;
    }

    // Luma SAD of the source macroblock against a reference at a half-sample vector; stops past
    // `limit`.
    int64_t Sad(uint32_t m, const ovek::CPicture& ref, SVector v, int64_t limit) const {
        // Has no bounds checks of its own: the vector must have passed Allowed for this
        // macroblock.
        const int32_t mx = static_cast<int32_t>(m % m_columns) * 16, my = static_cast<int32_t>(m / m_columns) * 16;
        const ovek::prediction::SPart lx = ovek::prediction::LumaPart(v.x), ly = ovek::prediction::LumaPart(v.y);
        const int32_t s = m_width;
        int64_t sad = 0;
        // One loop per case, so the per-sample work has no test of the half-sample flags.
        auto rows = [&](auto predict) {
            for (int32_t r = 0; r < 16; ++r) {
                const uint8_t* src = m_y.data() + static_cast<size_t>(my + r) * s + mx;
                const int16_t* p = ref.luma.data() + static_cast<size_t>(my + r + ly.full) * s + mx + lx.full;
                for (int32_t c = 0; c < 16; ++c) sad += std::abs(src[c] - predict(p + c));
                // Tested once per row. A value above the limit may therefore be a partial sum,
                // good for rejecting a vector but not as its cost.
                if (sad > limit) return;
            }
        };
        // The averages round halves up: samples 10 and 11 give 11, and 10, 10, 11, 11 give 44 / 4
        // = 11.
        if (!lx.half && !ly.half)
            rows([](const int16_t* p) { return static_cast<int32_t>(p[0]); });
        else if (lx.half && !ly.half)
            rows([](const int16_t* p) { return (p[0] + p[1] + 1) / 2; });
        else if (!lx.half)
            rows([s](const int16_t* p) { return (p[0] + p[s] + 1) / 2; });
        else
            rows([s](const int16_t* p) { return (p[0] + p[1] + p[s] + p[s + 1] + 2) / 4; });
        return sad;
    }

    // The best vector against one reference: candidates, a coarse grid, full-sample steps, then
    // half samples.
    SVector Search(uint32_t m, const ovek::CPicture& ref, int64_t& best) {
        SVector bestV;
        best = std::numeric_limits<int64_t>::max();
        // The best sum so far is the limit for the next trial, so a sum cut short cannot win. Ties
        // keep the earlier vector, which favours the zero vector as it is tried first.
        auto tryV = [&](SVector v) {
            if (!Allowed(m, v)) return;
            const int64_t sad = Sad(m, ref, v, best);
            if (sad < best) {
                best = sad;
                bestV = v;
            }
        };
        tryV({0, 0});
        if (best == 0) return bestV;
        // The left and upper neighbours are already decided, since macroblocks are coded in row
        // order. In a B picture these may be vectors of the other direction, or zero after a skip;
        // as mere candidates they do no harm.
        if (m % m_columns > 0) tryV(m_chosen[m - 1]);
        if (m >= m_columns) tryV(m_chosen[m - m_columns]);
        const int32_t range = m_o.search;
        // A grid of 8 whole samples, doubled into half-sample units. Range 16 tries 5 x 5 vectors,
        // range 0 only the zero vector, and range 5 tries -5 and 3 on each axis.
        for (int32_t dy = -range; dy <= range; dy += 8)
            for (int32_t dx = -range; dx <= range; dx += 8) tryV({2 * dx, 2 * dy});
        for (int32_t step : {4, 2, 1}) {
            bool moved = true;
            // Moves towards the best of the four neighbours at the current distance until none
            // improves. Each repeat needs a strictly smaller sum, so the loop ends.
            while (moved && best > 0) {
                moved = false;
                const SVector centre = bestV;
                for (const SVector d : {SVector{1, 0}, SVector{-1, 0}, SVector{0, 1}, SVector{0, -1}}) {
                    const SVector v{centre.x + 2 * step * d.x, centre.y + 2 * step * d.y};
                    if (std::abs(v.x / 2) > range || std::abs(v.y / 2) > range) continue;
                    const int64_t before = best;
                    tryV(v);
                    moved |= best < before;
                }
            }
        }
        // Fixed before the half-sample trials, which change bestV: all eight must lie around the
        // same centre. They skip the range test, so the result can pass the search range by half a
        // sample.
        const SVector full = bestV;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (dx || dy) tryV({full.x + dx, full.y + dy});
        return bestV;
    }

    // Luma cost of coding the macroblock as intra: deviation from its mean.
    int64_t IntraCost(uint32_t m) const {
        // Uses a mean for each luma quarter, as intra coding does with its DC terms. A flat
        // quarter costs 0. The sum is in the same unit as Sad, so the two can be compared.
        int32_t b[64];
        int64_t cost = 0;
        for (int32_t q = 0; q < 4; ++q) {
            SourceBlock(m, q, b);
            int32_t sum = 0;
            for (int32_t v : b) sum += v;
            const int32_t mean = sum / 64;
            for (int32_t v : b) cost += std::abs(v - mean);
        }
        return cost;
    }

    // Intra blocks with the DC predictors.
    void IntraBlocks(uint32_t m, int32_t scale, SMacroBlock& mb) {
        mb.blocks.resize(6);
        int32_t samples[64];
        for (int32_t b = 0; b < 6; ++b) {
            SourceBlock(m, b, samples);
            const int32_t dc =
                QuantiseIntra(samples, scale, m_header.intraMatrix, mb.blocks[static_cast<size_t>(b)].coefficients);
            // The four luma blocks share predictor 0, Cb uses 1 and Cr uses 2. Starting from 128,
            // luma means 180, 180, 170, 170 are coded as 52, 0, -10, 0. The blocks must run in
            // this order, since each one's value is the next one's predictor.
            int32_t& predictor = m_dc[b < 4 ? 0 : b - 3];
            mb.blocks[static_cast<size_t>(b)].dc = dc - predictor;
            predictor = dc;
        }
    }

    // Residual blocks against the scratch prediction: the pattern, the blocks in pattern order.
    int32_t InterBlocks(uint32_t m, int32_t scale, std::vector<SBlock>& blocks) {
        int32_t pattern = 0;
        blocks.clear();
        int32_t src[64], pred[64], residual[64];
        for (int32_t b = 0; b < 6; ++b) {
            SourceBlock(m, b, src);
            ScratchBlock(m, b, pred);
            for (int i = 0; i < 64; ++i) residual[i] = src[i] - pred[i];
            SBlock block;
            if (QuantiseInter(residual, scale, m_header.nonIntraMatrix, block.coefficients)) {
                // Block 0 is bit 5 and block 5 is bit 0. If just the first luma block and Cr have
                // levels, the pattern is 32 + 1 = 33 and blocks holds two entries.
                pattern |= 1 << (5 - b);
                blocks.push_back(std::move(block));
            }
        }
        return pattern;
    }

    // The delta that takes a stored component to v.
    static int32_t Delta(int32_t v, int32_t& stored) {
        // Differences wrap modulo 128, which keeps them in the codable range. From -60 to 60 the
        // difference is 120, sent as -8; -60 - 8 = -68 wraps back to 60.
        int32_t d = v - stored;
        const int32_t span = 32 << kRange;
        if (d > span / 2) d -= span;
        if (d < -span / 2) d += span;
        stored = v;
        return d;
    }

    // Decides the coding of each macroblock in row order and keeps the DC and vector predictors in
    // step with what a decoder will hold. A branch that changes how a macroblock is coded must
    // also update or reset these predictors, or later differences decode wrongly.
    void CodeMacroBlocks(SPicture& p) {
        const uint32_t count = m_columns * m_rows;
        const int32_t scale = std::clamp(m_o.scale, 1, 31);
        m_dc[0] = m_dc[1] = m_dc[2] = 128;
        // The vector predictors as the decoder keeps them.
        int32_t fwd[2] = {0, 0}, bwd[2] = {0, 0};
        // The macroblock a skip run is counted on; none before the first.
        size_t owner = SIZE_MAX;
        // The prediction a B skip repeats: -1 when the owner is intra.
        int32_t lastMode = -1;
        // The vectors of the last coded macroblock, valid while lastMode is not -1.
        SVector lastF, lastB;
        for (uint32_t m = 0; m < count; ++m) {
            SMacroBlock mb;
            const bool first = m == 0;
            if (p.type == 'I') {
                // 1 marks intra, and 16 marks a macroblock that carries the scale. The scale is
                // the same for the whole picture, so the bit is set on the first macroblock alone.
                mb.kind = first ? 17 : 1;
                mb.scale = scale;
                IntraBlocks(m, scale, mb);
                p.macroBlocks.push_back(std::move(mb));
                continue;
            }
            // A B skip repeats the owner's prediction over a zero residual; never up to the last
            // macroblock, where a run would be predicted with zero vectors instead.
            if (p.type == 'B' && owner != SIZE_MAX && lastMode >= 0 && m + 1 < count &&
                Predict(m, lastMode, lastF, lastB)) {
                std::vector<SBlock> none;
                // Zero means the residual vanishes after quantisation, not that the prediction is
                // exact. The scratch holds the owner's prediction here, and a skip saves both
                // searches.
                if (InterBlocks(m, scale, none) == 0) {
                    ++p.macroBlocks[owner].skip;
                    m_dc[0] = m_dc[1] = m_dc[2] = 128;
                    continue;
                }
            }
            // The backward cost stays at the maximum in a P picture, so forward wins there. On a
            // tie in a B picture forward wins too.
            int64_t fcost = 0, bcost = std::numeric_limits<int64_t>::max();
            const SVector f = Search(m, *m_forward, fcost);
            SVector b;
            if (p.type == 'B') b = Search(m, *m_backward, bcost);
            int32_t mode = fcost <= bcost ? 0 : 1;
            int64_t cost = std::min(fcost, bcost);
            // The two vectors were found separately, so their average has to be built and
            // measured. It is chosen only when strictly better than the best single direction.
            if (p.type == 'B' && Predict(m, 2, f, b)) {
                int32_t src[64], pred[64];
                int64_t both = 0;
                for (int32_t q = 0; q < 4; ++q) {
                    SourceBlock(m, q, src);
                    ScratchBlock(m, q, pred);
                    for (int i = 0; i < 64; ++i) both += std::abs(src[i] - pred[i]);
                }
                if (both < cost) {
                    mode = 2;
                    cost = both;
                }
            }
            m_chosen[m] = mode == 1 ? b : f;
            // The margin of 512 is 2 per luma sample and favours prediction: with an intra cost of
            // 1000, the predicted cost must exceed 1512 before intra is taken.
            if (cost > IntraCost(m) + 512) {
                mb.kind = first ? 17 : 1;
                mb.scale = scale;
                IntraBlocks(m, scale, mb);
                fwd[0] = fwd[1] = bwd[0] = bwd[1] = 0;
                lastMode = -1;
                p.macroBlocks.push_back(std::move(mb));
                owner = p.macroBlocks.size() - 1;
                continue;
            }
            // The scratch may still hold the two-way trial or a rejected skip, so the chosen mode
            // is predicted again before its residual is taken.
            Predict(m, mode, f, b);
            mb.pattern = InterBlocks(m, scale, mb.blocks);
            m_dc[0] = m_dc[1] = m_dc[2] = 128;
            if (p.type == 'P') {
                const bool zero = f == SVector();
                if (zero && mb.pattern == 0 && owner != SIZE_MAX) {
                    // A copy of the reference; the run resets the vector predictors.
                    ++p.macroBlocks[owner].skip;
                    fwd[0] = fwd[1] = 0;
                    continue;
                }
                // Kind 2 has a residual and no vector, so the zero vector is implied and the
                // predictors return to 0.
                if (zero && mb.pattern != 0) {
                    mb.kind = 2;
                    fwd[0] = fwd[1] = 0;
                } else {
                    // Also taken by a first macroblock with a zero vector and no residual: there
                    // is no owner to count a skip on, so it is coded as kind 8 with zero
                    // differences.
                    mb.kind = mb.pattern ? 10 : 8;
                    mb.forward[0] = Delta(f.x, fwd[0]);
                    mb.forward[1] = Delta(f.y, fwd[1]);
                }
            } else {
                // The bits are 8 for forward, 4 for backward and 2 for a residual: a two-way
                // macroblock with levels is 14. A direction that is not used keeps its predictor
                // unchanged.
                mb.kind = (mode != 1 ? 8 : 0) | (mode != 0 ? 4 : 0) | (mb.pattern ? 2 : 0);
                if (mode != 1) {
                    mb.forward[0] = Delta(f.x, fwd[0]);
                    mb.forward[1] = Delta(f.y, fwd[1]);
                }
                if (mode != 0) {
                    mb.backward[0] = Delta(b.x, bwd[0]);
                    mb.backward[1] = Delta(b.y, bwd[1]);
                }
            }
            if (first) {
                mb.kind |= 16;
                mb.scale = scale;
            }
            lastMode = mode;
            lastF = f;
            lastB = b;
            p.macroBlocks.push_back(std::move(mb));
            // An index rather than a pointer, because the vector may move its elements as it
            // grows.
            owner = p.macroBlocks.size() - 1;
        }
    }

    const SEncodeOptions& m_o;
    const ovek::SOvekHeader& m_header;
    const ovek::kernel::SKernels& m_kernels;
    ovek::CPictureDecoder m_decoder;
    std::array<ovek::CPicture, 4> m_pool;
    // Holds predictions under trial, not a decoded picture.
    ovek::CPicture m_scratch;
    // Set at the start of Code from the decoder's references; the encoder does not own them
    // through these pointers.
    ovek::CPicture* m_forward = nullptr;
    ovek::CPicture* m_backward = nullptr;
    uint32_t m_columns = 0, m_rows = 0;
    int32_t m_width = 0, m_height = 0;
    std::vector<uint8_t> m_y, m_cb, m_cr;
    std::vector<SVector> m_chosen;
    int32_t m_dc[3] = {128, 128, 128};
};

}  // namespace

// Checks the options, then codes the pictures in coding order into movie.chunks. The movie is
// reset once the checks pass, so a later failure leaves it with the chunks coded so far.
bool Encode(const SEncodeOptions& o, const std::vector<uint8_t>& sound, SMovieFile& movie, std::string& error) {
    if (o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096)
        return Fail(error, "the picture size is 16 .. 4096 on each side");
    if (o.pictures < 1 || o.fps < 1 || o.gop < 1 || o.bPictures < 0 || o.scale < 1 || o.scale > 31 || o.search < 0 ||
        o.search > 16 || o.grain < 0 || o.motion < 0)
        return Fail(error, "pictures, fps, gop and scale are positive, scale at most 31, search 0 .. 16");
    movie = SMovieFile();
    movie.version = o.version;
    movie.width = static_cast<uint32_t>(o.width);
    movie.height = static_cast<uint32_t>(o.height);
    // The time at which a picture after the last would start: 300 pictures at 30 fps give 10000
    // ms.
    movie.length = PictureTime(o, o.pictures);
    movie.sound = sound;
    ovek::SOvekHeader header;
    header.version = o.version;
    header.width = movie.width;
    header.height = movie.height;
    // The encoder quantises with the matrices stored in the movie, so the two must stay equal.
    std::memcpy(header.intraMatrix, movie.intraMatrix, 64);
    std::memcpy(header.nonIntraMatrix, movie.nonIntraMatrix, 64);
    header.length = movie.length;
    CEncoder encoder(o, header);

    // References every bPictures + 1 pictures, at each I picture and at the last picture; each
    // reference is coded before the B pictures that lie between it and the reference before.
    auto isReference = [&](int32_t k) { return k % (o.bPictures + 1) == 0 || k % o.gop == 0 || k == o.pictures - 1; };
    // With 12 pictures, bPictures 2 and gop 12, the references are 0, 3, 6, 9 and 11, and the
    // coding order is 0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 11, 10.
    auto code = [&](int32_t k, char type) {
        SChunk chunk;
        chunk.tag = std::string(1, type) + "PIC";
        if (!encoder.Code(MakeSource(o, k), type, PictureTime(o, k), chunk.data, error)) return false;
        // Must come before the push: the chunk count at this moment is the index the new chunk
        // will get.
        if (type == 'I') movie.index.push_back({PictureTime(o, k), static_cast<int32_t>(movie.chunks.size()), 0});
        movie.chunks.push_back(std::move(chunk));
        return true;
    };
    int32_t previous = -1;
    for (int32_t k = 0; k < o.pictures; ++k) {
        if (!isReference(k)) continue;
        if (!code(k, k % o.gop == 0 ? 'I' : 'P')) return false;
        for (int32_t b = previous + 1; b < k && previous >= 0; ++b)
            if (!code(b, 'B')) return false;
        previous = k;
    }
    return true;
}

}  // namespace ovekpack
