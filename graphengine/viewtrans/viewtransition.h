// A screen transition: each frame the sprite engine renders the picture to leave (outgoing) and
// the picture to arrive at (incoming) into two targets, sets the progress (0 to 1) and asks the
// transition to compose the frame from both. The transition keeps no clock of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"
#include "graphengine/viewtrans/transitiontype.h"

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

// The kind classes of the numbers a script asks for, with their parameters.
enum class EKindClass : int32_t {
    kNone,
    kCrossFade,
    kBlindLR,
    kBlindTB,
    kBlindTBLR,
    kCrossFadeLR,
    kCrossFadeTB,
    kStretchLR,
    kRotateZ,
    kZoomStar,
    kZoomInCrossFade,
    kCrossFadeUneuneY,
    kRotate,
    kPolyExplosion,
};

struct SKindInfo {
    EKindClass kind = EKindClass::kNone;
    // The kind's switches, in the order of its constructor: soft wipes forward; push from the
    // right; spin reverse, turn; star grow, six points; rotate horizontal axis, reverse; wavy fade
    // rolling (second unused).
    bool first = false, second = false;
    float amplitude = 0.0f;  // wavy fade: fraction of the width

    bool operator==(const SKindInfo&) const = default;
};

// The table of kind numbers 1 to 60; kNone for 53 and every number outside.
SKindInfo DescribeKind(int32_t number);
// The kind object of a description (null for kNone), not yet initialised.
std::unique_ptr<CDXTransitionType> MakeKind(const SKindInfo& info);

// The sprite engine's one transition object: it owns the two pictures' targets and the running
// kind.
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
    CDXTransitionType* GetKind() const { return m_kind.get(); }

private:
    bool BeginTarget(IRenderTexture* target, IGraphEngine* engine);
    // Ends the target; a picture the running kind blends is made opaque first.
    bool EndTarget(IRenderTexture* target, bool blended);
    // Sets the alpha of the target being drawn to 255 and keeps its colours.
    bool MakeOpaque(IGraphEngine* engine);

    bool m_prepared = false;
    int32_t m_tag = 0;
    common::CInterfacePtr<IRenderTexture> m_incoming;
    common::CInterfacePtr<IRenderTexture> m_outgoing;
    SVertexBufferHolder m_opaque;  // one quad over the whole target
    bool m_running = false;
    std::unique_ptr<CDXTransitionType> m_kind;
    float m_progress = 0.0f;
    int32_t m_width = 0, m_height = 0;
    common::CInterfacePtr<IGraphEngine> m_engine;
};

}  // namespace viewtrans
