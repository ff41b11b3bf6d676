// The engine object: creation, redundant-state filtering (proved on the recording device), resource
// lists and purge, plug-in frames, release and restore, mip chains, render targets and read-back.
#include "tests/graphengine/enginefixture.h"

namespace graphtest {
namespace {

using graphdevice::ContextCall;
using graphdevice::ShaderProgram;

// Drives an engine through its interface and checks three kinds of evidence: return values, the
// device calls counted by the software device, and bytes read back from textures, surfaces and
// presented frames. The fixture tests get a new engine each, so bound state and resource lists do
// not carry over between them. Resources held in the Released pointers go when the test body ends,
// before TearDown releases the engine. Plug-ins live on the test's stack while the engine outlives
// it, so a test that adds one clears the engine's list before it returns.
class EngineTest : public EngineFixture {};

// A plug-in that counts its calls and lets a test inject side effects or a failing build. The
// count rises before the callback runs, so a callback sees its own call already counted.
class Plugin : public common::SuicideRefCounter<IGraphPlugin> {
public:
    bool Build() override {
        ++builds;
        if (onBuild) onBuild();
        // Read after the callback, so onBuild may still decide the result of the build it runs in.
        return buildResult;
    }
    bool Draw() override {
        ++draws;
        if (onDraw) onDraw();
        return true;
    }
    void ReleaseDeviceObjects() override { ++releases; }
    bool IsDrawable() override { return drawable; }

    int32_t builds = 0, draws = 0, releases = 0;
    bool buildResult = true, drawable = false;
    std::function<void()> onBuild, onDraw;
};

TEST(GraphEngine, CreateNeedsAWindowAndRestoreBeforeCreateIsANoOp) {
    FakeOption option;
    // Built without the fixture because the window has to be null here; Released calls Release
    // where the default deleter would use delete.
    std::unique_ptr<IGraphEngine, Released> engine(
        graphengined3d11::CreateGraphEngine({64, 48}, {64, 48}, nullptr, 0, &option, false));
    EXPECT_FALSE(engine->Create());
    EXPECT_FALSE(engine->IsCreated());
    // Restore has nothing to bring back before a successful Create, so it reports success and the
    // engine stays uncreated.
    EXPECT_TRUE(engine->RestoreDeviceObjects());
    EXPECT_FALSE(engine->IsCreated());
    // The option is read at each query, not kept from construction: no engine call separates the
    // two settings, yet the answers differ. A level of 7 is reported as 0, while 3 passes through.
    option.level = 7;
    EXPECT_EQ(0, engine->GetAntiAliasLevel());
    option.level = 3;
    EXPECT_EQ(3, engine->GetAntiAliasLevel());
}

TEST_F(EngineTest, NoDriverTypeGivesNoDeviceAndFallbackUsesTheNext) {
    // The fixture's device has to go first, so that the restore must choose a driver type again
    // under the refusals set below.
    engine->ReleaseDeviceObjects();
    // Bit n refuses driver type n. Hardware is type 1, so this mask is 2 and a later choice still
    // succeeds; adding WARP (32) and reference (4) below gives 38 and leaves nothing to fall back
    // on.
    graphdevice::testhooks::SetRefusedDriverTypes(1u << D3D_DRIVER_TYPE_HARDWARE);
    EXPECT_TRUE(engine->RestoreDeviceObjects());
    graphdevice::testhooks::SetRefusedDriverTypes((1u << D3D_DRIVER_TYPE_HARDWARE) | (1u << D3D_DRIVER_TYPE_WARP) |
                                                  (1u << D3D_DRIVER_TYPE_REFERENCE));
    engine->ReleaseDeviceObjects();
    EXPECT_FALSE(engine->RestoreDeviceObjects());
    EXPECT_FALSE(engine->IsCreated());
    // The refusals are set through a free function and not on this engine, so they are lifted here
    // before they can make the fixture's Create fail in another test.
    graphdevice::testhooks::SetRefusedDriverTypes(0);
    EXPECT_TRUE(engine->RestoreDeviceObjects());
}

TEST_F(EngineTest, MultisamplingIsReportedUnsupportedAndAntiAliasingFallsBackToOneSample) {
    // Seeded with a non-zero value, so that the 0 below proves the device wrote an answer. The
    // query itself succeeds; zero quality levels is how it says unsupported.
    uint32_t levels = 7;
    ASSERT_EQ(S_OK, engine->GetDevice()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &levels));
    EXPECT_EQ(0u, levels);
    option.level = 4;
    // The new anti-aliasing level is taken up when the device objects are rebuilt, hence the
    // release and restore after changing the option.
    engine->ReleaseDeviceObjects();
    ASSERT_TRUE(engine->RestoreDeviceObjects());
    EXPECT_EQ(1, engine->GetD3DDevice().GetSampleCount());
    std::unique_ptr<IRenderTexture, Released> target(engine->CreateRenderTarget());
    // Other tests pass 0 as the fifth argument. Passing 4 must still give a target, although the
    // device reports no levels for four samples.
    EXPECT_TRUE(target->Create(16, 16, 1, 1, 4, 1));
}

TEST_F(EngineTest, RedundantStateSetsMakeNoDeviceCall) {
    uint8_t white[4] = {255, 255, 255, 255};
    std::unique_ptr<ISurface, Released> surface(SolidSurface(4, 4, white));
    std::unique_ptr<ITexture, Released> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->CreateFromSurface(surface.get(), false));
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    ASSERT_TRUE(vb->Create(6, kQuadKinds, 3, false));
    std::unique_ptr<IIndexBuffer, Released> ib(engine->CreateIndexBuffer());
    ASSERT_TRUE(ib->Create(6, false));
    graphengined3d11::CConstantBuffer cb;
    ASSERT_TRUE(cb.Create(16, engine->GetDevice()));
    const float k[4] = {1, 2, 3, 4};

