/*
 * Picks, creates on demand and binds the shaders for 2-D drawing, and fills their constant
 * buffers. Init loads an archive and makes the buffers; after that each Select call turns its
 * arguments into an integer key, and the shared base looks the key up in its map or builds the
 * shader from the archive. Vertex and pixel shaders share one archive, so their keys must not
 * overlap. Init has to succeed before the first Select call.
 */
#include "graphengine/graphengined3d11/spriteshader.h"

#include <algorithm>
#include <vector>

#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/shaderresources.h"

namespace graphengined3d11 {

namespace {

// The base class keeps only a pointer to these lists, so they need static lifetime, and the count
// of 3 given to it must match.
constexpr uint32_t kSpriteKinds[] = {1, 6, 7};
constexpr uint32_t kConvertedKinds[] = {0, 4, 6};
// Room for four floats, the size of the array CConvertedSpriteShader uploads.
constexpr int32_t kVertexConstantBytes = 16;

// Takes one byte of the colour to the range 0 to 1: 0x80FF4000 with shift 24 gives 128 / 255,
// about 0.502.
float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; }

}  // namespace

// Begins with Uninit, so a repeated Init cannot mix cached shaders from the earlier archive with
// the new one.
bool CShaderSet::Init(std::uintptr_t module) {
    Uninit();
    std::vector<uint8_t> bytes;
    if (!LoadShaderResource(module, m_resourceName, "SLK", bytes) || bytes.empty()) return false;
    if (!m_archive.LoadMemory(bytes)) return false;
    return CreateConstantBuffers();
}

void CShaderSet::Uninit() {
    m_vertexConstants.Release();
    m_pixelConstants.Release();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
}

// The maps stay filled: the shader objects have their own release and restore methods, and their
// keys remain valid.
void CShaderSet::ReleaseDeviceObjects() {
    m_vertexConstants.Release();
    m_pixelConstants.Release();
}

bool CShaderSet::RestoreDeviceObjects() { return CreateConstantBuffers(); }

bool CShaderSet::CreateConstantBuffers() {
    ID3D11Device* device = m_engine ? m_engine->GetDevice() : nullptr;
    return m_vertexConstants.Create(kVertexConstantBytes, device) &&
           m_pixelConstants.Create(m_pixelConstantBytes, device);
}

bool CShaderSet::BindVertexShader(int32_t key) {
    auto it = m_vertexShaders.find(key);
    if (it == m_vertexShaders.end()) {
        std::vector<uint8_t> code;
        if (!m_engine || !m_archive.Find(key, code)) return false;
        common::CInterfacePtr<CVertexShader> shader(m_engine->CreateVertexShaderObject());
        // A key whose shader cannot be made is tried again next time.
        if (!shader->Create(code.data(), static_cast<int32_t>(code.size()), m_kinds, m_kindCount)) return false;
        // Stored only after Create has succeeded, so the map never holds an unusable shader.
        it = m_vertexShaders.emplace(key, shader).first;
    }
    return it->second->Bind();
}

bool CShaderSet::BindPixelShader(int32_t key) {
    auto it = m_pixelShaders.find(key);
    if (it == m_pixelShaders.end()) {
        std::vector<uint8_t> code;
        if (!m_engine || !m_archive.Find(key, code)) return false;
        common::CInterfacePtr<CPixelShader> shader(m_engine->CreatePixelShaderObject());
        if (!shader->Create(code.data(), static_cast<int32_t>(code.size()))) return false;
        it = m_pixelShaders.emplace(key, shader).first;
    }
    return it->second->Bind();
}

// ---- sprite shader -----------------------------------------------------------------------------

CSpriteShader::CSpriteShader(CGraphEngine* engine) : CShaderSet(engine, "131", 64, kSpriteKinds, 3) {}

// Keys 512 and 513 lie just above the pixel keys, which reach at most 511 for blend kinds 0 to 3.
bool CSpriteShader::SelectVertexShader(bool variant) {
    if (!BindVertexShader(variant ? 513 : 512)) return false;
    return m_vertexConstants.BindVS(0, m_engine);
}

