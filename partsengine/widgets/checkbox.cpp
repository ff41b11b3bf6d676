/*
 * Keeps the values of a check box, stores and reads them in three formats, and shows them with two
 * inner parts, a box and a caption label. In button mode the label is hidden and the caption is
 * drawn into the box picture instead. Changes to the model raise a flag, and the next Update
 * rebuilds the pictures and lays the parts out again. Cursor and key events switch the pictures,
 * and a key release over a part flips the check through SetCheck, which tells the check observers
 * first and the view's own observers after them.
 */
#include "partsengine/widgets/checkbox.h"

#include <algorithm>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/saturate.h"
#include "foundation/common/trace.h"
#include "partsengine/flat/flatengine.h"
#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/text/textdecoration.h"
#include "partsengine/widgets/modelfield.h"
#include "partsengine/widgets/plaincg.h"

namespace partsengine {

namespace {

// Indexed by look, in the order of EButtonLook. The texts are converted with Cp932 before they are
// joined to a name.
const char* const kSuffixes[kLookCount] = {"／通常", "／オン", "／ダウン", "／無効"};

// Builds the name of one state picture from a base and a look suffix. With the name "A" and no
// overrides, the checked on-cursor look is "A／チェック／オン"; with the checked override "B" it is
// "B／オン", without the check suffix. An empty name gives an empty result even when an override is
// set, so overrides work only together with a main name.
std::string StateName(const std::string& name, const std::string& overrideName, const std::string& overrideChecked,
                      bool checked, int32_t look) {
    if (name.empty() || look < 0 || look >= kLookCount) return {};
    std::string base;
    if (checked)
        base = overrideChecked.empty() ? name + common::Cp932("／チェック") : overrideChecked;
    else
        base = overrideName.empty() ? name : overrideName;
    return base + common::Cp932(kSuffixes[look]);
}

// The drawn routine of each look: unchecked, checked, checked in button mode.
constexpr EPlainLook kUncheckedLooks[kLookCount] = {EPlainLook::kNormal, EPlainLook::kOnCursor, EPlainLook::kDown,
                                                    EPlainLook::kDisabled};
constexpr EPlainLook kCheckedLooks[kLookCount] = {EPlainLook::kCheckMarkNormal, EPlainLook::kCheckMarkOnCursor,
                                                  EPlainLook::kCheckMarkDown, EPlainLook::kCheckMarkDisabled};
// In button mode a checked box looks held down: its resting look is the same drawing as its
// pressed one. The disabled look is shared with the unchecked box, so a disabled button-mode box
// looks the same checked or not.
constexpr EPlainLook kCheckedButtonLooks[kLookCount] = {EPlainLook::kDown, EPlainLook::kCheckedOnCursor,
                                                        EPlainLook::kDown, EPlainLook::kDisabled};

}  // namespace

// ---- Model

void CGUICheckBoxModel::SetSize(int32_t w, int32_t h) {
    Assign(m_width, w, m_changed);
    Assign(m_height, h, m_changed);
}
void CGUICheckBoxModel::SetEnabled(bool value) { Assign(m_enabled, value, m_changed); }
// Changes the stored value without telling anyone. SetCheck is the way that also notifies the
// observers.
void CGUICheckBoxModel::SetCheckedValue(bool value) { Assign(m_checked, value, m_changed); }
void CGUICheckBoxModel::SetColour(int32_t r, int32_t g, int32_t b) {
    Assign(m_r, r, m_changed);
    Assign(m_g, g, m_changed);
    Assign(m_b, b, m_changed);
}
void CGUICheckBoxModel::SetTextProperty(const textsurface::CTextSurfaceProperty& p) {
    // An equal style returns early so that setting it again does not cause a rebuild.
    if (SameTextStyle(p, m_property)) return;
    m_property = p;
    m_changed = true;
}
void CGUICheckBoxModel::SetCGName(const std::string& name) { Assign(m_cgName, name, m_changed); }
void CGUICheckBoxModel::SetOverrideCGName(const std::string& name) { Assign(m_overrideCG, name, m_changed); }
void CGUICheckBoxModel::SetOverrideCheckCGName(const std::string& name) { Assign(m_overrideCheckCG, name, m_changed); }
void CGUICheckBoxModel::SetFlatName(const std::string& name) { Assign(m_flatName, name, m_changed); }
void CGUICheckBoxModel::SetOverrideFlatName(const std::string& name) { Assign(m_overrideFlat, name, m_changed); }
void CGUICheckBoxModel::SetOverrideCheckFlatName(const std::string& name) {
    Assign(m_overrideCheckFlat, name, m_changed);
}
void CGUICheckBoxModel::SetText(const std::string& text) { Assign(m_text, text, m_changed); }
void CGUICheckBoxModel::SetTextPosition(uint8_t value) { Assign(m_textPosition, value, m_changed); }
void CGUICheckBoxModel::SetButtonMode(bool value) { Assign(m_buttonMode, value, m_changed); }
void CGUICheckBoxModel::SetCharacterSpacing(int32_t value) { Assign(m_characterSpacing, value, m_changed); }
void CGUICheckBoxModel::SetLineSpacing(int32_t value) { Assign(m_lineSpacing, value, m_changed); }

// The names are put together on each call and returned by value, so a changed name or override
// takes effect at once and there are no stored state names to keep in step.
std::string CGUICheckBoxModel::GetStateCGName(bool checked, int32_t look) const {
    return StateName(m_cgName, m_overrideCG, m_overrideCheckCG, checked, look);
}

std::string CGUICheckBoxModel::GetStateFlatName(bool checked, int32_t look) const {
    return StateName(m_flatName, m_overrideFlat, m_overrideCheckFlat, checked, look);
}

// The order and width of the fields are the format, and LoadImage must read them in the same
// order. What is written here is the layout LoadImage expects from data version 39 on: the
// override names are present and the text position is one byte.
bool CGUICheckBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    out.WriteByte(m_enabled ? 1 : 0);
    out.WriteByte(m_checked ? 1 : 0);
    out.WriteInt32(m_r);
    out.WriteInt32(m_g);
    out.WriteInt32(m_b);
    WriteTextStyle(out, m_property);
    out.WriteString(m_cgName);
    out.WriteString(m_overrideCG);
    out.WriteString(m_overrideCheckCG);
    out.WriteString(m_flatName);
    out.WriteString(m_overrideFlat);
    out.WriteString(m_overrideCheckFlat);
    out.WriteString(m_text);
    out.WriteByte(m_textPosition);
    out.WriteByte(m_buttonMode ? 1 : 0);
    out.WriteInt32(m_characterSpacing);
    out.WriteInt32(m_lineSpacing);
    return true;
}

