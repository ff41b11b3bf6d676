/*
 * Builds sprite records into textures and vertices, draws them in batches, and remembers what the
 * screen shows so that an unchanged frame need not be drawn again. For each frame the renderer
 * expects Prepare first, then either TakeUnchangedFrame or Draw, and MarkShown after a draw.
 * Prepare compares the frame list with the shown frame and, if they differ, records the new one as
 * built; MarkShown later promotes that record. While a transition runs, the snapshot list is built
 * and drawn as well, and no frame is remembered.
 */
#include "graphengine/quabbit/renderer.h"

#include <cstring>
#include <utility>

namespace quabbit {

namespace {

constexpr uint32_t kRendererSpriteKinds[] = {1, 6, 7};

// Makes `copy` what CSprite(from) makes, over a copy of an earlier frame: a reference it already
// holds to the same object is kept, so the surfaces (out of the caches by then) are not counted
// down and up again for every record and frame.
void CopyOver(CSprite& copy, const CSprite& from) {
    // A field added to CSprite must be copied, or left as its copy constructor leaves it, here too.
    static_assert(sizeof(void*) != 8 || sizeof(CSprite) == 432);
    copy.m_z = from.m_z;
    copy.m_alpha = from.m_alpha;
    copy.m_blendMode = from.m_blendMode;
    // The mask record is shared with the original, not copied.
    copy.m_mask = from.m_mask;
    copy.m_visible = from.m_visible;
    copy.m_clipOn = from.m_clipOn;
    copy.m_clip = from.m_clip;
    std::memcpy(copy.m_corners, from.m_corners, sizeof(copy.m_corners));
    std::memcpy(copy.m_viewCorners, from.m_viewCorners, sizeof(copy.m_viewCorners));
    for (SCorner& c : copy.m_hitQuad) c = {0, 0, 0, 0};
    copy.m_projectionSize = from.m_projectionSize;
    std::memcpy(copy.m_textureCoordinates, from.m_textureCoordinates, sizeof(copy.m_textureCoordinates));
    std::memcpy(copy.m_multiply, from.m_multiply, sizeof(copy.m_multiply));
    std::memcpy(copy.m_add, from.m_add, sizeof(copy.m_add));
    copy.m_subtract = from.m_subtract;
    copy.m_uScale = from.m_uScale;
    copy.m_vScale = from.m_vScale;
    copy.m_linearFilter = from.m_linearFilter;
    copy.m_addressMode = from.m_addressMode;
    copy.m_shaderOption = from.m_shaderOption;
    copy.m_mipmap = from.m_mipmap;
    // The holders lock even to find that nothing changes: a still frame copies the same pointers.
    if (copy.m_surface.Get() != from.m_surface.Get()) copy.m_surface = from.m_surface;
    if (copy.m_drawPlugin.Get() != from.m_drawPlugin.Get()) copy.m_drawPlugin = from.m_drawPlugin;
    // A copy starts without a texture and gets one when PrepareTextures runs over its list.
    copy.m_texture.reset();
    if (copy.m_textureSource.Get()) copy.m_textureSource.Reset();
    copy.m_firstVertex = 0;
    copy.m_textureSuspended = 0;
}

}  // namespace

void CSpriteList::CopyFrom(const CSpriteList& other) {
    // The copies of the last call are made over again in their places where this list alone holds
    // them: no allocation per record and frame.
    size_t n = 0;
    for (const auto& r : other.m_records) {
        if (!r) continue;
        // A count of 1 means nobody else holds the old copy, so it may be overwritten. Otherwise a
        // new object is made and the other holder keeps its values.
        if (n < m_records.size() && m_records[n].use_count() == 1) {
            CopyOver(*m_records[n], *r);
        } else if (n < m_records.size()) {
            m_records[n] = std::make_shared<CSprite>(*r);
        } else {
            m_records.push_back(std::make_shared<CSprite>(*r));
        }
        // Counts copies, not source positions, so null records leave no gap: A, null, B becomes
        // two copies.
        ++n;
    }
    // Drops copies left over from a longer list in an earlier call.
    m_records.resize(n);
}

void CSpriteList::ReleaseDrawPlugins() {
    for (const auto& r : m_records)
        if (r) r->m_drawPlugin.Reset();
}

// m_current is a plain pointer into the ring, so it must not outlive the buffers. Until the next
// FillBuffer, Draw succeeds without drawing and KeepBuffer returns false.
void CSpriteList::ReleaseBuffers() {
    m_current = nullptr;
    m_ring.clear();
    m_next = 0;
}

// Textures come first because WriteVertices divides by their sizes and skips records that have
// none.
bool CSpriteList::Prepare(const common::CRect& view, IGraphEngine* engine) {
    return PrepareTextures(view, engine) && FillBuffer(engine);
}

bool CSpriteList::PrepareTextures(const common::CRect& view, IGraphEngine* engine) {
    // Kept for later steps: WriteVertices maps corners with it, and DrawBatch passes it to the
    // draw state.
    m_view = view;
    // Records are used without a null check from here on, so a null must not be added to the list.
    for (const auto& r : m_records) {
        if (!r->UpdateTexture(engine)) return false;
        if (r->m_mask && !r->m_mask->UpdateTexture(engine)) return false;
    }
    return true;
}

// Repeats the numbering of WriteVertices without writing: of three records where the second has no
// texture, the places are 0, 0 and 6. A change to the skip rule or to the 6 vertices there must be
// made here too.
bool CSpriteList::KeepBuffer() {
    if (!m_current || m_current->GetVertexCount() < 6 * static_cast<int64_t>(m_records.size()) ||
        (!m_records.empty() && !m_current->IsFilled()))
        return false;
    // The places WriteVertices gives.
    int32_t n = 0;
    for (const auto& r : m_records) {
        r->m_firstVertex = 0;
        if (!r->m_texture || !r->m_texture->texture.IsValid()) continue;
        r->m_firstVertex = n;
        n += 6;
    }
    return true;
}

bool CSpriteList::FillBuffer(IGraphEngine* engine) {
    // The ring is made on first use and again after ReleaseBuffers.
    if (m_ring.empty()) {
        for (size_t i = 0; i < kRing; ++i) {
            common::CInterfacePtr<IVertexBuffer> b(engine->CreateVertexBuffer());
            if (!b.IsValid()) return false;
            m_ring.push_back(b);
        }
    }
    // Each frame writes the buffer written five frames earlier.
    if (m_next >= m_ring.size()) m_next = 0;
    m_current = m_ring[m_next++].Get();
    if (m_records.empty()) return true;
    const int64_t needed = 6 * static_cast<int64_t>(m_records.size());
    // 28 is the size of a vertex, so the buffer's byte size stays within int32_t. The limit is
    // 76695844 vertices, or 12782640 records.
    if (needed > INT32_MAX / 28) return false;
    // A buffer that is already large enough is reused; a shorter list does not shrink it.
    if (m_current->GetVertexCount() < needed &&
        !m_current->Create(static_cast<int32_t>(needed), kRendererSpriteKinds, 3, true))
        return false;
    auto* out = static_cast<SSpriteVertex*>(m_current->Lock());
    if (!out) return false;
    // Counts vertices written. It can end below needed, because records without a texture write
    // none.
    int32_t n = 0;
    for (const auto& r : m_records) WriteVertices(*r, out, &n);
    return m_current->Unlock();
}

void CSpriteList::WriteVertices(CSprite& r, SSpriteVertex* out, int32_t* n) const {
    r.m_firstVertex = 0;
    if (!r.m_texture || !r.m_texture->texture.IsValid()) return;
    ITexture* t = r.m_texture->texture.Get();
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    const float W = static_cast<float>(r.m_projectionSize.width), H = static_cast<float>(r.m_projectionSize.height);
    const float rx = static_cast<float>(m_view.position.x), ry = static_cast<float>(m_view.position.y);
    const float rw = static_cast<float>(m_view.size.width), rh = static_cast<float>(m_view.size.height);
    SSpriteVertex corner[4];
    for (int i = 0; i < 4; ++i) {
        const SCorner& c = r.m_corners[i];
        // Coordinates are stored in texels and become fractions of the texture: 64 in a texture
        // 256 wide gives 0.25.
        float u = r.m_textureCoordinates[i * 2] / tw, v = r.m_textureCoordinates[i * 2 + 1] / th;
        if (r.m_addressMode == 1) {
            u *= r.m_uScale;
            v *= r.m_vScale;
        }
        // Maps a corner from the sprite's projection to the view, where the view position is the
        // point the projection's centre falls on. With rx = 400, rw = 800, W = 800, x = 0.5 and w
        // = 1, the result is (2 / 800) * (400 + 200) - 1 = 0.5. All terms carry w, so the later
        // division by w leaves the offsets right. Y is negated because view rows count downwards
        // and clip space upwards.
        corner[i] = {(2.0f / rw) * (rx * c.w + c.x * W / 2.0f) - c.w,
                     (-2.0f / rh) * (ry * c.w - c.y * H / 2.0f) + c.w,
                     c.z,
                     u,
                     v,
                     c.w,
                     0.0f};
    }
    // Two triangles, 0-1-2 and 2-1-3, share the edge between corners 1 and 2, so corner 3 lies
    // opposite corner 0.
    SSpriteVertex* v = out + *n;
    v[0] = corner[0];
    v[1] = corner[1];
    v[2] = corner[2];
    v[3] = corner[2];
    v[4] = corner[1];
    v[5] = corner[3];
    r.m_firstVertex = *n;
    *n += 6;
}

void CSpriteList::DrawBatch(IGraphEngine* engine, CSprite& first, int32_t firstVertex, int32_t count) {
    // A batch whose state cannot be set is skipped; the rest of the list is drawn.
    if (!first.SetDrawState(engine, m_view)) return;
    // Each sprite is two triangles: a batch of 3 covers 18 vertices and draws 6.
    m_current->DrawTriangles(firstVertex, 2 * count);
}

// Keeps list order and merges only neighbours with the same state: states A, A, B, A take three
// draws, since moving the last A forward would change what overlaps what.
bool CSpriteList::Draw(IGraphEngine* engine) {
    m_drawPluginFailed = false;
    // With nothing filled the call succeeds at once, and draw plug-ins do not run either.
    if (!m_current || !m_current->IsFilled()) return true;
    if (!m_current->Bind()) return false;
    CSprite* batch = nullptr;
    int32_t batchFirst = 0, batchCount = 0;
    for (const auto& r : m_records) {
        if (r->m_drawPlugin.IsValid()) {
            // The sprites collected so far lie below the plug-in's picture, so they are drawn
            // before it.
            if (batch) DrawBatch(engine, *batch, batchFirst, batchCount);
            batch = nullptr;
            if (!r->m_drawPlugin->Draw()) {
                m_drawPluginFailed = true;
                return false;
            }
            // The plug-in may have bound buffers of its own, so the list's buffer is bound again
            // for the sprites that follow.
            if (!m_current->Bind()) return false;
        } else if (!batch) {
            batch = r.get();
            batchFirst = r->m_firstVertex;
            batchCount = 1;
        } else if (r->IsSameDrawState(*batch)) {
            // Neighbours were written one after the other, so a longer count from the same first
            // vertex covers this record too.
            ++batchCount;
        } else {
            DrawBatch(engine, *batch, batchFirst, batchCount);
            batch = r.get();
            batchFirst = r->m_firstVertex;
            batchCount = 1;
        }
    }
    // The last batch has no following record to trigger its draw.
    if (batch) DrawBatch(engine, *batch, batchFirst, batchCount);
    engine->ResetState();
    return true;
}

void CShownFrame::ReadValues(const CSprite& r, SValues& v) {
    // A field added to CSprite that changes what a record draws must be compared here too.
    static_assert(sizeof(void*) != 8 || sizeof(CSprite) == 432);
    v.alpha = r.m_alpha;
    v.blendMode = r.m_blendMode;
    v.clip[0] = r.m_clip.position.x;
    v.clip[1] = r.m_clip.position.y;
    v.clip[2] = r.m_clip.size.width;
    v.clip[3] = r.m_clip.size.height;
    v.projection[0] = r.m_projectionSize.width;
    v.projection[1] = r.m_projectionSize.height;
    std::memcpy(v.multiply, r.m_multiply, sizeof(v.multiply));
    std::memcpy(v.add, r.m_add, sizeof(v.add));
    std::memcpy(v.corners, r.m_corners, sizeof(v.corners));
    std::memcpy(v.textureCoordinates, r.m_textureCoordinates, sizeof(v.textureCoordinates));
    v.uScale = r.m_uScale;
    v.vScale = r.m_vScale;
    v.clipOn = r.m_clipOn;
    v.subtract = r.m_subtract;
    v.linearFilter = r.m_linearFilter;
    v.addressMode = r.m_addressMode;
    v.shaderOption = r.m_shaderOption;
    v.mipmap = r.m_mipmap;
    v.textureMipmap = r.m_texture && r.m_texture->mipmap ? 1 : 0;
    const CSprite* m = r.m_mask.get();
    // Without a mask the mask fields are set to fixed values, not left alone: Matches reuses one
    // SValues for all records, and old bytes would spoil the comparison.
    v.mask = m ? 1 : 0;
    v.maskCorner = m ? m->m_viewCorners[0] : SCorner{0.0f, 0.0f, 0.0f, 0.0f};
    v.maskUScale = m ? m->m_uScale : 0.0f;
    v.maskVScale = m ? m->m_vScale : 0.0f;
}

bool CShownFrame::Take(const CSpriteList& list) {
    const auto& records = list.GetRecords();
    // Stays false until everything is taken, so Matches cannot succeed on a half-filled frame.
    m_valid = false;
    for (const auto& r : records)
        if (r->m_drawPlugin.IsValid()) {
            Clear();
            return false;
        }
    // Existing entries are reused, and each pointer and value in them is replaced below.
    m_records.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const CSprite& r = *records[i];
        SRecord& s = m_records[i];
        s.texture.SetInterface(TextureOf(r));
        s.surface.SetInterface(r.m_surface.Get());
        s.maskTexture.SetInterface(r.m_mask ? TextureOf(*r.m_mask) : nullptr);
        s.maskSurface.SetInterface(r.m_mask ? r.m_mask->m_surface.Get() : nullptr);
        ReadValues(r, s.values);
    }
    const common::CRect& view = list.GetView();
    m_view[0] = view.position.x;
    m_view[1] = view.position.y;
    m_view[2] = view.size.width;
    m_view[3] = view.size.height;
    m_valid = true;
    return true;
}

