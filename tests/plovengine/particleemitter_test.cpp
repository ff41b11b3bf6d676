// Particle effects: emitter records read from EX text, the effect's emitter list and the
// evaluation of the keyed lists over the effect's frames.
#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/resource/plovexreader.h"

namespace {

using plovengine::CParticleEffect;
using plovengine::CParticleEmitter;

// The tree of EX text (UTF-8) installed under "fx".
IEXTreeReader* Tree(plovengine::CPlovEXReader& reader, const std::string& text) {
    EXPECT_TRUE(reader.AddFromText("fx", common::Cp932(text)));
    return reader.GetTree("fx");
}

TEST(ParticleEmitter, MissingKeysTakeTheirDefaults) {
    plovengine::CPlovEXReader reader;
    const CParticleEmitter e(5, Tree(reader, "Unrelated = 1\n"));
    EXPECT_EQ(e.GetId(), 5);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.count, 1);
    for (const plovengine::SEmitterRange* r : {&e.size, &e.sizeX, &e.sizeY, &e.sizeZ}) {
        EXPECT_EQ(r->start, 1.0f);
        EXPECT_EQ(r->end, 1.0f);
        EXPECT_TRUE(r->interpolate);
    }
    EXPECT_EQ(e.rotationX.start, 0.0f);
    EXPECT_EQ(e.postureType, 1);
    EXPECT_EQ(e.blendType, 1);
    EXPECT_TRUE(e.softFogEdge);
    EXPECT_TRUE(e.visible);
    EXPECT_EQ(e.parentFolderUID, -1);
    EXPECT_EQ(e.moveCurve.value, 1.0f);
    EXPECT_EQ(e.directionAngleZScale, 1.0f);
    EXPECT_TRUE(e.positionKeys.empty() && e.particleAddColorKeys.empty());
    for (bool on : e.listEnabled) EXPECT_TRUE(on);
    EXPECT_FALSE(e.showGizmo || e.showParticleGizmo);
}

TEST(ParticleEmitter, ShortArraysAndTablesFillTheRestWithDefaults) {
    plovengine::CPlovEXReader reader;
    const CParticleEmitter e(0, Tree(reader,
                                     "寿命 = [40]\n"
                                     "サイズ = [1.5, 0.2]\n"
                                     "エミッタ名 = \"火\"\n"
                                     "乗算カラーリスト (int f, int i, float r, float g, float b, float a) {\n"
                                     "0, 1, 0.5, 0.25, 1.0, 0.1\n}\n"
                                     "位置リスト (int f, int i, float x, float y, float z) {\n"
                                     "10, 1, 1, 2, 3\n0, 0, 4, 5, 6\n}\n"));
    EXPECT_EQ(e.life.value, 40);
    EXPECT_EQ(e.life.spread, 0);
    EXPECT_EQ(e.size.start, 1.5f);
    EXPECT_EQ(e.size.startSpread, 0.2f);
    EXPECT_EQ(e.size.end, 1.0f);
    EXPECT_EQ(e.size.endSpread, 0.0f);
    EXPECT_TRUE(e.size.interpolate);
    EXPECT_EQ(e.GetName(), common::Cp932("火"));
    ASSERT_EQ(e.multiplyColorKeys.size(), 1u);
    EXPECT_EQ(e.multiplyColorKeys[0].b, 1.0f);
    EXPECT_EQ(e.multiplyColorKeys[0].a, 1.0f);  // the fourth colour column is not read
    // Rows keep their order even when frames fall; three value columns leave radius and angle 0.
    ASSERT_EQ(e.positionKeys.size(), 2u);
    EXPECT_EQ(e.positionKeys[0].frame, 10);
    EXPECT_EQ(e.positionKeys[1].x, 4.0f);
    EXPECT_EQ(e.positionKeys[0].radius, 0.0f);
    EXPECT_EQ(e.positionKeys[0].angle, 0.0f);
}

