// The shadow-caster programs on the software device: the map takes the light-space depth and its
// square, and an alpha-tested caster drops the texels below the reference, colour and depth alike.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/interfaceptr.h"
#include "graphengine/device/softdevice.h"
#include "tests/graphengine/devicetarget.h"

namespace {

using graphdevice::ShaderProgram;

using MeshVertex = graphtest::ModelVertex;

// SetUp binds the state that both draws share; DrawQuad replaces just the pixel shader and the
// vertex buffer. Colour and depth are cleared once per test, so a later draw is tested against the
// depth an earlier one left.
class ShadowPrograms : public ::testing::Test, protected graphtest::SDeviceTarget {
protected:
    // The texture is two texels wide, so each texel covers eight of the 16 columns and the cut
    // falls between columns 7 and 8.
    static constexpr uint32_t W = 16, H = 8;

    void SetUp() override {
        // A fatal assertion inside the helper returns from the helper alone; this wrapper also
        // stops SetUp before it uses a missing device.
        ASSERT_NO_FATAL_FAILURE(graphtest::MakeDeviceTarget(W, H, *this));
        ID3D11Device* d = device.Get();
        ID3D11DeviceContext* c = context.Get();
        D3D11_TEXTURE2D_DESC td;
        td.MipLevels = 1;
        td.ArraySize = 1;
        D3D11_DEPTH_STENCIL_DESC dd;  // depth test and write on
        ID3D11DepthStencilState* ds = nullptr;
        ASSERT_EQ(S_OK, d->CreateDepthStencilState(&dd, &ds));
        depthState.Attach(ds);
        c->OMSetDepthStencilState(ds, 0);

        // Vertex constants: the identity as world-view-projection.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With the identity, the corners given to DrawQuad are already clip coordinates with w =
        // 1, so its z arrives unchanged as the depth.
        vsConstants.Attach(MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, identity, sizeof(identity)));
        ID3D11Buffer* vb = vsConstants.Get();
        c->VSSetConstantBuffers(0, 1, &vb);
        // Pixel constants: the alpha reference 192 / 255.
        const float reference[4] = {192.0f / 255.0f, 0.0f, 0.0f, 0.0f};
        // The reference lies between the two texel alphas: 255 passes and 100 is dropped.
        psConstants.Attach(MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, reference, sizeof(reference)));
        ID3D11Buffer* pb = psConstants.Get();
        c->PSSetConstantBuffers(0, 1, &pb);

        // Texture 0: opaque on the left half, alpha 100 on the right half; point sampled.
        const uint8_t texels[8] = {9, 9, 9, 255, 9, 9, 9, 100};
        // The one mip level and array size of 1 set at the top still apply to this description.
        td.Width = 2;
        td.Height = 1;
        td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        D3D11_SUBRESOURCE_DATA init;
        init.pSysMem = texels;
        init.SysMemPitch = 8;
        ID3D11Texture2D* tex = nullptr;
        ASSERT_EQ(S_OK, d->CreateTexture2D(&td, &init, &tex));
        texture.Attach(tex);
        ID3D11ShaderResourceView* srv = nullptr;
        ASSERT_EQ(S_OK, d->CreateShaderResourceView(tex, nullptr, &srv));
        textureView.Attach(srv);
        c->PSSetShaderResources(0, 1, &srv);
        D3D11_SAMPLER_DESC sd;
        // Linear filtering would blend the two alphas around the middle. Column 7 has u = 7.5 /
        // 16, which would give an alpha of about 187, below 192, and the edge would move off W /
        // 2.
        sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        ID3D11SamplerState* ss = nullptr;
        ASSERT_EQ(S_OK, d->CreateSamplerState(&sd, &ss));
        sampler.Attach(ss);
        c->PSSetSamplers(0, 1, &ss);