    // The assertions return from this lambda only, so a failure inside is recorded but does not
    // stop the test that calls it.
    auto setEverything = [&] {
        ASSERT_TRUE(texture->SetToSlot(2, 1, 0, true));
        ASSERT_TRUE(engine->SetDepthTest(true));
        ASSERT_TRUE(engine->SetDepthWrite(true));
        ASSERT_TRUE(engine->SetBlendMode(3));
        ASSERT_TRUE(engine->SetColourWrite(true));
        ASSERT_TRUE(vb->Bind());
        ASSERT_TRUE(ib->Bind());
        ASSERT_TRUE(cb.Update(k, engine->GetContext()));
        // Slot 1, because UseQuadProgram binds its own constants to slot 0. Sharing a slot would
        // make the two buffers displace each other and every pass would bind both again.
        ASSERT_TRUE(cb.BindVS(1, engine));
        ASSERT_TRUE(cb.BindPS(engine));
        // The vertex program and its constants are kept by the fixture and the target size is the
        // same, so a second pass neither uploads nor rebinds them.
        UseQuadProgram(ShaderProgram::ColourPS);
        ASSERT_TRUE(vb->DrawLines());
    };
    setEverything();
    graphdevice::ISoftDeviceControl* control = Control();
    // Counting starts after the first pass has put every state in place, so what is counted next
    // is repetition alone.
    control->ResetCallCounts();
    setEverything();
    // Only the pixel program (a new object each time) and the draw itself reach the device.
    EXPECT_EQ(1u, control->GetCallCount(ContextCall::PSSetShader));
    EXPECT_EQ(1u, control->GetCallCount(ContextCall::Draw));
    // The total equals the two counts above, which rules out a call of some other kind slipping
    // through the filter.
    EXPECT_EQ(2u, control->GetTotalCallCount());

    // Rasterizer selection calls every time.
    control->ResetCallCounts();
    ASSERT_TRUE(engine->SetRasterizerState(0));
    ASSERT_TRUE(engine->SetRasterizerState(0));
    EXPECT_EQ(2u, control->GetCallCount(ContextCall::RSSetState));
    // An unknown state is refused before it reaches the device: the total stays at 2.
    EXPECT_FALSE(engine->SetRasterizerState(3));
    EXPECT_EQ(2u, control->GetTotalCallCount());

    // DrawLines after DrawTriangles changes the topology once; a second DrawLines makes no call.
    control->ResetCallCounts();
    // The topology is still lines from setEverything. Triangles change it (1), the first DrawLines
    // changes it back (2), and the second finds it already set.
    ASSERT_TRUE(vb->DrawTriangles(0, 2));
    ASSERT_TRUE(vb->DrawLines());
    ASSERT_TRUE(vb->DrawLines());
    EXPECT_EQ(2u, control->GetCallCount(ContextCall::IASetPrimitiveTopology));
}

