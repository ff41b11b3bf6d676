// A graph engine on the headless present target, with the drawing helpers the tests share: a
// pixel-space quad program (vertex kinds {0, 4, 6}), and reading a frame or a target back.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/services.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"

namespace graphtest {

#pragma pack(push, 1)
// Gives each test a new engine that presents into memory, and the helpers to draw with it and look
// at the result. AddQuad appends vertices in pixel coordinates, UseQuadProgram binds the programs
// and the constants that map pixels to the target, and DrawList uploads the vertices and draws
// them. UseQuadProgram has to come first, since DrawList binds only its buffer. PresentedFrame
// then returns the bytes that Pixel indexes. Vertices go to the buffer as raw bytes, so their
// packed layout must agree with the kinds in kQuadKinds.
struct Vertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(Vertex) == 28);

// In field order: 0 is the four position floats, 4 the colour bytes and 6 the texture coordinates,
// so 16 + 4 + 8 = 28 bytes.
inline constexpr uint32_t kQuadKinds[] = {0, 4, 6};

// Two clockwise triangles covering (x0, y0)-(x1, y1) in pixels.
inline void AddQuad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float z, const uint8_t rgba[4],
                    float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    auto v = [&](float x, float y, float u, float t) {
        Vertex r{x, y, z, 1.0f, {rgba[0], rgba[1], rgba[2], rgba[3]}, u, t};
        out.push_back(r);
    };
    v(x0, y0, u0, v0);
    v(x1, y0, u1, v0);
    v(x0, y1, u0, v1);
    // There are no indices, so the two corners on the diagonal are repeated and a quad takes six
    // vertices. This order keeps the second triangle clockwise too, with y growing downwards.
    v(x1, y0, u1, v0);
    v(x1, y1, u1, v1);
    v(x0, y1, u0, v1);
}

class FakeOption : public IDXOption {
public:
    bool Set(int32_t id, int32_t value) override {
        if (id != 0) return false;
        // Stored without a range check; tests use this to hand the engine levels it does not
        // accept.
        level = value;
        return true;
    }
    bool Get(int32_t id, int32_t* value) override {
        if (id != 0 || !value) return false;
        *value = level;
        return true;
    }
    int32_t level = 0;
};

// Deleter for the counted interfaces: it gives up one reference, and the object may live on if
// others hold it.
struct Released {
    template <class T>
    void operator()(T* p) const {
        if (p) p->Release();
    }
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the engine because creating a texture from a surface fails without it.
        graph::CreateGraphImplement();
        // The engine gets pointers to the window and the option, which are fixture members and so
        // outlast it.
        engine = new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &window, 0, &option, false);
        ASSERT_TRUE(engine->Create());
    }
    void TearDown() override {
        // The programs were made by the engine, so the fixture drops its references while the
        // engine still exists.
        vertexShader.Reset();
        pixelShaders.clear();
        // Null when a test has released the engine itself.
        if (engine) engine->Release();
        graph::ReleaseGraphImplement();
    }

    // Looked up on each call, because a restore replaces the device and a kept control would
    // belong to the old one.
    graphdevice::ISoftDeviceControl* Control() { return graphdevice::GetSoftDeviceControl(engine->GetDevice()); }

    // The pixel-quad program with its constants for a target of the given size, and a pixel program.
    void UseQuadProgram(graphdevice::ShaderProgram ps, int32_t targetWidth = kWidth, int32_t targetHeight = kHeight) {
        // Made once and then reused; a test that resets vertexShader gets both the program and the
        // constant buffer created again.
        if (!vertexShader.Get()) {
            vertexShader.Attach(engine->CreateVertexShaderObject());
            const auto code = graphdevice::ShaderBytecode(graphdevice::ShaderProgram::PixelQuadVS);
            ASSERT_TRUE(vertexShader->Create(code.data(), static_cast<int32_t>(code.size()), kQuadKinds, 3));
            ASSERT_TRUE(vsConstants.Create(16, engine->GetDevice()));
        }
        // Scale, then offset, from pixels to clip space. With a width of 64, x = 32 gives 32 * 2 /
        // 64 - 1 = 0; the y scale is negative because pixel rows run downwards.
        const float k[4] = {2.0f / static_cast<float>(targetWidth), -2.0f / static_cast<float>(targetHeight), -1.0f,
                            1.0f};
        ASSERT_TRUE(vsConstants.Update(k, engine->GetContext()));
        ASSERT_TRUE(vsConstants.BindVS(0, engine));
        ASSERT_TRUE(vertexShader->Bind());
        const auto code = graphdevice::ShaderBytecode(ps);
        common::CInterfacePtr<graphengined3d11::CPixelShader> p(engine->CreatePixelShaderObject());
        ASSERT_TRUE(p->Create(code.data(), static_cast<int32_t>(code.size())));
        ASSERT_TRUE(p->Bind());
        // Keeps the bound program alive after the local pointer goes, until TearDown.
        pixelShaders.push_back(p);
    }

    // An immutable vertex buffer of the vertices, bound and drawn as a triangle list.
    void DrawList(const std::vector<Vertex>& vertices) {
        std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
        ASSERT_TRUE(vb->CreateWithData(static_cast<int32_t>(vertices.size()), kQuadKinds, 3, vertices.data()));
        ASSERT_TRUE(vb->Bind());
        // Whole triangles only: six vertices draw two, and a remainder is dropped.
        ASSERT_TRUE(vb->DrawTriangles(0, static_cast<int32_t>(vertices.size() / 3)));
    }

    // The back buffer as presented.
    std::vector<uint8_t> PresentedFrame() {
        // An EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(engine->Present());
        return window.GetPixels();
    }

    const uint8_t* Pixel(const std::vector<uint8_t>& frame, int32_t x, int32_t y, int32_t width = kWidth) {
        // Rows are contiguous at 4 bytes a pixel: (30, 20) in a frame 64 wide starts at byte (20 *
        // 64 + 30) * 4 = 5240.
        return frame.data() + (static_cast<size_t>(y) * width + x) * 4;
    }

    static constexpr int32_t kWidth = 64, kHeight = 48;
    graphdevice::CMemoryPresentTarget window;
    FakeOption option;
    graphengined3d11::CGraphEngine* engine = nullptr;
    common::CInterfacePtr<graphengined3d11::CVertexShader> vertexShader;
    std::vector<common::CInterfacePtr<graphengined3d11::CPixelShader>> pixelShaders;
    graphengined3d11::CConstantBuffer vsConstants;
};

// A surface of the given colour bytes.
inline ISurface* SolidSurface(int32_t w, int32_t h, const uint8_t rgba[4]) {
    // The caller owns the result and has to release it.
    ISurface* s = surfacefactory::NewSurface(w, h, true, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memcpy(s->GetPixelAddress(x, y), rgba, 4);
    return s;
}

// FNV-1a of a byte range: golden frames are checked as hashes.
inline uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace graphtest
