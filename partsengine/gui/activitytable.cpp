#include "partsengine/gui/activitytable.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "partsengine/gui/callscope.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

CActivityTable::SEntry* CActivityTable::FindEntry(const std::string& name) {
    for (auto& entry : m_entries)
        if (entry->name == name) return entry.get();
    return nullptr;
}

const CActivityTable::SEntry* CActivityTable::FindEntry(const std::string& name) const {
    for (const auto& entry : m_entries)
        if (entry->name == name) return entry.get();
    return nullptr;
}

CActivityData* CActivityTable::Find(const std::string& name) {
    SEntry* entry = FindEntry(name);
    return entry ? &entry->data : nullptr;
}

const CActivityData* CActivityTable::Find(const std::string& name) const {
    const SEntry* entry = FindEntry(name);
    return entry ? &entry->data : nullptr;
}

std::string CActivityTable::GetSourceName(const std::string& name) const {
    const SEntry* entry = FindEntry(name);
    return entry ? entry->source : std::string();
}

bool CActivityTable::AddEmpty(const std::string& name) {
    if (FindEntry(name)) return false;
    auto entry = std::make_unique<SEntry>();
    entry->name = name;
    m_entries.push_back(std::move(entry));
    return true;
}

bool CActivityTable::Enter(const std::string& name, std::string_view bytes, const std::string& source,
                           const std::string& comment, CGUIControllerStack* stack, bool loadHiddenParts) {
    // Message windows read from the text build theirs, running script code that may change
    // anything but a second load into this stack (which would also enter the name twice).
    const CEngineCallScope scope;
    const CGUIControllerStack::CLoad load(*stack);
    if (load.Refused()) return false;
    auto entry = std::make_unique<SEntry>();
    entry->name = name;
    entry->source = source;
    bool read = false;
    try {
        read = entry->data.ReadText(bytes, stack, loadHiddenParts);
    } catch (const std::bad_alloc&) {
        // A text whose parts memory cannot hold is refused as a damaged one.
    }
    if (!read) {
        // The parts read so far go too: no activity names them, so nothing could release them.
        std::vector<int32_t> tags;
        entry->data.ReleaseParts(stack, tags);
        return false;
    }
    // The root part tells in debug mode where it came from.
    const int32_t root = entry->data.GetPartsNumber(common::Cp932("ルートパーツ"));
    if (const auto component = root > 0 ? stack->FindComponent(root) : nullptr) component->SetComment(comment);
    m_entries.push_back(std::move(entry));
    return true;
}

bool CActivityTable::LoadFromFile(const std::string& name, const std::string& fileName, CGUIControllerStack* stack,
                                  bool loadHiddenParts) {
    if (FindEntry(name) || !m_store || !stack) return false;
    std::string bytes;
    if (!m_store->ReadFile(fileName, bytes)) return false;
    return Enter(name, bytes, fileName, fileName, stack, loadHiddenParts);
}

bool CActivityTable::LoadFromEXText(const std::string& name, std::string_view text, CGUIControllerStack* stack,
                                    bool loadHiddenParts) {
    if (FindEntry(name) || !stack) return false;
    return Enter(name, text, std::string(), common::Cp932("EXText直読み"), stack, loadHiddenParts);
}

bool CActivityTable::WriteText(const std::string& name, std::string* output, CGUIControllerStack* stack) const {
    const SEntry* entry = FindEntry(name);
    return entry && entry->data.WriteText(output, stack);
}

bool CActivityTable::Save(const std::string& name, const std::string& path, CGUIControllerStack* stack) {
    SEntry* entry = FindEntry(name);
    std::string text;
    if (!entry || !entry->data.WriteText(&text, stack)) return false;
    if (!m_store || !m_store->IsDebugMode()) return false;
    if (!filesystem::WriteWholeFileSafely(path, text.data(), static_cast<uint32_t>(text.size()))) return false;
    entry->source = path;
    return true;
}

bool CActivityTable::Release(const std::string& name, CGUIControllerStack* stack, std::vector<int32_t>& tags) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->name == name; });
    if (it == m_entries.end()) return false;
    (*it)->data.ReleaseParts(stack, tags);
    m_entries.erase(it);
    return true;
}

}  // namespace partsengine

namespace partsengine {

void CActivityTable::Clear() {
    for (auto& entry : m_entries) entry->data.ReleaseExtensionReader();
    m_entries.clear();
}

bool CActivityTable::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(GetCount());
    for (const auto& entry : m_entries) {
        out.WriteString(entry->name);
        out.WriteString(entry->source);
        if (!entry->data.SaveImage(out)) return false;
    }
    return true;
}

bool CActivityTable::LoadImage(fileimage::CFileImageAnalyser& in, CGUIControllerStack* stack) {
    Clear();
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    // The names read so far, in a set: a search of the table per entry is quadratic in the count.
    std::unordered_set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<SEntry>();
        if (!in.ReadString(entry->name) || !in.ReadString(entry->source)) return false;
        if (!TakePartsImageRecords(1) || !names.insert(entry->name).second || !entry->data.LoadImage(in)) return false;
        // Without a file (added empty or given as text) the record alone brings it back: the
        // parts came back with the image, and there is no text to reconcile it with.
        if (!entry->source.empty()) {
            std::string bytes;
            if (!m_store || !stack || !m_store->ReadFile(entry->source, bytes)) return false;
            // Each entry reads and parses its file again: the text costs the image's budget, a unit
            // for each half kilobyte, so that many entries naming one large file end in a refusal.
            if (!TakePartsImageRecords(static_cast<int64_t>(bytes.size() / 512) + 1)) return false;
            if (!entry->data.RestoreFromText(bytes, stack)) {
                entry->data.ReleaseExtensionReader();
                return false;
            }
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace partsengine