TEST_F(EngineTest, BlendSelectionOfTheDefaultStateAndForgottenRecords) {
    graphdevice::ISoftDeviceControl* control = Control();
    // Moves away from the default state, so that selecting mode 0 next is a real change and costs
    // exactly one call, with the repeat filtered.
    ASSERT_TRUE(engine->SetBlendMode(1));
    control->ResetCallCounts();
    ASSERT_TRUE(engine->SetBlendMode(0));
    ASSERT_TRUE(engine->SetBlendMode(0));
    EXPECT_EQ(1u, control->GetCallCount(ContextCall::OMSetBlendState));
    // After the records are forgotten the device's state is unknown: the next selection is made
    // even when it is the default state.
    ASSERT_TRUE(engine->SetBlendMode(1));
    // Forgetting must mean unknown, not default. The device still holds mode 1 here, so a record
    // that was merely reset to the default would swallow the next SetBlendMode(0) and leave the
    // wrong state bound.
    engine->ForgetBound();
    control->ResetCallCounts();
    ASSERT_TRUE(engine->SetBlendMode(0));
    EXPECT_EQ(1u, control->GetCallCount(ContextCall::OMSetBlendState));
}

TEST_F(EngineTest, ConstantBufferUploadsOnlyChangedBytes) {
    graphengined3d11::CConstantBuffer cb;
    ASSERT_TRUE(cb.Create(16, engine->GetDevice()));
    graphdevice::ISoftDeviceControl* control = Control();
    control->ResetCallCounts();
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 0, 0, 0};
    ASSERT_TRUE(cb.Update(zero, engine->GetContext()));  // equals the zero-filled copy
    EXPECT_EQ(0u, control->GetTotalCallCount());
    ASSERT_TRUE(cb.Update(one, engine->GetContext()));
    ASSERT_TRUE(cb.Update(one, engine->GetContext()));
    // Two updates with the same bytes cost one upload: the first differs from the buffer's copy
    // and replaces it, the second compares equal.
    EXPECT_EQ(1u, control->GetCallCount(ContextCall::UpdateSubresource));
    cb.Release();
    // A released buffer reports failure even when the bytes match the last upload, so a skipped
    // upload cannot be mistaken for success.
    EXPECT_FALSE(cb.Update(one, engine->GetContext()));
}

TEST_F(EngineTest, TextureReleasedMidFrameLivesUntilTheNextSuccessfulBuild) {
    uint8_t white[4] = {255, 255, 255, 255};
    std::unique_ptr<ISurface, Released> surface(SolidSurface(4, 4, white));
    // A raw pointer, because the plug-in callback below gives up the test's reference in the
    // middle of a frame.
    ITexture* texture = engine->CreateTexture();
    ASSERT_TRUE(texture->CreateFromSurface(surface.get(), false));
    Plugin plugin;
    plugin.onDraw = [&] {
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    };
    ASSERT_TRUE(engine->AddPlugin(&plugin));
    EXPECT_FALSE(engine->AddPlugin(&plugin));
    ASSERT_TRUE(engine->BuildPlugins());
    ASSERT_TRUE(engine->DrawPlugins());
    // The released texture is still listed, because the purge belongs to a successful BuildPlugins
    // and not to Release or to the end of drawing. Work already begun in this frame can thus go on
    // using it.
    EXPECT_EQ(1u, engine->GetTextureCount());
    // A failing build purges nothing.
    plugin.buildResult = false;
    EXPECT_FALSE(engine->BuildPlugins());
    EXPECT_EQ(1u, engine->GetTextureCount());
    plugin.buildResult = true;
    ASSERT_TRUE(engine->BuildPlugins());
    EXPECT_EQ(0u, engine->GetTextureCount());
    // Added twice, built and drawn once per frame.
    EXPECT_EQ(3, plugin.builds);
    EXPECT_EQ(1, plugin.draws);
    engine->ClearPlugins();
}

