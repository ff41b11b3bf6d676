#include "movie/picturedecoder.h"

#include <algorithm>

#include "movie/prediction.h"

namespace ovek {

void CPictureDecoder::SetHeader(const SOvekHeader* header) {
    m_header = header;
    m_macroBlock.SetHeader(header);
}

void CPictureDecoder::Reset() {
    // Rounds up to whole macroblocks. Without a header the counts are 0, and Fits refuses every
    // picture.
    m_columns = m_header ? (m_header->width + 15) / 16 : 0;
    m_rows = m_header ? (m_header->height + 15) / 16 : 0;
    m_count = m_columns * m_rows;
    DropReferences();
}

void CPictureDecoder::DropReferences() {
    // The older reference needs no ready mark here; it got one when it stopped being the newer.
    if (m_older) m_older->reference.store(false);
    // The newest reference waited for the B pictures after it in decoding order; none will come
    // now, so it is shown as it is (a player holding it would otherwise stay on the one before).
    if (m_newer) {
        m_newer->reference.store(false);
        m_newer->displayReady.store(true);
    }
    m_older = m_newer = nullptr;
}

// The target must not be a reference, or decoding would overwrite samples still being predicted
// from. Checking the plane sizes keeps every macroblock index below m_count inside the planes.
bool CPictureDecoder::Fits(const CPicture& dst) const {
    return m_header && dst.width / 16 == m_columns && dst.height / 16 == m_rows && &dst != m_older && &dst != m_newer &&
           dst.luma.size() == static_cast<size_t>(dst.width) * dst.height && dst.cb.size() == dst.luma.size() / 4 &&
           dst.cr.size() == dst.luma.size() / 4;
}

bool CPictureDecoder::DecodeIPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size) {
    if (!Fits(dst)) return false;
    // The macroblock decoder takes its inverse DCT from these kernels, so they must be set before
    // the first macroblock.
    m_kernels = &kernel::Kernels();
    m_macroBlock.SetKernels(m_kernels);
    CBitReader bits(data, size);
    timeStamp = static_cast<int32_t>(bits.ReadAlignedU32());
    m_macroBlock.Reset();
    for (uint32_t m = 0; m < m_count; ++m) {
        // Data that ends early fails the picture where it ends: zeros past it would decode as
        // macroblocks, every one of a large picture from a chunk of a few bytes.
        if (!m_macroBlock.DecodeIMacroBlock(bits) || bits.Overrun()) return false;
        dst.StoreMacroBlock(m, m_macroBlock.blocks);
    }
    if (m_older) m_older->reference.store(false);
    m_older = m_newer;
    if (m_older) m_older->displayReady.store(true);
    m_newer = &dst;
    dst.reference.store(true);
    return true;
}

bool CPictureDecoder::DecodePPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size) {
    if (!m_newer || !Fits(dst)) return false;
    m_kernels = &kernel::Kernels();
    m_macroBlock.SetKernels(m_kernels);
    // The newer reference becomes this picture's forward reference. Until this picture succeeds
    // there is no newer one, so a failed P picture is never predicted from.
    if (m_older) m_older->reference.store(false);
    m_older = m_newer;
    m_newer = nullptr;
    m_older->displayReady.store(true);
    CPicture& forward = *m_older;

    CBitReader bits(data, size);
    timeStamp = static_cast<int32_t>(bits.ReadAlignedU32());
    const int32_t scale = bits.Read(1) ? 2 : 1;
    const auto shift = static_cast<int32_t>(bits.Read(3));
    // A B picture has its backward scale and shift in these four bits, so in both types the
    // macroblocks start after the same eight bits.
    bits.Skip(4);
    m_macroBlock.Reset();
    for (uint32_t m = 0; m < m_count;) {
        if (!m_macroBlock.DecodePMacroBlock(bits, shift) || bits.Overrun()) return false;
        // The residual goes in first because Add sums the prediction onto what is stored. Intra
        // macroblocks are complete at this point.
        dst.StoreMacroBlock(m, m_macroBlock.blocks);
        if (!(m_macroBlock.kind & kKindIntra) && !prediction::Add(dst, m, forward, m_macroBlock.forward[0] * scale,
                                                                  m_macroBlock.forward[1] * scale, *m_kernels))
            return false;
        // Cuts the run to the macroblocks left: at m = 90 of 100, a run of 35 becomes 9, and m
        // then ends at exactly 100.
        const uint32_t skip = std::min<uint32_t>(static_cast<uint32_t>(m_macroBlock.skipRun), m_count - 1 - m);
        if (skip > 0) {
            m_macroBlock.ResetDCPredictors();
            m_macroBlock.ResetVectors();
            for (uint32_t j = 1; j <= skip; ++j) prediction::Copy(dst, m + j, forward, *m_kernels);
        }
        m += skip + 1;
    }
    m_newer = &dst;
    dst.reference.store(true);
    return true;
}

