/*
 * Presents several readers as one by walking the members from front to back. Value reads first
 * find the member that has the key and then ask it alone, while tree, table and array reads ask
 * the members in turn until one returns an object. Counts and indexed names treat the members as
 * laid end to end, without merging names that occur in more than one.
 */
#include "exfile/exreaderlist.h"

#include <string>

#include "foundation/common/codepage.h"
#include "foundation/shellapi/usernotice.h"

namespace exfile {

bool CEXReaderList::Reload() {
    for (const auto& member : m_members) {
        IEXReader* reader = member.Get();
        if (reader && !reader->Reload()) {
            std::string text;
            common::ConvertUtf8ToSjis(text, "外部定義ファイルの解析に失敗しました。");
            usernotice::Error(text);
        }
    }
    // True even when members failed, so a list nested in another list is not reported a second
    // time by the outer one.
    return true;
}

bool CEXReaderList::NameNames(IVMArray* list, const char* path, bool values) {
    if (!list) return false;
    const bool all = !path || !*path;
    for (const auto& member : m_members) {
        IEXReader* reader = member.Get();
        if (!reader) continue;
        // With a path, the first member that reaches it ends the search. With an empty path the
        // result is ignored and the walk goes on through all members, so a name held by two of
        // them can be listed twice.
        const bool found = values ? reader->GetValueNames(list, path) : reader->GetTreeNames(list, path);
        if (!all && found) return true;
    }
    return all;
}

bool CEXReaderList::GetTreeNames(IVMArray* list, const char* path) { return NameNames(list, path, false); }
bool CEXReaderList::GetValueNames(IVMArray* list, const char* path) { return NameNames(list, path, true); }

bool CEXReaderList::AddFront(IEXReader* reader) {
    if (!reader) return false;
    m_members.emplace_front(reader, true);
    return true;
}

bool CEXReaderList::AddBack(IEXReader* reader) {
    if (!reader) return false;
    m_members.emplace_back(reader, true);
    return true;
}

void CEXReaderList::Remove(IEXReader* reader) {
    // Takes out every entry of this reader, should it have been added more than once.
    m_members.remove_if([reader](const common::CInterfacePtr<IEXReader>& p) { return p.Get() == reader; });
}

IEXTreeReader* CEXReaderList::FindOwner(const char* key) {
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        // Stops at the first hit, so a key further back is hidden by the same key in front.
        if (tree && tree->Exists(key)) return tree;
    }
    return nullptr;
}

int32_t CEXReaderList::GetType(const char* key) {
    IEXTreeReader* owner = FindOwner(key);
    return owner ? owner->GetType(key) : 0;
}

bool CEXReaderList::Exists(const char* key) { return FindOwner(key) != nullptr; }

int32_t CEXReaderList::GetInt(const char* key, int32_t defaultValue) {
    IEXTreeReader* owner = FindOwner(key);
    // The owner's answer is final: members behind it are not tried even if it falls back to the
    // default.
    return owner ? owner->GetInt(key, defaultValue) : defaultValue;
}

float CEXReaderList::GetFloat(const char* key, float defaultValue) {
    IEXTreeReader* owner = FindOwner(key);
    return owner ? owner->GetFloat(key, defaultValue) : defaultValue;
}

void CEXReaderList::GetString(IString* out, const char* key, const char* defaultValue) {
    if (!out) return;
    if (IEXTreeReader* owner = FindOwner(key)) {
        owner->GetString(out, key, defaultValue);
    } else {
        out->SetString(defaultValue ? defaultValue : "");
    }
}

int32_t CEXReaderList::CountTrees() {
    int32_t n = 0;
    for (const auto& member : m_members) {
        if (IEXTreeReader* tree = GetEXTreeFace(member.Get())) n += tree->CountTrees();
    }
    return n;
}

int32_t CEXReaderList::CountValues() {
    int32_t n = 0;
    for (const auto& member : m_members) {
        if (IEXTreeReader* tree = GetEXTreeFace(member.Get())) n += tree->CountValues();
    }
    return n;
}

bool CEXReaderList::GetTreeName(IString* out, int32_t index) {
    // Without this a negative index would pass the index < n test of the first member.
    if (index < 0) return false;
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        if (!tree) continue;
        const int32_t n = tree->CountTrees();
        if (index < n) return tree->GetTreeName(out, index);
        // Makes the index relative to the next member: with 3 and 2 trees, index 4 becomes 1 in
        // the second, while 5 runs off the end and gives false.
        index -= n;
    }
    return false;
}

bool CEXReaderList::GetValueName(IString* out, int32_t index) {
    if (index < 0) return false;
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        if (!tree) continue;
        const int32_t n = tree->CountValues();
        if (index < n) return tree->GetValueName(out, index);
        index -= n;
    }
    return false;
}

IEXTreeReader* CEXReaderList::GetTree(const char* key) {
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        // There is no Exists test here: a member that has the key but gives no tree is passed
        // over, where GetInt would stop at it.
        if (IEXTreeReader* found = tree ? tree->GetTree(key) : nullptr) return found;
    }
    return nullptr;
}

IEXTableReader* CEXReaderList::GetTable(const char* key) {
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        if (IEXTableReader* found = tree ? tree->GetTable(key) : nullptr) return found;
    }
    return nullptr;
}

IEXArrayReader* CEXReaderList::GetArray(const char* key) {
    for (const auto& member : m_members) {
        IEXTreeReader* tree = GetEXTreeFace(member.Get());
        // The array is borrowed from this member; removing the member can end its life, as the
        // list may hold the last reference.
        if (IEXArrayReader* found = tree ? tree->GetArray(key) : nullptr) return found;
    }
    return nullptr;
}

}  // namespace exfile
