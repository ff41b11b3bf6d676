// The 3-D renderer on our software device at 1280 x 720: 100,000 lit textured triangles in 50
// models (a 2,000-triangle grid written by plovpack, one 64 x 64 texture, depth, one light) drawn
// by a scene's frame on 1 and 4 draw threads; the whole frame with a 1024 x 1024 shadow map (every
// model casts and receives, the map blurred) and the edge pass on 1 and 4 threads (goal: 33 ms on 4).
// Yardstick in the same run (when EGL and GLES are there): Mesa's llvmpipe through EGL surfaceless
// drawing the same vertex data with the same matrix, depth, one light and one texture into a
// 1280 x 720 framebuffer, LP_NUM_THREADS = our thread count, glFinish every frame.
// And a room whose floor is one mesh of 125,000 triangles drawn on 1 and 4 threads, with the
// process's peak resident bytes per floor triangle beside what the loaded room itself holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/zpkfile.h"
#include "bench/plovgrid.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/processwide.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/device/softdevice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "plovengine/resource/gametexture.h"
#include "plovengine/resource/resourcemanager.h"
#include "plovengine/scene/scene.h"
#include "tests/graphengine/spritefakes.h"
#include "tests/plovengine/floorgrid.h"
#include "tests/support/buildpaths.h"
#include "tools/plovpack/plovmodel.h"
#include "tools/plovpack/plovpack.h"
#include "tools/zpkpack/zpkpack.h"

#if TAMSEL_HAVE_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#endif

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int kModels = 50, kColumns = 10;
// 20 x 50 cells of two triangles: 2,000 a model.
constexpr int kCellsX = 20, kCellsY = 50;
constexpr int kTriangles = kCellsX * kCellsY * 2;
// World units per file unit (the model reader's scale).
constexpr float kFileUnit = 0.0254f;
constexpr float kModelSize = 9.0f;  // world units
constexpr float kNear = 10.0f, kFar = 1000.0f, kFieldOfView = 60.0f;

float Bump(int i, int j) {
    return 0.6f * std::sin(static_cast<float>(i) * 0.7f) * std::cos(static_cast<float>(j) * 0.3f);
}

// Corner (i, j) of a model in world units (model space, scale 1): x, y across, z the bump.
void Corner(int i, int j, float* p) {
    p[0] = (static_cast<float>(i) / kCellsX - 0.5f) * kModelSize;
    p[1] = (static_cast<float>(j) / kCellsY - 0.5f) * kModelSize;
    p[2] = Bump(i, j);
}

// The corners of every triangle in draw order with their face normal and texture coordinate.
struct SCornerData {
    float p[3], n[3], uv[2];
};
std::vector<SCornerData> ModelCorners() {
    std::vector<SCornerData> out;
    for (int j = 0; j < kCellsY; ++j)
        for (int i = 0; i < kCellsX; ++i) {
            const int quad[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i + 1, j}}};
            for (const auto& tri : quad) {
                float p[3][3];
                for (int k = 0; k < 3; ++k) Corner(tri[k][0], tri[k][1], p[k]);
                const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
                if (n[2] > 0) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];  // towards the camera (-z)
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (float& c : n) c /= len;
                for (int k = 0; k < 3; ++k) {
                    SCornerData c{};
                    for (int d = 0; d < 3; ++d) c.p[d] = p[k][d], c.n[d] = n[d];
                    c.uv[0] = static_cast<float>(tri[k][0]) / kCellsX;
                    c.uv[1] = static_cast<float>(tri[k][1]) / kCellsY;
                    out.push_back(c);
                }
            }
        }
    return out;
}

// The model as a polygon file: one object, its corners in file units.
plovpack::SPolFile ModelFile(const std::vector<SCornerData>& corners) {
    plovpack::SPolFile pol;
    pol.version = 5;
    pol.materials = {{"plain", 0, {{"t.png", 1}}, {}}};
    plovpack::SPolObject o;
    o.name = "grid";
    for (size_t c = 0; c < corners.size(); ++c) {
        const SCornerData& k = corners[c];
        o.vertices.push_back({k.p[0] / kFileUnit, k.p[1] / kFileUnit, k.p[2] / kFileUnit, {}});
        o.uv1.push_back({k.uv[0], k.uv[1]});
    }
    o.colours.push_back(0xFFFFFFFFu);
    for (size_t t = 0; t < corners.size() / 3; ++t) {
        plovpack::SPolFace f;
        const auto v = static_cast<int32_t>(t * 3);
        // The reader turns the winding: these corners face the camera after it.
        f.position = {v, v + 2, v + 1};
        f.uv = {v, v + 2, v + 1};
        f.colour = {0, 0, 0};
        const float* n = corners[t * 3].n;
        f.normals = {n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]};
        o.faces.push_back(f);
    }
    pol.objects.push_back(std::move(o));
    return pol;
}

