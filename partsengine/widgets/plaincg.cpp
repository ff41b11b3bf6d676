/*
 * Draws the plain button looks, and holds the picture lookups and the missing-picture notice for
 * widgets. AddProcesses obtains a construction sprite for one state of a part and passes it to
 * AddSteps, which splits the look into a face (the shading) and a glyph (arrow or check mark).
 * CLookWriter turns both into gradient, rectangle and line steps on the sprite. Steps are appended
 * in painting order, so the background comes first, then the bevel, then the glyph.
 */
#include "partsengine/widgets/plaincg.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/llparts.h"

namespace partsengine {

// False for an empty name and also when there is no flat engine, so a caller can't tell a missing
// file from a missing engine.
bool WidgetFlatExists(const std::string& name) {
    CFlatEngine* engine = GetFlatEngine();
    return !name.empty() && engine && engine->Exists(name);
}

bool WidgetCGExists(const std::string& name) {
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    return !name.empty() && manager && manager->Exists(name);
}

// One notice per picture name for the life of the process. The name alone is the key, so a second
// call with the same picture and another `what` stays silent.
void TellMissingPicture(const std::string& picture, const std::string& what) {
    static std::mutex lock;
    static std::set<std::string> told;
    {
        // The lock covers just the set; it is released before the message goes out, so other
        // threads don't wait on the notice.
        std::lock_guard guard(lock);
        if (!told.insert(picture).second) return;
    }
    mainsystem::TellAuthor(common::FormatString(common::Cp932("ＣＧファイルが存在しませんでした。【%s】"), picture) +
                           " " + what);
}

namespace {

struct SRgb {
    int32_t r, g, b;
};

// Holds a reference to the sprite, so it must not outlive it; AddSteps uses it as a local.
// Coordinates are in pixels from the sprite's top-left corner.
class CLookWriter {
public:
    CLookWriter(CConstructionSprite& sprite, int32_t w, int32_t h) : m_sprite(sprite), m_w(w), m_h(h) {}

    // Components go through as computed: the gradient's row fills clamp them.
    void Gradient(SRgb from, SRgb to) {
        CConstructionProcess step;
        step.SetGradient(0, 0, m_w, m_h, from.r, from.g, from.b, to.r, to.g, to.b, false);
        // SetGradient is given no alpha, so both ends are made opaque afterwards, before the step
        // is added.
        step.colour1.a = 255;
        step.colour2.a = 255;
        m_sprite.AddProcess(step);
    }
    void Band(int32_t y, SRgb c) {
        CConstructionProcess step;
        step.SetDrawRect(0, y, m_w, 2, c.r, c.g, c.b, 1, false, 0);
        step.colour1.a = 255;
        m_sprite.AddProcess(step);
    }
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRgb c) {
        CConstructionProcess step;
        step.SetDrawLineWithAlpha(x1, y1, x2, y2, c.r, c.g, c.b, 255, 1, false, 0);
        m_sprite.AddProcess(step);
    }
    void Bevel(SRgb light, SRgb dark) {
        // Below 8 pixels either way the edges would take up too much of the face, so it is left
        // with the gradient alone.
        if (m_w < 8 || m_h < 8) return;
        Band(0, light);
        Band(m_h - 2, dark);
        // The side lines fit between the two bands. At 100 by 30 the lower band starts at row 28
        // and the left lines run from row 2 to rows 28 and 27. The outermost right line starts at
        // row 1, so the dark edge cuts into the light band at that corner.
        Line(0, 2, 0, m_h - 2, light);
        Line(1, 2, 1, m_h - 3, light);
        Line(m_w - 2, 2, m_w - 2, m_h - 3, dark);
        Line(m_w - 1, 1, m_w - 1, m_h - 3, dark);
    }

