/*
 * Saves, loads, compares and dumps recorded drawing steps. The binary layout is stated once, in
 * the Fields templates: an IO object (image writer, image reader or value reader) walks a step's
 * fields in stored order, so saving and loading share one order. Writing uses the newest layout,
 * while reading checks the data version for older ones. A shape command is first split into shape
 * and mode, which pick the geometry, colour and tail fields. The text form goes its own way
 * through WriteText and ReadEX, which have to agree on keys and on the order inside each array.
 */
#include "partsengine/construction/constructionprocess.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

namespace {

// Command numbers by shape, in the mode order pixel, pixel and alpha, alpha only, blend, alpha
// blend.
constexpr int32_t kShapeCommands[kShapeCount][kStepModeCount] = {
    {18, 30, 31, 32, 33},      {34, 35, 36, 37, 38},      {10, 39, 40, 41, 42},      {43, 44, 45, 46, 47},
    {48, 50, 52, 54, 56},      {49, 51, 53, 55, 57},      {58, 60, 62, 64, 66},      {59, 61, 63, 65, 67},
    {68, 70, 72, 74, 76},      {69, 71, 73, 75, 77},      {78, 80, 82, 84, 86},      {79, 81, 83, 85, 87},
    {88, 89, 90, 91, 92},      {93, 94, 95, 96, 97},      {98, 100, 102, 104, 106},  {99, 101, 103, 105, 107},
    {108, 110, 112, 114, 116}, {109, 111, 113, 115, 117}, {118, 120, 122, 124, 126}, {119, 121, 123, 125, 127},
};

// The stored geometry of a shape, and the fields of its tail.
enum Geometry { kGeomLine, kGeomList, kGeomRect, kGeomCentreRadius, kGeomCentreRadii };
// Bits, so that a layout can combine them. ShapeFields stores the chosen ones after the colour in
// the order width, end, corner, angle, whatever order a table row names them in.
enum Tail : uint32_t { kTailWidth = 1, kTailEnd = 2, kTailCorner = 4, kTailAngle = 8 };

// What a shape's record holds besides its colour, which depends on the mode and not on the shape.
struct SShapeLayout {
    Geometry geometry;
    // The record has a start and a sweep angle between the geometry and the colour.
    bool arc;
    uint32_t tail;
};

// Indexed by StepShape, so the rows must stay in that enum's order, as must those of
// kShapeCommands. Row 2 (kShapeRect), for example, stores x, y, w, h, the colour, then line width,
// corner flag and angle. Changing a row changes the stored format of five commands, one for each
// mode.
constexpr SShapeLayout kLayouts[kShapeCount] = {
    {kGeomLine, false, kTailWidth | kTailEnd | kTailAngle},
    {kGeomList, false, kTailWidth | kTailEnd | kTailCorner | kTailAngle},
    {kGeomRect, false, kTailWidth | kTailCorner | kTailAngle},
    {kGeomList, false, kTailWidth | kTailCorner | kTailAngle},
    {kGeomCentreRadius, false, kTailWidth},
    {kGeomRect, false, kTailWidth},
    {kGeomCentreRadii, false, kTailWidth | kTailAngle},
    {kGeomRect, false, kTailWidth | kTailAngle},
    {kGeomCentreRadii, true, kTailWidth | kTailEnd | kTailAngle},
    {kGeomRect, true, kTailWidth | kTailEnd | kTailAngle},
    {kGeomCentreRadii, true, kTailWidth | kTailAngle},
    {kGeomRect, true, kTailWidth | kTailAngle},
    {kGeomRect, false, kTailCorner | kTailAngle},
    {kGeomList, false, kTailCorner | kTailAngle},
    {kGeomCentreRadius, false, 0},
    {kGeomRect, false, 0},
    {kGeomCentreRadii, false, kTailAngle},
    {kGeomRect, false, kTailAngle},
    {kGeomCentreRadii, true, kTailAngle},
    {kGeomRect, true, kTailAngle},
};

// The IO class for saving. Its methods take non-const references and answer true only to match the
// readers, so that one template serves both directions; the values themselves are not changed.
class CRecordWriter {
public:
    explicit CRecordWriter(fileimage::CFileImageMaker& out) : m_out(out) {}
    // Tells the shared templates the direction. They test it with a plain if, so both branches
    // must compile for each IO class they are used with.
    static constexpr bool kReading = false;
    bool Int(int32_t& v) { return m_out.WriteInt32(v), true; }
    bool Bool(bool& v) { return m_out.WriteBool(v), true; }
    bool Byte(uint8_t& v) { return m_out.WriteByte(v), true; }
    bool Float(float& v) { return m_out.WriteFloat(v), true; }
    bool String(std::string& v) { return m_out.WriteString(v), true; }
    // The count goes first, since the reader needs it to know where the list ends and the next
    // field starts.
    bool List(std::vector<int32_t>& v) {
        m_out.WriteInt32(static_cast<int32_t>(v.size()));
        for (int32_t e : v) m_out.WriteInt32(e);
        return true;
    }

private:
    fileimage::CFileImageMaker& m_out;
};

// The IO class for loading from a parts image. A false from the analyser is passed straight up
// through the templates and ends the read.
class CRecordReader {
public:
    explicit CRecordReader(fileimage::CFileImageAnalyser& in) : m_in(in) {}
    static constexpr bool kReading = true;
    bool Int(int32_t& v) { return m_in.ReadInt32(v); }
    bool Bool(bool& v) { return m_in.ReadBool(v); }
    bool Byte(uint8_t& v) { return m_in.ReadByte(v); }
    bool Float(float& v) { return m_in.ReadFloat(v); }
    bool String(std::string& v) { return m_in.ReadString(v); }
    // The count is checked against the bytes left before the list is sized.
    bool List(std::vector<int32_t>& v) {
        int32_t n = 0;
        if (!m_in.ReadInt32(n)) return false;
        v.clear();
        // A zero or negative count is an empty list and not an error; no values follow it.
        if (n <= 0) return true;
        // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
        // overflowing. With 11 bytes left, 11 / 4 = 2, so a count of 3 is refused before any
        // memory is taken for it.
        if (static_cast<size_t>(n) > m_in.GetRemaining() / 4) return false;
        v.resize(static_cast<size_t>(n));
        return m_in.ReadInt32Array(v);
    }

private:
    fileimage::CFileImageAnalyser& m_in;
};

// Values handed over by a caller in the stored order.
class CValueReader {
public:
    // Keeps a reference, so the vector must outlive the reader. There is no Byte, Float or String
    // here: ShapeFields calls none of them, and a template needs only the methods it uses.
    explicit CValueReader(const std::vector<int32_t>& values) : m_values(values) {}
    static constexpr bool kReading = true;
    bool Int(int32_t& v) {
        if (m_next >= m_values.size()) return false;
        v = m_values[m_next++];
        return true;
    }
    // A flag takes one whole value, and anything but 1 reads as false.
    bool Bool(bool& v) {
        int32_t i = 0;
        if (!Int(i)) return false;
        v = i == 1;
        return true;
    }
    bool List(std::vector<int32_t>& v) {
        int32_t n = 0;
        if (!Int(n)) return false;
        v.clear();
        if (n <= 0) return true;
        // m_next never passes the size, so the subtraction cannot wrap. For the values 4, 0, 0,
        // 10, 10 the count 4 has been taken, 5 - 1 = 4 are left, and the list just fits.
        if (static_cast<size_t>(n) > m_values.size() - m_next) return false;
        v.assign(m_values.begin() + static_cast<std::ptrdiff_t>(m_next),
                 m_values.begin() + static_cast<std::ptrdiff_t>(m_next + static_cast<size_t>(n)));
        m_next += static_cast<size_t>(n);
        return true;
    }
    // Lets the caller refuse surplus values; too few already fail in Int or List.
    bool AtEnd() const { return m_next == m_values.size(); }

private:
    const std::vector<int32_t>& m_values;
    size_t m_next = 0;
};

// Passes the values through in the order listed, which is the order in the stored record: swapping
// two pointers in a call changes the format. Stops at the first failure, leaving the values read
// before it assigned.
template <class IO>
bool Ints(IO& io, std::initializer_list<int32_t*> values) {
    for (int32_t* v : values)
        if (!io.Int(*v)) return false;
    return true;
}

// The stored colour of the text steps: r, g, b; read back with alpha 255, clamped.
template <class IO>
bool TextColour(IO& io, common::SColor& c) {
    // Goes through locals so that the colour is only set once all three parts have been read; when
    // writing, it is left untouched.
    int32_t r = c.r, g = c.g, b = c.b;
    if (!Ints(io, {&r, &g, &b})) return false;
    if (IO::kReading) c.Set(r, g, b, 255);
    return true;
}

// The record of any shape command: geometry, arc angles, colour, tail. Used for saving, for
// loading and by SetShapeFields. The command must be one of kShapeCommands, because the result of
// the lookup is not checked here; both callers make sure of that.
template <class IO>
bool ShapeFields(IO& io, CConstructionProcess& s, int32_t version) {
    int32_t shape = 0, mode = 0;
    ShapeOfCommand(s.command, shape, mode);
    // Older line records have a fixed form of eight values: the two end points, r, g, b and one
    // more that is read only to keep the position right for the next record. They carry no width,
    // so it becomes 1; the record default of 0 would otherwise remain.
    if (IO::kReading && s.command == kStepDrawLine && version < kStepLineFieldsVersion) {
        int32_t dropped = 0;
        if (!Ints(io, {&s.x, &s.y, &s.x2, &s.y2, &s.colour1.r, &s.colour1.g, &s.colour1.b, &dropped})) return false;
        s.lineWidth = 1;
        return true;
    }
    // Older rectangle records stop after r, g, b. Reading on for width, corner flag and angle
    // would eat into the next record.
    if (IO::kReading && s.command == kStepDrawRect && version < kStepRectFieldsVersion) {
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.r, &s.colour1.g, &s.colour1.b})) return false;
        s.lineWidth = 1;
        return true;
    }
    const SShapeLayout& layout = kLayouts[shape];
    bool ok = true;
    switch (layout.geometry) {
    case kGeomLine: ok = Ints(io, {&s.x, &s.y, &s.x2, &s.y2}); break;
    case kGeomList: ok = io.List(s.coordinates); break;
    case kGeomRect: ok = Ints(io, {&s.x, &s.y, &s.w, &s.h}); break;
    case kGeomCentreRadius:
        ok = Ints(io, {&s.x, &s.y, &s.radiusX});
        // A circle stores one radius. Copying it to the other keeps both fields filled, so a
        // loaded circle compares and dumps with the pair 5, 5 and not 5, 0.
        if (IO::kReading) s.radiusY = s.radiusX;
        break;
    case kGeomCentreRadii: ok = Ints(io, {&s.x, &s.y, &s.radiusX, &s.radiusY}); break;
    }
    if (!ok) return false;
    if (layout.arc && !Ints(io, {&s.arcStart, &s.arcSweep})) return false;
    // Only the components a mode uses are stored: three for pixel, alpha by itself for alpha only,
    // all four for the other three modes.
    switch (mode) {
    case kStepPixel: ok = Ints(io, {&s.colour1.r, &s.colour1.g, &s.colour1.b}); break;
    case kStepAlphaOnly: ok = io.Int(s.colour1.a); break;
    default: ok = Ints(io, {&s.colour1.r, &s.colour1.g, &s.colour1.b, &s.colour1.a}); break;
    }
    if (!ok) return false;
    // This order is part of the format. A field the shape lacks is skipped and keeps the value it
    // had.
    if ((layout.tail & kTailWidth) && !io.Int(s.lineWidth)) return false;
    if ((layout.tail & kTailEnd) && !io.Bool(s.endRounding)) return false;
    if ((layout.tail & kTailCorner) && !io.Bool(s.cornerRounding)) return false;
    if ((layout.tail & kTailAngle) && !io.Int(s.angle)) return false;
    return true;
}