// Reads straight into the members and stops at the first missing field, so a false result leaves
// the fields before it replaced and the later ones as they were. Flags count as set only for the
// value 1; any other byte reads as false.
bool CGUICheckBoxModel::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    uint8_t flag = 0;
    if (!in.ReadInt32(m_width) || !in.ReadInt32(m_height) || !in.ReadByte(flag)) return false;
    m_enabled = flag == 1;
    if (!in.ReadByte(flag)) return false;
    m_checked = flag == 1;
    if (!in.ReadInt32(m_r) || !in.ReadInt32(m_g) || !in.ReadInt32(m_b)) return false;
    // The locals start from the current style, so a value that cannot be read keeps its old
    // setting when the style is put together below.
    int32_t type = m_property.fontType, size = m_property.size;
    // The record holds colours as blue, green, red, while ConstructFromValues takes red first;
    // that is why the indexes run 2, 1, 0 in the call.
    int32_t colour[3] = {m_property.colour.b, m_property.colour.g, m_property.colour.r};
    int32_t edgeColour[3] = {m_property.edgeColour.b, m_property.edgeColour.g, m_property.edgeColour.r};
    float weight = m_property.weight, edge = m_property.edge;
    const bool ok = in.ReadInt32(type) && in.ReadInt32(size) && in.ReadInt32(colour[0]) && in.ReadInt32(colour[1]) &&
                    in.ReadInt32(colour[2]) && in.ReadFloat(weight) && in.ReadFloat(edge) &&
                    in.ReadInt32(edgeColour[0]) && in.ReadInt32(edgeColour[1]) && in.ReadInt32(edgeColour[2]);
    // What was read stays, even from a cut record.
    m_property.ConstructFromValues(type, size, colour[2], colour[1], colour[0], weight, edge, edgeColour[2],
                                   edgeColour[1], edgeColour[0]);
    if (!ok) return false;
    // Records before version 37 hold no override names. The reads are skipped, not replaced by
    // empty strings, so the model keeps the overrides it had.
    const bool overrides = dataVersion >= 37;
    if (!in.ReadString(m_cgName)) return false;
    if (overrides && (!in.ReadString(m_overrideCG) || !in.ReadString(m_overrideCheckCG))) return false;
    if (!in.ReadString(m_flatName)) return false;
    if (overrides && (!in.ReadString(m_overrideFlat) || !in.ReadString(m_overrideCheckFlat))) return false;
    if (!in.ReadString(m_text)) return false;
    if (dataVersion >= 39) {
        if (!in.ReadByte(m_textPosition)) return false;
    } else {
        int32_t position = 0;
        if (!in.ReadInt32(position)) return false;
        // Only the low byte of the older four-byte field is kept: 5 stays 5, and 261 would also
        // become 5.
        m_textPosition = static_cast<uint8_t>(position & 0xFF);
    }
    if (!in.ReadByte(flag)) return false;
    m_buttonMode = flag == 1;
    if (!in.ReadInt32(m_characterSpacing) || !in.ReadInt32(m_lineSpacing)) return false;
    m_changed = true;
    return true;
}

