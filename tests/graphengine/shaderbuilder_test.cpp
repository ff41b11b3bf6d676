// The shader builder: where a variant comes from (game archive, the program's resources), its
// failures and their messages, the caches, redundant work left out, and what each set-up writes
// into its constant buffers.
#include "graphengine/graphengine/shaderbuilder.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/format.h"
#include "graphengine/device/softimpl.h"
#include "graphengine/graphengined3d11/shaderresources.h"
#include "tests/graphengine/builderfixture.h"
#include "tests/graphengine/drawparamfakes.h"

namespace {

using buildertest::BuilderFixture;
using graphdevice::ContextCall;
using graphengine::CShaderParam;

std::string KeyError(const char* utf8, uint32_t key) { return "E:" + common::FormatString(common::Cp932(utf8), key); }
constexpr const char* kPixelMissing = "ピクセルシェーダ【 0x%08x 】の作成に失敗しました";
// A key the game's archive lacks: the key, and the archive that lacks it.
std::string ArchiveKeyError(const char* utf8, uint32_t key) {
    return KeyError(utf8, key) + common::Cp932("\n【 Data\\Shader.slk 】にありません");
}
// The one notice of an archive that is not there or cannot be read, and what to do.
const std::string kAdvice = common::Cp932(
    "3-D とスクリーンフィルタは描画されません\n"
    "tamsel のビルドが作る build/generated/graphengine/Shader.slk（slkpack --game でも作れます）を\n"
    "ゲームフォルダの Data に Shader.slk として置いてください");
const std::string kArchiveMissing =
    "E:" + common::Cp932("シェーダアーカイブ【 Data\\Shader.slk 】がありません\n") + kAdvice;
const std::string kArchiveUnreadable =
    "E:" +
    common::Cp932("シェーダアーカイブ【 Data\\Shader.slk 】を読み込めません（壊れているか、SLK ではありません）\n") +
    kAdvice;

// The floats a constant buffer holds on the device.
std::vector<float> DeviceFloats(graphengined3d11::CConstantBuffer& b) {
    const auto* buffer = static_cast<graphdevice::soft::CBuffer*>(b.GetBuffer());
    std::vector<float> out(buffer->m_data.size() / 4);
    std::memcpy(out.data(), buffer->m_data.data(), out.size() * 4);
    return out;
}

class ShaderBuilderTest : public BuilderFixture {
protected:
    uint64_t Calls(ContextCall c) { return Control()->GetCallCount(c); }
};

// Without the archive every key fails alike: one notice names the file and what to do, not one
// per key, however many draws ask and however often the builder is made again.
TEST_F(ShaderBuilderTest, WithoutArchiveOneNoticeNamesTheFileAndNothingIsMade) {
    ASSERT_NE(nullptr, Builder());
    drawfakes::FakeRender render;
    drawfakes::FakeDraw draw;
    CShaderParam shader;
    shader.m_kind = 20;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, kWidth, kHeight));
        EXPECT_FALSE(engine->SetModelShader(&render, &draw, &shader));
        EXPECT_FALSE(engine->SetDepthOfFieldShader(1, 2, 3, 4, kWidth, kHeight));
    }
    EXPECT_EQ(0u, Builder()->GetVertexShaderCount());
    // Once the bicubic filter has made the filters' vertex shader, the pixel side is looked up.
    ASSERT_TRUE(engine->SetScaleShader(0, 0, 64, 64));
    EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, kWidth, kHeight));
    EXPECT_EQ(1u, Builder()->GetPixelShaderCount());
    ASSERT_TRUE(engine->ReleaseDeviceObjects());
    ASSERT_TRUE(engine->RestoreDeviceObjects());
    EXPECT_FALSE(engine->SetModelShader(&render, &draw, &shader));
    EXPECT_EQ(std::vector<std::string>{kArchiveMissing}, Notices());
}

