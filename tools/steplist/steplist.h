// Construction step lists in the stored form of the parts save image, written from a table of
// their own (not the engine's) so that the readers' version gates can be checked against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"

namespace steplist {

// Every field any command stores; each command writes only its own.
struct SStep {
    int32_t command = -1;
    int32_t x = 0, y = 0, x2 = 0, y2 = 0, w = 0, h = 0;
    int32_t srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    int32_t blur = 0, characterSpacing = 0, lineSpacing = 0;
    int32_t fontType = 0, fontSize = 16;
    int32_t fontR = 255, fontG = 255, fontB = 255;
    float weight = 0, edge = 0;
    int32_t edgeR = 0, edgeG = 0, edgeB = 0;
    std::string text, cgName;
    bool whole = false;
    int32_t radiusX = 0, radiusY = 0;
    int32_t lineWidth = 0;
    bool endRounding = false, cornerRounding = false;
    int32_t angle = 0, arcStart = 0, arcSweep = 0;
    uint8_t interpolation = 1;
    int32_t dropped = 0;  // the extra int32 of command 18 before version 44
    std::vector<int32_t> coordinates;
};

// The stored field codes of a command at a data version (empty for a command outside 0..127):
// one letter per stored value, see steplist.cpp.
std::string StoredFields(int32_t command, int32_t version);
void WriteStep(fileimage::CFileImageMaker& out, const SStep& step, int32_t version);
// Count, records, surface area x, y, w, h.
std::vector<uint8_t> WriteStepList(const std::vector<SStep>& steps, int32_t areaX, int32_t areaY, int32_t areaW,
                                   int32_t areaH, int32_t version);
// A step of the command with every stored field set to a distinct value (texts, a CG name, a
// five-value coordinate list), for round trips.
SStep SampleStep(int32_t command);

}  // namespace steplist
