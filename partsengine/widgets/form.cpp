#include "partsengine/widgets/form.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/inputkeys.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/panel.h"
#include "partsengine/widgets/scrollbarview.h"

namespace partsengine {

namespace {

constexpr int32_t kTitleBarHeight = 20;
constexpr int32_t kEdge = 8;
constexpr int32_t kBarWidth = 16;
// Below this width or height a form shows no scroll bar.
constexpr int32_t kBarsFrom = 60;
constexpr int32_t kMaxSide = 2000;
constexpr int32_t kMinWidth = 50;

CGUIPanelView* PanelOf(CGUIComponent* part) {
    CGUIView* view = part ? part->GetWidgetView(kViewKindPanel) : nullptr;
    return view ? static_cast<CGUIPanelView*>(view) : nullptr;
}

CGUIPanelView* PanelIfAny(CGUIComponent* part) {
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindPanel ? static_cast<CGUIPanelView*>(view) : nullptr;
}

void SetPanel(CGUIComponent* part, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (CGUIPanelView* panel = PanelOf(part)) {
        panel->GetModel().SetSize(w, h);
        panel->GetModel().SetColor(r, g, b, a);
    }
}

void Detect(CGUIComponent* part, int32_t w, int32_t h) {
    if (CGUIPartsView* view = part ? part->GetPartsView() : nullptr) view->SetRectangleDetection(w, h, 1);
}

bool FormIsFrom(const IEventSender* sender, const CGUIComponent* part) {
    return part && sender == static_cast<const IEventSender*>(part);
}

}  // namespace

// ---- Model

int32_t CGUIFormModel::ClampWidth(int32_t width) const { return std::max(m_minWidth, std::min(width, m_maxWidth)); }

int32_t CGUIFormModel::ClampHeight(int32_t height) const {
    return std::max(m_minHeight, std::min(height, m_maxHeight));
}

void CGUIFormModel::SetSize(int32_t width, int32_t height) {
    Assign(m_width, ClampWidth(width), m_layoutNeeded);
    Assign(m_height, ClampHeight(height), m_layoutNeeded);
}

void CGUIFormModel::SetMinSize(int32_t width, int32_t height) {
    const int32_t w = std::max(kMinWidth, std::min(width, m_maxWidth));
    const int32_t h = std::max(kFormFoldedHeight, std::min(height, m_maxHeight));
    if (w == m_minWidth && h == m_minHeight) return;
    m_minWidth = w;
    m_minHeight = h;
    SetSize(m_width, GetShownHeight());
}

void CGUIFormModel::SetMaxSize(int32_t width, int32_t height) {
    const int32_t w = std::max(m_minWidth, std::min(width, kMaxSide));
    const int32_t h = std::max(m_minHeight, std::min(height, kMaxSide));
    if (w == m_maxWidth && h == m_maxHeight) return;
    m_maxWidth = w;
    m_maxHeight = h;
    SetSize(m_width, GetShownHeight());
}

void CGUIFormModel::SetTitleBarIncrease(int32_t value) { Assign(m_titleBarIncrease, value, m_layoutNeeded); }

void CGUIFormModel::SetIcon(const std::string& name) { Assign(m_icon, name, m_layoutNeeded); }

void CGUIFormModel::SetTitle(const std::string& title) { Assign(m_title, title, m_layoutNeeded); }

void CGUIFormModel::SetCaptionColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_caption, std::array<int32_t, 3>{r, g, b}, m_layoutNeeded);
}

void CGUIFormModel::SetClientColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_client, std::array<int32_t, 3>{r, g, b}, m_layoutNeeded);
}

void CGUIFormModel::SetFolded(bool folded) {
    if (folded == m_folded) return;
    if (folded)
        m_foldedHeight = m_height;
    else
        m_height = m_foldedHeight;
    m_folded = folded;
    m_layoutNeeded = true;
}

void CGUIFormModel::SetCloseButtonEnabled(bool value) { Assign(m_closeButton, value, m_layoutNeeded); }

