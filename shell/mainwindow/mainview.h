// The main view: owns the graphics engine on the window's behalf, renders the game at the view
// size, stretches it letter-boxed into the client area when the two sizes differ, waits out the
// frame budget and presents; maps points between client and view coordinates; captures the
// current frame into surfaces for screenshots. Main thread only.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/shellapi/services.h"
#include "graphengine/device/presenttarget.h"
#include "graphengine/graphengine/graphengine.h"

namespace mainwindow {

class CMainView;

// IDXOption: option 0 is the anti-alias level the graphics engine reads when it makes its swap
// chain and render targets; a change rebuilds the view's device objects.
class CDXOption final : public IDXOption {
public:
    explicit CDXOption(CMainView* view) : m_view(view) {}
    bool Set(int32_t id, int32_t value) override;
    bool Get(int32_t id, int32_t* value) override;

private:
    CMainView* m_view;
    int32_t m_level = 0;
};

// Holds the one graphics engine and makes it on first demand.
class CGraphEngineFactory {
public:
    // A new reference to the engine, made (count 1, kept here) when there is none.
    IGraphEngine* Get(const common::CSize& viewSize, const common::CSize& clientSize,
                      graphdevice::IPresentTarget* window, std::uintptr_t instance, IDXOption* option, bool debug);
    // The engine held, without a reference; null before the first demand.
    IGraphEngine* Peek() const { return m_engine.Get(); }
    // The plug-ins let go of their device objects, then the engine is dropped.
    void Release();

private:
    common::CInterfacePtr<IGraphEngine> m_engine;
};

class CMainView {
public:
    // The quad's vertex: position in back-buffer pixels, z, rhw, colour, texture coordinates.
    struct SQuadVertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(SQuadVertex) == 28);

    CMainView() = default;
    CMainView(const CMainView&) = delete;
    CMainView& operator=(const CMainView&) = delete;
    virtual ~CMainView();

    void SetViewSize(const common::CSize& size);
    void SetClientSize(const common::CSize& size);
    const common::CSize& GetViewSize() const { return m_viewSize; }
    const common::CSize& GetClientSize() const { return m_clientSize; }

    // One frame: lost-device recovery, the set-up for the current sizes and filter mode, the
    // plug-ins' build and draw (directly, or into the off-screen target and stretched), the frame
    // wait and the present. A frame the window shows already (nothing in it changed) is neither
    // drawn nor presented: only the frame wait. False when a lost device could not be restored or
    // the frame could not be drawn or presented; true otherwise: for a frame presented, a still
    // frame, a frame skipped while busy, and when there is nothing to draw yet.
    bool Render(graphdevice::IPresentTarget* window, std::uintptr_t instance, int32_t filterMode, bool debug);
    // A new reference to the graphics engine, made on first demand.
    IGraphEngine* GetEngine(graphdevice::IPresentTarget* window, std::uintptr_t instance, bool debug);
    // Drops the quad, viewport and render target, zeroes the sizes of the set-up and lets go of the
    // engine in use (the factory keeps it).
    void ReleaseRenderObjects();
    // The render objects and the engine itself (the window's shutdown).
    void ReleaseEngine();
    // The engine's plug-ins let go of their device objects and are forgotten (before a restart).
    void ReleasePlugins();
    // The engine's device goes (after the components are gone).
    void ShutDownDevice();

    // The device's state: frames are skipped while busy (the window mode or the device changes).
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) {
        m_busy = busy;
        m_frameShown = false;
    }
    // The window no longer shows the last frame presented (it was painted over or exposed): the
    // next frame is drawn and presented even when nothing in it changed.
    void ForgetShownFrame() { m_frameShown = false; }
    bool HasFailed() const { return m_deviceFailed; }
    // Forwarded to the engine; without one: false, true, true.
    bool HasDevice() const;
    bool ReleaseDeviceObjects();
    bool RestoreDeviceObjects();
    // The anti-alias option's rebuild of the device objects; false when the restore failed.
    bool Rebuild();

    // Client to view: true when the point lies inside the view as shown.
    bool ClientToView(const common::CPoint& client, common::CPoint& view) const;
    // View to client: true when the point lies inside the client area.
    bool ViewToClient(const common::CPoint& view, common::CPoint& client) const;
    // A pixel of the game's picture (`picture` long each way) drawn at `scaled` (the window
    // scale's view size) to the client pixel that reads back as it; as ViewToClient otherwise.
    bool PictureToClient(const common::CPoint& point, const common::CSize& picture, const common::CSize& scaled,
                         common::CPoint& client) const;

    // The current frame rendered at the view size, cut to the rectangle where it overlaps the view
    // (the whole frame when it does not); a new surface (count 1, the caller's), or null.
    ISurface* CaptureFrame(int32_t x, int32_t y, int32_t width, int32_t height);

    IDXOption* GetDXOption() { return &m_dxOption; }

    // For tests: the set-up in use.
    bool IsOffscreen() const { return m_offscreen; }
    bool HasRenderTarget() const { return m_target.IsValid(); }
    const common::CSize& GetTextureSize() const { return m_textureSize; }
    const common::CSize& GetLetterboxSize() const { return m_letterboxSize; }
    int32_t GetFilterModeUsed() const { return m_filterModeUsed; }
    // The quad's four vertices as last written (top-left, top-right, bottom-left, bottom-right).
    const SQuadVertex* GetQuadVertices() const { return m_quadVertices; }

private:
    bool CheckSetUp(int32_t filterMode, graphdevice::IPresentTarget* window, std::uintptr_t instance, bool debug);
    bool SetUp(bool wantOffscreen, IGraphEngine* engine, int32_t filterMode);
    bool FillQuad();
    bool DrawDirect();
    bool DrawOffscreen();
    bool WaitAndPresent();
    common::CPoint Offset() const;
    bool ShowsLetterbox() const;

    CGraphEngineFactory m_factory;
    common::CInterfacePtr<IGraphEngine> m_engine;
    common::CInterfacePtr<IRenderTexture> m_target;
    common::CInterfacePtr<IViewport> m_viewport;
    common::CInterfacePtr<IVertexBuffer> m_quad;
    SQuadVertex m_quadVertices[4] = {};
    common::CSize m_viewSizeUsed{0, 0};
    common::CSize m_textureSize{0, 0};
    common::CSize m_clientSizeUsed{0, 0};
    common::CSize m_letterboxSize{0, 0};
    bool m_offscreen = false;
    int32_t m_filterModeUsed = 0;
    CDXOption m_dxOption{this};
    bool m_deviceFailed = false;
    bool m_busy = false;
    bool m_frameShown = false;  // the window shows the last frame presented, under this set-up
    common::CSize m_viewSize{1280, 720};
    common::CSize m_clientSize{1280, 720};
};

}  // namespace mainwindow
