#include "partsengine/gui/activity.h"

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/sprites/loadbudget.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

namespace {

const std::string& Key(const char* utf8) {
    // Keys are looked up per block; converting them once keeps a large load cheap.
    static std::unordered_map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, common::Cp932(utf8)).first;
    return it->second;
}

namespace activity {

std::string Quoted(const std::string& name) { return "\"" + EscapeTextValue(name) + "\""; }

}  // namespace activity

// One pass over the part blocks of an activity text, parents before their children, children in
// the order of their block's child list; hidden blocks are skipped with their subtrees unless
// asked for. The visit answers false to stop the walk.
class CBlockWalk {
public:
    using Visit = bool (*)(void* self, const std::string& name, const common::CEXTreeReader& block);
    CBlockWalk(bool loadHidden, Visit visit, void* self) : m_loadHidden(loadHidden), m_visit(visit), m_self(self) {}

    bool Top(const common::CEXTreeReader& activity) {
        const int32_t count = activity.CountTrees();
        // Each top block is a part, and the tree finds a block by walking its children: more blocks
        // than a load may make parts is refused before the walk.
        if (count > kPartsImageMaxRecords / kPartsImagePartWeight) return false;
        for (int32_t i = 0; i < count; ++i) {
            const std::string name = activity.GetTreeName(i);
            if (!Block(name, common::CEXTreeReader(activity.GetChildTree(name)), 0)) return false;
        }
        return true;
    }

private:
    bool Block(const std::string& name, const common::CEXTreeReader& block, int32_t depth) {
        if (!m_loadHidden && block.GetInt(Key("エディタ上表示"), 1) != 1) return true;
        if (depth > formatconst::kActivityMaxDepth) return false;
        if (!m_visit(m_self, name, block)) return false;
        const common::CEXArrayReader list(block.GetArray(Key("子パーツリスト")));
        const common::CEXTreeReader children(block.GetTree(Key("子パーツ")));
        const int32_t count = list.GetSize();
        for (int32_t i = 0; i < count; ++i) {
            const std::string child = list.GetString(i, std::string());
            if (!Block(child, common::CEXTreeReader(children.GetChildTree(child)), depth + 1)) return false;
            if (m_after && !m_after(m_self, name, child)) return false;
        }
        return true;
    }

public:
    // Called after each child's own walk, with the parent's and the child's names.
    bool (*m_after)(void* self, const std::string& parent, const std::string& child) = nullptr;

private:
    bool m_loadHidden;
    Visit m_visit;
    void* m_self;
};

struct SReadState {
    CActivityData* activity;
    CGUIControllerStack* stack;
    int32_t partsVersion;
    int32_t activityVersion;
};

// The header an activity without parts writes is a name with nothing after it, which the EX
// grammar refuses; such a text reads as one without the tree instead of not at all.
std::string DropEmptyTreeHeader(std::string_view bytes) {
    const std::string header = Key("アクティビティ") + "\r\n";
    for (size_t at = bytes.find(header); at != std::string_view::npos; at = bytes.find(header, at + 1)) {
        if (at != 0 && bytes[at - 1] != '\n') continue;
        size_t next = at + header.size();
        while (bytes.substr(next, 2) == "\r\n") next += 2;
        if (next < bytes.size() && bytes[next] == '*') return std::string(bytes);
        std::string text(bytes);
        text.erase(at, header.size());
        return text;
    }
    return std::string(bytes);
}

// The EX reader of an activity's bytes, binary or text.
common::CInterfacePtr<IEXReader> MakeActivityReader(std::string_view bytes) {
    const bool binary = bytes.size() >= 12 && bytes.substr(0, 4) == "HEAD" && bytes.substr(8, 4) == "EXTF";
    const std::string text = binary ? std::string(bytes) : DropEmptyTreeHeader(bytes);
    return exfile::CreateEXReader(text.data(), static_cast<int32_t>(text.size()));
}

// A part block found by a restore, with the name of the block it is a child of (empty at the top).
struct SFoundBlock {
    std::string name;
    std::string parent;
    common::CEXTreeReader block;
};

