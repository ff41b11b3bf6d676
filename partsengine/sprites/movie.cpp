/*
 * Shows a movie by copying the player's pictures into two surfaces that take turns on one sprite.
 * CreateMovie obtains a player from the registered factory, opens the file, makes both surfaces
 * and covers the shown one with the fill colour; AdvanceTime then switches surfaces and fetches a
 * picture on each call. The player holds the time, length and size, so without one the queries
 * answer as for an empty, ended movie. Save and WriteText keep what the loaders need to create the
 * movie again and resume it at its position.
 */
#include "partsengine/sprites/movie.h"

#include <atomic>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"

namespace partsengine {

namespace {

// Null until a factory is registered; CreateMovie then traces a line and fails.
std::atomic<MoviePlayerFactory> g_playerFactory{nullptr};

void Trace(const char* utf8) { common::TraceOutput(common::Cp932(utf8)); }

}  // namespace

void SetMoviePlayerFactory(MoviePlayerFactory factory) { g_playerFactory.store(factory); }

MoviePlayerFactory GetMoviePlayerFactory() { return g_playerFactory.load(); }

CMovieSprite::~CMovieSprite() { ReleaseMovie(); }

// Brings the sprite back to its empty state. The destructor, both loaders and each failure in
// CreateMovie come through here, so a creation that fails part-way leaves no player, surfaces or
// file name behind.
bool CMovieSprite::ReleaseMovie() {
    m_player.reset();
    m_front.Reset();
    m_back.Reset();
    m_fileName.clear();
    m_bridge.Clear();
    m_soundId = 0;
    m_soundGroup = 0;
    m_fill[0] = m_fill[1] = m_fill[2] = 0;
    return true;
}

// Needs a player that has already opened its file, since both surfaces take the movie's size from
// it.
bool CMovieSprite::CreateSurfaces() {
    if (!m_player) return false;
    const auto factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    const int32_t w = m_player->GetWidth(), h = m_player->GetHeight();
    m_front.Attach(factory->CreateColourSurface(w, h, 32));
    m_back.Attach(factory->CreateColourSurface(w, h, 32));
    if (!m_front.IsValid() || !m_back.IsValid()) return false;
    // AdvanceTime tells the two surfaces apart by comparing the bridge's with m_front, so the
    // bridge has to start on one of them.
    m_bridge.SetEngineSurface(m_front.Get());
    return true;
}

bool CMovieSprite::Fill(ISurface* surface) {
    if (!surface || !m_player || !m_bridge.Graph()) return false;
    m_bridge.Graph()->FillRect(surface, 0, 0, m_player->GetWidth(), m_player->GetHeight(), m_fill[0], m_fill[1],
                               m_fill[2]);
    return true;
}

bool CMovieSprite::CreateMovie(const std::string& fileName, int32_t soundId, int32_t soundGroup, int32_t r, int32_t g,
                               int32_t b) {
    // The same file with a live player is only rewound, and its surfaces are kept. The player is
    // checked too because the loaders set m_fileName without having made one.
    if (fileName == m_fileName && m_player) {
        m_player->Seek(0);
    } else {
        m_player.reset();
        if (const MoviePlayerFactory factory = GetMoviePlayerFactory())
            m_player = factory();
        else
            common::TraceOutputLine(common::Cp932("【ムービーパーツ】ムービープレイヤーが組み込まれていません"));
        if (!m_player || !m_player->Open(fileName, soundId, soundGroup)) {
            Trace("【ムービーパーツ】プレイヤーの作成に失敗しました。");
            ReleaseMovie();
            return false;
        }
        if (!CreateSurfaces()) {
            Trace("【ムービーパーツ】スプライトの作成に失敗しました。");
            ReleaseMovie();
            return false;
        }
        m_fileName = fileName;
    }
    // Stored before the call below, as Fill reads the colour from m_fill. The sprite shows this
    // colour until a first picture is copied.
    m_fill[0] = r;
    m_fill[1] = g;
    m_fill[2] = b;
    if (!Fill(m_bridge.GetEngineSurface().Get())) {
        Trace("【ムービーパーツ】スプライトの塗りつぶしに失敗しました。");
        ReleaseMovie();
        return false;
    }
    ShowsPicture(false);
    m_soundId = soundId;
    m_soundGroup = soundGroup;
    return true;
}

bool CMovieSprite::Play(int32_t milliseconds) { return m_player && m_player->Play(milliseconds); }

bool CMovieSprite::Stop(int32_t milliseconds) { return m_player && m_player->Stop(milliseconds); }

bool CMovieSprite::Seek(int32_t milliseconds) { return m_player && m_player->Seek(milliseconds); }

// A sprite without a movie counts as ended, so a caller waiting for the end is not kept waiting.
bool CMovieSprite::IsEnd() { return !m_player || m_player->IsEnd(); }

int32_t CMovieSprite::GetTime() { return m_player ? m_player->GetTime() : 0; }

int32_t CMovieSprite::GetLength() { return m_player ? m_player->GetLength() : 0; }

// A movie at 1500 ms gives 1500; one that has ended, or does not exist, gives -1, which Resume
// turns back into the end position.
int32_t CMovieSprite::GetSavedTime() { return !m_player || m_player->IsEnd() ? -1 : m_player->GetTime(); }

int32_t CMovieSprite::GetWidth() { return m_player ? m_player->GetWidth() : 0; }

int32_t CMovieSprite::GetHeight() { return m_player ? m_player->GetHeight() : 0; }

void CMovieSprite::ApplyDrawState(CDrawState& state) {
    if (m_bridge.EngineSprite()) m_bridge.ApplyDrawState(state);
}

// Places the sprite by the given state before testing. The copy is needed because ApplyDrawState
// takes a state it may change.
bool CMovieSprite::HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) {
    CDrawState copy = state;
    ApplyDrawState(copy);
    return m_bridge.HitTest(x, y, pixelTest);
}