TEST_F(EngineTest, FailingBuildStopsLaterPluginsAndRemoveKeepsOrder) {
    Plugin a, b, c;
    std::vector<char> order;
    a.onBuild = [&] { order.push_back('a'); };
    b.onBuild = [&] { order.push_back('b'); };
    c.onBuild = [&] { order.push_back('c'); };
    for (Plugin* p : {&a, &b, &c}) ASSERT_TRUE(engine->AddPlugin(p));
    b.buildResult = false;
    EXPECT_FALSE(engine->BuildPlugins());
    // The failing plug-in itself has run, so b is in the list; only those after it are skipped.
    EXPECT_EQ((std::vector<char>{'a', 'b'}), order);
    EXPECT_EQ(0, c.builds);
    order.clear();
    // A second removal finds nothing and returns false. The two that remain keep the order they
    // were added in, which is also their build order.
    ASSERT_TRUE(engine->RemovePlugin(&b));
    EXPECT_FALSE(engine->RemovePlugin(&b));
    ASSERT_TRUE(engine->BuildPlugins());
    EXPECT_EQ((std::vector<char>{'a', 'c'}), order);
    EXPECT_FALSE(engine->HasDrawablePlugin());
    // One drawable plug-in is enough; a still answers false.
    c.drawable = true;
    EXPECT_TRUE(engine->HasDrawablePlugin());
    engine->ReleasePluginDeviceObjects();
    EXPECT_EQ(1, a.releases);
    EXPECT_EQ(1, c.releases);
    engine->ClearPlugins();
}

// Textured quad from immutable buffers; then the device is lost and everything is rebuilt.
TEST_F(EngineTest, ImmutableResourcesRedrawIdenticallyAfterDeviceLoss) {
    std::unique_ptr<ISurface, Released> surface(surfacefactory::NewSurface(16, 16, true, true));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = surface->GetPixelAddress(x, y);
            // Each channel varies differently over the surface, so a texture restored flipped,
            // shifted or with swapped channels would change the frame. The largest values, 15 * 16
            // = 240 and 128 + 15 * 8 = 248, still fit a byte.
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 16);
            p[2] = static_cast<uint8_t>((x ^ y) * 16);
            p[3] = static_cast<uint8_t>(128 + x * 8);
        }
    std::unique_ptr<ITexture, Released> texture(engine->CreateTexture());
    ASSERT_TRUE(texture->CreateFromSurface(surface.get(), true));
    std::vector<Vertex> quad;
    const uint8_t tint[4] = {255, 200, 255, 255};
    // Fractional corners make edge coverage and texture sampling part of what has to be
    // reproduced.
    AddQuad(quad, 5.25f, 3.5f, 55.75f, 40.0f, 0.5f, tint);
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    ASSERT_TRUE(vb->CreateWithData(6, kQuadKinds, 3, quad.data()));
    std::unique_ptr<IVertexBuffer, Released> dynamic(engine->CreateVertexBuffer());
    ASSERT_TRUE(dynamic->Create(6, kQuadKinds, 3, false));
    EXPECT_FALSE(dynamic->IsFilled());
    ASSERT_NE(nullptr, dynamic->Lock());
    // Locking and unlocking alone marks the buffer as filled, whether or not anything was written.
    ASSERT_TRUE(dynamic->Unlock());
    EXPECT_TRUE(dynamic->IsFilled());
    std::unique_ptr<IRenderTexture, Released> target(engine->CreateRenderTarget());
    ASSERT_TRUE(target->Create(33, 17, 1, 2, 0, 1));

    auto frame = [&] {
        // Each frame starts from reset state and sets what it needs, so the second run does not
        // lean on bindings of the device that was lost.
        engine->ResetState();
        EXPECT_TRUE(engine->BeginScene());
        EXPECT_TRUE(engine->ClearWithDepth(0xFF102030, 1.0f));
        EXPECT_TRUE(engine->SetBlendMode(1));
        UseQuadProgram(ShaderProgram::TextureModulatePS);
        EXPECT_TRUE(texture->SetToSlot(0, 1, 0, true));
        EXPECT_TRUE(vb->Bind());
        EXPECT_TRUE(vb->DrawTriangles(0, 2));
        EXPECT_TRUE(engine->EndScene());
        return PresentedFrame();
    };
    const std::vector<uint8_t> before = frame();
    const uint8_t* centre = Pixel(before, 30, 20);
    // 0x10 is the red byte of the clear colour 0xFF102030. Without this check two empty frames
    // would also compare equal.
    EXPECT_NE(0x10, centre[0]);  // something was drawn

    Control()->SimulateDeviceRemoved();
    // Present succeeds even though the device has been removed; the loss has to be asked for
    // separately.
    EXPECT_TRUE(engine->Present());
    EXPECT_TRUE(engine->IsDeviceLost());
    window.SetMinimised(true);
    // While the window is minimised the loss is not reported, although the device is still gone.
    EXPECT_FALSE(engine->IsDeviceLost());
    window.SetMinimised(false);
    // Recovery takes both steps in this order. The resource objects survive the release but report
    // themselves as not created until the restore rebuilds them.
    ASSERT_TRUE(engine->ReleaseDeviceObjects());
    EXPECT_FALSE(texture->IsCreated());
    ASSERT_TRUE(engine->RestoreDeviceObjects());
    EXPECT_FALSE(engine->IsDeviceLost());
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_TRUE(vb->IsFilled());
    // This buffer was created without data, so it comes back empty and its user must fill it
    // again. The one made with CreateWithData is refilled by the restore.
    EXPECT_FALSE(dynamic->IsFilled());
    EXPECT_TRUE(target->IsCreated());
    EXPECT_EQ(33, target->GetWidth());
    EXPECT_EQ(17, target->GetHeight());
    // An empty pointer also makes UseQuadProgram create the constant buffer again, on the new
    // device.
    vertexShader.Reset();  // restored too, but rebind from a fresh one like a new frame would
    EXPECT_EQ(before, frame());
}