template <class IO>
bool WholeFlag(IO& io, CConstructionProcess& s, int32_t version) {
    // Nothing was stored before this version, so nothing may be consumed; the flag stays false
    // from the default record. When writing, the gate does not apply and the flag goes out.
    if (IO::kReading && version < kStepWholeFlagVersion) return true;
    return io.Bool(s.whole);
}

template <class IO>
bool Interpolation(IO& io, CConstructionProcess& s, int32_t version) {
    // Older data holds a four byte integer here, newer data a single byte. Only the low byte is
    // kept, so 257 becomes 1. Reading the wrong width would shift every field after it.
    if (IO::kReading && version < kStepInterpolationByteVersion) {
        int32_t v = 0;
        if (!io.Int(v)) return false;
        s.interpolation = static_cast<uint8_t>(v & 0xFF);
        return true;
    }
    return io.Byte(s.interpolation);
}

template <class IO>
bool Fields(IO& io, CConstructionProcess& s, int32_t version) {
    switch (s.command) {
    case kStepCreateSurface:
    case kStepCreatePixelOnlySurface: return Ints(io, {&s.w, &s.h});
    case kStepCreateCGSurface: return io.String(s.cgName);
    case kStepFill:
    case kStepAddFilter:
    case kStepMultiplyFilter:
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.r, &s.colour1.g, &s.colour1.b})) return false;
        // The filters had their flag from the start; only the fill waited for it.
        if (s.command != kStepFill) return io.Bool(s.whole);
        return WholeFlag(io, s, version);
    case kStepBlendFill:
    case kStepFillWithAlpha:
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.r, &s.colour1.g, &s.colour1.b, &s.colour1.a})) return false;
        return WholeFlag(io, s, version);
    case kStepFillAlphaOnly:
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.a})) return false;
        return WholeFlag(io, s, version);
    case kStepDrawText:
    case kStepDrawTextCopy:
    case kStepDrawTextAlphaBlend:
    case kStepDrawTextAlphaPaint: {
        textsurface::CTextSurfaceProperty& p = s.textProperty;
        // The && chain runs left to right and so fixes the stored order, in which the edge colour
        // comes before the edge width. It also stops at the first failed read.
        return Ints(io, {&s.x, &s.y}) && io.String(s.text) && Ints(io, {&p.fontType, &p.size}) &&
               TextColour(io, p.colour) && io.Float(p.weight) && TextColour(io, p.edgeColour) && io.Float(p.edge) &&
               Ints(io, {&s.characterSpacing, &s.lineSpacing});
    }
    case kStepDrawGradient:
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.r, &s.colour1.g, &s.colour1.b, &s.colour2.r, &s.colour2.g,
                       &s.colour2.b}))
            return false;
        return WholeFlag(io, s, version);
    case kStepBlendCGPart:
    case kStepCopyCGPart:
    case kStepBlendCGPartScaled:
    case kStepCopyCGPartScaled:
    case kStepAlphaBlendCGPart:
    case kStepAlphaBlendCGPartScaled:
    case kStepAlphaPaintCGPart:
    case kStepAlphaPaintCGPartScaled:
        // The source rectangle is stored before the destination, the reverse of SetCopyCG's
        // parameters.
        return io.String(s.cgName) && Ints(io, {&s.srcX, &s.srcY, &s.srcW, &s.srcH, &s.x, &s.y, &s.w, &s.h}) &&
               Interpolation(io, s, version);
    case kStepGrayscaleFilter: return Ints(io, {&s.x, &s.y, &s.w, &s.h}) && io.Bool(s.whole);
    case kStepDrawAlphaMapGradient:
    case kStepDrawAlphaMapGradient2:
        if (!Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.colour1.a, &s.colour2.a})) return false;
        return WholeFlag(io, s, version);
    case kStepHorizontalBlur:
    case kStepVerticalBlur: return Ints(io, {&s.x, &s.y, &s.w, &s.h, &s.blur}) && io.Bool(s.whole);
    case kStepBlendCG: return io.String(s.cgName) && Ints(io, {&s.x, &s.y});
    default: break;
    }
    // Every command still in range at this point is in kShapeCommands, which is what ShapeFields
    // relies on. Anything else has no fields and counts as success.
    if (s.command >= 0 && s.command <= kStepLastCommand) return ShapeFields(io, s, version);
    return true;
}

