// The movie sprite (kind 28) shows a movie in a part. It owns one movie player, which decodes on
// its own thread; each frame the sprite has the player copy its current picture into whichever of
// two colour-only surfaces is not shown, and shows that one. Where no picture is available it
// shows its fill colour. The movie's pictures are YCbCr, which the sprite engine turns into RGB
// through the engine sprite's shader option.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "partsengine/sprites/bridge/spritesurface.h"
#include "partsengine/sprites/movieplayer.h"
#include "partsengine/sprites/sprite.h"

namespace partsengine {

class CMovieSprite final : public common::SuicideRefCounter<CSprite> {
public:
    CMovieSprite() = default;
    ~CMovieSprite() override;

    // Opens the movie and shows its size filled with (r, g, b); it does not start playing. The
    // same file again with a player only seeks to 0 and refills. False (with a trace line, and
    // the sprite emptied) when the player, the surfaces or the fill fail.
    bool CreateMovie(const std::string& fileName, int32_t soundId, int32_t soundGroup, int32_t r, int32_t g, int32_t b);
    // Back to empty: no player, no surfaces, no engine sprite, values 0. Always true.
    bool ReleaseMovie();
    // Both picture buffers at the movie's size, the front one shown.
    bool CreateSurfaces();

    // What the parts view does with the player: false (Play) or true (IsEnd) or 0 without one.
    bool Play(int32_t milliseconds);
    bool Stop(int32_t milliseconds);
    // Moves playback to the time (the player drops the pictures it had decoded).
    bool Seek(int32_t milliseconds);
    bool IsEnd();
    // The playback time in milliseconds.
    int32_t GetTime();
    int32_t GetLength();
    // -1 without a player or when the movie has ended, else the playback time.
    int32_t GetSavedTime();

    IMoviePlayer* Player() const { return m_player.get(); }
    const std::string& GetFileName() const { return m_fileName; }
    int32_t GetSoundId() const { return m_soundId; }
    int32_t GetSoundGroup() const { return m_soundGroup; }
    const int32_t* GetFillColour() const { return m_fill; }
    CSpriteSurface& Bridge() { return m_bridge; }
    ISurface* FrontSurface() const { return m_front.Get(); }
    ISurface* BackSurface() const { return m_back.Get(); }

    int32_t GetType() override { return kKindMovie; }
    bool IsChanged() override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void Update() override { m_bridge.QueueDraw(); }
    void ApplyDrawState(CDrawState& state) override;
    void SetTextureOption(uint8_t option) override { m_bridge.SetTextureOption(option); }
    bool HasEngineSprite() override { return m_bridge.EngineSprite() != nullptr; }
    bool HitTest(int32_t x, int32_t y, const CDrawState& state, bool pixelTest) override;
    // The movie's picture size; 0 without a player.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void SuspendTexture() override { m_bridge.SuspendTexture(); }
    void ResumeTexture() override { m_bridge.ResumeTexture(); }
    // Swaps the picture buffers and copies the picture due now; the player keeps its own clock.
    void AdvanceTime(int32_t milliseconds) override;
    bool Save(fileimage::CFileImageMaker& out) override;
    bool Load(int32_t dataVersion, fileimage::CFileImageAnalyser& in, bool textureSuspend) override;
    bool WriteText(const std::string& prefix, std::string& output) override;
    bool LoadFromEX(int32_t dataVersion, const common::CEXTreeReader& reader, bool textureSuspend) override;
    void CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) override;

private:
    bool Fill(ISurface* surface);
    // Movie pictures are packed as Y, Cb, Cr, which the sprite shader's variant turns into
    // colour; the fill colour is a colour as it is, drawn without it.
    void ShowsPicture(bool picture);
    // After a creation: plays from the time, or from 0 to the movie's end for a negative time.
    bool Resume(int32_t time);

    common::CInterfacePtr<ISurface> m_front;
    common::CInterfacePtr<ISurface> m_back;
    CSpriteSurface m_bridge;
    std::string m_fileName;
    std::unique_ptr<IMoviePlayer> m_player;
    int32_t m_soundId = 0;
    int32_t m_soundGroup = 0;
    int32_t m_fill[3] = {0, 0, 0};
    bool m_changed = true;
};

}  // namespace partsengine
