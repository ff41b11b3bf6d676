/*
 * Groups check-box parts by number and keeps the checked state exclusive among them. The model
 * holds just the ordered part numbers; the view looks a number up in the registry whenever it
 * needs the check box, so it stores no pointers to the boxes. NotifyEvent passes flag changes of
 * observed boxes to OnCheckChanged, which sets the other boxes while m_idle holds back the echoes.
 * Loading an image fills the list without attaching observers, so ObserveCheckBoxes or
 * BindCheckBoxes has to follow it.
 */
#include "partsengine/widgets/radiobox.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/common/codepage.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/widgets/checkbox.h"

namespace partsengine {

// ---- Model

void CGUIRadioButtonBoxModel::Add(int32_t number) {
    // Dropping first keeps a number in the list at most once: adding 3 to [3, 5, 7] gives [5, 7,
    // 3].
    Drop(number);
    m_list.push_back(number);
    m_changed = true;
}

void CGUIRadioButtonBoxModel::Remove(int32_t number) {
    if (!Contains(number)) return;
    Drop(number);
    m_changed = true;
}

void CGUIRadioButtonBoxModel::Clear() {
    if (m_list.empty()) return;
    m_list.clear();
    m_changed = true;
}

void CGUIRadioButtonBoxModel::Drop(int32_t number) { std::erase(m_list, number); }

bool CGUIRadioButtonBoxModel::Contains(int32_t number) const {
    return std::find(m_list.begin(), m_list.end(), number) != m_list.end();
}

int32_t CGUIRadioButtonBoxModel::GetAt(int32_t index) const {
    // A result of 0 does not prove the index was outside, since ReadEX can put a 0 into the list.
    return index >= 0 && index < GetCount() ? m_list[static_cast<size_t>(index)] : 0;
}

bool CGUIRadioButtonBoxModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(GetCount());
    for (int32_t number : m_list) out.WriteInt32(number);
    return true;
}

bool CGUIRadioButtonBoxModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    // Emptied before the count is read, so a failed read leaves an empty list and not the old one.
    m_list.clear();
    m_changed = true;
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    if (count <= 0) return true;
    // A cut list keeps the numbers before the cut, as adding them one by one would, and fails.
    const bool whole = in.HasRoomFor(static_cast<uint64_t>(count), 4);
    // With a count of 5 and 14 bytes left, 3 numbers are read and the load returns false. This
    // bound also keeps a wild count from sizing the vector and makes the unchecked reads below
    // possible.
    const size_t stored = whole ? static_cast<size_t>(count) : in.GetRemaining() / 4;
    // As adding each number in turn leaves them (a number again moves to the end), made in one
    // pass: adding one by one drops the earlier place of each number from the list every time.
    std::vector<int32_t> numbers(stored);
    for (int32_t& n : numbers) n = in.ReadInt32Unchecked();
    std::unordered_map<int32_t, size_t> last;
    // Later places overwrite earlier ones: [4, 9, 4] gives 4 at 2 and 9 at 1, so the list becomes
    // [9, 4].
    for (size_t i = 0; i < numbers.size(); ++i) last[numbers[i]] = i;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (last[numbers[i]] == i) m_list.push_back(numbers[i]);
    return whole;
}

bool CGUIRadioButtonBoxModel::WriteText(const std::string& prefix, std::string& output,
                                        const IActivityContext* context) const {
    if (m_list.empty()) return true;
    // Two names come out as ["a", "b", ] with a comma after the last one too. Without a context
    // the names are written empty.
    std::string line = common::Cp932("チェックボックスリスト") + " = [";
    for (int32_t number : m_list)
        line += "\"" + EscapeTextValue(context ? context->GetPartsName(number) : std::string()) + "\", ";
    line += "]";
    CTextLineWriter(prefix, output).WriteLine(line);
    return true;
}

