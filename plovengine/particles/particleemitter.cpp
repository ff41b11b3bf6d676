/*
 * Reads an emitter record from its sub-tree and evaluates its key lists at any frame. The
 * constructor reads values and lists, then derives a flag for each list that is in frame order
 * and, for position and rotation, the indices where a Bezier walk may start. The Evaluate methods
 * pass these on to the free list functions, which search when the flag is set and scan key by key
 * otherwise. Flags and starts must stay in step with the lists, or a search lands on a wrong key.
 * Angles are degrees about three axes and become quaternions through a matrix.
 */
#include "plovengine/particles/particleemitter.h"

#include <algorithm>
#include <cmath>

#include "foundation/common/codepage.h"
#include "foundation/common/values.h"
#include "foundation/math3d/vectors.h"
#include "plovengine/particles/particleeffect.h"

namespace plovengine {

namespace {

// Keys of the EX data (cp932 on disk).
struct SKeys {
    // The full-width X, Y and Z are part of the key text: an ASCII letter would name a different
    // key, and the readers below answer an absent key with a default instead of an error.
    std::string kind = common::Cp932("種類"), name = common::Cp932("エミッタ名"),
                moveType = common::Cp932("移動タイプ"), spawnPositionType = common::Cp932("生成位置タイプ"),
                spawnRange = common::Cp932("生成範囲"), count = common::Cp932("個数"),
                spawnRandomType = common::Cp932("生成乱数タイプ"), life = common::Cp932("寿命"),
                size = common::Cp932("サイズ"), sizeX = common::Cp932("Ｘサイズ"), sizeY = common::Cp932("Ｙサイズ"),
                sizeZ = common::Cp932("Ｚサイズ"), offsetX = common::Cp932("オフセットＸ"),
                offsetY = common::Cp932("オフセットＹ"), offsetZ = common::Cp932("オフセットＺ"),
                directionType = common::Cp932("方向タイプ"), direction = common::Cp932("方向"),
                directionAngle = common::Cp932("方向角度"), directionAngleZScale = common::Cp932("方向角度Ｚスケール"),
                goalType = common::Cp932("ゴールタイプ"), goalEmitterName = common::Cp932("ゴールエミッタ名"),
                goalInfluence = common::Cp932("ゴール影響率"), postureType = common::Cp932("姿勢タイプ"),
                targetName = common::Cp932("ターゲット名"), emitterLinkType = common::Cp932("エミッタ連動タイプ"),
                speed = common::Cp932("速度"), acceleration = common::Cp932("加速度"),
                moveDistance = common::Cp932("移動距離"), moveCurve = common::Cp932("移動カーブ"),
                moveEase = common::Cp932("移動曲線"), freeFall = common::Cp932("自由落下"),
                mass = common::Cp932("質量"), airResistance = common::Cp932("空気抵抗係数"),
                rotationX = common::Cp932("Ｘ回転角度"), rotationY = common::Cp932("Ｙ回転角度"),
                rotationZ = common::Cp932("Ｚ回転角度"), rotationEaseX = common::Cp932("Ｘ回転曲線"),
                rotationEaseY = common::Cp932("Ｙ回転曲線"), rotationEaseZ = common::Cp932("Ｚ回転曲線"),
                fadeIn = common::Cp932("アルファフェードインフレーム"),
                fadeOut = common::Cp932("アルファフェードアウトフレーム"), blendType = common::Cp932("ブレンドタイプ"),
                drawShadow = common::Cp932("影の描画"), castShadow = common::Cp932("影の生成"),
                texture = common::Cp932("テクスチャ"), polygon = common::Cp932("ポリゴン"),
                motion = common::Cp932("モーション"), referenceBone = common::Cp932("参照ボーン"),
                referenceEmitter = common::Cp932("参照エミッタ"), positionKeys = common::Cp932("位置リスト"),
                sizeKeys = common::Cp932("サイズリスト"), sizeXKeys = common::Cp932("Ｘサイズリスト"),
                sizeYKeys = common::Cp932("Ｙサイズリスト"), sizeZKeys = common::Cp932("Ｚサイズリスト"),
                rotationKeys = common::Cp932("回転リスト"), alphaKeys = common::Cp932("アルファリスト"),
                multiplyColorKeys = common::Cp932("乗算カラーリスト"), addColorKeys = common::Cp932("加算カラーリスト"),
                particleMultiplyColorKeys = common::Cp932("パーティクル乗算カラーリスト"),
                particleAddColorKeys = common::Cp932("パーティクル加算カラーリスト"),
                softFogEdge = common::Cp932("ソフトフォグエッジ"), loopCopyCount = common::Cp932("ループコピー数"),
                detach = common::Cp932("生成後インスタンス独立"), randomSeed = common::Cp932("乱数の種"),
                visible = common::Cp932("表示フラグ"), parentFolder = "ParentFolderUID";
};

const SKeys& Keys() {
    // Converted once, on the first call; the language makes other threads wait while a local
    // static is being initialised.
    static const SKeys keys;
    return keys;
}

std::string ReadString(IEXTreeReader& tree, const std::string& key) {
    common::CStringWrapper out;
    // An absent string reads as empty. The result is returned by value, so it outlives the
    // wrapper.
    tree.GetString(&out, key.c_str(), "");
    return out.GetString();
}

math3d::S3D ReadVector(IEXTreeReader& tree, const std::string& key) {
    IEXArrayReader* a = tree.GetArray(key.c_str());
    if (!a) return {};
    return {a->GetFloat(0, 0.0f), a->GetFloat(1, 0.0f), a->GetFloat(2, 0.0f)};
}

SEmitterPair<float> ReadPair(IEXTreeReader& tree, const std::string& key, float first = 0.0f) {
    IEXArrayReader* a = tree.GetArray(key.c_str());
    // The parameter first is the default of the first element alone, for a missing array as for a
    // missing element; the second defaults to 0.
    if (!a) return {first, 0.0f};
    return {a->GetFloat(0, first), a->GetFloat(1, 0.0f)};
}

std::array<float, 4> ReadEase(IEXTreeReader& tree, const std::string& key) {
    IEXArrayReader* a = tree.GetArray(key.c_str());
    if (!a) return {};
    return {a->GetFloat(0, 0.0f), a->GetFloat(1, 0.0f), a->GetFloat(2, 0.0f), a->GetFloat(3, 0.0f)};
}

SEmitterRange ReadRange(IEXTreeReader& tree, const std::string& key, float d) {
    IEXArrayReader* a = tree.GetArray(key.c_str());
    // d is the default of elements 0 and 2, while 1 and 3 default to 0 and the flag to true. A
    // missing size range is thus {1, 0, 1, 0, true} and a missing rotation range {0, 0, 0, 0,
    // true}.
    if (!a) return {d, 0.0f, d, 0.0f, true};
    return {a->GetFloat(0, d), a->GetFloat(1, 0.0f), a->GetFloat(2, d), a->GetFloat(3, 0.0f), a->GetInt(4, 1) != 0};
}

template <class K, class Fill>
std::vector<K> ReadKeys(IEXTreeReader& tree, const std::string& key, Fill fill) {
    // Columns 0 and 1 are the frame and interpolation for every kind of key, and fill reads its
    // own values from column 2 on. Rows keep the table's order, which need not be frame order; the
    // constructor checks that afterwards.
    std::vector<K> keys;
    IEXTableReader* table = tree.GetTable(key.c_str());
    if (!table) return keys;
    // A negative count is taken as no rows; cast to size_t it would ask reserve for a huge block.
    const int32_t rows = std::max(table->GetRowCount(), 0);
    keys.reserve(static_cast<size_t>(rows));
    for (int32_t row = 0; row < rows; ++row) {
        K k;
        k.frame = table->GetInt(row, 0, 0);
        k.interpolation = table->GetInt(row, 1, 0);
        fill(k, *table, row);
        keys.push_back(k);
    }
    return keys;
}

std::vector<SEmitterScalarKey> ReadScalarKeys(IEXTreeReader& tree, const std::string& key) {
    return ReadKeys<SEmitterScalarKey>(
        tree, key, [](SEmitterScalarKey& k, IEXTableReader& t, int32_t row) { k.value = t.GetFloat(row, 2, 0.0f); });
}

std::vector<SEmitterColorKey> ReadColorKeys(IEXTreeReader& tree, const std::string& key) {
    return ReadKeys<SEmitterColorKey>(tree, key, [](SEmitterColorKey& k, IEXTableReader& t, int32_t row) {
        k.r = t.GetFloat(row, 2, 0.0f);
        k.g = t.GetFloat(row, 3, 0.0f);
        k.b = t.GetFloat(row, 4, 0.0f);
        // The table's columns give only r, g and b. With a fixed at 1, a multiply list leaves the
        // fourth component as it was and an add list that has keys raises it by 1.
        k.a = 1.0f;
    });
}

// ---- key evaluation ----------------------------------------------------------------------------

float Frame(int32_t frame) { return static_cast<float>(frame); }

// The piecewise scan: calls mix(Ki, Kj, u) for the stretch holding t, or value(K) at an end.
// Keys in frame order give the same stretch by search: the last key at or before t (a NaN t,
// which no comparison places, takes the scan).
template <class K, class R, class Value, class Mix>
R ScanKeys(const std::vector<K>& keys, float t, Value value, Mix mix, bool sorted) {
    const size_t n = keys.size();
    size_t i = 0;  // the key the stretch starts at
    // The test t == t is false only for NaN, for which a binary search has no meaningful answer.
    if (sorted && t == t) {
        // Finds the first key after t, so the stretch starts one key before it. With frames 0, 10,
        // 20 and t = 10 that is the key at 20, and i becomes 1; of several keys on the same frame
        // the last one starts the stretch.
        const auto after =
            std::upper_bound(keys.begin(), keys.end(), t, [](float at, const K& k) { return at < Frame(k.frame); });
        // t lies before the first key, whose value is held backwards.
        if (after == keys.begin()) return value(keys.front());
        i = static_cast<size_t>(after - keys.begin()) - 1;
    } else {
        while (i < n && (Frame(keys[i].frame) > t || (i + 1 < n && t >= Frame(keys[i + 1].frame)))) ++i;
        // No key fits, for instance because t is before them all: the first key's value answers.
        if (i == n) return value(keys.front());
    }
    const K& ki = keys[i];
    if (i + 1 == n) return value(ki);
    const K& kj = keys[i + 1];
    const int32_t kind = ki.interpolation;
    // Subtracted as doubles, since the difference of two int32 frames can pass the int range. For
    // a t that is not NaN, d is above 0, because t is at or after ki and before kj.
    const double d = static_cast<double>(kj.frame) - static_cast<double>(ki.frame);
    // Only interpolation 1 and 2 move between the keys; other kinds get 0 and hold ki. Keys at 10
    // and 20 with t = 12.5 give u = 0.25.
    const float u = (kind == 1 || kind == 2) ? static_cast<float>((t - Frame(ki.frame)) / d) : 0.0f;
    return mix(ki, kj, u);
}

SEmitterPathValue PathValue(const SEmitterPathKey& k) { return {k.x, k.y, k.z, k.radius, k.angle}; }
// Padded to the five floats of a path value, so that one Lerp and one Bezier walk serve both
// lists.
SEmitterPathValue RotationValue(const SEmitterRotationKey& k) { return {k.x, k.y, k.z, 0.0f, 0.0f}; }

math3d::SQuaternion ToQuaternion(const SEmitterPathValue& v) { return EulerToQuaternion(v[0], v[1], v[2]); }

SEmitterPathValue Lerp(const SEmitterPathValue& a, const SEmitterPathValue& b, float u) {
    SEmitterPathValue r;
    for (size_t k = 0; k < r.size(); ++k) r[k] = math3d::Lerp(a[k], b[k], u);
    return r;
}

// The Bezier curve of m keys from keys[i] with the frame as one more coordinate, at s.
template <class K, class Value>
std::pair<SEmitterPathValue, float> BezierPoint(const std::vector<K>& keys, size_t i, size_t m, float s, Value value) {
    // Row 0 serves three keys, its last 0 being filler, and row 1 serves four. m must be 3 or 4.
    static constexpr float kBinomial[2][4] = {{1, 2, 1, 0}, {1, 3, 3, 1}};
    const float* c = kBinomial[m == 4 ? 1 : 0];
    SEmitterPathValue sum{};
    float frame = 0.0f;
    for (size_t k = 0; k < m; ++k) {
        float w = c[k];
        // The two loops multiply in s to the power k and (1 - s) to the power m - 1 - k. At s =
        // 0.5 three keys weigh 0.25, 0.5, 0.25 and four keys 0.125, 0.375, 0.375, 0.125.
        for (size_t p = 0; p < k; ++p) w *= s;
        for (size_t p = k; p + 1 < m; ++p) w *= 1.0f - s;
        const SEmitterPathValue v = value(keys[i + k]);
        for (size_t e = 0; e < sum.size(); ++e) sum[e] += w * v[e];
        // The frame is blended with the same weights as the values, so unevenly spaced keys make
        // time run unevenly along s; BezierSegment has to search for the s that belongs to t.
        frame += w * Frame(keys[i + k].frame);
    }
    return {sum, frame};
}

template <class K, class Value>
SEmitterPathValue BezierSegment(const std::vector<K>& keys, size_t i, size_t m, float t, Value value) {
    // Finds s by eight halvings, which narrow it to 1/256 of the curve, then blends linearly
    // between the two ends. The caller picks a segment whose first key is at or before t and whose
    // last is after it, so the low point stays at or before t and the high point after it. Frames
    // 0, 10, 20 with t = 5 settle on s = 0.25.
    float lo = 0.0f, hi = 1.0f;
    auto bLo = BezierPoint(keys, i, m, 0.0f, value);
    auto bHi = BezierPoint(keys, i, m, 1.0f, value);
    for (int step = 0; step < 8; ++step) {
        const float mid = (lo + hi) * 0.5f;
        auto b = BezierPoint(keys, i, m, mid, value);
        if (b.second > t) {
            hi = mid;
            bHi = b;
        } else {
            lo = mid;
            bLo = b;
        }
    }
    // Equal frames at both ends would make the division below one by zero.
    if (bHi.second == bLo.second) return bLo.first;
    return Lerp(bLo.first, bHi.first, (t - bLo.second) / (bHi.second - bLo.second));
}

// The walk of Bezier segments (moveType 1); values as five floats.
// Keys in frame order with their walk's starts jump to the one start the walk would stop at: the
// first whose next start's key is past t (a NaN t walks to the end, as the walk does).
template <class K, class Value>
SEmitterPathValue WalkBezier(const std::vector<K>& keys, float t, Value value, const std::vector<uint32_t>* starts) {
    const size_t n = keys.size();
    size_t i = 0;
    if (starts && !starts->empty() && t == t) {
        // The search begins at the second start, so next - 1 is valid even when t is before every
        // key; i is then the first start and the loop returns the first key's value.
        const auto next = std::upper_bound(starts->begin() + 1, starts->end(), t,
                                           [&](float at, uint32_t k) { return at < Frame(keys[k].frame); });
        i = *(next - 1);
    }
    while (i < n) {
        // Each step forward below requires t to have reached the key stepped to, so in practice
        // this catches a t before the first key.
        if (Frame(keys[i].frame) > t) return value(keys.front());
        if (i + 1 == n) return value(keys[i]);
        // Interpolation 0 holds the key's value until the next key and moves on by one key. Any
        // other kind opens a curve, and the interpolation of the curve's inner keys is not looked
        // at.
        if (keys[i].interpolation == 0) {
            if (Frame(keys[i + 1].frame) > t) return value(keys[i]);
            ++i;
            continue;
        }
        const size_t remaining = n - i;
        // How many keys remain decides the curve: two give a straight line, three a quadratic,
        // four or more a cubic over the next four. Seven curve keys at frames 0 to 60 with t = 35
        // pass the cubic over 0 to 30 and evaluate the one over 30 to 60; with five keys the
        // stretch from 30 to 40 is a line.
        if (remaining == 2) {
            if (t >= Frame(keys[i + 1].frame)) return value(keys[i + 1]);
            const double d = static_cast<double>(keys[i + 1].frame) - static_cast<double>(keys[i].frame);
            return Lerp(value(keys[i]), value(keys[i + 1]), static_cast<float>((t - Frame(keys[i].frame)) / d));
        }
        if (remaining >= 4) {
            if (t >= Frame(keys[i + 3].frame)) {
                // Three and not four: the last key of one cubic is the first of the next, which
                // keeps the path joined.
                i += 3;
                continue;
            }
            return BezierSegment(keys, i, 4, t, value);
        }
        // Three keys remain, so nothing follows them and the last value holds from its frame on.
        if (t >= Frame(keys[i + 2].frame)) return value(keys[i + 2]);
        return BezierSegment(keys, i, 3, t, value);
    }
    return value(keys.back());
}

}  // namespace

// ---- list evaluation ---------------------------------------------------------------------------

SEmitterPathValue EvaluatePathKeys(const std::vector<SEmitterPathKey>& keys, float t, int32_t moveType, bool sorted,
                                   const std::vector<uint32_t>* walkStarts) {
    // An empty list or a move type other than 0 and 1 gives five zeros. ScanKeys and WalkBezier
    // both read keys.front(), so they need at least one key.
    if (keys.empty() || (moveType != 0 && moveType != 1)) return {};
    // The starts are passed only for a list in frame order, because the jump searches them by
    // frame.
    if (moveType == 1) return WalkBezier(keys, t, PathValue, sorted ? walkStarts : nullptr);
    return ScanKeys<SEmitterPathKey, SEmitterPathValue>(
        keys, t, PathValue,
        [](const SEmitterPathKey& a, const SEmitterPathKey& b, float u) {
            // For positions interpolation 1 and 2 are the same straight blend; they differ only
            // for rotations.
            return a.interpolation == 1 || a.interpolation == 2 ? Lerp(PathValue(a), PathValue(b), u) : PathValue(a);
        },
        sorted);
}

math3d::SQuaternion EvaluateRotationKeys(const std::vector<SEmitterRotationKey>& keys, float t, int32_t moveType,
                                         bool sorted, const std::vector<uint32_t>* walkStarts) {
    if (keys.empty() || (moveType != 0 && moveType != 1)) return {};
    // The curve runs through the three angles, and only the resulting angles become a quaternion.
    if (moveType == 1) return ToQuaternion(WalkBezier(keys, t, RotationValue, sorted ? walkStarts : nullptr));
    return ScanKeys<SEmitterRotationKey, math3d::SQuaternion>(
        keys, t, [](const SEmitterRotationKey& k) { return ToQuaternion(RotationValue(k)); },
        [](const SEmitterRotationKey& a, const SEmitterRotationKey& b, float u) {
            // Interpolation 1 blends the angles themselves, so keys at 0 and 360 degrees make a
            // full turn. Interpolation 2 blends the orientations, and the same two keys stand
            // still because both ends are the same orientation.
            if (a.interpolation == 1) return ToQuaternion(Lerp(RotationValue(a), RotationValue(b), u));
            if (a.interpolation == 2) {
                math3d::SQuaternion out;
                ToQuaternion(RotationValue(a)).Slerp(ToQuaternion(RotationValue(b)), u, out);
                return out;
            }
            return ToQuaternion(RotationValue(a));
        },
        sorted);
}

float EvaluateScalarKeys(const std::vector<SEmitterScalarKey>& keys, float t, bool sorted) {
    // An empty list is a factor of 1, so callers can multiply by the result without asking whether
    // there are keys.
    if (keys.empty()) return 1.0f;
    return ScanKeys<SEmitterScalarKey, float>(
        keys, t, [](const SEmitterScalarKey& k) { return k.value; },
        [](const SEmitterScalarKey& a, const SEmitterScalarKey& b, float u) {
            return a.interpolation == 1 || a.interpolation == 2 ? a.value + (b.value - a.value) * u : a.value;
        },
        sorted);
}

namespace {

SEmitterColor EvaluateColorKeys(const std::vector<SEmitterColorKey>& keys, float t, bool sorted) {
    // Needs a list that is not empty; the two callers below answer for an empty one, each with its
    // own neutral colour.
    auto value = [](const SEmitterColorKey& k) { return SEmitterColor{k.r, k.g, k.b, k.a}; };
    return ScanKeys<SEmitterColorKey, SEmitterColor>(
        keys, t, value,
        [&](const SEmitterColorKey& a, const SEmitterColorKey& b, float u) {
            if (a.interpolation != 1 && a.interpolation != 2) return value(a);
            const SEmitterColor x = value(a), y = value(b);
            SEmitterColor r;
            for (size_t k = 0; k < 4; ++k) r[k] = x[k] + (y[k] - x[k]) * u;
            return r;
        },
        sorted);
}

}  // namespace

SEmitterColor EvaluateMultiplyColorKeys(const std::vector<SEmitterColorKey>& keys, float t, bool sorted) {
    // Ones leave a colour unchanged under multiplication, as the zeros of the add list do under
    // addition.
    if (keys.empty()) return {1, 1, 1, 1};
    return EvaluateColorKeys(keys, t, sorted);
}

SEmitterColor EvaluateAddColorKeys(const std::vector<SEmitterColorKey>& keys, float t, bool sorted) {
    if (keys.empty()) return {0, 0, 0, 0};
    return EvaluateColorKeys(keys, t, sorted);
}

void MultiplyByColorKeys(const std::vector<SEmitterColorKey>& keys, float t, SEmitterColor& colour, bool sorted) {
    const SEmitterColor m = EvaluateMultiplyColorKeys(keys, t, sorted);
    for (size_t k = 0; k < 4; ++k) colour[k] *= m[k];
}

void AddColorKeys(const std::vector<SEmitterColorKey>& keys, float t, SEmitterColor& colour, bool sorted) {
    const SEmitterColor a = EvaluateAddColorKeys(keys, t, sorted);
    // The sum is not clamped and may pass 1.
    for (size_t k = 0; k < 4; ++k) colour[k] += a[k];
}

math3d::SMatrix MakeEulerRotationMatrix(float x, float y, float z) {
    // The angles are in degrees. The result is the product of the turns about y, x and z in
    // row-vector form: a row vector is turned about y first, then x, then z. With z = 90 alone,
    // m[0][1] is 1 and m[1][0] is -1, so the row (1, 0, 0) becomes (0, 1, 0).
    const float ax = x * math3d::kDegToRad, ay = y * math3d::kDegToRad, az = z * math3d::kDegToRad;
    const float cX = std::cos(ax), sX = std::sin(ax), cY = std::cos(ay), sY = std::sin(ay), cZ = std::cos(az),
                sZ = std::sin(az);
    math3d::SMatrix m;
    m.m[0][0] = cZ * cY - sX * sY * sZ;
    m.m[0][1] = sX * sY * cZ + sZ * cY;
    m.m[0][2] = -cX * sY;
    m.m[1][0] = -sZ * cX;
    m.m[1][1] = cZ * cX;
    m.m[1][2] = sX;
    m.m[2][0] = sX * cY * sZ + cZ * sY;
    m.m[2][1] = sZ * sY - sX * cY * cZ;
    m.m[2][2] = cX * cY;
    return m;
}

math3d::SQuaternion RotationMatrixToQuaternion(const math3d::SMatrix& matrix) {
    const auto& m = matrix.m;
    // For a rotation matrix this is four times w squared. The matrix must be a pure rotation; a
    // scaled one gives a wrong quaternion.
    const float T = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    math3d::SQuaternion q;
    // Each branch takes the root for a component that is large enough, and S, four times that
    // component, divides the others. For a rotation matrix S is then at least 2. The identity
    // gives T = 4, S = 4 and w = 1; a half turn about x has T = 0 and would divide by zero here,
    // but the next branch gives S = 4 and x = 1.
    if (T >= 1.0f) {
        const float S = 2.0f * std::sqrt(T);
        q.w = S / 4.0f;
        q.x = (m[1][2] - m[2][1]) / S;
        q.y = (m[2][0] - m[0][2]) / S;
        q.z = (m[0][1] - m[1][0]) / S;
    } else if (m[0][0] > m[1][1] && m[0][0] >= m[2][2]) {
        const float S = 2.0f * std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f);
        q.x = S / 4.0f;
        q.y = (m[1][0] + m[0][1]) / S;
        q.z = (m[2][0] + m[0][2]) / S;
        q.w = (m[1][2] - m[2][1]) / S;
    } else if (m[0][0] <= m[1][1] && m[1][1] >= m[2][2]) {
        const float S = 2.0f * std::sqrt(m[1][1] - m[2][2] - m[0][0] + 1.0f);
        q.y = S / 4.0f;
        q.x = (m[1][0] + m[0][1]) / S;
        q.z = (m[2][1] + m[1][2]) / S;
        q.w = (m[2][0] - m[0][2]) / S;
    } else {
        const float S = 2.0f * std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f);
        q.z = S / 4.0f;
        q.x = (m[2][0] + m[0][2]) / S;
        q.y = (m[2][1] + m[1][2]) / S;
        q.w = (m[0][1] - m[1][0]) / S;
    }
    return q;
}

