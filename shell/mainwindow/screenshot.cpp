/*
 * Saves the game view as a BMP or JPEG file, keeps the last used folder and type in two small
 * setting files, and lets the user name debug snapshots. ScreenshotCommand loads those settings,
 * proposes a dated name, runs the save dialog and passes the answer to SaveViewImage, which
 * captures the frame and hands it to an encoder. Where no dialog can be shown,
 * SaveScreenshotWithoutDialog writes to the proposed path or a numbered variant of it. Settings
 * are written only after a picture was saved. The snapshot commands write no file themselves: they
 * push the chosen name as a system message.
 */
#include "shell/mainwindow/screenshot.h"

#include <cstring>
#include <string>

#include "cg/encodecg/encodecg.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/sjis.h"
#include "foundation/common/trace.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/systemmessages.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/filedialogs.h"
#include "libraries/savedata/savedata.h"
#include "platform/files.h"
#include "shell/mainwindow/mainwindow.h"

namespace mainwindow {
namespace {

// Both setting files start with a four-byte tag, its last byte zero, and then a version;
// ReadHeader accepts only an exact match of both.
constexpr char kFolderMagic[4] = {'S', 'S', 'F', '\0'};
constexpr char kTypeMagic[4] = {'S', 'S', 'T', '\0'};
constexpr int32_t kVersion = 0;

// Consumes the tag and the version, so the caller's next read is at the payload. A short file, a
// foreign tag or another version gives false.
bool ReadHeader(fileimage::CFileImageAnalyser& in, const char (&magic)[4]) {
    char read[4];
    int32_t version = -1;
    return in.ReadBytes(read, 4) && std::memcmp(read, magic, 4) == 0 && in.ReadInt32(version) && version == kVersion;
}

// A settings file the reader does not take is told once and kept aside by the save that follows
// the screenshot.
bool ReadSettingFile(const char* name, std::vector<uint8_t>& bytes) {
    // No save folder or no file yet is an ordinary state: false, without refusing anything.
    if (!savedata::IsSaveFolderSet() || !savedata::SaveFileExists(name)) return false;
    if (savedata::ReadSaveFile(name, bytes, savedata::kMaxSettingFileBytes)) return true;
    savedata::RefuseFile(name, "unreadable, or larger than a settings file");
    return false;
}

bool WriteSettingFile(const char* name, const std::vector<uint8_t>& bytes) {
    // Larger than the load reads: it could never come back.
    if (bytes.size() > savedata::kMaxSettingFileBytes) {
        common::TraceOutputLine(
            common::FormatString("%s: %zu bytes are more than a settings file holds: not written", name, bytes.size()));
        return false;
    }
    if (savedata::WriteSaveFile(name, bytes)) return true;
    return usernotice::Error(common::Cp932("セーブファイル【 ") + name + common::Cp932(" 】\nの保存に失敗しました"));
}

// The bytes an encoder made, to a new file at the path.
bool WriteEncoded(const std::string& path, IEncodeCG* encoder, ISurface* surface) {
    const common::CInterfacePtr<IEncodeCG> owned(encoder);
    // The encoder is already owned here, so leaving early for a null surface does not leak it.
    if (owned.IsNull() || !surface) return false;
    const common::CInterfacePtr<IMemory> bytes(owned->Encode(surface, 0));
    // A negative size has to be caught before the cast below: -1 would become 4294967295 bytes.
    if (bytes.IsNull() || bytes->GetSize() < 0) return false;
    return filesystem::WriteWholeFileSafely(path, bytes->GetData(), static_cast<uint32_t>(bytes->GetSize()));
}

}  // namespace

// ---- the remembered folder and type -----------------------------------------------------------------

bool CScreenshotFolderPath::Parse(const std::vector<uint8_t>& bytes, std::string& folder) {
    fileimage::CFileImageAnalyser in(bytes);
    // Read into a local first, so folder keeps its value when the bytes are refused.
    std::string read;
    if (!ReadHeader(in, kFolderMagic) || !in.ReadString(read)) return false;
    folder = std::move(read);
    return true;
}

// The order is what Parse reads back: tag, version, string. The two must change together.
std::vector<uint8_t> CScreenshotFolderPath::Serialize(const std::string& folder) {
    fileimage::CFileImageMaker out;
    out.WriteBytes(kFolderMagic, 4);
    out.WriteInt32(kVersion);
    out.WriteString(folder);
    return out.TakeData();
}

bool CScreenshotFolderPath::Load() {
    std::vector<uint8_t> bytes;
    if (!ReadSettingFile(kFileName, bytes)) return false;
    if (Parse(bytes, folder)) return true;
    savedata::RefuseFile(kFileName, "another tag or version, or cut short");
    return false;
}

bool CScreenshotFolderPath::Save() const { return WriteSettingFile(kFileName, Serialize(folder)); }

namespace screenshot {

bool ParseSaveType(const std::vector<uint8_t>& bytes, int32_t& type) {
    fileimage::CFileImageAnalyser in(bytes);
    int32_t read = -1;
    // type is assigned only once the value is known to be BMP or JPEG; LoadSaveType relies on that
    // to keep its default.
    if (!ReadHeader(in, kTypeMagic) || !in.ReadInt32(read) || (read != kTypeBMP && read != kTypeJPEG)) return false;
    type = read;
    return true;
}

std::vector<uint8_t> SerializeSaveType(int32_t type) {
    fileimage::CFileImageMaker out;
    out.WriteBytes(kTypeMagic, 4);
    out.WriteInt32(kVersion);
    out.WriteInt32(type);
    return out.TakeData();
}

int32_t LoadSaveType() {
    std::vector<uint8_t> bytes;
    // BMP stands for each case in which the file gives no type: missing, unreadable or refused.
    int32_t type = kTypeBMP;
    if (ReadSettingFile(kSaveTypeFileName, bytes) && !ParseSaveType(bytes, type))
        savedata::RefuseFile(kSaveTypeFileName, "another tag, version or type, or cut short");
    return type;
}

bool SaveSaveType(int32_t type) {
    // ParseSaveType would refuse any other value at the next load, so it is not written.
    if (type != kTypeBMP && type != kTypeJPEG) {
        common::TraceOutputLine(
            common::FormatString("%s: type %d is neither BMP nor JPEG: not written", kSaveTypeFileName, type));
        return false;
    }
    return WriteSettingFile(kSaveTypeFileName, SerializeSaveType(type));
}

// ---- writers ----------------------------------------------------------------------------------------

bool WriteBMP(const std::string& path, ISurface* surface) {
    return WriteEncoded(path, encodecg::CreateEncodeBMP(), surface);
}

bool WriteJPEG(const std::string& path, ISurface* surface) {
    return WriteEncoded(path, encodecg::CreateEncoder(encodecg::kEncodeJPEGGuid), surface);
}

// ---- proposed names ---------------------------------------------------------------------------------

std::string ProposedScreenshotName(const std::string& folder, const std::string& gameName,
                                   const platform::SLocalDateTime& now, const std::string& extension) {
    // For 5 March 2024, 14:07:09 and jpg the stamp is _20240305_140709.jpg; a game named Sample
    // gives Sample_20240305_140709.jpg.
    const std::string stamp = common::FormatString("_%4d%02d%02d_%02d%02d%02d", now.year, now.month, now.day, now.hour,
                                                   now.minute, now.second) +
                              "." + extension;
    // The title comes from the game folder: where it would not leave one file name in the folder
    // (a separator, "..", too long spelled here), the name goes without it.
    const std::string name = (filesystem::WhyNoFolderName(gameName + stamp).empty() ? gameName : "") + stamp;
    const std::string whole = common::AddBackslash(folder) + name;
    // Strictly less leaves room for a terminating zero in a buffer of that size. If the full path
    // does not fit, the name alone is proposed, and if even that does not fit, an empty string.
    if (whole.size() < win32only::kImageFileNameBufferSize) return whole;
    return name.size() < win32only::kImageFileNameBufferSize ? name : std::string();
}

std::string ProposedSnapshotName(const platform::SLocalDateTime& now) {
    // Goes only down to the minute, so two proposals within one minute are the same name.
    return common::FormatString(common::Cp932("Snapshot_%04d年%02d月%02d日%02d時%02d分.qsv"), now.year, now.month,
                                now.day, now.hour, now.minute);
}

}  // namespace screenshot

// ---- the window's commands --------------------------------------------------------------------------

bool CMainWindow::SaveScreenshot(const char* path, int32_t x, int32_t y, int32_t width, int32_t height) {
    return path && SaveViewImage(path, screenshot::kTypeBMP, x, y, width, height);
}

bool CMainWindow::SaveViewImage(const std::string& path, int32_t type, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
    // Checked before the capture, so an unknown type costs no frame and is not taken for JPEG by
    // the choice below.
    if (type != screenshot::kTypeBMP && type != screenshot::kTypeJPEG) return false;
    const common::CInterfacePtr<ISurface> frame(m_view.CaptureFrame(x, y, width, height));
    if (frame.IsNull()) return false;
    return type == screenshot::kTypeBMP ? screenshot::WriteBMP(path, frame.Get())
                                        : screenshot::WriteJPEG(path, frame.Get());
}

void CMainWindow::ScreenshotCommand() {
    auto* paths = m_mainSystem ? static_cast<IVormexPath*>(m_mainSystem->QueryInterface(&iid::IVormexPath)) : nullptr;
    auto* ini = m_mainSystem ? static_cast<IVormidIni*>(m_mainSystem->QueryInterface(&iid::IVormidIni)) : nullptr;
    const char* userFolder = paths ? paths->GetUserFolder() : nullptr;
    std::string folder = std::string(userFolder ? userFolder : "") + "Screenshot\\";
    CScreenshotFolderPath remembered;
    // The remembered folder is used only while it still exists; otherwise the default Screenshot
    // folder under the user folder stays.
    if (remembered.Load() && platform::files::IsFolder(remembered.folder)) folder = remembered.folder;
    const int32_t type = screenshot::LoadSaveType();
    const std::string extension = type == screenshot::kTypeJPEG ? "jpg" : "bmp";

    win32only::CSaveFileNameDlg dialog;
    dialog.AddFilter(common::Cp932("ﾋﾞｯﾄﾏｯﾌﾟﾌｧｲﾙ (*.bmp)"), "*.bmp");
    dialog.AddFilter(common::Cp932("jpegﾌｧｲﾙ (*.jpg)"), "*.jpg");
    // Filter indexes count from 1 in the order of the AddFilter calls: 1 is bmp and 2 is jpg, here
    // and when the answer is read below. Reordering the filters alone would swap the types.
    dialog.SetFilterIndex(type == screenshot::kTypeJPEG ? 2 : 1);
    dialog.SetDefaultExtension(extension);
    dialog.SetOwner(m_window.GetHandle());
    platform::SLocalDateTime now;
    platform::GetLocalDateTime(now);
    const char* gameName = ini ? ini->GetGameName() : nullptr;
    const std::string proposed = screenshot::ProposedScreenshotName(folder, gameName ? gameName : "", now, extension);
    dialog.SetFileName(proposed);
    dialog.SetInitialFolder(folder);
    if (!dialog.Run()) {
        // No dialog on this desktop (neither zenity nor kdialog): nothing happened and nobody was
        // told. The picture goes where the dialog would have proposed.
        if (!dialog.WhyNoDialog().empty()) SaveScreenshotWithoutDialog(proposed, type, dialog.WhyNoDialog());
        return;
    }
    const int filter = dialog.GetFilterIndex();
    if (filter != 1 && filter != 2) return;
    // The chosen filter decides the format, not the extension in the returned name.
    const int32_t chosenType = filter == 2 ? screenshot::kTypeJPEG : screenshot::kTypeBMP;
    const std::string path = dialog.GetFileName();
    // The frame is captured only now, after the dialog has returned.
    if (!SaveViewImage(path, chosenType, 0, 0, m_viewSize.width, m_viewSize.height)) {
        usernotice::Error(common::Cp932("スクリーンショットの保存に失敗しました"));
        return;
    }
    usernotice::ShowMessage(
        common::FormatString(common::Cp932("スクリーンショットを保存しました\n【 %s 】"), filesystem::ShownPath(path)));
    // Reached only after a successful save, so a cancelled or failed one leaves both settings as
    // they were.
    screenshot::SaveSaveType(chosenType);
    remembered.folder = common::GetDirectory(path);
    remembered.Save();
}

void CMainWindow::SaveScreenshotWithoutDialog(const std::string& proposed, int32_t type, const std::string& why) {
    // Two in one second take the next free name: the dialog would have asked before replacing.
    std::string path = proposed;
    // extension keeps its dot, since it is whatever RemoveExtension cut off the end. A taken
    // shot.bmp is followed by shot_2.bmp, then shot_3.bmp, up to shot_99.bmp.
    const std::string stem = common::RemoveExtension(proposed), extension = proposed.substr(stem.size());
    for (int n = 2; n < 100 && platform::files::Exists(path); ++n) path = stem + "_" + std::to_string(n) + extension;
    const std::string folder = common::GetDirectory(path);
    // Evaluated left to right, so the folder is made before the picture is written into it. The
    // second existence check covers the loop running out with _99 taken too: that ends in the
    // error notice instead of replacing a file.
    if (folder.empty() || platform::files::Exists(path) || !filesystem::CreateFolderTree(folder) ||
        !SaveViewImage(path, type, 0, 0, m_viewSize.width, m_viewSize.height)) {
        usernotice::Error(common::Cp932("スクリーンショットの保存に失敗しました"));
        return;
    }
    std::string told =
        common::FormatString(common::Cp932("スクリーンショットを保存しました\n【 %s 】"), filesystem::ShownPath(path));
    // Why once a run: every later screenshot goes the same way.
    if (!m_toldNoDialog) {
        // Set only after a successful save, so a failed first try does not use up the explanation.
        m_toldNoDialog = true;
        common::TraceOutputLine("screenshot: no file dialog (" + why + "); saved in the screenshot folder");
        told = common::Cp932("保存先を選ぶダイアログを表示できないため（") + why +
               common::Cp932("）、スクリーンショットはスクリーンショットのフォルダに保存します。\n\n") + told;
    }
    usernotice::ShowMessage(told);
    // Only the folder is stored: the type was loaded by ScreenshotCommand, not chosen by the user.
    CScreenshotFolderPath remembered;
    remembered.folder = folder;
    remembered.Save();
}

namespace {

// The debug snapshots' folder: the save folder's Snapshot.
std::string SnapshotFolder(IMainSystem* system) {
    auto* paths = system ? static_cast<IVormexPath*>(system->QueryInterface(&iid::IVormexPath)) : nullptr;
    auto* ini = system ? static_cast<IVormidIni*>(system->QueryInterface(&iid::IVormidIni)) : nullptr;
    const char* user = paths ? paths->GetUserFolder() : nullptr;
    const char* save = ini ? ini->GetSaveFolder() : nullptr;
    return std::string(user ? user : "") + (save ? save : "") + "\\Snapshot";
}

// The chosen file's name goes to the script after the kind.
void HandToScript(int32_t kind, const std::string& path) {
    // The kind goes first and the text second; the two pushes belong together. Only the file name
    // is sent, and the folder picked in the dialog is dropped.
    systemmessages::Push(kind);
    systemmessages::PushText(common::GetFileName(path));
}

}  // namespace

void CMainWindow::SnapshotSaveCommand() {
    win32only::CSaveFileDlg dialog;
    dialog.AddFilter(common::Cp932("セーブファイル (*.qsv)"), "*.qsv");
    dialog.SetOwner(m_window.GetHandle());
    dialog.SetInitialFolder(SnapshotFolder(m_mainSystem));
    platform::SLocalDateTime now;
    platform::GetLocalDateTime(now);
    dialog.SetFileName(screenshot::ProposedSnapshotName(now));
    // A cancelled dialog pushes nothing; an accepted one leaves the saving to whoever takes the
    // message.
    if (dialog.Run()) HandToScript(systemmessages::kSnapshotSave, dialog.GetFileName());
}

void CMainWindow::SnapshotLoadCommand() {
    win32only::COpenFileDlg dialog;
    dialog.AddFilter(common::Cp932("セーブファイル (*.qsv)"), "*.qsv");
    dialog.SetOwner(m_window.GetHandle());
    dialog.SetInitialFolder(SnapshotFolder(m_mainSystem));
    if (dialog.Run()) HandToScript(systemmessages::kSnapshotLoad, dialog.GetFileName());
}

}  // namespace mainwindow