// Every block a load would make (hidden ones too), parents before their children, each name once
// (the first block found, whose children alone are followed); blocks are reached name by name, so
// names holding "." are found like any other. A listed child without a block gets an empty one.
bool CollectBlocks(const common::CEXTreeReader& block, const std::string& name, const std::string& parent,
                   int32_t depth, std::vector<SFoundBlock>& found, std::set<std::string>& seen) {
    if (depth > formatconst::kActivityMaxDepth) return false;
    if (!seen.insert(name).second) return true;
    found.push_back({name, parent, block});
    const common::CEXArrayReader list(block.GetArray(Key("子パーツリスト")));
    const common::CEXTreeReader children(block.GetTree(Key("子パーツ")));
    for (int32_t i = 0, n = list.GetSize(); i < n; ++i) {
        const std::string child = list.GetString(i, std::string());
        if (!CollectBlocks(common::CEXTreeReader(children.GetChildTree(child)), child, name, depth + 1, found, seen))
            return false;
    }
    return true;
}

// Makes the child (when it exists) the last child of the parent (when it exists).
void Attach(CGUIControllerStack& stack, int32_t parent, int32_t child) {
    const auto parentComponent = parent > 0 ? stack.FindComponent(parent) : nullptr;
    if (!parentComponent || child < 1 || !stack.FindComponent(child)) return;
    if (parentComponent->GetRelation().PrepareAttach(child)) parentComponent->GetModel().AddChild(child);
}

}  // namespace

void CActivityData::SetExtension(const std::string& text) {
    ReleaseExtensionReader();
    m_extension = text;
    const auto reader = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    if (reader.IsValid()) m_extensionReader = mainexfile::RegisterReader(reader);
}

void CActivityData::ReleaseExtensionReader() {
    if (m_extensionReader != -1) mainexfile::ReleaseReader(m_extensionReader);
    m_extensionReader = -1;
}

bool CActivityData::AddPart(const std::string& name, int32_t number) {
    if (m_numbers.count(name) || m_names.count(number)) return false;
    m_numbers.emplace(name, number);
    m_names.emplace(number, name);
    m_order.push_back(name);
    return true;
}

bool CActivityData::DetachPart(const std::string& name) {
    const auto it = m_numbers.find(name);
    if (it == m_numbers.end()) return true;
    m_names.erase(it->second);
    m_numbers.erase(it);
    std::erase(m_order, name);
    m_detached.insert(name);
    return true;
}

bool CActivityData::DetachAll() {
    m_detached.insert(m_order.begin(), m_order.end());
    m_order.clear();
    m_numbers.clear();
    m_names.clear();
    return true;
}

bool CActivityData::GetEntry(int32_t index, std::string& name, int32_t& number) const {
    if (index < 0 || index >= GetPartsCount()) return false;
    name = m_order[static_cast<size_t>(index)];
    number = m_numbers.at(name);
    return true;
}

std::string CActivityData::GetPartsName(int32_t partsNumber) const {
    const auto it = m_names.find(partsNumber);
    return it == m_names.end() ? std::string() : it->second;
}

int32_t CActivityData::GetPartsNumber(const std::string& name) const {
    const auto it = m_numbers.find(name);
    return it == m_numbers.end() ? 0 : it->second;
}

// ---- Writing

bool CActivityData::WriteText(std::string* output, CGUIControllerStack* stack) const {
    if (!output || !stack) return false;
    std::string& out = *output;
    out += common::FormatString(Key("パーツバージョン = %d\r\n"), kPartsDataVersion);
    out += common::FormatString(Key("バージョン = %d\r\n"), kActivityTextVersion);
    if (!m_endKeys.empty()) {
        std::string list;
        for (int32_t key : m_endKeys) list += common::FormatString("%d, ", key);
        out += Key("終了キー") + " = [" + list + "]\r\n";
    }
    out += Key("アクティビティ");
    bool wrote = false;
    for (const std::string& name : m_order) {
        const int32_t number = m_numbers.at(name);
        // Found, never made: a part deleted by other means fails the write instead of coming back.
        const auto component = stack->FindComponent(number);
        if (!component) return false;
        if (HasNumber(component->GetModel().parent)) continue;
        if (!WriteBlock(number, "*\t", out, *stack)) return false;
        wrote = true;
    }
    if (!wrote) out += "\r\n";
    out += Key("拡張") + " = " + activity::Quoted(m_extension) + "\r\n";
    out += Key("背景画像") + " = " + activity::Quoted(m_background) + "\r\n";
    return true;
}

