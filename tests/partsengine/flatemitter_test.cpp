// Flat emitters: the spawn schedule, the order of the random draws (pinned by a particle worked
// out here from the generator's raw words), both spread rules, targets, following the emitter,
// replay after a seek, and files whose numbers would otherwise hang, exhaust memory or move
// particles to infinity.
#include "partsengine/flat/flatemitter.h"

#include <array>
#include <cmath>
#include <limits>

#include "foundation/math/msequencerand.h"
#include "tests/partsengine/flatplayfixture.h"

namespace {

using namespace flatplay;
using partsengine::CFlatEmitterInstance;
using partsengine::SFlatParticle;
using Particles = std::vector<SFlatParticle>;

// The 64 x 48 view is 2 metres wide.
constexpr float kPixelsPerMetre = 32.0f;

class FlatEmitter : public FlatPlayFixture {
protected:
    // A flat whose only graphic layer shows the emitter over frames start .. start + length - 1,
    // keyed in every frame at x = step * frame; a sound layer keeps the flat going to `end`.
    FlatDataPtr PlayEmitter(const flatpack::SEmitter& e, int32_t version, int32_t start, int32_t length, int32_t end,
                            float step = 0.0f, int32_t fps = 30) {
        SFlatBuild b;
        b.header.version = version;
        b.header.fps = fps;
        b.items.push_back(Image("p.png"));
        b.items.push_back(flatpack::EmitterItem("spark", e, version));
        flatpack::SLayer layer = Keyed("P", "spark", start, length);
        for (size_t f = 0; f < layer.frames.size(); ++f)
            layer.frames[f][0].x = step * static_cast<float>(start + static_cast<int32_t>(f));
        b.main.layers = {layer, SoundLayer("clock", "", 0, end + 1, {})};
        return Play(b);
    }
    flatpack::SEmitter Basic(int32_t total, int32_t lifetime) {
        flatpack::SEmitter e;
        e.particleName = "p.png";
        e.particleTotal = total;
        e.lifetime = lifetime;
        for (auto& row : e.scale) row[0] = row[2] = 1.0f;
        e.seed = 7;
        return e;
    }
    // Shows the frame through a seek from the start.
    void ShowFrame(int32_t frame) {
        Frame(0);
        if (frame != Current()) player->Seek(frame);
        Frame(0);
        ASSERT_EQ(Current(), frame);
    }
    CFlatEmitterInstance* Emitter() { return Layer(0).Emitter(); }
    const Particles& Live() { return Emitter()->Particles(); }
};

// The i-th draw of a seed's generator, counted from 1, and the raw words.
class CDraws {
public:
    explicit CDraws(uint32_t seed) {
        math::CMSequenceRand g;
        g.Seed(seed);
        for (auto& w : m_words) w = g.Next();
    }
    float U(int i) const { return static_cast<float>(static_cast<double>(m_words[i - 1]) * 2.3283064370807974e-10); }
    uint32_t Raw(int i) const { return m_words[i - 1]; }

private:
    uint32_t m_words[64];
};

float Lerp(float a, float b, float p) { return a + (b - a) * p; }

TEST(FlatEmitterSchedule, SpawnCountsSpreadTheTotalOverTheEmissionFrames) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t total, frames;
        std::vector<int32_t> counts;
    } cases[] = {
        {10, 4, {2, 3, 2, 3}},
        {3, 5, {1, 0, 1, 0, 1}},
        {4, 4, {1, 1, 1, 1}},
        {7, 1, {7}},
        {1, 3, {1, 0, 0}},
        {0, 3, {0, 0, 0}},
        {-4, 2, {0, 0}},
        {5, 0, {}},
        {big, 2, {1073741824, 1073741824}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partsengine::MakeFlatSpawnCounts(c.total, c.frames), c.counts) << c.total << " over " << c.frames;
}