bool CGUIFormModel::SaveImage(fileimage::CFileImageMaker& out) const {
    for (int32_t v : {m_closeStep, m_width, m_height, m_minWidth, m_minHeight, m_maxWidth, m_maxHeight})
        out.WriteInt32(v);
    out.WriteBool(m_resizable);
    out.WriteInt32(m_titleBarIncrease);
    out.WriteString(m_icon);
    out.WriteString(m_title);
    for (int32_t v : m_caption) out.WriteInt32(v);
    for (int32_t v : m_client) out.WriteInt32(v);
    out.WriteBool(m_folded);
    out.WriteInt32(m_foldedHeight);
    out.WriteBool(m_closeButton);
    return true;
}

bool CGUIFormModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    m_layoutNeeded = true;
    for (int32_t* v : {&m_closeStep, &m_width, &m_height, &m_minWidth, &m_minHeight, &m_maxWidth, &m_maxHeight})
        if (!in.ReadInt32(*v)) return false;
    if (!in.ReadBool(m_resizable) || !in.ReadInt32(m_titleBarIncrease) || !in.ReadString(m_icon) ||
        !in.ReadString(m_title))
        return false;
    for (int32_t& v : m_caption)
        if (!in.ReadInt32(v)) return false;
    for (int32_t& v : m_client)
        if (!in.ReadInt32(v)) return false;
    return in.ReadBool(m_folded) && in.ReadInt32(m_foldedHeight) && in.ReadBool(m_closeButton);
}

bool CGUIFormModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&](const char* key, const std::string& rest) { writer.WriteLine(common::Cp932(key) + rest); };
    const auto quoted = [](const std::string& s) { return " = \"" + EscapeTextValue(s) + "\""; };
    line("閉じるステップ", common::FormatString(" = %d", m_closeStep));
    line("サイズ", common::FormatString(" = [%d, %d]", m_width, m_height));
    line("最小サイズ", common::FormatString(" = [%d, %d]", m_minWidth, m_minHeight));
    line("最大サイズ", common::FormatString(" = [%d, %d]", m_maxWidth, m_maxHeight));
    line("リサイズ許可", common::FormatString(" = %d", m_resizable ? 1 : 0));
    line("タイトルバー増加量", common::FormatString(" = %d", m_titleBarIncrease));
    line("アイコン", quoted(m_icon));
    line("タイトル", quoted(m_title));
    line("キャプション色", common::FormatString(" = [%d, %d, %d]", m_caption[0], m_caption[1], m_caption[2]));
    line("クライアント色", common::FormatString(" = [%d, %d, %d]", m_client[0], m_client[1], m_client[2]));
    line("折りたたみ", common::FormatString(" = %d", m_folded ? 1 : 0));
    line("折りたたみ時高さ", common::FormatString(" = %d", m_foldedHeight));
    line("閉じるボタン有効", common::FormatString(" = %d", m_closeButton ? 1 : 0));
    return true;
}

bool CGUIFormModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    m_closeStep = reader.GetInt(key("閉じるステップ"), 0);
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 0);
    m_height = size.GetInt(1, 0);
    const auto minimum = array("最小サイズ");
    m_minWidth = minimum.GetInt(0, kMinWidth);
    m_minHeight = minimum.GetInt(1, kFormFoldedHeight);
    const auto maximum = array("最大サイズ");
    m_maxWidth = maximum.GetInt(0, kMaxSide);
    m_maxHeight = maximum.GetInt(1, kMaxSide);
    m_resizable = reader.GetInt(key("リサイズ許可"), 0) == 1;
    m_titleBarIncrease = reader.GetInt(key("タイトルバー増加量"), 0);
    m_icon = reader.GetString(key("アイコン"), std::string());
    m_title = reader.GetString(key("タイトル"), std::string());
    const auto caption = array("キャプション色");
    for (int32_t i = 0; i < 3; ++i) m_caption[i] = caption.GetInt(i, m_caption[i]);
    const auto client = array("クライアント色");
    for (int32_t i = 0; i < 3; ++i) m_client[i] = client.GetInt(i, m_client[i]);
    m_folded = reader.GetInt(key("折りたたみ"), 0) == 1;
    m_foldedHeight = reader.GetInt(key("折りたたみ時高さ"), 0);
    m_closeButton = reader.GetInt(key("閉じるボタン有効"), 1) == 1;
    m_layoutNeeded = true;
    return true;
}