TEST(ParticleEmitter, CopiesOwnTheirListsAndMovesHandThemOver) {
    CParticleEmitter a(0, nullptr);
    a.sizeKeys.push_back({0, 1, 2.0f});
    CParticleEmitter b;
    b = a;
    b.sizeKeys[0].value = 3.0f;
    EXPECT_EQ(a.sizeKeys[0].value, 2.0f);
    CParticleEmitter c(std::move(a));
    EXPECT_EQ(c.sizeKeys.size(), 1u);
    EXPECT_TRUE(a.sizeKeys.empty());  // NOLINT(bugprone-use-after-move): moving leaves the lists empty
}

std::string EffectText(const std::string& emitters) { return "ループ開始フレーム = 5\nエミッタリスト\n" + emitters; }

TEST(ParticleEffect, EmitterIdsFromSubTreeNamesAreMadeUnique) {
    struct SCase {
        const char* names[3];
        int32_t ids[3];
    };
    for (const SCase& c :
         {SCase{{"\"3\"", "\"3x\"", "\"7\""}, {3, 8, 7}}, SCase{{"\"2\"", "\" 2\"", "\"+2\""}, {2, 3, 4}},
          SCase{{"\"-1\"", "\"-1a\"", "\"-1b\""}, {-1, 1, 2}},
          // No id above the largest: the lowest free from 1 up.
          SCase{{"\"2147483647\"", "\"02147483647\"", "\"002147483647\""}, {INT32_MAX, 1, 2}}}) {
        plovengine::CPlovEXReader reader;
        std::string text;
        for (const char* name : c.names) text += std::string("*\t") + name + "\n*\t*\t種類 = 0\n";
        CParticleEffect effect("fx");
        ASSERT_TRUE(effect.Load(Tree(reader, EffectText(text)))) << c.names[0];
        ASSERT_EQ(effect.GetEmitterCount(), 3);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(effect.GetEmitter(i)->GetId(), c.ids[i]) << c.names[0] << " " << i;
        EXPECT_EQ(effect.GetChangeCounter(), 1);
        EXPECT_EQ(effect.GetLoopStartFrame(), 5);
        EXPECT_EQ(effect.GetLoopEndFrame(), -1);
    }
}

// Each emitter in turn gives every later one of its id one more than the largest id then (with
// INT32_MAX taken, the lowest id from 1 up that none holds): the pairs one by one, as the rule
// reads, are the oracle for the loader.
std::vector<int32_t> RenumberedPairByPair(std::vector<int32_t> ids) {
    for (size_t a = 0; a < ids.size(); ++a)
        for (size_t b = a + 1; b < ids.size(); ++b) {
            if (ids[a] != ids[b]) continue;
            int32_t largest = 0;
            for (int32_t id : ids) largest = std::max(largest, id);
            int32_t next = 1;
            while (std::find(ids.begin(), ids.end(), next) != ids.end()) ++next;
            ids[b] = largest < INT32_MAX ? largest + 1 : next;
        }
    return ids;
}

TEST(ParticleEffect, EqualIdsAreRenumberedAsThePairsTakenInTurnWould) {
    const std::vector<std::vector<int32_t>> cases = {
        {5, 3, 3, 5},  // the later pair of equals is renumbered first
        {1, 1, 1, 1},
        {2, 1, 2, 1, 2, 9},
        {-4, -4, -1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX},  // at the top: 1, then 2
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0, 0},
        {1, 2, INT32_MAX, 2, 1, 4},
    };
    for (const auto& ids : cases) {
        plovengine::CPlovEXReader reader;
        std::string text;
        for (size_t i = 0; i < ids.size(); ++i)
            text += "*\t\"" + std::to_string(ids[i]) + static_cast<char>('a' + i) + "\"\n*\t*\t種類 = 0\n";
        CParticleEffect effect("fx");
        ASSERT_TRUE(effect.Load(Tree(reader, EffectText(text))));
        std::vector<int32_t> loaded;
        for (int32_t i = 0; i < effect.GetEmitterCount(); ++i) loaded.push_back(effect.GetEmitter(i)->GetId());
        EXPECT_EQ(loaded, RenumberedPairByPair(ids)) << text;
        EXPECT_EQ(std::set<int32_t>(loaded.begin(), loaded.end()).size(), loaded.size()) << text;
        // Found by id and by name through the effect's index, the first of each.
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(effect.FindEmitterById(loaded[i]),
                      static_cast<int32_t>(std::find(loaded.begin(), loaded.end(), loaded[i]) - loaded.begin()));
    }
}

