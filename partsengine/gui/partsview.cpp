/*
 * Shows a GUI component through one low-level part that holds a sprite slot for each display
 * state, and gives typed access to the CG, text, gauge, numeral, detection, construction, 3-D
 * layer and movie sprites in those slots. The sprite accessors go through As, which checks the
 * state and asks the part for a sprite of the wanted kind; without one they fall back to a default
 * result. Update carries the model's settings into the part, advances its times and draws it. A
 * shared controller stands for the view in the input lists, and its events pass through
 * NotifyEvent to the view's own observers.
 */
#include "partsengine/gui/partsview.h"

#include <utility>

#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/cgsprite.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/layer3d.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/loopcg.h"
#include "partsengine/sprites/movie.h"
#include "partsengine/sprites/numeral.h"
#include "partsengine/sprites/rectdetection.h"
#include "partsengine/sprites/text/textsprite.h"

namespace partsengine {

namespace {

// Valid states run from 0 to kStateCount - 1. As, SetState and HitTest rely on this check before a
// state number reaches the part's slots.
bool IsState(int32_t state) { return state >= 0 && state < kStateCount; }

}  // namespace

// The controller gets a raw pointer to this view, so the destructor has to cut that link again.
// Observing the controller's subject is what brings its events to NotifyEvent.
CGUIPartsView::CGUIPartsView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    SetUpView(context, registry, component);
    m_part = MakeLowLevelParts(context, component);
    m_controller = std::make_shared<CPartsController>(this);
    m_controller->GetSubject().AddObserver(GetObserver());
}

// The order matters because the controller is shared and may outlive the view: CollectInputTargets
// puts further references to it into the input lists. The part goes first, so As finds none from
// here on. The view then stops observing the controller, and DetachOwner takes away its pointer to
// the view before the view's own reference is dropped.
CGUIPartsView::~CGUIPartsView() {
    m_part.Reset();
    m_controller->GetSubject().RemoveObserver(GetObserver());
    m_controller->DetachOwner();
    m_controller.reset();
    GetSubject().RemoveAllObservers();
}

// The cast to T is unchecked, so the kind passed in must be the one whose sprite class is T; a new
// accessor has to keep that pairing. Getters come through here as well as setters, so a read also
// asks the part to ensure the kind in that slot. The result is a raw pointer without a reference:
// use it at once and don't keep it past a call that may change the slot.
template <class T>
T* CGUIPartsView::As(int32_t kind, int32_t state) {
    // The slots change on the main thread only, where views are used: no reference is taken.
    CLLParts* part = m_part.GetOnOwnerThread();
    // A missing part or a state out of range gives null, which each caller turns into its own
    // default.
    if (!part || !IsState(state)) return nullptr;
    return static_cast<T*>(part->EnsureSpriteKindOnOwnerThread(kind, state));
}

// ---- The view interface

// The low-level part is replaced only with the view, on the main thread: reads there take no lock.
int32_t CGUIPartsView::GetStateType(int32_t state) { return m_part.GetOnOwnerThread()->GetStateSpriteType(state); }

// Runs once per frame step for the view: take over the parent's state where that applies, bring
// the part in line with the model, advance the times, then draw. Without a component, a part or a
// draw state nothing happens, and the elapsed time isn't passed on either.
void CGUIPartsView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    CGUIComponent* component = GetComponent();
    CLLParts* part = m_part.GetOnOwnerThread();
    if (!component || !part || !state) return;
    const CGUIModel& model = component->GetModel();
    // A part that takes no clicks shows what its parts-view parent shows.
    // The parent found by number without a reference of its own: setting a state deletes no part.
    if (CPartsRegistry* registry = component->GetRegistry(); !model.clickAllowed && model.parent > 0 && registry)
        if (const CGUIComponent* parent = registry->FindComponentPointer(model.parent))
            SetState(component->GetDisplayStateIndexUnder(*parent));
    // A frozen part has the fallback switched off, an unfrozen one has it on. Since SetState also
    // refuses to act under stateFreeze, a frozen part keeps its own state even when its parent's
    // state was just offered to it above.
    part->SetStateFallback(!model.stateFreeze);
    // Sound names live in the model and are copied to the part here, so a changed name reaches the
    // part with the next Update. The comparison first keeps unchanged names from being set again
    // on each call.
    for (int32_t i = kStateNormal; i < kStateCount; ++i)
        if (!part->HasStateSoundName(model.soundNames[i], i)) part->SetStateSoundName(model.soundNames[i], i);
    // Times advance before the drawing, so that the picture drawn now already includes the elapsed
    // time.
    part->AdvanceTimes(elapsed);
    part->Draw(component, *state, widthChange, heightChange);
}