// Cheap tests come first: record count, view, then objects by address, and last the plain values.
// A record with a draw plug-in makes the whole frame differ.
bool CShownFrame::Matches(const CSpriteList& list) const {
    const auto& records = list.GetRecords();
    if (!m_valid || records.size() != m_records.size()) return false;
    const common::CRect& view = list.GetView();
    if (view.position.x != m_view[0] || view.position.y != m_view[1] || view.size.width != m_view[2] ||
        view.size.height != m_view[3])
        return false;
    SValues v;
    for (size_t i = 0; i < records.size(); ++i) {
        const CSprite& r = *records[i];
        const SRecord& s = m_records[i];
        if (r.m_drawPlugin.IsValid() || TextureOf(r) != s.texture.Get() || r.m_surface.Get() != s.surface.Get())
            return false;
        const CSprite* m = r.m_mask.get();
        // A missing mask and a mask without texture or surface both read as null here; the mask
        // field in SValues tells them apart.
        if ((m ? TextureOf(*m) : nullptr) != s.maskTexture.Get() ||
            (m ? m->m_surface.Get() : nullptr) != s.maskSurface.Get())
            return false;
        ReadValues(r, v);
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different,
        // which costs a redraw but does not hide a change.
        if (std::memcmp(&v, &s.values, sizeof(v)) != 0) return false;
    }
    return true;
}