// Formats as [1, 2, 3]; no values give [].
std::string IntArray(std::initializer_list<int32_t> values) {
    std::string out = "[";
    bool first = true;
    for (int32_t v : values) {
        if (!first) out += ", ";
        out += common::FormatString("%d", v);
        first = false;
    }
    return out + "]";
}

}  // namespace

// Out of range arguments give kStepNone. Shape 2 (kShapeRect) in mode 3 (kStepBlend) gives 41.
int32_t ShapeCommand(int32_t shape, int32_t mode) {
    if (shape < 0 || shape >= kShapeCount || mode < 0 || mode >= kStepModeCount) return kStepNone;
    return kShapeCommands[shape][mode];
}

// Searches the table, since the numbers follow no single formula: 41 gives shape 2, mode 3, and
// 100 gives shape 14, mode 1. When nothing matches, shape and mode are left as they were.
bool ShapeOfCommand(int32_t command, int32_t& shape, int32_t& mode) {
    for (int32_t s = 0; s < kShapeCount; ++s)
        for (int32_t m = 0; m < kStepModeCount; ++m)
            if (kShapeCommands[s][m] == command) {
                shape = s;
                mode = m;
                return true;
            }
    return false;
}

// Compares fields the command does not use as well, so two fills that differ only in a leftover
// blur are unequal. A field added to the class must be added here too, or steps that differ in it
// will pass for the same.
bool CConstructionProcess::IsEqual(const CConstructionProcess& o) const {
    const auto& p = textProperty;
    const auto& q = o.textProperty;
    return command == o.command && interpolation == o.interpolation && srcX == o.srcX && srcY == o.srcY &&
           srcW == o.srcW && srcH == o.srcH && x == o.x && y == o.y && x2 == o.x2 && y2 == o.y2 && w == o.w &&
           h == o.h && colour1 == o.colour1 && colour2 == o.colour2 && blur == o.blur &&
           characterSpacing == o.characterSpacing && lineSpacing == o.lineSpacing && p.fontType == q.fontType &&
           p.size == q.size && p.colour == q.colour && p.weight == q.weight && p.edge == q.edge &&
           p.edgeColour == q.edgeColour && text == o.text && cgName == o.cgName && whole == o.whole &&
           radiusX == o.radiusX && radiusY == o.radiusY && lineWidth == o.lineWidth && endRounding == o.endRounding &&
           cornerRounding == o.cornerRounding && angle == o.angle && arcStart == o.arcStart && arcSweep == o.arcSweep &&
           coordinates == o.coordinates;
}