TEST_F(EngineTest, FailingBufferLockGivesNull) {
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    ASSERT_TRUE(vb->Create(3, kQuadKinds, 3, false));
    Control()->SetFailMaps(true);
    // Null means there is no lock to undo, so no Unlock follows. The failure does not spoil the
    // buffer, as the next Lock shows.
    EXPECT_EQ(nullptr, vb->Lock());
    Control()->SetFailMaps(false);
    EXPECT_NE(nullptr, vb->Lock());
    EXPECT_TRUE(vb->Unlock());
}

TEST_F(EngineTest, VertexSizesAndInputLayouts) {
    const uint32_t sprite[] = {1, 6, 7};
    EXPECT_EQ(28, graphengined3d11::VertexSize(sprite, 3));
    const uint32_t bad[] = {1, 12};
    // One unknown kind makes the whole size 0, with no partial sum, and buffer creation below
    // refuses the same list.
    EXPECT_EQ(0, graphengined3d11::VertexSize(bad, 2));
    const uint32_t kind11[] = {11, 4};
    // Going by the fixture's Vertex, kind 4 takes 4 bytes, which leaves 16 for kind 11.
    EXPECT_EQ(20, graphengined3d11::VertexSize(kind11, 2));
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    EXPECT_FALSE(vb->Create(6, bad, 2, false));
    EXPECT_FALSE(vb->IsCreated());
    EXPECT_FALSE(vb->DrawTriangles(0, 1));

    const auto code = graphdevice::ShaderBytecode(ShaderProgram::PixelQuadVS);
    struct Case {
        std::vector<uint32_t> kinds;
        bool ok;
    };
    // The layout must name exactly the program's inputs: an extra one (NORMAL) or a missing one fails.
    const Case cases[] = {{{0, 4, 6}, true}, {{1, 4, 6}, true},  {{0, 4, 6, 2}, false},
                          {{0, 6}, false},   {{0, 4, 7}, false}, {{0, 4, 12}, false}};
    // Kinds 0 and 1 can both feed the same input, as the first two cases differ in nothing else.
    // The number of kinds is not enough: {0, 4, 7} has three and still fails, because 7 does not
    // supply what 6 does.
    for (const Case& c : cases) {
        common::CInterfacePtr<graphengined3d11::CVertexShader> vs(engine->CreateVertexShaderObject());
        EXPECT_EQ(c.ok, vs->Create(code.data(), static_cast<int32_t>(code.size()), c.kinds.data(),
                                   static_cast<int32_t>(c.kinds.size())))
            << c.kinds.size();
        // A program whose creation failed refuses to bind, so a caller who ignored the first
        // result still gets told.
        EXPECT_EQ(c.ok, vs->Bind());
    }
    common::CInterfacePtr<graphengined3d11::CPixelShader> ps(engine->CreatePixelShaderObject());
    const uint8_t junk[8] = {'T', 'S', 'P', 'G', 99, 0, 0, 0};
    EXPECT_FALSE(ps->Create(junk, 8));
    // A length of zero is refused as well, even with a valid pointer.
    EXPECT_FALSE(ps->Create(junk, 0));
}

