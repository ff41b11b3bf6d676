#include "movie/player.h"

#include <algorithm>

#include "cg/graph/graph.h"
#include "foundation/common/codepage.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/trace.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"

namespace ovek {

namespace {

// Clock arithmetic that wraps like the 32-bit timer it follows.
int32_t Minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Index times are unsigned: a time before the movie's start looks up its first entry instead of
// wrapping round to its last.
uint32_t IndexTime(int32_t t) { return t < 0 ? 0u : static_cast<uint32_t>(t); }

}  // namespace

void DropPastPictures(PictureMap& pictures, int32_t t) {
    auto next = pictures.upper_bound(t);
    if (next == pictures.begin()) return;
    if (next != pictures.end() && !next->second->displayReady.load()) {
        --next;
        if (next == pictures.begin()) return;
    }
    --next;
    pictures.erase(pictures.begin(), next);
}

COvekPlayer::COvekPlayer(ISoundTrack* sound) : m_sound(sound ? sound : &EngineSoundTrack()) { m_wake.Create(false); }

COvekPlayer::~COvekPlayer() { Close(); }

int32_t COvekPlayer::Now() const { return m_clock ? m_clock->GetTime() : 0; }

bool COvekPlayer::Open(const std::string& path, int32_t soundHandle, int32_t volumeGroup) {
    Close();
    m_clock = nullptr;
    m_soundHandle = -1;
    m_stopped.store(false);
    m_sizeRefused = false;
    if (!m_decoder.Open(path)) return false;
    if (HasSound()) {
        const std::vector<uint8_t>& sound = m_decoder.Sound();
        if (!m_sound->HasChannels() ||
            !m_sound->Load(soundHandle, sound.data(), static_cast<uint32_t>(sound.size()), volumeGroup)) {
            m_decoder.Close();
            return false;
        }
        m_soundHandle = soundHandle;
        m_soundLoaded = true;
        return true;
    }
    IMainSystem* system = mainsystem::GetMainSystem();
    if (!system) {
        m_decoder.Close();
        return false;
    }
    m_clock = static_cast<ITimer*>(system->QueryInterface(&iid::ITimer));
    return true;
}

void COvekPlayer::EndThread() {
    if (!m_thread.IsValid()) return;
    m_endThread.store(true);
    JoinThread();
    m_endThread.store(false);
}

void COvekPlayer::JoinThread() {
    // A thread skipping a long run of chunks gives up between two of them.
    m_decoder.Interrupt(true);
    m_thread.Close();
    m_decoder.Interrupt(false);
}

bool COvekPlayer::Play(int32_t milliseconds) {
    m_stopped.store(false);
    if (HasSound()) {
        if (!m_sound->HasChannels() || !m_sound->Play(m_soundHandle)) return false;
    } else {
        if (!m_clock) return false;
        m_clockBase = Now();
    }
    // Starting a thread waits for the one before it, which only ends when told to. A Play that
    // failed above has left it running.
    EndThread();
    MoveClock(milliseconds, false);
    // The new thread ends at once when it finds the file at its end: a replay after the end must
    // have moved the position back before it looks.
    m_decoder.ApplySeek();
    return m_thread.Start([this] { return DecodeLoop(); }, "the movie decoder's thread");
}

bool COvekPlayer::Seek(int32_t milliseconds) { return MoveClock(milliseconds, true); }

bool COvekPlayer::MoveClock(int32_t milliseconds, bool endAtLength) {
    if (HasSound()) {
        if (!m_sound->HasChannels()) return false;
        // The sound is the clock, and the movie ends with it: past its end the movie has ended,
        // as it has once the sound played out, and so it has at its length, whatever the sound's
        // length (an ended movie is restored by a seek there). Play from a time inside a longer
        // sound's last part plays that part.
        const int32_t soundLength = m_sound->GetLength(m_soundHandle);
        int32_t to = milliseconds;
        if (soundLength > 0 && (to > soundLength || (endAtLength && to >= GetLength()))) to = soundLength;
        if (!m_sound->Seek(m_soundHandle, to)) return false;
    } else {
        if (!m_clock) return false;
        m_clockBase = Minus(Now(), milliseconds);
    }
    Update();
    return true;
}

bool COvekPlayer::SoundGoesOn() {
    return m_sound->HasChannels() && (m_sound->IsPlaying(m_soundHandle) || m_sound->IsPaused(m_soundHandle));
}

int32_t COvekPlayer::GetTime() {
    if (m_stopped.load()) return m_stoppedTime;
    if (HasSound()) return SoundGoesOn() ? m_sound->GetPosition(m_soundHandle) : GetLength();
    if (!m_clock) return 0;
    return Minus(Now(), m_clockBase);
}

bool COvekPlayer::IsEnd() {
    if (HasSound()) return !SoundGoesOn();
    const int32_t t = GetTime();
    return t >= 0 && t >= GetLength();
}

void COvekPlayer::Update() {
    const int32_t t = GetTime();
    const SOvekHeader& header = m_decoder.Header();
    thread::CCriticalLock lock(m_lock);
    if (m_map.empty() || t < m_map.begin()->first) {
        m_decoder.RequestSeek(header.FindOffsetAtOrAfter(IndexTime(t)));
    } else {
        DropPastPictures(m_map, t);
        if (t > m_map.rbegin()->first) m_decoder.RequestSeek(header.FindOffsetAtOrAfter(IndexTime(t)));
    }
    m_wake.Set();
}

bool COvekPlayer::Draw(ISurface* target) {
    if (m_stopped.load()) {
        if (!m_held.IsValid()) Stop(m_stoppedTime);
        if (m_held.IsValid()) return CopySurface(target, m_held.Get());
    }
    Update();
    const int32_t now = GetTime();
    const CPicture* picture = nullptr;
    {
        thread::CCriticalLock lock(m_lock);
        if (!m_map.empty() && now >= m_map.begin()->first) picture = m_map.begin()->second;
    }
    // Only this thread removes map entries, so the picture stays out of the decoder's reach.
    if (picture) return DrawPicture(target, *picture);
    return CopySurface(target, m_held.Get());
}

bool COvekPlayer::Stop(int32_t milliseconds) {
    m_stopped.store(true);
    m_stoppedTime = milliseconds;
    JoinThread();
    if (HasSound() && m_sound->HasChannels()) m_sound->Stop(m_soundHandle);
    {
        thread::CCriticalLock lock(m_lock);
        m_map.clear();
        m_decoder.RequestSeek(m_decoder.Header().FindOffsetAtOrBefore(IndexTime(milliseconds)));
    }
    m_held.Reset();
    const CPicture* shown = nullptr;
    // Bounded by what the stop shows, not by the stamps: ones that never reach t would have it
    // decode the rest of the file.
    auto chunks = static_cast<uint32_t>(formatconst::kOvekMaxStopChunks);
    for (;;) {
        CPicture* picture = GetFreePicture();
        if (!picture) break;
        int32_t stamp = 0;
        if (!m_decoder.DecodeNextPicture(*picture, stamp, &chunks)) break;
        shown = picture;
        m_keep = picture;
        if (stamp >= milliseconds) break;
    }
    m_keep = nullptr;
    if (!shown) return false;
    const auto factory = surfacefactory::GetSurfaceFactory();
    if (!factory.IsValid()) return false;
    m_held.Attach(factory->CreateColourSurface(GetWidth(), GetHeight(), 32));
    return m_held.IsValid() && DrawPicture(m_held.Get(), *shown);
}

void COvekPlayer::Close() {
    if (m_soundLoaded && m_sound->HasChannels()) m_sound->Release(m_soundHandle);
    m_soundLoaded = false;
    m_held.Reset();
    m_decoder.RequestClose();
    EndThread();
    m_decoder.Close();
    m_wake.Reset();
    thread::CCriticalLock lock(m_lock);
    m_map.clear();
}

CPicture* COvekPlayer::GetFreePicture() {
    CPicture* free = nullptr;
    {
        thread::CCriticalLock lock(m_lock);
        for (CPicture& p : m_pictures) {
            if (p.reference.load() || &p == m_keep) continue;
            if (std::any_of(m_map.begin(), m_map.end(), [&](const auto& e) { return e.second == &p; })) continue;
            free = &p;
            break;
        }
    }
    if (free) free->Prepare(m_decoder.Header().width, m_decoder.Header().height);
    return free;
}

uint32_t COvekPlayer::DecodeLoop() {
    for (;;) {
        if (m_decoder.IsCloseRequested() || !m_decoder.IsOpen() || m_decoder.IsAtEnd() || m_stopped.load() ||
            m_endThread.load())
            return 0;
        if (!m_wake.Wait(1)) continue;
        size_t room;
        {
            thread::CCriticalLock lock(m_lock);
            room = kPictureCount - std::min<size_t>(m_map.size(), kPictureCount);
        }
        for (size_t i = 0; i < room; ++i) {
            if (m_stopped.load() || m_endThread.load()) break;
            CPicture* picture = GetFreePicture();
            if (!picture) break;
            int32_t stamp = 0;
            if (!m_decoder.DecodeNextPicture(*picture, stamp)) return static_cast<uint32_t>(-1);
            thread::CCriticalLock lock(m_lock);
            m_map.emplace(stamp, picture);
        }
    }
}

bool COvekPlayer::RefuseSize() {
    static const std::string text = common::Cp932("サーフェスのサイズが足りません");
    // The check runs every frame: a dialog each time would hang the game behind it.
    if (!m_sizeRefused) {
        m_sizeRefused = true;
        usernotice::Error(text);
    } else {
        common::TraceOutputLine(text);
    }
    return false;
}

bool COvekPlayer::DrawPicture(ISurface* target, const CPicture& picture) {
    if (!target) return false;
    const uint32_t width = m_decoder.Header().width, height = m_decoder.Header().height;
    if (target->GetWidth() < static_cast<int32_t>(width) || target->GetHeight() < static_cast<int32_t>(height))
        return RefuseSize();
    // A movie whose size is no multiple of 16 decodes larger than the surface made for it.
    return picture.PackForSurface(target->GetPixelAddress(0, 0), target->GetStride(), width, height);
}

bool COvekPlayer::CopySurface(ISurface* target, ISurface* source) {
    if (!target || !source) return false;
    if (target->GetWidth() < source->GetWidth() || target->GetHeight() < source->GetHeight()) return RefuseSize();
    const auto graph = graph::GetGraph();
    if (!graph.IsValid()) return false;
    graph->CopyRect(target, 0, 0, source, 0, 0, source->GetWidth(), source->GetHeight());
    return true;
}

std::vector<int32_t> COvekPlayer::DecodedTimes() const {
    thread::CCriticalLock lock(m_lock);
    std::vector<int32_t> times;
    for (const auto& e : m_map) times.push_back(e.first);
    return times;
}

std::unique_ptr<partsengine::IMoviePlayer> CreateMoviePlayer() { return std::make_unique<COvekPlayer>(); }

}  // namespace ovek
