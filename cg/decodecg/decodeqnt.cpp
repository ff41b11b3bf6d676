#include "cg/decodecg/decodeqnt.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cg/decodecg/cgsurface.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"

namespace decodecg {

namespace {

// The inflated parts of a decode live in one buffer per thread that is kept for the next decode
// while it is not larger than this: CGs are loaded one after another at similar sizes, and a
// fresh multi-megabyte block each time costs a page fault per page written, which on some hosts
// is slower than the whole decode.
constexpr size_t kKeptScratchBytes = size_t{16} << 20;

class CScratch {
public:
    // Room for n bytes, contents unspecified; null when the heap refuses.
    uint8_t* Get(size_t n) {
        if (n > m_size) {
            m_data.reset();
            m_size = 0;
            m_data.reset(new (std::nothrow) uint8_t[n]);
            if (!m_data) return nullptr;
            m_size = n;
        }
        return m_data.get();
    }
    // Gives a large buffer back once the decode no longer needs it.
    void Trim() {
        if (m_size > kKeptScratchBytes) {
            m_data.reset();
            m_size = 0;
        }
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
};

thread_local CScratch t_scratch;

// Trims the scratch buffer on every way out of Decode.
struct SScratchTrim {
    ~SScratchTrim() { t_scratch.Trim(); }
};

// One part inflated into `out`, exactly its padded size. Every byte is written by a successful
// inflate, so the buffer is not cleared first.
bool InflatePart(IDecompressor* inflater, const unsigned char* part, int32_t partSize, uint8_t* out,
                 size_t unpackedSize) {
    if (unpackedSize > UINT32_MAX) return false;
    return inflater->Decompress(out, static_cast<uint32_t>(unpackedSize), part, static_cast<uint32_t>(partSize));
}

// Undoing the prediction. It runs straight into the surface over width x height samples only:
// the padding column and row are never a predictor, so they are not reconstructed at all.
// Surface bytes per pixel are R, G, B, A; the colour layers are blue, green, red.
//
// Each sample depends on its left neighbour, a chain that bounds the speed of one row, so rows
// are done in pairs: the lower row's sample at x needs only the upper row's sample at x, which
// was just computed, so the two chains run side by side. The pair is also how the colour layers
// store the rows: row y's sample x at [2x], row y + 1's at [2x + 1].
struct SPlanes {
    const uint8_t* b = nullptr;  // colour layers at the pair's first sample
    const uint8_t* g = nullptr;
    const uint8_t* r = nullptr;
    const uint8_t* a0 = nullptr;  // alpha rows
    const uint8_t* a1 = nullptr;
};

inline void Store(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned a) {
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
    p[3] = static_cast<uint8_t>(a);
}

// v = predictor - s (mod 256); Avg is the floor of the mean.
inline unsigned Undo(unsigned predictor, uint8_t s) { return (predictor - s) & 0xFF; }
inline unsigned Avg(unsigned left, unsigned up) { return (left + up) >> 1; }

// Samples x0 .. width - 1 of rows d0 and d1 (d1 null for a last single row); `up` is the row
// above d0, null for row 0. Left neighbours before x0 are read back from the surface.
template <bool kColour, bool kAlpha, bool kTop, bool kPair>
void UndoRowsScalar(uint8_t* d0, uint8_t* d1, const uint8_t* up, const SPlanes& s, int32_t x0, int32_t width) {
    unsigned b0 = 255, g0 = 255, r0 = 255, a0 = 255;
    unsigned b1 = 255, g1 = 255, r1 = 255, a1 = 255;
    if (x0 == 0) {
        if constexpr (kColour) {
            b0 = kTop ? s.b[0] : Undo(up[2], s.b[0]);
            g0 = kTop ? s.g[0] : Undo(up[1], s.g[0]);
            r0 = kTop ? s.r[0] : Undo(up[0], s.r[0]);
        }
        if constexpr (kAlpha) a0 = kTop ? s.a0[0] : Undo(up[3], s.a0[0]);
        Store(d0, r0, g0, b0, a0);
        if constexpr (kPair) {
            if constexpr (kColour) {
                b1 = Undo(b0, s.b[1]);
                g1 = Undo(g0, s.g[1]);
                r1 = Undo(r0, s.r[1]);
            }
            if constexpr (kAlpha) a1 = Undo(a0, s.a1[0]);
            Store(d1, r1, g1, b1, a1);
        }
        x0 = 1;
    } else {
        const uint8_t* l0 = d0 + 4 * (x0 - 1);
        r0 = l0[0], g0 = l0[1], b0 = l0[2], a0 = l0[3];
        if constexpr (kPair) {
            const uint8_t* l1 = d1 + 4 * (x0 - 1);
            r1 = l1[0], g1 = l1[1], b1 = l1[2], a1 = l1[3];
        }
    }
    for (int32_t x = x0; x < width; ++x) {
        const size_t i = 2 * static_cast<size_t>(x);
        if constexpr (kColour) {
            b0 = kTop ? Undo(b0, s.b[i]) : Undo(Avg(b0, up[4 * x + 2]), s.b[i]);
            g0 = kTop ? Undo(g0, s.g[i]) : Undo(Avg(g0, up[4 * x + 1]), s.g[i]);
            r0 = kTop ? Undo(r0, s.r[i]) : Undo(Avg(r0, up[4 * x + 0]), s.r[i]);
        }
        if constexpr (kAlpha) a0 = kTop ? Undo(a0, s.a0[x]) : Undo(Avg(a0, up[4 * x + 3]), s.a0[x]);
        Store(d0 + 4 * x, r0, g0, b0, a0);
        if constexpr (kPair) {
            if constexpr (kColour) {
                b1 = Undo(Avg(b1, b0), s.b[i + 1]);
                g1 = Undo(Avg(g1, g0), s.g[i + 1]);
                r1 = Undo(Avg(r1, r0), s.r[i + 1]);
            }
            if constexpr (kAlpha) a1 = Undo(Avg(a1, a0), s.a1[x]);
            Store(d1 + 4 * x, r1, g1, b1, a1);
        }
    }
}

#if defined(__SSE2__)
// The same for a row pair with the four channels of a pixel side by side in 16-bit lanes: the
// upper row's pixel in the low 64 bits of one register, the lower row's in the high 64 bits of
// another, four pixels per round. A channel the file does not have is computed on zeros and
// forced to 255 when stored. Returns the first x it did not do (the rest is scalar).
template <bool kColour, bool kAlpha, bool kTop>
int32_t UndoPairSSE2(uint8_t* d0, uint8_t* d1, const uint8_t* up, const SPlanes& s, int32_t width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low8 = _mm_set1_epi16(0x00FF);
    const __m128i fill =
        _mm_set1_epi32(static_cast<int32_t>((kColour ? 0u : 0x00FFFFFFu) | (kAlpha ? 0u : 0xFF000000u)));
    // Pixel 0 of both rows is scalar; the chains start from it.
    __m128i v0 =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(uint32_t{d0[0]} | uint32_t{d0[1]} << 8 |
                                                                 uint32_t{d0[2]} << 16 | uint32_t{d0[3]} << 24)),
                          zero);
    __m128i v1 = _mm_slli_si128(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(uint32_t{d1[0]} | uint32_t{d1[1]} << 8 |
                                                                 uint32_t{d1[2]} << 16 | uint32_t{d1[3]} << 24)),
                          zero),
        8);
    int32_t x = 1;
    for (; x + 4 <= width; x += 4) {
        // Stored values of pixels x .. x + 3 of both rows, as R, G, B, A bytes:
        // p01 = row 0 x, row 1 x, row 0 x+1, row 1 x+1; p23 the same for x+2, x+3.
        __m128i bv = zero, gv = zero, rv = zero, av = zero;
        if constexpr (kColour) {
            bv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.b + 2 * x));
            gv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.g + 2 * x));
            rv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.r + 2 * x));
        }
        if constexpr (kAlpha) {
            uint32_t a0, a1;
            std::memcpy(&a0, s.a0 + x, 4);
            std::memcpy(&a1, s.a1 + x, 4);
            av = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(a0)),
                                   _mm_cvtsi32_si128(static_cast<int32_t>(a1)));
        }
        const __m128i rg = _mm_unpacklo_epi8(rv, gv);
        const __m128i ba = _mm_unpacklo_epi8(bv, av);
        const __m128i p01 = _mm_unpacklo_epi16(rg, ba);
        const __m128i p23 = _mm_unpackhi_epi16(rg, ba);
        const __m128i sx[4] = {_mm_unpacklo_epi8(p01, zero), _mm_unpackhi_epi8(p01, zero), _mm_unpacklo_epi8(p23, zero),
                               _mm_unpackhi_epi8(p23, zero)};
        __m128i u01 = zero, u23 = zero;
        if constexpr (!kTop) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + 4 * x));
            u01 = _mm_unpacklo_epi8(u, zero);
            u23 = _mm_unpackhi_epi8(u, zero);
        }
        const __m128i ux[4] = {u01, _mm_srli_si128(u01, 8), u23, _mm_srli_si128(u23, 8)};
        __m128i out0[4], out1[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i predictor0 = kTop ? v0 : _mm_srli_epi16(_mm_add_epi16(v0, ux[k]), 1);
            v0 = _mm_and_si128(_mm_sub_epi16(predictor0, sx[k]), low8);
            const __m128i above = _mm_unpacklo_epi64(v0, v0);
            v1 = _mm_and_si128(_mm_sub_epi16(_mm_srli_epi16(_mm_add_epi16(v1, above), 1), sx[k]), low8);
            out0[k] = v0;
            out1[k] = v1;
        }
        const __m128i row0 =
            _mm_packus_epi16(_mm_unpacklo_epi64(out0[0], out0[1]), _mm_unpacklo_epi64(out0[2], out0[3]));
        const __m128i row1 =
            _mm_packus_epi16(_mm_unpackhi_epi64(out1[0], out1[1]), _mm_unpackhi_epi64(out1[2], out1[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + 4 * x), _mm_or_si128(row0, fill));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + 4 * x), _mm_or_si128(row1, fill));
    }
    return x;
}
#endif

