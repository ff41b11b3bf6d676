// The path roots: the game folder, and the user-data root in which the save, screenshot and
// snapshot folders are made. Where the user root lies is chosen by the optional binary setting
// "InstallInfo\SaveFolderSetting.ini" of the game folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shellapi/services.h"

namespace mainsystem {

// "SFSF", int32 0, uint32 mode 0..2; anything else (or a missing or short file) is mode 0.
class CSaveFolderSetting {
public:
    enum EMode : int32_t { kDocuments = 0, kAppData = 1, kGameFolder = 2 };

    virtual ~CSaveFolderSetting() = default;
    // Reads the setting of the game folder; the mode stays 0 when it cannot be read or is bad.
    void Read();
    int32_t GetMode() const { return m_mode; }
    // The mode that these bytes of the file select.
    static int32_t ParseMode(const std::vector<uint8_t>& bytes);

private:
    int32_t m_mode = kDocuments;
};

class CVormexPath final : public IVormexPath {
public:
    // Computes the roots from the working folder and the game name; always true.
    bool Set(const std::string& gameName);
    // The headless runner's save-folder option names the user root directly.
    void SetUserFolder(std::string folder) {
        m_userFolder = std::move(folder);
        m_namedByGame = false;
        m_userFolderMissing = false;
    }
    // Whether the game's name is a folder of its own below the user-data root (it is not when the
    // game folder itself is the root), and the folder that holds it.
    bool IsNamedByGame() const { return m_namedByGame; }
    const std::string& GetGamesFolder() const { return m_gamesFolder; }
    // The player's own folder could not be had or made, so the user root lies in the game
    // folder: saves there are not found by a start that has its own folder again.
    bool IsUserFolderMissing() const { return m_userFolderMissing; }

    const char* GetGameFolder() override { return m_gameFolder.c_str(); }
    const char* GetRootFolder() override { return m_rootFolder.c_str(); }
    const char* GetUserFolder() override { return m_userFolder.c_str(); }

private:
    std::string m_gameFolder;
    std::string m_rootFolder;
    std::string m_userFolder;
    std::string m_gamesFolder;
    bool m_namedByGame = false;
    bool m_userFolderMissing = false;
};

}  // namespace mainsystem