// ---- View

CGUIFormView::CGUIFormView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component) {
    CComponentSet& set = GetComponentSet();
    for (CGUIComponent*& part : m_parts) part = set.CreateComponent();
    for (ESubPart panel : {kBackground, kClient, kDragLine, kVHighlight, kHHighlight}) PanelOf(m_parts[panel]);
    m_parts[kTitleText]->GetModel().originMode = 4;
    if (CGUIScrollbarView* bar = GetVerticalBar()) bar->SetVertical();
    if (CGUIScrollbarView* bar = GetHorizontalBar()) bar->SetHorizontal();
    m_parts[kVScroll]->GetModel().originMode = 3;
    m_parts[kHScroll]->GetModel().originMode = 7;
    m_parts[kTitleBar]->GetModel().clickAllowed = true;
    m_parts[kCloseButton]->GetModel().originMode = 3;
    if (CGUIView* view = m_parts[kCloseButton]->GetWidgetView(kViewKindButton)) {
        CGUIButtonModel& button = static_cast<CGUIButtonView*>(view)->GetModel();
        button.SetSize(kTitleBarHeight, kTitleBarHeight);
        button.SetColour(120, 120, 120);
        button.SetText(common::Cp932("×"));
    }
    m_parts[kDragLine]->GetModel().originMode = 4;
    for (ESubPart hidden : {kDragLine, kVHighlight, kHHighlight}) m_parts[hidden]->GetModel().show = false;
    for (int32_t type : {kEventScroll, kEventChanged, kEventChangedFlg, kEventSelected}) GetSubject().Block(type);
}

CGUIScrollbarView* CGUIFormView::GetVerticalBar() {
    CGUIView* view = m_parts[kVScroll] ? m_parts[kVScroll]->GetWidgetView(kViewKindVScrollbar) : nullptr;
    return view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
}

CGUIScrollbarView* CGUIFormView::GetHorizontalBar() {
    CGUIView* view = m_parts[kHScroll] ? m_parts[kHScroll]->GetWidgetView(kViewKindHScrollbar) : nullptr;
    auto* bar = view ? static_cast<CGUIScrollbarView*>(view) : nullptr;
    // One view serves both orientations: a bar made anew by the kind is upright until told.
    if (bar && bar->IsVertical()) bar->SetHorizontal();
    return bar;
}

void CGUIFormView::GetSize(int32_t* width, int32_t* height, int32_t) {
    *width = m_model.GetWidth();
    *height = m_model.GetShownHeight();
}

std::shared_ptr<quabbit::CSprite> CGUIFormView::GetClipSprite() {
    CGUIPanelView* client = PanelIfAny(m_parts[kClient]);
    return client ? client->GetClipSprite() : nullptr;
}

void CGUIFormView::CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) {
    for (int32_t i = 0; i < kSubPartCount; ++i) {
        CGUIComponent* part = m_parts[i];
        CGUIView* view = part ? part->GetViewPointer() : nullptr;
        if (!view) continue;
        const bool behind = (i >= kLeftEdge && i <= kBottomEdge) || i == kVHighlight || i == kHHighlight;
        view->CollectInputTargets(front, back, behind || toBack);
    }
}

void CGUIFormView::UpdateSprites(DeferredPartsList& parts, bool defer) {
    for (int32_t i = 0; i < kSubPartCount; ++i) {
        CGUIComponent* part = m_parts[i];
        if (!part) continue;
        const CGUIModel& m = part->GetModel();
        if (!m.show || !m.shownInEditor || m.alpha == 0) continue;
        const bool later = (i >= kLeftEdge && i <= kBottomEdge) || i == kVHighlight || i == kHHighlight;
        if (CGUIView* view = part->GetViewPointer()) view->UpdateSprites(parts, later || defer);
    }
}