TEST_F(FlatEmitter, OneParticleFollowsTheGeneratorWordsInTheirOrder) {
    flatpack::SEmitter e = Basic(1, 10);
    e.areaShape = 3;
    e.areaA = 1.0f;
    e.areaB = 0.5f;
    const float scale[3][4] = {{1.0f, 0.4f, 2.0f, 0.6f}, {1.0f, 0.2f, 1.5f, 0.3f}, {1.0f, 0.2f, 3.0f, 0.1f}};
    const float rotation[3][4] = {{10, 20, 30, 40}, {5, 6, 7, 8}, {90, 180, 0, 60}};
    std::copy(&scale[0][0], &scale[0][0] + 12, &e.scale[0][0]);
    std::copy(&rotation[0][0], &rotation[0][0] + 12, &e.rotation[0][0]);
    e.directionMode = 1;
    e.direction[0] = 1.0f;
    e.speed = 2.0f;
    e.speedSpread = 50.0f;
    const FlatDataPtr flat = PlayEmitter(e, 15, 0, 10, 12);
    ShowFrame(5);
    ASSERT_EQ(Live().size(), 1u);
    const SFlatParticle& got = Live()[0];

    // Scale 1-6, area 7-8, rotation 9-14, tilt axis (raw) 15 and tilt 16, speed 17.
    const CDraws d(7);
    const float p = 0.5f;
    const auto pair = [&](const float row[4], int first) {
        return Lerp(row[0] + (d.U(first) - 0.5f) * row[1], row[2] + (d.U(first + 1) - 0.5f) * row[3], p);
    };
    const float overall = pair(scale[0], 1);
    const float k = 1.0f - (d.U(17) - 0.5f) * 50.0f * 0.01f;
    const float travelled = 2.0f * k * (5.0f * flat->GetFrameTime());
    EXPECT_FLOAT_EQ(got.scaleX, pair(scale[1], 3) * overall);
    EXPECT_FLOAT_EQ(got.scaleY, pair(scale[2], 5) * overall);
    EXPECT_FLOAT_EQ(got.x, ((d.U(7) - 0.5f) * 1.0f + travelled) * kPixelsPerMetre);
    EXPECT_FLOAT_EQ(got.y, (d.U(8) - 0.5f) * 0.5f * kPixelsPerMetre);
    EXPECT_FLOAT_EQ(got.rotationX, pair(rotation[0], 9));
    EXPECT_FLOAT_EQ(got.rotationY, pair(rotation[1], 11));
    EXPECT_FLOAT_EQ(got.rotationZ, pair(rotation[2], 13));
    EXPECT_EQ(got.alpha, 255);
    EXPECT_EQ(got.element, 0);
    EXPECT_EQ(Frame(0), std::vector<std::string>{"p.png"});
}

