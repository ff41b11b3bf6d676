// The player's window settings and their file WindowSetting.sav in the save folder: "TWS" and a
// NUL, an int32 version, then the fields, little-endian (docs/formats.md). Versions 0 to 8 are
// read; version 8 is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "libraries/savedata/savedata.h"

namespace mainwindow {

class CWindowSetting {
public:
    static constexpr uint32_t kVersion = 8;
    static constexpr const char* kFileName = "WindowSetting.sav";

    // Reads and writes through a save-data service of its own.
    CWindowSetting();

    // Missing file: the defaults stay, true. A file it does not take answers false with every
    // field as it was; the player is told once and the file is kept aside by the next save or
    // delete (savedata::RefuseFile).
    bool Load();
    // Writes version 8; a failure shows the save-failure notice, which says where the next start
    // opens: at the place of a file that still stands and loads, else at the default place.
    bool Save();
    bool Delete();

    // The parser and writer of the file's bytes (Load and Save use them; so do tests and fuzzers).
    // A file Parse refuses leaves every field as it was.
    bool Parse(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Serialize() const;

    // As if no placement was saved: the window takes its default one.
    void ForgetPlacement() {
        x = y = -1;
        width = height = 0;
    }

    // The scale a window may use: at most 1.0, at least 0.1; NaN gives 1.0.
    static float ClampScale(float scale);

    bool keepDisplayMode = true;
    int32_t filterMode = 1;
    bool minimizeOnDeactivate = true;
    bool confirmReturnToTitle = true;
    bool confirmQuit = true;
    bool savedFullScreen = false;
    int32_t x = -1;
    int32_t y = -1;
    int32_t width = 0;
    int32_t height = 0;
    float scale = 1.0f;
    bool resizable = true;

private:
    bool ParseFields(const std::vector<uint8_t>& bytes);
    // A WindowSetting.sav stands that the next start would load.
    bool StandingFileLoads() const;

    common::CInterfacePtr<ISaveData> m_saveData;
};

}  // namespace mainwindow
