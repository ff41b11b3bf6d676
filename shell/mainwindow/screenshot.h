// Screenshots and snapshots: the two small files that remember the player's screenshot folder and
// type, the BMP and JPEG writers of captured frames, and the names the dialogs propose. The
// commands themselves are members of the main window (screenshot.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/graph/surface.h"
#include "platform/clock.h"

namespace mainwindow {

// ScreenshotFolderPath.sav: "SSF" and a NUL, int32 version 0, the folder (no trailing backslash)
// NUL-ended. Lives for one screenshot command.
class CScreenshotFolderPath {
public:
    static constexpr const char* kFileName = "ScreenshotFolderPath.sav";

    virtual ~CScreenshotFolderPath() = default;

    // False for anything but a whole file of version 0 holding its string.
    static bool Parse(const std::vector<uint8_t>& bytes, std::string& folder);
    static std::vector<uint8_t> Serialize(const std::string& folder);
    // From the save folder; false (folder unchanged) when there is none, or no readable file. A
    // file that does not read is told once and kept aside by the next save (savedata::RefuseFile).
    bool Load();
    // To the save folder; the failure is told to the player.
    bool Save() const;

    std::string folder;
};

namespace screenshot {

inline constexpr const char* kSaveTypeFileName = "ScreenshotSaveType.sav";
inline constexpr int32_t kTypeBMP = 0;
inline constexpr int32_t kTypeJPEG = 1;

// ScreenshotSaveType.sav: "SST" and a NUL, int32 version 0, int32 type 0 (BMP) or 1 (JPEG). False
// for any other file.
bool ParseSaveType(const std::vector<uint8_t>& bytes, int32_t& type);
std::vector<uint8_t> SerializeSaveType(int32_t type);
// The remembered type, BMP when the file is missing or unreadable (told once and kept aside by
// the next save, as the folder's file).
int32_t LoadSaveType();
bool SaveSaveType(int32_t type);

// The surface as a 24-bit bottom-up BMP file / a JPEG file at the path (created or replaced).
bool WriteBMP(const std::string& path, ISurface* surface);
bool WriteJPEG(const std::string& path, ISurface* surface);

// "<folder>\<game>_YYYYMMDD_hhmmss.<ext>", without the game's name where that would make no single
// file name; the name alone when the whole does not fit the dialog's 260-byte name box, "" when
// not even that fits.
std::string ProposedScreenshotName(const std::string& folder, const std::string& gameName,
                                   const platform::SLocalDateTime& now, const std::string& extension);
// "Snapshot_YYYY年MM月DD日hh時mm分.qsv" (cp932).
std::string ProposedSnapshotName(const platform::SLocalDateTime& now);

}  // namespace screenshot

}  // namespace mainwindow
