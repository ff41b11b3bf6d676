// Puts the 3-D EX data together: the folder's text files (debug mode), the compiled EX entries of
// the 3-D archive for the directories the folder lacks, and EX text installed while a game runs.
// The list it builds is what the engine reads model trees from and what scripts reach as EX
// handle 1 of the main EX service.
#pragma once

#include <string>

#include "archive/zpk.h"
#include "exfile/exreader.h"
#include "foundation/common/interfaceptr.h"
#include "plovengine/resource/plovexreader.h"

namespace plovengine {

class CArchiveEXInstaller {
public:
    // Folder mode (a folder path): the folder's data, with a run-time reader in front of it; archive
    // mode (empty path): the archive's data alone. Either way the archive then fills the
    // directories still missing, and the list is registered as EX handle 1.
    CArchiveEXInstaller(IZPKFile* archive, const std::string& folderPath);
    ~CArchiveEXInstaller();
    CArchiveEXInstaller(const CArchiveEXInstaller&) = delete;
    CArchiveEXInstaller& operator=(const CArchiveEXInstaller&) = delete;

    // For every archive entry named "*.txtex" or "*.txt" (in the archive's order) whose directory
    // the data reader lacks: its compiled twin, the same name + ".ex", when the archive has one.
    // A twin that cannot be loaded is reported "EXデータ【 name 】の取得に失敗しました".
    void LoadArchiveEXFiles(IZPKFile* archive);
    // Installs EX text for a model directory (replacing older text) and returns the list's tree of
    // that directory; null when the text does not parse or in archive mode (no run-time reader).
    IEXTreeReader* InstallText(const std::string& directory, const std::string& text);

    // The tree of a model name in the list; null when no source has it.
    IEXTreeReader* GetTree(const std::string& name) const;
    common::CInterfacePtr<IEXReaderList> GetReaderList() const { return m_list; }
    CPlovEXReader* GetDataReader() const { return m_dataReader.Get(); }
    CPlovEXReader* GetRuntimeReader() const { return m_runtimeReader.Get(); }

private:
    common::CInterfacePtr<IEXReaderList> m_list;
    common::CInterfacePtr<CPlovEXReader> m_dataReader;
    common::CInterfacePtr<CPlovEXReader> m_runtimeReader;
};

}  // namespace plovengine