void CConstructionProcess::SetCGName(const std::string& name) {
    command = kStepCreateCGSurface;
    cgName = name;
}

// Does not touch colour1.a, so an alpha from an earlier setter stays in the record.
void CConstructionProcess::SetFill(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t r, int32_t g, int32_t b,
                                   bool whole_) {
    command = kStepFill;
    x = x_, y = y_, w = w_, h = h_;
    colour1.r = r, colour1.g = g, colour1.b = b;
    whole = whole_;
}

void CConstructionProcess::SetBlendFill(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t r, int32_t g, int32_t b,
                                        int32_t a, bool whole_) {
    SetFill(x_, y_, w_, h_, r, g, b, whole_);
    // Set after SetFill, which has just put its own command there; the same order matters in the
    // other setters that build on one another.
    command = kStepBlendFill;
    colour1.a = a;
}

void CConstructionProcess::SetFillWithAlpha(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t r, int32_t g,
                                            int32_t b, int32_t a, bool whole_) {
    SetBlendFill(x_, y_, w_, h_, r, g, b, a, whole_);
    command = kStepFillWithAlpha;
}

void CConstructionProcess::SetDrawText(int32_t x_, int32_t y_, const std::string& text_,
                                       const textsurface::CTextSurfaceProperty& property, int32_t characterSpacing_,
                                       int32_t lineSpacing_) {
    command = kStepDrawText;
    x = x_, y = y_;
    text = text_;
    textProperty = property;
    characterSpacing = characterSpacing_;
    lineSpacing = lineSpacing_;
}

