/*
 * Carries out one construction record on a surface bridge: RunConstructionStep picks a function by
 * the record's command, and that function draws, traces a message when its operation fails, and
 * returns whether the list may go on. Create steps set up the bridge's surface themselves; the
 * other steps handled here need one made earlier, and shape commands go to RunShapeStep. Area
 * steps take their rectangle from Effective, while text and CG steps first build a picture in a
 * bridge of their own and then put it onto the target. What one step draws stays in the bridge for
 * the next, so the order of records matters.
 */
#include "partsengine/construction/constructionsteps.h"

#include <algorithm>

#include "cg/textsurface/textsurfacemanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"

namespace partsengine {

namespace {

namespace constructionsteps {

// The dash character of cp932 (a horizontal bar): drawn as one bar per run.
const std::string kDash = "\x81\x5C";

// The format literal is UTF-8 and is converted to cp932 before the arguments go in, because text
// arguments such as the drawn text are cp932 already and must not be converted again.
template <class... Args>
void Trace(const char* utf8Format, const Args&... args) {
    common::TraceOutput(common::FormatString(common::Cp932(utf8Format), args...));
}

}  // namespace constructionsteps

// Saturates instead of wrapping: callers add positions and sizes in 64 bits, so 2147483647 + 1
// comes back as 2147483647 and not as a negative coordinate.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The rectangle a step with the whole flag works on.
struct SRect {
    int32_t x, y, w, h;
};
// With the whole flag the record's own rectangle is ignored and the surface's present size is
// used, so the result depends on which create step ran before. Failure traces print this
// rectangle, not the record's.
SRect Effective(CSpriteSurface& bridge, const CConstructionProcess& s) {
    if (s.whole) return {0, 0, bridge.GetWidth(), bridge.GetHeight()};
    return {s.x, s.y, s.w, s.h};
}

// The bridge is cleared before the attempt, so that after a failure no earlier picture stands in
// for the surface that was asked for. The other two create steps keep the same order.
bool CreateSurface(CSpriteSurface& bridge, const CConstructionProcess& s) {
    bridge.Clear();
    if (bridge.CreateSurface(s.w, s.h, 0, 0, 0, 255)) return true;
    constructionsteps::Trace("【構築手順】サーフェイスの作成に失敗しました。幅：%d 高さ：%d\n", s.w, s.h);
    return false;
}

bool CreatePixelOnlySurface(CSpriteSurface& bridge, const CConstructionProcess& s) {
    bridge.Clear();
    if (bridge.CreatePixelOnlySurface(s.w, s.h)) return true;
    constructionsteps::Trace("【構築手順】ピクセルのみサーフェイスの作成に失敗しました。幅：%d 高さ：%d\n", s.w, s.h);
    return false;
}

bool CreateCGSurface(CSpriteSurface& bridge, const CConstructionProcess& s) {
    bridge.Clear();
    if (bridge.LoadCG(s.cgName, false)) return true;
    constructionsteps::Trace("【構築手順】ＣＧサーフェイスの作成に失敗しました。ＣＧ名：%s\n", s.cgName);
    return false;
}

bool Fill(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    const auto& c = s.colour1;
    if (bridge.FillRect(e.x, e.y, e.w, e.h, c.r, c.g, c.b)) return true;
    constructionsteps::Trace(
        "【構築手順】塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n", e.x, e.y, e.w,
        e.h, c.r, c.g, c.b);
    return false;
}

bool BlendFill(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    const auto& c = s.colour1;
    if (bridge.BlendFillRect(e.x, e.y, e.w, e.h, c.r, c.g, c.b, c.a)) return true;
    constructionsteps::Trace(
        "【構築手順】ブレンド塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n",
        e.x, e.y, e.w, e.h, c.r, c.g, c.b, c.a);
    return false;
}

// A surface without an alpha map is not a failure here: the step is traced as skipped and returns
// true, so the rest of the list still runs.
bool FillAlphaOnly(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    const int32_t a = s.colour1.a;
    if (!bridge.HasAlpha()) {
        constructionsteps::Trace(
            "【構築手順】サーフェイスにアルファマップが含まれていません。\n手順をスキップします。Ｘ：%d Ｙ：%d 幅：%d "
            "高さ：%d Ａ：%d\n",
            e.x, e.y, e.w, e.h, a);
        return true;
    }
    if (bridge.FillRectAlphaOnly(e.x, e.y, e.w, e.h, a)) return true;
    constructionsteps::Trace("【構築手順】アルファのみ塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ａ：%d\n",
                             e.x, e.y, e.w, e.h, a);
    return false;
}

bool FillWithAlpha(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    const auto& c = s.colour1;
    auto fail = [&] {
        constructionsteps::Trace(
            "【構築手順】アルファ込み塗りつぶしに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n",
            e.x, e.y, e.w, e.h, c.r, c.g, c.b, c.a);
        return false;
    };
    if (!bridge.HasAlpha()) {
        constructionsteps::Trace(
            "【構築手順】サーフェイスにアルファマップが含まれていません。\nＡ要素を無視してアルファ込み塗りつぶしを実行し"
            "ます。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d Ａ：%d\n",
            e.x, e.y, e.w, e.h, c.r, c.g, c.b, c.a);
        if (!bridge.FillRect(e.x, e.y, e.w, e.h, c.r, c.g, c.b)) return fail();
    }
    if (bridge.FillRectAlpha(e.x, e.y, e.w, e.h, c.r, c.g, c.b, c.a)) return true;
    return fail();
}

// Draws one-pixel-high rows from colour1 at the top towards colour2. The division is by the
// height, not by height - 1, so colour2 itself is not reached: from 0 to 255 over 4 rows a channel
// gets 0, 63, 127 and 191. A height below 1 draws nothing and succeeds, which also keeps the
// divisor above zero.
bool Gradient(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    if (e.h < 1) return true;
    const auto& c1 = s.colour1;
    const auto& c2 = s.colour2;
    // The differences are 64-bit because both the subtraction and the later product with the row
    // index could overflow 32 bits. They may be negative, for a channel that gets darker
    // downwards.
    const int64_t dr = int64_t{c2.r} - c1.r, dg = int64_t{c2.g} - c1.g, db = int64_t{c2.b} - c1.b;
    for (int32_t i = 0; i < e.h; ++i) {
        if (bridge.FillRect(e.x, Clamp32(int64_t{e.y} + i), e.w, 1, Clamp32(c1.r + dr * i / e.h),
                            Clamp32(c1.g + dg * i / e.h), Clamp32(c1.b + db * i / e.h)))
            continue;
        constructionsteps::Trace("【構築手順】グラデーションの書き込みに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n",
                                 e.x, e.y, e.w, e.h);
        return false;
    }
    return true;
}

// Works like Gradient, but on alpha and along either axis: horizontal walks columns from left to
// right, otherwise rows from top to bottom. Existing alpha is passed through MultiplyAlpha rather
// than replaced, so an earlier alpha step still shows in the result. From 255 to 0 over 5 strips
// the values are 255, 204, 153, 102 and 51.
bool AlphaGradient(CSpriteSurface& bridge, const CConstructionProcess& s, bool horizontal) {
    const SRect e = Effective(bridge, s);
    const int32_t n = horizontal ? e.w : e.h;
    if (n < 1) return true;
    const int64_t a1 = s.colour1.a;
    const int64_t da = int64_t{s.colour2.a} - a1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t value = Clamp32(a1 + da * i / n);
        const bool ok = horizontal ? bridge.MultiplyAlpha(Clamp32(int64_t{e.x} + i), e.y, 1, e.h, value)
                                   : bridge.MultiplyAlpha(e.x, Clamp32(int64_t{e.y} + i), e.w, 1, value);
        if (ok) continue;
        constructionsteps::Trace(
            "【構築手順】アルファマップグラデーションの書き込みに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n", e.x,
            e.y, e.w, e.h);
        return false;
    }
    return true;
}

// How a picture (a glyph, a CG part) is put onto the run's surface.
enum class Put { Blend, Copy, AlphaBlend, AlphaPaint };

// Puts the top left w by h pixels of the source at dx, dy of the target. A plain copy depends on
// the target: with an alpha map it goes through CopyFrom, without one through CopyColourFrom.
bool PutSurface(CSpriteSurface& bridge, Put how, int32_t dx, int32_t dy, const common::CInterfacePtr<ISurface>& source,
                int32_t w, int32_t h) {
    switch (how) {
    case Put::Blend: return bridge.BlendFrom(dx, dy, source, 0, 0, w, h);
    case Put::AlphaBlend: return bridge.AlphaBlendFrom(dx, dy, source, 0, 0, w, h);
    case Put::AlphaPaint: return bridge.AlphaPaintFrom(dx, dy, source, w, h);
    case Put::Copy:
        return bridge.HasAlpha() ? bridge.CopyFrom(dx, dy, source, w, h) : bridge.CopyColourFrom(dx, dy, source, w, h);
    }
    return false;
}

// Walks the text with a pen that starts at the record's position. A newline moves the pen down, a
// run of dashes is drawn as one bar, and another character is rendered into the glyph bridge and
// put at the pen. The results of PutSurface are not tested, so a refused picture does not end the
// step; the one failure is a dash surface that cannot be made.
bool Text(CSpriteSurface& bridge, const CConstructionProcess& s, Put how) {
    const int32_t width = bridge.GetWidth();
    const int32_t height = bridge.GetHeight();
    const std::vector<std::string> characters = SplitTextCharacters(s.text);
    CSpriteSurface glyph;
    // The font settings are set once, before the loop; the one glyph bridge then serves all
    // characters and dash runs of the text.
    glyph.TextProperty() = s.textProperty;
    // The pen is kept in 64 bits, so long texts and large spacings cannot overflow it; it is
    // clamped to 32 bits only where a picture is put.
    int64_t px = s.x, py = s.y;
    for (size_t i = 0; i < characters.size();) {
        const std::string& ch = characters[i];
        // Back to the record's x, not to the surface's left edge, and down by the text height plus
        // the line spacing.
        if (ch == "\n") {
            px = s.x;
            py += int64_t{s.textProperty.GetTextHeight()} + s.lineSpacing;
            ++i;
            continue;
        }
        if (ch == constructionsteps::kDash) {
            // The current character is already known to be a dash, so n ends at 1 or more and the
            // i += n below always moves forward.
            int32_t n = 0;
            while (i + n < characters.size() && characters[i + n] == constructionsteps::kDash) ++n;
            const common::CSize run = MeasureDashRun(n, s.textProperty, s.characterSpacing);
            if (!glyph.CreateDashSurface(run.width, run.height)) {
                constructionsteps::Trace("【構築手順】テキスト書き込みに失敗しました。Ｘ：%d Ｙ：%d テキスト：%s\n",
                                         s.x, s.y, s.text);
                return false;
            }
            // Cuts the bar at the surface's right and bottom edges: on a surface 100 wide with the
            // pen at 90, a bar 76 wide is put with width 10. The pen then moves on by this cut
            // width, whereas a glyph below moves it by its full width.
            const int32_t w = Clamp32(std::min<int64_t>(run.width, width - px));
            const int32_t h = Clamp32(std::min<int64_t>(run.height, height - py));
            PutSurface(bridge, how, Clamp32(px), Clamp32(py), glyph.GetEngineSurface(), w, h);
            px += int64_t{w} + s.characterSpacing;
            i += n;
            continue;
        }
        // A character the text surfaces cannot render draws nothing; the pen moves on by the
        // spacing alone (the glyph bridge is cleared so no earlier picture stands in for it).
        glyph.Clear();
        // Stays 0 when rendering fails, which is what leaves the spacing alone to move the pen.
        int32_t gw = 0;
        if (glyph.RenderText(ch) && glyph.EngineSprite()) {
            gw = glyph.GetWidth();
            const int32_t gh = glyph.GetHeight();
            const int32_t w = Clamp32(std::min<int64_t>(gw, width - px));
            const int32_t h = Clamp32(std::min<int64_t>(gh, height - py));
            PutSurface(bridge, how, Clamp32(px), Clamp32(py), glyph.GetEngineSurface(), w, h);
        }
        px += int64_t{gw} + s.characterSpacing;
        ++i;
    }
    return true;
}

// Gives the opening of the failure trace for CGPart. The default covers the scaled alpha paint
// command, so a new CG part command needs a case of its own or it is reported under that text.
const char* CGPartText(int32_t command) {
    switch (command) {
    case kStepBlendCGPart: return "【構築手順】ＣＧ部分ブレンドに失敗しました。";
    case kStepCopyCGPart: return "【構築手順】ＣＧ部分コピーに失敗しました。";
    case kStepBlendCGPartScaled: return "【構築手順】ＣＧ部分拡大縮小ブレンドに失敗しました。";
    case kStepCopyCGPartScaled: return "【構築手順】ＣＧ部分拡大縮小コピーに失敗しました。";
    case kStepAlphaBlendCGPart: return "【構築手順】ＣＧ部分アルファブレンドに失敗しました。";
    case kStepAlphaBlendCGPartScaled: return "【構築手順】ＣＧ部分拡大縮小アルファブレンドに失敗しました。";
    case kStepAlphaPaintCGPart: return "【構築手順】ＣＧ部分アルファ塗りに失敗しました。";
    default: return "【構築手順】ＣＧ部分拡大縮小アルファ塗りに失敗しました。";
    }
}

// Loads a part of a CG into its own bridge, stretches it if scaled, and puts it at the record's
// position. A failed load, a failed stretch, a missing sprite and a refused put all end in the
// same trace, which lists both rectangles.
bool CGPart(CSpriteSurface& bridge, const CConstructionProcess& s, Put how, bool scaled) {
    auto fail = [&] {
        // The opening text is joined on after formatting, so it is not read as a format string
        // itself.
        common::TraceOutput(common::Cp932(CGPartText(s.command)) +
                            common::FormatString(common::Cp932("切り取りＸ：%d 切り取りＹ：%d 切り取り幅：%d "
                                                               "切り取り高さ：%d 貼り付けＸ：%d 貼り付けＹ：%d "
                                                               "貼り付け幅：%d 貼り付け高さ：%d\n"),
                                                 s.srcX, s.srcY, s.srcW, s.srcH, s.x, s.y, s.w, s.h));
        return false;
    };
    CSpriteSurface part;
    if (!scaled) {
        // Unscaled, the smaller of the two sizes counts: a source 100 wide for a destination 60
        // wide loads the left 60 columns, and a source 40 wide loads 40 and leaves the rest of the
        // destination untouched.
        if (!part.LoadCGArea(s.cgName, s.srcX, s.srcY, std::min(s.w, s.srcW), std::min(s.h, s.srcH))) return fail();
    } else {
        if (!part.LoadCGArea(s.cgName, s.srcX, s.srcY, s.srcW, s.srcH)) return fail();
        bool ok = true;
        // Interpolation 1 and 2 choose the stretch. With another value neither runs, and the part
        // is put at its source size because the put below takes the size from the part, not from
        // the record.
        if (s.interpolation == 1) ok = part.StretchToSize(s.w, s.h);
        if (s.interpolation == 2) ok = part.StretchToSizeSmooth(s.w, s.h);
        if (!ok) return fail();
    }
    if (!part.EngineSprite()) return fail();
    if (!PutSurface(bridge, how, s.x, s.y, part.GetEngineSurface(), part.GetWidth(), part.GetHeight())) return fail();
    return true;
}

bool BlendCG(CSpriteSurface& bridge, const CConstructionProcess& s) {
    CSpriteSurface cg;
    // The order matters: the name is tested before loading, and the sprite before its surface and
    // size are used. Whichever test stops the chain, the same trace follows.
    if (!s.cgName.empty() && cg.LoadCG(s.cgName, false) && cg.EngineSprite() &&
        bridge.BlendFrom(s.x, s.y, cg.GetEngineSurface(), 0, 0, cg.GetWidth(), cg.GetHeight()))
        return true;
    constructionsteps::Trace("【構築手順】ＣＧブレンドに失敗しました。貼り付けＸ：%d 貼り付けＹ：%d\n", s.x, s.y);
    return false;
}

// Shares one function because these steps differ only in the bridge call and the trace. The
// default is the vertical blur, and RunConstructionStep sends here whatever it does not list, so a
// new command below the shapes must get its own case there or it will blur.
bool Filter(CSpriteSurface& bridge, const CConstructionProcess& s) {
    const SRect e = Effective(bridge, s);
    const auto& c = s.colour1;
    switch (s.command) {
    case kStepGrayscaleFilter:
        if (bridge.ApplyGrayscale(e.x, e.y, e.w, e.h)) return true;
        constructionsteps::Trace("【構築手順】グレイスケールフィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d\n",
                                 e.x, e.y, e.w, e.h);
        return false;
    case kStepAddFilter:
        if (bridge.ApplyAddFilter(e.x, e.y, e.w, e.h, c.r, c.g, c.b)) return true;
        constructionsteps::Trace(
            "【構築手順】加算フィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n", e.x, e.y,
            e.w, e.h, c.r, c.g, c.b);
        return false;
    case kStepMultiplyFilter:
        if (bridge.ApplyMultiplyFilter(e.x, e.y, e.w, e.h, c.r, c.g, c.b)) return true;
        constructionsteps::Trace(
            "【構築手順】乗算フィルタに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d Ｒ：%d Ｇ：%d Ｂ：%d\n", e.x, e.y,
            e.w, e.h, c.r, c.g, c.b);
        return false;
    case kStepHorizontalBlur:
        if (bridge.BlurHorizontal(e.x, e.y, e.w, e.h, s.blur)) return true;
        constructionsteps::Trace("【構築手順】横ブラーに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d ブラー値：%d\n",
                                 e.x, e.y, e.w, e.h, s.blur);
        return false;
    default:
        if (bridge.BlurVertical(e.x, e.y, e.w, e.h, s.blur)) return true;
        constructionsteps::Trace("【構築手順】縦ブラーに失敗しました。Ｘ：%d Ｙ：%d 幅：%d 高さ：%d ブラー値：%d\n",
                                 e.x, e.y, e.w, e.h, s.blur);
        return false;
    }
}

}  // namespace