// The look-up by name and id answers as a scan of the emitters would after any mix of edits:
// renames and re-numbers (into and out of shared keys), fetches for editing, loads.
TEST(ParticleEffect, LookUpsMatchAScanAfterEveryEdit) {
    const std::vector<std::string> names = {"", "a", "b", "zzz"};
    const std::vector<int32_t> ids = {-1, 0, 1, 2, 21, INT32_MAX};
    const auto scanName = [](const CParticleEffect& e, const std::string& name) {
        for (int32_t i = 0; i < e.GetEmitterCount(); ++i)
            if (e.GetEmitter(i)->GetName() == name) return i;
        return -1;
    };
    const auto scanId = [](const CParticleEffect& e, int32_t id) {
        for (int32_t i = 0; i < e.GetEmitterCount(); ++i)
            if (e.GetEmitter(i)->GetId() == id) return i;
        return -1;
    };
    std::mt19937 rng(7);
    const auto pick = [&rng](size_t n) { return static_cast<int32_t>(rng() % n); };
    for (int run = 0; run < 20; ++run) {
        plovengine::CPlovEXReader reader;
        std::string text;
        const int32_t count = 1 + pick(6);
        for (int32_t i = 0; i < count; ++i)
            text += "*\t\"" + std::to_string(pick(4)) + static_cast<char>('a' + i) + "\"\n*\t*\tエミッタ名 = \"" +
                    names[pick(names.size())] + "\"\n";
        IEXTreeReader* tree = Tree(reader, EffectText(text));
        CParticleEffect effect("fx");
        ASSERT_TRUE(effect.Load(tree));
        for (int step = 0; step < 200; ++step) {
            const int32_t n = pick(static_cast<size_t>(count) + 2) - 1;  // one out of range at each end
            const int32_t counter = effect.GetChangeCounter();
            switch (pick(4)) {
            case 0: {
                const std::string name = names[pick(names.size())];
                EXPECT_EQ(effect.SetEmitterName(n, name), effect.GetEmitter(n) != nullptr);
                if (effect.GetEmitter(n)) {
                    EXPECT_EQ(effect.GetEmitter(n)->GetName(), name);
                }
                break;
            }
            case 1: {
                const int32_t id = ids[pick(ids.size())];
                EXPECT_EQ(effect.SetEmitterId(n, id), effect.GetEmitter(n) != nullptr);
                if (effect.GetEmitter(n)) {
                    EXPECT_EQ(effect.GetEmitter(n)->GetId(), id);
                }
                break;
            }
            case 2:
                if (CParticleEmitter* e = effect.GetEmitterForEdit(n)) e->visible = !e->visible;
                EXPECT_EQ(effect.GetChangeCounter(), counter + 1);
                break;
            default:
                if (pick(10) == 0) {
                    ASSERT_TRUE(effect.Load(tree));
                }
                break;
            }
            for (const std::string& name : names)
                ASSERT_EQ(effect.FindEmitterByName(name), scanName(effect, name)) << run << ":" << step << " " << name;
            for (int32_t id : ids)
                ASSERT_EQ(effect.FindEmitterById(id), scanId(effect, id)) << run << ":" << step << " " << id;
        }
    }
}