void CConstructionProcess::SetGradient(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t r1, int32_t g1,
                                       int32_t b1, int32_t r2, int32_t g2, int32_t b2, bool whole_) {
    SetFill(x_, y_, w_, h_, r1, g1, b1, whole_);
    command = kStepDrawGradient;
    colour2.r = r2, colour2.g = g2, colour2.b = b2;
}

void CConstructionProcess::SetDrawRect(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t r, int32_t g, int32_t b,
                                       int32_t lineWidth_, bool cornerRounding_, int32_t angle_) {
    command = kStepDrawRect;
    x = x_, y = y_, w = w_, h = h_;
    colour1.r = r, colour1.g = g, colour1.b = b;
    lineWidth = lineWidth_;
    cornerRounding = cornerRounding_;
    angle = angle_;
}

void CConstructionProcess::SetCopyCG(const std::string& name, int32_t x_, int32_t y_, int32_t w_, int32_t h_,
                                     int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint8_t interpolation_) {
    command = kStepCopyCGPart;
    cgName = name;
    x = x_, y = y_, w = w_, h = h_;
    srcX = sx, srcY = sy, srcW = sw, srcH = sh;
    interpolation = interpolation_;
}

// Uses only the alpha of the two colours; r, g and b keep what they had.
void CConstructionProcess::SetAlphaMapGradient(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t a1, int32_t a2,
                                               bool whole_) {
    command = kStepDrawAlphaMapGradient;
    x = x_, y = y_, w = w_, h = h_;
    colour1.a = a1;
    colour2.a = a2;
    whole = whole_;
}