// The blend kind fills the two lowest bits and must stay within 0 to 3, or it would run into the
// flags. Kind 1 with alpha and multiply 0x80FFFFFF gives 1 + 4 + 8 = 13.
int32_t CSpriteShader::PixelKey(const SSpriteShaderParams& p) {
    int32_t key = p.blendKind;
    if ((p.multiply >> 24) != 255) key |= 4;
    if (p.hasAlpha) key |= 8;
    if ((p.add & 0xFFFFFF) != 0) key |= 16;
    if ((p.multiply & 0xFFFFFF) != 0xFFFFFF) key |= 32;
    if (p.mask) key |= 64;
    if (p.option) key |= 128;
    // Shared by mask and clip, since both limit the drawn area: a mask alone adds 64 + 256, a clip
    // alone 256.
    if (p.mask || p.clip) key |= 256;
    return key;
}

void CSpriteShader::PixelConstants(const SSpriteShaderParams& p, float k[16]) {
    k[0] = Channel(p.multiply, 16);
    k[1] = Channel(p.multiply, 8);
    k[2] = Channel(p.multiply, 0);
    k[3] = Channel(p.multiply, 24);
    k[4] = Channel(p.add, 16);
    k[5] = Channel(p.add, 8);
    k[6] = Channel(p.add, 0);
    k[7] = p.subtract ? -1.0f : 1.0f;
    if (p.mask && !p.clip) {
        k[8] = p.maskLeft, k[9] = p.maskTop, k[10] = p.maskRight, k[11] = p.maskBottom;
    } else if (p.clip && !p.mask) {
        k[8] = p.clipLeft, k[9] = p.clipTop, k[10] = p.clipRight, k[11] = p.clipBottom;
    } else {
        // Both limits together give their intersection: left edges 10 and 40 with right edges 100
        // and 200 leave 40 to 100.
        k[8] = std::max(p.maskLeft, p.clipLeft);
        k[9] = std::max(p.maskTop, p.clipTop);
        k[10] = std::min(p.maskRight, p.clipRight);
        k[11] = std::min(p.maskBottom, p.clipBottom);
    }
    // The texture size must be set and non-zero, as the defaults of 0 would be divided by. A width
    // of 256 gives 0.00390625.
    k[12] = 1.0f / p.textureWidth;
    k[13] = 1.0f / p.textureHeight;
    // The mask's own corner is passed again, because k[8] and k[9] may hold the clip's edge
    // instead.
    k[14] = p.maskLeft;
    k[15] = p.maskTop;
}

bool CSpriteShader::SelectPixelShader(const SSpriteShaderParams& p) {
    if (!BindPixelShader(PixelKey(p))) return false;
    float k[16];
    PixelConstants(p, k);
    // Constants are uploaded on each call, since sprites with the same key can still differ in
    // colours and rectangles.
    if (!m_pixelConstants.BindPS(m_engine)) return false;
    return m_pixelConstants.Update(k, m_engine->GetContext());
}

// ---- converted sprite shader -------------------------------------------------------------------

CConvertedSpriteShader::CConvertedSpriteShader(CGraphEngine* engine)
    : CShaderSet(engine, "132", 16, kConvertedKinds, 3) {}

bool CConvertedSpriteShader::SelectVertexShader(const common::CSize* size) {
    if (!size || !BindVertexShader(32)) return false;
    // Scale and offset from pixels to clip space, with y flipped. At 800 x 600, pixel (0, 0) goes
    // to (-1, 1) and (400, 300) to (0, 0). Both dimensions must be non-zero.
    const float k[4] = {2.0f / static_cast<float>(size->width), -2.0f / static_cast<float>(size->height), -1.0f, 1.0f};
    if (!m_vertexConstants.BindVS(0, m_engine)) return false;
    return m_vertexConstants.Update(k, m_engine->GetContext());
}

// Gives 0 to 31, which leaves 32 free for the vertex shader. With a and d set the key is 18, or 19
// if the colour is not opaque white.
int32_t CConvertedSpriteShader::PixelKey(bool a, bool b, bool c, bool d, uint32_t colour) {
    return (a ? 16 : 0) | (b ? 8 : 0) | (c ? 4 : 0) | (d ? 2 : 0) | (colour != 0xFFFFFFFFu ? 1 : 0);
}

bool CConvertedSpriteShader::SelectPixelShader(bool a, bool b, bool c, bool d, uint32_t colour) {
    if (!BindPixelShader(PixelKey(a, b, c, d, colour))) return false;
    const float k[4] = {Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), Channel(colour, 24)};
    if (!m_pixelConstants.BindPS(m_engine)) return false;
    return m_pixelConstants.Update(k, m_engine->GetContext());
}

}  // namespace graphengined3d11