// Model k's place: a 10 x 5 grid of models in front of the camera, overlapping a little.
void ModelPlace(int k, float* p) {
    p[0] = (static_cast<float>(k % kColumns) - 4.5f) * 8.6f;
    p[1] = (static_cast<float>(k / kColumns) - 2.0f) * 9.4f;
    p[2] = 60.0f + static_cast<float>(k % 3);
}

// The device, the 3-D archive of the game folder set before and a scene drawing into a memory
// target: what the frame benchmarks share.
struct SSceneRig {
    graphdevice::CMemoryPresentTarget window;
    spritetest::NoAntiAliasOption option;
    graphengined3d11::CGraphEngine* engine = nullptr;
    std::unique_ptr<plovengine::CResourceManager> manager;
    std::unique_ptr<plovengine::CGameTextureCache> textures;
    thread::CJobThread loader;
    std::unique_ptr<plovengine::CScene> scene;

    void Open() {
        engine = new graphengined3d11::CGraphEngine({kWidth, kHeight}, {kWidth, kHeight}, &window, 0, &option, false);
        if (!engine->Create()) std::abort();
        common::CInterfacePtr<zpkfactory::CZPKFile> zpk(new zpkfactory::CZPKFile());
        if (!zpk->Open("3D.zpk")) std::abort();
        manager = std::make_unique<plovengine::CResourceManager>(common::CInterfacePtr<IZPKFile>(zpk.Get(), true),
                                                                 surfacefactory::GetSurfaceFactory(), graph::GetGraph(),
                                                                 decodecg::GetDecodeCG(), false);
        if (!manager->Init("")) std::abort();
        textures = std::make_unique<plovengine::CGameTextureCache>(*manager);
        if (!loader.Start()) std::abort();
        scene = std::make_unique<plovengine::CScene>(nullptr, common::CInterfacePtr<IGraphEngine>(engine, true),
                                                     textures.get(), manager.get(), &loader);
        scene->SetThreadLoading(false);
        scene->ViewRect() = common::CRect(0, 0, kWidth, kHeight);
        scene->Projection().Set(kWidth, kHeight, kNear, kFar, kFieldOfView);
        if (!scene->SetDrawMode(3)) std::abort();
    }
    ~SSceneRig() {
        scene.reset();
        loader.Stop();
        textures.reset();
        manager.reset();
        if (engine) engine->Release();
    }

    bool Frame() {
        return engine->BeginScene() && engine->ClearWithDepth(0xFF000000u, 1.0f) && scene->BuildView() &&
               scene->Draw() && engine->EndScene();
    }
};

struct SScene : SSceneRig {
    SScene() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_threed_bench";
        std::filesystem::create_directories(dir / "Data");
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, dir / "Data" / "Shader.slk",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::vector<zpkpack::SEntry> entries = {
            {"m\\m.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(ModelFile(ModelCorners())))},
            {"m\\t.png.qnt", plovbench::Texture(90)},
        };
        std::string error;
        if (!zpkpack::WriteArchive((dir / "3D.zpk").string(), entries, {}, &error)) std::abort();
        mainsystem::SetGameFolder(dir.string());
        Open();
        for (int k = 0; k < kModels; ++k) {
            plovengine::CInstance& m = *scene->Instances().Get(scene->Instances().Create());
            if (!m.SetKind(1) || !m.SetDataName("m", textures.get(), manager.get())) std::abort();
            float p[3];
            ModelPlace(k, p);
            m.SetPosition(p[0], p[1], p[2]);
        }
        if (!Frame()) std::abort();  // the first build uploads the model and its texture
    }

    // Shadows (every model casting and receiving, one 1024 x 1024 map) and the edge pass, or neither.
    void SetWholeFrame(bool on) {
        plovengine::SSceneSettings& s = scene->Settings();
        s.optionKeys[plovengine::SSceneSettings::kOptionEdges] = on ? 1 : 0;
        s.shadow.count = on ? 1 : 0;
        s.shadow.sizeLevel = 2;
        s.shadow.lightDirection = {0.3f, -0.4f, 1.0f};
        for (int32_t k = 0; k < kModels; ++k) {
            plovengine::CInstance& m = *scene->Instances().Get(k);
            m.DrawState().castsShadow = on;
            m.DrawState().receivesShadow = on;
            // The scene's edge option draws the edges of the models whose display flag asks for them.
            m.DrawState().displayFlags[2] = on ? 1 : 0;
        }
    }
};

SScene& Scene() {
    static SScene s;
    return s;
}