// Also serves skipped macroblocks: the caller clears the blocks and calls again with the same
// kind, which repeats the prediction with no residual.
bool CPictureDecoder::ReconstructBMacroBlock(CPicture& dst, uint32_t m) {
    dst.StoreMacroBlock(m, m_macroBlock.blocks);
    const int32_t kind = m_macroBlock.kind;
    if (kind & kKindIntra) return true;
    const int32_t fx = m_macroBlock.forward[0] * m_forwardScale, fy = m_macroBlock.forward[1] * m_forwardScale;
    const int32_t bx = m_macroBlock.backward[0] * m_backwardScale, by = m_macroBlock.backward[1] * m_backwardScale;
    // Both bits must be tested before either alone, or a macroblock with two references would be
    // predicted from one.
    if ((kind & kKindForward) && (kind & kKindBackward))
        return prediction::AddBidirectional(dst, m, *m_older, fx, fy, *m_newer, bx, by, *m_kernels);
    if (kind & kKindBackward) return prediction::Add(dst, m, *m_newer, bx, by, *m_kernels);
    return prediction::Add(dst, m, *m_older, fx, fy, *m_kernels);
}

bool CPictureDecoder::DecodeBPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size) {
    if (!m_newer || !m_older || !Fits(dst)) return false;
    m_kernels = &kernel::Kernels();
    m_macroBlock.SetKernels(m_kernels);
    CBitReader bits(data, size);
    timeStamp = static_cast<int32_t>(bits.ReadAlignedU32());
    m_forwardScale = bits.Read(1) ? 2 : 1;
    const auto forwardShift = static_cast<int32_t>(bits.Read(3));
    m_backwardScale = bits.Read(1) ? 2 : 1;
    const auto backwardShift = static_cast<int32_t>(bits.Read(3));
    m_macroBlock.Reset();
    for (uint32_t m = 0; m < m_count;) {
        if (!m_macroBlock.DecodeBMacroBlock(bits, forwardShift, backwardShift) || bits.Overrun()) return false;
        // Runs before the skip handling, which clears the blocks and may reset the vectors this
        // macroblock still needs.
        if (!ReconstructBMacroBlock(dst, m)) return false;
        const auto run = static_cast<uint32_t>(m_macroBlock.skipRun);
        if (run > 0) {
            m_macroBlock.ResetDCPredictors();
            // Skipped macroblocks have no residual, and the current one's must not be added to
            // them.
            m_macroBlock.ClearBlocks();
            // A run reaching the last macroblock is predicted with zero vectors.
            if (static_cast<uint64_t>(m) + run + 1 >= m_count) m_macroBlock.ResetVectors();
            // With 100 macroblocks, m = 97 and a run of 2 reach the end exactly, so the vectors
            // were reset above; a run of 1 stops short and keeps them.
            const uint32_t skip = std::min(run, m_count - 1 - m);
            for (uint32_t j = 1; j <= skip; ++j)
                if (!ReconstructBMacroBlock(dst, m + j)) return false;
            m += skip + 1;
        } else {
            m += 1;
        }
    }
    // No other picture is predicted from a B picture, so it can be shown at once. Both references
    // stay as they are.
    dst.displayReady.store(true);
    return true;
}

}  // namespace ovek
