#include "partsengine/flat/flatplayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "partsengine/sprites/llparts.h"

namespace partsengine {

namespace {

// Before any flat: the camera of a 1024 x 768 view with a 30-degree field of view.
constexpr int32_t kDefaultCameraWidth = 1024;
constexpr int32_t kDefaultCameraHeight = 768;
constexpr float kDefaultCameraFov = 30.0f;
constexpr float kRadianToDegree = 57.2957763671875f;

const CFlatNamePairs& NoPairs() {
    static const CFlatNamePairs pairs;
    return pairs;
}

int32_t SaturateToInt32(double v) {
    if (!(v < 2147483648.0)) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t SaturateToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CFlatPlayer::CFlatPlayer(CLLParts* owner, const CFlatNamePairs* pairs)
    : m_pairs(pairs ? pairs : &NoPairs()),
      m_camera(std::make_shared<CProjection>(kDefaultCameraWidth, kDefaultCameraHeight, kDefaultCameraFov)),
      m_owner(owner) {}

CFlatPlayer::~CFlatPlayer() { m_root.reset(); }

bool CFlatPlayer::SetData(FlatDataPtr flat) {
    if (!flat) return false;
    if (flat == m_flat) return true;
    Clear();
    m_flat = std::move(flat);
    const float fov =
        2.0f * std::atan2(0.5f * m_flat->GetViewWidthMetres(), m_flat->GetCameraDistance()) * kRadianToDegree;
    // A new object: draw states handed out earlier may still hold the old camera.
    m_camera = std::make_shared<CProjection>(m_flat->GetViewWidth(), m_flat->GetViewHeight(), fov);
    m_root = std::make_unique<CFlatTimeLineInstance>(this, nullptr, m_pairs);
    if (m_textureSuspend) m_root->SuspendTextures();
    return m_root->Init(m_flat, m_flat->GetMainTimeLine());
}

void CFlatPlayer::Clear() {
    m_pendingSeekFrames = 0;
    m_paused = false;
    m_seekPending = false;
    m_restartPending = true;
    m_elapsed = 0;
    m_steppedFrames = 0;
    m_seekBaseFrames = 0;
    m_root.reset();
    m_flat.reset();
}

void CFlatPlayer::AdvanceTime(int32_t milliseconds) {
    if (m_restartPending) return;
    float speed = m_pairs->GetSpeed();
    if (!std::isfinite(speed)) speed = 0.0f;
    const float product = static_cast<float>(milliseconds) * speed;
    const int32_t scaled = SaturateToInt32(std::trunc(static_cast<double>(product)));
    // 64 bits: an int32 of milliseconds runs out after some 24 days of play, sooner when sped up.
    m_elapsed = std::clamp<int64_t>(m_elapsed + scaled, INT64_MIN / 2, INT64_MAX / 2);
}

int32_t CFlatPlayer::DueFrames() const {
    const int32_t fps = m_flat->GetFPS();
    if (fps <= 0) return 0;
    // The frame time as the header's single-precision value; the quotient in double, so that long
    // play keeps whole milliseconds.
    const float frameTime = 1000.0f / static_cast<float>(fps);
    return SaturateToInt32(m_seekBaseFrames +
                           std::trunc(static_cast<double>(m_elapsed) / static_cast<double>(frameTime)));
}

void CFlatPlayer::ApplyDrawState(const CDrawState& state) {
    m_drawState = state;
    if (state.GetProjection().IsEquivalent(*m_camera)) return;
    m_chain.clear();
    CollectOwnerPlacementChain(m_chain);
    CPartsTransform transform;
    for (auto it = m_chain.rbegin(); it != m_chain.rend(); ++it)
        transform.ApplyPlacement(it->x, it->y, *m_camera, it->scaleX, it->scaleY, it->rotationX, it->rotationY,
                                 it->rotationZ, it->originX, it->originY, it->flipLeftRight, it->flipTopBottom);
    m_drawState.projection = m_camera;
    m_drawState.transform = transform;
}

void CFlatPlayer::CollectOwnerPlacementChain(std::vector<STransformEntry>& chain) const {
    if (!m_owner) return;
    if (const ILLPartsComponent* component = m_owner->GetComponent()) component->CollectPlacementChain(chain);
}

int64_t CFlatPlayer::SeekDistance() const {
    // Past the end the root only rests on it: walking there is enough.
    const int64_t current = m_root->GetCurrentFrame();
    const int64_t target = std::min<int64_t>(current + m_pendingSeekFrames, m_root->GetEndFrame());
    return std::max<int64_t>(0, target - current);
}

// A step, called once per drawn frame after ApplyDrawState:
// - a pending forward seek walks to its frame: silently (the root's own script and sound keys
//   skipped, images off) up to the frame before it, then one advance with images;
// - a pending restart shows the root's current frame;
// - paused, or no new frame due: the current frame is applied again;
// - otherwise the due frames are advanced, images only for the last of them. Time that ran
//   backwards advances one frame.
void CFlatPlayer::Step() {
    if (!m_root || !m_flat) return;
    m_particles.StartPass();
    const int32_t due = DueFrames();
    if (m_seekPending && m_pendingSeekFrames >= 1) {
        // A root about to show its current frame again needs one advance more to move on.
        const int64_t firstFrame = m_root->IsFirstFrame() ? 1 : 0;
        const int64_t distance = SeekDistance();
        int64_t silent = std::max<int64_t>(0, distance + firstFrame - 1);
        const int64_t most = MaxStepFrames();
        if (silent > most) {
            m_root->SkipTo(m_root->GetCurrentFrame() + distance - most - 1);
            silent = most;
        }
        for (int64_t i = 0; i < silent; ++i) {
            CFlatVisitedFrames visited;
            m_root->Advance(true, visited, true, m_drawState, false);
        }
        m_root->AdvanceOne(true, m_drawState, true);
        m_restartPending = false;
    } else if (m_seekPending && m_pendingSeekFrames == 0) {
        m_root->ApplyCurrent(m_drawState);
        m_restartPending = false;
    } else if (m_restartPending) {
        m_restartPending = false;
        m_root->AdvanceOne(true, m_drawState, true);
    } else if (m_paused || due == m_steppedFrames) {
        m_root->ApplyCurrent(m_drawState);
    } else {
        const int64_t catchUp = std::min<int64_t>(int64_t{due} - 1 - m_steppedFrames, MaxStepFrames());
        for (int64_t i = 0; i < catchUp; ++i) m_root->AdvanceOne(true, m_drawState, false);
        m_root->AdvanceOne(true, m_drawState, true);
    }
    m_seekPending = false;
    m_pendingSeekFrames = 0;
    m_steppedFrames = due;
}

int64_t CFlatPlayer::MaxStepFrames() const {
    return std::clamp<int64_t>(kFlatMaxStepLayerFrames / std::max(1, m_liveLayers), 1, kFlatMaxStepFrames);
}

void CFlatPlayer::QueueDraw() {
    if (m_root) m_root->QueueDraw();
}

bool CFlatPlayer::HitTest(int32_t x, int32_t y, bool pixelTest) {
    if (!m_root) return false;
    m_particles.StartPass();
    m_root->ApplyCurrent(m_drawState);
    return m_root->HitTest(x, y, pixelTest);
}

bool CFlatPlayer::Seek(int32_t frame) {
    if (!m_root) return false;
    // The time already spent in the current frame does not count towards the one after the target.
    m_elapsed = 0;
    m_seekBaseFrames = m_steppedFrames;
    m_root->ClearStopped();
    if (frame < m_root->GetCurrentFrame()) {
        m_root->SeekFrame(frame);
        m_restartPending = true;
        // The later request wins over a forward seek still waiting.
        m_seekPending = false;
        m_pendingSeekFrames = 0;
        return true;
    }
    m_seekPending = true;
    m_pendingSeekFrames = frame - m_root->GetCurrentFrame();
    return true;
}

void CFlatPlayer::FastForward() {
    if (!m_root) return;
    m_particles.StartPass();
    const auto& main = m_flat->GetMainTimeLine();
    const int64_t last = int64_t{main ? main->endFrame : -1} - 1;
    int64_t i = m_steppedFrames;
    const int64_t most = MaxStepFrames();
    if (last - i > most) {
        // Only the last frames are walked; the root starts where they begin.
        const int64_t skip = last - i - most;
        m_root->SkipTo(m_root->GetCurrentFrame() + skip - (m_root->IsFirstFrame() ? 1 : 0));
        i += skip;
    }
    for (; i < last; ++i) {
        const bool firstFrame = m_root->IsFirstFrame();
        const int32_t before = m_root->GetCurrentFrame();
        CFlatVisitedFrames visited;
        m_root->Advance(false, visited, false, m_drawState, false);
        if (!firstFrame && (m_root->IsStopped() || int64_t{m_root->GetCurrentFrame()} != int64_t{before} + 1)) break;
    }
    CFlatVisitedFrames visited;
    m_root->Advance(false, visited, false, m_drawState, true);
}

void CFlatPlayer::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const {
    if (m_root) m_root->CollectEngineSprites(out);
}

void CFlatPlayer::GetDebugText(std::string& text) const {
    if (m_flat)
        m_flat->GetDebugText(text);
    else
        text.clear();
}

bool CFlatPlayer::HasDisplayElement() const { return m_root && m_root->HasDisplayElement(); }

bool CFlatPlayer::Start() {
    m_restartPending = true;
    // A forward seek still waiting would otherwise walk on from the restarted frame.
    m_seekPending = false;
    m_pendingSeekFrames = 0;
    if (m_root) m_root->Restart();
    return true;
}

bool CFlatPlayer::IsAtEnd() const {
    if (!m_root || !m_flat) return true;
    const auto& main = m_flat->GetMainTimeLine();
    if (!main) return false;
    return m_root->GetCurrentFrame() == main->endFrame;
}

int32_t CFlatPlayer::GetCurrentFrame() const {
    if (!m_root) return 0;
    return SaturateToInt32(int64_t{m_root->GetCurrentFrame()} + m_pendingSeekFrames);
}

int32_t CFlatPlayer::GetEndFrame() const {
    if (!m_root || !m_flat || !m_flat->GetMainTimeLine()) return -1;
    return m_flat->GetMainTimeLine()->endFrame;
}

bool CFlatPlayer::SeekToEnd() {
    if (!m_root || !m_flat) return false;
    const auto& main = m_flat->GetMainTimeLine();
    m_root->SeekFrame(main ? main->endFrame : -1);
    return true;
}

int32_t CFlatPlayer::FindLabelFrame(const std::string& label) const {
    return m_flat ? m_flat->FindScriptKeyFrame(label) : 0;
}

bool CFlatPlayer::SeekToLabel(const std::string& label) {
    if (!m_flat) return false;
    const int32_t frame = FindLabelFrame(label);
    if (frame == -1) return false;
    return Seek(frame);
}

void CFlatPlayer::SetLayerEnabled(const std::string& name, bool enabled) {
    if (m_root) m_root->SetLayerEnabled(name, enabled);
}

bool CFlatPlayer::IsLayerEnabled(const std::string& name) const { return m_root && m_root->IsLayerEnabled(name); }

void CFlatPlayer::RefreshImageName(const std::string& name) {
    if (m_root) m_root->RefreshImageName(name);
}

void CFlatPlayer::RefreshSoundName(const std::string& name) {
    if (m_root) m_root->RefreshSoundName(name);
}

void CFlatPlayer::RefreshImageNames() {
    if (!m_root || !m_flat) return;
    std::vector<std::string> names;
    m_flat->GetImageNames(names);
    for (const auto& name : names) m_root->RefreshImageName(name);
}

void CFlatPlayer::RefreshSoundNames() {
    if (!m_root || !m_flat) return;
    std::vector<std::string> names;
    m_flat->GetSoundNames(names);
    for (const auto& name : names) m_root->RefreshSoundName(name);
}

void CFlatPlayer::SuspendTextures() {
    m_textureSuspend = true;
    if (m_root) m_root->SuspendTextures();
}

void CFlatPlayer::ResumeTextures() {
    m_textureSuspend = false;
    if (m_root) m_root->ResumeTextures();
}

}  // namespace partsengine
