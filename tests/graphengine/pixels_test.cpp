// What the engine's fixed states draw: exact framebuffer bytes for each blend mode and colour-write
// setting, the four depth keys, and the samplers on a checkerboard.
#include <cmath>

#include "tests/graphengine/enginefixture.h"

namespace graphtest {
namespace {

using graphdevice::ShaderProgram;

class PixelsTest : public EngineFixture {
protected:
    // Clears to the destination colour and draws one full-target quad of the pixel constant colour.
    std::vector<uint8_t> DrawConstant(const float colour[4], uint32_t clearArgb) {
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->ClearWithDepth(clearArgb, 1.0f));
        UseQuadProgram(ShaderProgram::ConstantColourPS);
        graphengined3d11::CConstantBuffer ps;
        EXPECT_TRUE(ps.Create(16, engine->GetDevice()));
        EXPECT_TRUE(ps.Update(colour, engine->GetContext()));
        EXPECT_TRUE(ps.BindPS(engine));
        return DrawAndPresent();
    }
    std::vector<uint8_t> DrawAndPresent() {
        std::vector<Vertex> quad;
        const uint8_t white[4] = {255, 255, 255, 255};
        AddQuad(quad, 0, 0, kWidth, kHeight, 0.5f, white);
        DrawList(quad);
        EXPECT_TRUE(engine->EndScene());
        return PresentedFrame();
    }
};

// Source (200, 100, 50, 128) over destination (40, 80, 160, 255): per colour channel
// round((s * Fs + d * Fd) / 255), saturated; the alpha byte is the source alpha.
TEST_F(PixelsTest, EachBlendModeAndColourWriteGivesExactBytes) {
    struct Case {
        int32_t mode;
        uint8_t expected[4];
    };
    const Case cases[] = {
        {0, {200, 100, 50, 128}},  {1, {120, 90, 105, 128}}, {2, {240, 180, 210, 128}}, {3, {140, 130, 185, 128}},
        {4, {209, 149, 179, 128}}, {5, {31, 31, 31, 128}},   {6, {100, 50, 25, 128}},
    };
    const float source[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 128 / 255.0f};
    const uint32_t destination = 0xFF2850A0;  // ARGB: (40, 80, 160, 255)
    for (const Case& c : cases) {
        for (bool colourWrite : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " colour write " << colourWrite);
            ASSERT_TRUE(engine->BeginScene());
            ASSERT_TRUE(engine->SetColourWrite(colourWrite));
            ASSERT_TRUE(engine->SetBlendMode(c.mode));
            ASSERT_TRUE(engine->Clear(destination));
            UseQuadProgram(ShaderProgram::ConstantColourPS);
            graphengined3d11::CConstantBuffer ps;
            ASSERT_TRUE(ps.Create(16, engine->GetDevice()));
            ASSERT_TRUE(ps.Update(source, engine->GetContext()));
            ASSERT_TRUE(ps.BindPS(engine));
            const std::vector<uint8_t> frame = DrawAndPresent();
            const uint8_t written[4] = {40, 80, 160, 255};
            const uint8_t* want = colourWrite ? c.expected : written;
            for (int32_t y : {0, kHeight - 1})
                for (int32_t x : {0, kWidth / 2, kWidth - 1})
                    ASSERT_EQ(0, std::memcmp(Pixel(frame, x, y), want, 4))
                        << "at " << x << "," << y << ": " << int{Pixel(frame, x, y)[0]} << " "
                        << int{Pixel(frame, x, y)[1]} << " " << int{Pixel(frame, x, y)[2]} << " "
                        << int{Pixel(frame, x, y)[3]};
        }
    }
    EXPECT_FALSE(engine->SetBlendMode(7));
}

// A near quad (z 0.25, red) then a far one (z 0.75, green) over depth 1.0, for each key.
TEST_F(PixelsTest, DepthKeysDecideWhatTheSecondQuadDoes) {
    struct Case {
        bool test, write;
        uint8_t secondPixel;  // the green byte: 255 when the far quad was drawn over the near one
    };
    // Without a depth test nothing is written to depth either (key 1): the far quad always wins.
    const Case cases[] = {{false, false, 255}, {false, true, 255}, {true, false, 255}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "test " << c.test << " write " << c.write);
        ASSERT_TRUE(engine->BeginScene());
        ASSERT_TRUE(engine->ClearWithDepth(0xFF000000, 0.0f));
        ASSERT_TRUE(engine->SetDepthTest(c.test));
        ASSERT_TRUE(engine->SetDepthWrite(c.write));
        UseQuadProgram(ShaderProgram::ColourPS);
        std::vector<Vertex> quads;
        const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
        AddQuad(quads, 0, 0, kWidth, kHeight, 0.25f, red);
        AddQuad(quads, 0, 0, kWidth, kHeight, 0.75f, green);
        DrawList(quads);
        ASSERT_TRUE(engine->EndScene());
        const std::vector<uint8_t> frame = PresentedFrame();
        EXPECT_EQ(c.secondPixel, Pixel(frame, 10, 10)[1]);
        EXPECT_EQ(255 - c.secondPixel, Pixel(frame, 10, 10)[0]);
    }
}