// The time passed in is ignored, as the position is the player's own. The surfaces swap roles on
// each call: with m_front on the bridge, m_back becomes the target and goes onto the bridge, and
// the next call returns to m_front.
void CMovieSprite::AdvanceTime(int32_t) {
    if (!m_player) return;
    // The picture is written into the surface not shown, so the texture being drawn is never
    // written to.
    const auto current = m_bridge.GetEngineSurface();
    const common::CInterfacePtr<ISurface> target = current.Get() == m_front.Get() ? m_back : m_front;
    m_bridge.SetEngineSurface(target.Get());
    if (m_player->CopyFrameTo(target.Get())) {
        ShowsPicture(true);
        return;
    }
    // With no picture copied, the target could still hold one from an earlier call, so it is
    // covered with the fill colour.
    Fill(target.Get());
    ShowsPicture(false);
}

// Sets the shader option to 1 for a movie picture and 0 for the fill colour. It has to be called
// whenever the shown surface changes from one to the other.
void CMovieSprite::ShowsPicture(bool picture) {
    if (const auto& sprite = m_bridge.EngineSprite()) sprite->m_shaderOption = picture ? 1 : 0;
}

bool CMovieSprite::Resume(int32_t time) {
    if (!m_player) return false;
    // A saved -1 comes back as an ended movie: playback starts at 0 and then jumps to the full
    // length, 5000 for a movie of 5000 ms.
    if (time < 0) return m_player->Play(0) && m_player->Seek(m_player->GetLength());
    return m_player->Play(time);
}

// Load reads the fields in this order. The first byte tells whether a sprite existed, and Load
// creates a movie only when it is 1.
bool CMovieSprite::Save(fileimage::CFileImageMaker& out) {
    out.WriteByte(HasEngineSprite() ? 1 : 0);
    out.WriteString(m_fileName);
    out.WriteInt32(m_soundId);
    out.WriteInt32(m_soundGroup);
    for (const int32_t c : m_fill) out.WriteInt32(c);
    out.WriteInt32(GetSavedTime());
    return true;
}