// Writes one "key = value" line for each property. The keys are the ones ReadEX looks up, so a key
// renamed here has to be renamed there too.
bool CGUICheckBoxModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto line = [&writer](const char* key, const std::string& value) {
        writer.WriteLine(common::Cp932(key) + " = " + value);
    };
    const auto number = [](int32_t v) { return common::FormatString("%d", v); };
    const auto rgb = [](int32_t r, int32_t g, int32_t b) { return common::FormatString("[%d, %d, %d]", r, g, b); };
    // Names and captions are escaped before they are quoted, since they are free text and may hold
    // characters that would end the quoted value early.
    const auto quoted = [](const std::string& s) { return "\"" + EscapeTextValue(s) + "\""; };
    const auto& p = m_property;
    line("サイズ", common::FormatString("[%d, %d]", m_width, m_height));
    line("有効状態", m_enabled ? "1" : "0");
    line("チェック状態", m_checked ? "1" : "0");
    line("ボタンの色", rgb(m_r, m_g, m_b));
    line("フォントタイプ", number(p.fontType));
    line("フォントサイズ", number(p.size));
    line("フォント色", rgb(p.colour.r, p.colour.g, p.colour.b));
    line("フォント太さ", common::FormatString("%f", p.weight));
    line("フォント縁取り", common::FormatString("%f", p.edge));
    line("フォント縁取り色", rgb(p.edgeColour.r, p.edgeColour.g, p.edgeColour.b));
    line("ＣＧ名", quoted(m_cgName));
    line("上書きＣＧ名", quoted(m_overrideCG));
    line("上書きチェックＣＧ名", quoted(m_overrideCheckCG));
    line("フラット名", quoted(m_flatName));
    line("上書きフラット名", quoted(m_overrideFlat));
    line("上書きチェックフラット名", quoted(m_overrideCheckFlat));
    line("テキスト", quoted(m_text));
    line("テキスト位置", number(m_textPosition));
    line("ボタンモード", m_buttonMode ? "1" : "0");
    line("文字間隔", number(m_characterSpacing));
    line("行間隔", number(m_lineSpacing));
    return true;
}