// Reads back every level of a texture through a staging copy.
std::vector<std::vector<uint8_t>> TextureLevels(graphengined3d11::CGraphEngine* engine, ITexture* texture) {
    // The cast relies on the texture having been made by the engine's own CreateTexture.
    auto* t = static_cast<graphengined3d11::CTexture*>(texture);
    ID3D11Resource* resource = nullptr;
    t->GetView()->GetResource(&resource);
    // GetResource hands out a counted reference, so the pointer goes into a holder that lasts
    // until the function returns.
    common::CInterfacePtr<ID3D11Resource> held(resource);
    D3D11_TEXTURE2D_DESC desc;
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
    // Only a staging texture can be mapped for reading here, and a staging texture may not have
    // bind flags. The rest of the description stays as it was, because CopyResource needs matching
    // size, format and level count.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    EXPECT_EQ(S_OK, engine->GetDevice()->CreateTexture2D(&desc, nullptr, &staging));
    common::CInterfacePtr<ID3D11Texture2D> stagingHeld(staging);
    engine->GetContext()->CopyResource(staging, resource);
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t i = 0; i < desc.MipLevels; ++i) {
        D3D11_MAPPED_SUBRESOURCE m;
        // With a single array slice the subresource index is simply the mip level.
        EXPECT_EQ(S_OK, engine->GetContext()->Map(staging, i, D3D11_MAP_READ, 0, &m));
        const auto* p = static_cast<const uint8_t*>(m.pData);
        // Takes the level's full byte size, row padding included if there is any. The copy has to
        // be made before Unmap, which ends the pointer's validity.
        levels.emplace_back(p, p + m.DepthPitch);
        engine->GetContext()->Unmap(staging, i);
    }
    return levels;
}

TEST_F(EngineTest, MipChainsStopAtAnOddSideAndBoxFilter) {
    struct Case {
        int32_t w, h;
        size_t levels;
    };
    // Halving goes on while both sides are even. 300 x 200 gives 150 x 100 and then 75 x 50, where
    // 75 is odd, so three levels; 7 x 8 cannot be halved once; 256 x 256 reaches 1 x 1 after eight
    // halvings, so nine.
    const Case cases[] = {{300, 200, 3}, {256, 256, 9}, {1, 1, 1}, {100, 64, 3}, {7, 8, 1}};
    uint8_t grey[4] = {10, 20, 30, 40};
    for (const Case& c : cases) {
        std::unique_ptr<ISurface, Released> s(SolidSurface(c.w, c.h, grey));
        std::unique_ptr<ITexture, Released> t(engine->CreateTexture());
        ASSERT_TRUE(t->CreateFromSurface(s.get(), true));
        EXPECT_EQ(c.levels, TextureLevels(engine, t.get()).size()) << c.w << "x" << c.h;
    }
    // 2 x 2 box: each byte the truncated mean.
    std::unique_ptr<ISurface, Released> s(surfacefactory::NewSurface(2, 2, true, true));
    // The sums by channel are 5, 1019, 7 and 13. Divided by 4 they are 1.25, 254.75, 1.75 and
    // 3.25, so rounding to nearest would give 255 and 2 where truncation gives 254 and 1.
    const uint8_t px[4][4] = {{0, 255, 1, 3}, {1, 255, 2, 3}, {2, 255, 2, 3}, {2, 254, 2, 4}};
    for (int i = 0; i < 4; ++i) std::memcpy(s->GetPixelAddress(i % 2, i / 2), px[i], 4);
    std::unique_ptr<ITexture, Released> t(engine->CreateTexture());
    ASSERT_TRUE(t->CreateFromSurface(s.get(), true));
    const auto levels = TextureLevels(engine, t.get());
    ASSERT_EQ(2u, levels.size());
    EXPECT_EQ((std::vector<uint8_t>{1, 254, 1, 3}), levels[1]);
}

TEST_F(EngineTest, MipmapDebugColoursEachLevel) {
    uint8_t grey[4] = {9, 9, 9, 200};
    std::unique_ptr<ISurface, Released> s(SolidSurface(16, 16, grey));
    std::unique_ptr<ITexture, Released> mipped(engine->CreateTexture());
    std::unique_ptr<ITexture, Released> plain(engine->CreateTexture());
    ASSERT_TRUE(mipped->CreateFromSurface(s.get(), true));
    ASSERT_TRUE(plain->CreateFromSurface(s.get(), false));
    engine->SetMipmapDebug(true);
    EXPECT_TRUE(engine->GetMipmapDebug());
    const auto levels = TextureLevels(engine, mipped.get());
    // 16, 8, 4, 2 and 1 pixels a side.
    ASSERT_EQ(5u, levels.size());
    // Opaque, though the surface has alpha 200.
    const uint8_t expected[5][4] = {
        {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}};
    // Compares the first pixel of each level. The last two levels share a colour, so debug colours
    // do not tell those two apart.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(0, std::memcmp(levels[i].data(), expected[i], 4)) << "level " << i;
    // A texture created without mip levels keeps its own pixels while the debug mode is on.
    EXPECT_EQ(9, TextureLevels(engine, plain.get())[0][0]);
    engine->SetMipmapDebug(false);
    // Switching the mode off brings the original pixels back without creating the texture again.
    EXPECT_EQ(9, TextureLevels(engine, mipped.get())[0][0]);
}

