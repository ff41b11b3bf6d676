// What every transition kind shares: the two vertex layouts, a vertex buffer with its derived
// counts, and the steps that fill and draw a buffer.
#pragma once

#include <cstdint>

#include "foundation/common/interfaceptr.h"
#include "graphengine/graphengine/graphengine.h"

namespace viewtrans {

#pragma pack(push, 1)
// Element kinds {0, 4, 6}: position in view pixels (z 0.5, w 1), colour (alpha in the top byte),
// texture coordinates.
struct SVertex2D {
    float x, y, z, w;
    uint32_t colour;
    float u, v;
};
// Element kinds 1 to 10: position; normal and tangent (zero); two colours; the first texture
// coordinates; the rest zero.
struct SVertex3D {
    float x, y, z;
    float normalTangent[6];
    uint32_t colour0, colour1;
    float u, v;
    float rest[9];
};
#pragma pack(pop)
static_assert(sizeof(SVertex2D) == 28);
static_assert(sizeof(SVertex3D) == 88);

inline constexpr uint32_t kKinds2D[] = {0, 4, 6};
inline constexpr uint32_t kKinds3D[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Where a vertex that must draw nothing goes.
inline constexpr float kOffView = -1024.0f;

// White with the alpha, limited to 0..255.
uint32_t White(int64_t alpha);
// clamp(int(v)): truncated toward zero, limited to 0..255 (NaN gives 0).
int32_t ClampAlpha(float v);
// int(v) for geometry: truncated toward zero, saturated to the int32 range (NaN gives 0), so
// progress values far outside 0..1 give far-away geometry, never undefined arithmetic.
int32_t TruncInt(double v);

// A vertex buffer and the counts its vertex count n gives: n, n / 3 (triangles of a list),
// n - 2 (triangles of a strip), n / 2.
struct SVertexBufferHolder {
    common::CInterfacePtr<IVertexBuffer> buffer;
    int32_t count = 0, listTriangles = 0, stripTriangles = 0, half = 0;

    // Drops any buffer held, then makes one of n vertices of the layout (dynamic, written by lock).
    bool Create(IGraphEngine* engine, int32_t n, bool threeD);
    void Release();
};

// Bounded writing of 2-D vertices into a locked buffer: writes past the end are dropped, and Finish
// gives what is left the off-view fill.
class CVertexWriter2D {
public:
    CVertexWriter2D(SVertex2D* begin, int32_t count) : m_at(begin), m_end(begin + count) {}

    void Put(float x, float y, uint32_t colour, float u, float v) {
        if (m_at < m_end) *m_at++ = {x, y, 0.5f, 1.0f, colour, u, v};
    }
    // Six vertices, two triangles: (x0, y0), (x1, y0), (x0, y1), (x1, y0), (x1, y1), (x0, y1).
    void Rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, uint32_t colour);
    // A sub-rectangle whose texture coordinates are its position over the view size.
    void ViewRect(float x0, float y0, float x1, float y1, float width, float height);
    void Finish();

private:
    SVertex2D* m_at;
    SVertex2D* m_end;
};

// Base of every transition kind: the full-view size and two vertex buffers.
class CDXTransitionType {
public:
    CDXTransitionType() = default;
    CDXTransitionType(const CDXTransitionType&) = delete;
    CDXTransitionType& operator=(const CDXTransitionType&) = delete;
    virtual ~CDXTransitionType() = default;
    // Stores the size and creates the buffers.
    virtual bool Init(IGraphEngine* engine, int32_t width, int32_t height) = 0;
    // Releases both buffers; always true.
    virtual bool Release();
    // Composes the frame: the incoming picture shows in full at progress 1, the outgoing at 0.
    virtual bool Draw(IGraphEngine* engine, IRenderTexture* incoming, IRenderTexture* outgoing, float progress) = 0;
    // Writes the frame's geometry for the progress into the buffers (the first step of Draw).
    virtual bool Fill(float progress) = 0;
    // Whether Draw blends the picture (reads its alpha); a copied picture's alpha is never read.
    virtual bool BlendsIncoming() const { return false; }
    virtual bool BlendsOutgoing() const { return false; }

    // The quad (x0, y0)-(x1, y1) in strip order with the whole picture's texture coordinates.
    static bool WriteQuad(SVertexBufferHolder& holder, float x0, float y0, float x1, float y1, int32_t alpha = 255);

    const SVertexBufferHolder& GetFirst() const { return m_first; }
    const SVertexBufferHolder& GetSecond() const { return m_second; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

protected:
    // Stores the size and creates both buffers in the 2-D layout; false for an empty size.
    bool Init2D(IGraphEngine* engine, int32_t width, int32_t height, int32_t firstCount, int32_t secondCount);
    // Locks the buffer, lets `fill` write through a bounded writer, gives the rest the off-view fill
    // and unlocks; false when the lock or the unlock fails.
    template <class Fill>
    static bool Write2D(SVertexBufferHolder& holder, Fill&& fill) {
        if (!holder.buffer.IsValid()) return false;
        auto* v = static_cast<SVertex2D*>(holder.buffer->Lock());
        if (!v) return false;
        CVertexWriter2D w(v, holder.count);
        fill(w);
        w.Finish();
        return holder.buffer->Unlock();
    }
    // The full-view quad, four vertices in strip order, white with the alpha.
    bool WriteFullView(SVertexBufferHolder& holder, int32_t alpha = 255);
    // Binds the picture to pixel slot 0 (point or linear sampling, clamped), turns depth off, selects
    // the converted sprite shader and draws the buffer as a strip or as a triangle list. The picture
    // is multiplied by `colour` (a layer's one alpha), or, with `vertexColour`, by the vertex colours
    // (an alpha that varies across the buffer); `blend` picks alpha blending or a plain copy.
    static bool DrawBuffer(IGraphEngine* engine, SVertexBufferHolder& holder, IRenderTexture* picture, bool linear,
                           bool blend, bool strip, uint32_t colour = 0xFFFFFFFFu, bool vertexColour = false);

    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    SVertexBufferHolder m_first;
    SVertexBufferHolder m_second;
};

}  // namespace viewtrans