// Focus is kept by the controller, not by the view; this and SetFocus just pass the question or
// the change on to it.
bool CGUIPartsView::HasFocus() { return m_controller->HasFocus(); }

void CGUIPartsView::SetFocus(bool focused) {
    if (focused)
        m_controller->SetFocus();
    else
        m_controller->KillFocus();
}

// Either pointer may be null when the caller wants one measure only.
void CGUIPartsView::GetSize(int32_t* width, int32_t* height, int32_t state) {
    if (width) *width = m_part->GetStateSpriteWidth(state);
    if (height) *height = m_part->GetStateSpriteHeight(state);
}

int32_t CGUIPartsView::GetWidth(int32_t state) { return m_part->GetStateSpriteWidth(state); }

int32_t CGUIPartsView::GetHeight(int32_t state) { return m_part->GetStateSpriteHeight(state); }

// Ignores a state out of range and any change while the model's stateFreeze is set. Without a
// component there is no freeze to respect and the state is set.
void CGUIPartsView::SetState(int32_t state) {
    CGUIComponent* component = GetComponent();
    if (!IsState(state) || (component && component->GetModel().stateFreeze)) return;
    m_part.GetOnOwnerThread()->SetShownState(state);
}

// Gives the state after the part has resolved it, not the number last stored by SetState. The two
// can differ when the part shows another state in place of the stored one, and HitTest resolves
// its state in the same way.
int32_t CGUIPartsView::GetState() {
    CLLParts* part = m_part.GetOnOwnerThread();
    return part->ResolveShownState(part->GetShownState());
}

// Hands out a shared reference to the controller rather than the view itself, so an entry left in
// a list stays a valid object after the view is gone. Exactly one of the two lists gets the entry.
void CGUIPartsView::CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) {
    (toBack ? back : front).push_back(m_controller);
}

// With defer set, nothing is updated here: the part is put on the list, and whoever works through
// the list has to update it. Otherwise its states are updated at once.
void CGUIPartsView::UpdateSprites(DeferredPartsList& parts, bool defer) {
    if (defer)
        parts.push_back(m_part);
    else
        m_part.GetOnOwnerThread()->UpdateStates();
}

// Tests in order of rising cost and stops at the first miss: the clip rectangle, then the
// alpha-clip source, then the sprite of the resolved state. The last step uses the component's own
// pixelTest setting. A missing component, an invalid state or an empty slot counts as a miss.
bool CGUIPartsView::HitTest(int32_t x, int32_t y, int32_t state) {
    CGUIComponent* component = GetComponent();
    if (!component || !IsState(state)) return false;
    const CDrawState& drawState = std::as_const(*component).GetDrawState();
    // The rectangle includes its left and top edge and excludes the right and bottom one: with
    // position 10 and width 5, x from 10 to 14 is inside and 15 is outside. The sums are made in
    // 64 bits because position plus size can pass the 32-bit range, as 2147483000 + 1000 would.
    if (drawState.clipOn) {
        const common::CRect& c = drawState.clip;
        if (int64_t{x} < c.position.x || int64_t{x} >= int64_t{c.position.x} + c.size.width) return false;
        if (int64_t{y} < c.position.y || int64_t{y} >= int64_t{c.position.y} + c.size.height) return false;
    }
    // The alpha-clip part must be hit too, with its pixels, whatever its own setting.
    const auto clipSource = drawState.alphaClipSource.lock();
    // A source that has expired or isn't a GUI component adds no condition. The component itself
    // is left out as its own source, since testing it here would call this method again without
    // end.
    if (auto* source = dynamic_cast<CGUIComponent*>(clipSource.get()); source && source != component) {
        // The source's pixelTest is borrowed for one call: set to true, then put back before any
        // return, so that a miss doesn't leave the source's model changed. Keep the restoring line
        // ahead of the early return when editing.
        CGUIModel& sourceModel = source->GetModel();
        const bool pixelTest = sourceModel.pixelTest;
        sourceModel.pixelTest = true;
        const auto view = source->GetView();
        // The source is tested in its normal state, whatever state was asked for here. The call
        // goes through the source's view, so for a view of this class its own clip rectangle and
        // alpha-clip source apply too. A source without a view counts as a miss.
        const bool hit = view.IsValid() && view->HitTest(x, y, kStateNormal);
        sourceModel.pixelTest = pixelTest;
        if (!hit) return false;
    }
    // The slots change on this thread only, and a hit test changes none.
    CLLParts* part = m_part.GetOnOwnerThread();
    // Resolving first makes the test meet the sprite that is shown in place of the requested
    // state, not a slot that has been passed over.
    CSprite* sprite = part->GetStateSpriteOnOwnerThread(part->ResolveShownState(state));
    return sprite && sprite->HitTest(x, y, drawState, component->GetModel().pixelTest);
}

