/*
 * Plays a numbered run of CGs as an endless animation, with one surface per frame, all loaded up
 * front. SetLoopCG makes the frames, AdvanceTime moves m_current through them, and ApplyDrawState
 * shows the current one and hides the rest. Width, height and hit tests ask the current frame
 * alone. Both loaders set the suspension and the surface area first and then go through SetLoopCG,
 * so an animation that loads starts at its first frame.
 */
#include "partsengine/sprites/loopcg.h"

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/trace.h"
#include "partsengine/sprites/cgsprite.h"

namespace partsengine {

CSpriteSurface* CLoopCGSprite::Frame(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_frames.size()) return nullptr;
    return m_frames[static_cast<size_t>(index)].get();
}

bool CLoopCGSprite::SetLoopCG(const std::string& name, int32_t start, int32_t count, int32_t milliseconds) {
    // Only changed values load CGs; the same ones skip to the restart below. A count of zero or
    // less passes the limit, loads nothing and succeeds, leaving an empty loop of width and height
    // 0 that AdvanceTime ignores.
    if (name != m_name || start != m_start || count != m_count || milliseconds != m_milliseconds) {
        if (count > formatconst::kLoopCGMaxFrames) {
            common::TraceOutputLine(
                common::FormatString(common::Cp932("【ループＣＧパーツ】枚数【%d】が多すぎます（最大%d枚）"), count,
                                     formatconst::kLoopCGMaxFrames));
            return false;
        }
        // The new frames are made aside: a CG that fails leaves the frames and values shown so
        // far, so that what is drawn is what a save keeps.
        std::vector<std::unique_ptr<CSpriteSurface>> frames;
        for (int32_t i = 0; i < count; ++i) {
            auto frame = std::make_unique<CSpriteSurface>();
            // A fresh surface knows nothing of the sprite's suspension, so it is told before its
            // CG is loaded.
            if (m_textureSuspended) frame->SuspendTexture();
            // Numbers past the int range wrap, as the script's ints do.
            const auto number = static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(i));
            if (!frame->LoadCG(common::FormatString(name, number), true)) return false;
            frames.push_back(std::move(frame));
        }
        // No step from here on answers false, so the frames and the values that describe them
        // change together.
        m_frames = std::move(frames);
        m_name = name;
        m_start = start;
        m_count = count;
        m_milliseconds = milliseconds;
    }
    // Runs for unchanged values too, which is how a repeated call restarts the loop.
    m_current = 0;
    m_changed = true;
    m_remainder = 0;
    m_skipNextAdvance = true;
    return true;
}

void CLoopCGSprite::SetSurfaceArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    const common::CRect area(x, y, w, h);
    if (area == m_area) return;
    m_area = area;
    m_changed = true;
}

void CLoopCGSprite::Update() {
    for (auto& frame : m_frames) frame->QueueDraw();
}

void CLoopCGSprite::ApplyDrawState(CDrawState& state) {
    state.displayArea = m_area;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        CSpriteSurface& frame = *m_frames[i];
        // The check has to come first, because m_visible is written through the engine sprite.
        if (!frame.EngineSprite()) break;
        const bool current = static_cast<int64_t>(i) == m_current;
        frame.SetShow(current);
        frame.EngineSprite()->m_visible = current ? 1 : 0;
        frame.ApplyDrawState(state);
    }
}

void CLoopCGSprite::SetTextureOption(uint8_t option) {
    for (auto& frame : m_frames) frame->SetTextureOption(option);
}

bool CLoopCGSprite::HasEngineSprite() {
    for (auto& frame : m_frames)
        if (frame->EngineSprite()) return true;
    return false;
}

// The state is applied to the frames first, so the test sees the placement it was handed and not
// the one last drawn. It goes through a copy because ApplyDrawState writes displayArea; the engine
// sprites keep the applied state afterwards.
bool CLoopCGSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CSpriteSurface* frame = CurrentFrame();
    if (!frame) return false;
    CDrawState copy = state;
    ApplyDrawState(copy);
    return frame->HitTest(x, y, pixelTest);
}

int32_t CLoopCGSprite::GetWidth() {
    CSpriteSurface* frame = CurrentFrame();
    return frame ? VisibleArea(m_area, frame->GetWidth(), frame->GetHeight(), false).size.width : 0;
}