void CConstructionProcess::SetAlphaMapGradient2(int32_t x_, int32_t y_, int32_t w_, int32_t h_, int32_t a1, int32_t a2,
                                                bool whole_) {
    SetAlphaMapGradient(x_, y_, w_, h_, a1, a2, whole_);
    command = kStepDrawAlphaMapGradient2;
}

void CConstructionProcess::SetDrawLineWithAlpha(int32_t x_, int32_t y_, int32_t x2_, int32_t y2_, int32_t r, int32_t g,
                                                int32_t b, int32_t a, int32_t lineWidth_, bool endRounding_,
                                                int32_t angle_) {
    command = kStepDrawLineWithAlpha;
    x = x_, y = y_, x2 = x2_, y2 = y2_;
    colour1.r = r, colour1.g = g, colour1.b = b, colour1.a = a;
    lineWidth = lineWidth_;
    endRounding = endRounding_;
    angle = angle_;
}

bool CConstructionProcess::SetShapeFields(int32_t command_, const std::vector<int32_t>& values) {
    int32_t shape = 0, mode = 0;
    if (!ShapeOfCommand(command_, shape, mode)) return false;
    // Works on a copy, so a failure halfway leaves this step unchanged. Fields that the shape does
    // not store carry over from the current step.
    CConstructionProcess set = *this;
    set.command = command_;
    CValueReader reader(values);
    // Passing the newest version keeps the short forms of old lines and rectangles from applying.
    // Command 98, a filled circle in pixel mode, takes exactly six values: x, y, radius, r, g, b.
    // Five fail in the reader and seven fail at AtEnd.
    if (!ShapeFields(reader, set, kStepRectFieldsVersion) || !reader.AtEnd()) return false;
    *this = std::move(set);
    return true;
}