math3d::SQuaternion EulerToQuaternion(float x, float y, float z) {
    return RotationMatrixToQuaternion(MakeEulerRotationMatrix(x, y, z));
}

// ---- the record --------------------------------------------------------------------------------

CParticleEmitter::CParticleEmitter() {
    // A record made without a tree has no particles and is hidden, whereas one read from a tree
    // that lacks these keys gets a count of 1 and is visible.
    count = 0;
    size = sizeX = sizeY = sizeZ = {0, 0, 0, 0, true};
    moveCurve = {0, 0};
    directionAngleZScale = 0;
    goalInfluence = 0;
    postureType = 0;
    blendType = 0;
    softFogEdge = false;
    visible = false;
    parentFolderUID = 0;
}

CParticleEmitter::CParticleEmitter(int32_t emitterId, IEXTreeReader* tree) : id(emitterId) {
    listEnabled.fill(true);
    // A null tree leaves the member defaults, with every list enabled.
    if (!tree) return;
    IEXTreeReader& t = *tree;
    const SKeys& k = Keys();
    auto Int = [&](const std::string& key, int32_t d) { return t.GetInt(key.c_str(), d); };
    auto Float = [&](const std::string& key, float d) { return t.GetFloat(key.c_str(), d); };
    // Switches are stored as integers; any value but 0 is true. Absent ones read as false, except
    // softFogEdge and visible, which read as true.
    auto Bool = [&](const std::string& key, bool d) { return t.GetInt(key.c_str(), d ? 1 : 0) != 0; };
    kind = Int(k.kind, 0);
    moveType = Int(k.moveType, 0);
    spawnPositionType = Int(k.spawnPositionType, 0);
    count = Int(k.count, 1);
    spawnRandomType = Int(k.spawnRandomType, 0);
    directionType = Int(k.directionType, 0);
    goalType = Int(k.goalType, 0);
    postureType = Int(k.postureType, 1);
    emitterLinkType = Int(k.emitterLinkType, 0);
    blendType = Int(k.blendType, 1);
    loopCopyCount = Int(k.loopCopyCount, 0);
    randomSeed = Int(k.randomSeed, 0);
    parentFolderUID = Int(k.parentFolder, -1);
    directionAngle = Float(k.directionAngle, 0.0f);
    directionAngleZScale = Float(k.directionAngleZScale, 1.0f);
    goalInfluence = Float(k.goalInfluence, 1.0f);
    mass = Float(k.mass, 0.0f);
    airResistance = Float(k.airResistance, 0.0f);
    freeFall = Bool(k.freeFall, false);
    drawShadow = Bool(k.drawShadow, false);
    castShadow = Bool(k.castShadow, false);
    softFogEdge = Bool(k.softFogEdge, true);
    detachAfterSpawn = Bool(k.detach, false);
    visible = Bool(k.visible, true);
    name = ReadString(t, k.name);
    goalEmitterName = ReadString(t, k.goalEmitterName);
    targetName = ReadString(t, k.targetName);
    texture = ReadString(t, k.texture);
    polygon = ReadString(t, k.polygon);
    motion = ReadString(t, k.motion);
    referenceBone = ReadString(t, k.referenceBone);
    referenceEmitter = ReadString(t, k.referenceEmitter);

    spawnRange = ReadVector(t, k.spawnRange);
    direction = ReadVector(t, k.direction);
    // Without this array life keeps its member default, unlike the pairs below, which are always
    // assigned.
    if (IEXArrayReader* a = t.GetArray(k.life.c_str())) life = {a->GetInt(0, 0), a->GetInt(1, 0)};
    offsetX = ReadPair(t, k.offsetX);
    offsetY = ReadPair(t, k.offsetY);
    offsetZ = ReadPair(t, k.offsetZ);
    speed = ReadPair(t, k.speed);
    acceleration = ReadPair(t, k.acceleration);
    moveDistance = ReadPair(t, k.moveDistance);
    alphaFadeInFrames = ReadPair(t, k.fadeIn);
    alphaFadeOutFrames = ReadPair(t, k.fadeOut);
    // The one pair whose first element defaults to 1.
    moveCurve = ReadPair(t, k.moveCurve, 1.0f);
    moveEase = ReadEase(t, k.moveEase);
    rotationEaseX = ReadEase(t, k.rotationEaseX);
    rotationEaseY = ReadEase(t, k.rotationEaseY);
    rotationEaseZ = ReadEase(t, k.rotationEaseZ);
    size = ReadRange(t, k.size, 1.0f);
    sizeX = ReadRange(t, k.sizeX, 1.0f);
    sizeY = ReadRange(t, k.sizeY, 1.0f);
    sizeZ = ReadRange(t, k.sizeZ, 1.0f);
    rotationX = ReadRange(t, k.rotationX, 0.0f);
    rotationY = ReadRange(t, k.rotationY, 0.0f);
    rotationZ = ReadRange(t, k.rotationZ, 0.0f);

    positionKeys = ReadKeys<SEmitterPathKey>(t, k.positionKeys, [](SEmitterPathKey& p, IEXTableReader& r, int32_t row) {
        p.x = r.GetFloat(row, 2, 0.0f);
        p.y = r.GetFloat(row, 3, 0.0f);
        p.z = r.GetFloat(row, 4, 0.0f);
        p.radius = r.GetFloat(row, 5, 0.0f);
        p.angle = r.GetFloat(row, 6, 0.0f);
    });
    sizeKeys = ReadScalarKeys(t, k.sizeKeys);
    sizeXKeys = ReadScalarKeys(t, k.sizeXKeys);
    sizeYKeys = ReadScalarKeys(t, k.sizeYKeys);
    sizeZKeys = ReadScalarKeys(t, k.sizeZKeys);
    rotationKeys = ReadKeys<SEmitterRotationKey>(t, k.rotationKeys,
                                                 [](SEmitterRotationKey& r, IEXTableReader& table, int32_t row) {
                                                     r.x = table.GetFloat(row, 2, 0.0f);
                                                     r.y = table.GetFloat(row, 3, 0.0f);
                                                     r.z = table.GetFloat(row, 4, 0.0f);
                                                 });
    alphaKeys = ReadScalarKeys(t, k.alphaKeys);
    multiplyColorKeys = ReadColorKeys(t, k.multiplyColorKeys);
    addColorKeys = ReadColorKeys(t, k.addColorKeys);
    particleMultiplyColorKeys = ReadColorKeys(t, k.particleMultiplyColorKeys);
    particleAddColorKeys = ReadColorKeys(t, k.particleAddColorKeys);
    // The order must match the kList indices used to look the flags up. This has to follow the
    // reading of all the lists, since the flags describe their final contents.
    listSorted = {FramesInOrder(positionKeys),        FramesInOrder(sizeKeys),
                  FramesInOrder(sizeXKeys),           FramesInOrder(sizeYKeys),
                  FramesInOrder(sizeZKeys),           FramesInOrder(rotationKeys),
                  FramesInOrder(alphaKeys),           FramesInOrder(multiplyColorKeys),
                  FramesInOrder(addColorKeys),        FramesInOrder(particleMultiplyColorKeys),
                  FramesInOrder(particleAddColorKeys)};
    // Worked out whatever moveType is, though only move type 1 uses them. An unsorted list gets
    // none and is walked from its first key.
    positionWalk = listSorted[kListPosition] ? BezierWalkStarts(positionKeys) : std::vector<uint32_t>();
    rotationWalk = listSorted[kListRotation] ? BezierWalkStarts(rotationKeys) : std::vector<uint32_t>();
}