TEST_F(EngineTest, TextureWithoutThePixelServiceFails) {
    uint8_t grey[4] = {1, 2, 3, 4};
    std::unique_ptr<ISurface, Released> s(SolidSurface(4, 4, grey));
    std::unique_ptr<ITexture, Released> t(engine->CreateTexture());
    // The surface already exists by now, so the failure can only come from creating the texture.
    graph::ReleaseGraphImplement();
    EXPECT_FALSE(t->CreateFromSurface(s.get(), false));
    EXPECT_FALSE(t->IsCreated());
    // Put back before the test ends because TearDown releases it again. The same texture object
    // can then be created after its earlier failure.
    graph::CreateGraphImplement();
    EXPECT_TRUE(t->CreateFromSurface(s.get(), false));
    EXPECT_EQ(4, t->GetWidth2());
}

TEST_F(EngineTest, RenderTargetCreationCopyAndBeginEnd) {
    std::unique_ptr<IRenderTexture, Released> target(engine->CreateRenderTarget());
    // The fourth argument is what is refused here; the values 1 and 2 are accepted by other calls
    // in these tests.
    EXPECT_FALSE(target->Create(8, 8, 1, 5, 0, 1));
    EXPECT_FALSE(target->IsCreated());
    EXPECT_FALSE(target->End());
    ASSERT_TRUE(target->Create(8, 6, 1, 1, 0, 1));
    EXPECT_EQ(8 * 6 * 4, target->GetWidth() * target->GetHeight() * 4);
    EXPECT_FALSE(target->CreateFromSurface(nullptr, false));
    ASSERT_TRUE(engine->BeginScene());
    ASSERT_TRUE(target->Begin());
    // Begin does not nest: a second one before End is refused, and the single End below still
    // closes the first.
    EXPECT_FALSE(target->Begin());
    ASSERT_TRUE(engine->Clear(0x80C0B0A0));
    ASSERT_TRUE(target->End());
    // A surface one pixel narrower: false, and nothing copied.
    std::unique_ptr<ISurface, Released> narrow(surfacefactory::NewSurface(7, 6, true, true));
    // Marks the first four pixels, so that a copy which starts and then fails would show.
    std::memset(narrow->GetPixelAddress(0, 0), 0x5A, 16);
    EXPECT_FALSE(target->CopyToSurface(narrow.get()));
    EXPECT_EQ(0x5A, narrow->GetPixelAddress(0, 0)[0]);
    std::unique_ptr<ISurface, Released> out(surfacefactory::NewSurface(8, 6, true, true));
    ASSERT_TRUE(target->CopyToSurface(out.get()));
    // The clear colour is written as alpha, red, green, blue, while the surface holds red, green,
    // blue, alpha: 0x80C0B0A0 becomes C0 B0 A0 80.
    const uint8_t want[4] = {0xC0, 0xB0, 0xA0, 0x80};
    // The last pixel of the last row, so the copy has to cover the whole 8 x 6 area.
    EXPECT_EQ(0, std::memcmp(out->GetPixelAddress(7, 5), want, 4));
    // The back buffer was bound again with its own viewport.
    D3D11_VIEWPORT vp;
    // On input this is the room in the array, so it must be set before the call.
    uint32_t count = 1;
    engine->GetContext()->RSGetViewports(&count, &vp);
    EXPECT_EQ(static_cast<float>(kWidth), vp.Width);
}

TEST_F(EngineTest, RenderToSurfaceDrawsThePluginsIntoTheSurface) {
    Plugin plugin;
    plugin.onDraw = [&] {
        // The constants must match the 12 x 10 surface. With the window's default size the quad
        // would land elsewhere.
        UseQuadProgram(ShaderProgram::ColourPS, 12, 10);
        std::vector<Vertex> quad;
        const uint8_t red[4] = {255, 0, 0, 255};
        AddQuad(quad, 2, 2, 6, 6, 0.5f, red);
        DrawList(quad);
    };
    ASSERT_TRUE(engine->AddPlugin(&plugin));
    std::unique_ptr<ISurface, Released> out(surfacefactory::NewSurface(12, 10, true, true));
    ASSERT_TRUE(engine->RenderToSurface(out.get()));
    // The quad spans 2 to 6 in both directions, so (3, 3) lies inside it and (8, 8) outside.
    EXPECT_EQ(255, out->GetPixelAddress(3, 3)[0]);
    EXPECT_EQ(0, out->GetPixelAddress(8, 8)[0]);
    EXPECT_EQ(0, out->GetPixelAddress(8, 8)[3]);  // cleared to colour 0
    engine->ClearPlugins();
}