TEST_F(PixelsTest, EqualDepthPassesLessEqualAndClearAlwaysGoesToOne) {
    ASSERT_TRUE(engine->BeginScene());
    // The depth argument is not used: depth is cleared to 1.0, so a quad at 1.0 passes.
    ASSERT_TRUE(engine->ClearWithDepth(0xFF000000, 0.5f));
    ASSERT_TRUE(engine->SetDepthTest(true));
    ASSERT_TRUE(engine->SetDepthWrite(true));
    UseQuadProgram(ShaderProgram::ColourPS);
    std::vector<Vertex> quads;
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    AddQuad(quads, 0, 0, kWidth, kHeight, 1.0f, red);
    AddQuad(quads, 0, 0, kWidth / 2, kHeight, 1.0f, blue);
    DrawList(quads);
    ASSERT_TRUE(engine->EndScene());
    const std::vector<uint8_t> frame = PresentedFrame();
    EXPECT_EQ(255, Pixel(frame, 1, 1)[2]);
    EXPECT_EQ(255, Pixel(frame, kWidth - 1, 1)[0]);
}

// A 2 x 2 checkerboard (black, white / white, black) across an 8 x 1 target with u from -0.5 to 1.5
// on texel row 0: pixel centres fall on u = -0.375 + i / 4.
TEST_F(PixelsTest, SamplersPointAndLinearWithWrapAndClamp) {
    uint8_t black[4] = {0, 0, 0, 255};
    std::unique_ptr<ISurface, Released> board(SolidSurface(2, 2, black));
    std::memset(board->GetPixelAddress(1, 0), 255, 4);
    std::memset(board->GetPixelAddress(0, 1), 255, 4);
    std::unique_ptr<ITexture, Released> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->CreateFromSurface(board.get(), false));
    std::unique_ptr<IRenderTexture, Released> target(engine->CreateRenderTarget());
    ASSERT_TRUE(target->Create(8, 1, 1, 1, 0, 1));
    struct Case {
        uint32_t kind;
        bool clamp;
        uint8_t grey[8];
    };
    const Case cases[] = {
        {0, false, {255, 255, 0, 0, 255, 255, 0, 0}},
        {0, true, {0, 0, 0, 0, 255, 255, 255, 255}},
        {1, false, {191, 191, 64, 64, 191, 191, 64, 64}},
        {1, true, {0, 0, 0, 64, 191, 255, 255, 255}},
        // Anisotropic is drawn as trilinear: the same as linear when magnified.
        {4, true, {0, 0, 0, 64, 191, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " clamp " << c.clamp);
        ASSERT_TRUE(engine->BeginScene());
        ASSERT_TRUE(target->Begin());
        ASSERT_TRUE(engine->Clear(0xFF808080));
        UseQuadProgram(ShaderProgram::TextureModulatePS, 8, 1);
        ASSERT_TRUE(texture->SetToSlot(0, c.kind, 0, c.clamp));
        std::vector<Vertex> quad;
        const uint8_t white[4] = {255, 255, 255, 255};
        AddQuad(quad, 0, 0, 8, 1, 0.5f, white, -0.5f, 0.25f, 1.5f, 0.25f);
        DrawList(quad);
        ASSERT_TRUE(target->End());
        ASSERT_TRUE(engine->EndScene());
        std::unique_ptr<ISurface, Released> out(surfacefactory::NewSurface(8, 1, true, true));
        ASSERT_TRUE(target->CopyToSurface(out.get()));
        for (int32_t x = 0; x < 8; ++x) {
            const uint8_t* p = out->GetPixelAddress(x, 0);
            EXPECT_EQ(c.grey[x], p[0]) << "pixel " << x;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
            EXPECT_EQ(255, p[3]);
        }
    }
}

