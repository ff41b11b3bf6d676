/*
 * Shows a picture named by the scripts, saved data or an EX tree through a sprite bridge, either
 * as a drawable CG with an optional deform or as a detection CG. A setter compares the new name
 * with the kept one, has the bridge load the picture, and only after success records the name and
 * raises m_changed. Drawing and hit testing both hand the bridge a draw state carrying m_area.
 * Save and Load must keep the same field order, and Load goes back through the setters, so a
 * restored sprite passes the same checks as a scripted one.
 */
#include "partsengine/sprites/cgsprite.h"

#include <algorithm>
#include <atomic>

#include "cg/cgmanager/cgmanager.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/processwide.h"
#include "partsengine/sprites/bridge/heldsurfaceservices.h"

namespace partsengine {

namespace {

// Shortens an extent to what the picture has left after its start. With picture 100, at 80 and
// extent 50, 100 < 130 gives 20. A negative start counts as 0 without shortening the extent, and a
// start beyond the picture gives a negative result: at 120 yields -20.
int32_t Cut(int32_t picture, int32_t at, int32_t extent) {
    // In 64 bits: the area comes from scripts and saved data.
    const int64_t start = std::max(0, at);
    const int64_t v = picture < int64_t{extent} + start ? picture - start : extent;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool CGExists(const std::string& name) { return CGExistsForSurface(name); }

// The trace reaches a player only in console mode: the first missing picture of a run goes to the
// console in any mode, so a game that goes on without its pictures is not a riddle.
void TraceMissingCG(const std::string& name) {
    static std::atomic<bool> told{false};
    const std::string text = common::FormatString(common::Cp932("ＣＧファイルが存在しませんでした。【%s】"), name);
    common::TraceOutput(text + "\n\n");
    mainsystem::CountMissingGameFile(name);
    // The console mode test comes first, so a miss in console mode does not use up the one
    // message.
    if (!mainsystem::IsConsoleMode() && !told.exchange(true)) common::SendToConsole(text);
}

std::string NameLine(const std::string& name) { return common::Cp932("ＣＧ名 = \"") + EscapeTextValue(name) + "\""; }

}  // namespace

// The flag decides what a half-set area means. For width 0 and height 50, true gives the whole
// picture, while false keeps the area with its width of 0.
common::CRect VisibleArea(const common::CRect& a, int32_t width, int32_t height, bool wholeWhenEitherUnset) {
    const bool whole =
        wholeWhenEitherUnset ? (a.size.width <= 0 || a.size.height <= 0) : (a.size.width < 1 && a.size.height < 1);
    if (whole) return common::CRect(0, 0, width, height);
    return common::CRect(std::max(0, a.position.x), std::max(0, a.position.y), Cut(width, a.position.x, a.size.width),
                         Cut(height, a.position.y, a.size.height));
}

// Overwrites the caller's display area with the sprite's own; without an engine sprite the state
// is left as it was.
void CPictureSprite::ApplyDrawState(CDrawState& state) {
    if (!m_bridge.EngineSprite()) return;
    state.displayArea = m_area;
    m_bridge.ApplyDrawState(state);
}

// The state is pushed into the bridge first, so the test uses the geometry of this state and not
// that of the last drawn frame. The copy is needed because ApplyDrawState writes the display area.
bool CPictureSprite::HitTestPicture(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CDrawState copy = state;
    ApplyDrawState(copy);
    return m_bridge.HitTest(x, y, pixelTest);
}

// ---- CG sprite -------------------------------------------------------------------------------

bool CCGSprite::Unchanged(const std::string& name) {
    // An equal name is enough for an ordinary CG, but a save picture can be rewritten under the
    // same name, so its file stamp must match too. When no stamp can be had, the picture counts as
    // changed and is loaded again.
    if (name != m_name) return false;
    if (!cgmanager::IsSaveName(name)) return true;
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    filesystem::SFileStamp now;
    return manager && manager->GetSaveFileStamp(name, now) && now == m_saveStamp;
}

void CCGSprite::TakeSaveStamp(const std::string& name) {
    // Reset first, so a name that is no save picture does not keep the stamp of an earlier one.
    m_saveStamp = {};
    cgmanager::CCGManager* manager = cgmanager::GetCGManager();
    if (manager && cgmanager::IsSaveName(name)) manager->GetSaveFileStamp(name, m_saveStamp);
}

bool CCGSprite::SetCG(const std::string& name, int32_t deform) {
    if (deform == m_deform && Unchanged(name)) return true;
    if (!name.empty() && !CGExists(name)) {
        TraceMissingCG(name);
        return false;
    }
    // Taken before the read: a write while it reads is seen the next time.
    TakeSaveStamp(name);
    if (!name.empty()) {
        // A failed load returns before the name, deform and m_changed are touched, matching the
        // bridge, which still shows the former picture.
        if (!m_bridge.LoadCGDeformed(name, deform, 0, 0)) return false;
    } else {
        m_bridge.Clear();
    }
    m_name = name;
    m_deform = static_cast<uint8_t>(deform);
    m_changed = true;
    return true;
}

bool CCGSprite::SetCGAsync(const std::string& name) {
    // This path loads without a deform, so a picture now shown mirrored is loaded again even under
    // the same name.
    if (m_deform == 0 && Unchanged(name)) return true;
    if (!name.empty() && !CGExists(name)) {
        TraceMissingCG(name);
        return false;
    }
    TakeSaveStamp(name);
    if (!name.empty()) {
        if (!m_bridge.LoadCGAsync(name)) return false;
    } else {
        m_bridge.Clear();
    }
    m_name = name;
    m_deform = 0;
    m_changed = true;
    return true;
}

void CCGSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    // One negative value rejects the whole area and keeps the old one; zeros are accepted.
    if (x < 0 || y < 0 || w < 0 || h < 0) return;
    m_area = common::CRect(x, y, w, h);
    m_changed = true;
}

bool CCGSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_name);
    out.WriteByte(m_deform);
    WriteArea(out, m_area);
    return true;
}

