/*
 * Predicts one 16 by 16 macroblock of a picture from the same area, or a displaced one, of one or
 * two reference pictures. Each operation turns the macroblock index into plane offsets and, where
 * there are vectors, turns those into a displacement and a half-sample case. The size, index and
 * window checks come before the first kernel call, so a refused macroblock leaves the destination
 * as it was.
 */
#include "movie/prediction.h"

namespace ovek::prediction {

namespace {

// Where one macroblock lies in the destination.
struct SPlace {
    int64_t lumaOrigin;    // offset of the top-left luma sample
    int64_t chromaOrigin;  // offset of the top-left chroma sample
};

// The index test precedes the division, so a picture with no macroblocks is refused before the
// modulus. With 4 columns and a width of 64, index 5 gives x = 16 and y = 16: luma offset 16 * 64
// + 16 = 1040, chroma offset 8 * 32 + 8 = 264.
bool Place(const CPicture& dst, uint32_t index, SPlace& place) {
    const uint32_t columns = dst.MacroBlockColumns();
    if (index >= dst.MacroBlockCount()) return false;
    const int64_t x = static_cast<int64_t>(index % columns) * 16, y = static_cast<int64_t>(index / columns) * 16;
    place.lumaOrigin = y * dst.width + x;
    place.chromaOrigin = (y / 2) * (dst.width / 2) + x / 2;
    return true;
}

bool SameSize(const CPicture& a, const CPicture& b) { return a.width == b.width && a.height == b.height; }

// One reference's view of a plane kind: the displacement and the half-sample case.
struct SReach {
    int64_t displacement;
    // Bit 0 is a horizontal half sample, bit 1 a vertical one, so the case runs from 0 to 3.
    int32_t kase;
};

SReach LumaReach(int32_t vx, int32_t vy, uint32_t stride) {
    const SPart x = LumaPart(vx), y = LumaPart(vy);
    // Widening before the multiplication keeps a negative row signed; with the unsigned stride
    // alone it would wrap.
    return {static_cast<int64_t>(y.full) * stride + x.full, 2 * y.half + x.half};
}

SReach ChromaReach(int32_t vx, int32_t vy, uint32_t stride) {
    const SPart x = ChromaPart(vx), y = ChromaPart(vy);
    return {static_cast<int64_t>(y.full) * stride + x.full, 2 * y.half + x.half};
}

// Every sample a side x side area at origin + displacement reads, with the extra column and row
// of its case, lies inside a plane of `size` samples.
bool Inside(int64_t origin, const SReach& r, int64_t stride, int64_t side, size_t size) {
    const int64_t first = origin + r.displacement;
    // The half-sample bits add one row or column to the reach. For side 16, stride 64 and case 3
    // the last sample is first + 16 * 64 + 16. Only plane offsets are compared, so a window may
    // run over a row's edge into the adjacent row.
    const int64_t last = first + (side - 1 + (r.kase >> 1)) * stride + side - 1 + (r.kase & 1);
    return first >= 0 && last < static_cast<int64_t>(size);
}

}  // namespace

SPart LumaPart(int32_t v) { return {v >> 1, v & 1}; }

SPart ChromaPart(int32_t v) {
    // Division rounds towards zero, unlike the shift after it: -3 becomes -1, then full -1 and
    // half 1. A shift here would give -2 and another chroma position.
    const int32_t c = v / 2;
    return {c >> 1, c & 1};
}

bool Copy(CPicture& dst, uint32_t index, const CPicture& reference, const kernel::SKernels& k) {
    SPlace p;
    if (!SameSize(dst, reference) || !Place(dst, index, p)) return false;
    const int32_t s = static_cast<int32_t>(dst.width), h = s / 2;
    // Offsets of the four 8 by 8 blocks: top left, top right, bottom left, bottom right. No window
    // check is needed, as the reference has the same size and is read at the same place.
    for (int64_t o : {p.lumaOrigin, p.lumaOrigin + 8, p.lumaOrigin + 8 * s, p.lumaOrigin + 8 * s + 8})
        k.copy(dst.luma.data() + o, reference.luma.data() + o, s);
    k.copy(dst.cb.data() + p.chromaOrigin, reference.cb.data() + p.chromaOrigin, h);
    k.copy(dst.cr.data() + p.chromaOrigin, reference.cr.data() + p.chromaOrigin, h);
    return true;
}

bool Add(CPicture& dst, uint32_t index, const CPicture& reference, int32_t vx, int32_t vy, const kernel::SKernels& k) {
    SPlace p;
    if (!SameSize(dst, reference) || !Place(dst, index, p)) return false;
    const int32_t s = static_cast<int32_t>(dst.width), h = s / 2;
    // Luma and chroma can land on different cases: a component of 2 is one full luma sample but
    // half a chroma sample.
    const SReach l = LumaReach(vx, vy, dst.width), c = ChromaReach(vx, vy, dst.width / 2);
    if (!Inside(p.lumaOrigin, l, s, 16, reference.luma.size()) || !Inside(p.chromaOrigin, c, h, 8, reference.cb.size()))
        return false;
    const kernel::AddBlockFunc luma = k.add[l.kase], chroma = k.add[c.kase];
    for (int64_t o : {p.lumaOrigin, p.lumaOrigin + 8, p.lumaOrigin + 8 * s, p.lumaOrigin + 8 * s + 8})
        luma(dst.luma.data() + o, reference.luma.data() + o + l.displacement, s);
    const int64_t co = p.chromaOrigin;
    chroma(dst.cb.data() + co, reference.cb.data() + co + c.displacement, h);
    chroma(dst.cr.data() + co, reference.cr.data() + co + c.displacement, h);
    return true;
}

bool AddBidirectional(CPicture& dst, uint32_t index, const CPicture& forward, int32_t fx, int32_t fy,
                      const CPicture& backward, int32_t bx, int32_t by, const kernel::SKernels& k) {
    SPlace p;
    if (!SameSize(dst, forward) || !SameSize(dst, backward) || !Place(dst, index, p)) return false;
    const int32_t s = static_cast<int32_t>(dst.width), h = s / 2;
    const SReach lf = LumaReach(fx, fy, dst.width), lb = LumaReach(bx, by, dst.width);
    const SReach cf = ChromaReach(fx, fy, dst.width / 2), cb = ChromaReach(bx, by, dst.width / 2);
    if (!Inside(p.lumaOrigin, lf, s, 16, forward.luma.size()) ||
        !Inside(p.lumaOrigin, lb, s, 16, backward.luma.size()) ||
        !Inside(p.chromaOrigin, cf, h, 8, forward.cb.size()) || !Inside(p.chromaOrigin, cb, h, 8, backward.cb.size()))
        return false;
    // The forward case picks the group of four and the backward case the entry in it: forward 2
    // with backward 1 is kernel 9 of 0 to 15.
    const kernel::AddBidirectionalBlockFunc luma = k.bidirectional[4 * lf.kase + lb.kase];
    const kernel::AddBidirectionalBlockFunc chroma = k.bidirectional[4 * cf.kase + cb.kase];
    for (int64_t o : {p.lumaOrigin, p.lumaOrigin + 8, p.lumaOrigin + 8 * s, p.lumaOrigin + 8 * s + 8})
        luma(dst.luma.data() + o, forward.luma.data() + o + lf.displacement, backward.luma.data() + o + lb.displacement,
             s);
    const int64_t co = p.chromaOrigin;
    chroma(dst.cb.data() + co, forward.cb.data() + co + cf.displacement, backward.cb.data() + co + cb.displacement, h);
    chroma(dst.cr.data() + co, forward.cr.data() + co + cf.displacement, backward.cr.data() + co + cb.displacement, h);
    return true;
}

}  // namespace ovek::prediction