void CShownFrame::Clear() {
    m_valid = false;
    m_records.clear();
}

bool CSpriteRenderer::Init() {
    Reset();
    m_transition.Attach(new viewtrans::CDXTransition());
    return m_transition.IsValid();
}

void CSpriteRenderer::Reset() {
    m_frame.ReleaseBuffers();
    m_snapshot.ReleaseBuffers();
    m_transition.Reset();
    m_prepared = false;
    // The remembered frames hold textures and surfaces as well and would keep them alive past the
    // reset.
    ForgetShown();
    m_frame.Clear();
    m_snapshot.Clear();
}

bool CSpriteRenderer::Prepare(const common::CRect& view, IGraphEngine* engine) {
    // A build that fails part way leaves this false, so Draw does not use it.
    m_prepared = false;
    // Without a transition object this succeeds but prepares nothing, and Draw then does nothing
    // as well.
    if (!m_transition.IsValid()) return true;
    if (!engine || !m_frame.PrepareTextures(view, engine)) return false;
    const bool running = m_transition->IsRunning();
    // During a transition the screen does not show the frame list alone, so it cannot count as
    // shown.
    m_preparedAsShown = !running && m_shown.Matches(m_frame);
    // A screen left behind lets its textures go now, so that the draw's purge can take them.
    if (!m_preparedAsShown) m_shown.Clear();
    // The frame on screen keeps the buffer it was drawn from (a lost device empties it): a frame
    // built as it is has the same vertices there.
    if (!(m_preparedAsShown && m_frame.KeepBuffer()) && !m_frame.FillBuffer(engine)) {
        ForgetShown();
        return false;
    }
    // Without a running transition the snapshot list is the caller's to replace or empty.
    if (running && !m_snapshot.Prepare(view, engine)) return false;
    m_prepared = true;
    // m_built is filled only for a new frame outside a transition; a matching frame is in m_shown
    // already. If Take refuses because of a draw plug-in, m_built stays invalid and MarkShown
    // remembers nothing.
    if (m_preparedAsShown || running) m_built.Clear();
    if (!m_preparedAsShown && !running) m_built.Take(m_frame);
    return true;
}

