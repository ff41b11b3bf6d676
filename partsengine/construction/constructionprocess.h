// One recorded drawing step of a construction sprite, and a list of them. A record is a plain
// value: copied into the worker's jobs and cache, compared field by field to find a cached
// picture, written into the parts save image, dumped into activity text and read from EX trees.
// One record serves every command; each command reads only its own fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"

namespace partsengine {

// Commands 0..29 draw without the shape rasteriser (except 10 and 18); 10, 18 and 30..127 are the
// twenty shapes in five writing modes. Any other command is a step that does nothing.
enum ConstructionCommand : int32_t {
    kStepNone = -1,
    kStepCreateSurface = 0,
    kStepCreatePixelOnlySurface = 1,
    kStepCreateCGSurface = 2,
    kStepFill = 3,
    kStepBlendFill = 4,
    kStepFillAlphaOnly = 5,
    kStepFillWithAlpha = 6,
    kStepDrawText = 7,
    kStepDrawTextCopy = 8,
    kStepDrawGradient = 9,
    kStepDrawRect = 10,
    kStepBlendCGPart = 11,
    kStepCopyCGPart = 12,
    kStepBlendCGPartScaled = 13,
    kStepCopyCGPartScaled = 14,
    kStepGrayscaleFilter = 15,
    kStepAddFilter = 16,
    kStepMultiplyFilter = 17,
    kStepDrawLine = 18,
    kStepAlphaBlendCGPart = 19,
    kStepAlphaBlendCGPartScaled = 20,
    kStepAlphaPaintCGPart = 21,
    kStepAlphaPaintCGPartScaled = 22,
    kStepDrawTextAlphaBlend = 23,
    kStepDrawTextAlphaPaint = 24,
    kStepDrawAlphaMapGradient = 25,
    kStepDrawAlphaMapGradient2 = 26,
    kStepHorizontalBlur = 27,
    kStepVerticalBlur = 28,
    kStepBlendCG = 29,
    kStepDrawLineWithAlpha = 30,
    kStepLastCommand = 127,
};

// The twenty shapes and five writing modes of commands 10, 18 and 30..127.
enum StepShape : int32_t {
    kShapeLine,
    kShapePolyline,
    kShapeRect,
    kShapePolygon,
    kShapeCircle,
    kShapeCircleInRect,
    kShapeEllipse,
    kShapeEllipseInRect,
    kShapeArc,
    kShapeArcInRect,
    kShapeSector,
    kShapeSectorInRect,
    kShapeFillRect,
    kShapeFillPolygon,
    kShapeFillCircle,
    kShapeFillCircleInRect,
    kShapeFillEllipse,
    kShapeFillEllipseInRect,
    kShapeFillSector,
    kShapeFillSectorInRect,
    kShapeCount,
};
enum StepMode : int32_t { kStepPixel, kStepPixelAlpha, kStepAlphaOnly, kStepBlend, kStepAlphaBlend, kStepModeCount };

// The command of a shape in a mode, and back; false for a command that is no shape step.
int32_t ShapeCommand(int32_t shape, int32_t mode);
bool ShapeOfCommand(int32_t command, int32_t& shape, int32_t& mode);

class CConstructionProcess {
public:
    CConstructionProcess() = default;
    CConstructionProcess(const CConstructionProcess&) = default;
    CConstructionProcess& operator=(const CConstructionProcess&) = default;
    virtual ~CConstructionProcess() = default;

    void CopyConstruct(const CConstructionProcess& other) { *this = other; }
    // Every field; floats compared as numbers, strings and the coordinate list by content.
    bool IsEqual(const CConstructionProcess& other) const;

