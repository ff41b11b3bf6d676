#include "shell/mainwindow/windowsetting.h"

#include <cmath>
#include <cstring>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"

namespace mainwindow {
namespace {

constexpr char kMagic[4] = {'T', 'W', 'S', '\0'};
constexpr float kMinScale = 0.1f;  // 0x3DCCCCCD

}  // namespace

CWindowSetting::CWindowSetting() : m_saveData(savedata::CreateSaveData()) {}

float CWindowSetting::ClampScale(float s) {
    if (std::isnan(s)) return 1.0f;
    s = std::min(s, 1.0f);
    return std::max(s, kMinScale);
}

bool CWindowSetting::Parse(const std::vector<uint8_t>& bytes) {
    // A file that does not read changes no setting.
    const CWindowSetting before = *this;
    if (ParseFields(bytes)) return true;
    *this = before;
    return false;
}

bool CWindowSetting::ParseFields(const std::vector<uint8_t>& bytes) {
    fileimage::CFileImageAnalyser in(bytes);
    char magic[4];
    uint32_t version = 0;
    if (bytes.empty() || !in.ReadBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !in.ReadUInt32(version) ||
        version > kVersion)
        return false;
    int32_t v = 0;
    if (!in.ReadInt32(v)) return false;
    keepDisplayMode = v != 0;
    if (!in.ReadInt32(filterMode)) return false;
    // Fields older versions kept and this one no longer reads.
    if (version >= 1 && version <= 6 && !in.Skip(4)) return false;
    if (version >= 2 && version <= 7 && !in.Skip(4)) return false;
    minimizeOnDeactivate = true;
    if (version >= 3) {
        if (!in.ReadInt32(v)) return false;
        minimizeOnDeactivate = v != 0;
    }
    confirmReturnToTitle = confirmQuit = true;
    if (version >= 4 && (!in.ReadBool(confirmReturnToTitle) || !in.ReadBool(confirmQuit))) return false;
    if (!in.ReadInt32(v)) return false;
    savedFullScreen = v != 0;
    if (in.GetRemaining() < 16) return false;
    x = in.ReadInt32Unchecked();
    y = in.ReadInt32Unchecked();
    width = in.ReadInt32Unchecked();
    height = in.ReadInt32Unchecked();
    scale = 1.0f;
    if (version >= 5) {
        float s = 1.0f;
        if (!in.ReadFloat(s)) return false;
        // A damaged file must not give a view of no size, or one larger than the base.
        scale = ClampScale(s);
    }
    resizable = true;
    if (version >= 6 && !in.ReadBool(resizable)) return false;
    return true;
}

std::vector<uint8_t> CWindowSetting::Serialize() const {
    fileimage::CFileImageMaker out;
    out.WriteBytes(kMagic, 4);
    out.WriteInt32(static_cast<int32_t>(kVersion));
    out.WriteInt32(keepDisplayMode ? 1 : 0);
    out.WriteInt32(filterMode);
    out.WriteInt32(minimizeOnDeactivate ? 1 : 0);
    out.WriteByte(confirmReturnToTitle ? 1 : 0);
    out.WriteByte(confirmQuit ? 1 : 0);
    out.WriteInt32(savedFullScreen ? 1 : 0);
    out.WriteInt32(x);
    out.WriteInt32(y);
    out.WriteInt32(width);
    out.WriteInt32(height);
    out.WriteFloat(scale);
    out.WriteByte(resizable ? 1 : 0);
    return out.TakeData();
}

bool CWindowSetting::Load() {
    if (m_saveData.IsNull() || !m_saveData->Exists(kFileName)) return true;
    // Kept aside by the start's delete of the file, which would otherwise destroy it.
    std::vector<uint8_t> bytes;
    if (!m_saveData->LoadAtMost(kFileName, bytes, savedata::kMaxSettingFileBytes) || !Parse(bytes)) {
        savedata::RefuseFile(kFileName,
                             "empty, unreadable, cut short, a later version, or larger than a settings file");
        return false;
    }
    return true;
}

bool CWindowSetting::Save() {
    if (m_saveData.IsValid() && m_saveData->Save(kFileName, Serialize())) return true;
    // The player should know where the window opens next time. The start removed the file, so a
    // failed save usually leaves none: the default place. But where that delete failed too (a
    // read-only folder) or a restart wrote the file, the one that stands is what the next start
    // reads: nothing of it is lost.
    if (StandingFileLoads())
        return endstore::TellNotWritten(
            kFileName,
            common::Cp932("ウィンドウの位置と設定は保存されませんでした。次回は前回保存された位置と設定で起動します"));
    return endstore::TellNotWritten(
        kFileName, common::Cp932("ウィンドウの位置と設定は失われました。次回は既定の位置と設定で起動します"));
}

bool CWindowSetting::StandingFileLoads() const {
    std::vector<uint8_t> bytes;
    CWindowSetting read;
    return m_saveData.IsValid() && m_saveData->Exists(kFileName) &&
           m_saveData->LoadAtMost(kFileName, bytes, savedata::kMaxSettingFileBytes) && read.Parse(bytes);
}

bool CWindowSetting::Delete() { return m_saveData.IsValid() && m_saveData->Delete(kFileName); }

}  // namespace mainwindow
