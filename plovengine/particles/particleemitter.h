// One emitter of a particle effect: its settings and eleven keyed lists, read once from one
// sub-tree of the effect's EX data, and the evaluation of those lists over the effect's frames.
// The particles of a group share one copy of the record (a particle that changes it takes its own);
// it is a plain value with owned lists.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exfile/exreader.h"
#include "foundation/math3d/math3d.h"

namespace plovengine {

class CParticleEffect;

// A value that may change over a particle's life.
struct SEmitterRange {
    float start = 1.0f;
    float startSpread = 0.0f;
    float end = 1.0f;
    float endSpread = 0.0f;
    bool interpolate = true;
};

struct SEmitterPathKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float x = 0, y = 0, z = 0;
    float radius = 0;
    float angle = 0;  // degrees
};
struct SEmitterScalarKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float value = 0;
};
struct SEmitterRotationKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float x = 0, y = 0, z = 0;  // degrees
};
struct SEmitterColorKey {
    int32_t frame = 0;
    int32_t interpolation = 0;
    float r = 0, g = 0, b = 0, a = 1;
};

// x, y, z, radius, angle.
using SEmitterPathValue = std::array<float, 5>;
using SEmitterColor = std::array<float, 4>;

// The eleven keyed lists, in the order the script library addresses their switches.
enum EmitterList : int32_t {
    kListPosition = 0,
    kListSize,
    kListSizeX,
    kListSizeY,
    kListSizeZ,
    kListRotation,
    kListAlpha,
    kListMultiplyColor,
    kListAddColor,
    kListParticleMultiplyColor,
    kListParticleAddColor,
    kListCount,
};

// A view's per-emitter drawing state that the colour lists fold into.
struct SParticleColorState {
    SEmitterColor multiplyColor{1, 1, 1, 1};
    SEmitterColor addColor{0, 0, 0, 0};
    float alpha = 1.0f;
};

// Two values of a setting: value and spread.
template <class T>
struct SEmitterPair {
    T value{};
    T spread{};
};

class CParticleEmitter {
public:
    // A blank record (numbers 0, strings and lists empty, range flags on): what a particle
    // holds before it takes a copy of its emitter.
    CParticleEmitter();
    // Reads one emitter sub-tree; a null tree or a missing key takes the defaults.
    CParticleEmitter(int32_t id, IEXTreeReader* tree);

    CParticleEmitter(const CParticleEmitter&) = default;
    CParticleEmitter& operator=(const CParticleEmitter&) = default;
    CParticleEmitter(CParticleEmitter&&) noexcept = default;
    CParticleEmitter& operator=(CParticleEmitter&&) noexcept = default;

    // Evaluation over the effect's frames (neutral values for switched-off lists).
    SEmitterPathValue EvaluatePosition(float t) const;
    math3d::S3D EvaluateMoveDirection(float t) const;
    float EvaluateSizeFactor(float t) const;
    float EvaluateSizeFactorX(float t) const;
    float EvaluateSizeFactorY(float t) const;
    float EvaluateSizeFactorZ(float t) const;
    math3d::SQuaternion EvaluateRotation(float t) const;
    math3d::SQuaternion EvaluateOrientation(const CParticleEffect* effect, float t) const;
    int32_t GetFirstPositionKeyFrame() const { return positionKeys.empty() ? 0 : positionKeys.front().frame; }
    int32_t GetLastPositionKeyFrame() const { return positionKeys.empty() ? 0 : positionKeys.back().frame; }
    // (first, last) frames over which the emitter has anything to show.
    std::array<int32_t, 2> GetActiveFrameRange() const;
    void ApplyColorKeys(SParticleColorState& state, float t) const;

    // Set only by the effect, which keeps its look-up by name and id in step.
    int32_t GetId() const { return id; }
    const std::string& GetName() const { return name; }

