/*
 * Supplies the vertex buffers, 2-D vertex writing and draw call that transition kinds build on. A
 * holder is created first, filled under a lock through a bounded writer that pads what is left,
 * then drawn whole, so the counts set at creation decide how much is drawn. The number helpers
 * limit a value before converting it, which keeps extreme inputs from overflowing the casts.
 */
#include "graphengine/viewtrans/transitiontype.h"

#include <cmath>
#include <limits>

namespace viewtrans {

uint32_t White(int64_t alpha) {
    const int64_t a = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return static_cast<uint32_t>(a) << 24 | 0x00FFFFFFu;
}

int32_t ClampAlpha(float v) {
    // The negated test also catches NaN. Both limits are checked before the cast because
    // converting an out-of-range float to an integer is undefined; 254.9 gives 254.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<int32_t>(v);
}

int32_t TruncInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// ---- buffers -----------------------------------------------------------------------------------

bool SVertexBufferHolder::Create(IGraphEngine* engine, int32_t n, bool threeD) {
    Release();
    if (!engine || n < 1) return false;
    buffer.Attach(engine->CreateVertexBuffer());
    if (!buffer.IsValid()) return false;
    const uint32_t* kinds = threeD ? kKinds3D : kKinds2D;
    const int32_t kindCount = threeD ? 10 : 3;
    if (!buffer->Create(n, kinds, kindCount, true)) {
        buffer.Reset();
        return false;
    }
    // Counts are set only on success, so after a failure they stay at the zeros Release wrote. For
    // n = 384 they are 384, 128, 382 and 192.
    count = n;
    listTriangles = n / 3;
    stripTriangles = n - 2;
    half = n / 2;
    return true;
}

void SVertexBufferHolder::Release() {
    buffer.Reset();
    count = listTriangles = stripTriangles = half = 0;
}

void CVertexWriter2D::Rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                           uint32_t colour) {
    // Both triangles run clockwise on screen with y pointing down, and they share the diagonal
    // from top right to bottom left.
    Put(x0, y0, colour, u0, v0);
    Put(x1, y0, colour, u1, v0);
    Put(x0, y1, colour, u0, v1);
    Put(x1, y0, colour, u1, v0);
    Put(x1, y1, colour, u1, v1);
    Put(x0, y1, colour, u0, v1);
}

void CVertexWriter2D::ViewRect(float x0, float y0, float x1, float y1, float width, float height) {
    // At width 800, x0 = 200 gives u = 0.25: the picture stays in place and the rectangle acts as
    // a window onto it.
    Rect(x0, y0, x1, y1, x0 / width, y0 / height, x1 / width, y1 / height, 0xFFFFFFFFu);
}

// DrawBuffer draws the entire buffer, so vertices that a frame does not use must be overwritten or
// stale contents could show. The fill puts them all on one point, where a triangle has no area.
void CVertexWriter2D::Finish() {
    while (m_at < m_end) *m_at++ = {kOffView, kOffView, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
}

// ---- the base ----------------------------------------------------------------------------------

bool CDXTransitionType::Release() {
    m_first.Release();
    m_second.Release();
    return true;
}

bool CDXTransitionType::Init2D(IGraphEngine* engine, int32_t width, int32_t height, int32_t firstCount,
                               int32_t secondCount) {
    Release();
    if (width < 1 || height < 1) return false;
    m_width = width;
    m_height = height;
    return m_first.Create(engine, firstCount, false) && m_second.Create(engine, secondCount, false);
}

bool CDXTransitionType::WriteFullView(SVertexBufferHolder& holder, int32_t alpha) {
    const auto x0 = static_cast<float>(m_x), y0 = static_cast<float>(m_y);
    return WriteQuad(holder, x0, y0, x0 + static_cast<float>(m_width), y0 + static_cast<float>(m_height), alpha);
}

bool CDXTransitionType::WriteQuad(SVertexBufferHolder& holder, float x0, float y0, float x1, float y1, int32_t alpha) {
    const uint32_t c = White(alpha);
    // A strip reads these as triangles 0, 1, 2 and 1, 2, 3, so swapping the last two vertices
    // would break the quad.
    return Write2D(holder, [&](CVertexWriter2D& w) {
        w.Put(x0, y0, c, 0.0f, 0.0f);
        w.Put(x1, y0, c, 1.0f, 0.0f);
        w.Put(x0, y1, c, 0.0f, 1.0f);
        w.Put(x1, y1, c, 1.0f, 1.0f);
    });
}

bool CDXTransitionType::DrawBuffer(IGraphEngine* engine, SVertexBufferHolder& holder, IRenderTexture* picture,
                                   bool linear, bool blend, bool strip, uint32_t colour, bool vertexColour) {
    if (!engine || !picture || !holder.buffer.IsValid()) return false;
    if (!picture->SetToSlot(0, linear ? 1 : 0, 0, true)) return false;
    if (!engine->SetDepthTest(false) || !engine->SetDepthWrite(false)) return false;
    // A layer's one alpha goes in as the shader's constant colour, which costs far less per pixel
    // than colours interpolated from the vertices; only an alpha that varies needs those.
    if (!engine->SetConvertedSpriteShader(true, vertexColour, blend, false, false, colour)) return false;
    if (!holder.buffer->Bind()) return false;
    return strip ? holder.buffer->DrawStrip() : holder.buffer->DrawTriangles(0, holder.listTriangles);
}

}  // namespace viewtrans