bool CGUIPartsView::IsOnCursor() { return m_controller->IsInside(); }

void CGUIPartsView::SuspendTexture() { m_part->SuspendTextures(); }

void CGUIPartsView::ResumeTexture() { m_part->ResumeTextures(); }

bool CGUIPartsView::SaveImage(fileimage::CFileImageMaker& out) { return m_part->SaveStates(out); }

// The activity context isn't used: what is written comes from the part's states alone, with the
// prefix handed on for the part's lines.
bool CGUIPartsView::WriteText(const std::string& prefix, std::string& output, const IActivityContext*) {
    return m_part->DumpStates(prefix, output);
}

bool CGUIPartsView::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    return m_part->LoadStates(dataVersion, in);
}

// Does the same as LoadFromEX, with partsVersion as the data version; the context has no influence
// on what is read.
bool CGUIPartsView::ReadEX(int32_t partsVersion, int32_t activityVersion, const common::CEXTreeReader& reader,
                           const IActivityContext*) {
    return LoadFromEX(partsVersion, activityVersion, reader);
}

// Gives the engine sprite of the normal state, whatever state is shown. The kind is checked before
// the cast because the cast itself checks nothing: CG and construction sprites are accepted as
// CPictureSprite, and other kinds and an empty slot give an empty pointer.
std::shared_ptr<quabbit::CSprite> CGUIPartsView::GetClipSprite() {
    const auto sprite = m_part->GetStateSprite(kStateNormal);
    if (!sprite.IsValid()) return {};
    const int32_t kind = sprite->GetType();
    if (kind != kKindCG && kind != kKindConstruction) return {};
    return static_cast<CPictureSprite*>(sprite.Get())->Bridge().EngineSprite();
}

// Receives what the controller reports and sends it on to the observers of the view, with the
// arguments unchanged. Focus and lost-focus events stop here, so an observer of the view doesn't
// get them from this path.
void CGUIPartsView::NotifyEvent(IEventSender*, const IEventArgs* args) {
    if (!args) return;
    const int32_t type = args->GetType();
    if (type == kEventFocus || type == kEventLostFocus) return;
    GetSubject().Notify(args);
}

// ---- The part

bool CGUIPartsView::EnsureSpriteKind(int32_t kind, int32_t state) { return m_part->EnsureSpriteKind(kind, state); }

// Unlike the sprite accessors, this hands the whole tree to the part, which fills its states from
// it; the reader isn't looked at here.
bool CGUIPartsView::LoadFromEX(int32_t dataVersion, int32_t activityVersion, const common::CEXTreeReader& reader) {
    return m_part->LoadStatesFromEX(dataVersion, activityVersion, reader);
}

// The sound played depends on the names Update copied from the model, so a name set since the last
// Update isn't known to the part yet.
int32_t CGUIPartsView::PlayOnCursorSound() { return m_part->PlayOnCursorSound(); }

int32_t CGUIPartsView::PlayClickSound() { return m_part->PlayClickSound(); }

// Follows the same rule as GetClipSprite, with the engine surface in place of the sprite: normal
// state, CG or construction, otherwise an empty pointer.
common::CInterfacePtr<ISurface> CGUIPartsView::GetStateSurface() {
    const auto sprite = m_part->GetStateSprite(kStateNormal);
    if (!sprite.IsValid()) return {};
    const int32_t kind = sprite->GetType();
    if (kind != kKindCG && kind != kKindConstruction) return {};
    return static_cast<CPictureSprite*>(sprite.Get())->Bridge().GetEngineSurface();
}

// Has two signs of a load in progress: a flat sprite reports its pending load itself, while for CG
// and construction an engine surface that is still empty counts as loading. Other kinds and an
// empty slot answer false. The slot is read as it is, without As, so asking doesn't request a
// sprite kind.
bool CGUIPartsView::IsStateLoading(int32_t state) {
    const auto sprite = m_part->GetStateSprite(state);
    if (!sprite.IsValid()) return false;
    const int32_t kind = sprite->GetType();
    if (kind == kKindFlat) return static_cast<CFlatSprite*>(sprite.Get())->IsLoadPending();
    if (kind != kKindCG && kind != kKindConstruction) return false;
    return static_cast<CPictureSprite*>(sprite.Get())->Bridge().IsEngineSurfaceEmpty();
}

// This and the four accessors below fix the pairing of kind and class in one place. Each may
// return null, so the result must be tested before use.
CCGSprite* CGUIPartsView::GetCGSprite(int32_t state) { return As<CCGSprite>(kKindCG, state); }

CFlatSprite* CGUIPartsView::GetFlatSprite(int32_t state) { return As<CFlatSprite>(kKindFlat, state); }

