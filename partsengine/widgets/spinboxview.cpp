/*
 * Runs a numeric entry out of three child parts, a text field and two buttons, around one model
 * that holds the value. Input arrives in NotifyEvent, changes the model and, for a step or a fixed
 * entry, rewrites the field's text. Update lays the parts out if the model asks for it, places
 * them and then updates them. Changed comes from Place, which compares the value with the last one
 * announced, while a step sends its Fixed at once.
 */
#include "partsengine/widgets/spinboxview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/windowservices.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/textboxview.h"

namespace partsengine {

namespace {

CGUIView* MakeSpinBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUISpinBoxView(context, registry, component);
}

int32_t SpinBoxSaturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// While the input method has an open composition or candidates, the wheel and the keys belong to
// it and must not step the value.
bool IsIMEBusy() {
    IInputString* service = GetInputStringService();
    return service && (service->IsComposing() || service->HasCandidates());
}

CGUIButtonView* ButtonOf(CGUIComponent* part) {
    CGUIView* view = part ? part->GetWidgetView(kViewKindButton) : nullptr;
    return view ? static_cast<CGUIButtonView*>(view) : nullptr;
}

}  // namespace

void RegisterSpinBoxViewKind() { RegisterViewKind(kViewKindSpinBox, MakeSpinBox); }

CGUISpinBoxView::CGUISpinBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    m_field = set.CreateComponent();
    m_up = set.CreateComponent();
    m_down = set.CreateComponent();
    // A number is typed with the input method closed.
    if (CGUITextBoxView* field = GetField()) field->GetModel().SetInputState(false);
    // Mode 3 anchors a part at its top right corner and mode 9 at its bottom right corner; Place
    // relies on this when it gives the buttons the box's right corners.
    for (auto [part, mode, text] : {std::tuple{m_up, 3, "▲"}, std::tuple{m_down, 9, "▼"}}) {
        part->GetModel().originMode = static_cast<uint8_t>(mode);
        if (CGUIButtonView* button = ButtonOf(part)) {
            button->GetModel().SetTextPosition(5);
            button->GetModel().SetText(common::Cp932(text));
        }
    }
    if (IInputString* service = GetInputStringService()) service->CloseIME();
    for (int32_t type : {kEventScroll, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

CGUITextBoxView* CGUISpinBoxView::GetField() {
    CGUIView* view = m_field ? m_field->GetWidgetView(kViewKindTextBox) : nullptr;
    return view ? static_cast<CGUITextBoxView*>(view) : nullptr;
}

void CGUISpinBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetHeight();
}

// Writes just the field's model. At its next visible update the text box finds the text different
// from its own, moves its caret to the start and drops the selection.
void CGUISpinBoxView::ShowValue() {
    if (CGUITextBoxView* field = GetField()) field->GetModel().SetText(m_model.FormatValue());
}

// The sum is made in double and narrowed once: value 5, increment 0.5 and n = -2 give 4. At a
// maximum of 10 a step up asks for 11 and is clamped back to 10; Fixed still goes out, though the
// unchanged value brings no Changed.
void CGUISpinBoxView::Step(int64_t n) {
    const float candidate =
        static_cast<float>(static_cast<double>(m_model.GetValue()) + static_cast<double>(n) * m_model.GetIncrement());
    if (candidate != m_model.GetValue()) m_model.SetValue(candidate);
    ShowValue();
    const SFixedEventArgs fixed;
    GetSubject().Notify(&fixed);
}

// Taking the loaded value as already announced keeps Place from sending Changed for it, also after
// a read that stopped early. The field's text is left to OnRecordRead.
bool CGUISpinBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.LoadImage(in);
    m_lastReported = m_model.GetValue();
    return read;
}

bool CGUISpinBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) {
    GetSubject().SetCreatedLatch();
    const bool read = m_model.ReadEX(reader);
    m_lastReported = m_model.GetValue();
    return read;
}

void CGUISpinBoxView::OnFocus() {
    if (m_field) m_field->NotifyFocus();
}

// The text box sends Fixed when it loses the focus, so passing the loss on is what commits a
// number typed without Enter.
void CGUISpinBoxView::OnLostFocus() {
    if (m_field) m_field->NotifyLostFocus();
}

void CGUISpinBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(SpinBoxSaturate(int64_t{m_model.GetWidth()} + widthChange),
                        SpinBoxSaturate(int64_t{m_model.GetHeight()} + heightChange));
    GetComponentSet().UpdateHover();
    if (m_model.IsLayoutNeeded()) Layout();
    Place(state);
    // A Changed that the field raises in this call comes after Place has compared the value, so
    // the box announces a typed number at its next update.
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