    // Glyph arithmetic is single precision; pixel coordinates truncate toward zero.
    void UpTriangle(float x0, float y0, float gw, float gh, SRgb c, bool apexDown) {
        const float half = gw * 0.5f;
        const float slope = half / gh;
        for (int32_t i = 0; static_cast<float>(i) < gh; ++i) {
            const float fi = static_cast<float>(i);
            // With the apex down, row 0 lies at y0 + gh and the rows climb from there, so the
            // widening loop serves both directions.
            const auto y = static_cast<int32_t>(apexDown ? (gh - fi) + y0 : y0 + fi);
            const auto m = static_cast<float>(static_cast<int32_t>(fi * slope + 0.5f));
            Line(static_cast<int32_t>(x0 + half + m), y, static_cast<int32_t>(x0 + half - m), y, c);
        }
    }
    // UpTriangle with the axes swapped: one vertical line per column, starting from the apex at
    // the left or, with apexRight, at the right.
    void LeftTriangle(float x0, float y0, float gw, float gh, SRgb c, bool apexRight) {
        const float half = gh * 0.5f;
        const float slope = half / gw;
        for (int32_t i = 0; static_cast<float>(i) < gw; ++i) {
            const float fi = static_cast<float>(i);
            const auto x = static_cast<int32_t>(apexRight ? (gw - fi) + x0 : fi + x0);
            const auto m = static_cast<float>(static_cast<int32_t>(fi * slope + 0.5f));
            Line(x, static_cast<int32_t>(y0 + half + m), x, static_cast<int32_t>(y0 + half - m), c);
        }
    }
    // Two runs of vertical strokes. In a box 60 by 60 the strokes are 12 long; the short arm takes
    // 18 columns and sinks from y0 + 30 towards y0 + 48, and the long arm takes 42 columns and
    // climbs from y0 + 48 towards y0 + 6.
    void CheckMark(float x0, float y0, float gw, float gh) {
        const SRgb black{0, 0, 0};
        const auto stroke = static_cast<float>(static_cast<int32_t>(gh * 0.2f));
        const auto shortCount = static_cast<int32_t>(gw * 0.3f);
        const auto longCount = static_cast<int32_t>(gw * 0.7f);
        for (int32_t j = 0; j < shortCount; ++j) {
            const auto x = static_cast<int32_t>(static_cast<float>(j) + x0);
            const float top =
                gh * 0.5f + y0 + static_cast<float>(j) * (gh * 0.3f) * (1.0f / static_cast<float>(shortCount));
            Line(x, static_cast<int32_t>(top), x, static_cast<int32_t>(top + stroke), black);
        }
        // The long arm starts in the column after the short one, so the two join without a gap. In
        // a very narrow box the short arm has no columns and the long arm starts at x0.
        const auto start = static_cast<int32_t>(static_cast<float>(shortCount > 0 ? shortCount : 0) + x0);
        for (int32_t i = 0; i < longCount; ++i) {
            const float top =
                gh * 0.8f + y0 - static_cast<float>(i) * (gh * 0.7f) * (1.0f / static_cast<float>(longCount));
            Line(start + i, static_cast<int32_t>(top), start + i, static_cast<int32_t>(top + stroke), black);
        }
    }

private:
    CConstructionSprite& m_sprite;
    int32_t m_w, m_h;
};

// AddSteps casts a look's distance from kNormal straight to this type, so the order here must
// match the first looks of EPlainLook.
enum class EFace { kNormal, kOnCursor, kDown, kDisabled, kCheckedOnCursor };
enum class EGlyph { kNone, kUp, kDown, kLeft, kRight, kCheck };

}  // namespace

// True also when there was nothing to draw: no look, or a size AddSteps turns down. False means
// that no construction sprite could be had for this state. The changed flag is cleared in each
// case.
bool CGUIPlainCG::AddProcesses(CLLParts& part, int32_t width, int32_t height, int32_t state) {
    m_changed = false;
    if (m_look == EPlainLook::kNone) return true;
    auto sprite = part.EnsureSpriteKindAndGet(kKindConstruction, state);
    if (!sprite.IsValid() || sprite->GetType() != kKindConstruction) return false;
    AddSteps(*static_cast<CConstructionSprite*>(sprite.Get()), width, height);
    return true;
}

