// The two built-in shader sets that draw everything 2-D: the sprite shader (per sprite, through
// SetSpriteShader) and the converted sprite shader (quads already in pixels: the main view's copy
// of its off-screen target, the screen transitions). Each reads its shaders from a shader archive
// of the program's resources and picks them by a variant key; a shader is made on first use of its
// key and kept. What each key computes: docs/spriteshaders.md.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "graphengine/graphengine/shaderarchive.h"
#include "graphengine/graphengined3d11/d3ddevice.h"
#include "graphengine/graphengined3d11/resources.h"

namespace graphengined3d11 {

class CGraphEngine;

// What the two sets share: the archive, the shader maps and the constant buffers.
class CShaderSet {
public:
    CShaderSet(CGraphEngine* engine, const char* resourceName, int32_t pixelConstantBytes, const uint32_t* kinds,
               int32_t kindCount)
        : m_engine(engine),
          m_resourceName(resourceName),
          m_pixelConstantBytes(pixelConstantBytes),
          m_kinds(kinds),
          m_kindCount(kindCount) {}
    CShaderSet(const CShaderSet&) = delete;
    CShaderSet& operator=(const CShaderSet&) = delete;
    virtual ~CShaderSet() { Uninit(); }

    bool Init(std::uintptr_t module);
    void Uninit();
    void ReleaseDeviceObjects();
    bool RestoreDeviceObjects();

    size_t GetVertexShaderCount() const { return m_vertexShaders.size(); }
    size_t GetPixelShaderCount() const { return m_pixelShaders.size(); }

protected:
    // Finds or makes the key's shader and binds it (a vertex shader with its input layout).
    bool BindVertexShader(int32_t key);
    bool BindPixelShader(int32_t key);
    bool CreateConstantBuffers();

    CGraphEngine* m_engine;
    const char* m_resourceName;
    int32_t m_pixelConstantBytes;
    const uint32_t* m_kinds;
    int32_t m_kindCount;
    graphengine::CShaderArchive m_archive;
    std::map<int32_t, common::CInterfacePtr<CVertexShader>> m_vertexShaders;
    std::map<int32_t, common::CInterfacePtr<CPixelShader>> m_pixelShaders;
    CConstantBuffer m_vertexConstants;
    CConstantBuffer m_pixelConstants;
};

// The SetSpriteShader arguments the pixel side reads.
struct SSpriteShaderParams {
    int32_t blendKind = 0;
    bool hasAlpha = false;
    uint32_t multiply = 0xFFFFFFFFu;
    uint32_t add = 0;
    bool subtract = false;
    bool option = false;
    bool mask = false;
    float maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    float textureWidth = 0, textureHeight = 0;
    bool clip = false;
    float clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

class CSpriteShader : public CShaderSet {
public:
    explicit CSpriteShader(CGraphEngine* engine);

    bool SelectVertexShader(bool variant);
    bool SelectPixelShader(const SSpriteShaderParams& params);

    // The pixel key and the 16 pixel constants of a parameter set.
    static int32_t PixelKey(const SSpriteShaderParams& params);
    static void PixelConstants(const SSpriteShaderParams& params, float out[16]);
};

class CConvertedSpriteShader : public CShaderSet {
public:
    explicit CConvertedSpriteShader(CGraphEngine* engine);

    bool SelectVertexShader(const common::CSize* size);
    bool SelectPixelShader(bool a, bool b, bool c, bool d, uint32_t colour);

    static int32_t PixelKey(bool a, bool b, bool c, bool d, uint32_t colour);
};

}  // namespace graphengined3d11
