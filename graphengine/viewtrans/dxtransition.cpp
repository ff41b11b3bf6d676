#include "foundation/common/trace.h"
#include "graphengine/viewtrans/viewtransition.h"

namespace viewtrans {

CDXTransition::~CDXTransition() {
    End();
    m_engine.Reset();
    m_incoming.Reset();
    m_outgoing.Reset();
}

bool CDXTransition::Prepare(IGraphEngine* engine, int32_t width, int32_t height, int32_t tag) {
    if (m_prepared && width == m_width && height == m_height && tag == m_tag) return true;
    End();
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

std::unique_ptr<CDXTransitionType> CDXTransition::MakeKind(int32_t kind) {
    if (kind < 1 || kind > 60 || kind == 53) return nullptr;
    common::TraceOutputLine("viewtrans: screen transition kind " + std::to_string(kind) + " is not available yet");
    return nullptr;
}

bool CDXTransition::Begin(int32_t kind) {
    if (m_running || m_kind) return false;
    std::unique_ptr<CDXTransitionType> made = MakeKind(kind);
    if (!made) return false;
    if (!made->Init(m_engine.Get(), m_width, m_height)) return false;
    m_kind = std::move(made);
    m_running = true;
    return true;
}

bool CDXTransition::End() {
    if (!m_running) return false;
    const bool released = m_kind ? m_kind->Release() : true;
    m_kind.reset();
    m_running = false;
    return released;
}

bool CDXTransition::BeginTarget(IRenderTexture* target, IGraphEngine* engine) {
    if (!m_running || !target || !engine || !target->Begin()) return false;
    return engine->ClearWithDepth(0, 1.0f);
}

bool CDXTransition::BeginIncoming(IGraphEngine* engine) { return BeginTarget(m_incoming.Get(), engine); }
bool CDXTransition::BeginOutgoing(IGraphEngine* engine) { return BeginTarget(m_outgoing.Get(), engine); }

bool CDXTransition::EndIncoming() { return m_running && m_incoming.IsValid() && m_incoming->End(); }
bool CDXTransition::EndOutgoing() { return m_running && m_outgoing.IsValid() && m_outgoing->End(); }

bool CDXTransition::Draw(IGraphEngine* engine) {
    if (!m_running || !m_kind || !engine) return false;
    if (!engine->ClearWithDepth(0xFF000000u, 1.0f)) return false;
    return m_kind->Draw(engine, m_incoming.Get(), m_outgoing.Get(), m_progress);
}

}  // namespace viewtrans