// A key the archive lacks is named with the archive, once per key.
TEST_F(ShaderBuilderTest, AKeyTheArchiveLacksIsToldOnceWithTheFile) {
    WriteArchive({buildertest::FilterEntries()[0]});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, kWidth, kHeight));
    // A shade-off width without a file: key 0, which nothing holds.
    EXPECT_FALSE(engine->SetBlurShader(0, false, 4, true, kWidth, kHeight));
    EXPECT_EQ((std::vector<std::string>{ArchiveKeyError(kPixelMissing, 0x65), ArchiveKeyError(kPixelMissing, 0)}),
              Notices());
}

// An archive that cannot be read fails every operation, and says so once.
TEST_F(ShaderBuilderTest, CorruptArchiveFailsEveryOperationAndIsNamedOnce) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(slkpack::BuildArchive(buildertest::FilterEntries(), bytes));
    bytes.resize(bytes.size() / 2);  // the table says more than the file holds
    bytes[8] = 0xFF, bytes[9] = 0xFF;
    WriteGameFile("Data/Shader.slk", bytes);
    EXPECT_EQ(nullptr, Builder());
    EXPECT_FALSE(engine->SetScaleShader(0, 0, 64, 64));
    EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, kWidth, kHeight));
    EXPECT_FALSE(engine->ResetShaderBuilder());
    EXPECT_EQ(nullptr, engine->PeekShaderBuilder());
    EXPECT_EQ(std::vector<std::string>{kArchiveUnreadable}, Notices());
}

TEST_F(ShaderBuilderTest, MissingBicubicResourceShowsTheKey) {
    graphengined3d11::testhooks::ReplaceShaderResource("111", {});
    EXPECT_FALSE(engine->SetScaleShader(0, 0, 64, 64));
    graphengined3d11::testhooks::RestoreShaderResources();
    EXPECT_EQ(std::vector<std::string>{KeyError(kPixelMissing, 0x15)}, Notices());
}

TEST_F(ShaderBuilderTest, OneVertexShaderServesEveryFilter) {
    WriteArchive(buildertest::FilterEntries());
    ASSERT_TRUE(engine->SetScaleShader(0, 0, 64, 64));  // from the resources
    ASSERT_TRUE(engine->SetBlurShader(0, true, 3, false, kWidth, kHeight));
    ASSERT_TRUE(engine->SetDepthOfFieldShader(1, 2, 3, 4, kWidth, kHeight));
    ASSERT_TRUE(engine->SetAmbientOcclusionShader(64, 48, 60, 0, 1, 1, 1, 0, 1, 0, 1, kWidth, kHeight));
    EXPECT_EQ(1u, Builder()->GetVertexShaderCount());
    EXPECT_EQ(4u, Builder()->GetPixelShaderCount());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ShaderBuilderTest, GameBytecodeIsServedByTheNativeProgramOfItsKey) {
    WriteArchive({{1, buildertest::GameBytecode(1), 1}, {0x65, buildertest::GameBytecode(0x65), 0}});
    EXPECT_TRUE(engine->SetBlurShader(0, false, 5, true, kWidth, kHeight));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ShaderBuilderTest, GameThreeDBytecodeIsServedByTheModelPrograms) {
    WriteArchive({{3, buildertest::GameBytecode(3), 1}, {7, buildertest::GameBytecode(7), 1}});
    drawfakes::FakeRender render;
    drawfakes::FakeDraw draw;
    CShaderParam shader;
    shader.m_kind = 20;
    EXPECT_TRUE(engine->SetModelShader(&render, &draw, &shader));
    EXPECT_EQ(1u, Builder()->GetVertexShaderCount());
    EXPECT_EQ(1u, Builder()->GetPixelShaderCount());
    EXPECT_FALSE(engine->SetModelShader(nullptr, &draw, &shader));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ShaderBuilderTest, EqualParametersMakeNoDeviceCall) {
    WriteArchive(buildertest::FilterEntries());
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, false, kWidth, kHeight));
    Control()->ResetCallCounts();
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, false, kWidth, kHeight));
    EXPECT_EQ(0u, Control()->GetTotalCallCount());
    // Only the buffer that changed is written: a vertical blur's taps do not depend on the width.
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, false, kWidth * 2, kHeight));
    EXPECT_EQ(1u, Calls(ContextCall::UpdateSubresource));
    EXPECT_EQ(0u, Calls(ContextCall::VSSetShader) + Calls(ContextCall::PSSetShader));
}

