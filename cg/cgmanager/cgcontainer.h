// The three container forms of the CG archive and the pure steps that read and compose them.
//
// A container is a sequence of chunks: a 4-byte tag, a little-endian int32 size (at least 1) and
// that many payload bytes, in a fixed order. Payload integers are little-endian int32. A stored
// name is an int32 length (at least 1) and that many bytes rotated as fileimage's rotated strings.
//
//   DCF (difference):  "dcf " version 1, width, height, depth, base name
//                      "dfdl" inflated size, zlib stream -> mask length m, m mask bytes
//                      "dcgd" an image file of the whole canvas
//   PCF (cropped):     "pcf " version 1, width, height, depth, name
//                      "ptdl" left, top, right, bottom margins
//                      "pcgd" an image file of the picture inside the margins
//   CCR (cut):         "ccr " version 1 (more bytes ignored)
//                      "cuti" x, y, width, height, depth, scale x %, scale y %, base name
//
// Every reader here takes bytes from outside: each length is checked against what is there
// before it is used, and nothing is allocated from a size that has not been bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/cgmanager/cginfo.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"

namespace cgmanager {

inline constexpr char kTagDCF[] = "dcf ";
inline constexpr char kTagDCFMask[] = "dfdl";
inline constexpr char kTagDCFImage[] = "dcgd";
inline constexpr char kTagPCF[] = "pcf ";
inline constexpr char kTagPCFMargins[] = "ptdl";
inline constexpr char kTagPCFImage[] = "pcgd";
inline constexpr char kTagCCR[] = "ccr ";
inline constexpr char kTagCCRCut[] = "cuti";

inline constexpr int32_t kContainerVersion = 1;
// Blocks of a difference mask are this many pixels square.
inline constexpr int32_t kDCFBlockSize = 16;
// The inflated mask of the largest decodable surface (2^25 pixels, 2^17 blocks) and its length
// field.
inline constexpr int32_t kMaxDCFMaskInflated = 4 + (1 << 17);

// By the first four bytes: kCGKindDCF, kCGKindPCF, kCGKindCCR, or kCGKindPlain for anything
// else (also fewer than four bytes).
int32_t DetectContainer(const uint8_t* data, int64_t size);

struct SDCFFile {
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    std::string baseName;
    std::vector<uint8_t> mask;
    // Inside the parsed bytes.
    const uint8_t* image = nullptr;
    int32_t imageSize = 0;
};

struct SPCFFile {
    int32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    std::string name;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    const uint8_t* image = nullptr;
    int32_t imageSize = 0;
};

struct SCCRCut {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t scaleX = 100;
    int32_t scaleY = 100;
    std::string baseName;
};

// Whole containers, every chunk checked (tags, sizes, version 1, names, value ranges). False on
// the first fault, named in `why` when given (""dfdl" chunk is missing or damaged"); out is
// then unspecified.
bool ParseDCF(const uint8_t* data, int64_t size, SDCFFile& out, std::string* why = nullptr);
bool ParsePCF(const uint8_t* data, int64_t size, SPCFFile& out, std::string* why = nullptr);
bool ParseCCR(const uint8_t* data, int64_t size, SCCRCut& out, std::string* why = nullptr);

// The size a container shows, from its first bytes (200 are enough). The outputs are written
// only on success. A cut CG reports its cut scaled by its percentages.
bool ReadDCFSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height);
bool ReadPCFSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height);
bool ReadCCRSize(const uint8_t* data, int64_t size, int32_t* width, int32_t* height);

// The information of a container from its first bytes (1024 are enough); empty on failure.
common::CInterfacePtr<ICGInfo> ReadDCFInfo(const uint8_t* data, int64_t size);
common::CInterfacePtr<ICGInfo> ReadPCFInfo(const uint8_t* data, int64_t size);
common::CInterfacePtr<ICGInfo> ReadCCRInfo(const uint8_t* data, int64_t size);

// Composition of a difference CG: checks that `result` (the decoded difference image) is at
// least one block square, has the base information's size and the base surface's kind, and that
// the mask has one byte per whole block; then copies, in every block whose mask byte is not 0,
// the base pixels over the result (shifted by the base's margins when the base is cropped, and
// never reading outside the base surface). False, result untouched, when a check fails; `why`
// then says which, with the sizes and kinds it compared.
bool MergeDCF(ISurface* result, ISurface* base, ICGInfo* baseInfo, const std::vector<uint8_t>& mask,
              std::string* why = nullptr);

// The rectangle a cut CG copies from its base: source position, destination position, size.
// width or height 0 when nothing is copied.
struct SCopyRect {
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// A cropped base holds only its picture: the cut is shifted by its margins and clipped to it.
// Any base is clipped to its surface (baseWidth x baseHeight) so the copy stays inside both.
SCopyRect PlanCCRCopy(const SCCRCut& cut, ICGInfo* baseInfo, int32_t baseWidth, int32_t baseHeight);

}  // namespace cgmanager
