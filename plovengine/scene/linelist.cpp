/*
 * Turns coloured segments into vertices and draws them as line lists. SetLines is the way in for
 * data: it sizes the buffer through CreateBuffer, then writes two vertices per segment;
 * SetPointLines first builds its segments from a posed model and then hands them to SetLines.
 * Replacing or dropping the buffer takes m_lock exclusively, while filling and drawing share it.
 * The bone marker set gives each bone its own view of the same shape, and draws nothing until
 * Place has supplied matrices after Create.
 */
#include "plovengine/scene/linelist.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/math3d/vectors.h"
#include "graphengine/graphengine/drawparamblocks.h"
#include "plovengine/model/polydata.h"

namespace plovengine {

namespace {

constexpr uint32_t kElements[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Stride of one vertex holding the ten kinds above; WriteLineVertex steps by it, so the two
// constants have to change together.
constexpr size_t kVertexSize = 88;

using math3d::Scaled;
using math3d::TransformNormal;

}  // namespace

// The largest product, 255 × 255 / 255, is 255 again, so no channel spills into the next. 128 with
// 255 stays 128; 128 with 128 gives 16384 / 255 = 64.
uint32_t ModulateColour(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xffu, cb = (b >> shift) & 0xffu;
        out |= (ca * cb / 255u) << shift;
    }
    return out;
}

uint8_t* WriteLineVertex(uint8_t* out, const math3d::S3D& position, uint32_t colour) {
    // Clears the whole vertex first, because only the position, at byte 0, and the two colours, at
    // bytes 36 and 40, are written below.
    std::memset(out, 0, kVertexSize);
    const float p[3] = {position.x, position.y, position.z};
    std::memcpy(out, p, sizeof(p));
    std::memcpy(out + 36, &colour, 4);
    const uint32_t second = 0xffffffffu;
    std::memcpy(out + 40, &second, 4);
    return out + kVertexSize;
}

CLineListView::~CLineListView() { Release(); }

void CLineListView::Release() {
    std::unique_lock lock(m_lock);
    m_buffer.Reset();
    m_lineCount = 0;
}

bool CLineListView::HasBuffer() const {
    std::shared_lock lock(m_lock);
    return m_buffer.IsValid();
}

const CSphereVolume* CLineListView::GetBoundingSphere() const {
    static const CSphereVolume zero;
    return &zero;
}

// Makes room for two vertices per segment. The engine is needed only while there is no buffer
// object; an existing one is created again at the new size. The limit of 2^28 segments keeps 2 *
// count at 2^29 or less, inside int32_t.
bool CLineListView::CreateBuffer(int32_t count, IGraphEngine* engine) {
    std::unique_lock lock(m_lock);
    if (m_buffer.IsNull()) {
        if (!engine) return false;
        m_buffer.Attach(engine->CreateVertexBuffer());
        if (m_buffer.IsNull()) return false;
    }
    if (count < 1 || count > (1 << 28) || !m_buffer->Create(2 * count, kElements, 10, true)) return false;
    m_lineCount = count;
    return true;
}

bool CLineListView::SetLines(const std::vector<SLine>& lines, const math3d::SColorF& colour, bool depthTest,
                             bool depthWrite, IGraphEngine* engine) {
    if (lines.empty()) {
        m_lineCount = 0;
        return true;
    }
    const auto n = static_cast<int32_t>(lines.size());
    // CreateBuffer takes the lock exclusively, so it has to run before the shared lock below: a
    // shared_mutex cannot be locked again by the thread that holds it. With an unchanged count the
    // old buffer is simply refilled.
    if (n != m_lineCount && !CreateBuffer(n, engine)) return false;
    std::shared_lock lock(m_lock);
    IVertexBuffer* buffer = m_buffer.Get();
    if (!buffer) return false;
    const uint32_t c = colour.ToARGB();
    auto* out = static_cast<uint8_t*>(buffer->Lock());
    if (!out) return false;
    // Start and end follow each other, so three segments fill six vertices, 528 bytes.
    for (const SLine& line : lines) {
        out = WriteLineVertex(out, line.start, ModulateColour(c, line.startColour));
        out = WriteLineVertex(out, line.end, ModulateColour(c, line.endColour));
    }
    if (!buffer->Unlock()) return false;
    // The depth flags change only after a successful upload; they also decide the pass in which
    // Draw shows the lines.
    m_depthTest = depthTest;
    m_depthWrite = depthWrite;
    return true;
}

bool CLineListView::SetPointLines(const math3d::SMatrix& world, const CMatrixList& skinning, const CPolyData& model,
                                  IGraphEngine* engine) {
    const std::vector<SPolyNormalKey>& normals = model.GetNormalKeys();
    if (normals.empty()) {
        Release();
        return true;
    }
    const std::vector<SPolyVertex>& vertices = model.GetVertices();
    std::vector<SLine> lines;
    lines.reserve(normals.size());
    for (const SPolyNormalKey& key : normals) {
        math3d::S3D p, n;
        // A vertex outside the list, like one without bones, gives a point at the origin.
        const SPolyVertex* v =
            key.vertex >= 0 && static_cast<size_t>(key.vertex) < vertices.size() ? &vertices[key.vertex] : nullptr;
        // A vertex with a single bone follows it fully; its weight is not read.
        if (v && v->boneIndices.size() == 1) {
            if (const math3d::SMatrix* m = skinning.GetMatrix(v->boneIndices[0])) {
                p = v->position.TransformCoord(*m);
                n = TransformNormal(key.normal, *m).Normalize();
            }
        } else if (v) {
            // Several bones blend the posed points and normals by weight. A bone without a
            // matching weight counts as 0.
            for (size_t j = 0; j < v->boneIndices.size(); ++j) {
                const math3d::SMatrix* m = skinning.GetMatrix(v->boneIndices[j]);
                if (!m) continue;  // a bone past the matrices adds nothing
                const float w = j < v->weights.size() ? v->weights[j] : 0.0f;
                p = p + Scaled(v->position.TransformCoord(*m), w);
                n = n + Scaled(TransformNormal(key.normal, *m).Normalize(), w);
            }
            // A blend of unit normals is usually shorter than 1: (1,0,0) and (0,1,0) at 0.5 each
            // give a length of about 0.71. Normalizing again keeps the drawn lines equally long.
            n = n.Normalize();
        }
        // Red at the vertex fading to green at the tip, 0.05 units along the normal.
        lines.push_back({p, 0xffff0000u, p + Scaled(n, 0.05f), 0xff00ff00u});
    }
    m_world = world;
    return SetLines(lines, {1.0f, 1.0f, 1.0f, 1.0f}, true, true, engine);
}

bool CLineListView::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    const bool depth = m_depthTest || m_depthWrite;
    // A pass that is not this view's own counts as success, as does a view without lines or with
    // an unfilled buffer, so the caller's drawing goes on.
    if (pass != (depth ? kPassOpaque : kPassOverlay) || m_lineCount <= 0) return true;
    std::shared_lock lock(m_lock);
    IVertexBuffer* buffer = m_buffer.Get();
    if (!buffer || !buffer->IsCreated() || !buffer->IsFilled()) return true;
    if (!engine) return false;
    CDrawParam block;
    block.SetWorldMatrix(m_world);
    block.lit = false;
    engine->SetDepthTest(m_depthTest);
    engine->SetDepthWrite(m_depthWrite);
    engine->SetBlendMode(0);
    return buffer->Bind() && context.SetupDraw(block) && buffer->DrawLines();
}