SEmitterPathValue CParticleEmitter::EvaluatePosition(float t) const {
    // A disabled list counts as no path: position, radius and angle are all 0.
    if (!listEnabled[kListPosition]) return {};
    return EvaluatePathKeys(positionKeys, t, moveType, listSorted[kListPosition], &positionWalk);
}

math3d::S3D CParticleEmitter::EvaluateMoveDirection(float t) const {
    // The direction is the difference over 0.2 frame around t. A path from x = 0 at frame 0 to x =
    // 10 at frame 10 gives (0.2, 0, 0) at t = 5, normalised to (1, 0, 0). Before the first key
    // both samples are the same point and the difference is zero.
    const SEmitterPathValue a = EvaluatePosition(t - 0.1f), b = EvaluatePosition(t + 0.1f);
    const math3d::S3D d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return d.Normalize();
}

float CParticleEmitter::EvaluateSizeFactor(float t) const {
    // A disabled list acts like an empty one, a factor of 1; the same holds for the three axes
    // below.
    return listEnabled[kListSize] ? EvaluateScalarKeys(sizeKeys, t, listSorted[kListSize]) : 1.0f;
}
float CParticleEmitter::EvaluateSizeFactorX(float t) const {
    return listEnabled[kListSizeX] ? EvaluateScalarKeys(sizeXKeys, t, listSorted[kListSizeX]) : 1.0f;
}
float CParticleEmitter::EvaluateSizeFactorY(float t) const {
    return listEnabled[kListSizeY] ? EvaluateScalarKeys(sizeYKeys, t, listSorted[kListSizeY]) : 1.0f;
}
float CParticleEmitter::EvaluateSizeFactorZ(float t) const {
    return listEnabled[kListSizeZ] ? EvaluateScalarKeys(sizeZKeys, t, listSorted[kListSizeZ]) : 1.0f;
}

