/*
 * Turns a draw's switch record into a bound pair of vertex and pixel shaders and caches each
 * shader made by its variant key. Select asks GetVertexShader and GetPixelShader. On a cache miss,
 * ProgramBytecode takes bytes from FindBytecode (compiler, program resource or archive) and swaps
 * those that are not native for the key's native program before the engine creates the object.
 * Init has to run before archive keys can be found, and Reset drops shaders, buffers, archive and
 * told-failure records together. Failures are not cached: a failing key is tried again on the next
 * request, and the told sets only keep its notice from repeating.
 */
#include "graphengine/graphengine/shaderbuilder.h"

#include <set>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/usernotice.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengine/shadercompiler.h"
#include "graphengine/graphengine/shaderkeys.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/graphengined3d11/shaderresources.h"
#include "platform/files.h"

namespace graphengine {

namespace {

// Vertex element kinds of the input layouts: the filter quad (position in pixels, colour, one
// texture coordinate) and the 3-D and shadow-map vertices.
constexpr uint32_t kFilterKinds[] = {0, 4, 6};
// Shadow-map vertices use this list too, since GetVertexShader tells only filters from the rest.
// The element count is passed there as a literal 10 and has to follow the length of this array.
constexpr uint32_t kModelKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Key bits the model programs compute (docs/threed.md): every switch the set-ups make.
constexpr uint32_t kModelVertexComputed = 7u | 1u << 3 | 1u << 4 | 1u << 7 | 1u << 8 | 1u << 13 | 1u << 14 | 1u << 15 |
                                          1u << 16 | 3u << 17 | 1u << 19 | 1u << 20 | 1u << 22 | 1u << 23 | 1u << 25;
// The two model masks cover the bits that MakeVertexKey and MakePixelKey can set for a 3-D draw. A
// switch added there needs its bit here as well, or NativeBytecodeForKey reports it as not served.
constexpr uint32_t kModelPixelComputed = 7u | 1u << 3 | 1u << 4 | 3u << 5 | 1u << 7 | 7u << 9 | 1u << 12 | 1u << 16 |
                                         3u << 17 | 1u << 20 | 1u << 21 | 1u << 22 | 1u << 24;
// Every switch a caster key can hold (skinning and instancing; the alpha test).
constexpr uint32_t kShadowVertexSwitches = 7u | 1u << 14 | 1u << 25;
constexpr uint32_t kShadowPixelSwitches = 7u | 1u << 24;

bool KeyError(const char* utf8Format, uint32_t key) {
    return usernotice::Error(common::FormatString(common::Cp932(utf8Format), key));
}

// What the player or author does about a missing or unreadable archive.
constexpr char kArchiveAdvice[] =
    "3-D とスクリーンフィルタは描画されません\n"
    "tamsel のビルドが作る build/generated/graphengine/Shader.slk（slkpack --game でも作れます）を\n"
    "ゲームフォルダの Data に Shader.slk として置いてください";

// The advice is joined on after formatting, so only the problem text is read as a format string
// and it needs exactly one %s, for the archive name.
bool ArchiveError(const char* utf8Problem) {
    return usernotice::Error(common::FormatString(common::Cp932(utf8Problem), kShaderArchiveName) +
                             common::Cp932(kArchiveAdvice));
}

}  // namespace

// Tries the key as a model key, then as a shadow caster, then as a filter. The low bits must also
// fit the stage asked for: a vertex tag with `pixel` set finds nothing.
std::vector<uint8_t> NativeBytecodeForKey(uint32_t key, bool pixel) {
    if (key < graphdevice::kModelKeys && (key & 7) == (pixel ? kTagModelPixel : kTagModelVertex)) {
        // Bits no switch set-up makes (the programs do not compute them) are named once per key.
        const uint32_t computed = pixel ? kModelPixelComputed : kModelVertexComputed;
        // Unknown bits do not refuse a model key. Vertex key 0x00000203 has tag 3 and bit 9, which
        // is outside the vertex mask, so 0x00000200 is traced and the whole key is still passed
        // on.
        if (key & ~computed) {
            // Static, so it outlives any one builder: unlike m_toldKeys, it is not emptied by
            // Reset.
            static std::set<std::pair<uint32_t, bool>> named;
            if (named.insert({key, pixel}).second)
                common::TraceOutputLine(
                    common::FormatString("graphengine: 3-D %s shader 0x%08x: switches 0x%08x not served, drawn as off",
                                         pixel ? "pixel" : "vertex", key, key & ~computed));
        }
        return graphdevice::ShaderBytecode(
            pixel ? graphdevice::ShaderProgram::ModelPS : graphdevice::ShaderProgram::ModelVS, key);
    }
    // Caster keys are matched strictly, unlike model keys. 0x00004002 (tag 2, bit 14) is served,
    // while a caster key with a bit outside its mask falls through to the filter tests, fails them
    // and gets an empty result.
    if (key < graphdevice::kModelKeys && (key & 7) == (pixel ? kTagShadowPixel : kTagShadowVertex) &&
        (key & ~(pixel ? kShadowPixelSwitches : kShadowVertexSwitches)) == 0)
        return graphdevice::ShaderBytecode(
            pixel ? graphdevice::ShaderProgram::ShadowPS : graphdevice::ShaderProgram::ShadowVS, key);
    if (!pixel)
        return key == kTagFilterVertex ? graphdevice::ShaderBytecode(graphdevice::ShaderProgram::PixelQuadVS)
                                       : std::vector<uint8_t>();
    // All bits above the low four count as the filter number, so a stray high bit makes it too
    // large and the key is refused. Key 0x25 gives number 2 and 0xD5 gives 13, the last one.
    const uint32_t number = key >> 4;
    if ((key & 15) != kTagFilterPixel || number < 1 || number > static_cast<uint32_t>(kFilterCount)) return {};
    return graphdevice::ShaderBytecode(graphdevice::ShaderProgram::FilterPS, number);
}

CShaderBuilder::CShaderBuilder(graphengined3d11::CGraphEngine* engine, std::uintptr_t module, bool allowCompile)
    : m_engine(engine), m_module(module) {
    filesystem::CFilePath folder;
    folder.SetDebugFirstFolder();
    folder.AddBackslash();
    folder += "Shader";
    m_sourceFolder = folder.GetPath();
    // Decided once for the builder's life: a compiler library that is loaded later is noticed only
    // by a builder made after that. Without `allowCompile` neither the library nor the folder is
    // looked for.
    m_compileFromSource = allowCompile && IsShaderCompilerLoaded() && platform::files::IsFolder(m_sourceFolder);
}

CShaderBuilder::~CShaderBuilder() { Reset(); }

// Starts with Reset, so it may be called again on a used builder. When it fails, the buffers made
// so far stay until the next Reset.
bool CShaderBuilder::Init() {
    Reset();
    ID3D11Device* device = m_engine ? m_engine->GetDevice() : nullptr;
    for (int32_t i = 0; i < kConstantBufferCount; ++i)
        if (!m_buffers[i].Create(kConstantBufferBytes[i], device)) return false;
    // Success without an archive keeps the builder usable for the bicubic filter and for compiling
    // from source, neither of which reads it. The flag lets FindBytecode tell a missing archive
    // from a missing key.
    if (!filesystem::FileExists(kShaderArchiveName)) {
        m_archiveMissing = true;
        return true;
    }
    if (m_archive.LoadFile(kShaderArchiveName)) return true;
    // The engine makes a builder again for every operation: the archive is told once.
    if (m_engine && m_engine->FirstShaderArchiveNotice())
        ArchiveError("シェーダアーカイブ【 %s 】を読み込めません（壊れているか、SLK ではありません）\n");
    return false;
}

// Shader pointers handed out by the getters must not be used after this unless the caller holds
// its own reference, because the caches that kept them are emptied. Clearing the told sets means a
// failure that persists is shown again.
void CShaderBuilder::Reset() {
    Deselect();
    for (auto& b : m_buffers) b.Release();
    m_vertexShaders.clear();
    m_pixelShaders.clear();
    m_archive.Clear();
    m_archiveMissing = false;
    m_toldKeys.clear();
    m_toldFiles.clear();
}

// Asking also records the key, so call it only when a failure has really happened and is about to
// be told.
bool CShaderBuilder::FirstFailure(uint32_t key, bool pixel) { return m_toldKeys.insert({key, pixel}).second; }

bool CShaderBuilder::Deselect() {
    m_vertexShader.Reset();
    m_pixelShader.Reset();
    m_current = CShaderParam();
    return true;
}

// Drops the old pair before making the new one, so a failure part way leaves no earlier variant
// current. m_current is written last, once both shaders are held.
bool CShaderBuilder::Select(const CShaderParam& params) {
    // The pointer tests matter because Deselect sets m_current to a default record: a request with
    // default parameters would otherwise match while no shaders are held.
    if (params == m_current && m_vertexShader.Get() && m_pixelShader.Get()) {
        // Other draws may have set shaders of their own since: set ours again (the engine's
        // binders make no device call when they are still set).
        return m_vertexShader->Bind() && m_pixelShader->Bind();
    }
    Deselect();
    graphengined3d11::CVertexShader* vs = GetVertexShader(params);
    if (!vs) return false;
    m_vertexShader.SetInterface(vs);
    if (!vs->Bind()) return usernotice::Error(common::Cp932("シェーダの開始に失敗しました"));
    graphengined3d11::CPixelShader* ps = GetPixelShader(params);
    if (!ps) return false;
    m_pixelShader.SetInterface(ps);
    ps->Bind();
    m_current = params;
    return true;
}

// Returns a plain pointer that the cache keeps alive. Sub-kinds 2 to 5 share key 1, so whichever
// filter asks first decides whether the bytes come from the bicubic resource or the archive, and
// the others reuse that shader.
graphengined3d11::CVertexShader* CShaderBuilder::GetVertexShader(const CShaderParam& params) {
    const uint32_t key = MakeVertexKey(params);
    const auto it = m_vertexShaders.find(key);
    if (it != m_vertexShaders.end()) return it->second.Get();
    if (!m_engine) return nullptr;
    const std::vector<uint8_t> code = ProgramBytecode(key, false, params.m_subKind == 5);
    if (code.empty()) return nullptr;
    // Must cover the same sub-kinds as the filter case of MakeVertexKey, since the cached shader
    // is tied to the input layout chosen here.
    const bool filter = params.m_subKind >= 2 && params.m_subKind <= 5;
    common::CInterfacePtr<graphengined3d11::CVertexShader> shader;
    shader.Attach(m_engine->CreateVertexShaderObject());
    const bool made = filter ? shader->Create(code.data(), static_cast<int32_t>(code.size()), kFilterKinds, 3)
                             : shader->Create(code.data(), static_cast<int32_t>(code.size()), kModelKinds, 10);
    if (!made) {
        if (FirstFailure(key, false))
            common::TraceOutputLine(
                common::FormatString("graphengine: no program of this device serves vertex shader 0x%08x", key));
        return nullptr;
    }
    return m_vertexShaders.emplace(key, shader).first->second.Get();
}

graphengined3d11::CPixelShader* CShaderBuilder::GetPixelShader(const CShaderParam& params) {
    const uint32_t key = MakePixelKey(params);
    const auto it = m_pixelShaders.find(key);
    if (it != m_pixelShaders.end()) return it->second.Get();
    if (!m_engine) return nullptr;
    const std::vector<uint8_t> code = ProgramBytecode(key, true, params.m_subKind == 5);
    if (code.empty()) return nullptr;
    common::CInterfacePtr<graphengined3d11::CPixelShader> shader;
    shader.Attach(m_engine->CreatePixelShaderObject());
    if (!shader->Create(code.data(), static_cast<int32_t>(code.size()))) {
        if (FirstFailure(key, true)) {
            common::TraceOutputLine(
                common::FormatString("graphengine: no program of this device serves pixel shader 0x%08x", key));
            usernotice::Error(common::Cp932("ピクセルシェーダの作成に失敗しました"));
        }
        return nullptr;
    }
    return m_pixelShaders.emplace(key, shader).first->second.Get();
}

// The native program replaces bytes that were found, it does not stand in for missing ones: a key
// absent from its source stays a failure even if a native program exists. Foreign bytes without a
// native counterpart are returned as they are, and creating the shader then decides.
std::vector<uint8_t> CShaderBuilder::ProgramBytecode(uint32_t key, bool pixel, bool bicubic) {
    std::vector<uint8_t> code = FindBytecode(key, pixel, bicubic);
    if (code.empty() || graphdevice::IsNativeBytecode(code.data(), code.size())) return code;
    std::vector<uint8_t> native = NativeBytecodeForKey(key, pixel);
    return native.empty() ? code : native;
}

// Compiling from source, when on, takes the place of both other sources, with no fall-back to them
// if it fails.
std::vector<uint8_t> CShaderBuilder::FindBytecode(uint32_t key, bool pixel, bool bicubic) {
    if (m_compileFromSource) return CompileFromSource(key, pixel);
    const char* missing =
        pixel ? "ピクセルシェーダ【 0x%08x 】の作成に失敗しました" : "頂点シェーダ【 0x%08x 】の作成に失敗しました";
    std::vector<uint8_t> code;
    if (bicubic) {
        if (!graphengined3d11::LoadShaderResource(m_module, pixel ? "111" : "120", pixel ? "PSO" : "VSO", code) &&
            FirstFailure(key, pixel))
            KeyError(missing, key);
        return code;
    }
    if (m_archive.Find(static_cast<int32_t>(key), code)) return code;
    // Callers take any bytes as success, so whatever a failed look-up left behind is dropped.
    code.clear();
    if (m_archiveMissing) {
        // Every key fails alike: the archive is named once, not each of its keys.
        if (m_engine && m_engine->FirstShaderArchiveNotice()) ArchiveError("シェーダアーカイブ【 %s 】がありません\n");
        return code;
    }
    if (FirstFailure(key, pixel))
        usernotice::Error(common::FormatString(common::Cp932(missing), key) +
                          common::FormatString(common::Cp932("\n【 %s 】にありません"), kShaderArchiveName));
    return code;
}

std::vector<uint8_t> CShaderBuilder::CompileFromSource(uint32_t key, bool pixel) {
    const char* folder = nullptr;
    const char* main = nullptr;
    // The low two bits join the vertex and pixel tags of one family: 1 and 5 give 1, 2 and 6 give
    // 2, 3 and 7 give 3. Pixel key 0x25 therefore picks "Filter" and, from 0x25 >> 4 = 2,
    // "ps_ssao.fx". A filter number out of range leaves `main` null, which is caught below.
    switch (key & 3) {
    case 1:
        folder = "Filter";
        main = pixel ? FilterFileName(static_cast<int32_t>(key >> 4)) : "vs.fx";
        break;
    case 2:
        folder = "ShadowMap";
        main = pixel ? "ps_shadowmap.fx" : ((key & (1u << 14)) ? "vs_shadowmap_blend.fx" : "vs_shadowmap.fx");
        break;
    case 3:
        folder = "Renderer";
        main = pixel ? "shader_ps.fx" : "shader_vs.fx";
        break;
    default: break;
    }
    if (!folder || !main) {
        if (FirstFailure(key, pixel))
            KeyError(pixel ? "ピクセルシェーダ【 0x%08x 】の作成に失敗しました"
                           : "頂点シェーダ【 0x%08x 】の作成に失敗しました",
                     key);
        return {};
    }
    const std::string base = m_sourceFolder + "\\" + folder + "\\";
    const std::string mainPath = base + main, secondPath = base + "shader_vs_output.fx";
    std::vector<uint8_t> mainBytes, secondBytes;
    for (const auto& [path, bytes] : {std::pair{&mainPath, &mainBytes}, std::pair{&secondPath, &secondBytes}}) {
        if (!filesystem::ReadWholeFile(*path, *bytes)) {
            // Many keys read one file: it is told once.
            if (m_toldFiles.insert(*path).second)
                usernotice::Error(common::FormatString(
                    common::Cp932("シェーダファイル【 %s 】\nの読み込みに失敗しました"), filesystem::ShownPath(*path)));
            return {};
        }
    }
    // The switches go first because a #define acts only on the text after it; the shared output
    // file follows, then the main file.
    const std::string defines = MakeShaderDefines(key);
    std::vector<uint8_t> source(defines.begin(), defines.end());
    source.insert(source.end(), secondBytes.begin(), secondBytes.end());
    source.insert(source.end(), mainBytes.begin(), mainBytes.end());
    // The pixel error notice below reads this buffer as a C string and relies on this NUL. It is
    // also counted in the size given to the compiler.
    source.push_back(0);
    std::string error;
    std::vector<uint8_t> code = CompileShader(source, pixel ? "ps" : "vs", pixel ? "ps_4_0" : "vs_4_0", &error);
    // The order of the tests matters: FirstFailure is reached only when there is no code, so a
    // successful compile never marks its key as told.
    if (!code.empty() || !FirstFailure(key, pixel)) return code;
    if (pixel) {
        const std::string text(reinterpret_cast<const char*>(source.data()));
        usernotice::Error(common::FormatString(
            common::Cp932("ピクセルシェーダファイルのコンパイルに失敗しました\n%s\n%s"), error, text));
    } else {
        usernotice::Error(
            common::FormatString(common::Cp932("頂点シェーダファイル【 %s 】\nのコンパイルに失敗しました\n%s"),
                                 filesystem::ShownPath(mainPath), error));
    }
    return {};
}

}  // namespace graphengine