// Replaces every property, unlike LoadImage, which can stop half way. A missing key gives the
// fallback in its call: a 16 x 16 enabled, unchecked box in grey 200 with white text of size 16,
// no edge, text position 4 and button mode off.
bool CGUICheckBoxModel::ReadEX(const common::CEXTreeReader& reader) {
    const auto key = [](const char* utf8) { return common::Cp932(utf8); };
    const auto array = [&](const char* utf8) { return common::CEXArrayReader(reader.GetArray(key(utf8))); };
    const auto integer = [&](const char* utf8, int32_t fallback) { return reader.GetInt(key(utf8), fallback); };
    const auto string = [&](const char* utf8) { return reader.GetString(key(utf8), std::string()); };
    const auto size = array("サイズ");
    m_width = size.GetInt(0, 16);
    m_height = size.GetInt(1, 16);
    m_enabled = integer("有効状態", 1) == 1;
    m_checked = integer("チェック状態", 0) == 1;
    const auto colour = array("ボタンの色");
    m_r = colour.GetInt(0, 200), m_g = colour.GetInt(1, 200), m_b = colour.GetInt(2, 200);
    const auto text = array("フォント色");
    const auto edge = array("フォント縁取り色");
    m_property.ConstructFromValues(integer("フォントタイプ", 0), integer("フォントサイズ", 16), text.GetInt(0, 255),
                                   text.GetInt(1, 255), text.GetInt(2, 255), reader.GetFloat(key("フォント太さ"), 0.0f),
                                   reader.GetFloat(key("フォント縁取り"), 0.0f), edge.GetInt(0, 0), edge.GetInt(1, 0),
                                   edge.GetInt(2, 0));
    m_cgName = string("ＣＧ名");
    m_overrideCG = string("上書きＣＧ名");
    m_overrideCheckCG = string("上書きチェックＣＧ名");
    m_flatName = string("フラット名");
    m_overrideFlat = string("上書きフラット名");
    m_overrideCheckFlat = string("上書きチェックフラット名");
    m_text = string("テキスト");
    // Masked to one byte like the older save record, so a number above 255 loses its upper bits.
    m_textPosition = static_cast<uint8_t>(integer("テキスト位置", 4) & 0xFF);
    m_buttonMode = integer("ボタンモード", 0) == 1;
    m_characterSpacing = integer("文字間隔", 0);
    m_lineSpacing = integer("行間隔", 0);
    m_changed = true;
    return true;
}

// ---- View

CGUICheckBoxView::CGUICheckBoxView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component)
    : CGUICompositeView(context, registry, component), m_checkObservers(this) {
    // The component set makes both parts, and the view keeps only pointers to them. Most uses test
    // the pointers for null first.
    m_box = GetComponentSet().CreateComponent();
    m_label = GetComponentSet().CreateComponent();
    // kEventChangedFlg is not in the list, because SetCheck sends it through this subject;
    // blocking it would silence the check box.
    for (int32_t type : {kEventScroll, kEventChanged, kEventSelected}) GetSubject().Block(type);
}

void CGUICheckBoxView::Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) {
    // Applied before the changed test so that a resize is drawn in the same Update. The sums are
    // made in 64 bits and clamped, so a large change cannot wrap round to a negative size.
    if (widthChange != 0 || heightChange != 0)
        m_model.SetSize(common::SaturateInt32(int64_t{m_model.GetWidth()} + widthChange),
                        common::SaturateInt32(int64_t{m_model.GetHeight()} + heightChange));
    GetComponentSet().UpdateHover();
    if (m_model.IsChanged()) RebuildLooks();
    // Runs after the rebuild because the layout reads the sizes of the box and label, which the
    // rebuild may have changed.
    SyncSubParts(state);
    GetComponentSet().Update(elapsed, state, widthChange, heightChange);
    AnnounceCreated();
}

// Takes the box from the flat, the CG or the model and adds the caption to its right: the widths
// add up and the larger height wins. A 16 x 16 box with an 80 x 20 caption gives 96 x 20. The
// unchecked picture is measured whatever the check is, so checking the box does not alter the
// layout around it.
void CGUICheckBoxView::GetSize(int32_t* width, int32_t* height, int32_t) {
    const int32_t look = m_model.IsEnabled() ? kLookNormal : kLookDisabled;
    int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
    if (const auto flat = m_model.GetStateFlatName(false, look); !flat.empty()) {
        GetFlatPartSize(flat, &w, &h);
    } else if (const auto cg = m_model.GetStateCGName(false, look); !cg.empty()) {
        // A named CG replaces the model's size completely; when its size cannot be read the box
        // counts as 0 x 0.
        w = 0, h = 0;
        if (cgmanager::CCGManager* manager = cgmanager::GetCGManager()) manager->GetCGSize(cg, &w, &h);
    }
    // In button mode the caption lies inside the box and adds nothing to the size.
    if (!m_model.GetText().empty() && !m_model.IsButtonMode()) {
        int32_t tw = 0, th = 0;
        MeasureTextBlock(m_model.GetText(), m_model.GetTextProperty(), m_model.GetCharacterSpacing(),
                         m_model.GetLineSpacing(), &tw, &th);
        w = common::SaturateInt32(int64_t{w} + tw);
        h = std::max(h, th);
    }
    *width = w;
    *height = h;
}