TEST_F(EngineTest, ViewportApplyTwiceKeepsTheFirstSave) {
    std::unique_ptr<IViewport, Released> vp(engine->CreateViewport());
    vp->Set(1, 2, 30, 40, 0.25f, 0.75f);
    EXPECT_EQ(30, vp->GetWidth());
    ASSERT_TRUE(vp->Apply());
    // A second Apply is refused, because saving again would overwrite the window's viewport with
    // the one just applied.
    EXPECT_FALSE(vp->Apply());
    ASSERT_TRUE(vp->Restore());
    // Restoring with nothing saved counts as success and leaves the viewport alone.
    EXPECT_TRUE(vp->Restore());
    D3D11_VIEWPORT now;
    uint32_t count = 1;
    engine->GetContext()->RSGetViewports(&count, &now);
    // Had the second Apply saved its own viewport, this would be 30 and not 64.
    EXPECT_EQ(static_cast<float>(kWidth), now.Width);
}

TEST_F(EngineTest, MissingPartsAnswerFalseOrNull) {
    // These setters report failure through their result, for null programs and for ordinary
    // numbers alike, so callers have to check it.
    EXPECT_FALSE(engine->SetModelShader(nullptr, nullptr, nullptr));
    EXPECT_FALSE(engine->SetBlurShader(0, false, 1, true, 8, 8));
    EXPECT_FALSE(engine->SetDepthOfFieldShader(0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(engine->SetAmbientOcclusionShader(1, 1, 60, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1));
    EXPECT_EQ(16, engine->Placeholder6());
}

TEST_F(EngineTest, VideoMemoryCountsEveryResourceKind) {
    uint8_t grey[4] = {1, 2, 3, 4};
    std::unique_ptr<ISurface, Released> s(SolidSurface(8, 4, grey));
    std::unique_ptr<ITexture, Released> t(engine->CreateTexture());
    // A mipped texture is charged by formula, 6 bytes a pixel, which makes 192. Adding up its
    // levels of 8 x 4, 4 x 2 and 2 x 1 at 4 bytes a pixel would give 168.
    ASSERT_TRUE(t->CreateFromSurface(s.get(), true));  // 8 * 4 * 12 / 2
    std::unique_ptr<IRenderTexture, Released> rt(engine->CreateRenderTarget());
    ASSERT_TRUE(rt->Create(4, 4, 1, 2, 0, 1));  // 4 * 4 * 8
    std::unique_ptr<IIndexBuffer, Released> ib(engine->CreateIndexBuffer());
    ASSERT_TRUE(ib->Create(10, true));  // 40
    std::unique_ptr<IVertexBuffer, Released> vb(engine->CreateVertexBuffer());
    // Two vertices of 28 bytes, counted from creation although the buffer is never filled.
    ASSERT_TRUE(vb->Create(2, kQuadKinds, 3, false));  // 56
    // The exact total of 416 also shows that the engine counts nothing of its own beforehand.
    EXPECT_EQ(192 + 128 + 40 + 56, engine->GetVideoMemorySize());
}

TEST_F(EngineTest, ResourcesHeldOutsideOutliveTheEngine) {
    uint8_t grey[4] = {1, 2, 3, 4};
    std::unique_ptr<ISurface, Released> s(SolidSurface(4, 4, grey));
    ITexture* texture = engine->CreateTexture();
    ASSERT_TRUE(texture->CreateFromSurface(s.get(), false));
    IRenderTexture* target = engine->CreateRenderTarget();
    ASSERT_TRUE(target->Create(4, 4, 1, 1, 0, 1));
    engine->Release();
    // Tells TearDown that the engine is already released.
    engine = nullptr;
    // The survivors still answer, but anything that needs the engine returns false. Their own
    // Release must also work after it has gone.
    EXPECT_FALSE(target->Begin());
    EXPECT_FALSE(texture->SetToSlot(0, 0, 0, false));
    texture->Release();
    target->Release();
}

}  // namespace
}  // namespace graphtest
