// The activities of a scene by name, each with the file it was loaded from (empty when it was
// added empty or given as text). Activity files come from a store the GUI engine owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "partsengine/gui/activity.h"

namespace partsengine {

class CGUIControllerStack;

// Where activity files come from: the archive and, in debug mode, loose ".pact" files.
class IActivityFileStore {
public:
    // False (with a trace line) when the file is nowhere.
    virtual bool ReadFile(const std::string& fileName, std::string& bytes) = 0;
    virtual bool Exists(const std::string& fileName) = 0;
    virtual bool IsDebugMode() const = 0;

protected:
    ~IActivityFileStore() = default;
};

class CActivityTable {
public:
    explicit CActivityTable(IActivityFileStore* store = nullptr) : m_store(store) {}
    void SetFileStore(IActivityFileStore* store) { m_store = store; }

    // False when the name is taken.
    bool AddEmpty(const std::string& name);
    // False when the name is taken (nothing is read then), the file is not found or does not
    // read; a failed read enters nothing and deletes the parts it made.
    bool LoadFromFile(const std::string& name, const std::string& fileName, CGUIControllerStack* stack,
                      bool loadHiddenParts);
    bool LoadFromEXText(const std::string& name, std::string_view text, CGUIControllerStack* stack,
                        bool loadHiddenParts);
    // Writes the text to the path, only in debug mode; the path becomes the source name.
    bool Save(const std::string& name, const std::string& path, CGUIControllerStack* stack);
    bool WriteText(const std::string& name, std::string* output, CGUIControllerStack* stack) const;
    // The activity's parts are deleted and its entry erased; their first tags go to the list.
    bool Release(const std::string& name, CGUIControllerStack* stack, std::vector<int32_t>& tags);

    // ---- Save image: the count, then per activity in table order its name, its source name and
    // its record.
    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // Empties the table, then enters every activity of the image: one with a source is read from
    // its record and restored from the file's current text (through the store); one without a
    // source (added empty or given as text) comes back from its record alone. False at the first
    // failing step (the activities entered so far stay).
    bool LoadImage(fileimage::CFileImageAnalyser& in, CGUIControllerStack* stack);

    CActivityData* Find(const std::string& name);
    const CActivityData* Find(const std::string& name) const;
    std::string GetSourceName(const std::string& name) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Drops every entry (the parts stay) and releases the extensions' handles.
    void Clear();

private:
    struct SEntry {
        std::string name;
        std::string source;
        CActivityData data;
    };
    bool Enter(const std::string& name, std::string_view bytes, const std::string& source, const std::string& comment,
               CGUIControllerStack* stack, bool loadHiddenParts);
    SEntry* FindEntry(const std::string& name);
    const SEntry* FindEntry(const std::string& name) const;

    IActivityFileStore* m_store;
    // Insertion order, so that indexes and saves come out the same every time.
    std::vector<std::unique_ptr<SEntry>> m_entries;
};

}  // namespace partsengine