bool CSpriteRenderer::Draw(IGraphEngine* engine) {
    m_drawPluginFailed = false;
    m_drewFrameList = false;
    if (!m_transition.IsValid() || !m_prepared) return true;
    if (!engine) return false;
    auto drawList = [&](CSpriteList& list) {
        if (list.Draw(engine)) return true;
        // Read from the list that failed, since either one may hold the plug-in.
        m_drawPluginFailed = list.DrawPluginFailed();
        return false;
    };
    viewtrans::CDXTransition* t = m_transition.Get();
    if (t->IsRunning()) {
        // The snapshot goes between the outgoing calls and the frame list between the incoming
        // ones; the transition draws only after both.
        if (!t->BeginOutgoing(engine) || !drawList(m_snapshot) || !t->EndOutgoing()) return false;
        if (!t->BeginIncoming(engine) || !drawList(m_frame) || !t->EndIncoming()) return false;
        if (!t->Draw(engine)) return false;
    } else {
        engine->ClearWithDepth(0, 1.0f);
        if (!drawList(m_frame)) return false;
        // Set on this path alone, so MarkShown forgets the shown frame after a transition.
        m_drewFrameList = true;
    }
    // One Prepare serves one successful Draw. A failed draw returns earlier and leaves the flag
    // set.
    m_prepared = false;
    return true;
}