bool CGUIRadioButtonBoxModel::ReadEX(const common::CEXTreeReader& reader, const IActivityContext* context) {
    m_list.clear();
    const common::CEXArrayReader names(reader.GetArray(common::Cp932("チェックボックスリスト")));
    for (int32_t i = 0; i < names.GetSize(); ++i) {
        const std::string name = names.GetString(i, std::string());
        // Without a context each name becomes 0, and as Add keeps a number once, the list then
        // holds a single 0.
        Add(context ? context->GetPartsNumber(name) : 0);
    }
    // Add sets this per name; an empty array still replaced the old list.
    m_changed = true;
    return true;
}

// ---- View

CGUIRadioButtonBoxView::CGUIRadioButtonBoxView(SPartsServices* context, CPartsRegistry* registry,
                                               CGUIComponent* component) {
    SetUpView(context, registry, component);
    // Blocks the event kinds not named here. Created, sent by Update, and Changed, sent by
    // OnCheckChanged, are among those left open.
    for (int32_t type = 0; type < kEventTypeCount; ++type) {
        if (type == kEventDragged || type == kEventChanged || type == kEventChangedFlg || type == kEventCreated ||
            type == kEventFixed || type == kEventClosing)
            continue;
        GetSubject().Block(type);
    }
}

CGUIRadioButtonBoxView::~CGUIRadioButtonBoxView() {
    // Only the observing ends here: the kinds of the parts are left as they are while the parts
    // around may be going too.
    for (int32_t number : m_model.GetList())
        if (CGUICheckBoxView* box = FindCheckBox(number)) box->RemoveCheckObserver(GetObserver());
}

void CGUIRadioButtonBoxView::Update(int32_t, CDrawState*, int32_t, int32_t) {
    const SCreatedEventArgs args;
    GetSubject().Notify(&args);
}

bool CGUIRadioButtonBoxView::LoadImage(int32_t, fileimage::CFileImageAnalyser& in) { return m_model.LoadImage(in); }

bool CGUIRadioButtonBoxView::ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader,
                                    const IActivityContext* context) {
    GetSubject().SetCreatedLatch();
    const bool ok = m_model.ReadEX(reader, context);
    // The model knows only numbers, so the named parts are turned into check boxes and observed
    // here, and numbers that give no check box leave the list.
    BindCheckBoxes();
    return ok;
}

CGUICheckBoxView* CGUIRadioButtonBoxView::FindCheckBox(int32_t number) const {
    CPartsRegistry* registry = GetRegistry();
    CGUIComponent* part = registry ? registry->FindComponentPointer(number) : nullptr;
    CGUIView* view = part ? part->GetViewPointer() : nullptr;
    // The kind is tested before the cast because a listed number may belong to a part of another
    // kind.
    return view && view->GetType() == kViewKindCheckBox ? static_cast<CGUICheckBoxView*>(view) : nullptr;
}

CGUICheckBoxView* CGUIRadioButtonBoxView::MakeCheckBox(int32_t number) {
    // The box's own part would end the box that asks.
    if (const CGUIComponent* own = GetComponent(); own && own->GetPartsNumber() == number) return nullptr;
    CPartsRegistry* registry = GetRegistry();
    CGUIComponent* part = registry ? registry->FindComponentPointer(number) : nullptr;
    if (!part) return nullptr;
    CGUIView* view = part->GetWidgetView(kViewKindCheckBox);
    return view && view->GetType() == kViewKindCheckBox ? static_cast<CGUICheckBoxView*>(view) : nullptr;
}

void CGUIRadioButtonBoxView::AddCheckBox(int32_t number) {
    const CGUIComponent* own = GetComponent();
    if (own && own->GetPartsNumber() == number) return;
    // Only an existing check box can join; unlike BindCheckBoxes, this does not convert a part.
    CGUICheckBoxView* box = FindCheckBox(number);
    if (!box) return;
    // The box already checked in the group wins: with 5 checked, a checked 7 joins unchecked. A
    // new box is not observed yet at this point, so its change does not reach OnCheckChanged.
    if (box->IsChecked() && HasCheckedBox()) box->SetCheck(false);
    box->AddCheckObserver(GetObserver());
    m_model.Add(number);
    BindCheckBoxes();
}

