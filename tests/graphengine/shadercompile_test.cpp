// Shaders compiled from source: only with the debug flag, the compiler library already loaded and
// the source folder present; the text handed to the compiler, and the messages of a missing file
// and of a failed compile. The library is a stand-in built with the tests.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "foundation/common/format.h"
#include "graphengine/graphengine/shadercompiler.h"
#include "graphengine/graphengine/shaderkeys.h"
#include "platform/dynlib.h"
#include "tests/graphengine/builderfixture.h"
#include "tests/graphengine/drawparamfakes.h"
#include "tests/support/buildpaths.h"

namespace {

struct LastCall {
    std::string source;
    std::string entry, profile;
    uint32_t flags = 0;
    int calls = 0;
};

// The stand-in, loaded once for the whole program (as something else would have loaded it).
void* Compiler() {
    static void* handle = platform::OpenSharedObject(TAMSEL_TEST_SHADERCOMPILER);
    return handle;
}
// Gives a reference into the library's own record, not a copy, so a test should read it before it
// causes another compile.
const LastCall& Last() {
    auto last =
        reinterpret_cast<const void* (*)()>(platform::FindSharedObjectSymbol(Compiler(), "FakeCompilerLastCall"));
    return *static_cast<const LastCall*>(last());
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Writes a small set of filter sources into a temporary game folder and builds engines over it.
// Tests add or replace sources first and then call MakeEngine.
class ShaderCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, Compiler());
        graph::CreateGraphImplement();
        Source("Filter/vs.fx", "// filter vertex program=1\n");
        Source("Filter/shader_vs_output.fx", "struct VS_OUTPUT {};\n");
        Source("Filter/ps_shadeoff5.fx", "// shade-off program=0x30006\n");
    }
    void TearDown() override {
        // The engine goes first, while the graph implementation it was created under is still
        // there.
        engine.reset();
        graph::ReleaseGraphImplement();
    }
    void Source(const std::string& rel, const std::string& text) {
        folder.WriteFile("DebugData/01_First/Shader/" + rel, Text(text));
    }
    // A source file's path as the notices show it: the player's own.
    std::string SourcePath(const std::string& rel) {
        return folder.root.string() + "/DebugData/01_First/Shader/" + rel;
    }
    void MakeEngine(bool debug) {
        // The new engine is constructed while the old one still exists; reset then releases the
        // old one before Create runs. Shaders made through the old engine are not carried over, so
        // changed source files take effect.
        engine.reset(new graphengined3d11::CGraphEngine({64, 48}, {64, 48}, &window, 0, &option, debug));
        ASSERT_TRUE(engine->Create());
    }
    std::vector<std::string>& Notices() { return testing_shell::NoticeRecorder::Lines(); }

    buildertest::TempGameFolder folder;
    testing_shell::NoticeRecorder notices;
    graphdevice::CMemoryPresentTarget window;
    graphtest::FakeOption option;
    // Declared last and so destroyed first, before the window and option whose addresses it was
    // given.
    std::unique_ptr<graphengined3d11::CGraphEngine, graphtest::Released> engine;
};

TEST_F(ShaderCompileTest, OnlyWithTheDebugFlagTheLibraryAndTheFolder) {
    EXPECT_TRUE(graphengine::IsShaderCompilerLoaded());
    MakeEngine(false);
    ASSERT_NE(nullptr, engine->GetShaderBuilder());
    EXPECT_FALSE(engine->GetShaderBuilder()->IsCompilingFromSource());
    MakeEngine(true);
    EXPECT_TRUE(engine->GetShaderBuilder()->IsCompilingFromSource());
    // Keeps the parent folder in place, with a sibling whose name starts the same, so that only
    // the missing Shader folder itself can turn compiling off.
    folder.WriteFile("DebugData/01_First/Shader2/x", Text("x"));
    std::filesystem::remove_all(folder.root / "DebugData/01_First/Shader");
    MakeEngine(true);
    EXPECT_FALSE(engine->GetShaderBuilder()->IsCompilingFromSource());
}

