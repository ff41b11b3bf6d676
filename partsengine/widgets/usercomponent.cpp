/*
 * Keeps a part's name and key/value strings, and gives the part a view that lets its first child
 * stand in for it. The model carries the same two things through a binary image and a text form,
 * and each writer has a reader that must follow its field order or its key names. The view looks
 * the first child up through the registry on each use instead of keeping a pointer to it.
 */
#include "partsengine/widgets/usercomponent.h"

#include "foundation/common/codepage.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

// ---- Model

std::string CGUIUserComponentModel::GetData(const std::string& key) const {
    const auto found = m_data.find(key);
    return found != m_data.end() ? found->second : std::string();
}

bool CGUIUserComponentModel::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteString(m_name);
    // LoadImage relies on this order: name, pair count, then key before value.
    out.WriteInt32(static_cast<int32_t>(m_data.size()));
    for (const auto& [key, value] : m_data) {
        out.WriteString(key);
        out.WriteString(value);
    }
    return true;
}

bool CGUIUserComponentModel::LoadImage(fileimage::CFileImageAnalyser& in) {
    m_data.clear();
    int32_t count = 0;
    if (!in.ReadString(m_name) || !in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string key, value;
        // A pair is stored only once both strings are read and TakePartsImageRecords agrees. A
        // failure here leaves the new name and the pairs stored so far in the model.
        if (!in.ReadString(key) || !in.ReadString(value) || !TakePartsImageRecords(1)) return false;
        // A key repeated in the image ends with its last value, where ReadEX keeps the first.
        m_data[key] = value;
    }
    return true;
}

bool CGUIUserComponentModel::WriteText(const std::string& prefix, std::string& output) const {
    CTextLineWriter writer(prefix, output);
    const auto quoted = [](const std::string& s) { return "\"" + EscapeTextValue(s) + "\""; };
    writer.WriteLine(common::Cp932("ユーザコンポーネント名") + " = " + quoted(m_name));
    if (m_data.empty()) return true;
    std::string list;
    // Every pair ends in a comma, the last one too: a=1 and b=2 are written as ["a", "1", "b",
    // "2", ].
    for (const auto& [key, value] : m_data) list += quoted(key) + ", " + quoted(value) + ", ";
    writer.WriteLine(common::Cp932("データ") + " = [" + list + "]");
    return true;
}

bool CGUIUserComponentModel::ReadEX(const common::CEXTreeReader& reader) {
    m_name = reader.GetString(common::Cp932("ユーザコンポーネント名"), std::string());
    m_data.clear();
    const common::CEXArrayReader data(reader.GetArray(common::Cp932("データ")));
    const int32_t size = data.GetSize();
    if (size % 2 != 0) return false;
    for (int32_t i = 0; i + 1 < size; i += 2) m_data.emplace(data.GetString(i, {}), data.GetString(i + 1, {}));
    return true;
}

// ---- View

CGUIUserComponentView::CGUIUserComponentView(SPartsServices* context, CPartsRegistry* registry,
                                             CGUIComponent* component) {
    SetUpView(context, registry, component);
    // A type added below kEventTypeCount is blocked until it is named here.
    for (int32_t type = 0; type < kEventTypeCount; ++type)
        if (type != kEventDragged && type != kEventCreated && type != kEventFixed && type != kEventClosing)
            GetSubject().Block(type);
}

CGUIComponent* CGUIUserComponentView::GetFirstChild() const {
    const CGUIComponent* own = GetComponent();
    CPartsRegistry* registry = GetRegistry();
    if (!own || !registry || own->GetModel().children.empty()) return nullptr;
    const int32_t first = own->GetModel().children.front();
    // Only the front entry counts: an id of 0 there means no child, even if later entries are set.
    return first != 0 ? registry->FindComponentPointer(first) : nullptr;
}

void CGUIUserComponentView::Update(int32_t, CDrawState*, int32_t, int32_t) {
    // GetFirstChild returns null without an own component, so GetComponent needs no check of its
    // own here.
    if (CGUIComponent* child = GetFirstChild()) child->GetModel().originMode = GetComponent()->GetModel().originMode;
    const SCreatedEventArgs args;
    GetSubject().Notify(&args);
}

void CGUIUserComponentView::GetSize(int32_t* width, int32_t* height, int32_t) {
    // Guards against recursion: if measuring the child leads back to this view, the inner call is
    // not entered and answers 0 x 0.
    const CSizingScope scope(m_sizing);
    if (!scope.Entered()) {
        *width = *height = 0;
        return;
    }
    CGUIComponent* child = GetFirstChild();
    CGUIView* view = child ? child->GetViewPointer() : nullptr;
    if (!view) {
        *width = *height = 200;
        return;
    }
    view->GetSize(width, height, 1);
}

void CGUIUserComponentView::NotifyEvent(IEventSender*, const IEventArgs* args) { GetSubject().Notify(args); }

}  // namespace partsengine
