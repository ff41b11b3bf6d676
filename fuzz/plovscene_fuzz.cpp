// Scene state images over hostile bytes, read as a 3-D layer part's load reads them: into a fresh
// scene. A damaged image is refused without reading past the end or sizing a list beyond the
// bytes left; one that reads writes an image that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "plovengine/resource/reporterror.h"
#include "plovengine/scene/scene.h"

namespace {

std::vector<uint8_t> Save(const plovengine::CScene& scene) {
    fileimage::CFileImageMaker out;
    scene.SaveState(out);
    return out.GetData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> first;
    {
        plovengine::CScene scene(nullptr, {}, nullptr, nullptr, nullptr);
        fileimage::CFileImageAnalyser in(data, size);
        if (!scene.LoadState(in)) {
            plovengine::TakeReportedErrors();
            return 0;
        }
        first = Save(scene);
    }
    plovengine::CScene again(nullptr, {}, nullptr, nullptr, nullptr);
    fileimage::CFileImageAnalyser in(first);
    if (!again.LoadState(in) || Save(again) != first) std::abort();
    plovengine::TakeReportedErrors();
    return 0;
}