// Every way through the draws (area shapes, direction modes, both spread rules, a target) for two
// particles of one emission frame, against the values the emitter gave when these were recorded:
// any draw made earlier, later, or not at all changes them.
TEST_F(FlatEmitter, EveryWayThroughTheDrawsKeepsItsOrder) {
    struct SWay {
        int32_t version, area, direction, target;
        float spread;
    };
    struct SCase {
        const char* name;
        SWay way;
        std::array<float, 8> expected[2];  // x, y, scale x, scale y, rotation z, direction x y z
    };
    const SCase cases[] = {
        {"sphere, random way",
         {15, 1, 0, 0, 0.0f},
         {{-12.2711163f, -8.61019993f, 0.909340501f, 1.0f, -60.492691f, -0.998412549f, -0.024301406f, -0.0508115366f},
          {1.7769587f, -9.38310051f, 1.10040975f, 1.0f, -53.5555573f, -0.83950454f, -0.495582908f, -0.222777441f}}},
        {"disc, perpendicular",
         {15, 2, 4, 0, 30.0f},
         {{-7.24668169f, -3.11714506f, 0.909340501f, 1.0f, 199.937134f, -0.0565221682f, 0.998399615f, -0.0018295825f},
          {-7.00212622f, 2.0362103f, 1.02136135f, 1.0f, -33.91642f, -0.305783987f, -0.947762549f, -0.0907868519f}}},
        {"no area, along, old spread",
         {13, 0, 2, 0, 40.0f},
         {{3.11038256f, -0.362308562f, 0.909340501f, 1.0f, 101.578072f, 0.973407865f, -0.113386057f, -0.199049756f},
          {3.07082939f, -0.847856879f, 1.04385805f, 1.0f, 74.8317337f, 0.959271312f, -0.264855087f, -0.0982363299f}}},
        {"rectangle, outward, target",
         {15, 3, 5, 1, 0.0f},
         {{-6.98925543f, -3.2939074f, 0.909340501f, 1.0f, -71.6285248f, -0.904189706f, -0.427131116f, 0.0f},
          {2.38698339f, 5.54487181f, 0.997815967f, 1.0f, 131.867371f, 0.391516924f, 0.920170903f, 0.0f}}},
        {"rectangle, against, new spread",
         {14, 3, 3, 0, 20.0f},
         {{-10.1672764f, -3.37081575f, 0.909340501f, 1.0f, -90.5408783f, -0.986352324f, -0.110171385f, -0.122357734f},
          {-5.93945885f, 1.96694422f, 1.04858899f, 1.0f, 247.167175f, -0.990911245f, 0.079067193f, -0.108826682f}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SWay& w = c.way;
        flatpack::SEmitter e = Basic(2, 6);
        e.areaShape = w.area;
        e.areaA = 0.5f;
        e.areaB = 0.25f;
        e.directionMode = w.direction;
        e.direction[2] = 1.0f;
        e.spreadAngle = w.spread;
        e.targetMode = w.target;
        e.target[0] = 1.0f;
        e.target[1] = 0.5f;
        e.acceleration = 2.0f;
        e.speed = 1.0f;
        e.speedSpread = 40.0f;
        e.faceMotion = true;
        e.scale[1][1] = 0.5f;
        e.rotation[2][1] = 90.0f;
        e.rotation[2][3] = 30.0f;
        PlayEmitter(e, w.version, 0, 6, 8, 2.0f);
        ShowFrame(3);
        ASSERT_EQ(Live().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const SFlatParticle& p = Live()[i];
            const std::array<float, 8> got = {p.x,         p.y,           p.scaleX,      p.scaleY,
                                              p.rotationZ, p.direction.x, p.direction.y, p.direction.z};
            for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], c.expected[i][k]) << i << " " << k;
        }
    }
}

TEST_F(FlatEmitter, SpreadsFollowTheRuleOfTheFlatsVersion) {
    for (const int32_t version : {13, 14}) {
        SCOPED_TRACE(version);
        flatpack::SEmitter e = Basic(1, 10);
        e.directionMode = 1;
        e.direction[0] = 1.0f;
        e.spreadAngle = 60.0f;
        e.speed = 1.0f;
        PlayEmitter(e, version, 0, 10, 12);
        ShowFrame(5);
        ASSERT_EQ(Live().size(), 1u);
        const auto& dir = Live()[0].direction;
        EXPECT_NEAR(std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), 1.0f, 1e-5f);
        const double angle = std::acos(std::min(1.0, static_cast<double>(dir.x))) * 180.0 / M_PI;
        // Scale 1-6, area 7, rotation 8-13, then the spread's own draws.
        const CDraws d(7);
        if (version < 14) {
            // A candidate inside the cone of half-angle u x 60 / 2 replaced the direction.
            const double half = d.U(14) * 60.0f / 2.0f;
            ASSERT_GT(half, 1.0);
            EXPECT_GT(angle, 0.0);
            EXPECT_LE(angle, half + 1e-3);
        } else {
            // Tilted by exactly (u - 0.5) x 60 degrees about a perpendicular.
            EXPECT_NEAR(angle, std::fabs((d.U(15) - 0.5f) * 60.0f), 1e-2);
        }
    }
}