CGUIComponent* CGUIFormView::GetContent() const {
    const CGUIComponent* own = GetComponent();
    CPartsRegistry* registry = GetRegistry();
    if (!own || !registry) return nullptr;
    for (int32_t number : own->GetModel().children) {
        CGUIComponent* child = registry->FindComponentPointer(number);
        CGUIView* view = child ? child->GetViewPointer() : nullptr;
        if (view && view->GetType() == kViewKindLayoutBox) return child;
    }
    return nullptr;
}

CGUIFormGroupView* CGUIFormView::GetGroup() const {
    const CGUIComponent* own = GetComponent();
    const auto parent = own ? own->GetParent() : nullptr;
    CGUIView* view = parent ? parent->GetViewPointer() : nullptr;
    return view && view->GetType() == kViewKindFormGroup ? static_cast<CGUIFormGroupView*>(view) : nullptr;
}

void CGUIFormView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    if (widthChange != 0 || heightChange != 0) {
        const int32_t w = m_model.ClampWidth(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange));
        const int32_t h = m_model.ClampHeight(common::SaturateInt32(int64_t{m_model.GetShownHeight()} + heightChange));
        if (w != m_model.GetWidth() || h != m_model.GetShownHeight()) m_model.SetSize(w, h);
    }
    GetComponentSet().UpdateHover();
    if (m_model.IsLayoutNeeded()) LayOut();
    if (!state || state->visible) PlacePerFrame();
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    StepClose();
    AnnounceCreated();
}

void CGUIFormView::StepClose() {
    switch (m_model.GetCloseStep()) {
    case 1: {
        m_model.SetCloseStep(2);
        const SClosingEventArgs args;
        GetSubject().Notify(&args);
        break;
    }
    case 2:
        m_model.SetCloseStep(0);
        if (CGUIComponent* own = GetComponent()) own->GetModel().show = false;
        break;
    default: break;
    }
}

void CGUIFormView::LayOutClient() {
    const int32_t w = m_model.GetWidth(), h = m_model.GetShownHeight();
    int32_t cw = 0, ch = 0;
    if (CGUIComponent* content = GetContent())
        if (CGUIView* view = content->GetViewPointer()) view->GetSize(&cw, &ch, 1);
    const int64_t d = int64_t{h} - m_model.GetTitleBarIncrease() - 24;
    bool hFits = int64_t{w} - 8 >= cw, vFits = d >= ch;
    if (!hFits && vFits)
        vFits = d - kBarWidth >= ch;
    else if (hFits && !vFits)
        hFits = int64_t{w} - 24 >= cw;
    m_clientWidth = common::SaturateInt32(int64_t{w} - 8 - (vFits ? 0 : kBarWidth));
    m_clientHeight = common::SaturateInt32(d - (hFits ? 0 : kBarWidth));
    const auto& colour = m_model.GetClientColour();
    CGUIComponent* client = m_parts[kClient];
    if (m_clientWidth > 0 && m_clientHeight > 0) {
        client->GetModel().show = true;
        SetPanel(client, m_clientWidth, m_clientHeight, colour[0], colour[1], colour[2], 255);
    } else {
        client->GetModel().show = false;
        SetPanel(client, 1, 1, colour[0], colour[1], colour[2], 0);
    }
    const bool barsAllowed = h >= kBarsFrom && w >= kBarsFrom;
    const auto setBar = [&](CGUIScrollbarView* bar, CGUIComponent* part, bool fits, int32_t length, int32_t total) {
        part->GetModel().show = !fits && barsAllowed;
        if (!bar || !part->GetModel().show) return;
        CGUIScrollbarModel& m = bar->GetModel();
        m.SetSize(kBarWidth, length);
        m.SetPrevSize(kBarWidth);
        m.SetNextSize(kBarWidth);
        m.SetTotalScrollAmount(total);
        m.SetDisplayAmount(length);
    };
    setBar(GetVerticalBar(), m_parts[kVScroll], vFits, m_clientHeight, ch);
    setBar(GetHorizontalBar(), m_parts[kHScroll], hFits, m_clientWidth, cw);
}

