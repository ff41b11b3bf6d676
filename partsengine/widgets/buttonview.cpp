/*
 * Turns a button model into pictures on one inner part, and registers the makers of the widget
 * views. A change to the model raises its changed flag; the next Update rebuilds the three state
 * pictures, places the part for the owner's origin mode and then runs the part itself. Each state
 * picture comes from the first source that exists: a flat, a CG with the caption over it, or a
 * drawn look. Events of the part come back through NotifyEvent, which holds back clicks while the
 * button is disabled.
 */
#include "partsengine/widgets/buttonview.h"

#include <algorithm>
#include <cstdint>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "foundation/common/trace.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/widgets/checkbox.h"
#include "partsengine/widgets/comboboxview.h"
#include "partsengine/widgets/containerkinds.h"
#include "partsengine/widgets/listboxview.h"
#include "partsengine/widgets/messagewindowview.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/radiobox.h"
#include "partsengine/widgets/scrollbarview.h"
#include "partsengine/widgets/spinboxview.h"
#include "partsengine/widgets/textboxview.h"

namespace partsengine {

namespace {

// The makers return a bare new view and keep no record of it, so whoever calls one takes over the
// object.
CGUIView* MakeButton(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIButtonView(context, registry, component);
}

CGUIView* MakeCheckBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUICheckBoxView(context, registry, component);
}

CGUIView* MakeRadioBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIRadioButtonBoxView(context, registry, component);
}

// Indexed by EButtonLook, so the entries must keep the order of that enum.
constexpr EPlainLook kDefaultLooks[kLookCount] = {EPlainLook::kNormal, EPlainLook::kOnCursor, EPlainLook::kDown,
                                                  EPlainLook::kDisabled};

}  // namespace

void RegisterWidgetViewKinds() {
    RegisterViewKind(kViewKindButton, MakeButton);
    RegisterMessageWindowViewKind();
    RegisterScrollbarViewKinds();
    RegisterListBoxViewKind();
    RegisterComboBoxViewKind();
    RegisterTextBoxViewKind();
    RegisterSpinBoxViewKind();
    RegisterMultiTextBoxViewKind();
    RegisterViewKind(kViewKindCheckBox, MakeCheckBox);
    RegisterViewKind(kViewKindRadioBox, MakeRadioBox);
    RegisterContainerViewKinds();
}

CGUIButtonView::CGUIButtonView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    m_picture = GetComponentSet().CreateComponent();
    // The check box leaves kEventChangedFlg open because it reports its check that way; a button
    // has no such value to report.
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