bool CActivityData::WriteBlock(int32_t number, const std::string& prefix, std::string& out,
                               CGUIControllerStack& stack) const {
    const auto component = stack.FindComponent(number);
    if (!component) return false;
    const std::string name = GetPartsName(number);
    out += "\r\n" + prefix + activity::Quoted(name) + "\r\n";
    const std::string inner = prefix + "*\t";
    if (!component->WriteText(inner, out, this)) return false;
    CTextLineWriter writer(inner, out);
    writer.WriteLine(common::FormatString(Key("閉じている = %d"), IsClosed(name) ? 1 : 0));
    writer.WriteLine(common::FormatString(Key("ロックしている = %d"), IsLocked(name) ? 1 : 0));
    std::vector<int32_t> kept;
    for (int32_t child : component->GetModel().children)
        if (HasNumber(child)) kept.push_back(child);
    if (kept.empty()) return true;
    std::string list;
    for (int32_t child : kept) list += activity::Quoted(GetPartsName(child)) + ", ";
    writer.WriteLine(Key("子パーツリスト") + " = [" + list + "]");
    writer.WriteLine(Key("子パーツ"));
    const std::string childPrefix = inner + "*\t";
    for (int32_t child : kept)
        if (!WriteBlock(child, childPrefix, out, stack)) return false;
    return true;
}

// ---- Reading

bool CActivityData::ReadText(std::string_view bytes, CGUIControllerStack* stack, bool loadHiddenParts) {
    if (!stack) return false;
    // The groups are bound once, after every part is read.
    const CPartsRegistry::CBulkRead bulk(stack->GetRegistry());
    // A part block of a few bytes of text becomes a whole part: the parts an activity makes count
    // against a load budget, as an image's do.
    const CPartsImageLoad budget;
    const auto reader = MakeActivityReader(bytes);
    if (!reader.IsValid()) return false;
    const common::CEXTreeReader root(GetEXTreeFace(reader.Get()));
    SReadState state{this, stack, root.GetInt(Key("パーツバージョン"), 0), root.GetInt(Key("バージョン"), 0)};
    const common::CEXArrayReader keys(root.GetArray(Key("終了キー")));
    for (int32_t i = 0, n = keys.GetSize(); i < n; ++i) AddEndKey(keys.GetInt(i, 0));

    const common::CEXTreeReader activity(root.GetTree(Key("アクティビティ")));
    // Create pass: numbers are handed out in this order, parents before children.
    CBlockWalk create(
        loadHiddenParts,
        [](void* self, const std::string& name, const common::CEXTreeReader& block) {
            auto& s = *static_cast<SReadState*>(self);
            CPartsRegistry& registry = s.stack->GetRegistry();
            if (!TakePartsImageRecords(1, kPartsImagePartWeight)) return false;
            const int32_t number = registry.AllocateSystemNumber();
            if (number < 0 || !s.activity->AddPart(name, number)) return false;
            if (!registry.EnsureComponent(number)) return false;
            if (block.GetInt(Key("閉じている"), 0) == 1) s.activity->SetClosed(name);
            if (block.GetInt(Key("ロックしている"), 0) == 1) s.activity->SetLocked(name);
            return true;
        },
        &state);
    create.m_after = [](void* self, const std::string& parent, const std::string& child) {
        auto& s = *static_cast<SReadState*>(self);
        Attach(*s.stack, s.activity->GetPartsNumber(parent), s.activity->GetPartsNumber(child));
        return true;
    };
    if (!create.Top(activity)) return false;

    CBlockWalk read(
        loadHiddenParts,
        [](void* self, const std::string& name, const common::CEXTreeReader& block) {
            auto& s = *static_cast<SReadState*>(self);
            const auto component = s.stack->FindComponent(s.activity->GetPartsNumber(name));
            // Every part was made by the first pass: one missing now was deleted by script code
            // an earlier part's read ran (a message window's text build), and stays deleted.
            if (!component) return true;
            if (!component->ReadEX(s.partsVersion, s.activityVersion, block, s.activity)) return false;
            component->SetComment(name);
            return true;
        },
        &state);
    if (!read.Top(activity)) return false;

    CBlockWalk finish(
        loadHiddenParts,
        [](void* self, const std::string& name, const common::CEXTreeReader&) {
            auto& s = *static_cast<SReadState*>(self);
            if (const auto component = s.stack->FindComponent(s.activity->GetPartsNumber(name)))
                component->RebindRadioBox();
            return true;
        },
        &state);
    if (!finish.Top(activity)) return false;

    SetExtension(root.GetString(Key("拡張"), std::string()));
    SetBackgroundPicture(root.GetString(Key("背景画像"), std::string()));
    return true;
}