        // Key 2 is the bare caster tag, without skinning or instancing. This one vertex program
        // serves both pixel keys the test draws with.
        const auto vsCode = graphdevice::ShaderBytecode(ShaderProgram::ShadowVS, 2);
        ID3D11VertexShader* vs = nullptr;
        ASSERT_EQ(S_OK, d->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, &vs));
        vertexShader.Attach(vs);
        ID3D11InputLayout* layout = nullptr;
        ASSERT_EQ(S_OK,
                  d->CreateInputLayout(graphtest::kModelVertexElements, 10, vsCode.data(), vsCode.size(), &layout));
        inputLayout.Attach(layout);
        c->VSSetShader(vs, nullptr, 0);
        c->IASetInputLayout(layout);
        c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        // Alpha is 0 too, so a pixel that was not drawn differs from a drawn one, whose alpha is
        // 255.
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        c->ClearRenderTargetView(targetView.Get(), black);
        // 1.0 is behind both depths used by the test, so a first draw passes wherever the alpha
        // test lets it.
        c->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH, 1.0f, 0);
    }

    ID3D11Buffer* MakeBuffer(uint32_t bind, const void* data, size_t bytes) {
        return graphtest::MakeImmutableBuffer(device.Get(), bind, data, bytes);
    }

    // The whole target as one quad at depth z, u running 0 to 1 from left to right.
    void DrawQuad(uint32_t pixelKey, float z) {
        const auto code = graphdevice::ShaderBytecode(ShaderProgram::ShadowPS, pixelKey);
        ID3D11PixelShader* ps = nullptr;
        ASSERT_EQ(S_OK, device->CreatePixelShader(code.data(), code.size(), nullptr, &ps));
        // The member holds the shader past this call. On a second draw it replaces the earlier
        // one, which is still bound until the next line.
        pixelShader.Attach(ps);
        context->PSSetShader(ps, nullptr, 0);
        std::vector<MeshVertex> quad(4);
        // Each row is x, y, u, v, in strip order: top left, top right, bottom left, bottom right.
        // Clip y points up while v runs down, hence y = 1 goes with v = 0.
        const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
        for (size_t i = 0; i < 4; ++i) {
            quad[i].position[0] = corners[i][0];
            quad[i].position[1] = corners[i][1];
            quad[i].position[2] = z;
            quad[i].tex0[0] = corners[i][2];
            quad[i].tex0[1] = corners[i][3];
        }
        // The buffer is immutable, so a new depth needs a new buffer.
        vertices.Attach(MakeBuffer(D3D11_BIND_VERTEX_BUFFER, quad.data(), quad.size() * sizeof(MeshVertex)));
        ID3D11Buffer* b = vertices.Get();
        const uint32_t stride = sizeof(MeshVertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
        context->Draw(4, 0);
    }

    std::vector<uint8_t> Frame() { return graphtest::ReadBack(device.Get(), context.Get(), target.Get()); }
    // Takes the frame as rows of W four-byte pixels without padding: pixel (7, 7) starts at (7 *
    // 16 + 7) * 4 = 476. x and y are not range-checked.
    static std::vector<uint8_t> At(const std::vector<uint8_t>& f, uint32_t x, uint32_t y) {
        const uint8_t* p = f.data() + (y * W + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    common::CInterfacePtr<ID3D11Texture2D> texture;
    common::CInterfacePtr<ID3D11ShaderResourceView> textureView;
    common::CInterfacePtr<ID3D11SamplerState> sampler;
    common::CInterfacePtr<ID3D11DepthStencilState> depthState;
    common::CInterfacePtr<ID3D11VertexShader> vertexShader;
    common::CInterfacePtr<ID3D11PixelShader> pixelShader;
    common::CInterfacePtr<ID3D11InputLayout> inputLayout;
    common::CInterfacePtr<ID3D11Buffer> vsConstants, psConstants, vertices;
};

TEST_F(ShadowPrograms, AnAlphaTestedCasterDropsItsClearTexelsColourAndDepth) {
    // Alpha-tested at depth 0.25: only the opaque left half is drawn, as (d, d * d).
    DrawQuad(0x1000006, 0.25f);
    std::vector<uint8_t> f = Frame();
    // Stored as 8-bit values, depth 0.25 gives 63.75, rounded to 64, and its square 0.0625 gives
    // 15.9, rounded to 16. Depth 0.5 gives 127.5, stored as 128, and its square gives 64.
    const std::vector<uint8_t> near = {64, 16, 0, 255}, far = {128, 64, 0, 255}, clear = {0, 0, 0, 0};
    // The top and bottom rows, at both outer columns and on either side of the cut.
    for (uint32_t y : {0u, H - 1}) {
        EXPECT_EQ(At(f, 0, y), near);
        EXPECT_EQ(At(f, W / 2 - 1, y), near);
        EXPECT_EQ(At(f, W / 2, y), clear);
        EXPECT_EQ(At(f, W - 1, y), clear);
    }
    // Without the test at depth 0.5: hidden behind the drawn half, drawn where nothing was
    // written, so the dropped texels left the depth as it was.
    DrawQuad(0x6, 0.5f);
    f = Frame();
    // On the left 0.5 lies behind the stored 0.25 and is rejected. On the right it is compared
    // with the cleared 1.0; had the dropped texels written 0.25, this pixel would still be clear.
    EXPECT_EQ(At(f, 0, 3), near);
    EXPECT_EQ(At(f, W - 1, 3), far);
}

}  // namespace
