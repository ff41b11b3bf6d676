// The movie player behind the movie sprite: one OVEK movie, decoded ahead on a thread of its own
// into a pool of picture buffers and drawn, each frame, as the picture due on the player's clock.
// The clock is the embedded sound's play position when the movie has sound, the main system's
// timer otherwise.
//
// Threads: the owner's thread calls every public operation; the decode thread only decodes. The
// lock guards the decoded-picture map and the choice of a free buffer; it is never held while a
// picture is decoded or packed. The stop flags and the decoder's seek offset and close request
// are atomics, and the decode thread is joined before the file closes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/thread/critical.h"
#include "foundation/thread/event.h"
#include "foundation/thread/thread.h"
#include "movie/decoder.h"
#include "movie/factory.h"
#include "movie/picture.h"
#include "movie/soundtrack.h"
#include "partsengine/sprites/movieplayer.h"

class ITimer;

namespace ovek {

// Decoded pictures by time stamp, at most one per time.
using PictureMap = std::map<int32_t, CPicture*>;

// Drops the pictures whose time has passed at t: every past one but the latest when the next is
// display-ready (or there is none), every past one but the latest two when the next is not yet
// display-ready (a reference picture whose earlier B pictures may still come).
void DropPastPictures(PictureMap& pictures, int32_t t);

class COvekPlayer final : public partsengine::IMoviePlayer {
public:
    static constexpr int32_t kPictureCount = 30;

    // The sound track is the sound engine's unless one is given (tests).
    explicit COvekPlayer(ISoundTrack* sound = nullptr);
    // Closes, and so waits for the decode thread without time-out.
    ~COvekPlayer() override;
    COvekPlayer(const COvekPlayer&) = delete;
    COvekPlayer& operator=(const COvekPlayer&) = delete;

    // Closes any previous movie, opens this one and prepares its sound (loaded into the channel of
    // the handle, played once) or, without sound, the main system's timer. False when the file
    // cannot be read, the sound cannot be loaded, or, without sound, there is no main system.
    bool Open(const std::string& path, int32_t soundHandle, int32_t volumeGroup) override;
    // Starts the clock at t and the decode thread (a thread still running is ended first).
    bool Play(int32_t milliseconds) override;
    // Moves the clock to t and sends the decoder ahead when no decoded picture covers it. With
    // sound, a time at or past the movie's length goes to the sound's end: the movie has ended.
    bool Seek(int32_t milliseconds) override;
    // Ends playback and holds the first picture from the index entry at or before t whose time
    // reaches t, or the last one decoded when none does within the chunks a stop may read. True
    // when that picture was drawn into the held surface.
    bool Stop(int32_t milliseconds) override;
    int32_t GetTime() override;
    bool IsEnd() override;
    // Puts the picture due now into the target (at least the movie's size); false when nothing
    // was drawn.
    bool CopyFrameTo(ISurface* surface) override { return Draw(surface); }
    int32_t GetWidth() override { return static_cast<int32_t>(m_decoder.Header().width); }
    int32_t GetHeight() override { return static_cast<int32_t>(m_decoder.Header().height); }
    int32_t GetLength() override { return static_cast<int32_t>(m_decoder.Header().length); }

    bool Draw(ISurface* target);
    // Releases the sound channel and the held picture, ends the decode thread, closes the file and
    // empties the map.
    void Close();

    // Packs a picture into the target, clipped to it; a target narrower or lower than the movie
    // is refused with "サーフェスのサイズが足りません" (a dialog the first time for this player,
    // trace lines after).
    bool DrawPicture(ISurface* target, const CPicture& picture);
    // Copies the whole source (the held picture) into the target; refused like DrawPicture when
    // the target is smaller; false without the CPU surface operations.
    bool CopySurface(ISurface* target, ISurface* source);

    // The times of the decoded pictures waiting to be shown, in order (tests).
    std::vector<int32_t> DecodedTimes() const;
    // The decode thread has not ended yet.
    bool IsDecoding() const { return m_thread.IsRunning(); }
    const COvekDecoder& Decoder() const { return m_decoder; }

private:
    bool HasSound() const { return !m_decoder.Sound().empty(); }
    int32_t Now() const;
    // Seek; at the length, the end only when asked for (Play's start inside a longer sound's
    // last part is no end).
    bool MoveClock(int32_t milliseconds, bool endAtLength);
    // The embedded sound is playing or paused: its place is the movie's time.
    bool SoundGoesOn();
    void Update();
    CPicture* GetFreePicture();
    uint32_t DecodeLoop();
    // Ends the decode thread, if one runs, and waits for it.
    void EndThread();
    // Waits for the decode thread, which has been told to end.
    void JoinThread();
    // The refusal of a target too small.
    bool RefuseSize();

    thread::CThread m_thread;
    thread::CEvent m_wake;
    thread::CCriticalSection m_lock;
    COvekDecoder m_decoder;
    ISoundTrack* m_sound;
    int32_t m_soundHandle = -1;
    bool m_soundLoaded = false;
    ITimer* m_clock = nullptr;
    int32_t m_stoppedTime = 0;
    int32_t m_clockBase = 0;
    std::atomic<bool> m_stopped{false};
    // Ends the decode thread without stopping playback (Play on a running thread).
    std::atomic<bool> m_endThread{false};
    common::CInterfacePtr<ISurface> m_held;
    std::array<CPicture, kPictureCount> m_pictures;
    PictureMap m_map;
    // The picture Stop is about to show: not free while Stop decodes on.
    const CPicture* m_keep = nullptr;
    bool m_sizeRefused = false;
};

}  // namespace ovek