// Two triangles sharing an edge, drawn additively: every pixel is covered exactly once.
TEST_F(PixelsTest, FillRuleCoversSharedEdgesOnce) {
    ASSERT_TRUE(engine->BeginScene());
    ASSERT_TRUE(engine->Clear(0xFF000000));
    ASSERT_TRUE(engine->SetBlendMode(2));
    UseQuadProgram(ShaderProgram::ColourPS);
    std::vector<Vertex> quads;
    const uint8_t grey[4] = {100, 100, 100, 255};
    // Fractional corners, and a diagonal shared edge through pixel centres.
    AddQuad(quads, 3.5f, 2.25f, 40.5f, 30.75f, 0.5f, grey);
    AddQuad(quads, 40.5f, 2.25f, 60.0f, 30.75f, 0.5f, grey);
    DrawList(quads);
    ASSERT_TRUE(engine->EndScene());
    const std::vector<uint8_t> frame = PresentedFrame();
    int32_t covered = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t v = Pixel(frame, x, y)[0];
            ASSERT_TRUE(v == 0 || v == 100) << x << "," << y << " got " << int{v};
            covered += v == 100;
        }
    // Centres x + 0.5 in [3.5, 60.0): x 3..59; y + 0.5 in [2.25, 30.75): y 2..30.
    EXPECT_EQ(57 * 29, covered);
}

// Linear filtering reads the texels of a row's inside run directly; every pixel must come out as
// the per-pixel path through the address modes gives it, at every level: quads turned, scaled,
// mirrored and reaching past the texture's edges, on an odd-sized picture of noise.
TEST_F(PixelsTest, LinearRowsEqualThePerPixelPath) {
    std::unique_ptr<ISurface, Released> noise(surfacefactory::NewSurface(37, 29, true, true));
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int32_t y = 0; y < 29; ++y)
        for (int32_t x = 0; x < 37; ++x) {
            const uint32_t v = next();
            std::memcpy(noise->GetPixelAddress(x, y), &v, 4);
        }
    std::unique_ptr<ITexture, Released> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->CreateFromSurface(noise.get(), false));
    auto unit = [&] { return static_cast<float>(next() % 10000) / 10000.0f; };
    std::vector<Vertex> quads;
    for (int32_t q = 0; q < 24; ++q) {
        const float cx = unit() * kWidth, cy = unit() * kHeight, angle = unit() * 6.2831853f;
        const float hw = 4.0f + unit() * 40.0f, hh = 4.0f + unit() * 30.0f;
        // Every fourth quad upright, which keeps v the same along a row.
        const float c = q % 4 == 0 ? 1.0f : std::cos(angle), s = q % 4 == 0 ? 0.0f : std::sin(angle);
        const float u0 = unit() * 1.6f - 0.6f, u1 = unit() * 1.6f, v0 = unit() * 1.6f - 0.6f, v1 = unit() * 1.6f;
        auto corner = [&](float dx, float dy, float u, float v) {
            quads.push_back(Vertex{cx + dx * c - dy * s, cy + dx * s + dy * c, 0.5f, 1.0f, {255, 255, 255, 255}, u, v});
        };
        corner(-hw, -hh, u0, v0), corner(hw, -hh, u1, v0), corner(-hw, hh, u0, v1);
        corner(hw, -hh, u1, v0), corner(hw, hh, u1, v1), corner(-hw, hh, u0, v1);
    }
    for (bool clamp : {false, true}) {
        std::vector<uint8_t> reference;
        for (bool rows : {false, true}) {
            graphdevice::testhooks::SetBilinearRows(rows);
            for (graphdevice::SimdLevel level :
                 {graphdevice::SimdLevel::Scalar, graphdevice::SimdLevel::SSE2, graphdevice::SimdLevel::AVX2}) {
                SCOPED_TRACE(::testing::Message()
                             << "clamp " << clamp << " rows " << rows << " level " << static_cast<int>(level));
                Control()->SetSimdLevel(level);
                ASSERT_TRUE(engine->BeginScene());
                ASSERT_TRUE(engine->Clear(0xFF000000));
                UseQuadProgram(ShaderProgram::TextureModulatePS);
                ASSERT_TRUE(texture->SetToSlot(0, 1, 0, clamp));
                DrawList(quads);
                ASSERT_TRUE(engine->EndScene());
                const std::vector<uint8_t> frame = PresentedFrame();
                if (reference.empty()) {
                    reference = frame;
                    // The quads cover most of the frame.
                    size_t drawn = 0;
                    for (size_t i = 0; i < frame.size(); i += 4)
                        drawn += frame[i] | frame[i + 1] | frame[i + 2] ? 1 : 0;
                    EXPECT_GT(drawn, frame.size() / 8);
                } else
                    EXPECT_EQ(reference, frame);
            }
        }
        graphdevice::testhooks::SetBilinearRows(true);
    }
}

}  // namespace
}  // namespace graphtest
