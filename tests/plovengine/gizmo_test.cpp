// Emitter gizmo lines as records: which emitters and particles draw, key boxes and their colours,
// the current-position marker, the direction arrow and cone, and the spawn shapes.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "plovengine/particles/emittergizmo.h"
#include "plovengine/particles/particleeffect.h"
#include "plovengine/particles/particlesim.h"
#include "plovengine/resource/plovexreader.h"

namespace {

using math3d::S3D;
using plovengine::CParticleEffect;
using plovengine::CParticleEmitter;
using plovengine::SLine;

const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kCyan = math3d::SColorF{0, 0.8f, 0.8f, 1}.ToARGB();
const uint32_t kYellow = 0xFFFFFF00u;

class GizmoTest : public ::testing::Test {
protected:
    GizmoTest() {
        EXPECT_TRUE(reader.AddFromText("fx", common::Cp932("エミッタリスト\n*\t\"1\"\n*\t*\t種類 = 0\n")));
        EXPECT_TRUE(effect.Load(reader.GetTree("fx")));
    }
    CParticleEmitter& E() { return *effect.GetEmitter(0); }
    std::vector<SLine> Draw(float t) {
        std::vector<SLine> lines;
        plovengine::DrawEmitterGizmo(lines, effect, t, 0);
        return lines;
    }
    void Keys(int n) {
        E().positionKeys.clear();
        for (int i = 0; i < n; ++i) E().positionKeys.push_back({i * 10, 0, static_cast<float>(i), 0, 0});
    }
    plovengine::CPlovEXReader reader;
    CParticleEffect effect{"fx"};
};

TEST_F(GizmoTest, SwitchesDecideWhatDraws) {
    plovengine::CParticleEmitterInstance instance;
    instance.emitterIndex = 0;
    auto particle = std::make_unique<plovengine::CParticle>();
    particle->visible = true;
    particle->OwnEmitter().kind = 0;
    particle->moveDirection = {1, 0, 0};
    instance.particles.push_back(std::move(particle));
    Keys(1);
    struct SCase {
        bool gizmo, particleGizmo, visible;
        size_t lines;
    };
    // One key box (12); a billboard particle: four edges, two crosses and a three-line arrow (9).
    for (const SCase& c : {SCase{false, false, true, 0}, SCase{true, false, true, 12}, SCase{false, true, true, 9},
                           SCase{true, false, false, 0}, SCase{true, true, false, 9}}) {
        SCOPED_TRACE(testing::Message() << c.gizmo << c.particleGizmo << c.visible);
        E().showGizmo = c.gizmo;
        E().showParticleGizmo = c.particleGizmo;
        E().visible = c.visible;
        std::vector<SLine> lines;
        EXPECT_TRUE(plovengine::DrawEmitterInstanceGizmos(instance, 0, lines, effect, {0, 1, 0}));
        EXPECT_EQ(lines.size(), c.lines);
    }
    // An index past the emitters draws nothing and is no failure.
    instance.emitterIndex = 3;
    std::vector<SLine> lines;
    EXPECT_TRUE(plovengine::DrawEmitterInstanceGizmos(instance, 0, lines, effect, {0, 1, 0}));
    EXPECT_TRUE(lines.empty());
}

TEST_F(GizmoTest, KeyBoxesAndTheMarker) {
    // One key: one white box, no marker even at its frame.
    Keys(1);
    std::vector<SLine> lines = Draw(0);
    ASSERT_EQ(lines.size(), 12u);
    for (const SLine& l : lines) EXPECT_EQ(l.startColour, kWhite);
    // Bezier segments over seven keys: keys 0, 3, 6 cyan, the others white, white joins, and the
    // yellow marker inside the key range.
    Keys(7);
    E().moveType = 1;
    lines = Draw(15);
    ASSERT_EQ(lines.size(), 7 * 12 + 6 + 12u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const size_t start = i == 0 ? 0 : 12 + (i - 1) * 13;
        EXPECT_EQ(lines[start].startColour, i % 3 == 0 ? kCyan : kWhite);
        if (i > 0) {
            EXPECT_EQ(lines[start + 12].startColour, kWhite);
        }  // the join to the next key
    }
    EXPECT_EQ(lines.back().startColour, kYellow);
    EXPECT_EQ(Draw(61).size(), 7 * 12 + 6u);  // past the last key: no marker
}

TEST_F(GizmoTest, DirectionArrowAndCone) {
    Keys(1);  // first key at frame 0
    E().directionType = 1;
    E().direction = {0, 0, 5};
    struct SCase {
        float t, angle;
        size_t extra;  // beyond the key box: arrow 41, cone 40
    };
    for (const SCase& c :
         {SCase{0.5f, 45, 81}, SCase{1.5f, 45, 0}, SCase{0.5f, 0, 41}, SCase{0.5f, 90, 41}, SCase{0.5f, 89.5f, 81},
          SCase{-0.5f, 45, 81}, SCase{1e20f, 45, 0}, SCase{std::nanf(""), 45, 0}}) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.angle);
        E().directionAngle = c.angle;
        EXPECT_EQ(Draw(c.t).size(), 12 + c.extra);
    }
    // Straight down gives no turn (s = 0): the arrow still points up from the emitter's place.
    E().direction = {0, -1, 0};
    E().directionAngle = 0;
    const std::vector<SLine> lines = Draw(0);
    ASSERT_EQ(lines.size(), 12 + 41u);
    const SLine& shaft = lines.back();
    EXPECT_TRUE(shaft.start == (S3D{0, 0, 0}));
    EXPECT_NEAR(shaft.end.y, 0.75f, 1e-6f);
    EXPECT_NEAR(shaft.end.x, 0, 1e-6f);
    // Along +z the shaft ends at (0, 0, 0.75).
    E().direction = {0, 0, 1};
    const SLine along = Draw(0).back();
    EXPECT_NEAR(along.end.z, 0.75f, 1e-5f);
    EXPECT_NEAR(along.end.y, 0, 1e-5f);
}

TEST_F(GizmoTest, SpawnShapes) {
    E().positionKeys.clear();
    E().spawnRange = {2, 3, 4};
    struct SCase {
        int32_t type;
        size_t lines;
    };
    for (const SCase& c : {SCase{1, 60}, SCase{2, 20}, SCase{3, 12}, SCase{4, 44}, SCase{5, 0}}) {
        SCOPED_TRACE(c.type);
        E().spawnPositionType = c.type;
        EXPECT_EQ(Draw(0).size(), c.lines);
    }
    // A cylinder turned 90 degrees about x: its circles stand up, its upright lines stay vertical.
    E().spawnPositionType = 4;
    E().rotationKeys = {};
    std::vector<SLine> lines;
    plovengine::AddSpawnAreaGizmo(E(), lines, {0, 0, 0}, {0.70710678f, 0, 0, 0.70710678f});
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_NEAR(lines[5].start.z, 0, 1e-5f);  // the ring lies in the x-y plane now
    for (size_t i = 40; i < 44; ++i) {
        EXPECT_FLOAT_EQ(lines[i].end.y - lines[i].start.y, 3);
        EXPECT_FLOAT_EQ(lines[i].end.x, lines[i].start.x);
        EXPECT_FLOAT_EQ(lines[i].end.z, lines[i].start.z);
    }
}

}  // namespace