void CGUIFormView::LayOut() {
    m_model.SetLayoutNeeded(false);
    const int32_t w = m_model.GetWidth(), h = m_model.GetShownHeight();
    if (w < 1 || h < 1) return;
    LayOutClient();
    const auto& caption = m_model.GetCaptionColour();
    SetPanel(m_parts[kBackground], w, h, caption[0], caption[1], caption[2], 255);
    if (CGUIPartsView* text = m_parts[kTitleText]->GetPartsView()) {
        text->EnsureSpriteKind(kKindText, 1);
        textsurface::CTextSurfaceProperty font;
        font.fontType = 0;
        font.size = 14;
        font.colour = {255, 255, 255, 255};
        font.weight = 0.0f;
        font.edge = 0.0f;
        font.edgeColour = {0, 0, 0, 255};
        text->SetTextProperty(font, 1);
        text->SetText(m_model.GetTitle(), 1);
    }
    Detect(m_parts[kTitleBar], w, kTitleBarHeight);
    const int32_t tall = common::SaturateInt32(int64_t{h} + kEdge), wide = common::SaturateInt32(int64_t{w} + kEdge);
    Detect(m_parts[kLeftEdge], kEdge, tall);
    Detect(m_parts[kRightEdge], kEdge, tall);
    Detect(m_parts[kTopEdge], wide, kEdge);
    Detect(m_parts[kBottomEdge], wide, kEdge);
    CGUIComponent* icon = m_parts[kIcon];
    if (m_model.GetIcon().empty()) {
        icon->GetModel().scaleX = icon->GetModel().scaleY = 1.0f;
        SetPanel(icon, 12, 12, 255, 255, 255, 255);
    } else if (CGUIPartsView* view = icon->GetPartsView()) {
        view->SetCG(m_model.GetIcon(), 0, 1);
        const int32_t cw = view->GetWidth(1), chh = view->GetHeight(1);
        icon->GetModel().scaleX = cw > 0 ? 12.0f / static_cast<float>(cw) : 1.0f;
        icon->GetModel().scaleY = chh > 0 ? 12.0f / static_cast<float>(chh) : 1.0f;
    }
    SetPanel(m_parts[kDragLine], 1, 3, 255, 0, 0, 150);
    SetPanel(m_parts[kVHighlight], kEdge, tall, 100, 100, 255, 150);
    SetPanel(m_parts[kHHighlight], wide, kEdge, 100, 100, 255, 150);
}

void CGUIFormView::TakeOverSettings() {
    const CGUIModel& own = GetComponent()->GetModel();
    for (CGUIComponent* part : m_parts) {
        CGUIModel& m = part->GetModel();
        m.soundNames[2] = own.soundNames[2];
        m.soundNames[3] = own.soundNames[3];
        m.pixelTest = own.pixelTest;
        m.onCursorTransparent = own.onCursorTransparent;
        m.swipe = own.swipe;
    }
}

