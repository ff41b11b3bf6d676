/*
 * Shows a message window through three sub-parts, a background, a text and a key-wait mark, filled
 * from the model. Update rebuilds them when the model has changed, then reapplies colour and
 * placement, and only then updates the parts themselves. A build calls the script's hooks, which
 * may change, delete or re-enter this window, so m_building turns nested builds away and
 * IsStillShown is asked after each call. A restored window is built at once with its whole text
 * shown, without waiting for the next update.
 */
#include "partsengine/widgets/messagewindowview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cg/cgmanager/cgmanager.h"
#include "exfile/exreader.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/plaincg.h"

namespace partsengine {

namespace {

// One set of hooks shared by all message windows; both pointers are null until installed, and each
// is tested before its call.
SMessageWindowScript g_script;

CGUIView* MakeMessageWindow(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIMessageWindowView(context, registry, component);
}

// A float to a whole number in lo..hi without the undefined conversion of a value out of range;
// not a number gives lo.
int32_t TruncClamped(float value, int32_t lo, int32_t hi) {
    // Tested first because a comparison with a value that is not a number is false, which would
    // let it reach the conversion below. With limits -1 and 256, 127.9 gives 127 and 300.0 gives
    // 256.
    if (std::isnan(value)) return lo;
    if (value <= static_cast<float>(lo)) return lo;
    if (value >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(value);
}

CGUIPartsView* PartsViewOf(CGUIComponent* part) { return part ? part->GetPartsViewIfAny() : nullptr; }

// The part's flat when its state 1 is a flat sprite; a CG or drawn window is not turned into an
// empty flat by asking.
CFlatSprite* ShownFlatOf(CGUIComponent* part) {
    CGUIPartsView* view = PartsViewOf(part);
    if (!view) return nullptr;
    const auto low = view->GetLLParts();
    if (!low.IsValid() || low->GetStateSpriteType(1) != kKindFlat) return nullptr;
    return view->GetFlatSprite(1);
}

}  // namespace

void SetMessageWindowScript(const SMessageWindowScript& script) { g_script = script; }

int32_t MessageCharTime(int32_t speed, float rate) {
    // Speed 23 at rate 0.5 gives 11.5, cut to 11. A negative product ends as 0.
    const float time = std::trunc(static_cast<float>(speed) * rate);
    if (std::isnan(time) || time <= 0.0f) return 0;
    // 2^31 - 1 is not a float: anything at 2^31 or above saturates.
    if (time >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(time);
}

void RegisterMessageWindowViewKind() { RegisterViewKind(kViewKindMessageWindow, MakeMessageWindow); }

CGUIMessageWindowView::CGUIMessageWindowView(SPartsServices* context, CPartsRegistry* registry,
                                             CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    m_background = GetComponentSet().CreateComponent();
    m_text = GetComponentSet().CreateComponent();
    m_mark = GetComponentSet().CreateComponent();
    // NotifyEvent passes the sub-parts' events to this same subject, where these three types are
    // blocked.
    for (int32_t type : {kEventScroll, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
    // The list stays held while its trees are read: they belong to it.
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    // Without the list or its tree the brightness stays 0, 0, 0, so the window dims toward black.
    if (IEXTreeReader* root = list.IsValid() ? GetEXTreeFace(list.Get()) : nullptr) {
        const common::CEXArrayReader colour(
            common::CEXTreeReader(root).GetArray(common::Cp932("Ｅ＿メッセージウィンドウ.明るさ乗算色")));
        for (int32_t i = 0; i < 3; ++i) m_brightness[i] = colour.GetInt(i, 0);
    }
    if (CGUIPartsView* text = PartsViewOf(m_text)) text->SetTextTagEnabled(true, 1);
}

void CGUIMessageWindowView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    const CEngineCallScope scope;
    // A false result means the script ended this window during the build, so nothing below may
    // touch its parts.
    if (m_model.IsChanged() && !RebuildAll()) return;
    // Runs on unchanged models too, since the draw state's factors and the owner's origin can
    // change without marking the model. It precedes the parts' own update so that they work with
    // the new colour and position.
    ApplyBrightness(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    GetComponentSet().UpdateHover();
    AnnounceCreated();
}

void CGUIMessageWindowView::GetSize(int32_t* width, int32_t* height, int32_t) {
    if (const auto& flat = m_model.GetFlatName(); !flat.empty()) {
        GetFlatPartSize(flat, width, height);
        return;
    }
    if (const auto& cg = m_model.GetCGName(); !cg.empty()) {
        if (cgmanager::CCGManager* manager = cgmanager::GetCGManager()) {
            int32_t w = 0, h = 0;
            // The size goes through locals so that a failed lookup leaves the caller's values
            // alone.
            if (manager->GetCGSize(cg, &w, &h)) *width = w, *height = h;
        }
        return;
    }
    *width = kMessageWindowDefaultWidth;
    *height = kMessageWindowDefaultHeight;
}

bool CGUIMessageWindowView::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    const CEngineCallScope scope;
    // Latched before reading, so the window stays unannounced even when the record turns out to be
    // cut short.
    GetSubject().SetCreatedLatch();
    if (!m_model.LoadImage(dataVersion, in)) return false;
    // Builds the parts from the loaded model immediately, then completes the typing.
    ShowAllText();
    return true;
}

bool CGUIMessageWindowView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    const CEngineCallScope scope;
    GetSubject().SetCreatedLatch();
    if (!m_model.ReadEX(reader)) return false;
    ShowAllText();
    return true;
}

void CGUIMessageWindowView::NotifyEvent(IEventSender*, const IEventArgs* args) { GetSubject().Notify(args); }

void CGUIMessageWindowView::SetMessage(const std::string& text, int32_t number, const std::string& blockName,
                                       int32_t blockId, int32_t messageIndex) {
    if (text == m_model.GetText() && number == m_model.GetMessageNumber()) return;
    m_model.SetMessage(text, number, blockName, blockId, messageIndex);
    if (CGUIPartsView* view = PartsViewOf(m_text)) {
        // The new text reaches the part only with the next build, so the old one is cleared and
        // its clock reset now.
        if (CTextSprite* sprite = view->GetTextSprite(1)) sprite->ResetTime();
        view->SetText(std::string(), 1);
    }
}

void CGUIMessageWindowView::ShowAllText() {
    const CEngineCallScope scope;
    if (m_building) {
        m_showAllAfterBuild = true;
        return;
    }
    // The build comes first, so that the text completed is the model's latest. On false the window
    // is gone and its text part is left alone.
    if (!RebuildAll()) return;
    if (CGUIPartsView* view = PartsViewOf(m_text)) view->ShowAllText(1);
}

bool CGUIMessageWindowView::IsTextShownCompletely() {
    // While a change is pending the text part does not yet hold the model's text, so its own
    // answer would be about the wrong message.
    if (m_model.IsChanged()) return false;
    CGUIPartsView* view = PartsViewOf(m_text);
    return !view || view->IsTextShownCompletely(1);
}

bool CGUIMessageWindowView::IsFlatPastCheckFrame() const {
    const CFlatSprite* flat = ShownFlatOf(m_background);
    // No flat counts as frame 0: a check frame of 0 is passed at once, one of 30 is not.
    return (flat ? flat->Player().GetCurrentFrame() : 0) >= m_model.GetFlatCheckFrame();
}

// Reports true even when there is no flat to start, whereas SeekFlatToEnd reports false in that
// case.
bool CGUIMessageWindowView::StartFlat() {
    if (CFlatSprite* flat = ShownFlatOf(m_background)) flat->Player().Start();
    return true;
}

bool CGUIMessageWindowView::SeekFlatToEnd() {
    CFlatSprite* flat = ShownFlatOf(m_background);
    return flat && flat->Player().SeekToEnd();
}

// Asked after script code has run, when the owner may already be deleted or hold another view. The
// call scope opened by RebuildAll keeps this object's memory valid for the question.
bool CGUIMessageWindowView::IsStillShown() const {
    const CGUIComponent* owner = GetComponent();
    return owner && !owner->IsDeleted() && owner->GetViewPointer() == this;
}

bool CGUIMessageWindowView::RebuildAll() {
    // Asked for by the script's code while this build runs: the model is marked again, so what
    // the code changed is built by the next update.
    if (m_building) {
        m_model.SetChanged(true);
        return true;
    }
    const CEngineCallScope scope;
    m_building = true;
    // Cleared before the build, not after it: a change the script makes meanwhile raises the flag
    // again, and the next update picks it up.
    m_model.SetChanged(false);
    bool shown = true;
    if (CGUIPartsView* view = PartsViewOf(m_background)) BuildBackground(*view);
    if (CGUIPartsView* view = PartsViewOf(m_text)) shown = BuildText(*view);
    // The mark is skipped when the text step found the window ended.
    if (CGUIPartsView* view = PartsViewOf(m_mark); view && shown) BuildKeyWaitMark(*view);
    // Must be lowered on the failing path too, or later builds would all be turned away as nested
    // ones.
    m_building = false;
    // A request to show everything that arrived during the build is met here by calling the part
    // directly, which avoids a second build. The request is dropped if the window ended.
    if (shown && m_showAllAfterBuild)
        if (CGUIPartsView* view = PartsViewOf(m_text)) view->ShowAllText(1);
    m_showAllAfterBuild = false;
    return shown;
}

// Tries the flat, then the CG, then a drawn face. Existence is checked, not just a name, so a flat
// that cannot be found falls through to the CG.
void CGUIMessageWindowView::BuildBackground(CGUIPartsView& view) {
    if (WidgetFlatExists(m_model.GetFlatName())) {
        if (CFlatSprite* flat = view.GetFlatSprite(1)) flat->Load(m_model.GetFlatName());
        return;
    }
    if (WidgetCGExists(m_model.GetCGName())) {
        view.SetCG(m_model.GetCGName(), 0, 1);
        return;
    }
    constexpr int32_t w = kMessageWindowDefaultWidth, h = kMessageWindowDefaultHeight;
    CGUIPlainCG face(EPlainLook::kNormal, kMessageWindowDefaultGrey, kMessageWindowDefaultGrey,
                     kMessageWindowDefaultGrey);
    // Old steps are cleared first, so that a rebuild does not stack another face on the previous
    // ones.
    view.ClearConstructionProcess(1);
    view.SetConstructionPixelOnlySurface(w, h, 1);
    view.AddConstructionProcesses(&face, w, h, 1);
    view.BuildConstruction(1);
}

bool CGUIMessageWindowView::BuildText(CGUIPartsView& view) {
    float rate = 1.0f;
    // Reset after a failed call, because the hook may have written to the rate before failing.
    if (g_script.speedRate && !g_script.speedRate(&rate)) rate = 1.0f;
    // The script's code may have deleted the window or given its part another kind: the build of
    // this view ends (its memory stays until the call scope closes).
    if (!IsStillShown()) return false;
    view.SetTextCharTime(MessageCharTime(m_model.GetCharSpeed(), rate), 1);
    const uint8_t position = m_model.GetTextPosition();
    // This mode carries both row and column of the anchor, and LayoutSubParts puts the part at the
    // matching point of the text area.
    m_text->GetModel().originMode = position;
    if (position >= 1 && position <= 9) {
        // Only the column matters for the text's own position: 1, 4 and 7 give 7, while 5 gives
        // index (5 - 1) % 3 = 1 and so 8.
        static constexpr int32_t kOwnPosition[3] = {7, 8, 9};
        view.SetTextPosition(kOwnPosition[(position - 1) % 3], 1);
    }
    view.SetTextCharSpace(m_model.GetCharacterSpacing(), 1);
    view.SetTextLineSpace(m_model.GetLineSpacing(), 1);
    // Works on a copy, so the read-message colour never enters the model or its save image.
    textsurface::CTextSurfaceProperty property = m_model.GetTextSurfaceProperty();
    if (m_model.IsRead() && g_script.readColour) {
        int32_t r = property.colour.r, g = property.colour.g, b = property.colour.b;
        // A failed call leaves the text colour.
        const bool answered = g_script.readColour(&r, &g, &b);
        // Checked whether or not the call succeeded, since a failed one may still have run code
        // that ended the window.
        if (!IsStillShown()) return false;
        if (answered) {
            // The script may answer with any integer: 300 becomes 255 and -5 becomes 0.
            const auto clamp = [](int32_t v) { return std::clamp(v, 0, 255); };
            property.colour = {clamp(r), clamp(g), clamp(b), 255};
        }
    }
    view.SetTextProperty(property, 1);
    view.SetText(m_model.GetText(), 1);
    return true;
}

void CGUIMessageWindowView::BuildKeyWaitMark(CGUIPartsView& view) {
    // The order of choice is an existing flat, a loop if any of its three numbers is not 0, an
    // existing still CG, and last a typed triangle. The loop is chosen without checking that its
    // CG exists.
    const auto& mark = m_model.GetKeyWaitMark();
    if (WidgetFlatExists(mark.flatName)) {
        if (CFlatSprite* flat = view.GetFlatSprite(1)) flat->Load(mark.flatName);
    } else if (mark.loopStart != 0 || mark.loopCount != 0 || mark.loopTime != 0) {
        view.SetLoopCG(mark.cgName, mark.loopStart, mark.loopCount, mark.loopTime, 1);
    } else if (WidgetCGExists(mark.cgName)) {
        view.SetCG(mark.cgName, 0, 1);
    } else {
        view.SetText(common::Cp932("▼"), 1);
        view.SetTextFontSize(24, 1);
        view.SetTextEdgeWeight(1.0f, 1);
    }
    CGUIModel& model = m_mark->GetModel();
    // Depth and visibility are set here, so showing or hiding the mark takes effect through a
    // rebuild. Its x and y wait for LayoutSubParts, which knows the window's origin offset.
    model.z = mark.z;
    model.show = mark.shown;
}

void CGUIMessageWindowView::ApplyBrightness(const CDrawState* state) {
    // An invisible state skips the placement at the end as well. A null state is different: it
    // counts as both factors at 1.
    if (state && !state->visible) return;
    const float colourFactor = state ? state->messageWindowColourFactor : 1.0f;
    const float alphaFactor = state ? state->messageWindowAlphaFactor : 1.0f;
    if (m_background) {
        const int32_t* inactive = m_model.GetInactiveMulColour();
        const float f = 1.0f - colourFactor;
        int32_t mul[3];
        for (int32_t i = 0; i < 3; ++i) {
            // Moves from the base toward the brightness as the factor falls from 1 to 0. An active
            // window with brightness 55 and factor 0.5 gets (55 - 255) * 0.5 + 255 = 155; at
            // factor 1 the base is used unchanged.
            const float base = m_model.IsActive() ? 255.0f : static_cast<float>(inactive[i]);
            // SetMulColor clamps to 0..255 anyway; clamping first keeps the conversion defined.
            mul[i] = TruncClamped((static_cast<float>(m_brightness[i]) - base) * f + base, -1, 256);
        }
        CGUIModel& model = m_background->GetModel();
        model.SetMulColor(mul[0], mul[1], mul[2]);
        // The fraction is cut, so a factor of 0.5 gives 127.
        model.alpha = TruncClamped(alphaFactor * 255.0f, 0, 255);
    }
    LayoutSubParts();
}

void CGUIMessageWindowView::LayoutSubParts() {
    CGUIComponent* owner = GetComponent();
    if (!owner || !m_background || !m_text || !m_mark) return;
    const int32_t w = GetWidth(1), h = GetHeight(1);
    const int32_t mode = owner->GetModel().originMode;
    // Modes 1 to 9 form a grid, left to right and then top to bottom, naming the point of the
    // window that sits on the owner's position. Mode 5 on a 1024 x 256 window shifts the parts by
    // -512 and -128; a mode outside the grid shifts nothing.
    int32_t dx = 0, dy = 0;
    if (mode == 2 || mode == 5 || mode == 8) dx = -(w / 2);
    if (mode == 3 || mode == 6 || mode == 9) dx = -w;
    if (mode >= 4 && mode <= 6) dy = -(h / 2);
    if (mode >= 7 && mode <= 9) dy = -h;
    m_background->SetPosition(static_cast<float>(dx), static_cast<float>(dy));

    // Added in 64 bits, because a large area coordinate plus the offset could overflow 32.
    const float left = static_cast<float>(int64_t{m_model.GetTextAreaX()} + dx);
    const float top = static_cast<float>(int64_t{m_model.GetTextAreaY()} + dy);
    const float width = static_cast<float>(m_model.GetTextAreaWidth());
    const float height = static_cast<float>(m_model.GetTextAreaHeight());
    const int32_t position = m_model.GetTextPosition();
    if (position >= 1 && position <= 9) {
        // Picks the anchor inside the text area: for an area at 10, 15 of 800 x 200 and no shift,
        // position 5 gives column 1 and row 1, so 410, 115. Outside 1 to 9 the part stays where it
        // was.
        const int32_t column = (position - 1) % 3, row = (position - 1) / 3;
        const float x = left + width * 0.5f * static_cast<float>(column);
        const float y = top + height * 0.5f * static_cast<float>(row);
        // Rounded down to whole coordinates, as half of an odd width ends in .5; with a negative
        // origin -0.5 becomes -1.
        m_text->SetPosition(std::floor(x), std::floor(y));
    }
    const auto& mark = m_model.GetKeyWaitMark();
    // The mark is placed from the window's top left corner, not from the text area.
    m_mark->SetPosition(static_cast<float>(int64_t{mark.x} + dx), static_cast<float>(int64_t{mark.y} + dy));
}

}  // namespace partsengine