void CConstructionProcess::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter wr(prefix, output);
    // Keys are written in this source as UTF-8 and converted to code page 932. ReadEX converts its
    // keys the same way, so the literals in both methods must match exactly.
    auto line = [&](const char* utf8Key, const std::string& value) {
        wr.WriteLine(common::Cp932(utf8Key) + " = " + value);
    };
    auto num = [](int32_t v) { return common::FormatString("%d", v); };
    const auto& p = textProperty;
    line("コマンド", num(command));
    line("補間タイプ", num(interpolation));
    line("元矩形", IntArray({srcX, srcY, srcW, srcH}));
    // Six numbers under one key: the line's second point sits between the position and the size.
    // ReadEX unpacks them in the same order.
    line("先矩形", IntArray({x, y, x2, y2, w, h}));
    line("色１", IntArray({colour1.r, colour1.g, colour1.b, colour1.a}));
    line("色２", IntArray({colour2.r, colour2.g, colour2.b, colour2.a}));
    line("文字間隔", num(characterSpacing));
    line("行間隔", num(lineSpacing));
    line("フォントタイプ", num(p.fontType));
    line("フォントサイズ", num(p.size));
    line("フォント色", IntArray({p.colour.r, p.colour.g, p.colour.b}));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", IntArray({p.edgeColour.r, p.edgeColour.g, p.edgeColour.b}));
    // Escaped because the value stands between quotes on a single line.
    line("テキスト", "\"" + EscapeTextValue(text) + "\"");
    line("ＣＧ名", "\"" + EscapeTextValue(cgName) + "\"");
    line("全体", num(whole ? 1 : 0));
    line("ブラー", num(blur));
    line("半径", IntArray({radiusX, radiusY}));
    line("線の幅", num(lineWidth));
    line("丸め", IntArray({endRounding ? 1 : 0, cornerRounding ? 1 : 0}));
    line("回転角度", num(angle));
    line("円弧角度", IntArray({arcStart, arcSweep}));
    // Taken on its own because the line is left out for an empty list; the first value is written
    // apart so that the separator comes only between values.
    if (!coordinates.empty()) {
        std::string list = num(coordinates[0]);
        for (size_t i = 1; i < coordinates.size(); ++i) list += common::FormatString(", %d", coordinates[i]);
        line("座標一覧", "[" + list + "]");
    }
}

void CConstructionProcess::ReadEX(int32_t dataVersion, const common::CEXTreeReader& tree) {
    auto key = [](const char* utf8) { return common::Cp932(utf8); };
    auto array = [&](const char* utf8) { return common::CEXArrayReader(tree.GetArray(key(utf8))); };
    // Unpacks an array by position; an element that is missing becomes 0.
    auto fill = [&](const char* utf8, std::initializer_list<int32_t*> out) {
        const common::CEXArrayReader a = array(utf8);
        int32_t i = 0;
        for (int32_t* v : out) *v = a.GetInt(i++, 0);
    };
    auto colour = [&](const char* utf8, common::SColor& c) {
        int32_t r = 0, g = 0, b = 0;
        fill(utf8, {&r, &g, &b});
        // The dump holds only r, g, b for the font colours, so alpha is set to full here, as in
        // TextColour.
        c.Set(r, g, b, 255);
    };
    command = tree.GetInt(key("コマンド"), 0);
    // The default here is 0, while a new record starts with 1.
    interpolation = static_cast<uint8_t>(tree.GetInt(key("補間タイプ"), 0) & 0xFF);
    fill("元矩形", {&srcX, &srcY, &srcW, &srcH});
    fill("先矩形", {&x, &y, &x2, &y2, &w, &h});
    fill("色１", {&colour1.r, &colour1.g, &colour1.b, &colour1.a});
    fill("色２", {&colour2.r, &colour2.g, &colour2.b, &colour2.a});
    characterSpacing = tree.GetInt(key("文字間隔"), 0);
    lineSpacing = tree.GetInt(key("行間隔"), 0);
    textProperty.fontType = tree.GetInt(key("フォントタイプ"), 0);
    textProperty.size = tree.GetInt(key("フォントサイズ"), 0);
    colour("フォント色", textProperty.colour);
    textProperty.weight = tree.GetFloat(key("フォント太さ"), 0.0f);
    textProperty.edge = tree.GetFloat(key("フォント縁取り"), 0.0f);
    colour("フォント縁取り色", textProperty.edgeColour);
    text = tree.GetString(key("テキスト"), std::string());
    cgName = tree.GetString(key("ＣＧ名"), std::string());
    whole = tree.GetInt(key("全体"), 0) == 1;
    blur = tree.GetInt(key("ブラー"), 0);
    fill("半径", {&radiusX, &radiusY});
    // A missing width gives a line of 1, as the old binary records do, and not the constructor's
    // 0.
    lineWidth = tree.GetInt(key("線の幅"), 1);
    int32_t ends = 0, corners = 0;
    fill("丸め", {&ends, &corners});
    endRounding = ends == 1;
    cornerRounding = corners == 1;
    angle = tree.GetInt(key("回転角度"), 0);
    fill("円弧角度", {&arcStart, &arcSweep});
    // The list is appended to below, so values from an earlier use of this step have to go first.
    coordinates.clear();
    const common::CEXArrayReader list = array("座標一覧");
    for (int32_t i = 0, n = list.GetSize(); i < n; ++i) coordinates.push_back(list.GetInt(i, 0));
    // Command 30 also uses the fourth value of the first colour, read above. The binary reader
    // treats old lines differently: it keeps command 18 and drops its eighth value.
    if (command == kStepDrawLine && dataVersion < kStepLineFieldsVersion) command = kStepDrawLineWithAlpha;
}