CNumeralSprite* CGUIPartsView::GetNumeralSprite(int32_t state) { return As<CNumeralSprite>(kKindNumeral, state); }

CConstructionSprite* CGUIPartsView::GetConstructionSprite(int32_t state) {
    return As<CConstructionSprite>(kKindConstruction, state);
}

CTextSprite* CGUIPartsView::GetTextSprite(int32_t state) { return As<CTextSprite>(kKindText, state); }

// ---- CG

bool CGUIPartsView::SetCG(const std::string& name, int32_t deform, int32_t state) {
    CCGSprite* s = GetCGSprite(state);
    return s && s->SetCG(name, deform);
}

// A true result comes from the sprite's asynchronous request and isn't a sign that the picture is
// there; IsStateLoading tells whether the surface is still empty.
bool CGUIPartsView::SetCGAsync(const std::string& name, int32_t state) {
    CCGSprite* s = GetCGSprite(state);
    return s && s->SetCGAsync(name);
}

std::string CGUIPartsView::GetCGName(int32_t state) {
    CCGSprite* s = GetCGSprite(state);
    return s ? s->GetCGName() : std::string();
}

int32_t CGUIPartsView::GetCGDeform(int32_t state) {
    CCGSprite* s = GetCGSprite(state);
    return s ? s->GetDeform() : 0;
}