TEST_F(ShaderCompileTest, FilterShadersCompiledFromTheirFiles) {
    MakeEngine(true);
    ASSERT_TRUE(engine->SetBlurShader(0, false, 5, true, 64, 48));
    EXPECT_TRUE(Notices().empty());
    // The vertex shader is made before the pixel shader, so the last call recorded is the pixel
    // one.
    const LastCall& last = Last();
    // The text is the defines of key 0x65, the shared output file, the filter's own file and a
    // closing NUL. The NUL is built as a string of length 1 because a literal would end at it.
    EXPECT_EQ(graphengine::MakeShaderDefines(0x65) + "struct VS_OUTPUT {};\n// shade-off program=0x30006\n" +
                  std::string(1, '\0'),
              last.source);
    EXPECT_EQ("ps", last.entry);
    EXPECT_EQ("ps_4_0", last.profile);
    EXPECT_EQ(0x8800u, last.flags);
    // The bicubic filter compiles too when compiling is on: its file is missing here.
    EXPECT_FALSE(engine->SetScaleShader(0, 0, 64, 64));
    // The missing file is an error even though the program has this shader in its resources:
    // compiling does not fall back on them. The vertex shader already made for the blur serves
    // here too, so there is one notice only.
    EXPECT_EQ(std::vector<std::string>{"E:" + common::FormatString(
                                                  common::Cp932("シェーダファイル【 %s 】\nの読み込みに失敗しました"),
                                                  SourcePath("Filter/ps_bicubic.fx"))},
              Notices());
}

TEST_F(ShaderCompileTest, ThreeDVertexSourceIsHeaderOutputFileMainFileAndNul) {
    Source("Renderer/shader_vs.fx", "float4 vs() {}\n");
    Source("Renderer/shader_vs_output.fx", "struct OUT {};\n");
    MakeEngine(true);
    drawfakes::FakeRender render;
    drawfakes::FakeDraw draw;
    graphengine::CShaderParam shader;
    shader.m_kind = 20;
    // Lighting sets bit 7 of the vertex key: 3 | 1 << 7 = 0x83, the key whose defines are expected
    // below.
    shader.nLighting = 1;
    // The vertex shader is made (the model program serves the stand-in's bytes); the folder has
    // no pixel source, so the set-up still fails.
    EXPECT_FALSE(engine->SetModelShader(&render, &draw, &shader));
    // With no pixel source to hand over, the compiler is not called again, so the last call is
    // still the vertex one.
    EXPECT_EQ(graphengine::MakeShaderDefines(3 | 1u << 7) + "struct OUT {};\nfloat4 vs() {}\n" + std::string(1, '\0'),
              Last().source);
    EXPECT_EQ("vs", Last().entry);
    EXPECT_EQ("vs_4_0", Last().profile);
}

TEST_F(ShaderCompileTest, FailedCompilesShowTheCompilersText) {
    Source("Filter/vs.fx", "#error broken\n");
    MakeEngine(true);
    EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, 64, 48));
    // A vertex failure names the file and ends the set-up: no notice about the pixel shader
    // follows.
    EXPECT_EQ(
        std::vector<std::string>{
            "E:" + common::FormatString(common::Cp932("頂点シェーダファイル【 %s 】\nのコンパイルに失敗しました\n%s"),
                                        SourcePath("Filter/vs.fx"), "fake: error X3000 in source")},
        Notices());
    // The recorder's lines outlast the engine, so the first notice has to go before the second
    // failure is checked.
    Notices().clear();
    Source("Filter/vs.fx", "// program=1\n");
    Source("Filter/ps_shadeoff5.fx", "#error\n");
    // The vertex source is now good, and a fresh engine compiles it anew, so the failure comes
    // from the pixel file.
    MakeEngine(true);
    EXPECT_FALSE(engine->SetBlurShader(0, false, 5, true, 64, 48));
    // A pixel failure shows the assembled source in place of a path, without the closing NUL that
    // the compiler receives.
    const std::string source = graphengine::MakeShaderDefines(0x65) + "struct VS_OUTPUT {};\n#error\n";
    EXPECT_EQ(
        std::vector<std::string>{
            "E:" + common::FormatString(common::Cp932("ピクセルシェーダファイルのコンパイルに失敗しました\n%s\n%s"),
                                        "fake: error X3000 in source", source)},
        Notices());
}

TEST(ShaderCompiler, EmptySourceGivesNothingAndASourceItsBytecode) {
    ASSERT_NE(nullptr, Compiler());
    std::string error = "kept";
    // Empty source returns no bytecode and leaves the error text as the caller had it, so an empty
    // result does not always come with a message.
    EXPECT_TRUE(graphengine::CompileShader({}, "vs", "vs_4_0", &error).empty());
    EXPECT_EQ("kept", error);
    const auto code = graphengine::CompileShader(Text("program=0x30001"), "ps", "ps_4_0", &error);
    EXPECT_EQ(8u, code.size());
}

}  // namespace