math3d::SQuaternion CParticleEmitter::EvaluateRotation(float t) const {
    if (!listEnabled[kListRotation]) return {};
    return EvaluateRotationKeys(rotationKeys, t, moveType, listSorted[kListRotation], &rotationWalk);
}

math3d::SQuaternion CParticleEmitter::EvaluateOrientation(const CParticleEffect* effect, float t) const {
    math3d::SQuaternion q = EvaluateRotation(t);
    // Only posture type 4 aims. Without an effect, or with a name no emitter has, the keyed
    // rotation stands. The name is looked up on every call, so a renamed emitter takes effect at
    // once.
    const int32_t target = postureType == 4 && effect ? effect->FindEmitterByName(targetName) : -1;
    if (const CParticleEmitter* other = target >= 0 ? effect->GetEmitter(target) : nullptr) {
        const SEmitterPathValue p = EvaluatePosition(t), o = other->EvaluatePosition(t);
        const math3d::S3D f = math3d::S3D{o[0] - p[0], o[1] - p[1], o[2] - p[2]}.Normalize();
        // This is the cross product of (0, 1, 0) and f, so r stays horizontal. For f = (0, 0, 1)
        // it gives r = (1, 0, 0) and u = (0, 1, 0), and the matrix is the identity.
        const math3d::S3D r = math3d::S3D{f.z, 0.0f, -f.x}.Normalize();
        const math3d::S3D u = math3d::Cross(f, r);
        math3d::SMatrix m;
        // The axes r, u and f are the columns of the matrix, not its rows.
        m.m[0][0] = r.x, m.m[0][1] = u.x, m.m[0][2] = f.x;
        m.m[1][0] = r.y, m.m[1][1] = u.y, m.m[1][2] = f.y;
        m.m[2][0] = r.z, m.m[2][1] = u.z, m.m[2][2] = f.z;
        m.ToQuaternion(q);
    }
    // A camera emitter gets the conjugate, the opposite turn for a unit quaternion, whether it was
    // keyed or aimed.
    if (kind == 4) q = {-q.x, -q.y, -q.z, q.w};
    return q;
}

