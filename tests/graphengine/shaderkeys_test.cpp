// Variant keys of the shader builder and the define header a key becomes.
#include "graphengine/graphengine/shaderkeys.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "graphengine/device/softdevice.h"
#include "graphengine/graphengine/shaderbuilder.h"
#include "tests/support/shell_fakes.h"

namespace {

using graphengine::CShaderParam;

// Each row's setup edits a fresh Model(), and both keys are then built from that same object. The
// expected values are whole keys, so a stray extra bit fails a row just as a missing one does.
struct KeyCase {
    const char* name;
    std::function<void(CShaderParam&)> setup;
    uint32_t vertex;
    uint32_t pixel;
};

// The starting point of each row: with nothing else set, kind 20 gives the 3-D keys 3 and 7.
// Filter rows call a Set function on top of it, which moves them to the filter tags.
CShaderParam Model() {
    CShaderParam p;
    p.m_kind = 20;
    return p;
}

// The low four bits are a tag: 3 and 7 for 3-D vertex and pixel keys, 2 and 6 for the shadow-map
// pass, 1 and 5 for filters. Switches are ORed in above it; nDebug 5 is binary 101, so shifted by
// 9 it lands on bits 9 and 11. A filter's pixel key holds the file number above the tag, 0x55
// being file 5. With no matching file the pixel key is 0 while the vertex key stays 1.
const KeyCase kKeys[] = {
    {"plain 3-D draw", [](CShaderParam&) {}, 3, 7},
    {"nBumpMode 2 sets bit 18 in both", [](CShaderParam& p) { p.nBumpMode = 2; }, 3 | 1u << 18, 7 | 1u << 18},
    {"nDebug 5 sets bits 9 and 11 in the pixel key only", [](CShaderParam& p) { p.nDebug = 5; }, 3,
     7 | 1u << 9 | 1u << 11},
    {"TextureLapping 3 in the pixel key only", [](CShaderParam& p) { p.TextureLapping = 3; }, 3, 7 | 3u << 5},
    {"vertex-only switches",
     [](CShaderParam& p) { p.nEnvMapping = p.nFog = p.SkyDome = p.ZOffset = p.Edge = p.DRAWINSTANCING = 1; },
     3 | 1u << 8 | 1u << 13 | 1u << 15 | 1u << 19 | 1u << 23 | 1u << 25, 7},
    {"pixel-only switches", [](CShaderParam& p) { p.nLightMap = p.Grayscale = p.ALPHATEST = 1; }, 3,
     7 | 1u << 12 | 1u << 21 | 1u << 24},
    {"shared switches (any non-zero value is on)",
     [](CShaderParam& p) {
         // Values above 1 show that these switches are reduced to one bit before the shift.
         // Shifted raw, nShadowMode 9 would set bits 20 and 23, and bit 23 belongs to Edge.
         // nVertexOperation reaches the vertex key alone, as bit 14.
         p.nZ = 2, p.nTexture = 3, p.nLighting = 1, p.nVertexOperation = 1, p.nSoftFogEdge = 1, p.nShadowMode = 9,
         p.nSpecularMode = 1;
     },
     3 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 14 | 1u << 16 | 1u << 20 | 1u << 22,
     7 | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 16 | 1u << 20 | 1u << 22},
    {"shadow-map pass", [](CShaderParam& p) { p.m_subKind = 1; }, 2, 6},
    {"shadow-map pass, skinned, instanced, alpha-tested",
     [](CShaderParam& p) {
         // nLighting is set here although bit 7 appears in neither expected key: the shadow-map
         // pass drops it. Skinning and instancing go to the vertex key, the alpha test to the
         // pixel key.
         p.m_subKind = 1, p.nVertexOperation = 1, p.DRAWINSTANCING = 1, p.ALPHATEST = 1, p.nLighting = 1;
     },
     2 | 1u << 14 | 1u << 25, 6 | 1u << 24},
    {"shade-off width 3 with w", [](CShaderParam& p) { p.SetShadeOff(0, 1, 3); }, 1, 0x55},
    {"shade-off g wins over w", [](CShaderParam& p) { p.SetShadeOff(1, 1, 5); }, 1, 0x75},
    {"shade-off width 4 has no file", [](CShaderParam& p) { p.SetShadeOff(0, 0, 4); }, 1, 0},
    {"shade-off 15 without w has no file", [](CShaderParam& p) { p.SetShadeOff(0, 0, 15); }, 1, 0},
    {"depth of field", [](CShaderParam& p) { p.SetDepthOfField(); }, 1, 0x35},
    {"ambient occlusion", [](CShaderParam& p) { p.SetAmbientOcclusion(); }, 1, 0x25},
    {"bicubic", [](CShaderParam& p) { p.SetBicubic(); }, 1, 0x15},
};

TEST(ShaderKeys, Table) {
    for (const KeyCase& c : kKeys) {
        // A new object per row keeps one row's switches out of the next.
        CShaderParam p = Model();
        c.setup(p);
        EXPECT_EQ(c.vertex, graphengine::MakeVertexKey(p)) << c.name;
        EXPECT_EQ(c.pixel, graphengine::MakePixelKey(p)) << c.name;
    }
}

// Numbers start at 1, since 0 means no filter. Both sides of the range are probed: 1 and 13 name a
// file, 0 and 14 give null.
TEST(ShaderKeys, FilterFilesByNumber) {
    EXPECT_STREQ("ps_bicubic.fx", graphengine::FilterFileName(1));
    EXPECT_STREQ("ps_shadeoff15w.fx", graphengine::FilterFileName(13));
    EXPECT_EQ(nullptr, graphengine::FilterFileName(0));
    EXPECT_EQ(nullptr, graphengine::FilterFileName(14));
    // Going from number to name and back would fail if two numbers shared a name, because the
    // lookup could answer just one of them.
    for (int32_t n = 1; n <= graphengine::kFilterCount; ++n)
        EXPECT_EQ(n, graphengine::FilterNumberOf(graphengine::FilterFileName(n)));
    // The flags are g, then w. With both set the name takes the g suffix, in line with the table's
    // row where g wins.
    EXPECT_EQ("ps_shadeoff11w.fx", graphengine::ShadeOffFileName(false, true, 11));
    EXPECT_EQ("ps_shadeoff5g.fx", graphengine::ShadeOffFileName(true, true, 5));
}

TEST(ShaderKeys, DefineHeaderIsByteExact) {
    // nShadowMode, nBumpMode 2, nTexture, nDebug 5, ALPHATEST.
    const uint32_t key = 7 | 1u << 20 | 2u << 17 | 1u << 4 | 5u << 9 | 1u << 24;
    // The tab runs and the CRLF endings are part of the comparison. Switches that are off still
    // get a line with 0, whereas ALPHATEST is a define that appears when its bit is set. Fields
    // wider than one bit come back as numbers: 2u << 17 is read as nBumpMode 2 and 5u << 9 as
    // nDebug 5. The tag 7 yields no line.
    const std::string expected =
        "static int nShadowMode\t\t= 1;\r\n"
        "static int nBumpMode\t\t= 2;\r\n"
        "static int nSpecularMode\t= 0;\r\n"
        "static int nFog\t\t\t\t= 0;\r\n"
        "static int nLightMap\t\t= 0;\r\n"
        "static int nZ\t\t\t\t= 0;\r\n"
        "static int nLighting\t\t= 0;\r\n"
        "static int nSoftFogEdge\t\t= 0;\r\n"
        "static int TextureLapping\t= 0;\r\n"
        "static int nTexture\t\t\t= 1;\r\n"
        "static int nDebug\t\t\t= 5;\r\n"
        "static int nVertexOperation\t= 0;\r\n"
        "static int nEnvMapping\t\t= 0;\r\n"
        "static int SkyDome\t\t\t= 0;\r\n"
        "static int ZOffset\t\t\t= 0;\r\n"
        "static int Grayscale\t\t\t= 0;\r\n"
        "static int Edge\t\t\t\t= 0;\r\n"
        "\r\n#define ALPHATEST\r\n";
    EXPECT_EQ(expected, graphengine::MakeShaderDefines(key));
}

TEST(ShaderKeys, DefineHeaderTailInItsOrder) {
    // The bits set are 16, 24 and 25, yet the define for bit 16 is expected last, so the tail does
    // not follow bit order.
    const std::string all = graphengine::MakeShaderDefines(3 | 1u << 16 | 1u << 24 | 1u << 25);
    const std::string tail = "\r\n#define ALPHATEST\r\n\r\n#define DRAWINSTANCING\r\n\r\n#define SOFTFOGEDGE\r\n";
    // Without this stop, a shorter header would make the unsigned subtraction below wrap, and
    // substr would throw instead of reporting a failure.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(tail, all.substr(all.size() - tail.size()));
    // Bit 16 shows up twice in the header, as this variable and as the SOFTFOGEDGE define at the
    // end.
    EXPECT_NE(std::string::npos, all.find("static int nSoftFogEdge\t\t= 1;\r\n"));
}

TEST(ShaderKeys, NativeProgramsServeTheFilterModelAndCasterKeys) {
    using graphdevice::ShaderBytecode;
    using graphdevice::ShaderProgram;
    // The second argument picks the stage, true for pixel. A filter key is served with its file
    // number as the variant, 0xD5 >> 4 being 13, while model and caster keys are passed on whole.
    EXPECT_EQ(ShaderBytecode(ShaderProgram::PixelQuadVS), graphengine::NativeBytecodeForKey(1, false));
    EXPECT_EQ(ShaderBytecode(ShaderProgram::FilterPS, 1), graphengine::NativeBytecodeForKey(0x15, true));
    EXPECT_EQ(ShaderBytecode(ShaderProgram::FilterPS, 13), graphengine::NativeBytecodeForKey(0xD5, true));
    EXPECT_EQ(ShaderBytecode(ShaderProgram::ModelVS, 0x4083), graphengine::NativeBytecodeForKey(0x4083, false));
    EXPECT_EQ(ShaderBytecode(ShaderProgram::ModelPS, 0x200097), graphengine::NativeBytecodeForKey(0x200097, true));
    // Every caster key: skinning and instancing, the alpha test.
    for (uint32_t key : {0x2u, 0x4002u, 0x2000002u, 0x2004002u})
        EXPECT_EQ(ShaderBytecode(ShaderProgram::ShadowVS, key), graphengine::NativeBytecodeForKey(key, false)) << key;
    // 0x1000006 is the caster tag 6 with bit 24, the alpha test.
    for (uint32_t key : {0x6u, 0x1000006u})
        EXPECT_EQ(ShaderBytecode(ShaderProgram::ShadowPS, key), graphengine::NativeBytecodeForKey(key, true)) << key;
    // The wrong tag for the stage, caster keys with switches no caster sets, no filter.
    for (uint32_t key : {0u, 3u, 2u, 0x16u, 0xE5u, 0x05u})
        EXPECT_TRUE(graphengine::NativeBytecodeForKey(key, true).empty()) << key;
    // 7 and 6 carry pixel tags, 0x12 is a caster key with the texture bit, and 0x1000002 puts the
    // alpha test in the vertex stage, where the table above does not set it. An empty result is
    // how a refusal is reported.
    for (uint32_t key : {7u, 6u, 0x12u, 0x1000002u})
        EXPECT_TRUE(graphengine::NativeBytecodeForKey(key, false).empty()) << key;
}

// A 3-D key with switches no set-up makes is served all the same (they draw as off) and named
// once on the trace.
TEST(ShaderKeys, SwitchesNoSetUpMakesAreNamedOnceAndDrawnAsOff) {
    // The trace text is read back from the guard's debugger string, so it has to exist before the
    // first key is asked for.
    testing_shell::ShellStateGuard guard;
    // 0x100 and 0x2000 make the 0x00002100 in the message, and with 0x200097 the whole key reads
    // 0x00202197. In the table above these two bits occur in vertex keys alone.
    const uint32_t key = 0x200097u | 1u << 8 | 1u << 13;
    // The second call must give the same bytecode without a second line.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(graphdevice::ShaderBytecode(graphdevice::ShaderProgram::ModelPS, key),
                  graphengine::NativeBytecodeForKey(key, true));
    const std::string line = "graphengine: 3-D pixel shader 0x00202197: switches 0x00002100 not served, drawn as off\n";
    const size_t at = guard.debugger.find(line);
    EXPECT_NE(at, std::string::npos) << guard.debugger;
    // If the line was not found, at + 1 wraps to 0 and this search covers the whole text, so the
    // check above is the one that fails.
    EXPECT_EQ(guard.debugger.find(line, at + 1), std::string::npos) << guard.debugger;
}

}  // namespace