bool CMovieSprite::Load(int32_t, fileimage::CFileImageAnalyser& in, bool textureSuspend) {
    // Released before anything is read, so a record cut short leaves an empty sprite and not the
    // movie from before.
    ReleaseMovie();
    ApplyLoadTextureSuspend(*this, textureSuspend);
    uint8_t created = 0;
    std::string name;
    int32_t soundId = 0, soundGroup = 0, colour[3] = {}, time = 0;
    if (!in.ReadByte(created) || !in.ReadString(name) || !in.ReadInt32(soundId) || !in.ReadInt32(soundGroup) ||
        !in.ReadInt32(colour[0]) || !in.ReadInt32(colour[1]) || !in.ReadInt32(colour[2]) || !in.ReadInt32(time))
        return false;
    // Kept even when the record holds no created movie, so that the name is still there for the
    // next save.
    m_fileName = name;
    if (created == 1) {
        // A movie that cannot be created or resumed fails the whole load here, while LoadFromEX
        // carries on.
        if (!CreateMovie(name, soundId, soundGroup, colour[0], colour[1], colour[2])) return false;
        if (!Resume(time)) return false;
    }
    m_changed = true;
    return true;
}

// LoadFromEX finds the values by these key names, so both must change together.
bool CMovieSprite::WriteText(const std::string& prefix, std::string& output) {
    CTextLineWriter w(prefix, output);
    w.WriteLine(common::FormatString(common::Cp932("作成フラグ = %d"), HasEngineSprite() ? 1 : 0));
    w.WriteLine(common::Cp932("ファイル名 = \"") + EscapeTextValue(m_fileName) + "\"");
    w.WriteLine(common::FormatString(common::Cp932("サウンドＩＤ = %d"), m_soundId));
    w.WriteLine(common::FormatString(common::Cp932("サウンドグループ = %d"), m_soundGroup));
    w.WriteLine(common::FormatString(common::Cp932("色 = [%d, %d, %d]"), m_fill[0], m_fill[1], m_fill[2]));
    w.WriteLine(common::FormatString(common::Cp932("再生時間 = %d"), GetSavedTime()));
    return true;
}

bool CMovieSprite::LoadFromEX(int32_t, const common::CEXTreeReader& reader, bool textureSuspend) {
    ReleaseMovie();
    ApplyLoadTextureSuspend(*this, textureSuspend);
    const common::CEXArrayReader colour(reader.GetArray(common::Cp932("色")));
    const int32_t created = reader.GetInt(common::Cp932("作成フラグ"), 0);
    m_fileName = reader.GetString(common::Cp932("ファイル名"), std::string());
    const int32_t soundId = reader.GetInt(common::Cp932("サウンドＩＤ"), 0);
    const int32_t soundGroup = reader.GetInt(common::Cp932("サウンドグループ"), 0);
    const int32_t r = colour.GetInt(0, 0), g = colour.GetInt(1, 0), b = colour.GetInt(2, 0);
    const int32_t time = reader.GetInt(common::Cp932("再生時間"), 0);
    if (created == 1) {
        // The copy keeps the argument apart from m_fileName, which CreateMovie assigns on success
        // and clears on failure.
        const std::string name = m_fileName;
        CreateMovie(name, soundId, soundGroup, r, g, b);
        // A failed CreateMovie has released the player, so this check stands in for its result;
        // the activity still loads, with the sprite empty.
        if (m_player) Resume(time);
    }
    m_changed = true;
    return true;
}

void CMovieSprite::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) {
    if (m_bridge.EngineSprite()) out.push_back(m_bridge.EngineSprite());
}

}  // namespace partsengine