// Steps by whole characters because a trail byte may look like ASCII: in the bytes 41 81 5C the 5C
// belongs to the dash, so the result is two entries and not three. A lead byte at the very end of
// the text has no partner and becomes an entry of one byte. Newlines come out as entries of their
// own, which Text relies on.
std::vector<std::string> SplitTextCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        // The cast is needed since char may be signed, and bytes from 0x80 up would then arrive as
        // negative numbers.
        const size_t n = common::IsSJISLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// The spacing lies between dashes and not after the last one: 3 dashes 24 wide with a spacing of 2
// give 3 * 26 - 2 = 76. If the dash cannot be measured its width counts as 0, which leaves 4 in
// the same example. Text adds the spacing after the bar itself.
common::CSize MeasureDashRun(int32_t count, const textsurface::CTextSurfaceProperty& p, int32_t characterSpacing) {
    int32_t dash = 0;
    int64_t width = textsurface::MeasureTextWidth(p, constructionsteps::kDash, &dash)
                        ? int64_t{count} * (int64_t{characterSpacing} + dash) - characterSpacing
                        : int64_t{count} * characterSpacing - characterSpacing;
    // The text height already holds the odd size's extra row and the weight or edge rows, as the
    // text line sprite takes it: adding them again would set a bold or outlined bar too low.
    return common::CSize(Clamp32(width), p.GetTextHeight());
}