void CActivityData::ReleaseParts(CGUIControllerStack* stack, std::vector<int32_t>& tags) {
    for (const std::string& name : m_order) {
        const int32_t number = m_numbers.at(name);
        const auto component = stack ? stack->FindComponent(number) : nullptr;
        tags.push_back(component ? component->GetModel().tagA : -1);
        if (component && !stack->IsAccessBlocked(number)) stack->GetRegistry().DeleteComponent(number);
    }
    m_order.clear();
    m_numbers.clear();
    m_names.clear();
    m_closed.clear();
    m_locked.clear();
    m_detached.clear();
    m_endKeys.clear();
    ReleaseExtensionReader();
    m_extension.clear();
    m_background.clear();
}

// ---- Save image

bool CActivityData::SaveImage(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(kActivityImageVersion);
    out.WriteInt32(GetPartsCount());
    for (const std::string& name : m_order) {
        out.WriteString(name);
        out.WriteInt32(m_numbers.at(name));
    }
    out.WriteInt32(static_cast<int32_t>(m_detached.size()));
    for (const std::string& name : m_detached) out.WriteString(name);
    out.WriteInt32(GetEndKeyCount());
    for (int32_t key : m_endKeys) out.WriteInt32(key);
    return true;
}

bool CActivityData::LoadImage(fileimage::CFileImageAnalyser& in) {
    int32_t version = 0;
    if (!in.ReadInt32(version) || version < 1 || version > kActivityImageVersion) return false;
    // Counts come from outside: every element is read against the bytes left, nothing is sized
    // from them in advance.
    // Each name or key kept costs a unit of the image's load budget: a few stored bytes become
    // map nodes and strings.
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        int32_t number = 0;
        if (!in.ReadString(name) || !in.ReadInt32(number) || !TakePartsImageRecords(1) || !AddPart(name, number))
            return false;
    }
    if (version > 2) {
        if (!in.ReadInt32(count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            if (!in.ReadString(name) || !TakePartsImageRecords(1)) return false;
            m_detached.insert(name);
        }
    }
    if (version <= 5) {
        // A block older records carry and nothing reads any more.
        if (!in.ReadInt32(count)) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string text;
            int32_t inner = 0;
            if (!in.ReadString(text) || !in.ReadInt32(inner)) return false;
            for (int32_t j = 0; j < inner; ++j)
                if (!in.ReadString(text)) return false;
            if (!in.ReadInt32(inner)) return false;
        }
    }
    if (!in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        if (!in.ReadInt32(key) || !TakePartsImageRecords(1)) return false;
        AddEndKey(key);
    }
    return true;
}

