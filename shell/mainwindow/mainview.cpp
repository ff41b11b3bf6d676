/*
 * Draws the game's frames through a graphics engine made on demand, and maps points between the
 * client area and the view. Render recovers a lost device, lets CheckSetUp rebuild the render
 * objects when sizes or filter mode changed, then draws straight to the back buffer or through an
 * off-screen texture stretched by a quad. The letterbox size worked out in SetUp serves both the
 * quad and the mapping, so mouse positions match the picture. m_frameShown lets an unchanged frame
 * be skipped, and whatever may spoil the shown picture has to clear it.
 */
#include "shell/mainwindow/mainview.h"

#include <algorithm>

#include "cg/graph/graph.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "graphengine/graphengined3d11/graphengine.h"
#include "graphengine/quabbit/spriteengine.h"

namespace mainwindow {
namespace {

using common::CPoint;
using common::CSize;

// The quad's vertex format: position and rhw, colour, texture coordinates.
constexpr uint32_t kQuadKinds[] = {0, 4, 6};

// Gives 2048 for 1280 and 1024 for 720; values of 1 or less give 1, and the result stops at 2^30
// so the shift cannot overflow.
int32_t NextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// The margin that centres inner in outer; 0 when inner is the larger, so a picture is never moved
// to a negative place.
int32_t HalfDifference(int32_t outer, int32_t inner) { return std::max(0, (outer - inner) / 2); }

// The first pixel of a side shown `shown` long that maps back to pixel v of a side `view` long;
// where the picture is shrunk and none does, the one below.
int32_t ShownPixel(int32_t v, int32_t shown, int32_t view) {
    // With a view of 1280 shown 1920 long, pixel 1 gives down 1 and up 2. Pixel 2 maps back to 2 *
    // 1280 / 1920 = 1, so 2 is returned; pixel 1 would map back to 0. The view length must not be
    // 0, which the callers check.
    const int64_t down = int64_t{v} * shown / view;
    // The rounding up below holds only for values from 0 on; a negative point is just scaled
    // towards zero.
    if (v < 0) return static_cast<int32_t>(down);
    const int64_t up = (int64_t{v} * shown + view - 1) / view;
    return static_cast<int32_t>(up * view / shown == v ? up : down);
}

}  // namespace

// ---- the anti-alias option ------------------------------------------------------------------------

bool CDXOption::Set(int32_t id, int32_t value) {
    // The level is stored before the rebuild so that render targets made afterwards read the new
    // one. It stays stored when the rebuild fails, and setting the same value again then returns
    // true without another try.
    if (id != 0) return false;
    if (value == m_level) return true;
    m_level = value;
    return m_view->Rebuild();
}

bool CDXOption::Get(int32_t id, int32_t* value) {
    if (id != 0 || !value) return false;
    *value = m_level;
    return true;
}

// ---- the engine factory ---------------------------------------------------------------------------

IGraphEngine* CGraphEngineFactory::Get(const CSize& viewSize, const CSize& clientSize,
                                       graphdevice::IPresentTarget* window, std::uintptr_t instance, IDXOption* option,
                                       bool debug) {
    // The sizes, window and option count only for the call that makes the engine; later calls get
    // the same engine whatever they pass. The extra reference taken below belongs to the caller,
    // who has to release it.
    if (m_engine.IsNull())
        m_engine.Attach(graphengined3d11::CreateGraphEngine(viewSize, clientSize, window, instance, option, debug));
    IGraphEngine* e = m_engine.Get();
    if (e) e->AddRef();
    return e;
}

void CGraphEngineFactory::Release() {
    if (IGraphEngine* e = m_engine.Get()) e->ReleasePluginDeviceObjects();
    m_engine.Reset();
}

// ---- the view ---------------------------------------------------------------------------------------

CMainView::~CMainView() { ReleaseEngine(); }

// The size is kept even with no engine yet, since GetEngine passes it on when the engine is made.
// The render objects are not touched here: the next CheckSetUp sees the difference and rebuilds
// them.
void CMainView::SetViewSize(const CSize& size) {
    m_viewSize = size;
    m_frameShown = false;
    if (IGraphEngine* e = m_factory.Peek()) e->SetViewSize(size.width, size.height);
}

void CMainView::SetClientSize(const CSize& size) {
    m_clientSize = size;
    m_frameShown = false;
    if (IGraphEngine* e = m_factory.Peek()) e->SetBackBufferSize(size.width, size.height);
}

IGraphEngine* CMainView::GetEngine(graphdevice::IPresentTarget* window, std::uintptr_t instance, bool debug) {
    return m_factory.Get(m_viewSize, m_clientSize, window, instance, &m_dxOption, debug);
}

// The objects made by the engine go before the view's reference to it. With m_engine empty the
// next CheckSetUp cannot take its early return, and until then ShowsLetterbox is false, so points
// are mapped unscaled. m_deviceFailed is left as it is.
void CMainView::ReleaseRenderObjects() {
    m_quad.Reset();
    m_viewport.Reset();
    m_target.Reset();
    m_viewSizeUsed = m_textureSize = m_clientSizeUsed = m_letterboxSize = {0, 0};
    m_engine.Reset();
    m_frameShown = false;
}

// The view's own reference goes first, then the one the factory holds.
void CMainView::ReleaseEngine() {
    ReleaseRenderObjects();
    m_factory.Release();
}

void CMainView::ReleasePlugins() {
    if (IGraphEngine* e = m_factory.Peek()) {
        e->ReleasePluginDeviceObjects();
        e->ClearPlugins();
    }
}

void CMainView::ShutDownDevice() {
    if (IGraphEngine* e = m_factory.Peek()) e->Uninit();
}

bool CMainView::HasDevice() const {
    IGraphEngine* e = m_factory.Peek();
    return e && e->IsCreated();
}

bool CMainView::ReleaseDeviceObjects() {
    m_frameShown = false;
    IGraphEngine* e = m_factory.Peek();
    // Having no engine counts as success, as there is nothing to release.
    return !e || e->ReleaseDeviceObjects();
}

bool CMainView::RestoreDeviceObjects() {
    m_frameShown = false;
    IGraphEngine* e = m_factory.Peek();
    return !e || e->RestoreDeviceObjects();
}

// While m_busy is set, Render returns without touching the device, so both ways out have to clear
// it. The quad and the render target are not remade here; the next frame's CheckSetUp does that.
bool CMainView::Rebuild() {
    m_busy = true;
    ReleaseRenderObjects();
    bool restored = true;
    if (HasDevice()) {
        // Frames go on either way: a later frame's lost-device check tries the device again,
        // which is better than a picture that never moves again.
        if (!ReleaseDeviceObjects()) {
            m_busy = false;
            return false;
        }
        restored = RestoreDeviceObjects();
        if (!restored) usernotice::Error(common::Cp932("Direct3Dの再構築に失敗しました"));
    }
    m_busy = false;
    return restored;
}

// ---- a frame ----------------------------------------------------------------------------------------

bool CMainView::Render(graphdevice::IPresentTarget* window, std::uintptr_t instance, int32_t filterMode, bool debug) {
    if (m_busy || m_viewSize.width < 1 || m_viewSize.height < 1) return true;
    IGraphEngine* e = m_factory.Peek();
    // Recovery comes before the set-up, and a quad that was already filled has its vertices
    // written again before it is used.
    if (!m_deviceFailed && e && e->IsDeviceLost()) {
        m_frameShown = false;
        if (!e->ReleaseDeviceObjects() || !e->RestoreDeviceObjects()) return false;
        if (m_quad.IsValid() && m_quad->IsFilled() && !FillQuad()) return false;
    }
    CheckSetUp(filterMode, window, instance, debug);
    // Read again because CheckSetUp may just have made the engine. Its result is not needed: the
    // tests below tell whether there is anything to draw with.
    e = m_factory.Peek();
    if (m_deviceFailed || !e || !e->IsCreated() || !e->HasDrawablePlugin()) return true;
    // A window that shows nothing (minimised, hidden) draws nothing: the frame keeps its wait, so
    // the game's time goes on as shown, and the window, which keeps no picture, is drawn again
    // when it shows (its repaint). Every frame was drawn in full and only its present skipped.
    if (window && window->IsMinimised()) {
        m_frameShown = false;
        quabbit::WaitBeforePresent();
        return true;
    }
    // A still screen (a message page waiting for the player) costs only the frame wait.
    if (m_frameShown && quabbit::TakeUnchangedFrame()) {
        quabbit::WaitBeforePresent();
        return true;
    }
    const bool presented = m_offscreen ? DrawOffscreen() : DrawDirect();
    // Without a window no frame counts as shown, so the next one is drawn in full. The same holds
    // after a failed draw or present.
    m_frameShown = presented && window;
    if (m_frameShown) quabbit::MarkFrameShown();
    return presented;
}

bool CMainView::CheckSetUp(int32_t filterMode, graphdevice::IPresentTarget* window, std::uintptr_t instance,
                           bool debug) {
    if (m_deviceFailed) return false;
    IGraphEngine* e = m_factory.Peek();
    const bool device = e && e->IsCreated();
    const bool drawable = e && e->HasDrawablePlugin();
    const bool sameSize = m_clientSize == m_viewSize;
    // With no device, no plug-in to draw and equal sizes there is nothing to prepare, so no engine
    // is made yet.
    if (!device && !drawable && sameSize) return true;
    // With no device yet this is false even for different sizes, so the first set-up makes the
    // engine's device but no target. Once there is a device and a plug-in to draw, the test below
    // finds the target missing and sets up again.
    const bool wantOffscreen = device && drawable && !sameSize;
    if (m_engine.IsValid() && m_target.IsValid() == wantOffscreen && m_viewSizeUsed == m_viewSize &&
        m_clientSizeUsed == m_clientSize && m_filterModeUsed == filterMode)
        return true;
    // Holds the reference GetEngine adds, which keeps the engine alive while SetUp drops the
    // view's own.
    common::CInterfacePtr<IGraphEngine> engine(GetEngine(window, instance, debug));
    // A device that cannot be made yet is tried again next frame.
    if (engine.IsNull() || !engine->Create()) return false;
    if (SetUp(wantOffscreen, engine.Get(), filterMode)) return true;
    // A failed set-up is final: later frames neither retry it nor draw, and Render returns true
    // for them.
    m_deviceFailed = true;
    return false;
}

bool CMainView::SetUp(bool wantOffscreen, IGraphEngine* engine, int32_t filterMode) {
    ReleaseRenderObjects();
    m_engine.SetInterface(engine);
    const int32_t W = m_viewSize.width, H = m_viewSize.height;
    const int32_t CW = m_clientSize.width, CH = m_clientSize.height;
    m_viewSizeUsed = m_viewSize;
    m_textureSize = {NextPowerOfTwo(W), NextPowerOfTwo(H)};
    m_clientSizeUsed = m_clientSize;
    // Keeps the view's proportions. A 1280 x 720 view in a 1600 x 1000 client would need a height
    // of 900, which fits, so the result is 1600 x 900. In 1920 x 1000 it would need 1080, so the
    // height stays 1000 and the width becomes 1777. The 64-bit products avoid overflow.
    if (int64_t{CH} < int64_t{CW} * H / W)
        m_letterboxSize = {static_cast<int32_t>(int64_t{W} * CH / H), CH};
    else
        m_letterboxSize = {CW, static_cast<int32_t>(int64_t{CW} * H / W)};
    // Depends on the sizes alone, unlike wantOffscreen, so it can be true while there is no
    // target; DrawOffscreen checks for that.
    m_offscreen = CW != W || CH != H;
    if (wantOffscreen) {
        m_target.Attach(engine->CreateRenderTarget());
        if (m_target.IsNull() ||
            !m_target->Create(m_textureSize.width, m_textureSize.height, 1, 1, engine->GetAntiAliasLevel(), 1)) {
            usernotice::Error(
                common::FormatString(common::Cp932("レンダリングターゲットの作成に失敗しました\n(%d x %d)"),
                                     m_textureSize.width, m_textureSize.height));
            return false;
        }
        m_viewport.Attach(engine->CreateViewport());
        if (m_viewport.IsNull()) return false;
        // The texture is usually larger than the view, so drawing is confined to its top-left W x
        // H pixels, the part the quad reads.
        m_viewport->Set(0, 0, W, H, 0.0f, 1.0f);
    }
    m_quad.Attach(engine->CreateVertexBuffer());
    if (m_quad.IsNull() || !m_quad->Create(4, kQuadKinds, 3, true) || !FillQuad()) return false;
    m_filterModeUsed = filterMode;
    return true;
}

// Writes the four corners in strip order. For a 1280 x 720 view in a 2048 x 1024 texture, uMax is
// 0.625 and vMax 0.703125, which leaves out the unused part. In a 1600 x 1000 client the 1600 x
// 900 picture starts at (0, 50).
bool CMainView::FillQuad() {
    const CSize size = m_offscreen ? m_letterboxSize : m_viewSizeUsed;
    const float ox = static_cast<float>(HalfDifference(m_clientSizeUsed.width, m_letterboxSize.width));
    const float oy = static_cast<float>(HalfDifference(m_clientSizeUsed.height, m_letterboxSize.height));
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    const float uMax = static_cast<float>(m_viewSizeUsed.width) / static_cast<float>(m_textureSize.width);
    const float vMax = static_cast<float>(m_viewSizeUsed.height) / static_cast<float>(m_textureSize.height);
    m_quadVertices[0] = {ox, oy, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    m_quadVertices[1] = {ox + w, oy, 0.5f, 1.0f, 0xFFFFFFFFu, uMax, 0.0f};
    m_quadVertices[2] = {ox, oy + h, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, vMax};
    m_quadVertices[3] = {ox + w, oy + h, 0.5f, 1.0f, 0xFFFFFFFFu, uMax, vMax};
    void* out = m_quad->Lock();
    if (!out) return false;
    // The vertices are built in the member array first, so GetQuadVertices can return them without
    // locking the buffer.
    std::copy(std::begin(m_quadVertices), std::end(m_quadVertices), static_cast<SQuadVertex*>(out));
    return m_quad->Unlock();
}

bool CMainView::DrawDirect() {
    IGraphEngine* e = m_factory.Peek();
    if (!e->BuildPlugins()) return false;
    e->ResetState();
    if (!e->BeginScene()) return false;
    // A failed draw still closes the scene, waits and presents, so the frame keeps its pace, but
    // the result is false and the frame is not taken as shown.
    if (!e->DrawPlugins()) {
        e->EndScene();
        WaitAndPresent();
        return false;
    }
    return e->EndScene() && WaitAndPresent();
}

bool CMainView::DrawOffscreen() {
    IGraphEngine* e = m_engine.Get();
    if (!e || m_target.IsNull() || m_viewport.IsNull()) return false;
    if (!e->BuildPlugins()) return false;
    e->ResetState();
    // The back buffer is cleared before the target takes over the drawing, so the bars beside the
    // picture hold nothing from earlier frames.
    if (!e->Clear(0) || !e->BeginScene()) return false;
    if (!m_target->Begin() || !m_viewport->Apply()) return false;
    if (!e->DrawPlugins()) {
        m_target->End();
        e->EndScene();
        WaitAndPresent();
        return false;
    }
    // Undone in the reverse order of the set-up above; the target has to be ended before its
    // texture can be read for the stretch.
    if (!m_viewport->Restore() || !m_target->End()) return false;
    // Filter mode 1 scales through the shader builder; when that cannot, the plain stretch.
    int32_t mode = m_filterModeUsed == 1 ? 1 : 0;
    if (mode == 1 &&
        !e->SetScaleShader(m_viewSizeUsed.width, m_viewSizeUsed.height, m_textureSize.width, m_textureSize.height))
        mode = 0;
    if (mode == 0 && !e->SetConvertedSpriteShader(true, false, false, false, true, 0xFFFFFFFFu)) return false;
    e->SetDepthTest(false);
    e->SetDepthWrite(false);
    e->SetBlendMode(0);
    if (!m_target->SetToSlot(0, mode == 0 ? 1 : 0, 0, true)) return false;
    if (!m_quad->Bind() || !m_quad->DrawStrip()) return false;
    // Only the scaling path set up the shader builder, so only that path resets it.
    if (mode == 1 && !e->ResetShaderBuilder()) return false;
    return e->EndScene() && WaitAndPresent();
}

bool CMainView::WaitAndPresent() {
    // The wait comes before the present, so the picture appears when the frame's time is up.
    quabbit::WaitBeforePresent();
    IGraphEngine* e = m_factory.Peek();
    return e && e->Present();
}

// ---- coordinates ------------------------------------------------------------------------------------

bool CMainView::ShowsLetterbox() const {
    return m_engine.IsValid() && !m_deviceFailed && m_letterboxSize.width > 0 && m_letterboxSize.height > 0;
}

CPoint CMainView::Offset() const {
    // Before a set-up, or after a failed one, the view is taken to be centred at its own size,
    // with no scaling.
    const CSize shown = ShowsLetterbox() ? m_letterboxSize : m_viewSize;
    return {HalfDifference(m_clientSize.width, shown.width), HalfDifference(m_clientSize.height, shown.height)};
}

bool CMainView::ClientToView(const CPoint& client, CPoint& view) const {
    const CPoint o = Offset();
    const CPoint p{client.x - o.x, client.y - o.y};
    if (!ShowsLetterbox()) {
        view = p;
        return p.x >= 0 && p.x < m_viewSize.width && p.y >= 0 && p.y < m_viewSize.height;
    }
    // In a 1600 x 1000 client showing a 1280 x 720 view, client (800, 500) less the offset (0, 50)
    // is (800, 450), which gives view (640, 360). The point is written even when the result is
    // false.
    view = {static_cast<int32_t>(int64_t{p.x} * m_viewSize.width / m_letterboxSize.width),
            static_cast<int32_t>(int64_t{p.y} * m_viewSize.height / m_letterboxSize.height)};
    // Tests the point before scaling, because division rounds towards zero: one pixel left of the
    // picture, -1 would become view column 0 and pass as inside.
    return p.x >= 0 && p.x < m_letterboxSize.width && p.y >= 0 && p.y < m_letterboxSize.height;
}

bool CMainView::ViewToClient(const CPoint& view, CPoint& client) const {
    CPoint p = view;
    // A client pixel that ClientToView maps back to the view point (rounded down, a view pixel
    // at an odd place in a view shown 1.5 times came back one short of where it was sent).
    if (ShowsLetterbox() && m_viewSize.width > 0 && m_viewSize.height > 0)
        p = {ShownPixel(view.x, m_letterboxSize.width, m_viewSize.width),
             ShownPixel(view.y, m_letterboxSize.height, m_viewSize.height)};
    const CPoint o = Offset();
    client = {p.x + o.x, p.y + o.y};
    return client.x >= 0 && client.x < m_clientSize.width && client.y >= 0 && client.y < m_clientSize.height;
}

// Goes in two steps, from the picture to the scaled view and from there to the client area, each
// choosing the pixel that reads back as the original. With an empty size or equal sizes the first
// step is left out.
bool CMainView::PictureToClient(const CPoint& point, const CSize& picture, const CSize& scaled, CPoint& client) const {
    CPoint view = point;
    if (picture.width > 0 && picture.height > 0 && scaled.width > 0 && scaled.height > 0 && scaled != picture)
        view = {ShownPixel(point.x, scaled.width, picture.width), ShownPixel(point.y, scaled.height, picture.height)};
    return ViewToClient(view, client);
}

// ---- capture ----------------------------------------------------------------------------------------

ISurface* CMainView::CaptureFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return nullptr;
    const int32_t W = m_viewSize.width, H = m_viewSize.height;
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    if (factory.IsNull()) return nullptr;
    // The whole frame is drawn first, at the view size and not the client size, and any cutting is
    // done on the copy.
    common::CInterfacePtr<ISurface> frame(factory->CreateColourSurface(W, H, 32));
    if (frame.IsNull() || !quabbit::DrawScreenToSurface(frame.Get())) return nullptr;
    // Summed in 64 bits, since x + width may exceed the 32-bit range.
    const int64_t right = int64_t{x} + width, bottom = int64_t{y} + height;
    const bool whole = x == 0 && y == 0 && width == W && height == H;
    const bool overlaps = x < W && y < H && right > 0 && bottom > 0;
    if (whole || !overlaps) return frame.Detach();
    // A rectangle from x -10 with width 100 has its right edge at 90, so left becomes 0 and the
    // width 90: the part outside is cut off, not filled.
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t w = static_cast<int32_t>(std::min<int64_t>(right, W)) - left;
    const int32_t h = static_cast<int32_t>(std::min<int64_t>(bottom, H)) - top;
    common::CInterfacePtr<ISurface> part(factory->CreateColourSurface(w, h, 32));
    common::CInterfacePtr<IGraph> graph = graph::GetGraph();
    // When the cut cannot be made the whole frame is returned, so a caller has to read the size
    // from the surface and not assume the one it asked for.
    if (part.IsNull() || graph.IsNull()) return frame.Detach();
    graph->CopyRect(part.Get(), 0, 0, frame.Get(), left, top, w, h);
    return part.Detach();
}

}  // namespace mainwindow
