/*
 * Runs one picture-to-picture transition at a time over a pair of render targets. Prepare creates
 * the targets for a size, Begin turns a kind number into a ready kind object by way of
 * DescribeKind and MakeKind, and the two pictures are then drawn between the matching Begin and
 * End calls for each target. Draw clears the view and lets the kind compose both targets at the
 * stored progress. End releases the kind but keeps the targets for the next Begin. Begin fails
 * before Prepare or while a kind runs; the target calls and Draw fail unless one is running.
 */
#include <string>

#include "graphengine/viewtrans/flatkinds.h"
#include "graphengine/viewtrans/threedkinds.h"
#include "graphengine/viewtrans/viewtransition.h"

namespace viewtrans {

CDXTransition::~CDXTransition() {
    // The kind is released first, while the engine and both targets are still held.
    End();
    m_opaque.Release();
    m_engine.Reset();
    m_incoming.Reset();
    m_outgoing.Reset();
}

bool CDXTransition::Prepare(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) {
    if (m_prepared && width == m_width && height == m_height && tag == m_tag) return true;
    // A running kind was initialised for the old size, so it cannot outlive a change of size or
    // tag.
    End();
    // Cleared before the work and set again only at the end: after a failure part way, Begin
    // refuses and the next Prepare starts over even with the same arguments.
    m_prepared = false;
    m_tag = 0;
    if (!m_engine.IsValid()) m_engine.SetInterface(engine);
    IGraphEngine* e = m_engine.Get();
    if (!e) return false;
    m_incoming.Attach(e->CreateRenderTarget());
    if (!m_incoming.IsValid() || !m_incoming->Create(width, height, 1, 1, e->GetAntiAliasLevel(), 1)) return false;
    m_outgoing.Attach(e->CreateRenderTarget());
    if (!m_outgoing.IsValid() || !m_outgoing->Create(width, height, 1, 1, e->GetAntiAliasLevel(), 1)) return false;
    m_width = width;
    m_height = height;
    m_tag = tag;
    m_prepared = true;
    return true;
}

// Gives a transition number its class and constructor arguments. The flags have no fixed meaning,
// as MakeKind passes them on by position: for kZoomStar they are grow and six points, for kRotateZ
// reverse and turn. Number 16 is thus a growing six-point star, and 39 a rolling wave whose
// amplitude is half the view's width.
SKindInfo DescribeKind(int32_t number) {
    SKindInfo r;
    auto set = [&r](EKindClass kind, bool first = false, bool second = false, float amplitude = 0.0f) {
        r = {kind, first, second, amplitude};
    };
    switch (number) {
    case 7: set(EKindClass::kBlindTB); break;
    case 8: set(EKindClass::kBlindLR); break;
    case 9: set(EKindClass::kBlindTBLR); break;
    case 12: set(EKindClass::kCrossFadeTB, true); break;
    case 13: set(EKindClass::kCrossFadeTB, false); break;
    case 14: set(EKindClass::kZoomStar, true, false); break;
    case 15: set(EKindClass::kZoomStar, false, false); break;
    case 16: set(EKindClass::kZoomStar, true, true); break;
    case 17: set(EKindClass::kZoomStar, false, true); break;
    case 20: set(EKindClass::kRotateZ, true, true); break;
    case 21: set(EKindClass::kRotateZ, false, true); break;
    case 22: set(EKindClass::kRotateZ, true, false); break;
    case 23: set(EKindClass::kRotateZ, false, false); break;
    case 25: set(EKindClass::kRotate, false, false); break;
    case 26: set(EKindClass::kRotate, false, true); break;
    case 28: set(EKindClass::kRotate, true, true); break;
    case 29: set(EKindClass::kRotate, true, false); break;
    case 34: set(EKindClass::kPolyExplosion); break;
    case 39: set(EKindClass::kCrossFadeUneuneY, true, false, 0.5f); break;
    case 43: set(EKindClass::kStretchLR, false); break;
    case 44: set(EKindClass::kStretchLR, true); break;
    case 45: set(EKindClass::kCrossFadeLR, true); break;
    case 46: set(EKindClass::kCrossFadeLR, false); break;
    case 48: set(EKindClass::kZoomInCrossFade); break;
    // Leaves r as constructed; without this case 53 would pass the range test below and become a
    // cross-fade.
    case 53: break;
    case 54: set(EKindClass::kCrossFadeUneuneY, true, false, 0.25f); break;
    case 55: set(EKindClass::kCrossFadeUneuneY, true, false, 0.125f); break;
    case 56: set(EKindClass::kCrossFadeUneuneY, true, false, 0.0625f); break;
    case 57: set(EKindClass::kCrossFadeUneuneY, false, false, 0.5f); break;
    case 58: set(EKindClass::kCrossFadeUneuneY, false, false, 0.25f); break;
    case 59: set(EKindClass::kCrossFadeUneuneY, false, false, 0.125f); break;
    case 60: set(EKindClass::kCrossFadeUneuneY, false, false, 0.0625f); break;
    default:
        // Every other number of the range is the plain cross-fade.
        if (number >= 1 && number <= 60) set(EKindClass::kCrossFade);
        break;
    }
    return r;
}

// Only constructs the kind; Begin still has to call Init. A null result makes Begin fail.
std::unique_ptr<CDXTransitionType> MakeKind(const SKindInfo& i) {
    switch (i.kind) {
    case EKindClass::kNone: return nullptr;
    case EKindClass::kCrossFade: return std::make_unique<CDXTransitionCrossFade>();
    case EKindClass::kBlindLR: return std::make_unique<CDXTransitionBlindLR>();
    case EKindClass::kBlindTB: return std::make_unique<CDXTransitionBlindTB>();
    case EKindClass::kBlindTBLR: return std::make_unique<CDXTransitionBlindTBLR>();
    case EKindClass::kCrossFadeLR: return std::make_unique<CDXTransitionCrossFadeLR>(i.first);
    case EKindClass::kCrossFadeTB: return std::make_unique<CDXTransitionCrossFadeTB>(i.first);
    case EKindClass::kStretchLR: return std::make_unique<CDXTransitionStretchLR>(i.first);
    case EKindClass::kRotateZ: return std::make_unique<CDXTransitionRotateZ>(i.first, i.second);
    case EKindClass::kZoomStar: return std::make_unique<CDXTransitionZoomStar>(i.first, i.second);
    case EKindClass::kZoomInCrossFade: return std::make_unique<CDXTransitionZoomInCrossFade>();
    case EKindClass::kCrossFadeUneuneY: return std::make_unique<CDXTransitionCrossFadeUneuneY>(i.amplitude, i.first);
    case EKindClass::kRotate: return std::make_unique<CDXTransitionRotate>(i.first, i.second);
    case EKindClass::kPolyExplosion: return std::make_unique<CDXTransitionPolyExplosion>();
    }
    return nullptr;
}

bool CDXTransition::Begin(int32_t kind) {
    if (m_running || m_kind) return false;
    // Without targets of the stored size there is nothing to compose from.
    if (!m_prepared) return false;
    const SKindInfo info = DescribeKind(kind);
    if (info.kind == EKindClass::kNone) return false;
    std::unique_ptr<CDXTransitionType> made = MakeKind(info);
    // Init runs on the local pointer, so a kind that fails is destroyed here and m_kind and
    // m_running stay as they were.
    if (!made || !made->Init(m_engine.Get(), m_width, m_height)) return false;
    m_kind = std::move(made);
    m_running = true;
    return true;
}

bool CDXTransition::End() {
    if (!m_running) return false;
    // The state is cleared even when Release fails, so a new Begin is possible; the caller only
    // learns of the failure.
    const bool released = m_kind ? m_kind->Release() : true;
    m_kind.reset();
    m_running = false;
    return released;
}

bool CDXTransition::BeginTarget(IRenderTexture* target, IGraphEngine* engine) {
    if (!m_running || !target || !engine || !target->Begin()) return false;
    // Alpha starts at 0, so parts that no sprite covers stay transparent unless MakeOpaque fills
    // them in.
    return engine->ClearWithDepth(0, 1.0f);
}

bool CDXTransition::BeginIncoming(IGraphEngine* engine) { return BeginTarget(m_incoming.Get(), engine); }
bool CDXTransition::BeginOutgoing(IGraphEngine* engine) { return BeginTarget(m_outgoing.Get(), engine); }

// The sprites write their own alpha into a picture, so a translucent top sprite leaves it below
// 255 there. The screen shows a picture opaque; a blended kind would let the other picture show
// through where it is not, and its last frame would differ from the plain frame after it.
bool CDXTransition::MakeOpaque(IGraphEngine* engine) {
    if (!engine) return false;
    if (!m_opaque.buffer.IsValid() && !m_opaque.Create(engine, 4, false)) return false;
    // The buffer is created once but rewritten on each call, because Prepare may have changed the
    // size in between.
    if (!CDXTransitionType::WriteQuad(m_opaque, 0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height)))
        return false;
    // Depth left by the sprites must not reject part of the quad.
    if (!engine->SetDepthTest(false) || !engine->SetDepthWrite(false)) return false;
    // Opaque white without a texture, multiplied into the target (mode 5): the colours stay, and
    // the alpha written is the source's.
    if (!engine->SetConvertedSpriteShader(false, false, false, false, false, 0xFFFFFFFFu)) return false;
    if (!engine->SetBlendMode(5) || !m_opaque.buffer->Bind()) return false;
    return m_opaque.buffer->DrawStrip();
}

bool CDXTransition::EndTarget(IRenderTexture* target, bool blended) {
    if (!m_running || !target) return false;
    // Has to come before the target's End, while drawing still goes into that target.
    const bool opaque = !blended || MakeOpaque(m_engine.Get());
    // End stands first in the condition so that the target is closed even when the opaque pass
    // failed.
    return target->End() && opaque;
}

// The kind decides whether the extra pass is needed: a cross-fade blends only the incoming
// picture, the wavy fade both, the blinds neither.
bool CDXTransition::EndIncoming() { return EndTarget(m_incoming.Get(), m_kind && m_kind->BlendsIncoming()); }
bool CDXTransition::EndOutgoing() { return EndTarget(m_outgoing.Get(), m_kind && m_kind->BlendsOutgoing()); }

bool CDXTransition::Draw(IGraphEngine* engine) {
    if (!m_running || !m_kind || !engine) return false;
    if (!engine->ClearWithDepth(0xFF000000u, 1.0f)) return false;
    return m_kind->Draw(engine, m_incoming.Get(), m_outgoing.Get(), m_progress);
}

}  // namespace viewtrans