TEST(ParticleEffect, AnEffectOfTooManyEmittersFailsItsLoad) {
    for (int32_t count : {CParticleEffect::kMaxEmitters, CParticleEffect::kMaxEmitters + 1}) {
        plovengine::CPlovEXReader reader;
        std::string text;
        for (int32_t i = 0; i < count; ++i) text += "*\t\"" + std::to_string(i) + "\"\n*\t*\t種類 = 0\n";
        CParticleEffect effect("fx");
        EXPECT_EQ(effect.Load(Tree(reader, EffectText(text))), count == CParticleEffect::kMaxEmitters) << count;
    }
}

TEST(ParticleEffect, ASubTreeNamedFromALetterFailsTheLoad) {
    plovengine::CPlovEXReader reader;
    CParticleEffect effect("fx");
    EXPECT_FALSE(effect.Load(Tree(reader, EffectText("*\t\"12ab\"\n*\t*\t種類 = 1\n*\tab\n*\t*\t種類 = 0\n"))));
    // The emitters read before the failure stay; the counter does not rise.
    ASSERT_EQ(effect.GetEmitterCount(), 1);
    EXPECT_EQ(effect.GetEmitter(0)->GetId(), 12);
    EXPECT_EQ(effect.GetChangeCounter(), 0);
    EXPECT_FALSE(effect.Load(nullptr));
}

TEST(ParticleEffect, VisibilityFollowsTheFolderChain) {
    plovengine::CPlovEXReader reader;
    CParticleEffect effect("fx");
    ASSERT_TRUE(effect.Load(Tree(reader, EffectText("*\t\"1\"\n*\t*\t表示フラグ = 0\n*\t*\t種類 = 6\n"
                                                    "*\t\"2\"\n*\t*\tParentFolderUID = 1\n"
                                                    "*\t\"3\"\n*\t*\tParentFolderUID = 99\n"
                                                    "*\t\"4\"\n*\t*\tParentFolderUID = 5\n"
                                                    "*\t\"5\"\n*\t*\tParentFolderUID = 4\n"))));
    EXPECT_FALSE(effect.IsEmitterShown(1));  // visible itself, inside an invisible folder
    EXPECT_TRUE(effect.IsEmitterShown(2));   // its folder does not exist
    EXPECT_TRUE(effect.IsEmitterShown(3));   // folders naming each other: the walk ends
    EXPECT_FALSE(effect.IsEmitterShown(-1));
    EXPECT_FALSE(effect.IsEmitterShown(5));
    EXPECT_EQ(effect.GetEmitter(5), nullptr);
    EXPECT_EQ(effect.FindEmitterByName(""), 0);
    EXPECT_EQ(effect.FindEmitterById(4), 3);
    // Fetching for editing counts even when the index is out of range.
    const int32_t before = effect.GetChangeCounter();
    EXPECT_EQ(effect.GetEmitterForEdit(9), nullptr);
    EXPECT_EQ(effect.GetChangeCounter(), before + 1);
}

TEST(ParticleEffect, NoEmittersHaveTheRangeZeroToZero) {
    plovengine::CPlovEXReader reader;
    CParticleEffect effect("fx");
    ASSERT_TRUE(effect.Load(Tree(reader, "ループ終了フレーム = 9\n")));
    EXPECT_EQ(effect.GetEmitterCount(), 0);
    EXPECT_EQ(effect.GetActiveFrameRange(), (std::array<int32_t, 2>{0, 0}));
    CParticleEmitter e(0, nullptr);
    e.count = 0;
    EXPECT_EQ(e.GetActiveFrameRange(), (std::array<int32_t, 2>{0, 0}));
    e.count = 3;
    e.life = {20, 5};
    e.positionKeys = {{10, 1}, {30, 1}};
    EXPECT_EQ(e.GetActiveFrameRange(), (std::array<int32_t, 2>{10, 52}));
    e.life = {INT32_MAX, INT32_MAX};  // saturates instead of wrapping
    EXPECT_EQ(e.GetActiveFrameRange()[1], INT32_MAX);
}