TEST_F(ShaderBuilderTest, ShadersSetByOthersMeanwhileAreSetAgain) {
    WriteArchive(buildertest::FilterEntries());
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, false, kWidth, kHeight));
    engine->ResetState();  // the frame's start: no shader set any more
    Control()->ResetCallCounts();
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, false, kWidth, kHeight));
    EXPECT_EQ(1u, Calls(ContextCall::VSSetShader));
    EXPECT_EQ(1u, Calls(ContextCall::PSSetShader));
}

TEST_F(ShaderBuilderTest, ResetDeselectsAndDeviceRebuildDropsTheBuilder) {
    WriteArchive(buildertest::FilterEntries());
    ASSERT_TRUE(engine->SetScaleShader(0, 0, 64, 64));
    EXPECT_EQ(5, Builder()->GetCurrentParams().m_subKind);
    ASSERT_TRUE(engine->ResetShaderBuilder());
    EXPECT_TRUE(Builder()->GetCurrentParams() == CShaderParam());
    ASSERT_TRUE(engine->ReleaseDeviceObjects());
    EXPECT_EQ(nullptr, engine->PeekShaderBuilder());
    ASSERT_TRUE(engine->RestoreDeviceObjects());
    EXPECT_TRUE(engine->SetScaleShader(0, 0, 64, 64));
}

TEST_F(ShaderBuilderTest, SetUpsWriteTheirBuffersToTheDevice) {
    WriteArchive(buildertest::FilterEntries());
    ASSERT_TRUE(engine->SetScaleShader(640, 480, 2048, 1024));
    // The back buffer, not the first two arguments, is the destination.
    const std::vector<float> b10 = DeviceFloats(Builder()->GetConstantBuffer(10));
    EXPECT_EQ((std::vector<float>{2.0f / kWidth, -2.0f / kHeight, -1.0f, 1.0f}), b10);
    const std::vector<float> b11 = DeviceFloats(Builder()->GetConstantBuffer(11));
    ASSERT_EQ(128u, b11.size());
    EXPECT_EQ(2048.0f, b11[0]);
    EXPECT_EQ(1024.0f, b11[1]);
    EXPECT_EQ(-1.0f / 2048, b11[8]);
    EXPECT_EQ(-1.0f / 1024, b11[9]);
}

// ---- buffer 11 of each filter -----------------------------------------------------------------

TEST(FilterConstants, PixelMapping) {
    float v[4];
    graphengine::FilterVertexConstants(1280, 720, v);
    EXPECT_EQ(2.0f / 1280, v[0]);
    EXPECT_EQ(-2.0f / 720, v[1]);
    EXPECT_EQ(-1.0f, v[2]);
    EXPECT_EQ(1.0f, v[3]);
    // A size of 0 gives 0, never an infinity the programs would carry on.
    graphengine::FilterVertexConstants(0, 0, v);
    EXPECT_EQ(0.0f, v[0]);
    EXPECT_EQ(0.0f, v[1]);
    float k[128];
    graphengine::BicubicConstants(0, 0, k);
    for (float f : k) EXPECT_TRUE(std::isfinite(f));
    graphengine::AmbientOcclusionConstants(0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, k);
    for (float f : k) EXPECT_TRUE(std::isfinite(f));
}

struct TapCase {
    const char* name;
    bool w;
    int32_t taps;
    bool horizontal;
    std::vector<float> texels;  // offsets in texels of the blur direction
    std::vector<float> weights;
};