void CGUIRadioButtonBoxView::RemoveCheckBox(int32_t number) {
    // Goes through MakeCheckBox, so a part of another kind becomes a check box even as it leaves
    // the group.
    if (CGUICheckBoxView* box = MakeCheckBox(number)) box->RemoveCheckObserver(GetObserver());
    m_model.Remove(number);
    BindCheckBoxes();
}

void CGUIRadioButtonBoxView::ClearCheckBoxes() {
    for (int32_t number : std::vector<int32_t>(m_model.GetList()))
        if (CGUICheckBoxView* box = MakeCheckBox(number)) box->RemoveCheckObserver(GetObserver());
    // Cleared last, because the numbers are the only way to reach the boxes whose observers are
    // removed above.
    m_model.Clear();
    BindCheckBoxes();
}

bool CGUIRadioButtonBoxView::IsStillShown() const {
    const CGUIComponent* owner = GetComponent();
    return owner && !owner->IsDeleted() && owner->GetViewPointer() == this;
}

void CGUIRadioButtonBoxView::BindCheckBoxes() {
    if (!IsStillShown()) return;
    // Views that MakeCheckBox replaces stay in memory until this scope closes.
    const CEngineCallScope scope;
    // Walks a copy because Drop edits the list inside the loop. Drop, unlike Remove, does not mark
    // the model changed.
    for (int32_t number : std::vector<int32_t>(m_model.GetList())) {
        if (CGUICheckBoxView* box = MakeCheckBox(number))
            box->AddCheckObserver(GetObserver());
        else
            m_model.Drop(number);
    }
}

void CGUIRadioButtonBoxView::ObserveCheckBoxes() {
    for (int32_t number : m_model.GetList())
        if (CGUICheckBoxView* box = FindCheckBox(number)) box->AddCheckObserver(GetObserver());
}

bool CGUIRadioButtonBoxView::HasCheckedBox() {
    for (int32_t number : m_model.GetList())
        if (CGUICheckBoxView* box = FindCheckBox(number); box && box->IsChecked()) return true;
    return false;
}

void CGUIRadioButtonBoxView::NotifyEvent(IEventSender* sender, const IEventArgs* args) {
    // A grouped box's own Changed stops here; the group's Changed is sent by OnCheckChanged.
    if (!args || args->GetType() == kEventChanged) return;
    if (args->GetType() == kEventChangedFlg) {
        OnCheckChanged(sender);
        return;
    }
    CGUIView::NotifyEvent(sender, args);
}

void CGUIRadioButtonBoxView::OnCheckChanged(IEventSender* sender) {
    // SetCheck calls made below come back here as flag changes; m_idle turns them away, else
    // unchecking a box would check it again.
    if (!m_idle || !IsStillShown()) return;
    const CEngineCallScope scope;
    CGUICheckBoxView* changed = nullptr;
    // The sender is only compared, as the same base pointer, so one that is no longer listed is
    // ignored.
    for (int32_t number : m_model.GetList())
        if (CGUICheckBoxView* box = FindCheckBox(number); box && static_cast<IEventSender*>(box) == sender)
            changed = box;
    if (!changed) return;
    m_idle = false;
    if (changed->IsChecked()) {
        // Sent before the others are unchecked: if 7 is checked while 5 was, listeners still find
        // both checked.
        const SChangedEventArgs args;
        GetSubject().Notify(&args);
        // Copied after the notification, so a listener's changes to the group count, while later
        // changes cannot disturb the loop.
        for (int32_t number : std::vector<int32_t>(m_model.GetList())) {
            CGUICheckBoxView* box = MakeCheckBox(number);
            if (box && box != changed) box->SetCheck(false);
        }
    } else {
        // The group keeps its choice, and no Changed is sent because the selection stayed the
        // same.
        changed->SetCheck(true);
    }
    m_idle = true;
}

}  // namespace partsengine
