#include "partsengine/flat/flatemitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/construction/raster/coverage.h"
#include "partsengine/flat/flattimeline.h"
#include "partsengine/sprites/bezier.h"

namespace partsengine {

namespace {

using math3d::S3D;

constexpr double kDrawScale = 2.3283064370807974e-10;  // (2^32 + 1) / 2^64
namespace flatemitter {
constexpr float kDegreeToRadian = 0.017453292f;
constexpr float kRadianToDegree = 57.295776f;
}  // namespace flatemitter
constexpr int32_t kTargetPixelTries = 100;
constexpr int32_t kSpreadCandidates = 1000;

// Truncation of a float product, saturated (the totals of a file are not to be trusted).
int64_t Trunc64(float v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(static_cast<double>(v), -9.0e15, 9.0e15));
}

float Lerp(float a, float b, float p) { return a + (b - a) * p; }

S3D Scale(const S3D& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

float Dot(const S3D& a, const S3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

S3D Cross(const S3D& a, const S3D& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

bool IsZero(const S3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// v turned about the axis (normalised here; a zero axis leaves v as it is) by the angle.
S3D RotateAbout(const S3D& v, const S3D& axis, float degrees) {
    const S3D k = axis.Normalize();
    if (IsZero(k)) return v;
    const float theta = degrees * flatemitter::kDegreeToRadian;
    const float c = std::cos(theta), s = std::sin(theta);
    const S3D kxv = Cross(k, v);
    const float kv = Dot(k, v) * (1.0f - c);
    return {v.x * c + kxv.x * s + k.x * kv, v.y * c + kxv.y * s + k.y * kv, v.z * c + kxv.z * s + k.z * kv};
}

// The perpendicular the spreads tilt about: the cross product with (10, 10, 10), turned about
// the direction by r mod 360 degrees.
S3D TurnedPerpendicular(const S3D& direction, uint32_t r) {
    const S3D perpendicular = Cross(direction, S3D{10.0f, 10.0f, 10.0f});
    return RotateAbout(perpendicular, direction, static_cast<float>(r % 360u));
}

// What a particle travels along its direction at that age, in metres (no target).
float Distance(const CFlatEmitterData& e, float age, float frameTime, float k) {
    float t = age * frameTime;
    const float s = e.speed * k;
    const float acc = e.acceleration * k;
    if (acc < 0.0f) t = std::min(t, -s / acc);
    float d = acc * t * t / 2.0f + s * t;
    const float x = e.easedDistance * k;
    const float q = e.easingPower * k;
    const float p = age / static_cast<float>(e.lifetime);
    if (x != 0.0f) {
        if (q > 1.0f)
            d += std::pow(p, q) * x;
        else if (q < -1.0f)
            d += (1.0f - std::pow(1.0f - p, -q)) * x;
        else
            d += p * x;
    }
    return d;
}

void ClearUninherited(const CFlatEmitterData& e, STransformEntry& entry) {
    if (e.flipLeftRightInherit == 0) entry.flipLeftRight = false;
    if (e.flipTopBottomInherit == 0) entry.flipTopBottom = false;
    if (e.positionInherit == 0) entry.x = entry.y = 0.0f;
    if (e.originInherit == 0) entry.originX = entry.originY = 0;
    if (e.rotationInherit == 0) entry.rotationX = entry.rotationY = entry.rotationZ = 0.0f;
    if (e.scaleInherit == 0) entry.scaleX = entry.scaleY = 1.0f;
}

void CopyFollowed(const CFlatEmitterData& e, const STransformEntry& from, STransformEntry& to) {
    if (e.flipLeftRightInherit == 1) to.flipLeftRight = from.flipLeftRight;
    if (e.flipTopBottomInherit == 1) to.flipTopBottom = from.flipTopBottom;
    if (e.positionInherit == 1) to.x = from.x, to.y = from.y;
    if (e.originInherit == 1) to.originX = from.originX, to.originY = from.originY;
    if (e.rotationInherit == 1)
        to.rotationX = from.rotationX, to.rotationY = from.rotationY, to.rotationZ = from.rotationZ;
    if (e.scaleInherit == 1) to.scaleX = from.scaleX, to.scaleY = from.scaleY;
}

S3D KeyPosition(const CFlatLayerInstance& layer, int32_t frame) {
    return {layer.GetKeyPositionX(frame), layer.GetKeyPositionY(frame), 0.0f};
}

// The alpha of a particle of that age: rising over the fade-in, falling over the fade-out.
int32_t FadeAlpha(const CFlatEmitterData& e, float age, float lifetime) {
    if (age < static_cast<float>(e.fadeInFrames))
        return TruncToInt(static_cast<double>(age * 255.0f / static_cast<float>(e.fadeInFrames)));
    if (age > lifetime - static_cast<float>(e.fadeOutFrames))
        return TruncToInt(static_cast<double>((lifetime - age) * 255.0f / static_cast<float>(e.fadeOutFrames)));
    return 255;
}

// How far a particle has fallen after t seconds, in metres: against air resistance where it has
// a mass and a resistance, freely otherwise.
float Fall(const CFlatEmitterData& e, float t) {
    if (!e.gravity) return 0.0f;
    if (e.mass != 0.0f && e.airResistance != 0.0f)
        return (t - (e.mass / e.airResistance) * (1.0f - std::exp(-t * e.airResistance / e.mass))) *
               (e.mass * 9.80665f / e.airResistance);
    return 4.903325f * t * t;
}

// How far along its curve a targeted particle is, t seconds into a life of `span`: as its
// acceleration carries it, or by its age alone without one (or without a span: no frame time).
float BezierProgress(const CFlatEmitterData& e, float t, float span, float speedFactor, float byAge) {
    const float c = e.acceleration * speedFactor;
    const float whole = span * span * c / 2.0f;
    if (c > 0.0f && whole != 0.0f) return (t * t * c / 2.0f) / whole;
    if (c < 0.0f && whole != 0.0f) return 1.0f - ((span - t) * (span - t) * c / 2.0f) / whole;
    return byAge;
}

}  // namespace

float FlatEmitterDraw(math::CMSequenceRand* generator) {
    if (!generator) return 0.0f;
    return static_cast<float>(static_cast<double>(generator->Next()) * kDrawScale);
}

std::vector<int32_t> MakeFlatSpawnCounts(int32_t total, int32_t emissionFrames) {
    if (emissionFrames <= 0) return {};
    const int32_t e = emissionFrames;
    std::vector<int32_t> counts(static_cast<size_t>(e), 0);
    // A total of 0 or below emits nothing (the spread over the frames would make the first
    // frame emit one particle).
    if (total <= 0) return counts;
    const auto entry = [](float step, int32_t k) {
        const int64_t n = Trunc64(static_cast<float>(k) * step) - Trunc64(static_cast<float>(k - 1) * step);
        return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    };
    if (e == 1) {
        counts[0] = total;
    } else if (total == 1) {
        counts[0] = 1;
    } else if (e > total) {
        const float step = static_cast<float>(total - 1) / static_cast<float>(e - 1);
        counts[0] = 1;
        for (int32_t k = 1; k < e; ++k) counts[static_cast<size_t>(k)] = entry(step, k);
    } else if (e < total) {
        const float step = static_cast<float>(total) / static_cast<float>(e);
        for (int32_t k = 1; k <= e; ++k) counts[static_cast<size_t>(k - 1)] = entry(step, k);
    } else {
        std::fill(counts.begin(), counts.end(), 1);
    }
    return counts;
}

CFlatEmitterInstance::CFlatEmitterInstance(const CFlatLayerInstance* layer, const CFlatNamePairs* pairs,
                                           SFlatParticleBudget* budget)
    : m_pairs(pairs), m_layer(layer), m_budget(budget ? budget : &m_ownBudget) {}

CFlatEmitterInstance::~CFlatEmitterInstance() { ReleaseBudget(); }

void CFlatEmitterInstance::DropShown() {
    if (m_shownPass == m_budget->pass) m_budget->shown -= m_shown;
    m_shown = 0;
}

void CFlatEmitterInstance::ReleaseBudget() {
    DropShown();
    m_budget->pooled -= static_cast<int64_t>(m_images.size());
    if (m_bound) --m_budget->emitters;
    m_bound = false;
}

void CFlatEmitterInstance::Bind(FlatDataPtr flat, std::shared_ptr<const CFlatEmitterData> emitter) {
    if (!flat || !emitter) return;
    Reset();
    m_flat = std::move(flat);
    m_emitter = std::move(emitter);
    m_bound = true;
    ++m_budget->emitters;
    // One generator for each emission frame that can be alive at once.
    m_rand.SetCapacity(m_emitter->lifetime);
    m_dataVersion = m_flat->GetDataVersion();
    // Without a component that follows, the follow update would give the birth entry back.
    const CFlatEmitterData& e = *m_emitter;
    m_follows = e.positionInherit == 1 || e.originInherit == 1 || e.rotationInherit == 1 || e.scaleInherit == 1 ||
                e.flipLeftRightInherit == 1 || e.flipTopBottomInherit == 1 || e.alphaInherit == 1 ||
                e.addColorInherit == 1 || e.multiplyColorInherit == 1 || e.drawFilterInherit == 1;
    const auto& layer = m_layer->Layer();
    const int64_t frames = layer ? int64_t{layer->length} - m_emitter->lifetime + 1 : 0;
    // A lifetime of 0 or below emits nothing.
    if (m_emitter->lifetime > 0 && frames > 0)
        m_spawnCounts = MakeFlatSpawnCounts(m_emitter->particleTotal, static_cast<int32_t>(frames));
}

void CFlatEmitterInstance::Reset() {
    ReleaseBudget();
    m_history.clear();
    m_images.clear();
    m_usedImages = 0;
    m_particles.clear();
    m_spawnCounts.clear();
    m_lastFrame = -1;
    m_emitter.reset();
    m_flat.reset();
}

void CFlatEmitterInstance::HideAll() {
    for (const auto& image : m_images) image->SetVisible(false);
    DropShown();
    m_usedImages = 0;
    m_particles.clear();
    TrimImages();
}

void CFlatEmitterInstance::TrimImages() {
    if (m_budget->pooled <= kFlatMaxParticles || m_images.size() <= m_usedImages) return;
    m_budget->pooled -= static_cast<int64_t>(m_images.size() - m_usedImages);
    m_images.resize(m_usedImages);
}

void CFlatEmitterInstance::Evaluate(int32_t frame, const CDrawState& layerState, bool evaluate) {
    if (!m_flat || !m_emitter || !m_layer->Layer()) return;
    if (!layerState.visible) {
        HideAll();
        return;
    }
    if (frame < m_layer->Layer()->startFrame) return;
    // Without a lifetime nothing is ever emitted, and nothing is remembered either.
    if (m_emitter->lifetime <= 0) return;
    RecordHistory(layerState, frame == m_lastFrame);
    m_lastFrame = frame;
    if (evaluate && m_layer->HasKeyAt(frame)) EvaluateParticles(frame);
}

void CFlatEmitterInstance::RecordHistory(const CDrawState& state, bool repeat) {
    const CFlatEmitterData& e = *m_emitter;
    if (e.historyMode == 1) {
        m_history.clear();
        m_history.push_back({state, {}});
        return;
    }
    if (repeat && !m_history.empty()) m_history.pop_back();
    // No particle is older than the layer is long: entries beyond it would never be read. Older
    // particles than the player's share allows are placed from the oldest entry kept.
    const int64_t share = kFlatMaxHistoryEntries / std::max<int64_t>(1, m_budget->emitters);
    const size_t keep = static_cast<size_t>(
        std::max<int64_t>(1, std::min({int64_t{e.lifetime}, int64_t{m_layer->Layer()->length}, share})));
    while (m_history.size() >= keep) m_history.pop_front();
    if (e.historyMode == 2) {
        m_history.push_back({state, {}});
        return;
    }
    ComposeAtBirth(state);
    m_history.push_back(m_current);
}

void CFlatEmitterInstance::Recompose(CComposedDrawState& composed) const {
    CPartsTransform transform;
    const CProjection& projection = composed.state.GetProjection();
    for (const STransformEntry& t : composed.chain)
        transform.ApplyPlacement(t.x, t.y, projection, t.scaleX, t.scaleY, t.rotationX, t.rotationY, t.rotationZ,
                                 t.originX, t.originY, t.flipLeftRight, t.flipTopBottom);
    composed.state.transform = transform;
}

void CFlatEmitterInstance::ComposeAtBirth(const CDrawState& state) {
    const CFlatEmitterData& e = *m_emitter;
    m_chain.clear();
    m_layer->CollectPlacementChain(m_chain);
    std::reverse(m_chain.begin(), m_chain.end());
    for (STransformEntry& entry : m_chain) ClearUninherited(e, entry);
    m_current.chain = m_chain;
    m_current.state = state;
    Recompose(m_current);
    CDrawState& s = m_current.state;
    if (e.multiplyColorInherit == 0) std::fill(std::begin(s.multiply), std::end(s.multiply), 255);
    if (e.addColorInherit == 0) std::fill(std::begin(s.add), std::end(s.add), 0);
    if (e.drawFilterInherit == 0) s.drawFilter = 0;
    if (e.alphaInherit == 0) s.alpha = 255;
}

CComposedDrawState CFlatEmitterInstance::FollowUpdate(const CComposedDrawState& birth) const {
    const CFlatEmitterData& e = *m_emitter;
    CComposedDrawState out = birth;
    const std::vector<STransformEntry>& current = m_current.chain;
    // Grown at the root's end, so that both chains line up at the emitter's layer.
    if (out.chain.size() < current.size())
        out.chain.insert(out.chain.begin(), current.size() - out.chain.size(), STransformEntry{});
    for (size_t j = 0; j < current.size(); ++j)
        CopyFollowed(e, current[current.size() - 1 - j], out.chain[out.chain.size() - 1 - j]);
    Recompose(out);
    out.state.TakeTransformCopyEffects(m_current.state, out.state, e.alphaInherit == 1, e.addColorInherit == 1,
                                       e.multiplyColorInherit == 1, e.drawFilterInherit == 1);
    return out;
}

uint32_t CFlatEmitterInstance::DrawRaw() {
    math::CMSequenceRand* generator = m_rand.Current();
    return generator ? generator->Next() : 0u;
}

void CFlatEmitterInstance::GetParticleAnchor(int32_t& x, int32_t& y) const {
    x = y = 0;
    if (!m_flat || !m_emitter) return;
    int32_t w = 0, h = 0;
    const std::string& name = m_emitter->particleName;
    if (m_pairs->GetCGPairSurface(name).IsValid())
        m_pairs->GetCGPairSize(name, w, h);
    else
        m_flat->GetImageSize(name, w, h);
    const int32_t mode = m_emitter->originMode;
    if (mode == 2 || mode == 5 || mode == 8) x = w / 2;
    if (mode == 3 || mode == 6 || mode == 9) x = w;
    if (mode == 4 || mode == 5 || mode == 6) y = h / 2;
    if (mode == 7 || mode == 8 || mode == 9) y = h;
}

math3d::S3D CFlatEmitterInstance::FindTargetPixel() {
    const std::string& name = m_emitter->targetImageName;
    common::CInterfacePtr<ISurface> surface = m_pairs->GetCGPairSurface(name);
    common::CRect rect(0, 0, 0, 0);
    if (surface.IsValid()) {
        rect = common::CRect(0, 0, surface->GetWidth(), surface->GetHeight());
    } else {
        surface = m_flat->GetImage(name);
        if (surface.IsNull()) return {};
        if (!m_flat->GetAtlasRect(name, rect)) rect = common::CRect(0, 0, surface->GetWidth(), surface->GetHeight());
    }
    const int32_t w = rect.size.width, h = rect.size.height;
    if (w <= 0 || h <= 0) return {};
    const bool hasAlpha = surface->HasAlpha();
    for (int32_t i = 0; i < kTargetPixelTries; ++i) {
        // A draw can round to 1.0: the last column and row stand for it.
        const int32_t x = std::clamp(TruncToInt(static_cast<double>(static_cast<float>(w) * Draw())), 0, w - 1);
        const int32_t y = std::clamp(TruncToInt(static_cast<double>(static_cast<float>(h) * Draw())), 0, h - 1);
        const int64_t sx = int64_t{rect.position.x} + x, sy = int64_t{rect.position.y} + y;
        // An atlas rectangle reaching past its sheet shows nothing there.
        if (sx < 0 || sy < 0 || sx >= surface->GetWidth() || sy >= surface->GetHeight()) continue;
        if (hasAlpha && surface->GetPixelAddress(static_cast<int32_t>(sx), static_cast<int32_t>(sy))[3] == 0) continue;
        const float mpp = m_flat->GetMetresPerPixel();
        return {static_cast<float>(x) * mpp, static_cast<float>(y) * mpp, 0.0f};
    }
    return {};
}

CFlatImageInstance& CFlatEmitterInstance::NextImage() {
    if (m_usedImages < m_images.size()) return *m_images[m_usedImages++];
    auto image = std::make_unique<CFlatImageInstance>(m_pairs);
    if (m_textureSuspend) image->SuspendTextures();
    const std::string& name = m_emitter->particleName;
    if (const auto motion = m_flat->GetStopMotion(name))
        image->Load(motion->framesPerImage, motion->sequenceMode, m_flat, motion->baseName);
    else
        image->Load(0, kFlatSequenceSingle, m_flat, name);
    m_images.push_back(std::move(image));
    ++m_budget->pooled;
    ++m_usedImages;
    return *m_images.back();
}

void CFlatEmitterInstance::EvaluateParticles(int32_t frame) {
    // The images used this frame are placed and shown, the rest hidden afterwards. The budget is
    // what the player's other emitters leave.
    m_usedImages = 0;
    m_particles.clear();
    DropShown();
    GetParticleAnchor(m_anchorX, m_anchorY);
    const CFlatLayerData& layer = *m_layer->Layer();
    const int64_t start = layer.startFrame;
    const int64_t lastEmission = start + int64_t{layer.length} - m_emitter->lifetime;
    const int64_t first = std::max<int64_t>(start, int64_t{frame} - m_emitter->lifetime + 1);
    const int64_t last = std::min<int64_t>(frame, lastEmission);
    int32_t budget = static_cast<int32_t>(std::max<int64_t>(0, kFlatMaxParticles - m_budget->shown));
    for (int64_t i = first; i <= last; ++i) {
        const int64_t index = i - start;
        if (index < 0 || index >= static_cast<int64_t>(m_spawnCounts.size())) continue;
        const int32_t count = m_spawnCounts[static_cast<size_t>(index)];
        if (count <= 0 || !m_layer->HasKeyAt(static_cast<int32_t>(i))) continue;
        if (!EmitFrame(frame, static_cast<int32_t>(i), count, budget)) break;
    }
    for (size_t i = m_usedImages; i < m_images.size(); ++i) m_images[i]->SetVisible(false);
    m_shown = static_cast<int32_t>(m_usedImages);
    m_shownPass = m_budget->pass;
    m_budget->shown += m_shown;
    TrimImages();
}

// What the particles of one emission frame share; nothing here is drawn.
struct CFlatEmitterInstance::SEmission {
    int32_t emissionFrame = 0;
    int32_t ageFrames = 0;
    float age = 0.0f, lifetime = 0.0f;
    float progress = 0.0f;  // age / lifetime
    float frameTime = 0.0f, ppm = 0.0f, mpp = 0.0f;
    S3D motion;     // the layer's travel direction at the emission frame
    S3D reference;  // where the particles start from, as the position inherit mode says
    int32_t alpha = 255;
    CDrawState base;  // the state at birth (followed where asked), the fall applied
};

// A particle's drawn values and what its travel makes of them.
struct CFlatEmitterInstance::SDrawnParticle {
    float scaleX = 0.0f, scaleY = 0.0f;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
    S3D offset;  // in the emission area, metres
    S3D direction;
    S3D displacement;  // travelled, metres
};

bool CFlatEmitterInstance::EmitFrame(int32_t frame, int32_t emissionFrame, int32_t count, int32_t& budget) {
    const SEmission emission = PrepareEmission(frame, emissionFrame);
    SelectGenerator(emissionFrame);
    const int32_t n = TakeFromBudget(count, budget);
    for (int32_t particle = 0; particle < n; ++particle) ShowParticle(emission, DrawParticle(emission));
    return budget > 0;
}

CFlatEmitterInstance::SEmission CFlatEmitterInstance::PrepareEmission(int32_t frame, int32_t emissionFrame) const {
    const CFlatEmitterData& e = *m_emitter;
    SEmission f;
    f.emissionFrame = emissionFrame;
    f.ageFrames = frame - emissionFrame;
    f.age = static_cast<float>(f.ageFrames);
    f.lifetime = static_cast<float>(e.lifetime);
    f.progress = f.age / f.lifetime;
    // A flat of 0 or fewer frames per second stands still rather than moving by infinities.
    f.frameTime = m_flat->GetFPS() > 0 ? m_flat->GetFrameTime() : 0.0f;
    f.ppm = m_flat->GetPixelsPerMetre();
    f.mpp = m_flat->GetMetresPerPixel();
    f.motion = LayerMotion(emissionFrame);
    f.alpha = FadeAlpha(e, f.age, f.lifetime);
    const float fall = Fall(e, f.age * f.frameTime);
    CComposedDrawState followed;
    const CComposedDrawState& birth = BirthState(f.ageFrames, followed);
    f.base.projection = birth.state.projection;
    f.base.Offset(0.0f, fall * f.ppm);
    f.base.Inherit(birth.state);
    if (e.positionInherit == 1)
        f.reference = KeyPosition(*m_layer, frame);
    else if (e.positionInherit == 2)
        f.reference = KeyPosition(*m_layer, emissionFrame);
    return f;
}

S3D CFlatEmitterInstance::LayerMotion(int32_t i) const {
    const CFlatLayerInstance& layer = *m_layer;
    // A layer may start or end at the ends of the int32 range: no neighbour lies beyond them.
    if (i > INT32_MIN && layer.HasKeyAt(i - 1)) return (KeyPosition(layer, i) - KeyPosition(layer, i - 1)).Normalize();
    if (i < INT32_MAX && layer.HasKeyAt(i + 1)) return (KeyPosition(layer, i + 1) - KeyPosition(layer, i)).Normalize();
    return {};
}

const CComposedDrawState& CFlatEmitterInstance::BirthState(int32_t ageFrames, CComposedDrawState& followed) const {
    const int64_t birthIndex = std::max<int64_t>(0, static_cast<int64_t>(m_history.size()) - 1 - ageFrames);
    const CComposedDrawState& birth = m_history[static_cast<size_t>(birthIndex)];
    // The newest entry is the current placement already.
    if (!m_follows || m_current.chain.empty() || static_cast<size_t>(birthIndex) + 1 == m_history.size()) return birth;
    followed = FollowUpdate(birth);
    return followed;
}

void CFlatEmitterInstance::SelectGenerator(int32_t emissionFrame) {
    // One generator an emission frame, so that a seek draws what playing there draws; the seed
    // wraps rather than overflowing.
    const auto ordinal = static_cast<uint32_t>(int64_t{emissionFrame} - m_layer->Layer()->startFrame + 1);
    m_rand.Select(static_cast<int32_t>(static_cast<uint32_t>(m_emitter->seed) * ordinal));
}

int32_t CFlatEmitterInstance::TakeFromBudget(int32_t count, int32_t& budget) {
    const int32_t n = std::min(count, budget);
    if (n < count && !m_capTraced) {
        m_capTraced = true;
        common::TraceOutputLine(common::FormatString(
            common::Cp932("【フラット】エミッタ【%s】の粒子が多すぎます。フラット全体で %d 個を超える分は表示しません")
                .c_str(),
            m_layer->Layer()->itemName.c_str(), kFlatMaxParticles));
    }
    budget -= n;
    return n;
}

// The draws are made in the order the file's particles were made with: scale, area, rotation,
// direction and its spread, speed, then the target pixel. A draw is made even where its value
// goes unused, so that the particles after it draw the same words.
CFlatEmitterInstance::SDrawnParticle CFlatEmitterInstance::DrawParticle(const SEmission& f) {
    const CFlatEmitterData& e = *m_emitter;
    SDrawnParticle d;
    const float overall =
        DrawSpread(e.scaleStart, e.scaleStartSpread, e.scaleEnd, e.scaleEndSpread, e.scaleSpreadShared, f.progress);
    d.scaleX = DrawSpread(e.scaleXStart, e.scaleXStartSpread, e.scaleXEnd, e.scaleXEndSpread, e.scaleSpreadShared,
                          f.progress) *
               overall;
    d.scaleY = DrawSpread(e.scaleYStart, e.scaleYStartSpread, e.scaleYEnd, e.scaleYEndSpread, e.scaleSpreadShared,
                          f.progress) *
               overall;
    d.offset = DrawAreaOffset();
    d.rotationX = DrawSpread(e.rotationXStart, e.rotationXStartSpread, e.rotationXEnd, e.rotationXEndSpread,
                             e.rotationSpreadShared, f.progress);
    d.rotationY = DrawSpread(e.rotationYStart, e.rotationYStartSpread, e.rotationYEnd, e.rotationYEndSpread,
                             e.rotationSpreadShared, f.progress);
    d.rotationZ = DrawSpread(e.rotationZStart, e.rotationZStartSpread, e.rotationZEnd, e.rotationZEndSpread,
                             e.rotationSpreadShared, f.progress);
    d.direction = DrawDirection(f.motion, d.offset);
    if (e.faceMotion && !IsZero(d.direction))
        d.rotationZ = d.rotationZ + std::atan2(d.direction.y, d.direction.x) * flatemitter::kRadianToDegree + 90.0f;
    const float speedFactor = 1.0f - (Draw() - 0.5f) * e.speedSpread * 0.01f;
    d.displacement = Travel(f, d.offset, d.direction, speedFactor);
    return d;
}

float CFlatEmitterInstance::DrawSpread(float start, float startSpread, float end, float endSpread, bool shared,
                                       float progress) {
    const float ua = Draw(), ub = Draw();
    // A shared spread moves the end as much as the start; its draw is made all the same.
    const float offset = (ua - 0.5f) * startSpread;
    const float endOffset = shared ? offset : (ub - 0.5f) * endSpread;
    return Lerp(start + offset, end + endOffset, progress);
}

S3D CFlatEmitterInstance::DrawAreaOffset() {
    const CFlatEmitterData& e = *m_emitter;
    if (e.areaShape == 3) {
        const float ua = Draw(), ub = Draw();
        return {(ua - 0.5f) * e.areaSizeA, (ub - 0.5f) * e.areaSizeB, 0.0f};
    }
    if (e.areaShape == 1 || e.areaShape == 2) {
        // A random way out, flat for shape 2, at a drawn distance between the two sizes.
        const float ux = Draw(), uy = Draw();
        const float uz = e.areaShape == 1 ? Draw() : 0.5f;
        const S3D way = S3D{ux - 0.5f, uy - 0.5f, uz - 0.5f}.Normalize();
        return Scale(way, e.areaSizeB + (e.areaSizeA - e.areaSizeB) * Draw());
    }
    Draw();
    return {};
}

S3D CFlatEmitterInstance::DrawDirection(const S3D& motion, const S3D& offset) {
    const CFlatEmitterData& e = *m_emitter;
    const S3D vector{e.directionX, e.directionY, e.directionZ};
    S3D direction;
    switch (e.directionMode) {
    case 0: {
        const float dx = Draw(), dy = Draw(), dz = Draw();
        direction = S3D{dx - 0.5f, dy - 0.5f, dz - 0.5f}.Normalize();
        break;
    }
    case 1: direction = DrawSpreadDirection(vector); break;
    case 2: direction = DrawSpreadDirection(motion); break;
    case 3: direction = DrawSpreadDirection(-motion); break;
    case 4: {
        const S3D perpendicular = TurnedPerpendicular(vector, DrawRaw());
        direction = DrawSpreadDirection(perpendicular);
        break;
    }
    case 5: direction = offset; break;
    default: break;
    }
    return direction.Normalize();
}

S3D CFlatEmitterInstance::DrawSpreadDirection(const S3D& direction) {
    const CFlatEmitterData& e = *m_emitter;
    if (m_dataVersion >= 14) {
        // Tilted by a drawn angle about a drawn perpendicular.
        const S3D axis = TurnedPerpendicular(direction, DrawRaw());
        return RotateAbout(direction, axis, (Draw() - 0.5f) * e.spreadAngle);
    }
    // Older flats: the first of a run of drawn candidates inside a cone of drawn half-angle.
    const float half = Draw() * e.spreadAngle / 2.0f;
    if (!(half > 0.0f)) return direction;
    const S3D unit = direction.Normalize();
    const float limit = std::cos(half * flatemitter::kDegreeToRadian);
    for (int32_t c = 0; c < kSpreadCandidates; ++c) {
        const float c1 = Draw(), c2 = Draw(), c3 = Draw(), c4 = Draw(), c5 = Draw(), c6 = Draw();
        const S3D candidate = S3D{c1 - c2, c3 - c4, c5 - c6}.Normalize();
        if (Dot(candidate, unit) >= limit) return candidate;
    }
    return direction;
}

S3D CFlatEmitterInstance::Travel(const SEmission& f, const S3D& offset, const S3D& direction, float speedFactor) {
    const CFlatEmitterData& e = *m_emitter;
    if (e.targetMode != 1 && e.targetMode != 2) return Scale(direction, Distance(e, f.age, f.frameTime, speedFactor));
    // Along a Bezier curve from the start, through where the particle would travel in its life,
    // to the target (plus a drawn opaque pixel of the target image in mode 2).
    S3D end{e.targetX, e.targetY, e.targetZ};
    if (e.positionInherit == 1) end = end + f.reference;
    if (e.targetMode == 2) end = end + FindTargetPixel();
    const S3D p0 = f.reference + Scale(offset, f.ppm);
    const S3D p1 = p0 + Scale(direction, Distance(e, f.lifetime, f.frameTime, speedFactor) * f.ppm);
    const float progress = BezierProgress(e, f.age * f.frameTime, f.lifetime * f.frameTime, speedFactor, f.progress);
    const int32_t position = TruncToInt(static_cast<double>(progress * static_cast<float>(kBezierLengthSteps)));
    const S3D point = PointAtBezierLength(p0, p1, end, position);
    return Scale(point - Scale(offset, f.ppm) - f.reference, f.mpp);
}

void CFlatEmitterInstance::ShowParticle(const SEmission& f, const SDrawnParticle& d) {
    SPartsDrawProperties properties;
    properties.scaleY = d.scaleY;
    properties.angleX = d.rotationX;
    properties.angleY = d.rotationY;
    properties.angleZ = d.rotationZ;
    properties.originX = m_anchorX;
    properties.originY = m_anchorY;
    properties.originMode = 1;
    properties.drawFilter = m_emitter->drawFilter;
    properties.textureFiltering = 1;
    properties.alpha = f.alpha;
    properties.visible = true;
    CDrawState state = f.base;
    const float x = (d.offset.x + d.displacement.x) * f.ppm;
    const float y = (d.offset.y + d.displacement.y) * f.ppm;
    state.ApplyComponentProperties(x, y, d.scaleX, properties);

    // Applying the frame shows the element it selects.
    CFlatImageInstance& image = NextImage();
    image.ApplyFrame(f.ageFrames, state);

    SFlatParticle out;
    out.emissionFrame = f.emissionFrame;
    out.age = f.ageFrames;
    out.x = x;
    out.y = y;
    out.scaleX = d.scaleX;
    out.scaleY = d.scaleY;
    out.rotationX = d.rotationX;
    out.rotationY = d.rotationY;
    out.rotationZ = d.rotationZ;
    out.direction = d.direction;
    out.alpha = state.alpha;
    out.element = image.SelectElement(f.ageFrames);
    out.matrix = state.transform.matrix;
    m_particles.push_back(out);
}

void CFlatEmitterInstance::QueueDraw() {
    for (const auto& image : m_images) image->QueueDraw();
}

void CFlatEmitterInstance::RefreshImageName(const std::string& name) {
    for (const auto& image : m_images) image->RefreshName(name);
}

void CFlatEmitterInstance::CollectEngineSprites(std::vector<std::shared_ptr<quabbit::CSprite>>& out) const {
    for (const auto& image : m_images) image->CollectEngineSprites(out);
}

bool CFlatEmitterInstance::HitTest(int32_t x, int32_t y, bool pixelTest) {
    for (const auto& image : m_images)
        if (image->HitTest(x, y, pixelTest)) return true;
    return false;
}

bool CFlatEmitterInstance::HasDisplayElement() const {
    for (const auto& image : m_images)
        if (image->ElementCount() > 0) return true;
    return false;
}

void CFlatEmitterInstance::SuspendTextures() {
    m_textureSuspend = true;
    for (const auto& image : m_images) image->SuspendTextures();
}

void CFlatEmitterInstance::ResumeTextures() {
    m_textureSuspend = false;
    for (const auto& image : m_images) image->ResumeTextures();
}

}  // namespace partsengine
