// A screen transition: each frame the sprite engine renders the picture to leave (outgoing) and
// the picture to arrive at (incoming) into two targets, sets the progress (0 to 1) and asks the
// transition to compose the frame from both. The transition keeps no clock of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"

class IViewTransition : public IInterface {
public:
    // Makes the two targets of width x height (the tag only recognises a repeated call).
    virtual bool Prepare(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) = 0;
    // Starts the kind `kind` (1..60).
    virtual bool Begin(int32_t kind) = 0;
    virtual bool End() = 0;
    virtual bool BeginIncoming(IGraphEngine* engine) = 0;
    virtual bool EndIncoming() = 0;
    virtual bool BeginOutgoing(IGraphEngine* engine) = 0;
    virtual bool EndOutgoing() = 0;
    virtual bool Draw(IGraphEngine* engine) = 0;
    virtual bool IsRunning() = 0;
    virtual void SetProgress(float progress) = 0;

protected:
    ~IViewTransition() = default;
};

namespace viewtrans {

// Base of every transition kind: the full-view size and two vertex buffers.
class CDXTransitionType {
public:
    CDXTransitionType() = default;
    CDXTransitionType(const CDXTransitionType&) = delete;
    CDXTransitionType& operator=(const CDXTransitionType&) = delete;
    virtual ~CDXTransitionType() = default;
    virtual bool Init(IGraphEngine* engine, int32_t width, int32_t height) = 0;
    virtual bool Release() = 0;
    virtual bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) = 0;

protected:
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    common::CInterfacePtr<IVertexBuffer> m_first;
    common::CInterfacePtr<IVertexBuffer> m_second;
};

// The sprite engine's one transition object. The frame is built here; the kinds come with their
// own classes, and until then Begin refuses every kind (loudly), so nothing is ever running and
// the sprite renderer draws the frame straight to the current target.
class CDXTransition final : public common::SuicideRefCounter<IViewTransition> {
public:
    CDXTransition() = default;
    ~CDXTransition() override;

    bool Prepare(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) override;
    bool Begin(int32_t kind) override;
    bool End() override;
    bool BeginIncoming(IGraphEngine* engine) override;
    bool EndIncoming() override;
    bool BeginOutgoing(IGraphEngine* engine) override;
    bool EndOutgoing() override;
    bool Draw(IGraphEngine* engine) override;
    bool IsRunning() override { return m_running; }
    void SetProgress(float progress) override { m_progress = progress; }

    bool IsPrepared() const { return m_prepared; }
    float GetProgress() const { return m_progress; }
    IRenderTexture* GetIncoming() const { return m_incoming.Get(); }
    IRenderTexture* GetOutgoing() const { return m_outgoing.Get(); }

private:
    // The kind object of a number, or null (a number outside the table, 53, or a kind not built).
    static std::unique_ptr<CDXTransitionType> MakeKind(int32_t kind);
    bool BeginTarget(IRenderTexture* target, IGraphEngine* engine);

    bool m_prepared = false;
    int32_t m_tag = 0;
    common::CInterfacePtr<IRenderTexture> m_incoming;
    common::CInterfacePtr<IRenderTexture> m_outgoing;
    bool m_running = false;
    std::unique_ptr<CDXTransitionType> m_kind;
    float m_progress = 0.0f;
    int32_t m_width = 0, m_height = 0;
    common::CInterfacePtr<IGraphEngine> m_engine;
};

}  // namespace viewtrans