void CGUISpinBoxView::Layout() {
    m_model.SetLayoutNeeded(false);
    const int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
    if (CGUITextBoxView* field = GetField()) {
        CGUITextBoxModel& f = field->GetModel();
        // At 200 by 30 the field is 172 wide and the buttons take the last 30, an overlap of 2
        // pixels, as thick as the frame a plain text box draws.
        f.SetSize(SpinBoxSaturate(int64_t{w} - h + 2), h);
        f.SetTextProperty(m_model.GetTextProperty());
        f.SetReadOnly(m_model.IsReadOnly());
        f.SetBackgroundColour(m_model.GetBackgroundColour());
        f.SetReadOnlyBackgroundColour(m_model.GetReadOnlyBackgroundColour());
        f.SetFrameColour(m_model.GetFrameColour());
        f.SetSelectionColour(m_model.GetSelectionColour());
        f.SetCharacterSpacing(m_model.GetCharacterSpacing());
        f.SetCGName(m_model.GetBackgroundCGName());
        // A focused field keeps what is being typed; rewriting it here would replace a
        // half-entered number and move the caret.
        if (!field->HasFocus()) ShowValue();
    }
    textsurface::CTextSurfaceProperty buttonText = m_model.GetTextProperty();
    buttonText.size = h / 2 - 2;
    const SEntryColour& tint = m_model.GetReadOnlyBackgroundColour();
    for (CGUIComponent* part : {m_up, m_down}) {
        CGUIButtonView* button = ButtonOf(part);
        if (!button) continue;
        const bool up = part == m_up;
        // The lower button takes the odd pixel: a height of 31 gives 15 and 16, leaving no gap.
        button->GetModel().SetSize(h, up ? h / 2 : h - h / 2);
        button->GetModel().SetTextProperty(buttonText);
        button->GetModel().SetCGName(up ? m_model.GetUpButtonCGName() : m_model.GetDownButtonCGName());
        CGUIModel& model = part->GetModel();
        model.stateFreeze = m_model.IsReadOnly();
        if (m_model.IsReadOnly())
            model.SetMulColor(tint[0], tint[1], tint[2]);
        else
            model.SetMulColor(255, 255, 255);
    }
}

// A null state counts as visible. A hidden box skips the positioning but still announces a changed
// value.
void CGUISpinBoxView::Place(const CDrawState* state) {
    if (!state || state->visible) {
        CGUIComponent* owner = GetComponent();
        const int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
        int32_t ox = 0, oy = 0;
        if (owner) {
            const CGUIModel& own = owner->GetModel();
            // Modes 1 to 9 form a grid, left to right and top to bottom; mode 5 on a 200 by 30 box
            // gives -100 and -15.
            const int32_t mode = own.originMode;
            if (mode == 2 || mode == 5 || mode == 8) ox = -(w / 2);
            if (mode == 3 || mode == 6 || mode == 9) ox = -w;
            if (mode >= 4 && mode <= 6) oy = -(h / 2);
            if (mode >= 7 && mode <= 9) oy = -h;
            GetComponentSet().ForEachComponent([&own](CGUIComponent* part) {
                CGUIModel& model = part->GetModel();
                model.mipmap = own.mipmap;
                model.soundNames[2] = own.soundNames[2];
                model.soundNames[3] = own.soundNames[3];
                model.onCursorTransparent = own.onCursorTransparent;
                model.swipe = own.swipe;
            });
        }
        m_field->SetPosition(static_cast<float>(ox), static_cast<float>(oy));
        m_up->SetPosition(static_cast<float>(int64_t{w} + ox), static_cast<float>(oy));
        m_down->SetPosition(static_cast<float>(int64_t{w} + ox), static_cast<float>(int64_t{h} + oy));
    }
    // Several steps between two updates give one Changed, and a value that came back gives none.
    // The new value is recorded before the notification, so a change made by a listener shows up
    // as a fresh difference.
    if (m_model.GetValue() != m_lastReported) {
        m_lastReported = m_model.GetValue();
        const SChangedEventArgs changed;
        GetSubject().Notify(&changed);
    }
}

// On failure *value stays untouched, and the Fixed case depends on this to keep its preset
// candidate. Text after the number is ignored, so "12abc" gives 12, while "-" fails.
bool CGUISpinBoxView::ReadField(float* value) {
    CGUITextBoxView* field = GetField();
    if (!field) return false;
    float read = 0.0f;
    // A NaN typed in would make every comparison with the bounds meaningless.
    if (std::sscanf(field->GetModel().GetText().c_str(), "%f", &read) != 1 || std::isnan(read)) return false;
    *value = read;
    return true;
}

void CGUISpinBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    const auto from = [sender](const CGUIComponent* part) {
        return part && sender == static_cast<const IEventSender*>(part);
    };
    switch (args->GetType()) {
    case kEventMouseWheel:
        CGUICompositeView::NotifyEvent(sender, args);
        if (!IsIMEBusy() && !m_model.IsReadOnly()) {
            const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
            Step(int64_t{wheel->first} - wheel->second);
        }
        return;
    case kEventKeyPress: {
        CGUICompositeView::NotifyEvent(sender, args);
        if (IsIMEBusy() || m_model.IsReadOnly()) return;
        const int32_t key = static_cast<const SKeyPressEventArgs*>(args)->key;
        if (key == 1 && from(m_up))
            Step(1);
        else if (key == 1 && from(m_down))
            Step(-1);
        else if (key == 38)
            Step(1);
        else if (key == 40)
            Step(-1);
        return;
    }
    // The value follows the typing but the text is left alone: "500" under a maximum of 100 stores
    // 100 and still reads "500" until it is fixed.
    case kEventChanged:
        if (from(m_field)) {
            float read = 0.0f;
            if (ReadField(&read) && read != m_model.GetValue()) m_model.SetValue(read);
            return;
        }
        break;
    case kEventFixed:
        if (from(m_field)) {
            CGUICompositeView::NotifyEvent(sender, args);
            float candidate = m_model.GetValue();
            CGUITextBoxView* field = GetField();
            // An empty field means the default value, while unreadable text keeps the current one;
            // ShowValue then puts the formatted text back.
            if (!ReadField(&candidate) && field && field->GetModel().GetText().empty())
                candidate = m_model.GetDefaultValue();
            if (candidate != m_model.GetValue()) m_model.SetValue(candidate);
            ShowValue();
            return;
        }
        break;
    default: break;
    }
    // The branches that return have called the base already, except the field's Changed, which
    // stops here because the box sends its own from Place.
    CGUICompositeView::NotifyEvent(sender, args);
}

}  // namespace partsengine