void WriteConstructionProcess(fileimage::CFileImageMaker& out, const CConstructionProcess& step) {
    // A step no command of the table names draws nothing and is not kept when read: it is not
    // written either, so that an image saves again as it loads.
    if (step.command < 0 || step.command > kStepLastCommand) return;
    out.WriteInt32(step.command);
    // The shared templates take a step they may change, because they also load; the copy lets the
    // caller's step stay const.
    CConstructionProcess copy = step;
    CRecordWriter writer(out);
    Fields(writer, copy, kStepRectFieldsVersion);
}

bool ReadConstructionProcess(fileimage::CFileImageAnalyser& in, int32_t dataVersion, CConstructionProcess& step) {
    // Starts from defaults, since a record fills only its own command's fields and the rest would
    // otherwise keep values from an earlier step.
    step = CConstructionProcess();
    int32_t command = 0;
    if (!in.ReadInt32(command)) return false;
    // Only the four bytes of the command have been consumed, and the step keeps kStepNone; the
    // list reader goes by that to drop it.
    if (command < 0 || command > kStepLastCommand) return true;
    step.command = command;
    CRecordReader reader(in);
    return Fields(reader, step, dataVersion);
}

// Order counts: the same steps in another sequence are a different list.
bool CConstructionProcessList::IsEqual(const CConstructionProcessList& other) const {
    if (steps.size() != other.steps.size()) return false;
    for (size_t i = 0; i < steps.size(); ++i)
        if (!steps[i].IsEqual(other.steps[i])) return false;
    return true;
}

void WriteConstructionList(fileimage::CFileImageMaker& out, const CConstructionProcessList& list) {
    // This test must match the one in WriteConstructionProcess, or the count will disagree with
    // the records that follow. Commands 3, -1, 200, 10 give a count of 2 and two records.
    const auto known = std::count_if(list.steps.begin(), list.steps.end(), [](const CConstructionProcess& s) {
        return s.command >= 0 && s.command <= kStepLastCommand;
    });
    out.WriteInt32(static_cast<int32_t>(known));
    for (const CConstructionProcess& step : list.steps) WriteConstructionProcess(out, step);
}

bool ReadConstructionList(fileimage::CFileImageAnalyser& in, int32_t dataVersion, CConstructionProcessList& list) {
    list.steps.clear();
    int32_t n = 0;
    if (!in.ReadInt32(n)) return false;
    if (n <= 0) return true;
    // Four bytes is the least a record can take, its command alone. This rejects an impossible
    // count before the loop starts.
    if (n > kMaxStoredSteps || !in.HasRoomFor(static_cast<uint64_t>(n), 4)) return false;
    for (int32_t i = 0; i < n; ++i) {
        CConstructionProcess step;
        if (!ReadConstructionProcess(in, dataVersion, step)) return false;
        // A step outside the table draws nothing: its four bytes do not buy a whole record.
        if (step.command == kStepNone) continue;
        // Asked once for each step that is kept, after the dropped ones have been passed over. A
        // refusal ends the whole read as a failure.
        if (!TakePartsImageRecords(1)) return false;
        list.steps.push_back(std::move(step));
    }
    return true;
}

}  // namespace partsengine