template <bool kColour, bool kAlpha, bool kTop>
void UndoPair(uint8_t* d0, uint8_t* d1, const uint8_t* up, const SPlanes& s, int32_t width) {
    UndoRowsScalar<kColour, kAlpha, kTop, true>(d0, d1, up, s, 0, 1);
#if defined(__SSE2__)
    const int32_t x = UndoPairSSE2<kColour, kAlpha, kTop>(d0, d1, up, s, width);
#else
    const int32_t x = 1;
#endif
    UndoRowsScalar<kColour, kAlpha, kTop, true>(d0, d1, up, s, x, width);
}

template <bool kColour, bool kAlpha>
void Reconstruct(ISurface* surface, int32_t width, int32_t height, const uint8_t* colour, const uint8_t* alpha,
                 size_t paddedWidth, size_t paddedHeight) {
    const size_t layer = paddedWidth * paddedHeight;
    const uint8_t* up = nullptr;
    for (int32_t y = 0; y < height; y += 2) {
        const size_t at = static_cast<size_t>(y) * paddedWidth;  // (y / 2) * 2W
        SPlanes s;
        if constexpr (kColour) {
            s.b = colour + at;
            s.g = colour + layer + at;
            s.r = colour + 2 * layer + at;
        }
        if constexpr (kAlpha) {
            s.a0 = alpha + static_cast<size_t>(y) * paddedWidth;
            s.a1 = s.a0 + paddedWidth;
        }
        uint8_t* d0 = surface->GetPixelAddress(0, y);
        if (y + 1 < height) {
            uint8_t* d1 = surface->GetPixelAddress(0, y + 1);
            if (up)
                UndoPair<kColour, kAlpha, false>(d0, d1, up, s, width);
            else
                UndoPair<kColour, kAlpha, true>(d0, d1, nullptr, s, width);
            up = d1;
        } else if (up) {
            UndoRowsScalar<kColour, kAlpha, false, false>(d0, nullptr, up, s, 0, width);
        } else {
            UndoRowsScalar<kColour, kAlpha, true, false>(d0, nullptr, nullptr, s, 0, width);
        }
    }
}

}  // namespace