    // Each sets the command and the fields named, leaving the others as they are.
    void SetCGName(const std::string& name);
    void SetFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, bool whole);
    void SetBlendFill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                      bool whole);
    void SetFillWithAlpha(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a,
                          bool whole);
    void SetDrawText(int32_t x, int32_t y, const std::string& text, const textsurface::CTextSurfaceProperty& property,
                     int32_t characterSpacing, int32_t lineSpacing);
    void SetGradient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r1, int32_t g1, int32_t b1, int32_t r2,
                     int32_t g2, int32_t b2, bool whole);
    void SetDrawRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t lineWidth,
                     bool cornerRounding, int32_t angle);
    void SetCopyCG(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, uint8_t interpolation);
    void SetAlphaMapGradient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2, bool whole);
    void SetAlphaMapGradient2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2, bool whole);
    void SetDrawLineWithAlpha(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b, int32_t a,
                              int32_t lineWidth, bool endRounding, int32_t angle);

    // Any shape command (10, 18, 30..127; the script library's setters of 111..127): its fields
    // in the order of the stored record (a coordinate list as its count, then the values; flags
    // true for 1). False, with nothing changed, for another command or the wrong number of values.
    bool SetShapeFields(int32_t command, const std::vector<int32_t>& values);

    // The 23 fixed lines (and the coordinate line for a non-empty list), each prefix + text + CR LF.
    void WriteText(const std::string& prefix, std::string& output) const;
    // The step's EX keys; missing keys (all of them without a tree) take the reader's defaults,
    // which differ from the constructor's. Command 18 of data before version 44 becomes 30.
    void ReadEX(int32_t dataVersion, const common::CEXTreeReader& tree);

    int32_t GetCoordinateCount() const { return static_cast<int32_t>(coordinates.size()); }

    int32_t command = kStepNone;
    uint8_t interpolation = 1;
    int32_t srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int32_t x = 0, y = 0, x2 = 0, y2 = 0, w = 0, h = 0;
    common::SColor colour1{0, 0, 0, 0};
    common::SColor colour2{0, 0, 0, 0};
    int32_t blur = 0;
    int32_t characterSpacing = 0;
    int32_t lineSpacing = 0;
    textsurface::CTextSurfaceProperty textProperty;
    std::string text;
    std::string cgName;
    bool whole = false;
    int32_t radiusX = 0, radiusY = 0;
    int32_t lineWidth = 0;
    bool endRounding = false;
    bool cornerRounding = false;
    int32_t angle = 0;
    int32_t arcStart = 0, arcSweep = 0;
    std::vector<int32_t> coordinates;
};

// The version gates of the stored records.
inline constexpr int32_t kStepInterpolationByteVersion = 39;
inline constexpr int32_t kStepWholeFlagVersion = 42;
inline constexpr int32_t kStepLineFieldsVersion = 44;
inline constexpr int32_t kStepRectFieldsVersion = 45;

// One record in the parts save image: the command, then that command's fields; nothing at all for
// a command outside 0..127.
void WriteConstructionProcess(fileimage::CFileImageMaker& out, const CConstructionProcess& step);
// Reads what the writer wrote, by the version gates, into a default record. False when the data
// ends early or a coordinate count exceeds the bytes left; a command outside 0..127 reads as -1.
bool ReadConstructionProcess(fileimage::CFileImageAnalyser& in, int32_t dataVersion, CConstructionProcess& step);

class CConstructionProcessList {
public:
    CConstructionProcessList() = default;
    CConstructionProcessList(const CConstructionProcessList&) = default;
    CConstructionProcessList& operator=(const CConstructionProcessList&) = default;
    virtual ~CConstructionProcessList() = default;

    bool IsEqual(const CConstructionProcessList& other) const;
    static CConstructionProcessList Clone(const CConstructionProcessList& list) { return list; }

    std::vector<CConstructionProcess> steps;
};

// A stored list of more steps is refused: a record of a few bytes becomes hundreds in memory.
inline constexpr int32_t kMaxStoredSteps = 1 << 16;

// The step count and the records. Reading checks the count against the bytes left (at least four
// per record) and kMaxStoredSteps before anything is kept; records read before a failure stay in
// the list. A step whose command is outside 0..127 is read and dropped, and not written: it draws
// nothing, and keeping a record for each of its four bytes would let a small image take gigabytes.
void WriteConstructionList(fileimage::CFileImageMaker& out, const CConstructionProcessList& list);
bool ReadConstructionList(fileimage::CFileImageAnalyser& in, int32_t dataVersion, CConstructionProcessList& list);

}  // namespace partsengine
