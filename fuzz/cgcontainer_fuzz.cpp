// DCF, PCF and CCR containers from hostile bytes: every parser, size and information reader runs
// over the input; what a parser accepts must point inside the input, and the steps that use a
// parsed container (a difference merge, a cut's copy rectangle) stay inside their surfaces.
#include <cstddef>
#include <cstdint>

#include "cg/cgmanager/cgcontainer.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "fuzz/cgfuzz.h"

namespace {

using cgfuzz::Check;
using cgfuzz::Factory;

// Parsed image bytes lie inside the input.
void CheckInside(const uint8_t* data, size_t size, const uint8_t* image, int32_t imageSize) {
    Check(imageSize >= 0);
    Check(image >= data && image + imageSize <= data + size);
}

// A small surface of the given size, or null when the size is out of the fuzzer's range.
common::CInterfacePtr<ISurface> Surface(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0 || w > 512 || h > 512) return {};
    return common::CInterfacePtr<ISurface>(Factory()->CreateSurface(w, h, 32));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const auto n = static_cast<int64_t>(size);
    const int32_t kind = cgmanager::DetectContainer(data, n);
    int32_t w = -1, h = -1;
    cgmanager::ReadDCFSize(data, n, &w, &h);
    cgmanager::ReadPCFSize(data, n, &w, &h);
    cgmanager::ReadCCRSize(data, n, &w, &h);
    common::CInterfacePtr<ICGInfo> dcfInfo = cgmanager::ReadDCFInfo(data, n);
    common::CInterfacePtr<ICGInfo> pcfInfo = cgmanager::ReadPCFInfo(data, n);
    common::CInterfacePtr<ICGInfo> ccrInfo = cgmanager::ReadCCRInfo(data, n);

    cgmanager::SDCFFile dcf;
    if (cgmanager::ParseDCF(data, n, dcf)) {
        Check(kind == cgmanager::kCGKindDCF);
        CheckInside(data, size, dcf.image, dcf.imageSize);
        // Merge a difference image of the header's size over a base of the same size.
        common::CInterfacePtr<ISurface> result = Surface(dcf.width, dcf.height);
        common::CInterfacePtr<ISurface> base = Surface(dcf.width, dcf.height);
        if (!result.IsNull() && !base.IsNull() && !dcfInfo.IsNull())
            cgmanager::MergeDCF(result.Get(), base.Get(), dcfInfo.Get(), dcf.mask);
    }
    cgmanager::SPCFFile pcf;
    if (cgmanager::ParsePCF(data, n, pcf)) {
        Check(kind == cgmanager::kCGKindPCF);
        CheckInside(data, size, pcf.image, pcf.imageSize);
    }
    cgmanager::SCCRCut cut;
    if (cgmanager::ParseCCR(data, n, cut)) {
        Check(kind == cgmanager::kCGKindCCR);
        // The copy stays inside a base of any size, cropped or not.
        for (int32_t baseSize : {1, 64, 300}) {
            const cgmanager::SCopyRect r = cgmanager::PlanCCRCopy(cut, pcfInfo.Get(), baseSize, baseSize);
            if (r.width <= 0 || r.height <= 0) continue;
            Check(r.sx >= 0 && r.sy >= 0 && r.sx + r.width <= baseSize && r.sy + r.height <= baseSize);
        }
    }
    return 0;
}