bool ParseQNTHeader(const unsigned char* data, int32_t size, SQNTHeader& out) {
    out = SQNTHeader{};
    if (!data || size < 4) return false;
    fileimage::CFileImageAnalyser in(data, static_cast<size_t>(size));
    // The magic was tested by detection.
    in.Skip(4);
    SQNTHeader h;
    if (!in.ReadInt32(h.version)) return false;
    if (h.version == 0) {
        h.headerSize = kQNTHeaderSizeV0;
    } else if (h.version == 1 || h.version == 2) {
        if (!in.ReadInt32(h.headerSize)) return false;
        // The parts would overlap the fields.
        if (h.headerSize < kQNTHeaderFieldsEnd) return false;
    } else {
        return false;
    }
    if (in.GetRemaining() < 32) return false;
    int32_t reserved = 0;
    in.ReadInt32(h.x);
    in.ReadInt32(h.y);
    in.ReadInt32(h.width);
    in.ReadInt32(h.height);
    in.ReadInt32(h.bitsPerPixel);
    in.ReadInt32(reserved);
    in.ReadInt32(h.colourSize);
    in.ReadInt32(h.alphaSize);
    if (h.width < 1 || h.height < 1 || h.colourSize < 0 || h.alphaSize < 0) return false;
    out = h;
    return true;
}

