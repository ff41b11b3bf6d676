// The shell's readers of outside bytes: the event script of a scripted run, the start-up ini and
// Version.txt of the game folder, and the small settings files of the save folder.
#include <filesystem>
#include <fstream>

#include "foundation/shellapi/processwide.h"
#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/input/mousecursor.h"
#include "shell/mainsystem/playback.h"
#include "shell/mainsystem/smallservices.h"
#include "shell/mainsystem/vormexpath.h"
#include "shell/mainwindow/debugpluginlist.h"
#include "shell/mainwindow/screenshot.h"
#include "shell/mainwindow/windowsetting.h"
#include "shell/startup/inifile.h"
#include "tests/hostile/hostile.h"

namespace hostile {
namespace {

void WriteFile(const std::string& path, const Bytes& file) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The file's bytes, then zeros up to 300 MB that take no disk: a settings file of a few bytes grown
// past the bound of one allocation.
constexpr uint64_t kSparseSize = 300u << 20;
void WriteSparse(const std::string& path, const Bytes& head) {
    WriteFile(path, head);
    std::filesystem::resize_file(path, kSparseSize);
}

void KeepNoticesOffTheOutput() {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    notices.clear();
}

// The scratch folder as the game folder and as the save folder.
void UseScratch(const std::string& scratch) {
    KeepNoticesOffTheOutput();
    std::string folder;
    platform::files::ToEnginePath(scratch, folder);
    mainsystem::SetGameFolder(folder);
    savedata::SetSaveFolder(folder + "\\");
}

// ---- event script

// Three million one-word lines (15 MB): an event took tens of times its line (814 MB).
Bytes LongEventScript() {
    const std::string line = "wait\n";
    Bytes out;
    out.reserve(line.size() * 3000000);
    for (int i = 0; i < 3000000; ++i) out.insert(out.end(), line.begin(), line.end());
    return out;
}

Outcome QueueEvents(const Bytes& file, const std::string& scratch) {
    const std::string path = scratch + "/long.events";
    WriteFile(path, file);
    mainsystem::SPlaybackOptions options;
    options.events = path;
    mainsystem::CPlayback playback("tamsel", options);
    return playback.Prepare() ? Outcome::kLoaded : Outcome::kRefused;
}

// ---- start-up ini

// Twenty million two-byte names in one LoadDLL list (40 MB): a name each, 32 bytes and more.
Bytes IniOfTwentyMillionDllNames() {
    const std::string head = "LoadDLL = {", tail = "}\n";
    Bytes out(head.begin(), head.end());
    out.reserve(head.size() + 40'000'000 + tail.size());
    for (int i = 0; i < 20'000'000; ++i) out.push_back('a'), out.push_back(',');
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

Outcome LoadIni(const Bytes& file, const std::string& scratch) {
    UseScratch(scratch);
    WriteFile(scratch + "/TamselStart.ini", file);
    startup::CIniFile ini;
    return ini.Load("TamselStart.ini") ? Outcome::kLoaded : Outcome::kRefused;
}

// Blanks all the way (an empty ini as far as its tokens go), 300 MB of them.
Outcome LoadSparseIni(const Bytes& file, const std::string& scratch) {
    UseScratch(scratch);
    WriteSparse(scratch + "/TamselStart.ini", file);
    startup::CIniFile ini;
    return ini.Load("TamselStart.ini") ? Outcome::kLoaded : Outcome::kRefused;
}

// ---- Version.txt: refused when the formatted version stands in for the file

Outcome MakeVersion(const Bytes& file, const std::string& scratch) {
    UseScratch(scratch);
    WriteSparse(scratch + "/Version.txt", file);
    return mainsystem::MakeVersionString(123) == "1.23" ? Outcome::kRefused : Outcome::kLoaded;
}

// InstallInfo\SaveFolderSetting.ini: only its first twelve bytes are read.
Outcome ReadSaveFolderSetting(const Bytes& file, const std::string& scratch) {
    UseScratch(scratch);
    std::filesystem::create_directories(scratch + "/InstallInfo");
    WriteSparse(scratch + "/InstallInfo/SaveFolderSetting.ini", file);
    mainsystem::CSaveFolderSetting setting;
    setting.Read();
    return setting.GetMode() == mainsystem::CSaveFolderSetting::kGameFolder ? Outcome::kLoaded : Outcome::kRefused;
}

// ---- the save folder's settings files, each a whole good image followed by 300 MB of zeros

Bytes Head(const char* magic, std::initializer_list<uint32_t> words) {
    Bytes out(magic, magic + 4);
    for (uint32_t w : words) Put32(out, w);
    return out;
}

template <typename Load>
std::function<Outcome(const Bytes&, const std::string&)> InSaveFolder(const char* name, Load load) {
    return [name, load](const Bytes& file, const std::string& scratch) {
        UseScratch(scratch);
        WriteSparse(scratch + "/" + name, file);
        return load() ? Outcome::kLoaded : Outcome::kRefused;
    };
}

bool LoadWindowSetting() {
    mainwindow::CWindowSetting setting;
    // Load answers true after a notice too: a refused file leaves the defaults.
    return setting.Load() && setting.width == 640;
}

bool LoadMouseCursorSetting() {
    suvo::CMouseCursor cursor(savedata::CreateSaveData());
    return cursor.Load();
}

bool LoadShowDPSetting() {
    mainwindow::CShowDPSetting setting;
    return setting.Load();
}

bool LoadScreenshotFolder() {
    mainwindow::CScreenshotFolderPath path;
    return path.Load();
}

bool LoadScreenshotType() { return mainwindow::screenshot::LoadSaveType() == mainwindow::screenshot::kTypeJPEG; }

Bytes WindowSettingImage() {
    mainwindow::CWindowSetting setting;
    setting.width = 640;
    return setting.Serialize();
}

Bytes ShowDPImage() {
    Bytes out;
    PutText(out, "SDP");
    Put32(out, 1);
    Put32(out, 2);
    Put32(out, 0);
    Put32(out, 1);
    return out;
}

// A count of 2^31 − 1 over sixteen thousand indices: read while bytes remain, never reserved.
Bytes ShowDPHugeCount() {
    Bytes out;
    PutText(out, "SDP");
    Put32(out, 1);
    Put32(out, 0x7FFFFFFFu);
    for (uint32_t i = 0; i < 16000; ++i) Put32(out, i);
    return out;
}

Outcome LoadShowDPWhole(const Bytes& file, const std::string& scratch) {
    UseScratch(scratch);
    WriteFile(scratch + "/" + mainwindow::CShowDPSetting::kFileName, file);
    return LoadShowDPSetting() ? Outcome::kLoaded : Outcome::kRefused;
}

Bytes ScreenshotFolderImage() { return mainwindow::CScreenshotFolderPath::Serialize("shots"); }

HOSTILE_ROWS(Row{"eventscript/three-million-lines", LongEventScript, QueueEvents, Row::Expect::kLoaded},
             Row{"ini/twenty-million-dll-names", IniOfTwentyMillionDllNames, LoadIni, Row::Expect::kRefused},
             Row{"ini/three-hundred-megabytes-of-blanks", [] { return Bytes{'\n'}; }, LoadSparseIni,
                 Row::Expect::kRefused},
             Row{"version-txt/three-hundred-megabytes",
                 [] {
                     return Bytes{'2', '.', '1'};
                 },
                 MakeVersion, Row::Expect::kRefused},
             Row{"save-folder-setting/three-hundred-megabytes",
                 [] {
                     return Head("SFSF", {0, 2});
                 },
                 ReadSaveFolderSetting, Row::Expect::kLoaded},
             Row{"window-setting/three-hundred-megabytes", WindowSettingImage,
                 InSaveFolder(mainwindow::CWindowSetting::kFileName, LoadWindowSetting), Row::Expect::kRefused},
             Row{"mouse-cursor-setting/three-hundred-megabytes",
                 [] {
                     return Head("TMC", {0, 1});
                 },
                 InSaveFolder(suvo::CMouseCursor::kFileName, LoadMouseCursorSetting), Row::Expect::kRefused},
             Row{"show-dp-setting/three-hundred-megabytes", ShowDPImage,
                 InSaveFolder(mainwindow::CShowDPSetting::kFileName, LoadShowDPSetting), Row::Expect::kRefused},
             Row{"show-dp-setting/count-beyond-its-indices", ShowDPHugeCount, LoadShowDPWhole, Row::Expect::kRefused},
             Row{"screenshot-folder/three-hundred-megabytes", ScreenshotFolderImage,
                 InSaveFolder(mainwindow::CScreenshotFolderPath::kFileName, LoadScreenshotFolder),
                 Row::Expect::kRefused},
             Row{"screenshot-type/three-hundred-megabytes",
                 [] {
                     return Head("SST", {0, 1});
                 },
                 InSaveFolder(mainwindow::screenshot::kSaveTypeFileName, LoadScreenshotType), Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