void CGUIFormView::PlacePerFrame() {
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const int32_t w = GetWidth(1), h = GetHeight(1);
    const int32_t mode = owner->GetModel().originMode;
    const int32_t ox = mode == 2 || mode == 5 || mode == 8 ? -(w / 2) : mode == 3 || mode == 6 || mode == 9 ? -w : 0;
    const int32_t oy = mode >= 4 && mode <= 6 ? -(h / 2) : mode >= 7 && mode <= 9 ? -h : 0;
    m_offsetX = ox;
    m_offsetY = oy;
    TakeOverSettings();

    const bool focused = HasFocus() || owner->FindFocusedInTree() != nullptr;
    for (int32_t& c : m_parts[kBackground]->GetModel().addColor) c = focused ? 0 : 30;

    const int32_t tbi = m_model.GetTitleBarIncrease();
    const auto at = [&](ESubPart index, int64_t x, int64_t y) {
        m_parts[index]->SetPosition(static_cast<float>(x + ox), static_cast<float>(y + oy));
    };
    at(kBackground, 0, 0);
    at(kClient, 4, int64_t{kTitleBarHeight} + tbi);
    at(kTitleText, 24, 10);
    // The text area runs from the text's own place, before the origin shift, to the close button.
    if (CGUIPartsView* text = m_parts[kTitleText]->GetPartsViewIfAny())
        text->SetTextSurfaceArea(0, 0, common::SaturateInt32(int64_t{w} - 24 - 20),
                                 common::SaturateInt32(int64_t{h} - 10), 1);
    at(kVScroll, int64_t{w} - 4, int64_t{kTitleBarHeight} + tbi);
    at(kHScroll, 4, int64_t{h} - 4);
    // The title bar moves with the others, so its detection stays over the drawn bar.
    at(kTitleBar, 0, 0);
    at(kCloseButton, w, 0);
    m_parts[kCloseButton]->GetModel().show = m_model.IsCloseButtonEnabled();
    at(kLeftEdge, -4, -4);
    at(kRightEdge, int64_t{w} - 4, -4);
    at(kTopEdge, -4, -4);
    at(kBottomEdge, -4, int64_t{h} - 4);
    at(kIcon, 4, 4);
    if (!m_parts[kDragLine]->GetModel().show) at(kDragLine, 0, 0);

    std::array<bool, 4> sides = {true, true, true, true};
    if (CGUIFormGroupView* group = GetGroup()) sides = group->GetSideFlags(owner->GetPartsNumber());
    const bool r = m_model.IsResizable();
    const bool held = guiinput::IsKeyDown(1);
    const bool folded = m_model.IsFolded();
    m_parts[kLeftEdge]->GetModel().show = held || (r && sides[0]);
    m_parts[kRightEdge]->GetModel().show = held || (r && sides[1]);
    m_parts[kTopEdge]->GetModel().show = held || (r && sides[2] && !folded);
    m_parts[kBottomEdge]->GetModel().show = held || (r && sides[3] && !folded);
    for (ESubPart index : {kDragLine, kVHighlight, kHHighlight}) m_parts[index]->GetModel().onCursorTransparent = true;
    for (ESubPart index : {kLeftEdge, kRightEdge, kTopEdge, kBottomEdge})
        m_parts[index]->GetModel().onCursorTransparent = !r;

    LayOutClient();
    if (CGUIComponent* content = GetContent()) {
        CGUIScrollbarView* vbar = GetVerticalBar();
        CGUIScrollbarView* hbar = GetHorizontalBar();
        const int32_t v = vbar && m_parts[kVScroll]->GetModel().show ? vbar->GetModel().GetScrollPosition() : 0;
        const int32_t hp = hbar && m_parts[kHScroll]->GetModel().show ? hbar->GetModel().GetScrollPosition() : 0;
        content->SetLayoutOffset(static_cast<float>(4 + ox), static_cast<float>(int64_t{kTitleBarHeight} + tbi + oy));
        content->SetPosition(static_cast<float>(-hp), static_cast<float>(-v));
        content->SetClipArea(hp, v, m_clientWidth, m_clientHeight);
        if (vbar) vbar->GetModel().SetTotalAmountLink(content->GetPartsNumber());
        if (hbar) hbar->GetModel().SetTotalAmountLink(content->GetPartsNumber());
    }
}

int32_t CGUIFormView::SubPartIndex(const IEventSender* sender) const {
    for (int32_t i = 0; i < kSubPartCount; ++i)
        if (FormIsFrom(sender, m_parts[i])) return i;
    return -1;
}