TEST_F(FlatEmitter, DirectionsFollowTheirMode) {
    // The layer moves right; the vector is (0, 0, 1); an area of 1 x 0.5 metres; no speed, so a
    // particle stands at its area offset.
    const struct {
        int32_t mode;
        const char* expected;
    } cases[] = {{2, "along"}, {3, "against"}, {4, "perpendicular"}, {5, "outward"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        flatpack::SEmitter e = Basic(1, 5);
        e.directionMode = c.mode;
        e.direction[2] = 1.0f;
        e.areaShape = 3;
        e.areaA = 1.0f;
        e.areaB = 0.5f;
        PlayEmitter(e, 15, 0, 5, 6, 2.0f);
        ShowFrame(2);
        ASSERT_EQ(Live().size(), 1u);
        const SFlatParticle& p = Live()[0];
        const auto& d = p.direction;
        switch (c.mode) {
        case 2: EXPECT_EQ(d, (math3d::S3D{1.0f, 0.0f, 0.0f})); break;
        case 3: EXPECT_EQ(d, (math3d::S3D{-1.0f, 0.0f, 0.0f})); break;
        case 4:
            EXPECT_NEAR(d.z, 0.0f, 1e-6f);
            EXPECT_NEAR(d.x * d.x + d.y * d.y, 1.0f, 1e-5f);
            break;
        default: {
            const float length = std::sqrt(p.x * p.x + p.y * p.y);
            EXPECT_NEAR(d.x, p.x / length, 1e-5f);
            EXPECT_NEAR(d.y, p.y / length, 1e-5f);
        }
        }
    }
}

TEST_F(FlatEmitter, TheSameFrameAgainAndASeekBackAndForthShowTheSameParticles) {
    flatpack::SEmitter e = Basic(200, 15);
    e.areaShape = 1;
    e.areaA = 0.5f;
    e.areaB = 0.2f;
    e.scale[0][1] = 0.5f;
    e.rotation[2][1] = 90.0f;
    e.spreadAngle = 30.0f;
    e.speed = 1.5f;
    e.speedSpread = 20.0f;
    e.gravity = true;
    e.fadeInFrames = 3;
    e.fadeOutFrames = 4;
    e.faceMotion = true;
    PlayEmitter(e, 15, 0, 60, 60, 2.0f);
    Frame(0);
    Particles at20, at40;
    for (int f = 1; f <= 40; ++f) {
        Frames(1);
        if (f == 20) at20 = Live();
    }
    ASSERT_EQ(Current(), 40);
    at40 = Live();
    EXPECT_GT(at40.size(), 40u);
    EXPECT_NE(at20, at40);
    Frame(0);
    EXPECT_EQ(Live(), at40);
    player->Seek(20);
    Frame(0);
    ASSERT_EQ(Current(), 20);
    EXPECT_EQ(Live().size(), at20.size());
    player->Seek(40);
    Frame(0);
    ASSERT_EQ(Current(), 40);
    EXPECT_EQ(Live(), at40);
}

TEST_F(FlatEmitter, ALifetimeLongerThanTheLayerShowsNothing) {
    PlayEmitter(Basic(10, 11), 15, 0, 10, 12);
    ShowFrame(9);
    EXPECT_TRUE(Emitter()->SpawnCounts().empty());
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(Frame(0), std::vector<std::string>{});
}

TEST_F(FlatEmitter, ParticlesFollowTheEmitterOnlyWhenThePositionIsInheritedSo) {
    for (const int32_t inherit : {1, 2}) {
        SCOPED_TRACE(inherit);
        flatpack::SEmitter e = Basic(11, 10);
        e.positionInherit = inherit;
        e.directionMode = 1;
        e.direction[0] = 1.0f;
        PlayEmitter(e, 15, 0, 20, 20, 4.0f);
        Frame(0);
        Frames(9);
        ASSERT_EQ(Live().size(), 10u);
        for (size_t i = 1; i < Live().size(); ++i) {
            const float earlier = Live()[i - 1].matrix.m[3][0], later = Live()[i].matrix.m[3][0];
            if (inherit == 1) {
                EXPECT_FLOAT_EQ(earlier, later) << i;
            } else {
                EXPECT_LT(earlier, later) << i;
            }
        }
    }
}

TEST_F(FlatEmitter, ATargetImageWithoutAnOpaquePixelKeepsTheStoredPoint) {
    const auto place = [this](int32_t mode, uint8_t alpha) {
        flatpack::SEmitter e = Basic(1, 10);
        e.targetMode = mode;
        e.target[0] = 1.0f;
        e.target[1] = 0.5f;
        e.targetImageName = "t.png";
        e.speed = 1.0f;
        SFlatBuild b;
        b.items.push_back(Image("p.png"));
        cgpack::Image target = Solid(8, 8, 0, 0, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) target.Pixel(x, y)[3] = alpha;
        b.items.push_back(flatpack::ImageItem("t.png", cgtest::QNT(target), 0, 15));
        b.items.push_back(flatpack::EmitterItem("spark", e, 15));
        b.main.layers = {Keyed("P", "spark", 0, 10), SoundLayer("clock", "", 0, 12, {})};
        Play(b);
        ShowFrame(9);
        EXPECT_EQ(Live().size(), 1u);
        return Live().empty() ? SFlatParticle{} : Live()[0];
    };
    const SFlatParticle stored = place(1, 255);
    const SFlatParticle transparent = place(2, 0);
    const SFlatParticle opaque = place(2, 255);
    EXPECT_FLOAT_EQ(transparent.x, stored.x);
    EXPECT_FLOAT_EQ(transparent.y, stored.y);
    EXPECT_NE(opaque.x, stored.x);
}

TEST_F(FlatEmitter, NoLifetimeOrAHugeTotalNeitherHangsNorGrowsWithoutBound) {
    for (const int32_t lifetime : {0, -5}) {
        PlayEmitter(Basic(10, lifetime), 15, 0, 10, 12);
        ShowFrame(5);
        EXPECT_TRUE(Emitter()->SpawnCounts().empty()) << lifetime;
        EXPECT_TRUE(Emitter()->History().empty()) << lifetime;
        EXPECT_TRUE(Live().empty()) << lifetime;
    }
    PlayEmitter(Basic(std::numeric_limits<int32_t>::max(), 1), 15, 0, 3, 3);
    ShowFrame(1);
    EXPECT_EQ(Emitter()->SpawnCounts().size(), 3u);
    EXPECT_EQ(Live().size(), static_cast<size_t>(partsengine::kFlatMaxParticles));
    EXPECT_TRUE(Traced(flattest::J("【フラット】エミッタ【spark】の粒子が多すぎます")));
}

// Many emitters in one flat share one budget: what the player shows at once, and the particle
// images its emitters keep, do not grow with the number of emitters. Each frame the emitters take
// the budget in the order they are evaluated, whatever they showed before. The first one
// evaluated shows a quarter of the budget per live emission frame over frames 0..9, the second
// three quarters over 0..11; as the first dies down the second takes what it leaves.
TEST_F(FlatEmitter, EmittersShareOnePlayersBudget) {
    constexpr int64_t kCap = partsengine::kFlatMaxParticles;
    SFlatBuild b;
    b.header.version = 15;
    b.header.fps = 30;
    b.items.push_back(Image("p.png"));
    // Lifetime 5: a layer of length L has L - 4 emission frames.
    constexpr int32_t kEarly = partsengine::kFlatMaxParticles / 4, kLate = 3 * kEarly;
    b.items.push_back(flatpack::EmitterItem("late", Basic(kLate * 8, 5), 15));
    b.items.push_back(flatpack::EmitterItem("early", Basic(kEarly * 6, 5), 15));
    // Layers are evaluated from the last one up.
    b.main.layers = {Keyed("L", "late", 0, 12), Keyed("E", "early", 0, 10), SoundLayer("clock", "", 0, 14, {})};
    Play(b);
    const auto count = [&](size_t layer, bool images) -> int64_t {
        const CFlatEmitterInstance* e = Layer(layer).Emitter();
        if (!e) return 0;
        return static_cast<int64_t>(images ? e->Images().size() : e->Particles().size());
    };
    Frame(0);
    for (int32_t f = 0; f <= 12; ++f) {
        if (f > 0) Frames(1);
        ASSERT_EQ(Current(), f);
        // Alive at f: emission frames f - 4 .. f among the layer's own.
        const auto alive = [&](int64_t perFrame, int64_t emissions) {
            const int64_t first = std::max<int64_t>(0, f - 4), last = std::min<int64_t>(f, emissions - 1);
            return last < first ? 0 : perFrame * (last - first + 1);
        };
        const int64_t early = f < 10 ? std::min(kCap, alive(kEarly, 6)) : 0;
        const int64_t late = f < 12 ? std::min(kCap - early, alive(kLate, 8)) : 0;
        EXPECT_EQ(count(1, false), early) << "frame " << f;
        EXPECT_EQ(count(0, false), late) << "frame " << f;
        const int64_t kept = count(0, true) + count(1, true);
        EXPECT_EQ(player->ParticleBudget().shown, early + late) << "frame " << f;
        EXPECT_EQ(player->ParticleBudget().pooled, kept) << "frame " << f;
        EXPECT_LE(kept, 2 * kCap) << "frame " << f;
        if (f == 9) {
            EXPECT_LE(kept, kCap + early) << "the first emitter kept images it no longer shows";
        }
    }
    player->Clear();
    EXPECT_EQ(player->ParticleBudget().shown, 0);
    EXPECT_EQ(player->ParticleBudget().pooled, 0);
}

// The placement history is shared out too: a long-lived emitter repeated through nested
// timelines keeps a player's share of it, so memory does not grow with the time the flat plays.
TEST_F(FlatEmitter, EmittersShareOnePlayersHistory) {
    constexpr int32_t kFrames = 300;
    const auto history = [&](const SFlatBuild& b) {
        Play(b);
        Frame(0);
        Frame(kFrames * 34);
        EXPECT_EQ(Current(), kFrames - 1);
        std::vector<size_t> sizes;
        std::vector<const partsengine::CFlatTimeLineInstance*> open{player->Root()};
        while (!open.empty()) {
            const auto* t = open.back();
            open.pop_back();
            for (const auto& layer : t->GraphicLayers()) {
                if (const auto* e = layer->Emitter()) sizes.push_back(e->History().size());
                if (const auto* nested = layer->NestedTimeLine()) open.push_back(nested);
            }
        }
        player->Clear();
        EXPECT_EQ(player->ParticleBudget().emitters, 0);
        return sizes;
    };
    SFlatBuild b;
    b.header.version = 15;
    b.header.fps = 30;
    b.items.push_back(Image("p.png"));
    b.items.push_back(flatpack::EmitterItem("fx", Basic(0, 1000), 15));
    b.main.layers = {Keyed("E", "fx", 0, kFrames)};
    // Alone, an emitter keeps as many entries as its layer is long.
    EXPECT_EQ(history(b), std::vector<size_t>{kFrames});
    // 256 of it share the player's entries.
    for (const auto& [name, inner] : {std::pair{"t1", "t2"}, {"t2", "fx"}}) {
        flatpack::STimeline t;
        for (int i = 0; i < 16; ++i) t.layers.push_back(Keyed("L" + std::to_string(i), inner, 0, kFrames));
        b.items.push_back(flatpack::TimelineItem(name, t, 15));
    }
    b.main.layers = {Keyed("W", "t1", 0, kFrames)};
    const std::vector<size_t> shared = history(b);
    EXPECT_EQ(shared, std::vector<size_t>(256, static_cast<size_t>(partsengine::kFlatMaxHistoryEntries / 256)));
}

TEST_F(FlatEmitter, AtZeroFramesPerSecondEveryParticleStaysFinite) {
    const auto finite = [](const SFlatParticle& p) {
        bool ok = std::isfinite(p.x) && std::isfinite(p.y);
        for (const auto& row : p.matrix.m)
            for (float v : row) ok = ok && std::isfinite(v);
        return ok;
    };
    for (const int32_t target : {0, 1}) {
        for (const float acceleration : {-1.0f, 0.0f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << target << " " << acceleration);
            flatpack::SEmitter e = Basic(20, 8);
            e.targetMode = target;
            e.target[0] = 1.0f;
            e.speed = 1.0f;
            e.acceleration = acceleration;
            e.easedDistance = 0.5f;
            e.easingPower = 2.0f;
            e.gravity = true;
            e.mass = 2.0f;
            e.airResistance = 0.5f;
            PlayEmitter(e, 15, 0, 10, 12, 0.0f, 0);
            ShowFrame(6);
            ASSERT_FALSE(Live().empty());
            for (const auto& p : Live()) EXPECT_TRUE(finite(p));
        }
    }
}

}  // namespace