bool CActivityData::RestoreFromText(std::string_view bytes, CGUIControllerStack* stack) {
    if (!stack) return false;
    const CPartsRegistry::CBulkRead bulk(stack->GetRegistry());
    const CPartsImageLoad budget;
    const auto reader = MakeActivityReader(bytes);
    if (!reader.IsValid()) return false;
    const common::CEXTreeReader root(GetEXTreeFace(reader.Get()));
    // The extension comes back as a load gives it, so its keys stay readable by the script.
    SetExtension(root.GetString(Key("拡張"), std::string()));
    SetBackgroundPicture(root.GetString(Key("背景画像"), std::string()));
    const common::CEXTreeReader activity(root.GetTree(Key("アクティビティ")));
    if (!activity.Get()) return true;
    const int32_t partsVersion = root.GetInt(Key("パーツバージョン"), 0);
    const int32_t activityVersion = root.GetInt(Key("バージョン"), 0);
    m_endKeys.clear();
    const common::CEXArrayReader keys(root.GetArray(Key("終了キー")));
    for (int32_t i = 0, n = keys.GetSize(); i < n; ++i) AddEndKey(keys.GetInt(i, 0));

    std::vector<SFoundBlock> found;
    std::set<std::string> seen;
    const int32_t tops = activity.CountTrees();
    if (tops > kPartsImageMaxRecords / kPartsImagePartWeight) return false;  // as a load refuses them
    for (int32_t i = 0; i < tops; ++i) {
        const std::string name = activity.GetTreeName(i);
        if (!CollectBlocks(common::CEXTreeReader(activity.GetChildTree(name)), name, std::string(), 0, found, seen))
            return false;
    }

    // Parts the text still has are there already; those it lost leave the table (and the scene).
    const std::vector<std::string> names = m_order;
    for (const std::string& name : names) {
        if (seen.count(name)) continue;
        const int32_t number = m_numbers.at(name);
        if (stack->FindComponent(number) && !stack->IsAccessBlocked(number))
            stack->GetRegistry().DeleteComponent(number);
        m_numbers.erase(name);
        m_names.erase(number);
    }
    std::erase_if(m_order, [&](const std::string& name) { return !seen.count(name); });
    // Closed and locked come from the text, as a load gives them (the record does not keep them).
    for (const SFoundBlock& b : found) {
        if (!HasName(b.name)) continue;
        if (b.block.GetInt(Key("閉じている"), 0) == 1) SetClosed(b.name);
        if (b.block.GetInt(Key("ロックしている"), 0) == 1) SetLocked(b.name);
    }
    std::erase_if(found, [&](const SFoundBlock& b) { return HasName(b.name) || IsDetached(b.name); });

    CPartsRegistry& registry = stack->GetRegistry();
    for (const SFoundBlock& b : found) {
        if (!TakePartsImageRecords(1, kPartsImagePartWeight)) return false;
        const int32_t number = registry.AllocateSystemNumber();
        if (number < 0 || !AddPart(b.name, number) || !registry.EnsureComponent(number)) return false;
        if (b.block.GetInt(Key("閉じている"), 0) == 1) SetClosed(b.name);
        if (b.block.GetInt(Key("ロックしている"), 0) == 1) SetLocked(b.name);
    }
    for (const SFoundBlock& b : found) {
        const int32_t number = GetPartsNumber(b.name);
        if (!b.parent.empty()) Attach(*stack, GetPartsNumber(b.parent), number);
        // Its listed children are attached again, in list order, so the order of the text holds.
        const common::CEXArrayReader list(b.block.GetArray(Key("子パーツリスト")));
        for (int32_t i = 0, n = list.GetSize(); i < n; ++i)
            Attach(*stack, number, GetPartsNumber(list.GetString(i, std::string())));
    }
    for (const SFoundBlock& b : found) {
        const auto component = stack->FindComponent(GetPartsNumber(b.name));
        if (!component || !component->ReadEX(partsVersion, activityVersion, b.block, this)) return false;
    }
    for (const SFoundBlock& b : found)
        if (const auto component = stack->FindComponent(GetPartsNumber(b.name))) component->RebindRadioBox();
    return true;
}

}  // namespace partsengine