std::array<int32_t, 2> CParticleEmitter::GetActiveFrameRange() const {
    const int64_t first = GetFirstPositionKeyFrame();
    const int64_t last = GetLastPositionKeyFrame();
    // The longest life, taken as value plus half the spread in whole frames: 30 with a spread of
    // 11 gives 35. Summed in 64 bits, so large inputs do not overflow before the clamp.
    const int64_t e = static_cast<int64_t>(life.value) + static_cast<int64_t>(life.spread) / 2;
    int64_t end;
    // With keys from 10 to 40 and e = 35, no particles end at 40, a single one at 45, counting its
    // life from the first key, and several at 75, counting from the last key.
    if (count <= 0)
        end = std::max(first, last);
    else if (count == 1)
        end = std::max(last, first + e);
    else
        end = last + e;
    // Counts from outside data: a sum past the int range saturates instead of wrapping.
    end = std::clamp<int64_t>(end, INT32_MIN, INT32_MAX);
    return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

void CParticleEmitter::ApplyColorKeys(SParticleColorState& state, float t) const {
    // Works into the values already in state, so contributions of several emitters can be stacked;
    // the caller must set the starting values. The particle colour lists are not applied here.
    if (listEnabled[kListMultiplyColor]) {
        const SEmitterColor m = EvaluateMultiplyColorKeys(multiplyColorKeys, t, listSorted[kListMultiplyColor]);
        for (size_t k = 0; k < 4; ++k) state.multiplyColor[k] *= m[k];
    }
    if (listEnabled[kListAddColor]) {
        const SEmitterColor a = EvaluateAddColorKeys(addColorKeys, t, listSorted[kListAddColor]);
        for (size_t k = 0; k < 4; ++k) state.addColor[k] += a[k];
    }
    // Alpha is a factor of its own, apart from the fourth component of the two colours.
    if (listEnabled[kListAlpha]) state.alpha *= EvaluateScalarKeys(alphaKeys, t, listSorted[kListAlpha]);
}

}  // namespace plovengine