void CGUIButtonView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    // The size changes first, because SetSize can mark the model changed and the rebuild below
    // then uses the new size in the same Update. The sum is made in 64 bits and clamped: a width
    // of 2147483647 with a change of 10 stays 2147483647.
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    GetComponentSet().UpdateHover();
    if (m_model.IsChanged()) RebuildLooks();
    // The part gets its position and sounds before the component set updates it, so it runs with
    // the values of this Update.
    SyncSubPart(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

void CGUIButtonView::GetSize(int32_t* width, int32_t* height, int32_t) {
    // Only the normal and disabled looks count, so the button keeps one size while it is hovered
    // or pressed.
    const int32_t look = m_model.IsEnabled() ? kLookNormal : kLookDisabled;
    if (const auto& flat = m_model.GetStateFlatName(look); !flat.empty()) {
        GetFlatPartSize(flat, width, height);
        return;
    }
    if (const auto& cg = m_model.GetStateCGName(look); !cg.empty()) {
        if (cgmanager::CCGManager* manager = cgmanager::GetCGManager()) {
            int32_t w = 0, h = 0;
            // A failed lookup leaves the caller's values as they were.
            if (manager->GetCGSize(cg, &w, &h)) *width = w, *height = h;
        }
        return;
    }
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

void CGUIButtonView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    // Only the click is held back; other events, and null args, still reach the base while the
    // button is disabled.
    if (args && args->GetType() == kEventMouseClick && !m_model.IsEnabled()) return;
    CGUICompositeView::NotifyEvent(sender, args);
}

void CGUIButtonView::GetTextOrigin(int32_t w, int32_t h, int32_t* x, int32_t* y) const {
    TextBlockOrigin(m_model.GetText(), m_model.GetTextProperty(), m_model.GetCharacterSpacing(),
                    m_model.GetLineSpacing(), m_model.GetTextPosition(), w, h, x, y);
}

void CGUIButtonView::SyncSubPart(const CDrawState* state) {
    // A null state counts as visible.
    if (!m_picture || (state && !state->visible)) return;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const CGUIModel& own = owner->GetModel();
    const int32_t w = GetWidth(1), h = GetHeight(1);
    int32_t dx = 0, dy = 0;
    // Modes 1 to 9 form a grid of three columns and three rows, and the part is moved back by the
    // share of the size that lies before the origin. A 200 x 30 button gets (-100, -15) for mode 5
    // and (-200, -30) for mode 9; a mode outside the grid leaves (0, 0).
    switch (own.originMode) {
    case 2:
    case 5:
    case 8: dx = -(w / 2); break;
    case 3:
    case 6:
    case 9: dx = -w; break;
    default: break;
    }
    if (own.originMode >= 4 && own.originMode <= 6) dy = -(h / 2);
    if (own.originMode >= 7 && own.originMode <= 9) dy = -h;
    m_picture->SetPosition(static_cast<float>(dx), static_cast<float>(dy));
    CGUIModel& picture = m_picture->GetModel();
    picture.clickAllowed = true;
    picture.onCursorTransparent = own.onCursorTransparent;
    picture.swipe = own.swipe;
    picture.pixelTest = own.pixelTest;
    // A disabled button is silent.
    picture.soundNames[2] = m_model.IsEnabled() ? own.soundNames[2] : std::string();
    picture.soundNames[3] = m_model.IsEnabled() ? own.soundNames[3] : std::string();
}

void CGUIButtonView::RebuildLooks() {
    // Cleared before the build, so a change made while building raises the flag again for the next
    // Update.
    m_model.SetChanged(false);
    if (!m_picture) return;
    m_picture->SetViewType(16, 1);
    CGUIPartsView* view = m_picture->GetPartsViewIfAny();
    if (!view) return;
    // The click is the button's own part's, never its picture part's.
    view->SetClickReported(false);
    // States 1, 2 and 3 take looks 0, 1 and 2. A disabled button gets the disabled look in all
    // three, so a switch of state by the cursor shows no difference.
    for (int32_t state = 1; state <= 3; ++state)
        BuildLook(*view, m_model.IsEnabled() ? state - 1 : static_cast<int32_t>(kLookDisabled), state);
    // A misspelt picture set draws the default look, which looks deliberate: say which name.
    const std::string& rest = m_model.GetStateCGName(kLookNormal);
    if (!rest.empty() && !WidgetFlatExists(m_model.GetStateFlatName(kLookNormal)) && !WidgetCGExists(rest))
        TellMissingPicture(rest, "Button_SetCGName(\"" + m_model.GetCGName() + "\"): the default look is drawn");
}

void CGUIButtonView::BuildLook(CGUIPartsView& view, int32_t look, int32_t state) {
    // The existence tests make a name that finds nothing fall through to the next source instead
    // of leaving the state without a picture.
    if (const auto& flat = m_model.GetStateFlatName(look); WidgetFlatExists(flat)) {
        if (CFlatSprite* sprite = view.GetFlatSprite(state)) sprite->Load(flat);
        return;
    }
    if (const auto& cg = m_model.GetStateCGName(look); WidgetCGExists(cg)) {
        BuildCGLook(view, cg, state);
        return;
    }
    IAddConstructionPartsProcess* provider = m_model.GetLookProvider(look);
    CGUIPlainCG plain(kDefaultLooks[look], m_model.GetRed(), m_model.GetGreen(), m_model.GetBlue());
    // Only an enabled button moves its caption in the pressed state; a disabled one shows the same
    // picture in state 3 as in the others.
    BuildConstructedLook(view, provider ? provider : &plain, state, m_model.IsEnabled() && state == 3);
}

void CGUIButtonView::BuildCGLook(CGUIPartsView& view, const std::string& name, int32_t state) {
    int32_t w = 0, h = 0;
    // The caption is placed by the CG's own size, not the model's. Without a size it is placed as
    // in a 0 x 0 picture.
    if (cgmanager::CCGManager* manager = cgmanager::GetCGManager()) manager->GetCGSize(name, &w, &h);
    int32_t x = 0, y = 0;
    GetTextOrigin(w, h, &x, &y);
    view.ClearConstructionProcess(state);
    view.SetConstructionCGSurface(name, state);
    view.AddConstructionText(x, y, m_model.GetText(), m_model.GetTextProperty(), m_model.GetCharacterSpacing(),
                             m_model.GetLineSpacing(), state);
    view.BuildConstruction(state);
}

void CGUIButtonView::BuildConstructedLook(CGUIPartsView& view, IAddConstructionPartsProcess* provider, int32_t state,
                                          bool shiftText) {
    const int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
    // Returns before the clear, so a button without an area keeps its previous picture.
    if (w <= 0 || h <= 0) return;
    int32_t x = 0, y = 0;
    GetTextOrigin(w, h, &x, &y);
    if (shiftText) x = common::SaturateInt32(int64_t{x} + 1), y = common::SaturateInt32(int64_t{y} + 1);
    view.ClearConstructionProcess(state);
    // Past the texture limit the picture keeps what it had: no surface, no steps.
    if (w > kPlainLookMaxSize || h > kPlainLookMaxSize) return;
    // The steps are added from back to front: the surface, the provider's drawing, then the
    // caption over it.
    view.SetConstructionPixelOnlySurface(w, h, state);
    view.AddConstructionProcesses(provider, w, h, state);
    view.AddConstructionText(x, y, m_model.GetText(), m_model.GetTextProperty(), m_model.GetCharacterSpacing(),
                             m_model.GetLineSpacing(), state);
    view.BuildConstruction(state);
}

}  // namespace partsengine