void BM_ThreeDTriangles(benchmark::State& state) {
    SScene& s = Scene();
    graphdevice::SetDrawThreads(static_cast<int32_t>(state.range(0)));
    s.SetWholeFrame(false);
    if (!s.Frame()) state.SkipWithError("frame failed");
    for (auto _ : state)
        if (!s.Frame()) state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations() * kModels * kTriangles);
    graphdevice::SetDrawThreads(0);
}
BENCHMARK(BM_ThreeDTriangles)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreeDWholeFrame(benchmark::State& state) {
    SScene& s = Scene();
    graphdevice::SetDrawThreads(static_cast<int32_t>(state.range(0)));
    s.SetWholeFrame(true);
    if (!s.Frame()) state.SkipWithError("frame failed");
    for (auto _ : state)
        if (!s.Frame()) state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations() * kModels * kTriangles);
    s.SetWholeFrame(false);
    graphdevice::SetDrawThreads(0);
}
// On one thread too: the frame's whole processor cost, which a shared machine's scheduling does
// not hide.
BENCHMARK(BM_ThreeDWholeFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- One large mesh: what drawing it holds

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
double StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024.0;
    return 0.0;
}

// The peak resident size starts again from the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

constexpr int kFloorCells = 250, kBoxes = 10;
constexpr double kFloorTriangles = 2.0 * kFloorCells * kFloorCells;

// A room in front of the camera of a 1280 x 720 scene (the floor's draw kept with the ten boxes'
// draws, as the memory row of hostile_counts draws it), the resident bytes before it was made, and
// after it was loaded and drawn once.
struct SFloorScene : SSceneRig {
    double before = 0, loaded = 0;

    SFloorScene() {
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        decodecg::CreateDecodeCG();
        const auto dir = std::filesystem::temp_directory_path() / "tamsel_threed_floor_bench";
        std::filesystem::create_directories(dir / "Data");
        std::filesystem::copy_file(TAMSEL_SHADER_SLK, dir / "Data" / "Shader.slk",
                                   std::filesystem::copy_options::overwrite_existing);
        {
            std::vector<zpkpack::SEntry> entries = {
                {"floor\\floor.pol.zlb", plovpack::BuildZlb(plovpack::BuildPol(plovtest::FloorGrid(kFloorCells)))}};
            const std::vector<uint8_t> box = plovpack::BuildZlb(plovpack::BuildPol(plovtest::Box()));
            for (int k = 0; k < kBoxes; ++k)
                entries.push_back({"box" + std::to_string(k) + "\\box" + std::to_string(k) + ".pol.zlb", box});
            std::string error;
            if (!zpkpack::WriteArchive((dir / "3D.zpk").string(), entries, {}, &error)) std::abort();
        }
        mainsystem::SetGameFolder(dir.string());
        before = StatusBytes("VmRSS");
        Open();
        for (int k = -1; k < kBoxes; ++k) {
            plovengine::CInstance& m = *scene->Instances().Get(scene->Instances().Create());
            if (!m.SetKind(1) ||
                !m.SetDataName(k < 0 ? "floor" : "box" + std::to_string(k), textures.get(), manager.get()))
                std::abort();
            if (k < 0)
                m.SetPosition(0.0f, 0.0f, 40.0f);
            else
                m.SetPosition(-18.0f + 4.0f * static_cast<float>(k), static_cast<float>(k % 3) * 6.0f - 6.0f, 30.0f);
        }
        // The first frame uploads the mesh; on one thread a frame holds a piece at a time.
        graphdevice::SetDrawThreads(1);
        if (!Frame()) std::abort();
        graphdevice::SetDrawThreads(0);
        loaded = StatusBytes("VmRSS");
    }
};

SFloorScene& FloorScene() {
    static SFloorScene s;
    return s;
}

// Counters: the peak resident bytes of the frames over the resident bytes before the scene was
// made, per triangle, beside the loaded mesh's own (resident after its first frame) per triangle.
void BM_ThreeDFloorMesh(benchmark::State& state) {
    SFloorScene& s = FloorScene();
    graphdevice::SetDrawThreads(static_cast<int32_t>(state.range(0)));
    ResetPeak();
    if (!s.Frame()) state.SkipWithError("frame failed");
    for (auto _ : state)
        if (!s.Frame()) state.SkipWithError("frame failed");
    const double peak = StatusBytes("VmHWM") - s.before;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kFloorTriangles));
    state.counters["peak_MB"] = peak / 1048576.0;
    state.counters["peak_bytes_per_triangle"] = peak / kFloorTriangles;
    state.counters["mesh_bytes_per_triangle"] = (s.loaded - s.before) / kFloorTriangles;
    graphdevice::SetDrawThreads(0);
}
BENCHMARK(BM_ThreeDFloorMesh)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