ICGSurface* CDecodeQNT::Decode(const unsigned char* data, int32_t size, ISurfaceFactory* factory) {
    m_colourPart = m_alphaPart = nullptr;
    if (!factory || !ParseQNTHeader(data, size, m_header)) return nullptr;
    const SQNTHeader& h = m_header;
    // Both parts must lie inside the data (the header size and the part sizes come from the file).
    const int64_t end = int64_t{h.headerSize} + h.colourSize + h.alphaSize;
    if (end > size) return nullptr;
    if (!h.HasColour() && !h.HasAlpha()) return nullptr;
    if (h.HasColour() && h.bitsPerPixel != 24) return nullptr;
    if (!IsDecodableSize(h.width, h.height)) return nullptr;
    if (h.HasColour()) m_colourPart = data + h.headerSize;
    if (h.HasAlpha()) m_alphaPart = data + h.headerSize + h.colourSize;

    const size_t paddedWidth = static_cast<size_t>(h.width) + (h.width & 1);
    const size_t paddedHeight = static_cast<size_t>(h.height) + (h.height & 1);
    const size_t samples = paddedWidth * paddedHeight;

    common::CInterfacePtr<IDecompressor> inflater = wembly::CreateZlibDecompressor();
    if (inflater.IsNull()) return nullptr;
    // Nothing is allocated for parts that could not possibly unpack to their padded size.
    if (m_colourPart && !IsPlausibleInflatedSize(h.colourSize, static_cast<int64_t>(samples * 3))) return nullptr;
    if (m_alphaPart && !IsPlausibleInflatedSize(h.alphaSize, static_cast<int64_t>(samples))) return nullptr;
    SScratchTrim trim;
    uint8_t* scratch = t_scratch.Get(samples * ((m_colourPart ? 3 : 0) + (m_alphaPart ? 1 : 0)));
    if (!scratch) return nullptr;
    uint8_t* colour = m_colourPart ? scratch : nullptr;
    uint8_t* alpha = m_alphaPart ? scratch + (m_colourPart ? samples * 3 : 0) : nullptr;
    if (colour && !InflatePart(inflater.Get(), m_colourPart, h.colourSize, colour, samples * 3)) return nullptr;
    if (alpha && !InflatePart(inflater.Get(), m_alphaPart, h.alphaSize, alpha, samples)) return nullptr;

    ISurface* surface = nullptr;
    if (!m_colourPart)
        surface = factory->CreateAlphaSurface(h.width, h.height);
    else if (m_alphaPart)
        surface = factory->CreateSurface(h.width, h.height, 32);
    else
        surface = factory->CreateColourSurface(h.width, h.height, 32);
    if (!surface) return nullptr;
    if (surface->GetWidth() != h.width || surface->GetHeight() != h.height || surface->GetBitsPerPixel() != 32) {
        surface->Release();
        return nullptr;
    }

    if (colour && alpha)
        Reconstruct<true, true>(surface, h.width, h.height, colour, alpha, paddedWidth, paddedHeight);
    else if (colour)
        Reconstruct<true, false>(surface, h.width, h.height, colour, nullptr, paddedWidth, paddedHeight);
    else
        Reconstruct<false, true>(surface, h.width, h.height, nullptr, alpha, paddedWidth, paddedHeight);

    auto* result = new CCGSurface();
    result->AttachSurface(surface);
    result->SetOffset(h.x, h.y);
    return result;
}

bool CDecodeQNT::GetSize(const unsigned char* data, int32_t size, int32_t* width, int32_t* height) {
    if (!ParseQNTHeader(data, size, m_header)) return false;
    if (width) *width = m_header.width;
    if (height) *height = m_header.height;
    return true;
}

ICGDecoder* CreateDecodeQNT() { return new CDecodeQNT(); }

}  // namespace decodecg