void CGUIPlainCG::AddSteps(CConstructionSprite& sprite, int32_t width, int32_t height) const {
    if (m_look == EPlainLook::kNone) return;
    // A size outside 1 to kPlainLookMaxSize adds no steps at all, and the sprite is left as it
    // was.
    if (width <= 0 || height <= 0 || width > kPlainLookMaxSize || height > kPlainLookMaxSize) return;

    const auto index = static_cast<int32_t>(m_look);
    EFace face = EFace::kNormal;
    EGlyph glyph = EGlyph::kNone;
    if (index <= static_cast<int32_t>(EPlainLook::kCheckedOnCursor)) {
        face = static_cast<EFace>(index - static_cast<int32_t>(EPlainLook::kNormal));
    } else {
        // Arrows and check marks: four states each, normal, on cursor, pressed, disabled.
        const int32_t offset = index - static_cast<int32_t>(EPlainLook::kUpArrowNormal);
        constexpr EGlyph kGlyphs[] = {EGlyph::kUp, EGlyph::kDown, EGlyph::kLeft, EGlyph::kRight, EGlyph::kCheck};
        constexpr EFace kFaces[] = {EFace::kNormal, EFace::kOnCursor, EFace::kDown, EFace::kDisabled};
        // Offset 6 gives glyph 6 / 4 = 1, the down arrow, and face 6 % 4 = 2, pressed. The looks
        // must therefore stay in blocks of four, in the order of these two tables.
        glyph = kGlyphs[offset / 4];
        face = kFaces[offset % 4];
    }

    const SRgb c{m_r, m_g, m_b};
    // Saturating: a record's colour may be any int32, and the fills clamp to 0..255 anyway.
    const auto add = [](int32_t v, int32_t d) { return common::SaturateInt32(int64_t{v} + d); };
    const auto plus = [&](int32_t d) { return SRgb{add(c.r, d), add(c.g, d), add(c.b, d)}; };
    CLookWriter out(sprite, width, height);
    switch (face) {
    case EFace::kNormal:
        // For a component of 200 the face runs from 210 to 190, with edges of 240 at the top and
        // left and 110 at the bottom and right, which makes it look raised.
        out.Gradient(plus(10), plus(-10));
        out.Bevel(plus(40), plus(-90));
        break;
    case EFace::kOnCursor:
        out.Gradient(plus(40), plus(20));
        out.Bevel(plus(40), plus(-90));
        break;
    case EFace::kDown:
        out.Gradient(c, plus(-20));
        // The darker shade is passed as the light one, so the top and left edges are dark and the
        // face looks sunken. The checked face below does the same over a brighter gradient.
        out.Bevel(plus(-50), plus(40));
        break;
    case EFace::kCheckedOnCursor:
        out.Gradient(plus(30), plus(10));
        out.Bevel(plus(-50), plus(40));
        break;
    case EFace::kDisabled:
        // The grey pair lies under the coloured pair in the list.
        out.Gradient({240, 240, 240}, {230, 230, 230});
        out.Bevel({230, 230, 230}, {240, 240, 240});
        out.Gradient(plus(40), plus(30));
        out.Bevel(plus(30), plus(40));
        break;
    }
    if (glyph == EGlyph::kNone) return;

    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // A pressed face moves its glyph one pixel right and down, along with the sunken edges.
    const float shift = face == EFace::kDown ? 1.0f : 0.0f;
    if (glyph == EGlyph::kCheck) {
        // The check mark takes the middle 60 percent of the face, from 20 to 80 on a width of 100,
        // and brings its own black, so the colour chosen below is for the arrows.
        out.CheckMark(w * 0.2f + shift, h * 0.2f + shift, w * 0.6f, h * 0.6f);
        return;
    }
    const SRgb colour = face == EFace::kDisabled ? SRgb{180, 180, 180} : SRgb{0, 0, 0};
    // Arrows take the middle 40 percent: on a width of 100 the box starts at 30 and is 40 wide.
    const float x0 = w * 0.3f + shift, y0 = h * 0.3f + shift, gw = w * 0.4f, gh = h * 0.4f;
    switch (glyph) {
    case EGlyph::kUp: out.UpTriangle(x0, y0, gw, gh, colour, false); break;
    case EGlyph::kDown: out.UpTriangle(x0, y0, gw, gh, colour, true); break;
    case EGlyph::kLeft: out.LeftTriangle(x0, y0, gw, gh, colour, false); break;
    case EGlyph::kRight: out.LeftTriangle(x0, y0, gw, gh, colour, true); break;
    default: break;
    }
}

}  // namespace partsengine
