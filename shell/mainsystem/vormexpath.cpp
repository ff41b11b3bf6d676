/*
 * Works out where the game lies and where its user data goes. Set takes the game folder first,
 * then lets CSaveFolderSetting choose the user root, so the paths and flags are only meaningful
 * after Set or SetUserFolder has run. An unusable setting never stops the start: it falls back to
 * the documents folder.
 */
#include "shell/mainsystem/vormexpath.h"

#include <cstring>

#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/processwide.h"

namespace mainsystem {

int32_t CSaveFolderSetting::ParseMode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "SFSF", 4) != 0) return kDocuments;
    fileimage::CFileImageAnalyser in(bytes.data() + 4, bytes.size() - 4);
    uint32_t zero = 1, mode = 0;
    // The first number must be 0 and the second at most kGameFolder: a 2 selects the game folder,
    // while a 3 falls back to 0.
    if (!in.ReadUInt32(zero) || zero != 0 || !in.ReadUInt32(mode) || mode > kGameFolder) return kDocuments;
    return static_cast<int32_t>(mode);
}

void CSaveFolderSetting::Read() {
    m_mode = kDocuments;
    const std::string name = "InstallInfo\\SaveFolderSetting.ini";
    if (!filesystem::FileExists(name)) return;
    // Only the first 12 bytes count; a shorter file leaves mode 0.
    filesystem::CFile file;
    if (!file.Open(filesystem::MakeFullPath(name))) return;
    std::vector<uint8_t> head(12);
    if (!file.Read(head.data(), 12)) return;
    m_mode = ParseMode(head);
}

bool CVormexPath::Set(const std::string& gameName) {
    filesystem::CFilePath game(GameFolder());
    game.RemoveBackslash();
    game.AddBackslash();
    m_gameFolder = game.GetPath();
    m_rootFolder = m_gameFolder;

    // Cleared first because the game-folder branch returns early and would otherwise keep values
    // from an earlier call.
    m_userFolderMissing = false;
    m_namedByGame = false;
    m_gamesFolder.clear();
    CSaveFolderSetting setting;
    setting.Read();
    if (setting.GetMode() == CSaveFolderSetting::kGameFolder) {
        m_userFolder = m_gameFolder;
        return true;
    }
    filesystem::CFilePath root;
    const bool own =
        setting.GetMode() == CSaveFolderSetting::kAppData ? root.SetAppDataFolder() : root.SetMyDocumentsFolder();
    m_userFolderMissing = !own;
    root.RemoveBackslash();
    root.AddBackslash();
    // With documents in "D:\Docs\" and the name "Abc", the games folder is "D:\Docs\Quillmere\"
    // and the user folder "D:\Docs\Quillmere\Abc\".
    root += "Quillmere\\";
    m_gamesFolder = root.GetPath();
    m_namedByGame = true;
    // An empty game name adds no level of its own (the start refuses it before anything is saved).
    if (!gameName.empty()) root += gameName + "\\";
    m_userFolder = root.GetPath();
    return true;
}

}  // namespace mainsystem