// ---- bone markers --------------------------------------------------------------------------------

std::vector<SLine> CBoneMarkerSet::MakeShape() {
    constexpr uint32_t grey = 0xff808080u, green = 0xff00ff00u, blue = 0xff0000ffu;
    // The waist lies at x = 0.1 and the tip at x = 1, so the long pyramid points along the bone.
    // Three inner axes, eight edges to the ends and four around the waist make the fifteen
    // segments.
    const math3d::S3D o{0, 0, 0}, tip{1, 0, 0}, up{0.1f, 0.1f, 0}, down{0.1f, -0.1f, 0}, front{0.1f, 0, 0.1f},
        back{0.1f, 0, -0.1f};
    auto line = [](const math3d::S3D& a, const math3d::S3D& b, uint32_t c) { return SLine{a, c, b, c}; };
    return {line(o, tip, grey),      line(up, down, green),  line(front, back, blue), line(o, up, grey),
            line(up, tip, grey),     line(o, down, grey),    line(down, tip, grey),   line(o, front, grey),
            line(front, tip, grey),  line(o, back, grey),    line(back, tip, grey),   line(up, front, grey),
            line(front, down, grey), line(down, back, grey), line(back, up, grey)};
}

bool CBoneMarkerSet::Create(int32_t boneCount, IGraphEngine* engine) {
    Clear();
    // Without matrices Draw shows nothing, so old poses cannot appear on the new markers.
    m_matrices.clear();
    const std::vector<SLine> shape = MakeShape();
    Resize(boneCount);
    for (CLineListView& view : m_views)
        if (!view.SetLines(shape, {1.0f, 1.0f, 1.0f, 1.0f}, false, false, engine)) return false;
    return true;
}

void CBoneMarkerSet::Resize(int32_t count) {
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    while (m_views.size() < n) AddView();
    while (m_views.size() > n) m_views.pop_back();
}

void CBoneMarkerSet::Clear() {
    m_views.clear();
    m_views.shrink_to_fit();
}

// Built in place: a view holds a mutex and cannot be copied or moved, which a deque, unlike a
// growing vector, does not ask for.
void CBoneMarkerSet::AddView() { m_views.emplace_back(); }

void CBoneMarkerSet::Place(const std::vector<math3d::SMatrix>& matrices, const CPolyData* model,
                           const math3d::SMatrix& world) {
    if (matrices.size() != m_views.size()) return;
    m_matrices = matrices;
    const size_t bones = model ? model->GetBones().size() : 0;
    for (size_t i = 0; i < m_views.size(); ++i) {
        const float s = i < bones ? 0.1f : 0.0f;
        math3d::SMatrix w;
        w.SetScaling(s, s, s);
        // Scale first, then bone, then world. Each product overwrites its own left operand, so
        // Multiply has to allow that.
        math3d::SMatrix::Multiply(w, w, m_matrices[i]);
        math3d::SMatrix::Multiply(w, w, world);
        m_views[i].SetWorld(w);
    }
}

bool CBoneMarkerSet::Draw(CRenderContext& context, IGraphEngine* engine) {
    if (m_matrices.empty()) return true;
    // Views added by Resize or AddView have no lines until SetLines and are passed over.
    for (CLineListView& view : m_views)
        if (view.GetLineCount() > 0 && !view.Draw(kPassOverlay, context, engine)) return false;
    return true;
}

}  // namespace plovengine