void CGUIFormView::BeginDrag(int32_t index) {
    m_dragged = m_parts[index];
    if (index != kTitleBar && (index < kLeftEdge || index > kBottomEdge)) return;
    CGUIComponent* own = GetComponent();
    CGUIFormGroupView* group = GetGroup();
    const int32_t number = own->GetPartsNumber();
    CGUIComponent* anchor = group ? group->GetAnchorForm(number) : nullptr;
    CGUIComponent* top = group ? group->GetColumnTopForm(number) : nullptr;
    if (!anchor) anchor = own;
    if (!top) top = own;
    m_startX = anchor->GetPositionX();
    m_startY = anchor->GetPositionY();
    CGUIView* topView = top->GetViewPointer();
    m_startWidth = topView ? topView->GetWidth(1) : 0;
    const bool snappedBottom = group && group->GetSnapOf(number)[SFormTable::kSnapBottom];
    CGUIView* heightFrom = m_grab[3] || snappedBottom ? this : topView;
    m_startHeight = heightFrom ? heightFrom->GetHeight(1) : 0;
}

void CGUIFormView::DragTo(int32_t index, const IEventArgs* args) {
    const auto* drag = static_cast<const SDragingEventArgs*>(args);
    const int64_t dx = int64_t{drag->x} - drag->startX, dy = int64_t{drag->y} - drag->startY;
    CGUIComponent* own = GetComponent();
    CGUIFormGroupView* group = GetGroup();
    const int32_t number = own->GetPartsNumber();
    CGUIComponent* anchor = group ? group->GetAnchorForm(number) : nullptr;
    if (!anchor) anchor = own;
    const bool edge = index >= kLeftEdge && index <= kBottomEdge;
    if (edge) {
        const std::array<bool, 4> snap = group ? group->GetSnapOf(number) : std::array<bool, 4>{};
        int64_t x = static_cast<int64_t>(m_startX), y = static_cast<int64_t>(m_startY);
        int64_t w = m_startWidth, h = m_startHeight;
        if (m_grab[0]) x += dx, w -= dx;
        if (m_grab[1]) w += dx;
        if (m_grab[2]) y += dy, h -= dy;
        if (m_grab[3]) h += dy;
        CGUIComponent* top = group ? group->GetColumnTopForm(number) : nullptr;
        CGUIView* topView = top ? top->GetViewPointer() : this;
        auto* topForm = topView && topView->GetType() == kViewKindForm ? static_cast<CGUIFormView*>(topView) : this;
        if (!m_grab[3] && !snap[SFormTable::kSnapBottom]) {
            topForm->SetSize(common::SaturateInt32(w), common::SaturateInt32(h));
        } else {
            SetSize(m_model.GetWidth(), common::SaturateInt32(h));
            topForm->SetSize(common::SaturateInt32(w), topForm->GetHeight(1));
        }
        const float px = snap[SFormTable::kSnapRight] ? m_startX : static_cast<float>(x);
        const float py = snap[SFormTable::kSnapBottom] ? m_startY : static_cast<float>(y);
        anchor->SetPosition(px, py);
        if (group) group->Arrange();
    } else if (index == kTitleBar && !m_grab[0] && !m_grab[1] && !m_grab[2] && !m_grab[3]) {
        anchor->SetPosition(m_startX + static_cast<float>(dx), m_startY + static_cast<float>(dy));
    } else if (index == kIcon) {
        CGUIComponent* line = m_parts[kDragLine];
        float sx = 0.0f, sy = 0.0f;
        own->GetScreenPosition(&sx, &sy);
        line->GetModel().show = true;
        line->SetPosition(static_cast<float>(drag->startX) - sx, static_cast<float>(drag->startY) - sy);
        const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
        line->GetModel().scaleX = static_cast<float>(std::sqrt(fx * fx + fy * fy));
        line->GetModel().rotationZ = static_cast<float>(std::atan2(fy, fx) * 180.0 / 3.14159265358979323846);
    }
}