// ---- key evaluation ----------------------------------------------------------------------------

using Scalars = std::vector<plovengine::SEmitterScalarKey>;

TEST(ParticleKeys, ScalarListsFollowTheScanRules) {
    struct SCase {
        const char* what;
        Scalars keys;
        float t;
        float expected;
    };
    const Scalars rising{{0, 1, 0}, {10, 0, 4}};
    const Scalars held{{0, 0, 0}, {10, 0, 4}};
    const Scalars twice{{0, 1, 0}, {10, 1, 4}, {10, 1, 8}};
    const Scalars falling{{10, 1, 1}, {0, 1, 2}};
    const SCase cases[] = {
        {"empty", {}, 3.0f, 1.0f},
        {"single before", {{10, 1, 2}}, 0.0f, 2.0f},
        {"single after", {{10, 1, 2}}, 50.0f, 2.0f},
        {"linear", rising, 2.5f, 1.0f},
        {"at the last key", rising, 10.0f, 4.0f},
        {"after the last key", rising, 99.0f, 4.0f},
        {"held", held, 9.9f, 0.0f},
        {"held ends", held, 10.0f, 4.0f},
        {"equal frames, between", twice, 5.0f, 2.0f},
        {"equal frames, at", twice, 10.0f, 8.0f},
        {"falling, before both", falling, -1.0f, 1.0f},
        {"falling, after the second", falling, 0.0f, 2.0f},
        {"falling, after both", falling, 20.0f, 2.0f},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(plovengine::EvaluateScalarKeys(c.keys, c.t), c.expected) << c.what;
        // A list in frame order is searched once loaded: it must give the scan's answer.
        if (plovengine::FramesInOrder(c.keys)) {
            EXPECT_EQ(plovengine::EvaluateScalarKeys(c.keys, c.t, true), c.expected) << c.what << ", searched";
        }
    }
}

float X(const plovengine::SEmitterPathValue& v) { return v[0]; }

TEST(ParticleKeys, BezierPathsFollowTheCubicAndHoldTheirEnds) {
    const std::vector<plovengine::SEmitterPathKey> keys{
        {0, 1, 0, 0, 0}, {10, 0, 0, 0, 0}, {20, 0, 10, 0, 0}, {30, 0, 10, 0, 0}};
    // The curve through frames 0, 10, 20, 30 has s = t / 30; x = 10 (3 s^2 (1 - s) + s^3).
    for (float t : {3.0f, 15.0f, 24.0f}) {
        const float s = t / 30.0f;
        const float expected = 10.0f * (3.0f * s * s * (1.0f - s) + s * s * s);
        EXPECT_NEAR(X(plovengine::EvaluatePathKeys(keys, t, 1)), expected, 0.05f) << t;
    }
    EXPECT_EQ(X(plovengine::EvaluatePathKeys(keys, 30.0f, 1)), 10.0f);
    EXPECT_EQ(X(plovengine::EvaluatePathKeys(keys, 45.0f, 1)), 10.0f);
    EXPECT_EQ(X(plovengine::EvaluatePathKeys(keys, -5.0f, 1)), 0.0f);
    // A held first key waits for the second key's frame before the segment starts.
    const std::vector<plovengine::SEmitterPathKey> late{{0, 0, 7}, {10, 1, 0}, {20, 0, 4}};
    EXPECT_EQ(X(plovengine::EvaluatePathKeys(late, 9.0f, 1)), 7.0f);
    EXPECT_EQ(X(plovengine::EvaluatePathKeys(late, 15.0f, 1)), 2.0f);
    // Move type 2 gives the neutral pose whatever the lists hold.
    EXPECT_EQ(plovengine::EvaluatePathKeys(keys, 15.0f, 2), (plovengine::SEmitterPathValue{}));
    const math3d::SQuaternion q = plovengine::EvaluateRotationKeys({{0, 1, 90, 0, 0}}, 0.0f, 2);
    EXPECT_EQ(q.w, 1.0f);
}