// The order of the tests is part of the behaviour: create commands come first because they need no
// surface, unknown commands succeed without touching anything, and shapes leave before the surface
// test, so RunShapeStep has to deal with a bridge that has none.
bool RunConstructionStep(CSpriteSurface& bridge, const CConstructionProcess& s, CShapeScratch* scratch) {
    switch (s.command) {
    case kStepCreateSurface: return CreateSurface(bridge, s);
    case kStepCreatePixelOnlySurface: return CreatePixelOnlySurface(bridge, s);
    case kStepCreateCGSurface: return CreateCGSurface(bridge, s);
    default: break;
    }
    if (s.command < 0 || s.command > kStepLastCommand) return true;
    // The two early shape commands lie among the other steps and are named singly; from
    // kStepDrawLineWithAlpha on, the rest of the range is shapes. The scratch is of use to these
    // alone.
    if (s.command == kStepDrawRect || s.command == kStepDrawLine || s.command >= kStepDrawLineWithAlpha)
        return RunShapeStep(bridge, s, scratch);
    // No create step has run yet: nothing to draw on, and nothing to say.
    if (!bridge.EngineSprite()) return false;
    switch (s.command) {
    case kStepFill: return Fill(bridge, s);
    case kStepBlendFill: return BlendFill(bridge, s);
    case kStepFillAlphaOnly: return FillAlphaOnly(bridge, s);
    case kStepFillWithAlpha: return FillWithAlpha(bridge, s);
    case kStepDrawText: return Text(bridge, s, Put::Blend);
    case kStepDrawTextCopy: return Text(bridge, s, Put::Copy);
    case kStepDrawTextAlphaBlend: return Text(bridge, s, Put::AlphaBlend);
    case kStepDrawTextAlphaPaint: return Text(bridge, s, Put::AlphaPaint);
    case kStepDrawGradient: return Gradient(bridge, s);
    case kStepBlendCGPart: return CGPart(bridge, s, Put::Blend, false);
    case kStepCopyCGPart: return CGPart(bridge, s, Put::Copy, false);
    case kStepBlendCGPartScaled: return CGPart(bridge, s, Put::Blend, true);
    case kStepCopyCGPartScaled: return CGPart(bridge, s, Put::Copy, true);
    case kStepAlphaBlendCGPart: return CGPart(bridge, s, Put::AlphaBlend, false);
    case kStepAlphaBlendCGPartScaled: return CGPart(bridge, s, Put::AlphaBlend, true);
    case kStepAlphaPaintCGPart: return CGPart(bridge, s, Put::AlphaPaint, false);
    case kStepAlphaPaintCGPartScaled: return CGPart(bridge, s, Put::AlphaPaint, true);
    case kStepDrawAlphaMapGradient: return AlphaGradient(bridge, s, false);
    case kStepDrawAlphaMapGradient2: return AlphaGradient(bridge, s, true);
    case kStepBlendCG: return BlendCG(bridge, s);
    default: return Filter(bridge, s);
    }
}

}  // namespace partsengine