#if TAMSEL_HAVE_EGL

// llvmpipe through EGL surfaceless: a context on a display made after LP_NUM_THREADS is set.
class CGlYardstick {
public:
    explicit CGlYardstick(int threads) {
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return;
        m_display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) return;
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        // Surfaceless displays may offer no configuration at all: a context without one draws
        // into framebuffer objects just the same.
        EGLConfig config = EGL_NO_CONFIG_KHR;
        EGLint count = 0;
        if (!eglChooseConfig(m_display, attributes, &config, 1, &count) || count < 1) config = EGL_NO_CONFIG_KHR;
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
            return;
        m_ready = Build();
    }
    ~CGlYardstick() {
        if (m_display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
    }
    bool Ready() const { return m_ready; }
    std::string Renderer() const { return m_ready ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : ""; }

    void Frame() {
        glClearColor(0, 0, 0, 1);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int k = 0; k < kModels; ++k) {
            float p[3];
            ModelPlace(k, p);
            // World = translation; clip = (world position) x projection, the scene's matrix.
            glUniform3f(m_place, p[0], p[1], p[2]);
            glDrawArrays(GL_TRIANGLES, 0, kTriangles * 3);
        }
        glFinish();
    }

private:
    static GLuint Compile(GLenum kind, const char* source) {
        const GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    }

    bool Build() {
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        GLuint buffers[2];
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);

        const char* vs =
            "attribute vec3 p; attribute vec3 n; attribute vec2 t;\n"
            "uniform mat4 proj; uniform vec3 place;\n"
            "varying vec3 vn; varying vec2 vt;\n"
            "void main() { vec4 c = proj * vec4(p + place, 1.0); gl_Position = vec4(c.x, c.y, 2.0 * c.z - c.w, c.w);\n"
            "  vn = n; vt = t; }\n";
        const char* fs =
            "precision mediump float; uniform sampler2D tex; uniform vec3 light;\n"
            "varying vec3 vn; varying vec2 vt;\n"
            "void main() { float d = max(dot(normalize(vn), -light), 0.0);\n"
            "  gl_FragColor = vec4(texture2D(tex, vt).rgb * min(vec3(1.0), vec3(0.4) + vec3(0.6) * d), 1.0); }\n";
        const GLuint program = glCreateProgram();
        glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(program, 0, "p");
        glBindAttribLocation(program, 1, "n");
        glBindAttribLocation(program, 2, "t");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) return false;
        glUseProgram(program);

        const std::vector<SCornerData> corners = ModelCorners();
        GLuint vbo = 0;
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(SCornerData)), corners.data(),
                     GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(SCornerData));
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SCornerData, p)));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SCornerData, n)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SCornerData, uv)));
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);

        // The same 64 x 64 texels as the model's texture, linear with mipmaps as ours samples.
        std::vector<uint8_t> texels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* t = &texels[static_cast<size_t>(y * 64 + x) * 4];
                t[0] = static_cast<uint8_t>(x * 4), t[1] = static_cast<uint8_t>(y * 4), t[2] = 90, t[3] = 255;
            }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);

        plovengine::CProjection projection;
        projection.Set(kWidth, kHeight, kNear, kFar, kFieldOfView);
        glUniformMatrix4fv(glGetUniformLocation(program, "proj"), 1, GL_FALSE, &projection.matrix.m[0][0]);
        const float l[3] = {-1.0f, -1.0f, 1.0f};
        const float len = std::sqrt(3.0f);
        glUniform3f(glGetUniformLocation(program, "light"), l[0] / len, l[1] / len, l[2] / len);
        m_place = glGetUniformLocation(program, "place");
        return glGetError() == GL_NO_ERROR;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_framebuffer = 0;
    GLint m_place = -1;
    bool m_ready = false;
};

void BM_ThreeDTrianglesLlvmpipe(benchmark::State& state) {
    CGlYardstick gl(static_cast<int>(state.range(0)));
    if (!gl.Ready()) {
        state.SkipWithError("no EGL surfaceless display with llvmpipe here");
        return;
    }
    state.SetLabel(gl.Renderer());
    gl.Frame();
    for (auto _ : state) gl.Frame();
    state.SetItemsProcessed(state.iterations() * kModels * kTriangles);
}
BENCHMARK(BM_ThreeDTrianglesLlvmpipe)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

#else

void BM_ThreeDTrianglesLlvmpipe(benchmark::State& state) {
    state.SkipWithError("built without EGL and GLES: the llvmpipe yardstick is skipped");
}
BENCHMARK(BM_ThreeDTrianglesLlvmpipe)->Arg(1)->Arg(4);

#endif

}  // namespace
