// The 3-D EX data: one EX source per model directory (a ".txtex" or ".txt" file beside the
// model's files, or its compiled form from the 3-D archive), joined into one reader. A directory
// is one top-level tree addressed by its relative path; a key inside it is directory + "." + key
// path. The first full stop of a name always ends its directory part.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace plovengine {

// Directory keys are lower-cased (ASCII letters; two-byte characters unchanged) relative paths
// without a trailing backslash; files directly in the folder have the empty key.
//
// Threads: the main thread adds and replaces directories while loader threads read. The map is
// guarded by a reader-writer lock, and a replaced directory reader is kept until this reader
// goes, because tree readers handed out before (borrowed, uncounted) may still be in use.
class CPlovEXReader : public common::SuicideRefCounter<IEXReader>, public IEXTreeReader {
public:
    CPlovEXReader() = default;
    // The folder whose text files LoadFolder and Reload read; empty for data from the archive only.
    explicit CPlovEXReader(const std::string& folderPath);
    ~CPlovEXReader() override = default;

    // Adds the first ".txtex" or ".txt" file (listing order) of every directory under the folder
    // that has no entry yet. A file that does not parse is reported by the EX loader and gives
    // its directory no entry.
    void LoadFolder();
    // Makes a reader of the text and stores it under the directory, replacing one stored there.
    // False (nothing changed) when the text does not parse.
    bool AddFromText(const std::string& directory, const std::string& text);
    // Makes a reader of binary EX data; false at once when the directory has an entry already, or
    // when the data does not parse.
    bool AddFromBinary(const std::string& directory, const uint8_t* data, int32_t size);
    // The directory's reader; empty when it has none.
    common::CInterfacePtr<IEXReader> Find(const std::string& directory) const;
    // Directory keys in insertion order.
    std::vector<std::string> GetDirectories() const;
    const std::string& GetFolderPath() const { return m_folderPath; }

    // IEXReader. Reload re-reads every directory that came from a folder file (one that no
    // longer parses keeps its data and is reported with "３Ｄ外部定義ファイル（dir）の解析に失敗しま
    // した。"), then adds directories that appeared since; false when any failed. Directories
    // from the archive or installed as text have no file to read again and stay as they are.
    bool Reload() override;
    bool GetTreeNames(IVMArray* list, const char* path) override;
    bool GetValueNames(IVMArray* list, const char* path) override;

    // IEXTreeReader: each resolves the name, then asks the directory's reader for the rest.
    int32_t GetType(const char* key) override;
    bool Exists(const char* key) override;
    int32_t GetInt(const char* key, int32_t defaultValue) override;
    float GetFloat(const char* key, float defaultValue) override;
    void GetString(IString* out, const char* key, const char* defaultValue) override;
    int32_t CountTrees() override;
    int32_t CountValues() override { return 0; }
    bool GetTreeName(IString* out, int32_t index) override;
    bool GetValueName(IString*, int32_t) override { return false; }
    IEXTreeReader* GetTree(const char* key) override;
    IEXTableReader* GetTable(const char* key) override;
    IEXArrayReader* GetArray(const char* key) override;

private:
    struct SEntry {
        std::string key;
        common::CInterfacePtr<IEXReader> reader;
        std::string sourceFile;  // the folder file it was read from; empty otherwise
    };

    // The directory reader of the name's part before its first full stop (with a reference of
    // its own); rest becomes the text after that full stop. Empty when the directory is unknown.
    common::CInterfacePtr<IEXReader> Resolve(const char* name, std::string& rest, bool& hadStop) const;
    // Inserts or replaces; a replaced reader is retired, not released.
    void Store(const std::string& key, common::CInterfacePtr<IEXReader> reader, const std::string& sourceFile,
               bool replace);
    bool AppendTreeNames(IVMArray* list, IEXReader* reader);

    std::string m_folderPath;
    mutable std::shared_mutex m_lock;
    std::vector<SEntry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<common::CInterfacePtr<IEXReader>> m_retired;
};

}  // namespace plovengine