// Compares again although Prepare already did, because records can change in between. On success
// m_prepared is cleared, so a following Draw has nothing to do.
bool CSpriteRenderer::TakeUnchangedFrame(uint32_t textureGeneration) {
    if (!m_prepared || !m_preparedAsShown || !m_transition.IsValid() || m_transition->IsRunning() ||
        textureGeneration != m_shownGeneration || !m_shown.Matches(m_frame))
        return false;
    m_prepared = false;
    return true;
}

void CSpriteRenderer::MarkShown(uint32_t textureGeneration) {
    if (!m_drewFrameList) {
        ForgetShown();
        return;
    }
    if (!m_preparedAsShown) {
        // The vertices date from the build. If a record changed before the draw, the screen shows
        // neither state for certain, so the frame is not kept. The swap hands over the record
        // without copying it.
        if (m_built.IsValid() && m_built.Matches(m_frame))
            std::swap(m_shown, m_built);
        else
            m_shown.Clear();
        m_built.Clear();
    } else if (!m_shown.Matches(m_frame)) {
        m_shown.Clear();
    }
    // TakeUnchangedFrame accepts the frame only while the caller passes this same value.
    m_shownGeneration = textureGeneration;
    m_drewFrameList = false;
    m_preparedAsShown = false;
}

void CSpriteRenderer::ForgetShown() {
    m_shown.Clear();
    m_built.Clear();
    m_drewFrameList = false;
    m_preparedAsShown = false;
}

}  // namespace quabbit