// Returns true even when there is no sprite for the state and no area was set, so the result can't
// be used to check the state. Many setters below keep to the same convention, while those that
// load or create something pass on the sprite's own result.
bool CGUIPartsView::SetCGArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (CCGSprite* s = GetCGSprite(state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetCGArea(int32_t state) {
    CCGSprite* s = GetCGSprite(state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// ---- Loop CG

bool CGUIPartsView::SetLoopCG(const std::string& name, int32_t start, int32_t count, int32_t milliseconds,
                              int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s && s->SetLoopCG(name, start, count, milliseconds);
}

bool CGUIPartsView::SetLoopCGArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (auto* s = As<CLoopCGSprite>(kKindLoopCG, state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

// A missing sprite gives a default rectangle, and the loop CG getters below give an empty name or
// 0 in the same case. A caller can't tell that from a sprite that really holds such a value.
common::CRect CGUIPartsView::GetLoopCGArea(int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

std::string CGUIPartsView::GetLoopCGName(int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s ? s->GetCGName() : std::string();
}

int32_t CGUIPartsView::GetLoopCGStartNumber(int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s ? s->GetStartNumber() : 0;
}

int32_t CGUIPartsView::GetLoopCGCount(int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s ? s->GetFrameCount() : 0;
}

int32_t CGUIPartsView::GetLoopCGFrameTime(int32_t state) {
    auto* s = As<CLoopCGSprite>(kKindLoopCG, state);
    return s ? s->GetFrameMilliseconds() : 0;
}

// ---- Text

bool CGUIPartsView::SetText(const std::string& text, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetText(text);
    return true;
}

std::string CGUIPartsView::GetText(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetText() : std::string();
}

bool CGUIPartsView::AddText(const std::string& text, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->AddText(text);
    return true;
}

bool CGUIPartsView::DeleteTextFirstLine(int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->DeleteFirstLine();
    return true;
}

bool CGUIPartsView::SetTextSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetTextSurfaceArea(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// Replaces all highlights by one: the existing ones are cleared before the new range is added. Use
// AddTextHighlight to keep them and mark a further range.
void CGUIPartsView::SetTextHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) {
        s->ClearHighlights();
        s->AddHighlight(start, count, r, g, b);
    }
}

void CGUIPartsView::AddTextHighlight(int32_t start, int32_t count, int32_t r, int32_t g, int32_t b, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->AddHighlight(start, count, r, g, b);
}

void CGUIPartsView::ClearTextHighlights(int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->ClearHighlights();
}

// An unchanged setting returns early and saves the rebuild. When it does change, the new value
// must be set before RebuildText, which would otherwise work with the old one. SetTextPosition and
// SetTextTagEnabled follow the same pattern.
void CGUIPartsView::SetTextShowLineBreaks(bool on, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (!s || s->IsShowLineBreaks() == on) return;
    s->SetShowLineBreaks(on);
    s->RebuildText();
}

bool CGUIPartsView::GetTextShowLineBreaks(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s && s->IsShowLineBreaks();
}

// Marks the sprite as changed instead of rebuilding its text, unlike the line break and tag
// settings; an equal time leaves the sprite untouched.
void CGUIPartsView::SetTextCharTime(int32_t milliseconds, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (!s || s->GetTimePerCharacter() == milliseconds) return;
    s->SetTimePerCharacter(milliseconds);
    s->MarkChanged();
}

int32_t CGUIPartsView::GetTextCharTime(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetTimePerCharacter() : 0;
}

void CGUIPartsView::SetTextPosition(int32_t position, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    // The position is cut to 8 bits before it is compared and stored, so 256 becomes 0 and -1
    // becomes 255. With 0 already stored, a call with 256 therefore counts as no change and causes
    // no rebuild.
    const auto value = static_cast<uint8_t>(position);
    if (!s || s->GetTextPosition() == value) return;
    s->SetTextPosition(value);
    s->RebuildText();
}

int32_t CGUIPartsView::GetTextPosition(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetTextPosition() : 0;
}

void CGUIPartsView::SetTextTagEnabled(bool on, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (!s || s->IsTagProcessing() == on) return;
    s->SetTagProcessing(on);
    s->RebuildText();
}

bool CGUIPartsView::GetTextTagEnabled(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s && s->IsTagProcessing();
}

void CGUIPartsView::ShowAllText(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (!s) return;
    s->ShowAllText();
}

// Without a text sprite the answer is true, so a caller that waits for the text to finish doesn't
// wait on a state that has none.
bool CGUIPartsView::IsTextShownCompletely(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return !s || !s->IsRevealing();
}

bool CGUIPartsView::SetTextProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetTextProperty(property);
    return true;
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetTextProperty(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetDecoration().property : textsurface::CTextSurfaceProperty();
}

// Changes one field of the text property: auto makes a copy of the whole property, the copy gets
// the new type, and SetTextProperty takes it back. The other fields keep their values. Size, bold
// weight and edge weight are set in the same way.
bool CGUIPartsView::SetTextFontType(int32_t type, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) {
        auto p = s->GetDecoration().property;
        p.fontType = type;
        s->SetTextProperty(p);
    }
    return true;
}

bool CGUIPartsView::SetTextFontSize(int32_t size, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) {
        auto p = s->GetDecoration().property;
        p.size = size;
        s->SetTextProperty(p);
    }
    return true;
}

// Colours have setters of their own on the sprite, so no copy of the property is made here.
bool CGUIPartsView::SetTextFontColour(int32_t r, int32_t g, int32_t b, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetFontColour(r, g, b);
    return true;
}

bool CGUIPartsView::SetTextBoldWeight(float weight, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) {
        auto p = s->GetDecoration().property;
        p.weight = weight;
        s->SetTextProperty(p);
    }
    return true;
}

bool CGUIPartsView::SetTextEdgeColour(int32_t r, int32_t g, int32_t b, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetEdgeColour(r, g, b);
    return true;
}

bool CGUIPartsView::SetTextEdgeWeight(float weight, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) {
        auto p = s->GetDecoration().property;
        p.edge = weight;
        s->SetTextProperty(p);
    }
    return true;
}

// Rebuilds the text only when the spacing differs from the stored one, so repeated calls with the
// same value cost no rebuild. The result is true in both cases.
bool CGUIPartsView::SetTextCharSpace(int32_t spacing, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (s && s->GetDecoration().characterSpacing != spacing) {
        s->SetCharacterSpacing(spacing);
        s->RebuildText();
    }
    return true;
}

bool CGUIPartsView::SetTextLineSpace(int32_t spacing, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (s && s->GetDecoration().lineSpacing != spacing) {
        s->SetLineSpacing(spacing);
        s->RebuildText();
    }
    return true;
}

int32_t CGUIPartsView::GetTextCharSpace(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetDecoration().characterSpacing : 0;
}

int32_t CGUIPartsView::GetTextLineSpace(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetDecoration().lineSpacing : 0;
}

// The ruby text has a decoration separate from that of the main text, so setting one property
// leaves the other as it is.
void CGUIPartsView::SetTextRubyProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    if (CTextSprite* s = GetTextSprite(state)) s->SetRubyProperty(property);
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetTextRubyProperty(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetRubyDecoration().property : textsurface::CTextSurfaceProperty();
}

// A new ruby spacing marks the sprite as changed and doesn't call RebuildText, in contrast to the
// spacing of the main text in SetTextCharSpace.
void CGUIPartsView::SetTextRubyCharSpace(int32_t spacing, int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    if (!s || s->GetRubyDecoration().characterSpacing == spacing) return;
    s->SetRubyCharacterSpacing(spacing);
    s->MarkChanged();
}

int32_t CGUIPartsView::GetTextRubyCharSpace(int32_t state) {
    CTextSprite* s = GetTextSprite(state);
    return s ? s->GetRubyDecoration().characterSpacing : 0;
}

// ---- Gauges

bool CGUIPartsView::SetGaugeCG(bool vertical, const std::string& name, int32_t state) {
    auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state);
    return s && s->SetCGName(name);
}

std::string CGUIPartsView::GetGaugeCGName(bool vertical, int32_t state) {
    auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state);
    return s ? s->GetCGName() : std::string();
}

