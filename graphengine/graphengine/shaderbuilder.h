// The graphics engine's store of the shaders that 3-D draws, shadow-map passes and the screen
// filters use, and the set-ups that prepare the device for each such draw. A shader variant is
// found by its variant key (shaderkeys.h) in the game's shader archive "Data\Shader.slk", in the
// program's own resources (the bicubic filter) or, on a developer's machine with the compiler
// library loaded, compiled from source. Our device runs native programs: bytecode in an archive or
// from the compiler that is not ours is served by the native program registered for its key.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/math3d/math3d.h"
#include "graphengine/graphengine/shaderarchive.h"
#include "graphengine/graphengine/shaderparam.h"
#include "graphengine/graphengined3d11/d3ddevice.h"
#include "graphengine/graphengined3d11/resources.h"

class IDrawParam;
class IRenderParam;

namespace graphengined3d11 {
class CGraphEngine;
}

namespace graphengine {

// The eleven constant buffers: their sizes in bytes, buffer 1 first.
inline constexpr int32_t kConstantBufferCount = 11;
inline constexpr int32_t kConstantBufferBytes[kConstantBufferCount] = {112,   384,  12288, 20480, 208, 64,
                                                                       12288, 4096, 16,    16,    512};
// Bones and instances the buffers hold (a draw with more fails its set-up).
inline constexpr int32_t kMaxBones = 256;
inline constexpr int32_t kMaxInstances = 64;
// The archive of the game folder the builder reads.
inline constexpr char kShaderArchiveName[] = "Data\\Shader.slk";

// The native program that serves a key whose bytecode is not ours: the filter vertex program for
// key 1, the filter pixel programs for the filter keys, the model programs for the 3-D keys
// (tags 3 and 7), the shadow-caster programs for the caster keys (tags 2 and 6); empty for any
// other key.
std::vector<uint8_t> NativeBytecodeForKey(uint32_t key, bool pixel);

// ---- constants of the set-ups (what each buffer holds) ---------------------------------------

// Buffer 10: the pixel-to-clip mapping of a W x H target, (2/W, -2/H, -1, 1).
void FilterVertexConstants(int32_t W, int32_t H, float out[4]);
// Buffer 11 (128 floats) of each filter; the whole buffer is written.
void ShadeOffConstants(bool w, int32_t taps, bool horizontal, int32_t W, int32_t H, float out[128]);
void DepthOfFieldConstants(float p1, float p2, float p3, float p4, float W, float out[128]);
void AmbientOcclusionConstants(int32_t width, int32_t height, float fieldOfView, float k1, float k2, float k3,
                               float turns, float radiusFrom, float radiusTo, float rangeStart, float rangeEnd,
                               float out[128]);
void BicubicConstants(int32_t sourceWidth, int32_t sourceHeight, float out[128]);

// The 3-D draw's buffers as floats. `written[i]` tells whether buffer i + 1 is written by the draw.
struct SModelConstants {
    std::vector<float> buffers[kConstantBufferCount];
    bool written[kConstantBufferCount] = {};
};
// The constants of a 3-D draw or (sub-kind 1) a shadow-map pass; false when a bone number lies
// outside the skeleton, the skeleton or bone list is missing for a skinned draw, or the bones or
// instances are more than the buffers hold.
bool MakeModelConstants(IRenderParam& render, IDrawParam& draw, const CShaderParam& params, float alphaReference,
                        float rampExponent, SModelConstants* out);

// ---- the builder ----------------------------------------------------------------------------

class CShaderBuilder {
public:
    // Compiling from source is on when `allowCompile` (the engine's debug flag) is set, the
    // compiler library is loaded and the source folder "Shader" of the first debug data folder
    // exists.
    CShaderBuilder(graphengined3d11::CGraphEngine* engine, std::uintptr_t module, bool allowCompile);
    ~CShaderBuilder();
    CShaderBuilder(const CShaderBuilder&) = delete;
    CShaderBuilder& operator=(const CShaderBuilder&) = delete;