void CGUICheckBoxView::BoxCGSize(int32_t* width, int32_t* height) {
    *width = 0, *height = 0;
    const auto cg = m_model.GetStateCGName(false, kLookNormal);
    if (cg.empty()) return;
    if (cgmanager::CCGManager* manager = cgmanager::GetCGManager()) manager->GetCGSize(cg, width, height);
}

int32_t CGUICheckBoxView::GetBoxWidth() {
    int32_t w = 0, h = 0;
    BoxCGSize(&w, &h);
    // Zero means that there is no CG name or that its size could not be read, and the model's size
    // stands in for it. Width and height fall back separately.
    return w != 0 ? w : m_model.GetWidth();
}

int32_t CGUICheckBoxView::GetBoxHeight() {
    int32_t w = 0, h = 0;
    BoxCGSize(&w, &h);
    return h != 0 ? h : m_model.GetHeight();
}

void CGUICheckBoxView::SetCheck(bool value) {
    // A disabled box ignores the call, and an unchanged value raises no event. The second test
    // also ends the exchange with an observer that sets the box back to a value it already has.
    if (!m_model.IsEnabled() || m_model.IsChecked() == value) return;
    // A radio box hearing the change may make another view of a part it lists (a listed part
    // that became a radio box itself) while this box still tells the observers it started with.
    const CEngineCallScope scope;
    m_model.SetCheckedValue(value);
    const SChangedFlgEventArgs args(value);
    // A check observer may set the box again (a radio box checks its box back): that change
    // reaches the view's own observers after this one, so they hear the changes in order.
    m_pendingOwn.push_back(value);
    // More than one entry means that an outer SetCheck is still running. This call tells only the
    // check observers and leaves its value in the list for the outer call. If unchecking makes an
    // observer check the box again, the list becomes false, true, and the view's own observers
    // hear the two in that order.
    if (m_pendingOwn.size() > 1) {
        m_checkObservers.Notify(&args);
        return;
    }
    m_checkObservers.Notify(&args);
    // The size is read again on each pass and the entries are reached by index, because an
    // observer may call SetCheck here and make the list longer. The list is cleared only after the
    // last entry, so such nested calls still see that a run is under way.
    for (size_t i = 0; i < m_pendingOwn.size(); ++i) {
        const SChangedFlgEventArgs own(m_pendingOwn[i]);
        GetSubject().Notify(&own);
    }
    m_pendingOwn.clear();
}

// States 1, 2 and 3 are the normal, on-cursor and pressed pictures. Box and label switch together,
// so the cursor over the caption lights the box as well.
void CGUICheckBoxView::SetPartsState(int32_t state) {
    for (CGUIComponent* part : {m_box, m_label})
        if (part)
            if (CGUIPartsView* view = part->GetPartsView()) view->SetState(state);
}

// Asks the parts and not the view itself, so the space beside a small box or caption does not
// count as a hit.
bool CGUICheckBoxView::IsOverSubPart() {
    for (CGUIComponent* part : {m_box, m_label}) {
        if (!part) continue;
        CGUIView* view = part->GetViewPointer();
        if (view && view->IsOnCursor()) return true;
    }
    return false;
}

void CGUICheckBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    const auto key = [args] { return static_cast<const TKeyEventArgs<kEventKeyDown>*>(args)->key; };
    switch (args->GetType()) {
    case kEventMouseEnter: SetPartsState(2); break;
    case kEventMouseLeave: SetPartsState(1); break;
    case kEventMouseOnCursor:
        // While the key is held the pressed picture must stay; without this return each on-cursor
        // event would put state 2 back. The event is not passed to the base either.
        if (m_pressed) return;
        SetPartsState(2);
        break;
    case kEventKeyDown:
        // Only key code 1 pressed over the box or label starts a press; other keys go on to the
        // base without a change of picture.
        if (key() == 1 && IsOverSubPart()) {
            SetPartsState(3);
            m_pressed = true;
        }
        break;
    case kEventKeyUp: {
        const int32_t code = static_cast<const TKeyEventArgs<kEventKeyUp>*>(args)->key;
        // The base gets the key release before the check flips, so the release is handled with the
        // old value still in the model. The direct return below keeps the base from getting the
        // event twice.
        CGUICompositeView::NotifyEvent(sender, args);
        if (code == 1) {
            m_pressed = false;
            // Letting go outside both parts leaves the check as it is. A disabled box gets here
            // too, but SetCheck refuses the change.
            if (IsOverSubPart()) SetCheck(!m_model.IsChecked());
        }
        return;
    }
    case kEventMouseClick:
        if (!m_model.IsEnabled()) return;
        break;
    default: break;
    }
    CGUICompositeView::NotifyEvent(sender, args);
}

void CGUICheckBoxView::GetTextOrigin(int32_t w, int32_t h, int32_t* x, int32_t* y) const {
    TextBlockOrigin(m_model.GetText(), m_model.GetTextProperty(), m_model.GetCharacterSpacing(),
                    m_model.GetLineSpacing(), m_model.GetTextPosition(), w, h, x, y);
}

void CGUICheckBoxView::RebuildLooks() {
    // Must come before the build: BuildLook may store a CG's size in the model, and clearing the
    // flag afterwards would drop that change.
    m_model.SetChanged(false);
    if (!m_box || !m_label) return;
    CGUIPartsView* box = m_box->GetPartsView();
    CGUIPartsView* label = m_label->GetPartsView();
    if (!box || !label) return;
    for (CGUIComponent* part : {m_box, m_label}) part->GetModel().clickAllowed = true;
    for (CGUIPartsView* view : {box, label}) {
        // Both parts go back to the normal picture after a rebuild; a later cursor event brings
        // the hover picture back.
        view->SetState(1);
        // The click belongs to the check box's own part.
        view->SetClickReported(false);
    }
    const bool checked = m_model.IsChecked();
    // A disabled box gets the disabled look in all three states, so cursor events switch between
    // equal pictures. State 1 is built first, which matters because BuildLook may set the size
    // that the later states are drawn with.
    for (int32_t state = 1; state <= 3; ++state)
        BuildLook(*box, checked, m_model.IsEnabled() ? state - 1 : static_cast<int32_t>(kLookDisabled), state);
    // The label is hidden in button mode, so its text is left alone.
    if (m_model.IsButtonMode()) return;
    label->SetTextProperty(m_model.GetTextProperty(), 1);
    label->SetTextCharSpace(m_model.GetCharacterSpacing(), 1);
    label->SetTextLineSpace(m_model.GetLineSpacing(), 1);
    label->SetText(m_model.GetText(), 1);
}

