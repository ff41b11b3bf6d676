// Construction step lists of the parts save image from any bytes: byte 0 picks the data version,
// the rest is the step count, the records and whatever follows. A list that loads writes back as
// bytes that load again to the same list and the same bytes; its activity lines are written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "partsengine/construction/constructionprocess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace partsengine;
    if (size < 1) return 0;
    const int32_t version = 34 + data[0] % 12;  // 34..45
    fileimage::CFileImageAnalyser in(data + 1, size - 1);
    CConstructionProcessList list;
    if (!ReadConstructionList(in, version, list)) return 0;
    fileimage::CFileImageMaker first;
    WriteConstructionList(first, list);
    CConstructionProcessList again;
    fileimage::CFileImageAnalyser back(first.GetData());
    if (!ReadConstructionList(back, 45, again) || !back.IsEnd()) __builtin_trap();
    if (!again.IsEqual(list)) {
        // Only a NaN float differs from itself.
        bool nan = false;
        for (const auto& s : list.steps)
            nan |= s.textProperty.weight != s.textProperty.weight || s.textProperty.edge != s.textProperty.edge;
        if (!nan) __builtin_trap();
    }
    fileimage::CFileImageMaker second;
    WriteConstructionList(second, again);
    if (second.GetData() != first.GetData()) __builtin_trap();
    std::string text;
    for (const auto& s : list.steps) s.WriteText("*\t", text);
    return 0;
}
