/*
 * Gives a part a hit area without pixels, from four corners, a display area and a mode flag. In
 * rectangle mode the corners supply just a width and a height, which the display area cuts before
 * the shared rectangle test gets them. In the other mode the corners form a free quad, tested in
 * pixels around the part's projected origin. The save image, the activity text and the activity
 * keys carry the same flag, corners and area, so writer and reader of a form have to change
 * together.
 */
#include "partsengine/sprites/rectdetection.h"

#include <algorithm>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/displayinfo.h"

namespace partsengine {

namespace {

const char* const kCornerKeys[4] = {"左上", "右上", "左下", "右下"};

// Works in double so that the difference is not rounded to a float first: x values 10, 110, 20 and
// 90 give 100.
int32_t Spread(float a, float b, float c, float d) {
    return TruncToInt(static_cast<double>(std::max({a, b, c, d})) - static_cast<double>(std::min({a, b, c, d})));
}

}  // namespace

void CRectangleDetectionSprite::SetCorner(int32_t corner, float x, float y) {
    if (corner >= 0 && corner < 4) m_corners[corner] = {x, y};
}

SPointF CRectangleDetectionSprite::GetCorner(int32_t corner) const {
    return corner >= 0 && corner < 4 ? m_corners[corner] : SPointF{};
}

// Both sizes are read before a corner changes, because GetWidth and GetHeight work from these same
// corners. The extras go on top of the size shown now, and the 64-bit sum cannot overflow.
void CRectangleDetectionSprite::RefreshRectangle(int32_t extraWidth, int32_t extraHeight) {
    const float w = static_cast<float>(int64_t{extraWidth} + GetWidth());
    const float h = static_cast<float>(int64_t{extraHeight} + GetHeight());
    m_corners[kTopLeft] = {0.0f, 0.0f};
    m_corners[kTopRight] = {w, 0.0f};
    m_corners[kBottomLeft] = {0.0f, h};
    m_corners[kBottomRight] = {w, h};
}

namespace {
// A rectangle-mode sprite's shown area: its corners' rectangle cut by the display area.
common::CRect ShownRect(const common::CRect& area, const SPointF* c) {
    // Reads one x and one y only, so the rectangle is taken to start at (0, 0), as
    // RefreshRectangle leaves it.
    return VisibleArea(area, TruncToInt(c[CRectangleDetectionSprite::kTopRight].x),
                       TruncToInt(c[CRectangleDetectionSprite::kBottomLeft].y), true);
}
}  // namespace

int32_t CRectangleDetectionSprite::GetWidth() {
    const SPointF* c = m_corners;
    if (!m_rectangleMode) return Spread(c[0].x, c[1].x, c[2].x, c[3].x);
    return ShownRect(m_area, c).size.width;
}

int32_t CRectangleDetectionSprite::GetHeight() {
    const SPointF* c = m_corners;
    if (!m_rectangleMode) return Spread(c[0].y, c[1].y, c[2].y, c[3].y);
    return ShownRect(m_area, c).size.height;
}

bool CRectangleDetectionSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool) {
    if (m_rectangleMode) {
        // GetWidth and GetHeight's area, worked out once.
        const common::CRect shown = ShownRect(m_area, m_corners);
        return HitTestPartRect(static_cast<float>(x), static_cast<float>(y), state, shown.size.width, shown.size.height,
                               m_hitRect);
    }
    // The free corners ignore the part's rotation and scale: only its origin moves them.
    const SVertex origin = ProjectLocalPoint(state.GetProjection(), 0.0f, 0.0f, state.transform.matrix);
    // Moves the point into the corners' frame: with the origin at (100, 50), the screen point
    // (110, 60) is tested as (10, 10).
    const float px = static_cast<float>(int64_t{x} - TruncToInt(origin.x));
    const float py = static_cast<float>(int64_t{y} - TruncToInt(origin.y));
    const float scale = GetDisplayInfo().scale;
    SPointF corners[4];
    // The stored corners are unscaled while the point is in screen pixels: at scale 1.5 a corner
    // at 20 lies at 30.
    for (int i = 0; i < 4; ++i) corners[i] = {m_corners[i].x * scale, m_corners[i].y * scale};
    return IsPointInQuad(px, py, corners);
}

bool CRectangleDetectionSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteByte(m_rectangleMode ? 1 : 0);
    for (const SPointF& c : m_corners) {
        out.WriteFloat(c.x);
        out.WriteFloat(c.y);
    }
    WriteArea(out, m_area);
    return true;
}

bool CRectangleDetectionSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool) {
    bool mode = false;
    if (!in.ReadBool(mode)) return false;
    m_rectangleMode = mode;
    // Each value is stored as soon as it is read, so a record that ends early leaves the mode and
    // the corners before the break changed.
    for (SPointF& c : m_corners) {
        float x = 0.0f, y = 0.0f;
        if (!in.ReadFloat(x)) return false;
        c.x = x;
        if (!in.ReadFloat(y)) return false;
        c.y = y;
    }
    return ReadArea(in, m_area);
}

bool CRectangleDetectionSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("矩形モード = ") + (m_rectangleMode ? "1" : "0"));
    for (int i = 0; i < 4; ++i)
        w.WriteLine(
            common::FormatString(common::Cp932(kCornerKeys[i]) + " = [%f, %f]", m_corners[i].x, m_corners[i].y));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CRectangleDetectionSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool) {
    // Only the value 1 selects rectangle mode; a missing key gives free corners, although a new
    // sprite starts in rectangle mode.
    m_rectangleMode = reader.GetInt(common::Cp932("矩形モード"), 0) == 1;
    for (int i = 0; i < 4; ++i) {
        const common::CEXArrayReader a(reader.GetArray(common::Cp932(kCornerKeys[i])));
        m_corners[i] = {a.GetFloat(0, 0.0f), a.GetFloat(1, 0.0f)};
    }
    if (!ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), m_area)) m_area = common::CRect(0, 0, 0, 0);
    return true;
}

}  // namespace partsengine