    int32_t kind = 0;
    int32_t moveType = 0;
    int32_t spawnPositionType = 0;
    math3d::S3D spawnRange;
    int32_t count = 1;
    int32_t spawnRandomType = 0;
    SEmitterPair<int32_t> life;
    SEmitterRange size, sizeX, sizeY, sizeZ;
    SEmitterPair<float> offsetX, offsetY, offsetZ;
    int32_t directionType = 0;
    math3d::S3D direction;
    float directionAngle = 0;
    float directionAngleZScale = 1;
    int32_t goalType = 0;
    std::string goalEmitterName;
    float goalInfluence = 1;
    int32_t postureType = 1;
    std::string targetName;
    int32_t emitterLinkType = 0;
    SEmitterPair<float> speed, acceleration, moveDistance;
    SEmitterPair<float> moveCurve{1, 0};
    std::array<float, 4> moveEase{};
    bool freeFall = false;
    float mass = 0;
    float airResistance = 0;
    SEmitterRange rotationX{0, 0, 0, 0, true}, rotationY{0, 0, 0, 0, true}, rotationZ{0, 0, 0, 0, true};
    std::array<float, 4> rotationEaseX{}, rotationEaseY{}, rotationEaseZ{};
    SEmitterPair<float> alphaFadeInFrames, alphaFadeOutFrames;
    int32_t blendType = 1;
    bool drawShadow = false;
    bool castShadow = false;
    std::string texture;
    std::string polygon;
    std::string motion;
    std::string referenceBone;
    std::string referenceEmitter;
    std::array<bool, kListCount> listEnabled{};
    // Set by the load: a list whose frames never go down is searched, not scanned, so a particle's
    // keys cost log n however long the file makes them.
    std::array<bool, kListCount> listSorted{};
    std::vector<uint32_t> positionWalk, rotationWalk;  // BezierWalkStarts of those lists when in order
    std::vector<SEmitterPathKey> positionKeys;
    std::vector<SEmitterScalarKey> sizeKeys, sizeXKeys, sizeYKeys, sizeZKeys;
    std::vector<SEmitterRotationKey> rotationKeys;
    std::vector<SEmitterScalarKey> alphaKeys;
    std::vector<SEmitterColorKey> multiplyColorKeys, addColorKeys, particleMultiplyColorKeys, particleAddColorKeys;
    bool softFogEdge = true;
    int32_t loopCopyCount = 0;
    bool detachAfterSpawn = false;
    int32_t randomSeed = 0;
    bool visible = true;
    int32_t parentFolderUID = -1;
    bool showGizmo = false;
    bool showParticleGizmo = false;

private:
    friend class CParticleEffect;
    int32_t id = 0;
    std::string name;
};

// Evaluation of one list at frame t (moveType: 0 piecewise, 1 Bezier segments, other neutral).
// sorted: the keys' frames never go down (FramesInOrder); the answer is the same, found by search.
// walkStarts (lists in order only): BezierWalkStarts of the keys, so the Bezier walk is a search too.
SEmitterPathValue EvaluatePathKeys(const std::vector<SEmitterPathKey>& keys, float t, int32_t moveType,
                                   bool sorted = false, const std::vector<uint32_t>* walkStarts = nullptr);
math3d::SQuaternion EvaluateRotationKeys(const std::vector<SEmitterRotationKey>& keys, float t, int32_t moveType,
                                         bool sorted = false, const std::vector<uint32_t>* walkStarts = nullptr);
float EvaluateScalarKeys(const std::vector<SEmitterScalarKey>& keys, float t, bool sorted = false);
SEmitterColor EvaluateMultiplyColorKeys(const std::vector<SEmitterColorKey>& keys, float t, bool sorted = false);
SEmitterColor EvaluateAddColorKeys(const std::vector<SEmitterColorKey>& keys, float t, bool sorted = false);
// colour[k] *= (multiply list at t)[k] and colour[k] += (add list at t)[k]: the list's value goes
// straight into the colour instead of coming back through a returned array.
void MultiplyByColorKeys(const std::vector<SEmitterColorKey>& keys, float t, SEmitterColor& colour,
                         bool sorted = false);
void AddColorKeys(const std::vector<SEmitterColorKey>& keys, float t, SEmitterColor& colour, bool sorted = false);

// True when no key's frame is below the one before it.
template <class K>
bool FramesInOrder(const std::vector<K>& keys) {
    return std::is_sorted(keys.begin(), keys.end(), [](const K& a, const K& b) { return a.frame < b.frame; });
}

// The keys the Bezier walk stands on in turn, whatever the frame: a held key moves it one key on, a
// curve three. The walk passes a start only when the frame reaches the next start's key.
template <class K>
std::vector<uint32_t> BezierWalkStarts(const std::vector<K>& keys) {
    std::vector<uint32_t> starts;
    const size_t n = keys.size();
    for (size_t i = 0; i < n;) {
        starts.push_back(static_cast<uint32_t>(i));
        if (i + 1 == n) break;
        if (keys[i].interpolation == 0) {
            ++i;
        } else if (n - i >= 4) {
            i += 3;
        } else {
            break;
        }
    }
    return starts;
}

// Rotation about Y, then X, then Z (degrees), row vectors.
math3d::SMatrix MakeEulerRotationMatrix(float x, float y, float z);
math3d::SQuaternion RotationMatrixToQuaternion(const math3d::SMatrix& m);
math3d::SQuaternion EulerToQuaternion(float x, float y, float z);

}  // namespace plovengine