    // Resets, makes the constant buffers and loads the archive when the game has one; false when
    // a buffer cannot be made or the archive cannot be read (told once per engine: the file and
    // what to do). A missing archive is no error here: the first shader looked up in it tells so,
    // once per engine, and the keys are not told one by one.
    bool Init();
    void Reset();
    // Drops the current shaders; the next Select sets shaders again.
    bool Deselect();
    // Makes the variant of `params` (its ALPHATEST included) current and sets it on the device;
    // false when a shader cannot be made or set. Equal parameters change nothing.
    bool Select(const CShaderParam& params);
    // The variant's shader from the cache or newly made (the cache holds it; null on failure).
    graphengined3d11::CVertexShader* GetVertexShader(const CShaderParam& params);
    graphengined3d11::CPixelShader* GetPixelShader(const CShaderParam& params);

    // The draw set-ups: select the variant, write and bind the buffers it reads.
    bool SetModelShader(IRenderParam* render, IDrawParam* draw, IShaderParam* shader, uint8_t alphaTest,
                        float alphaReference, float rampExponent);
    bool SetBlurShader(int32_t g, bool w, int32_t taps, bool horizontal, int32_t W, int32_t H);
    bool SetDepthOfFieldShader(float p1, float p2, float p3, float p4, float W, float H);
    bool SetAmbientOcclusionShader(int32_t width, int32_t height, float fieldOfView, float k1, float k2, float k3,
                                   float turns, float radiusFrom, float radiusTo, float rangeStart, float rangeEnd,
                                   int32_t W, int32_t H);
    bool SetScaleShader(int32_t W, int32_t H, int32_t sourceWidth, int32_t sourceHeight);

    bool IsCompilingFromSource() const { return m_compileFromSource; }
    const CShaderParam& GetCurrentParams() const { return m_current; }
    size_t GetVertexShaderCount() const { return m_vertexShaders.size(); }
    size_t GetPixelShaderCount() const { return m_pixelShaders.size(); }
    // Buffer `number` (1..11).
    graphengined3d11::CConstantBuffer& GetConstantBuffer(int32_t number) { return m_buffers[number - 1]; }

private:
    // The bytecode of a key: compiled from source, the bicubic resource or the archive, with the
    // failure shown (once per key); empty when there is none.
    std::vector<uint8_t> FindBytecode(uint32_t key, bool pixel, bool bicubic);
    // The same, with bytes that are not ours replaced by the native program of the key (when it
    // has one).
    std::vector<uint8_t> ProgramBytecode(uint32_t key, bool pixel, bool bicubic);
    std::vector<uint8_t> CompileFromSource(uint32_t key, bool pixel);
    // Whether the failure of this key and kind is still to be told (true once).
    bool FirstFailure(uint32_t key, bool pixel);
    bool Write(int32_t number, const void* data);
    bool WriteFilterBuffers(const CShaderParam& preset, int32_t W, int32_t H, const float constants[128]);

    graphengined3d11::CGraphEngine* m_engine;
    std::uintptr_t m_module;
    bool m_compileFromSource = false;
    std::string m_sourceFolder;
    CShaderArchive m_archive;
    // The game folder has no archive: every archive key fails, told as one notice.
    bool m_archiveMissing = false;
    // Keys whose failure has been told: (key, pixel).
    std::set<std::pair<uint32_t, bool>> m_toldKeys;
    // Source files whose reading has failed and been told.
    std::set<std::string> m_toldFiles;
    common::CInterfacePtr<graphengined3d11::CVertexShader> m_vertexShader;
    common::CInterfacePtr<graphengined3d11::CPixelShader> m_pixelShader;
    CShaderParam m_current;
    std::map<uint32_t, common::CInterfacePtr<graphengined3d11::CVertexShader>> m_vertexShaders;
    std::map<uint32_t, common::CInterfacePtr<graphengined3d11::CPixelShader>> m_pixelShaders;
    graphengined3d11::CConstantBuffer m_buffers[kConstantBufferCount];
};

}  // namespace graphengine
