/*
 * Builds one ordered list of EX sources and registers it with the main EX service. The constructor
 * fills a data reader, from the folder's text first if there is a folder, then from the archive's
 * compiled entries. In folder mode a separate run-time reader takes text installed later. Tree
 * look-ups go through the list, so they cover both readers.
 */
#include "plovengine/resource/exinstaller.h"

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/sjis.h"
#include "foundation/common/values.h"
#include "plovengine/resource/reporterror.h"

namespace plovengine {

CArchiveEXInstaller::CArchiveEXInstaller(IZPKFile* archive, const std::string& folderPath)
    : m_list(exfile::CreateEXReaderList()), m_dataReader(new CPlovEXReader(folderPath)) {
    if (!folderPath.empty()) {
        m_dataReader->LoadFolder();
        m_list->AddFront(m_dataReader.Get());
        m_runtimeReader.Attach(new CPlovEXReader());
        // Added after the data reader, so it stands ahead of it: text installed while running
        // takes the place of the folder's data for the same directory.
        m_list->AddFront(m_runtimeReader.Get());
    } else {
        m_list->AddFront(m_dataReader.Get());
    }
    LoadArchiveEXFiles(archive);
    mainexfile::SetReader(mainexfile::kArchiveHandle, common::CInterfacePtr<IEXReader>(m_list.Get(), true));
}

CArchiveEXInstaller::~CArchiveEXInstaller() {
    m_runtimeReader.Reset();
    m_dataReader.Reset();
    m_list.Reset();
}

void CArchiveEXInstaller::LoadArchiveEXFiles(IZPKFile* archive) {
    if (!archive) return;
    const int32_t count = archive->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // Names come back in the archive's key form (lower case, last extension dropped): the
        // twin "a\a.txtex.ex" lists as "a\a.txtex", the text "a\a.txtex" itself as "a\a".
        common::CStringWrapper entry;
        archive->GetEntryName(&entry, i);
        const std::string name = entry.Text();
        const std::string extension = common::GetExtensionLower(name);
        // By the key form above, "a\a.txtex" passes here and leads to its twin, while "a\a" has no
        // extension left and is skipped.
        if (extension != "txtex" && extension != "txt") continue;
        const std::string directory = common::GetDirectory(name);
        // Folder text already read wins over the archive, and once one entry has filled a
        // directory, later entries for it are passed over.
        if (m_dataReader->Find(directory).IsValid()) continue;
        const std::string compiled = name + ".ex";
        // A missing twin is skipped silently; only one that exists but fails to load is reported,
        // and the loop then goes on.
        if (!archive->Exists(compiled.c_str())) continue;
        common::CInterfacePtr<IMemory> bytes(archive->Load(compiled.c_str()));
        if (bytes.IsNull()) {
            ReportError(common::Cp932("EXデータ【 ") + compiled + common::Cp932(" 】の取得に失敗しました"));
            continue;
        }
        m_dataReader->AddFromBinary(directory, bytes->GetData(), bytes->GetSize());
    }
}

IEXTreeReader* CArchiveEXInstaller::InstallText(const std::string& directory, const std::string& text) {
    if (m_runtimeReader.IsNull() || !m_runtimeReader->AddFromText(directory, text)) return nullptr;
    return GetTree(directory);
}

IEXTreeReader* CArchiveEXInstaller::GetTree(const std::string& name) const {
    IEXTreeReader* list = GetEXTreeFace(m_list.Get());
    return list ? list->GetTree(name.c_str()) : nullptr;
}

}  // namespace plovengine
