// A game folder for the text-surface tests: a headless main system over a temporary folder, the
// surface factory and surface operations, glyph packs written by fnlpack, and small readers of
// the surfaces made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "cg/textsurface/textsurfaceproperty.h"
#include "platform/files.h"
#include "tests/support/shell_fakes.h"
#include "tests/support/tempdir.h"
#include "tools/fnlpack/fnlpack.h"

namespace texttest {

// Fields not named here keep the defaults of the property type; `weight` and `edge` are 0 unless
// the test gives them.
inline textsurface::CTextSurfaceProperty Style(int32_t type, int32_t size, float weight = 0, float edge = 0) {
    textsurface::CTextSurfaceProperty p;
    p.fontType = type;
    p.size = size;
    p.weight = weight;
    p.edge = edge;
    return p;
}

inline const uint8_t* Pixel(const common::CInterfacePtr<ISurface>& s, int32_t x, int32_t y) {
    return s->GetPixelAddress(x, y);
}
// Byte 3 of a pixel is its alpha. The coordinates go to the surface unchecked, so a caller keeps
// them below the width and height.
inline int Alpha(const common::CInterfacePtr<ISurface>& s, int32_t x, int32_t y) { return Pixel(s, x, y)[3]; }

// Every alpha of the surface, rows top first.
inline std::vector<uint8_t> Alphas(const common::CInterfacePtr<ISurface>& s) {
    // Pixel (x, y) lands at index y * width + x: on a surface 10 wide, (3, 2) is element 23.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->GetHeight(); ++y)
        for (int32_t x = 0; x < s->GetWidth(); ++x) out.push_back(static_cast<uint8_t>(Alpha(s, x, y)));
    return out;
}

// The search starts from 0, so a surface without pixels gives the same answer as a fully
// transparent one.
inline int MaxAlpha(const common::CInterfacePtr<ISurface>& s) {
    int m = 0;
    for (uint8_t a : Alphas(s)) m = std::max<int>(m, a);
    return m;
}

class TextSurfaceTest : public testsupport::TempDirTest {
protected:
    TextSurfaceTest() : TempDirTest("textsurface") {}

    // `m_game` must be filled before the settings copy it. If the path conversion fails, the
    // assertion leaves before a host exists; GoogleTest still calls TearDown, where resetting the
    // empty pointer does nothing.
    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        ASSERT_TRUE(platform::files::ToEnginePath(root_.string(), m_game));
        testing_shell::SHostSettings settings;
        settings.gameFolder = m_game;
        settings.saveFolder = m_game + "\\User\\";
        settings.codeName = "game.okb";
        m_host = std::make_unique<testing_shell::FakeHost>(settings);
        m_host->Install();
    }
    // Undoes SetUp in reverse: the host goes first, then the graph, then the surface factory.
    void TearDown() override {
        m_host.reset();
        graph::ReleaseGraphImplement();
        surfacefactory::ReleaseSurfaceFactory();
    }

    // Writes the pack into the game folder under `name`.
    void WritePack(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Built from a range, the string keeps zero bytes; one built from a plain char pointer
        // would end at the first of them.
        Touch(name, std::string(bytes.begin(), bytes.end()));
    }
    // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed
    // build the test is marked failed but goes on with whatever `pack` holds.
    fnlpack::SPack Build(const std::vector<fnlpack::SFont>& fonts) {
        fnlpack::SPack pack;
        std::string error;
        EXPECT_TRUE(fnlpack::BuildPack(fonts, pack, &error)) << error;
        return pack;
    }
    void WritePack(const std::string& name, const std::vector<fnlpack::SFont>& fonts) {
        WritePack(name, Build(fonts).bytes);
    }

    // Fetched on the first call and kept in the member, so later calls give the same pointer. The
    // member holds the reference; the caller must not release the raw pointer.
    ISurfaceFactory* Factory() {
        if (m_factory.IsNull()) m_factory = surfacefactory::GetSurfaceFactory();
        return m_factory.Get();
    }
    IGraph* Graph() {
        if (m_graph.IsNull()) m_graph = graph::GetGraph();
        return m_graph.Get();
    }

    std::string m_game;
    std::unique_ptr<testing_shell::FakeHost> m_host;
    common::CInterfacePtr<ISurfaceFactory> m_factory;
    common::CInterfacePtr<IGraph> m_graph;
};

}  // namespace texttest