int32_t CLoopCGSprite::GetHeight() {
    CSpriteSurface* frame = CurrentFrame();
    return frame ? VisibleArea(m_area, frame->GetWidth(), frame->GetHeight(), false).size.height : 0;
}

void CLoopCGSprite::SuspendTexture() {
    m_textureSuspended = true;
    for (auto& frame : m_frames) frame->SuspendTexture();
}

void CLoopCGSprite::ResumeTexture() {
    m_textureSuspended = false;
    for (auto& frame : m_frames) frame->ResumeTexture();
}

void CLoopCGSprite::AdvanceTime(int32_t milliseconds) {
    // Keeps the divisions below from dividing by zero. The skip flag is left as it is, so it still
    // swallows the first advance that gets past this line.
    if (m_milliseconds < 1 || m_frames.empty()) return;
    if (m_skipNextAdvance) {
        m_skipNextAdvance = false;
        return;
    }
    // Truncating division as the script's ints divide; in 64 bits so that no sum overflows.
    const int64_t t = int64_t{milliseconds} + m_remainder;
    // With 100 ms per frame, a remainder of 30 and 250 ms passed, t is 280: two steps, with 80
    // left over. From index 2 of three frames the new index is (2 + 2) % 3 = 1.
    m_remainder = static_cast<int32_t>(t % m_milliseconds);
    m_current = static_cast<int32_t>((m_current + t / m_milliseconds) % static_cast<int64_t>(m_frames.size()));
    m_changed = true;
}

// The remainder is dropped and the next advance swallowed, so the current frame gets its full
// duration counted from the advance after that.
void CLoopCGSprite::ResetTime() {
    m_skipNextAdvance = true;
    m_remainder = 0;
    m_changed = true;
}

// Load reads these fields in the same order. The current frame and the remainder are not written,
// so a loaded loop begins again.
bool CLoopCGSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteString(m_name);
    out.WriteInt32(m_start);
    out.WriteInt32(m_count);
    out.WriteInt32(m_milliseconds);
    WriteArea(out, m_area);
    return true;
}

bool CLoopCGSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    // Must precede SetLoopCG, which reads m_textureSuspended while it makes the frames.
    ApplyLoadTextureSuspend(*this, textureSuspend);
    std::string name;
    int32_t start = 0, count = 0, milliseconds = 0;
    common::CRect area;
    // All fields are read before the area or the frames are touched, so a record cut short changes
    // neither.
    if (!in.ReadString(name) || !in.ReadInt32(start) || !in.ReadInt32(count) || !in.ReadInt32(milliseconds) ||
        !ReadArea(in, area))
        return false;
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    return SetLoopCG(name, start, count, milliseconds);
}

// LoadFromEX looks the values up by these key names, so a key changed here must change there as
// well. The name is escaped because it stands between quotes.
bool CLoopCGSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::Cp932("ＣＧ名 = \"") + EscapeTextValue(m_name) + "\"");
    w.WriteLine(common::FormatString(common::Cp932("開始番号 = %d"), m_start));
    w.WriteLine(common::FormatString(common::Cp932("枚数 = %d"), m_count));
    w.WriteLine(common::FormatString(common::Cp932("表示ミリ秒 = %d"), m_milliseconds));
    w.WriteLine(AreaLine("サーフェイスエリア", m_area));
    return true;
}

bool CLoopCGSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ApplyLoadTextureSuspend(*this, textureSuspend);
    const common::CRect area = ReadSurfaceAreaKey(reader);
    SetSurfaceArea(area.position.x, area.position.y, area.size.width, area.size.height);
    const std::string name = reader.GetString(common::Cp932("ＣＧ名"), std::string());
    const int32_t milliseconds = reader.GetInt(common::Cp932("表示ミリ秒"), 0);
    const int32_t count = reader.GetInt(common::Cp932("枚数"), 0);
    const int32_t start = reader.GetInt(common::Cp932("開始番号"), 0);
    // The result is dropped: unlike in Load, a CG that cannot be loaded does not fail the
    // activity, and the frames held before stay. A missing count reads as 0 and gives an empty
    // loop.
    SetLoopCG(name, start, count, milliseconds);
    return true;
}

// Hands out the sprites of the hidden frames as well as the current one.
void CLoopCGSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    for (auto& frame : m_frames)
        if (frame->EngineSprite()) out.push_back(frame->EngineSprite());
}

}  // namespace partsengine
