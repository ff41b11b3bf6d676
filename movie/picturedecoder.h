// The picture layer of OVEK pictures: one picture chunk's data into a picture buffer, with the
// two reference pictures that P and B pictures are predicted from.
#pragma once

#include <cstdint>

#include "movie/header.h"
#include "movie/kernels.h"
#include "movie/macroblock.h"
#include "movie/picture.h"

namespace ovek {

class CPictureDecoder {
public:
    CPictureDecoder() = default;
    virtual ~CPictureDecoder() = default;
    CPictureDecoder(const CPictureDecoder&) = delete;
    CPictureDecoder& operator=(const CPictureDecoder&) = delete;

    void SetHeader(const SOvekHeader* header);
    // Macroblock counts from the header; both references dropped.
    void Reset();
    // Each reference loses its flag and is forgotten.
    void DropReferences();

    // The destination must be sized for the movie and must not be one of the references. False
    // when the picture fails: a P or B picture without its references (nothing read, the buffer
    // untouched), or a block or prediction that fails (decoding stops at that macroblock, what was
    // stored stays, and the picture's last step, its reference or display-ready flag, is not
    // made). A skip run past the last macroblock stops at the last one.
    bool DecodeIPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size);
    bool DecodePPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size);
    bool DecodeBPicture(CPicture& dst, int32_t& timeStamp, const uint8_t* data, uint32_t size);

    CPicture* Older() const { return m_older; }
    CPicture* Newer() const { return m_newer; }
    uint32_t MacroBlockCount() const { return m_count; }

private:
    bool Fits(const CPicture& dst) const;
    bool ReconstructBMacroBlock(CPicture& dst, uint32_t m);

    const SOvekHeader* m_header = nullptr;
    uint32_t m_columns = 0;
    uint32_t m_rows = 0;
    uint32_t m_count = 0;
    CPicture* m_older = nullptr;
    CPicture* m_newer = nullptr;
    CMacroBlockDecoder m_macroBlock;
    const kernel::SKernels* m_kernels = nullptr;
    // Vector multipliers of the B picture being decoded: 2 with the full-sample flag, else 1.
    int32_t m_forwardScale = 1;
    int32_t m_backwardScale = 1;
};

}  // namespace ovek
