#include "tools/steplist/steplist.h"

namespace steplist {

namespace {

// Stored geometry, arc angles and tail of the twenty shapes, and their five command numbers.
struct SShape {
    const char* geometry;
    const char* tail;
    int32_t commands[5];
};
// Codes: x y X(x2) Y(y2) w h, q radius (circles), Q radii x and y, L coordinate list, o arc start
// and sweep, i line width, e end rounding, k corner rounding, d rotation angle.
const SShape kShapes[] = {
    {"xyXY", "ied", {18, 30, 31, 32, 33}},    {"L", "iekd", {34, 35, 36, 37, 38}},
    {"xywh", "ikd", {10, 39, 40, 41, 42}},    {"L", "ikd", {43, 44, 45, 46, 47}},
    {"xyq", "i", {48, 50, 52, 54, 56}},       {"xywh", "i", {49, 51, 53, 55, 57}},
    {"xyQ", "id", {58, 60, 62, 64, 66}},      {"xywh", "id", {59, 61, 63, 65, 67}},
    {"xyQo", "ied", {68, 70, 72, 74, 76}},    {"xywho", "ied", {69, 71, 73, 75, 77}},
    {"xyQo", "id", {78, 80, 82, 84, 86}},     {"xywho", "id", {79, 81, 83, 85, 87}},
    {"xywh", "kd", {88, 89, 90, 91, 92}},     {"L", "kd", {93, 94, 95, 96, 97}},
    {"xyq", "", {98, 100, 102, 104, 106}},    {"xywh", "", {99, 101, 103, 105, 107}},
    {"xyQ", "d", {108, 110, 112, 114, 116}},  {"xywh", "d", {109, 111, 113, 115, 117}},
    {"xyQo", "d", {118, 120, 122, 124, 126}}, {"xywho", "d", {119, 121, 123, 125, 127}},
};

}  // namespace

// Other codes: C CG name, T text, F whole flag, r g b a colour 1, R G B colour 2 (A its alpha),
// s source x y w h, I interpolation byte (N: as int32), B blur, n font type, z font size,
// 1 font colour r g b, W weight, 2 edge colour r g b, E edge width, c character spacing,
// l line spacing, D the dropped int32.
std::string StoredFields(int32_t c, int32_t v) {
    const std::string whole = v < 42 ? "" : "F";
    const std::string interp = v < 39 ? "N" : "I";
    switch (c) {
    case 0:
    case 1: return "wh";
    case 2: return "C";
    case 3: return "xywhrgb" + whole;
    case 16:
    case 17: return "xywhrgbF";
    case 4:
    case 6: return "xywhrgba" + whole;
    case 5: return "xywha" + whole;
    case 7:
    case 8:
    case 23:
    case 24: return "xyTnz1W2Ecl";
    case 9: return "xywhrgbRGK" + whole;
    case 11:
    case 12:
    case 13:
    case 14:
    case 19:
    case 20:
    case 21:
    case 22: return "Csxywh" + interp;
    case 15: return "xywhF";
    case 25:
    case 26: return "xywhaA" + whole;
    case 27:
    case 28: return "xywhBF";
    case 29: return "Cxy";
    default: break;
    }
    if (c == 18 && v < 44) return "xyXYrgbD";
    if (c == 10 && v < 45) return "xywhrgb";
    for (const SShape& s : kShapes)
        for (int32_t m = 0; m < 5; ++m) {
            if (s.commands[m] != c) continue;
            static const char* const kColour[5] = {"rgb", "rgba", "a", "rgba", "rgba"};
            return std::string(s.geometry) + kColour[m] + s.tail;
        }
    return std::string();
}

void WriteStep(fileimage::CFileImageMaker& o, const SStep& s, int32_t version) {
    o.WriteInt32(s.command);
    for (char f : StoredFields(s.command, version)) {
        switch (f) {
        case 'x': o.WriteInt32(s.x); break;
        case 'y': o.WriteInt32(s.y); break;
        case 'X': o.WriteInt32(s.x2); break;
        case 'Y': o.WriteInt32(s.y2); break;
        case 'w': o.WriteInt32(s.w); break;
        case 'h': o.WriteInt32(s.h); break;
        case 'q': o.WriteInt32(s.radiusX); break;
        case 'Q':
            o.WriteInt32(s.radiusX);
            o.WriteInt32(s.radiusY);
            break;
        case 'L':
            o.WriteInt32(static_cast<int32_t>(s.coordinates.size()));
            for (int32_t e : s.coordinates) o.WriteInt32(e);
            break;
        case 'o':
            o.WriteInt32(s.arcStart);
            o.WriteInt32(s.arcSweep);
            break;
        case 'i': o.WriteInt32(s.lineWidth); break;
        case 'e': o.WriteBool(s.endRounding); break;
        case 'k': o.WriteBool(s.cornerRounding); break;
        case 'd': o.WriteInt32(s.angle); break;
        case 'C': o.WriteString(s.cgName); break;
        case 'T': o.WriteString(s.text); break;
        case 'F': o.WriteBool(s.whole); break;
        case 'r': o.WriteInt32(s.r); break;
        case 'g': o.WriteInt32(s.g); break;
        case 'b': o.WriteInt32(s.b); break;
        case 'a': o.WriteInt32(s.a); break;
        case 'R': o.WriteInt32(s.r2); break;
        case 'G': o.WriteInt32(s.g2); break;
        case 'K': o.WriteInt32(s.b2); break;
        case 'A': o.WriteInt32(s.a2); break;
        case 's':
            for (int32_t e : {s.srcX, s.srcY, s.srcW, s.srcH}) o.WriteInt32(e);
            break;
        case 'I': o.WriteByte(s.interpolation); break;
        case 'N': o.WriteInt32(s.interpolation); break;
        case 'B': o.WriteInt32(s.blur); break;
        case 'n': o.WriteInt32(s.fontType); break;
        case 'z': o.WriteInt32(s.fontSize); break;
        case '1':
            for (int32_t e : {s.fontR, s.fontG, s.fontB}) o.WriteInt32(e);
            break;
        case 'W': o.WriteFloat(s.weight); break;
        case '2':
            for (int32_t e : {s.edgeR, s.edgeG, s.edgeB}) o.WriteInt32(e);
            break;
        case 'E': o.WriteFloat(s.edge); break;
        case 'c': o.WriteInt32(s.characterSpacing); break;
        case 'l': o.WriteInt32(s.lineSpacing); break;
        case 'D': o.WriteInt32(s.dropped); break;
        default: break;
        }
    }
}

std::vector<uint8_t> WriteStepList(const std::vector<SStep>& steps, int32_t areaX, int32_t areaY, int32_t areaW,
                                   int32_t areaH, int32_t version) {
    fileimage::CFileImageMaker o;
    o.WriteInt32(static_cast<int32_t>(steps.size()));
    for (const SStep& s : steps) WriteStep(o, s, version);
    for (int32_t e : {areaX, areaY, areaW, areaH}) o.WriteInt32(e);
    return o.GetData();
}

SStep SampleStep(int32_t command) {
    SStep s;
    s.command = command;
    s.x = 3, s.y = 4, s.x2 = 30, s.y2 = 40, s.w = 20, s.h = 10;
    s.srcX = 1, s.srcY = 2, s.srcW = 8, s.srcH = 6;
    s.r = 10, s.g = 20, s.b = 30, s.a = 40;
    s.r2 = 50, s.g2 = 60, s.b2 = 70, s.a2 = 80;
    s.blur = 5, s.characterSpacing = 2, s.lineSpacing = 3;
    s.fontType = 1, s.fontSize = 20;
    s.fontR = 11, s.fontG = 22, s.fontB = 33;
    s.weight = 1.5f, s.edge = 2.25f;
    s.edgeR = 44, s.edgeG = 55, s.edgeB = 66;
    s.text = "ab\"c";
    s.cgName = "cg\\name";
    s.whole = true;
    s.radiusX = 7, s.radiusY = 9;
    s.lineWidth = 3;
    s.endRounding = true, s.cornerRounding = true;
    s.angle = 15, s.arcStart = 30, s.arcSweep = 90;
    s.interpolation = 2;
    s.dropped = 99;
    s.coordinates = {1, 2, 3, 4, 5};
    return s;
}

}  // namespace steplist
