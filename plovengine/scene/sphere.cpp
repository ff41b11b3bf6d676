/*
 * Builds a unit sphere once and draws it scaled and moved by a world matrix. Create makes and
 * fills the buffers, Place refills lost ones and sets the matrix, and Draw uses both. Each buffer
 * has its own lock, held exclusively to replace the buffer and shared to fill, check or draw it.
 */
#include "plovengine/scene/sphere.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "graphengine/graphengine/drawparamblocks.h"

namespace plovengine {

namespace {

namespace sphere {
constexpr uint32_t kElements[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

// Writes one 88-byte vertex and returns the place of the next: position at byte 0, normal at 12,
// two colours at 36, zeros elsewhere.
uint8_t* WriteSphereVertex(uint8_t* out, const math3d::S3D& position, const math3d::S3D& normal) {
    std::memset(out, 0, 88);
    const float v[6] = {position.x, position.y, position.z, normal.x, normal.y, normal.z};
    std::memcpy(out, v, sizeof(v));
    const uint32_t colours[2] = {0x80ff0000u, 0xffffffffu};
    std::memcpy(out + 36, colours, sizeof(colours));
    return out + 88;
}

}  // namespace

CSphere::~CSphere() { Release(); }

void CSphere::Release() {
    {
        std::unique_lock lock(m_indexLock);
        m_indexBuffer.Reset();
    }
    {
        std::unique_lock lock(m_vertexLock);
        m_vertexBuffer.Reset();
    }
    m_built = false;
}

// Answers one shared default volume, not the sphere last given to Place.
const CSphereVolume* CSphere::GetBoundingSphere() const {
    static const CSphereVolume zero;
    return &zero;
}

// Takes the vertex lock itself, so a caller must have let go of it first; a shared_mutex cannot be
// locked twice by one thread.
bool CSphere::FillVertices() {
    std::shared_lock lock(m_vertexLock);
    IVertexBuffer* buffer = m_vertexBuffer.Get();
    auto* out = buffer ? static_cast<uint8_t*>(buffer->Lock()) : nullptr;
    if (!out) return false;
    out = WriteSphereVertex(out, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The 14 rings between the poles hold 16 vertices each, 226 with the poles. Ring i starts at
    // vertex (i - 1) * 16 + 1, which FillIndices counts on.
    for (int32_t i = 1; i <= kRings - 2; ++i) {
        // The first ring lies at 180 / 15 = 12 degrees from the pole, with y about 0.978 and r
        // about 0.208.
        const float theta = static_cast<float>(i) / static_cast<float>(kRings - 1) * 3.1415927f;
        const float y = std::cos(theta);
        const float r = std::sqrt(1.0f - y * y);
        for (int32_t j = 0; j < kSegments; ++j) {
            const float phi = static_cast<float>(j) * 6.2831855f / static_cast<float>(kSegments);
            const math3d::S3D p{r * std::sin(phi), y, r * std::cos(phi)};
            out = WriteSphereVertex(out, p, p.Normalize());
        }
    }
    WriteSphereVertex(out, {0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    return buffer->Unlock();
}

// Writes 16 triangles at each pole and 13 bands of 32 between them: 448 triangles, or 1344
// indices, exactly kIndexCount.
bool CSphere::FillIndices() {
    std::shared_lock lock(m_indexLock);
    IIndexBuffer* buffer = m_indexBuffer.Get();
    auto* out = buffer ? static_cast<uint16_t*>(buffer->Lock()) : nullptr;
    if (!out) return false;
    const int32_t n = kSegments, last = kVertexCount - 1;
    auto triangle = [&](int32_t a, int32_t b, int32_t c) {
        *out++ = static_cast<uint16_t>(a);
        *out++ = static_cast<uint16_t>(b);
        *out++ = static_cast<uint16_t>(c);
    };
    // The remainder closes the ring: i = 16 gives the triangle 0, 16, 1.
    for (int32_t i = 1; i <= n; ++i) triangle(0, i, i % n + 1);
    for (int32_t j = 0; j <= kRings - 4; ++j) {
        // a and b are the first vertices of neighbouring rings. In the first band they are 1 and
        // 17, and k = 15 gives 16, 32, 17 and 16, 17, 1.
        const int32_t a = j * n + 1, b = a + n;
        for (int32_t k = 0; k < n; ++k) {
            triangle(a + k, b + k, b + (k + 1) % n);
            triangle(a + k, b + (k + 1) % n, a + (k + 1) % n);
        }
    }
    // The last ring starts at 225 - 16 = 209. Its triangles name the next vertex first so that
    // they wind the same way as the bands.
    const int32_t c = last - n;
    for (int32_t k = 0; k < n; ++k) triangle(c + (k + 1) % n, c + k, last);
    return buffer->Unlock();
}

// The exclusive locks end with their blocks because the fill methods lock again. m_built is set
// last, so Draw skips a sphere that is only partly made.
bool CSphere::Create(IGraphEngine* engine) {
    Release();
    if (!engine) return false;
    {
        std::unique_lock lock(m_vertexLock);
        m_vertexBuffer.Attach(engine->CreateVertexBuffer());
        if (m_vertexBuffer.IsNull() || !m_vertexBuffer->Create(kVertexCount, sphere::kElements, 10, false))
            return false;
    }
    if (!FillVertices()) return false;
    {
        std::unique_lock lock(m_indexLock);
        m_indexBuffer.Attach(engine->CreateIndexBuffer());
        if (m_indexBuffer.IsNull() || !m_indexBuffer->Create(kIndexCount, false)) return false;
    }
    if (!FillIndices()) return false;
    m_built = true;
    return true;
}

// A buffer that was never made does not count as lost. If a refill fails, the old world matrix
// stays.
bool CSphere::Place(const CSphereVolume& sphere) {
    bool vertexLost = false, indexLost = false;
    {
        std::shared_lock lock(m_vertexLock);
        vertexLost = m_vertexBuffer.IsValid() && !m_vertexBuffer->IsFilled();
    }
    if (vertexLost && !FillVertices()) return false;
    {
        std::shared_lock lock(m_indexLock);
        indexLost = m_indexBuffer.IsValid() && !m_indexBuffer->IsFilled();
    }
    if (indexLost && !FillIndices()) return false;
    math3d::SMatrix::Multiply(m_world, math3d::MakeScaleMatrix(sphere.radius, sphere.radius, sphere.radius),
                              math3d::MakeTranslationMatrix(sphere.x, sphere.y, sphere.z));
    return true;
}

bool CSphere::Draw(int32_t pass, CRenderContext& context, IGraphEngine* engine) {
    // Having nothing to draw answers true; false is kept for a draw that failed.
    if (pass != kPassAlpha || !m_built) return true;
    std::shared_lock vertexLock(m_vertexLock);
    std::shared_lock indexLock(m_indexLock);
    IVertexBuffer* vertices = m_vertexBuffer.Get();
    IIndexBuffer* indices = m_indexBuffer.Get();
    if (!vertices || !indices) return true;
    if (!engine || !vertices->Bind() || !indices->Bind()) return false;
    CDrawParam block;
    block.SetWorldMatrix(m_world);
    block.colourFactor = 0.5f;
    engine->SetBlendMode(1);
    engine->SetDepthTest(true);
    // Depth is tested but not written, so the translucent sphere does not hide what is drawn after
    // it.
    engine->SetDepthWrite(false);
    if (!context.SetupDraw(block)) return false;
    return vertices->DrawIndexedTriangles(0, 0, vertices->GetVertexCount(), 0, indices->GetIndexCount() / 3);
}

}  // namespace plovengine