// Lists in frame order are searched once loaded (piecewise and Bezier walk alike): every frame,
// before, on and between keys, equal frames and held keys among curves, gives the walk's answer.
TEST(ParticleKeys, SearchedListsGiveTheWalksAnswers) {
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int list = 0; list < 40; ++list) {
        std::vector<plovengine::SEmitterPathKey> keys;
        int32_t frame = static_cast<int32_t>(next(5)) - 2;
        const size_t n = 1 + next(12);
        for (size_t k = 0; k < n; ++k) {
            frame += static_cast<int32_t>(next(4));  // 0: two keys on one frame
            keys.push_back({frame, static_cast<int32_t>(next(3)), static_cast<float>(next(100)), static_cast<float>(k),
                            0.0f, 0.0f, 0.0f});
        }
        ASSERT_TRUE(plovengine::FramesInOrder(keys));
        const std::vector<uint32_t> starts = plovengine::BezierWalkStarts(keys);
        for (float t = -4.0f; t <= static_cast<float>(frame) + 4.0f; t += 0.25f) {
            for (int32_t moveType : {0, 1}) {
                EXPECT_EQ(plovengine::EvaluatePathKeys(keys, t, moveType, true, &starts),
                          plovengine::EvaluatePathKeys(keys, t, moveType))
                    << "list " << list << ", t " << t << ", move type " << moveType;
            }
        }
    }
}

TEST(ParticleKeys, RotationKeysTurnTheSphericalWay) {
    const std::vector<plovengine::SEmitterRotationKey> keys{{0, 2, 0, 0, 0}, {10, 0, 0, 180, 0}};
    const math3d::SQuaternion mid = plovengine::EvaluateRotationKeys(keys, 5.0f, 0);
    // Halfway to half a turn about Y: a quarter turn about Y (up to the sign of the axis).
    EXPECT_NEAR(std::fabs(mid.y), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(mid.w, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(mid.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mid.z, 0.0f, 1e-5f);
    // The Euler matrix turns about Y, then X, then Z.
    const math3d::SMatrix m = plovengine::MakeEulerRotationMatrix(90.0f, 0.0f, 0.0f);
    const math3d::S3D p = math3d::S3D{0, 1, 0}.TransformCoord(m);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST(ParticleKeys, SwitchedOffListsGiveNeutralValuesButKeepTheirRange) {
    CParticleEmitter e(0, nullptr);
    e.positionKeys = {{4, 1, 1, 2, 3}, {8, 1, 5, 6, 7}};
    e.listEnabled[plovengine::kListPosition] = false;
    EXPECT_EQ(e.EvaluatePosition(6.0f), (plovengine::SEmitterPathValue{}));
    EXPECT_EQ(e.GetActiveFrameRange()[0], 4);
    EXPECT_EQ(e.EvaluateMoveDirection(6.0f), (math3d::S3D{}));
    e.listEnabled[plovengine::kListPosition] = true;
    const math3d::S3D d = e.EvaluateMoveDirection(6.0f);
    EXPECT_NEAR(d.x, 1.0f / std::sqrt(3.0f), 1e-5f);
    plovengine::SParticleColorState state;
    e.alphaKeys = {{0, 0, 0.5f}};
    e.addColorKeys = {{0, 0, 0.25f, 0, 0}};
    e.ApplyColorKeys(state, 1.0f);
    EXPECT_EQ(state.alpha, 0.5f);
    EXPECT_EQ(state.addColor[0], 0.25f);
    EXPECT_EQ(state.addColor[3], 1.0f);  // a colour key's alpha is always 1
}

}  // namespace