void CGUIFormView::EndDrag() {
    m_startX = m_startY = 0.0f;
    m_startWidth = m_startHeight = 0;
    for (bool& g : m_grab) g = false;
    m_parts[kDragLine]->GetModel().show = false;
}

void CGUIFormView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args || !GetComponent()) return CGUICompositeView::NotifyEvent(sender, args);
    const int32_t index = SubPartIndex(sender);
    switch (args->GetType()) {
    case kEventMouseLeave: m_parts[kVHighlight]->GetModel().show = m_parts[kHHighlight]->GetModel().show = false; break;
    case kEventMouseWheel: {
        const auto* wheel = static_cast<const SMouseWheelEventArgs*>(args);
        const int64_t d = int64_t{wheel->second} - wheel->first;
        const bool vShown = m_parts[kVScroll]->GetModel().show, hShown = m_parts[kHScroll]->GetModel().show;
        CGUIScrollbarView* bar = hShown && !vShown ? GetHorizontalBar() : vShown ? GetVerticalBar() : nullptr;
        if (bar) {
            CGUIScrollbarModel& m = bar->GetModel();
            const int64_t half = bar->GetLinkedPartLength(m.GetDisplayAmountLink(), m.GetDisplayAmount()) / 2;
            m.SetScrollPosition(common::SaturateInt32(m.GetScrollPosition() + d * half));
        }
        break;
    }
    case kEventMouseClick:
        if (index == kCloseButton) m_model.SetCloseStep(1);
        break;
    case kEventMouseDoubleClick:
        if (index == kTitleBar) m_model.SetFolded(!m_model.IsFolded());
        break;
    case kEventMouseOnCursor:
        if (m_model.IsResizable() && !m_parts[kDragLine]->GetModel().show) {
            // Hit tests take the cursor's window pixels, not the event's view coordinates.
            int32_t x = 0, y = 0;
            const bool cursor = guiinput::ReadCursor(x, y);
            const auto over = [&](ESubPart edge) {
                CGUIView* view = m_parts[edge]->GetViewPointer();
                return cursor && m_parts[edge]->GetModel().show && view && view->HitTest(x, y, 1);
            };
            const auto highlight = [&](ESubPart light, ESubPart first, ESubPart second) {
                CGUIComponent* part = m_parts[light];
                const ESubPart edge = over(first) ? first : over(second) ? second : kSubPartCount;
                part->GetModel().show = edge != kSubPartCount;
                if (edge != kSubPartCount)
                    part->SetPosition(m_parts[edge]->GetPositionX(), m_parts[edge]->GetPositionY());
            };
            highlight(kVHighlight, kLeftEdge, kRightEdge);
            highlight(kHHighlight, kTopEdge, kBottomEdge);
        }
        break;
    case kEventKeyTrigger:
        // A press anywhere else lets go of the edges: a click on an edge that never became a drag
        // (no DragEnd) must not keep the title bar from moving the form.
        if (static_cast<const SKeyTriggerEventArgs*>(args)->key == 1 && index >= 0) {
            int32_t x = 0, y = 0;
            const bool edge = index >= kLeftEdge && index <= kBottomEdge;
            const bool cursor = edge && guiinput::ReadCursor(x, y);
            for (int32_t i = 0; i < 4; ++i) {
                CGUIView* view = m_parts[kLeftEdge + i]->GetViewPointer();
                m_grab[i] = cursor && m_parts[kLeftEdge + i]->GetModel().show && view && view->HitTest(x, y, 1);
            }
        }
        break;
    case kEventDragBegin:
        if (index >= 0) BeginDrag(index);
        break;
    case kEventDraging:
        if (index >= 0) DragTo(index, args);
        break;
    case kEventDragEnd: EndDrag(); break;
    case kEventDropped:
        if (index >= 0) m_dropped = m_parts[index];
        break;
    default: break;
    }
    CGUICompositeView::NotifyEvent(sender, args);
    if (args->GetType() == kEventDragEnd) m_dragged = nullptr;
}

}  // namespace partsengine