void CGUICheckBoxView::BuildLook(CGUIPartsView& view, bool checked, int32_t look, int32_t state) {
    if (const auto flat = m_model.GetStateFlatName(checked, look); WidgetFlatExists(flat)) {
        if (CFlatSprite* sprite = view.GetFlatSprite(state)) sprite->Load(flat);
        return;
    }
    if (const auto cg = m_model.GetStateCGName(checked, look); WidgetCGExists(cg)) {
        view.SetCG(cg, 0, state);
        if (!checked && look == kLookNormal) {
            int32_t w = 0, h = 0;
            // The unchecked normal CG sets the model's size, so drawn looks that stand in for
            // absent pictures come out as large as the CG. With a 24 x 24 CG, a state without its
            // own picture is drawn 24 x 24.
            if (cgmanager::CCGManager* manager = cgmanager::GetCGManager(); manager && manager->GetCGSize(cg, &w, &h))
                m_model.SetSize(w, h);
        }
        return;
    }
    const int32_t w = m_model.GetWidth(), h = m_model.GetHeight();
    if (w <= 0 || h <= 0) return;
    // The check decides first and the mode second, so an unchecked box draws the same look in both
    // modes.
    const EPlainLook routine = !checked                 ? kUncheckedLooks[look]
                               : m_model.IsButtonMode() ? kCheckedButtonLooks[look]
                                                        : kCheckedLooks[look];
    CGUIPlainCG plain(routine, m_model.GetRed(), m_model.GetGreen(), m_model.GetBlue());
    int32_t x = 0, y = 0;
    GetTextOrigin(w, h, &x, &y);
    // The caption of the pressed picture moves one pixel right and down, for example from (3, 7)
    // to (4, 8), as if it were pushed in with the button.
    if (state == 3) x = common::SaturateInt32(int64_t{x} + 1), y = common::SaturateInt32(int64_t{y} + 1);
    view.ClearConstructionProcess(state);
    // Past the texture limit the picture keeps what it had: no surface, no steps.
    if (w > kPlainLookMaxSize || h > kPlainLookMaxSize) return;
    view.SetConstructionPixelOnlySurface(w, h, state);
    view.AddConstructionProcesses(&plain, w, h, state);
    // Outside button mode the label part shows the caption, so an empty text goes in here to keep
    // it from appearing twice.
    view.AddConstructionText(x, y, m_model.IsButtonMode() ? m_model.GetText() : std::string(),
                             m_model.GetTextProperty(), m_model.GetCharacterSpacing(), m_model.GetLineSpacing(), state);
    view.BuildConstruction(state);
}

void CGUICheckBoxView::SyncSubParts(const CDrawState* state) {
    if (!m_box || !m_label) return;
    const bool labelShown = !m_model.GetText().empty() && !m_model.IsButtonMode();
    // Set before the visibility test, so the label's show flag follows the text and mode even
    // while the check box is hidden.
    m_label->GetModel().show = labelShown;
    if (state && !state->visible) return;
    CGUIComponent* owner = GetComponent();
    if (!owner) return;
    const CGUIModel& own = owner->GetModel();
    for (CGUIComponent* part : {m_box, m_label}) {
        // The hidden label needs none of the owner's settings.
        if (part == m_label && m_model.IsButtonMode()) continue;
        CGUIModel& model = part->GetModel();
        model.mipmap = own.mipmap;
        model.onCursorTransparent = own.onCursorTransparent;
        model.swipe = own.swipe;
        // A disabled check box is silent.
        model.soundNames[2] = m_model.IsEnabled() ? own.soundNames[2] : std::string();
        model.soundNames[3] = m_model.IsEnabled() ? own.soundNames[3] : std::string();
    }
    const int32_t w = GetWidth(1), h = GetHeight(1);
    int32_t dx = 0, dy = 0;
    // The same grid of origins as for the button, worked out from the size of box and caption
    // together. At 96 x 20, mode 5 gives (-48, -10).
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
    CGUIView* boxView = m_box->GetViewPointer();
    CGUIView* labelView = m_label->GetViewPointer();
    const int32_t bw = boxView ? boxView->GetWidth(1) : 0, bh = boxView ? boxView->GetHeight(1) : 0;
    const int32_t lh = labelView ? labelView->GetHeight(1) : 0;
    const int32_t half = h / 2;
    // Box and label are each centred on the middle of the whole height, and the label starts at
    // the box's right edge. For a 16 x 16 box and a label 20 high in a height of 20, mode 1 puts
    // the box at (0, 2) and the label at (16, 0).
    m_box->SetPosition(static_cast<float>(dx), static_cast<float>(common::SaturateInt32(int64_t{half} - bh / 2 + dy)));
    m_label->SetPosition(static_cast<float>(common::SaturateInt32(int64_t{bw} + dx)),
                         static_cast<float>(common::SaturateInt32(int64_t{half} - lh / 2 + dy)));
    // Only the box takes the owner's pixel test; the label keeps its own setting.
    m_box->GetModel().pixelTest = own.pixelTest;
}

}  // namespace partsengine
