// The hundred shape steps, from one table of twenty shapes: each keeps its own guard, degenerate
// rule, operation, argument order and failure text; the blend modes draw the shape with colour and
// alpha into a cleared scratch surface and blend its touched area over the target.
#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/construction/constructionsteps.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"

namespace partsengine {

namespace {

// Values of the failure texts, by code: 1 2 3 4 the line's ends, x y w h, n vertex count,
// R radius, L S the two radii, o m the arc angles, i line width, e end rounding (丸め),
// E end rounding (端丸め), k corner rounding (角丸め), K corner rounding (丸め), d rotation.
struct SShapeStep {
    const char* label;
    // Codes of the values printed ahead of the colour; Values turns each letter into a label and
    // number.
    const char* before;
    // Codes of the values printed behind the colour: "ied" gives line width, end rounding and
    // rotation. An empty string adds nothing.
    const char* after;
    bool byRect;  // a curved shape given by the destination rectangle
};

// Indexed directly by shape code, so the rows must stay in the order of the kShape constants. A
// missing row would still compile but leave null strings that Values and FailureText would read.
const SShapeStep kSteps[kShapeCount] = {
    {"線描画", "1234", "ied", false},
    {"連続線描画", "n", "iEkd", false},
    {"矩形描画", "xywh", "ikd", false},
    {"多角形描画", "n", "ikd", false},
    {"円描画", "xyR", "i", false},
    {"円描画：矩形指定", "xywh", "i", true},
    {"楕円描画", "xyLS", "id", false},
    {"楕円描画：矩形指定", "xywh", "id", true},
    {"円弧描画", "xyLSom", "ied", false},
    {"円弧描画：矩形指定", "xywhom", "ied", true},
    {"扇形描画", "xyLSom", "id", false},
    {"扇形描画：矩形指定", "xywhom", "id", true},
    {"矩形塗りつぶし", "xywh", "kd", false},
    {"多角形塗りつぶし", "n", "Kd", false},
    {"円塗りつぶし", "xyR", "", false},
    {"円塗りつぶし：矩形指定", "xywh", "", true},
    {"楕円塗りつぶし", "xyLS", "d", false},
    {"楕円塗りつぶし：矩形指定", "xywh", "d", true},
    {"扇形塗りつぶし", "xyLSom", "d", false},
    {"扇形塗りつぶし：矩形指定", "xywhom", "d", true},
};

// Coordinates are x, y pairs; a leftover odd number is not counted, so 7 numbers make 3 vertices.
int32_t VertexCount(const CConstructionProcess& s) { return s.GetCoordinateCount() / 2; }

// Walks the code letters in order and joins the "label：value" pairs with single spaces, with none
// at either end. An empty code string gives an empty result, which FailureText tests for.
std::string Values(const char* codes, const CConstructionProcess& s) {
    std::string out;
    for (const char* c = codes; *c; ++c) {
        const char* label = "";
        int32_t v = 0;
        switch (*c) {
        case '1': label = "Ｘ１", v = s.x; break;
        case '2': label = "Ｙ１", v = s.y; break;
        case '3': label = "Ｘ２", v = s.x2; break;
        case '4': label = "Ｙ２", v = s.y2; break;
        case 'x': label = "Ｘ", v = s.x; break;
        case 'y': label = "Ｙ", v = s.y; break;
        case 'w': label = "幅", v = s.w; break;
        case 'h': label = "高さ", v = s.h; break;
        case 'n': label = "頂点数", v = VertexCount(s); break;
        case 'R': label = "半径", v = s.radiusX; break;
        case 'L': label = "長径", v = s.radiusX; break;
        case 'S': label = "短径", v = s.radiusY; break;
        case 'o': label = "開始角度", v = s.arcStart; break;
        case 'm': label = "移動角度", v = s.arcSweep; break;
        case 'i': label = "線幅", v = s.lineWidth; break;
        case 'e': label = "丸め", v = s.endRounding; break;
        case 'E': label = "端丸め", v = s.endRounding; break;
        case 'k': label = "角丸め", v = s.cornerRounding; break;
        case 'K': label = "丸め", v = s.cornerRounding; break;
        case 'd': label = "角度", v = s.angle; break;
        default: break;
        }
        if (!out.empty()) out += " ";
        out += std::string(label) + "：" + common::FormatString("%d", v);
    }
    return out;
}

// Builds the message as label, mode, leading values, colour, trailing values. Shape and mode index
// tables unchecked, so they must come from a successful ShapeOfCommand.
std::string FailureText(int32_t shape, int32_t mode, const CConstructionProcess& s) {
    const SShapeStep& step = kSteps[shape];
    const bool line = shape == kShapeLine || shape == kShapePolyline;
    // Indexed by step mode, so the order must match the kStep constants.
    static const char* const kModes[kStepModeCount] = {"ピクセル", "ピクセル＆アルファ", "アルファのみ", "ブレンド",
                                                       "アルファブレンド"};
    // The line uses a different wording in the two blend modes than the one in its table row.
    const char* label = shape == kShapeLine && mode >= kStepBlend ? "線の描画" : step.label;
    // The two open line shapes also name the alpha-only mode differently from the other shapes.
    const char* modeLabel = line && mode == kStepAlphaOnly ? "アルファ" : kModes[mode];
    const auto& c = s.colour1;
    std::string colour;
    // Only the channels the mode uses are listed: three for colour, one for alpha only, four
    // otherwise.
    if (mode == kStepPixel)
        colour = common::FormatString("Ｒ：%d Ｇ：%d Ｂ：%d", c.r, c.g, c.b);
    else if (mode == kStepAlphaOnly)
        colour = common::FormatString("Ａ：%d", c.a);
    else
        colour = common::FormatString("Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d", c.r, c.g, c.b, c.a);
    std::string text = std::string("【構築手順】") + label + "（" + modeLabel + "）に失敗しました。" +
                       Values(step.before, s) + " " + colour;
    // Tested before it is added so that a shape without trailing values, such as the filled
    // circle, leaves no stray space behind the colour.
    const std::string after = Values(step.after, s);
    if (!after.empty()) text += " " + after;
    // Converted once, after all the pieces are joined, so everything up to here must be in the
    // same encoding as the literals.
    return common::Cp932(text + "\n");
}

// Degenerate shapes: 0 go on, 1 true with nothing drawn, -1 false without a text.
int32_t Degenerate(int32_t shape, int32_t mode, const CConstructionProcess& s) {
    switch (shape) {
    // A line goes on even when both ends are the same point.
    case kShapeLine: return 0;
    case kShapePolyline:
    case kShapePolygon:
    // Too few vertices is the one degenerate case that reports false; empty sizes count as
    // success.
    case kShapeFillPolygon: return VertexCount(s) < 2 ? -1 : 0;
    case kShapeRect:
    case kShapeFillRect: return s.w < 1 || s.h < 1 ? 1 : 0;
    case kShapeCircle:
    // Circles read only radiusX, so radiusY has no say here.
    case kShapeFillCircle: return s.radiusX < 1 ? 1 : 0;
    default: break;
    }
    // What remains are the ellipses, arcs and sectors, and the circles given by a rectangle, which
    // go on to the size tests below.
    if (!kSteps[shape].byRect) return s.radiusX < 1 || s.radiusY < 1 ? 1 : 0;
    // Colour mode skips only when both sizes are below 1. A 10 by 0 rectangle is therefore still
    // drawn in this mode but skipped in the other four.
    if (mode == kStepPixel) return s.w < 1 && s.h < 1 ? 1 : 0;
    return s.w < 1 || s.h < 1 ? 1 : 0;
}

// Fills a circle record and a pixel writer with the same channels, then draws a disc or a ring.
// Rotation is not used, as it would not change a circle.
bool Circle(CRasterTarget& t, int32_t raster, const CConstructionProcess& s, bool byRect, bool fill) {
    CCircleRaster c;
    c.owner = &t;
    if (byRect) {
        // The larger side sets the diameter and the circle starts from the top left corner. For 10
        // by 6 at 0,0 the radius is 5 and the centre 5.5,5.5, so it reaches below the rectangle.
        c.radius = 0.5 * std::max(s.w, s.h);
        c.cx = s.x + 0.5 + c.radius;
        c.cy = s.y + 0.5 + c.radius;
    } else {
        c.radius = s.radiusX;
        // The added half puts the centre in the middle of the pixel instead of on its corner.
        c.cx = s.x + 0.5;
        c.cy = s.y + 0.5;
    }
    // Channels that the raster mode does not use are set to 0 in both the record and the writer.
    const bool colour = raster != kModeAlpha;
    const bool alpha = raster != kModeColour;
    c.r = colour ? s.colour1.r : 0;
    c.g = colour ? s.colour1.g : 0;
    c.b = colour ? s.colour1.b : 0;
    c.a = alpha ? s.colour1.a : 0;
    c.lineWidth = fill ? 0 : s.lineWidth;
    CPixelWriter writer(t, raster, c.r, c.g, c.b, c.a);
    return fill ? c.Fill(writer) : c.DrawRing(writer);
}

// Alpha-only sector fill, set up by hand here; the colour variants go through the target's own
// functions.
bool SectorAlpha(CRasterTarget& t, const CConstructionProcess& s, bool byRect) {
    CSectorRaster sector;
    sector.owner = &t;
    if (byRect) {
        // Each axis uses its own half size, unlike Circle: 10 by 6 at 0,0 gives centre 5.5,3.5 and
        // radii 5 and 3.
        sector.cx = s.x + 0.5 + 0.5 * s.w;
        sector.cy = s.y + 0.5 + 0.5 * s.h;
        sector.rx = 0.5 * s.w;
        sector.ry = 0.5 * s.h;
    } else {
        sector.cx = s.x + 0.5;
        sector.cy = s.y + 0.5;
        sector.rx = s.radiusX;
        sector.ry = s.radiusY;
    }
    sector.start = s.arcStart;
    sector.sweep = s.arcSweep;
    sector.a = s.colour1.a;
    sector.angle = s.angle;
    CPixelWriter writer(t, kModeAlpha, 0, 0, 0, s.colour1.a);
    return sector.Fill(writer);
}

// One call of the shape's operation in raster mode 1 (colour), 2 (alpha) or 3 (both).
bool Draw(CRasterTarget& t, int32_t shape, int32_t raster, const CConstructionProcess& s) {
    const int32_t r = s.colour1.r, g = s.colour1.g, b = s.colour1.b, a = s.colour1.a;
    const int32_t lw = s.lineWidth, deg = s.angle, st = s.arcStart, sw = s.arcSweep;
    // The roundings are stored as numbers; a value other than 0 switches them on.
    const bool ends = s.endRounding, corners = s.cornerRounding;
    // When neither flag is set the mode is colour with alpha, which is why the last return in each
    // case has no test.
    const bool c1 = raster == kModeColour, al = raster == kModeAlpha;
    switch (shape) {
    case kShapeLine:
        if (c1) return CStrokeRaster::DrawLineColour(t, s.x, s.y, s.x2, s.y2, r, g, b, lw, ends, deg);
        if (al) return CStrokeRaster::DrawLineAlpha(t, s.x, s.y, s.x2, s.y2, a, lw, ends, deg);
        return CStrokeRaster::DrawLineColourAlpha(t, s.x, s.y, s.x2, s.y2, r, g, b, a, lw, ends, deg);
    case kShapePolyline:
        if (c1) return CStrokeRaster::DrawPolylineColour(t, s.coordinates, r, g, b, lw, ends, corners, deg);
        if (al) return CStrokeRaster::DrawPolylineAlpha(t, s.coordinates, a, lw, ends, corners, deg);
        return CStrokeRaster::DrawPolylineColourAlpha(t, s.coordinates, r, g, b, a, lw, ends, corners, deg);
    case kShapeRect:
        if (c1) return CClosedStrokeRaster::DrawRectColour(t, s.x, s.y, s.w, s.h, r, g, b, lw, corners, deg);
        if (al) return CClosedStrokeRaster::DrawRectAlpha(t, s.x, s.y, s.w, s.h, a, lw, corners, deg);
        return CClosedStrokeRaster::DrawRectColourAlpha(t, s.x, s.y, s.w, s.h, r, g, b, a, lw, corners, deg);
    case kShapePolygon:
        if (c1) return CClosedStrokeRaster::DrawPolygonColour(t, s.coordinates, r, g, b, lw, corners, deg);
        if (al) return CClosedStrokeRaster::DrawPolygonAlpha(t, s.coordinates, a, lw, corners, deg);
        return CClosedStrokeRaster::DrawPolygonColourAlpha(t, s.coordinates, r, g, b, a, lw, corners, deg);
    case kShapeCircle: return Circle(t, raster, s, false, false);
    case kShapeCircleInRect: return Circle(t, raster, s, true, false);
    case kShapeEllipse:
        if (c1) return t.DrawEllipse(s.x, s.y, s.radiusX, s.radiusY, r, g, b, lw, deg);
        if (al) return t.DrawEllipseToAlpha(s.x, s.y, s.radiusX, s.radiusY, a, lw, deg);
        return t.DrawEllipseColourAlpha(s.x, s.y, s.radiusX, s.radiusY, r, g, b, a, lw, deg);
    case kShapeEllipseInRect:
        if (c1) return t.DrawEllipseInRect(s.x, s.y, s.w, s.h, r, g, b, lw, deg);
        if (al) return t.DrawEllipseInRectAlpha(s.x, s.y, s.w, s.h, a, lw, deg);
        return t.DrawEllipseInRectColourAlpha(s.x, s.y, s.w, s.h, r, g, b, a, lw, deg);
    case kShapeArc:
        if (c1) return t.DrawArcColour(s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, lw, ends, deg);
        // The alpha-only arcs are static functions of CArcRaster with the target as first
        // argument, while the other two modes are members of the target.
        if (al) return CArcRaster::DrawArcAlpha(t, s.x, s.y, s.radiusX, s.radiusY, st, sw, a, lw, ends, deg);
        return t.DrawArcColourAlpha(s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, a, lw, ends, deg);
    case kShapeArcInRect:
        if (c1) return t.DrawArcInRectColour(s.x, s.y, s.w, s.h, st, sw, r, g, b, lw, ends, deg);
        if (al) return CArcRaster::DrawArcInRectAlpha(t, s.x, s.y, s.w, s.h, st, sw, a, lw, ends, deg);
        return t.DrawArcInRectColourAlpha(s.x, s.y, s.w, s.h, st, sw, r, g, b, a, lw, ends, deg);
    case kShapeSector:
        if (c1)
            return CSectorOutlineRaster::DrawSectorColour(t, s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, lw, deg);
        if (al) return CSectorOutlineRaster::DrawSectorAlpha(t, s.x, s.y, s.radiusX, s.radiusY, st, sw, a, lw, deg);
        return CSectorOutlineRaster::DrawSectorColourAlpha(t, s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, a, lw,
                                                           deg);
    case kShapeSectorInRect:
        if (c1) return CSectorOutlineRaster::DrawSectorInRectColour(t, s.x, s.y, s.w, s.h, st, sw, r, g, b, lw, deg);
        if (al) return CSectorOutlineRaster::DrawSectorInRectAlpha(t, s.x, s.y, s.w, s.h, st, sw, a, lw, deg);
        return CSectorOutlineRaster::DrawSectorInRectColourAlpha(t, s.x, s.y, s.w, s.h, st, sw, r, g, b, a, lw, deg);
    // The braces are needed: without them the later case labels would jump past the construction
    // of path, which does not compile.
    case kShapeFillRect: {
        CShapePath path;
        path.AddRectPath(s.x, s.y, s.w, s.h, corners);
        // Rotates the finished outline, rounded corners included, so it has to come after
        // AddRectPath and before the fill.
        path.Rotate(deg);
        if (c1) return t.FillShapeColour(path, r, g, b);
        if (al) return t.FillShapeAlpha(path, a);
        return t.FillShapeColourAlpha(path, r, g, b, a);
    }
    case kShapeFillPolygon:
        if (c1) return t.FillPolygonColour(s.coordinates, r, g, b, corners, deg);
        if (al) return t.FillPolygonAlpha(s.coordinates, a, corners, deg);
        return t.FillPolygonColourAlpha(s.coordinates, r, g, b, a, corners, deg);
    case kShapeFillCircle: return Circle(t, raster, s, false, true);
    case kShapeFillCircleInRect: return Circle(t, raster, s, true, true);
    case kShapeFillEllipse:
        if (c1) return t.FillEllipse(s.x, s.y, s.radiusX, s.radiusY, r, g, b, deg);
        if (al) return t.FillEllipseToAlpha(s.x, s.y, s.radiusX, s.radiusY, a, deg);
        return t.FillEllipseColourAlpha(s.x, s.y, s.radiusX, s.radiusY, r, g, b, a, deg);
    case kShapeFillEllipseInRect:
        if (c1) return t.FillEllipseInRect(s.x, s.y, s.w, s.h, r, g, b, deg);
        if (al) return t.FillEllipseInRectAlpha(s.x, s.y, s.w, s.h, a, deg);
        return t.FillEllipseInRectColourAlpha(s.x, s.y, s.w, s.h, r, g, b, a, deg);
    case kShapeFillSector:
        if (c1) return t.FillSector(s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, deg);
        if (al) return SectorAlpha(t, s, false);
        return t.FillSectorColourAlpha(s.x, s.y, s.radiusX, s.radiusY, st, sw, r, g, b, a, deg);
    // Takes the filled sector given by a rectangle, the last table row. A shape added without its
    // own case would also land here.
    default:
        if (c1) return t.FillSectorInRect(s.x, s.y, s.w, s.h, st, sw, r, g, b, deg);
        if (al) return SectorAlpha(t, s, true);
        return t.FillSectorInRectColourAlpha(s.x, s.y, s.w, s.h, st, sw, r, g, b, a, deg);
    }
}

}  // namespace

// Gives the text for a step without running it; the string is empty when the command is not a
// shape step.
std::string ShapeStepFailureText(const CConstructionProcess& s) {
    int32_t shape = 0, mode = 0;
    return ShapeOfCommand(s.command, shape, mode) ? FailureText(shape, mode, s) : std::string();
}

// Hands out a surface of exactly the asked size, reusing the held one when the size matches. The
// holder keeps ownership, so the pointer is good only until the next Take with another size or a
// GiveBack that drops the surface. Null means that creation failed.
CSpriteSurface* CShapeScratch::Take(int32_t w, int32_t h) {
    if (!m_surface || m_width != w || m_height != h) {
        m_surface = std::make_unique<CSpriteSurface>();
        if (!m_surface->CreateSurface(w, h, 0, 0, 0, 0)) {
            // Dropping the failed surface makes the next Take try again, whatever size is still
            // recorded.
            m_surface.reset();
            return nullptr;
        }
        m_width = w, m_height = h;
    }
    // Empties the box so that after drawing it covers the new shape alone; RunShapeStep blends
    // exactly that area.
    m_surface->DirtyBox().Reset();
    return m_surface.get();
}

// Wipes the drawn area back to zero so that the next Take can reuse the surface without creating
// it again. With clean false, or when the wipe fails, the surface is dropped.
void CShapeScratch::GiveBack(bool clean) {
    if (!m_surface) return;
    const common::CRect drawn = m_surface->GetDirtyRect();
    // Spans still waiting in the batch must not turn up in the next shape drawn on this surface.
    m_surface->ClearSpanBatch();
    // Every write of a finished shape lies inside its dirty box; a failed one may have stopped
    // anywhere, so its surface is not used again.
    if (!clean || (drawn.size.width > 0 && drawn.size.height > 0 &&
                   !m_surface->FillRectAlpha(drawn.position.x, drawn.position.y, drawn.size.width, drawn.size.height, 0,
                                             0, 0, 0)))
        m_surface.reset();
}

// Runs one step: guard, degenerate test, then either a direct draw or a draw into scratch followed
// by a blend. With kept the scratch surface survives for later steps; kept may be null, and then a
// local one serves this call.
bool RunShapeStep(CSpriteSurface& target, const CConstructionProcess& s, CShapeScratch* kept) {
    int32_t shape = 0, mode = 0;
    // Commands that are not shape steps succeed without touching the target.
    if (!ShapeOfCommand(s.command, shape, mode)) return true;
    // Alpha only needs an alpha plane, the other modes an engine sprite. This refusal writes no
    // trace text, unlike a failed draw.
    if (mode == kStepAlphaOnly ? !target.HasAlpha() : !target.EngineSprite()) return false;
    const int32_t degenerate = Degenerate(shape, mode, s);
    // Maps 1 to true and -1 to false, both without a text.
    if (degenerate != 0) return degenerate > 0;
    // The text is made only on failure: the step's values do not change while it runs.
    auto fail = [&] {
        common::TraceOutput(FailureText(shape, mode, s));
        return false;
    };
    // Relies on the three direct modes being numbered below kStepBlend.
    if (mode < kStepBlend) {
        // Translates step modes to raster modes, whose order differs: step mode 1 is colour with
        // alpha, raster mode 3, and step mode 2 is alpha only, raster mode 2.
        static const int32_t kRaster[3] = {kModeColour, kModeColourAlpha, kModeAlpha};
        return Draw(target, shape, kRaster[mode], s) || fail();
    }
    // Declared at function level so that a local scratch surface lives until the blend is done.
    CShapeScratch own;
    CShapeScratch& holder = kept ? *kept : own;
    // Same size as the target, so the shape is drawn at its own coordinates and needs no offset
    // when blended.
    CSpriteSurface* scratch = holder.Take(target.GetWidth(), target.GetHeight());
    if (!scratch) return fail();
    if (!Draw(*scratch, shape, kModeColourAlpha, s)) {
        // A broken-off draw may have left pixels outside the dirty box, so the surface is dropped,
        // not wiped.
        holder.GiveBack(false);
        return fail();
    }
    const common::CRect touched = scratch->GetDirtyRect();
    // In the blend modes a draw that touched nothing counts as a failure, even though Draw
    // returned true.
    if (touched.size.width < 1 || touched.size.height < 1) {
        holder.GiveBack(false);
        return fail();
    }
    {
        // The inner block ends the life of source before GiveBack wipes or drops the surface it
        // was taken from.
        const auto source = scratch->GetEngineSurface();
        const int32_t x = touched.position.x, y = touched.position.y;
        if (mode == kStepBlend)
            target.BlendFrom(x, y, source, x, y, touched.size.width, touched.size.height);
        else
            target.AlphaBlendFrom(x, y, source, x, y, touched.size.width, touched.size.height);
    }
    // Wiping pays only when the surface is kept; the local one is about to be destroyed, so it is
    // simply dropped.
    holder.GiveBack(kept != nullptr);
    return true;
}

}  // namespace partsengine