TEST(FilterConstants, ShadeOffTaps) {
    const TapCase cases[] = {
        {"5, horizontal", false, 5, true, {-2, -1, 0, 1, 2}, {0, 0, 0, 0, 0}},
        {"5, vertical", false, 5, false, {-2, -1, 0, 1, 2}, {0, 0, 0, 0, 0}},
        {"3 w", true, 3, true, {-1.5f, 0, 1.5f}, {2, 1, 2}},
        {"5 w", true, 5, false, {-3.5f, -1.5f, 0, 1.5f, 3.5f}, {2, 2, 1, 2, 2}},
        {"15 w",
         true,
         15,
         true,
         {-13.5f, -11.5f, -9.5f, -7.5f, -5.5f, -3.5f, -1.5f, 0, 1.5f, 3.5f, 5.5f, 7.5f, 9.5f, 11.5f, 13.5f},
         {2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2}},
    };
    for (const TapCase& c : cases) {
        float k[128];
        std::fill(k, k + 128, 7.0f);
        graphengine::ShadeOffConstants(c.w, c.taps, c.horizontal, 1280, 720, k);
        const float s = c.horizontal ? 1.0f / 1280 : 1.0f / 720;
        for (int32_t i = 0; i < c.taps; ++i) {
            EXPECT_FLOAT_EQ(c.texels[i] * s, k[i * 4 + (c.horizontal ? 0 : 1)]) << c.name << " tap " << i;
            EXPECT_EQ(0.0f, k[i * 4 + (c.horizontal ? 1 : 0)]) << c.name << " tap " << i;
            EXPECT_EQ(c.weights[i], k[i * 4 + 2]) << c.name << " tap " << i;
            EXPECT_EQ(0.0f, k[i * 4 + 3]) << c.name;
        }
        for (int32_t i = c.taps * 4; i < 128; ++i) EXPECT_EQ(0.0f, k[i]) << c.name << " float " << i;
    }
    float k[128];
    graphengine::ShadeOffConstants(true, 100, true, 1280, 720, k);  // more taps than records: held
    EXPECT_EQ(2.0f, k[31 * 4 + 2]);
}

TEST(FilterConstants, DepthOfField) {
    float k[128];
    graphengine::DepthOfFieldConstants(5, 0, 3, 4, 1280, k);
    EXPECT_EQ(5.0f, k[0]);
    EXPECT_EQ(0.0f, k[1]);
    EXPECT_EQ(0.0f, k[2]);
    graphengine::DepthOfFieldConstants(5, 2, 4, 6, 1280, k);
    EXPECT_FLOAT_EQ(36.0f / 8.0f * (1280 * 27.777777f), k[2]);
    EXPECT_EQ(0.0f, k[3]);
}