bool CCGSprite::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    // Set ahead of SetCG, because an engine sprite made during the load takes over the suspension.
    ApplyLoadTextureSuspend(*this, textureSuspend);
    std::string name;
    if (!in.ReadString(name)) return false;
    int32_t deform = 0;
    if (dataVersion < kPartsDataByteFieldsVersion) {
        if (!in.ReadInt32(deform)) return false;
        // Older data holds the deform as 32 bits; only the low byte counts, so 258 is read as 2.
        deform &= 0xFF;
    } else {
        uint8_t b = 0;
        if (!in.ReadByte(b)) return false;
        deform = b;
    }
    common::CRect area;
    if (!ReadArea(in, area)) return false;
    // By now every field has been read, so truncated data leaves the shown picture alone. A
    // picture that cannot be loaded fails the whole Load, and the area is then not applied.
    if (!SetCG(name, deform)) return false;
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    m_changed = true;
    return true;
}

bool CCGSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(NameLine(m_name));
    w.WriteLine(common::Cp932("変形 = ") + std::to_string(m_deform));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CCGSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    const std::string name = reader.GetString(common::Cp932("ＣＧ名"), std::string());
    const int32_t deform = reader.GetInt(common::Cp932("変形"), 0);
    // Unlike in Load, the result is ignored: with a missing picture the area is still taken and
    // the call succeeds. An absent name key gives the empty name, which clears the picture.
    SetCG(name, deform);
    common::CRect area;
    if (!ReadAreaArray(reader, common::Cp932("サーフェイスエリア"), area))
        m_area = common::CRect(0, 0, 0, 0);
    else if (area.position.x >= 0 && area.position.y >= 0 && area.size.width >= 0 && area.size.height >= 0)
        m_area = area;
    m_changed = true;
    return true;
}

void CCGSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    // Pushed as it is, so the entry is null while the bridge has no engine sprite.
    out.push_back(m_bridge.EngineSprite());
}

// ---- CG-detection sprite ---------------------------------------------------------------------

bool CCGDetectionSprite::SetCG(const std::string& name) {
    // Compares the name alone, with no file stamp, so a save picture rewritten under the same name
    // is not loaded again.
    if (name == m_name) return true;
    if (!m_bridge.LoadCG(name, true)) return false;
    m_name = name;
    m_changed = true;
    return true;
}

void CCGDetectionSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    const common::CRect area(x, y, w, h);
    // Negative values are accepted here, and an equal area does not raise m_changed.
    if (area == m_area) return;
    m_area = area;
    m_changed = true;
}

bool CCGDetectionSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_name);
    WriteArea(out, m_area);
    return true;
}

bool CCGDetectionSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool) {
    std::string name;
    common::CRect area;
    // Both fields are read before either is applied, so a short read changes nothing.
    if (!in.ReadString(name) || !ReadArea(in, area)) return false;
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    // The result is dropped: a picture that fails to load keeps the former name and does not fail
    // the Load.
    SetCG(name);
    return true;
}

bool CCGDetectionSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(NameLine(m_name));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CCGDetectionSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool) {
    const common::CRect area = ReadSurfaceAreaKey(reader);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    SetCG(reader.GetString(common::Cp932("ＣＧ名"), std::string()));
    return true;
}

}  // namespace partsengine
