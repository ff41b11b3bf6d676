// A debug CG folder: image files that stand in for (or add to) the CG archive while a game is
// being made. Indexed once by file name without extension, case kept.
#pragma once

#include <string>
#include <unordered_map>

namespace cgmanager {

class CDebugCGFolder {
public:
    // Forgets the old index; when enabled, indexes every plain file below root (cp932 engine
    // path): the root's files first, then each sub-folder's, depth first, every level sorted by
    // bytes. Hidden files are left out, hidden folders entered. A key met again keeps its first
    // file and traces the duplicate.
    void Build(const std::string& root, bool enabled);
    void Clear();

    // The file for a CG name: the name without its extension must be a key. A name with a
    // folder part never matches. False when disabled or not found.
    bool Find(const std::string& name, std::string& path) const;
    bool IsEnabled() const { return m_enabled; }
    size_t GetCount() const { return m_files.size(); }

    // The key a name or file name is looked up by.
    static std::string KeyOf(const std::string& name);

private:
    void AddFiles(const std::string& folder);

    bool m_enabled = false;
    std::unordered_map<std::string, std::string> m_files;
};

}  // namespace cgmanager