TEST(FilterConstants, AmbientOcclusion) {
    float k[128];
    graphengine::AmbientOcclusionConstants(1280, 720, 90, 0.25f, 0.5f, 0.75f, 2, 1, 4, 3, 3, k);
    EXPECT_EQ(0.75f, k[0]);
    EXPECT_EQ(0.0f, k[1]);  // range start = end
    EXPECT_EQ(3.0f, k[2]);
    EXPECT_EQ(0.25f, k[4]);
    EXPECT_EQ(0.5f, k[5]);
    const float t = std::tan(45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(t, k[8]);
    EXPECT_FLOAT_EQ(720 * t / 1280, k[9]);
    EXPECT_FLOAT_EQ(1 / t, k[10]);
    EXPECT_FLOAT_EQ(1280 / (720 * t), k[11]);
    EXPECT_EQ(0.0f, k[12]);  // sample 0: radius from, angle 0
    EXPECT_EQ(1.0f, k[13]);
    // Sample 6 of two turns: a half turn, radius 1 + 6 * 3 / 24.
    EXPECT_NEAR(0.0f, k[12 + 24], 1e-5f);
    EXPECT_FLOAT_EQ(-1.75f, k[13 + 24]);
    graphengine::AmbientOcclusionConstants(1280, 720, 90, 0, 0, 0, 1, 0, 1, 2, 6, k);
    EXPECT_FLOAT_EQ(0.25f, k[1]);
}

TEST(FilterConstants, BicubicGrid) {
    float k[128];
    graphengine::BicubicConstants(1280, 720, k);
    EXPECT_EQ(1280.0f, k[0]);
    EXPECT_EQ(720.0f, k[1]);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(0.0f, k[i]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const float* rec = k + 8 + (r * 4 + c) * 4;
            EXPECT_EQ(static_cast<float>(c - 1) / 1280, rec[0]);
            EXPECT_EQ(static_cast<float>(r - 1) / 720, rec[1]);
            EXPECT_EQ(0.0f, rec[2]);
        }
    for (int i = 8 + 64; i < 128; ++i) EXPECT_EQ(0.0f, k[i]);
}

// ---- the 3-D draw's constants ------------------------------------------------------------------

using drawfakes::D;
using drawfakes::L;
using drawfakes::R;

class ModelConstantsTest : public ::testing::Test {
protected:
    ModelConstantsTest() { params.m_kind = 20; }
    bool Make() { return graphengine::MakeModelConstants(render, draw, params, 0.25f, 32.0f, &c); }
    const std::vector<float>& B(int number) { return c.buffers[number - 1]; }

    drawfakes::FakeRender render;
    drawfakes::FakeDraw draw;
    CShaderParam params;
    graphengine::SModelConstants c;
};

TEST_F(ModelConstantsTest, ScreenTextureMatrixAndTheTailOfBuffer2) {
    ASSERT_TRUE(Make());
    // W, V and P are identities: the last matrix is T itself, transposed.
    EXPECT_FLOAT_EQ(0.5f + 0.5f / 2010, B(2)[64 + 3]);
    EXPECT_FLOAT_EQ(0.5f + 0.5f / 2011, B(2)[64 + 7]);
    EXPECT_EQ(0.5f, B(2)[64]);
    EXPECT_EQ(-0.5f, B(2)[64 + 5]);
    const std::vector<float> tail(B(2).begin() + 80, B(2).end());
    EXPECT_EQ((std::vector<float>{D(8), D(9), D(10), D(16), D(12), D(13), D(14), D(15), D(37), D(38), 0, 0, R(19), R(5),
                                  R(20), 0}),
              tail);
    render.zWidth = 0;
    params.Edge = 1;  // edges take their colour from the render pass
    ASSERT_TRUE(Make());
    EXPECT_EQ(0.5f, B(2)[64 + 3]);
    EXPECT_EQ(R(21), B(2)[80]);
    EXPECT_EQ(R(23), B(2)[82]);
    EXPECT_TRUE(c.written[0] && c.written[1] && c.written[4]);
    EXPECT_FALSE(c.written[2] || c.written[3] || c.written[5]);
}

TEST_F(ModelConstantsTest, WorldViewProjectionAndShadowProducts) {
    draw.world = math3d::MakeTranslationMatrix(1, 2, 3);
    render.view = math3d::MakeScaleMatrix(2, 2, 2);
    render.projection = math3d::MakeTranslationMatrix(0, 0, 10);
    render.shadow.matrix = math3d::MakeScaleMatrix(3, 3, 3);
    params.nShadowMode = 1;
    ASSERT_TRUE(Make());
    const std::vector<float>& b = B(2);
    EXPECT_EQ(1.0f, b[3]);       // W: translation in row 3, written as column 3
    EXPECT_EQ(2.0f, b[16 + 3]);  // W V: translation doubled
    EXPECT_EQ(2.0f, b[16 + 0]);
    EXPECT_EQ(16.0f, b[32 + 11]);  // W V P: z 6 + 10
    EXPECT_EQ(9.0f, b[48 + 11]);   // W S: z 3 * 3
    params.nShadowMode = 0;        // without shadows S is the identity
    ASSERT_TRUE(Make());
    EXPECT_EQ(3.0f, B(2)[48 + 11]);
}

TEST_F(ModelConstantsTest, LightAndMaterialBuffers) {
    ASSERT_TRUE(Make());
    const std::vector<float>& b1 = B(1);
    EXPECT_EQ(
        (std::vector<float>{R(0), R(1), R(1), 0, L(27), L(28), L(29), 0, L(30), L(31), L(32), 0, L(20), L(21), L(22)}),
        std::vector<float>(b1.begin(), b1.begin() + 15));
    EXPECT_FLOAT_EQ(1.0f / L(23), b1[15]);
    EXPECT_FLOAT_EQ(L(20) * 0.5890486f, b1[20]);
    EXPECT_FLOAT_EQ(-(L(21) + L(20)), b1[25]);
    const std::vector<float>& b5 = B(5);
    EXPECT_EQ((std::vector<float>{R(0), R(1), R(2), R(5), D(39), D(40), D(41), D(42), D(34), D(35), D(51), 0.25f,
                                  R(28) * D(6)}),
              std::vector<float>(b5.begin() + 24, b5.begin() + 37));
    EXPECT_FLOAT_EQ(D(47) / 32.0f, b5[43]);
    EXPECT_EQ(R(17), b5[44]);
    EXPECT_FLOAT_EQ(1.0f / R(17), b5[45]);
    EXPECT_EQ(1.0f, b5[48]);
    EXPECT_FLOAT_EQ(L(4) * L(3), b5[20]);
    EXPECT_LT(b5[0], 0.0f);  // the light direction negated
}

TEST_F(ModelConstantsTest, ShadowMapPass) {
    params.m_subKind = 1;
    draw.world = math3d::MakeTranslationMatrix(1, 0, 0);
    render.projection = math3d::MakeScaleMatrix(2, 1, 1);
    params.ALPHATEST = 1;
    ASSERT_TRUE(Make());
    EXPECT_EQ(2.0f, B(6)[3]);
    EXPECT_EQ(0.25f, B(9)[0]);
    EXPECT_TRUE(c.written[5] && c.written[8]);
    EXPECT_FALSE(c.written[0] || c.written[6] || c.written[7]);
}

TEST_F(ModelConstantsTest, BonesAndInstances) {
    drawfakes::FakeSkeleton skeleton;
    drawfakes::FakeBoneList list;
    skeleton.bones.resize(3);
    skeleton.bones[2] = math3d::MakeTranslationMatrix(7, 8, 9);
    list.numbers = {2, 0};
    draw.skeleton = &skeleton;
    draw.boneList = &list;
    params.nVertexOperation = 1;
    ASSERT_TRUE(Make());
    // Bone 2's first three columns as rows: (1, 0, 0, 7), (0, 1, 0, 8), (0, 0, 1, 9).
    EXPECT_EQ((std::vector<float>{1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 1, 0, 0, 0}),
              std::vector<float>(B(3).begin(), B(3).begin() + 16));
    list.numbers = {0, 3};  // outside the skeleton
    EXPECT_FALSE(Make());
    list.numbers.assign(graphengine::kMaxBones + 1, 0);
    EXPECT_FALSE(Make());
    draw.boneList = nullptr;
    EXPECT_FALSE(Make());
    params.nVertexOperation = 0;  // bones are read only for a skinned draw
    ASSERT_TRUE(Make());

    draw.instances.assign(2, math3d::SMatrix());
    draw.instances[1] = math3d::MakeTranslationMatrix(5, 0, 0);
    ASSERT_TRUE(Make());
    EXPECT_TRUE(c.written[3]);
    EXPECT_EQ(5.0f, B(4)[80 + 3]);
    draw.instances.resize(graphengine::kMaxInstances + 1);
    EXPECT_FALSE(Make());
    params.m_subKind = 1;
    EXPECT_FALSE(Make());
}

}  // namespace