bool CGUIPartsView::SetGaugeRate(bool vertical, float numerator, float denominator, int32_t state) {
    if (auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state)) s->SetFraction(numerator, denominator);
    return true;
}

// Returns the flag it was given and not a success value: false means that the gauge was told not
// to run in reverse.
bool CGUIPartsView::SetGaugeReverse(bool vertical, bool reverse, int32_t state) {
    if (auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state)) s->SetReverse(reverse);
    return reverse;
}

bool CGUIPartsView::GetGaugeReverse(bool vertical, int32_t state) {
    auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state);
    return s && s->IsReverse();
}

bool CGUIPartsView::SetGaugeArea(bool vertical, int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetGaugeArea(bool vertical, int32_t state) {
    auto* s = As<CGaugeSprite>(vertical ? kKindVGauge : kKindHGauge, state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// ---- Numeral

bool CGUIPartsView::SetNumeralCG(const std::string& name, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetCG(name);
    return true;
}

std::string CGUIPartsView::GetNumeralCGName(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetCGName() : std::string();
}

// Returns the widths as a list of its own, so the caller may change it without touching the
// sprite.
std::vector<int32_t> CGUIPartsView::GetNumeralWidthList(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetWidths() : std::vector<int32_t>();
}

bool CGUIPartsView::SetNumeralFontProperty(const textsurface::CTextSurfaceProperty& property, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetFont(property);
    return true;
}

textsurface::CTextSurfaceProperty CGUIPartsView::GetNumeralFontProperty(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetFont() : textsurface::CTextSurfaceProperty();
}

bool CGUIPartsView::SetNumeralValue(int32_t value, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetValue(value);
    return true;
}

int32_t CGUIPartsView::GetNumeralValue(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetValue() : 0;
}

void CGUIPartsView::SetNumeralFullWidth(bool on, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetFullWidth(on);
}

bool CGUIPartsView::GetNumeralFullWidth(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s && s->IsFullWidth();
}

bool CGUIPartsView::SetNumeralComma(bool on, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetCommaDisplay(on);
    return true;
}

bool CGUIPartsView::GetNumeralComma(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s && s->IsCommaDisplay();
}

bool CGUIPartsView::SetNumeralSpacing(int32_t spacing, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetSpacing(spacing);
    return true;
}

int32_t CGUIPartsView::GetNumeralSpacing(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetSpacing() : 0;
}

bool CGUIPartsView::SetNumeralDigitCount(int32_t count, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetDigitCount(count);
    return true;
}

int32_t CGUIPartsView::GetNumeralDigitCount(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetDigitCount() : 0;
}

void CGUIPartsView::SetNumeralZeroPadding(bool on, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetZeroPadding(on);
}

bool CGUIPartsView::GetNumeralZeroPadding(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s && s->IsZeroPadding();
}

void CGUIPartsView::SetNumeralDisplayType(int32_t type, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetDisplayType(type);
}

int32_t CGUIPartsView::GetNumeralDisplayType(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetDisplayType() : 0;
}

bool CGUIPartsView::SetNumeralArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (CNumeralSprite* s = GetNumeralSprite(state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetNumeralArea(int32_t state) {
    CNumeralSprite* s = GetNumeralSprite(state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// ---- Rectangle detection

bool CGUIPartsView::SetRectangleDetection(int32_t width, int32_t height, int32_t state) {
    auto* s = As<CRectangleDetectionSprite>(kKindRectangleDetection, state);
    if (!s) return true;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    s->SetRectangleMode(true);
    s->SetCorner(CRectangleDetectionSprite::kTopLeft, 0.0f, 0.0f);
    s->SetCorner(CRectangleDetectionSprite::kTopRight, w, 0.0f);
    s->SetCorner(CRectangleDetectionSprite::kBottomLeft, 0.0f, h);
    s->SetCorner(CRectangleDetectionSprite::kBottomRight, w, h);
    return true;
}

// Takes four x, y pairs in a row: corner i comes from elements 2i and 2i + 1, so corner 3 is read
// from elements 6 and 7. The array must hold eight floats; the parameter's written size isn't
// enforced by the language.
void CGUIPartsView::SetRectangleDetectionCorners(const float corners[8], int32_t state) {
    auto* s = As<CRectangleDetectionSprite>(kKindRectangleDetection, state);
    if (!s) return;
    s->SetRectangleMode(false);
    for (int32_t i = 0; i < 4; ++i) s->SetCorner(i, corners[2 * i], corners[2 * i + 1]);
}

// Writes all eight elements in the pair order used by the setter. Without a sprite they come from
// default points, so the caller's array doesn't keep its old contents.
void CGUIPartsView::GetRectangleDetectionCorners(float corners[8], int32_t state) {
    auto* s = As<CRectangleDetectionSprite>(kKindRectangleDetection, state);
    for (int32_t i = 0; i < 4; ++i) {
        const SPointF p = s ? s->GetCorner(i) : SPointF();
        corners[2 * i] = p.x;
        corners[2 * i + 1] = p.y;
    }
}

bool CGUIPartsView::SetRectangleDetectionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (auto* s = As<CRectangleDetectionSprite>(kKindRectangleDetection, state))
        s->SetSurfaceArea(common::CRect(x, y, w, h));
    return true;
}

common::CRect CGUIPartsView::GetRectangleDetectionArea(int32_t state) {
    auto* s = As<CRectangleDetectionSprite>(kKindRectangleDetection, state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// ---- Construction

bool CGUIPartsView::ClearConstructionProcess(int32_t state) {
    if (CConstructionSprite* s = GetConstructionSprite(state)) s->ClearProcesses();
    return true;
}

// Has no state parameter and works on the normal state, as do the fill, draw-rectangle, copy and
// gradation calls below. Steps for another state have to go through AddConstructionProcess or the
// calls that take a state.
bool CGUIPartsView::SetConstructionSurface(int32_t w, int32_t h) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->SetCreateSurface(w, h);
}

bool CGUIPartsView::SetConstructionPixelOnlySurface(int32_t w, int32_t h, int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s && s->SetCreatePixelOnlySurface(w, h);
}

bool CGUIPartsView::SetConstructionCGSurface(const std::string& name, int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s && s->SetCreateCGSurface(name);
}

// The filled area starts at 0, 0 and has no position parameter. The blend and alpha fills share
// this limit; AddConstructionDrawRect does take a position.
bool CGUIPartsView::AddConstructionFill(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddFillStep(0, 0, w, h, r, g, b, 0);
}

bool CGUIPartsView::AddConstructionBlendFill(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddBlendFillStep(0, 0, w, h, r, g, b, 255, 0);
}

bool CGUIPartsView::AddConstructionFillWithAlpha(int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddFillWithAlphaStep(0, 0, w, h, r, g, b, a, 0);
}

bool CGUIPartsView::AddConstructionDrawRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g,
                                            int32_t b) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddDrawRectStep(x, y, w, h, r, g, b);
}

// Both corners handed to the step are fixed at 0, 0; the caller chooses the two sizes, which may
// differ.
bool CGUIPartsView::AddConstructionCopyCG(const std::string& name, int32_t w, int32_t h, int32_t sourceW,
                                          int32_t sourceH) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddCopyCGStep(name, 0, 0, w, h, 0, 0, sourceW, sourceH, 1);
}

// The area starts at the left edge and at a free height y. AddConstructionAlphaMapGradation2 is
// the counterpart with a free x and y fixed at 0, and it uses a different step.
bool CGUIPartsView::AddConstructionAlphaMapGradation(int32_t y, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddAlphaGradientStep(0, y, w, h, a1, a2, 0);
}

bool CGUIPartsView::AddConstructionAlphaMapGradation2(int32_t x, int32_t w, int32_t h, int32_t a1, int32_t a2) {
    CConstructionSprite* s = GetConstructionSprite(kStateNormal);
    return s && s->AddAlphaGradientStep2(x, 0, w, h, a1, a2, 0);
}

// Puts the step together locally and adds it like any other, so the text takes its place in the
// list after the steps added before it.
bool CGUIPartsView::AddConstructionText(int32_t x, int32_t y, const std::string& text,
                                        const textsurface::CTextSurfaceProperty& property, int32_t charSpace,
                                        int32_t lineSpace, int32_t state) {
    if (CConstructionSprite* s = GetConstructionSprite(state)) {
        CConstructionProcess step;
        step.SetDrawText(x, y, text, property, charSpace, lineSpace);
        s->AddProcess(step);
    }
    return true;
}

void CGUIPartsView::AddConstructionProcess(const CConstructionProcess& step, int32_t state) {
    if (CConstructionSprite* s = GetConstructionSprite(state)) s->AddProcess(step);
}

// Without a construction sprite, out is reset to a default step and the result is still true.
// Check the index against GetConstructionProcessCount instead of relying on the result.
bool CGUIPartsView::GetConstructionProcess(int32_t index, CConstructionProcess& out, int32_t state) {
    if (CConstructionSprite* s = GetConstructionSprite(state))
        s->GetProcess(out, index);
    else
        out = CConstructionProcess();
    return true;
}

int32_t CGUIPartsView::GetConstructionProcessCount(int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s ? static_cast<int32_t>(s->Processes().steps.size()) : 0;
}

bool CGUIPartsView::BuildConstruction(int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s && s->Build();
}

// True reports what the sprite said to the request, not that the build has finished;
// IsStateLoading can be asked for the state of the surface.
bool CGUIPartsView::BuildConstructionAsync(int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s && s->BuildAsync();
}

bool CGUIPartsView::SetConstructionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (CConstructionSprite* s = GetConstructionSprite(state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetConstructionArea(int32_t state) {
    CConstructionSprite* s = GetConstructionSprite(state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// Hands the whole part to the process, not the sprite of one state, and passes a, b and c on
// unread. The local copy of m_part holds a reference for the length of the call, so the part stays
// alive while outside code works on it. A null process adds nothing and still gives true.
bool CGUIPartsView::AddConstructionProcesses(IAddConstructionPartsProcess* process, int32_t a, int32_t b, int32_t c) {
    const auto part = m_part;
    if (process && part.IsValid()) process->AddProcesses(*part.Get(), a, b, c);
    return true;
}

// ---- CG detection

bool CGUIPartsView::SetCGDetectionCG(const std::string& name, int32_t state) {
    auto* s = As<CCGDetectionSprite>(kKindCGDetection, state);
    return s && s->SetCG(name);
}

std::string CGUIPartsView::GetCGDetectionCGName(int32_t state) {
    auto* s = As<CCGDetectionSprite>(kKindCGDetection, state);
    return s ? s->GetCGName() : std::string();
}

bool CGUIPartsView::SetCGDetectionArea(int32_t x, int32_t y, int32_t w, int32_t h, int32_t state) {
    if (auto* s = As<CCGDetectionSprite>(kKindCGDetection, state)) s->SetSurfaceArea(x, y, w, h);
    return true;
}

common::CRect CGUIPartsView::GetCGDetectionArea(int32_t state) {
    auto* s = As<CCGDetectionSprite>(kKindCGDetection, state);
    return s ? s->GetSurfaceArea() : common::CRect();
}

// ---- 3-D layer

bool CGUIPartsView::Create3DLayer(int32_t state) {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, state);
    return s && s->CreatePlugin();
}

// Answers -1 and not 0 without a sprite, so that 0 isn't mistaken for the missing case.
int32_t CGUIPartsView::Get3DLayerPluginNumber(int32_t state) {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, state);
    return s ? s->GetPluginNumber() : -1;
}

bool CGUIPartsView::Release3DLayer(int32_t state) {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, state);
    return s && s->ReleasePlugin();
}

// The draw plugin calls and Get3DLayerEngineSprite work on the normal state, whereas creating and
// releasing the layer take a state.
bool CGUIPartsView::Set3DLayerDrawPlugin(IGraphPlugin* plugin) {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, kStateNormal);
    return s && s->Bridge().SetDrawPlugin(plugin);
}

bool CGUIPartsView::Clear3DLayerDrawPlugin() {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, kStateNormal);
    return s && s->Bridge().ClearDrawPlugin();
}

// Leaves out untouched when it returns false, so an earlier pointer in it survives; test the
// result before using it.
bool CGUIPartsView::Get3DLayerEngineSprite(std::shared_ptr<quabbit::CSprite>& out) {
    auto* s = As<C3DLayerSprite>(kKind3DLayer, kStateNormal);
    if (!s || !s->Bridge().EngineSprite()) return false;
    out = s->Bridge().EngineSprite();
    return true;
}

// ---- Movie

bool CGUIPartsView::LoadMovie(const std::string& fileName, int32_t soundNumber, int32_t soundGroup, int32_t r,
                              int32_t g, int32_t b, int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return s && s->CreateMovie(fileName, soundNumber, soundGroup, r, g, b);
}

bool CGUIPartsView::ReleaseMovie(int32_t state) {
    // Releasing goes through As too, so it requests a movie sprite for the slot even when there
    // was none before. The result is true in any case.
    if (auto* s = As<CMovieSprite>(kKindMovie, state)) s->ReleaseMovie();
    return true;
}

bool CGUIPartsView::PlayMovie(int32_t milliseconds, int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return s && s->Play(milliseconds);
}

bool CGUIPartsView::SeekMovie(int32_t milliseconds, int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return s && s->Seek(milliseconds);
}

// A state without a movie sprite counts as ended, so a caller waiting for the end isn't held up.
// Time and length give 0 in that case, which makes this the method to ask about the end.
bool CGUIPartsView::IsMovieEnd(int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return !s || s->IsEnd();
}

int32_t CGUIPartsView::GetMovieTime(int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return s ? s->GetTime() : 0;
}

int32_t CGUIPartsView::GetMovieLength(int32_t state) {
    auto* s = As<CMovieSprite>(kKindMovie, state);
    return s ? s->GetLength() : 0;
}

}  // namespace partsengine
