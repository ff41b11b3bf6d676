// The shape rasteriser with arbitrary shape parameters (as construction steps hand them on from
// scripts and saved step lists): any values draw without fault, in bounded time, leave no span
// batch behind and keep the dirty rectangle on the surface.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cg/graph/surface.h"
#include "partsengine/construction/raster/rastertarget.h"
#include "partsengine/construction/raster/roundraster.h"
#include "partsengine/construction/raster/strokeraster.h"

namespace {

// Calls abort directly, so the checks still hold in a build where NDEBUG removes assert.
void Check(bool condition) {
    if (!condition) std::abort();
}

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    // Past the end this gives 0 and leaves m_at at m_size, so an operation cut short by the input
    // still runs, with zeros for its remaining values.
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Small values most of the time (shapes near the surface), any int32 now and then.
    int32_t Int() {
        const uint8_t kind = Byte();
        // Kinds below 0xE0 take one signed byte, -128 to 127: the bytes 00 F6 give -10.
        if (kind < 0xE0) return static_cast<int8_t>(Byte());
        uint32_t v = 0;
        // High byte first, built unsigned so that the shift cannot overflow a signed value: E0 80
        // 00 00 00 gives the lowest int32.
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    std::vector<int32_t> Points() {
        // 0 to 23 values, so empty lists and odd counts reach the polygon calls too.
        std::vector<int32_t> pts(Byte() % 24);
        for (int32_t& p : pts) p = Int();
        return pts;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Lets unique_ptr give the surface back through Release instead of delete.
struct Released {
    void operator()(ISurface* s) const {
        if (s) s->Release();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace partsengine;
    CReader in(data, size);
    const bool alpha = in.Byte() & 1;
    // The bounds checked at the end repeat this 40 by 30 size; change them together.
    std::unique_ptr<ISurface, Released> surface(surfacefactory::NewSurface(40, 30, true, alpha));
    CSurfaceTarget t(surface.get());
    for (int ops = 0; in.More() && ops < 16; ++ops) {
        const uint8_t op = in.Byte();
        // The top three bits give 1 to 3, used by case 0 alone: op 0x60 is 96, so 96 % 12 picks
        // case 0 and 3 % 3 gives mode 1.
        const int32_t mode = 1 + (op >> 5) % 3;
        // Separate declarators are read left to right, so the same bytes always give the same
        // values.
        const int32_t a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        const int32_t w = in.Int(), e = in.Int(), f = in.Int(), angle = in.Int();
        const bool flag = op & 0x10;
        switch (op % 12) {
        case 0:
            if (mode == 1) CStrokeRaster::DrawLineColour(t, a, b, c, d, 200, 120, 40, w, flag, angle);
            if (mode == 2) CStrokeRaster::DrawLineAlpha(t, a, b, c, d, 180, w, flag, angle);
            if (mode == 3) CStrokeRaster::DrawLineColourAlpha(t, a, b, c, d, 200, 120, 40, 180, w, flag, angle);
            break;
        case 1: CStrokeRaster::DrawPolylineColour(t, in.Points(), 200, 120, 40, w, flag, op & 0x80, angle); break;
        case 2: CClosedStrokeRaster::DrawPolygonAlpha(t, in.Points(), 180, w, flag, angle); break;
        case 3: CClosedStrokeRaster::DrawRectColourAlpha(t, a, b, c, d, 200, 120, 40, 180, w, flag, angle); break;
        case 4: t.FillPolygonColour(in.Points(), 200, 120, 40, flag, angle); break;
        // With flag set, c is passed twice, giving the equal pair that independent values seldom
        // form.
        case 5: t.DrawEllipse(a, b, c, flag ? c : d, 200, 120, 40, w, angle); break;
        case 6: t.FillEllipseInRectColourAlpha(a, b, c, flag ? c : d, 200, 120, 40, 180, angle); break;
        case 7: t.DrawArcColour(a, b, c, d, e, f, 200, 120, 40, w, flag, angle); break;
        case 8: CArcRaster::DrawArcInRectAlpha(t, a, b, c, d, e, f, 180, w, flag, angle); break;
        case 9: t.FillSectorColourAlpha(a, b, c, d, e, f, 200, 120, 40, 180, angle); break;
        case 10: CSectorOutlineRaster::DrawSectorColour(t, a, b, c, d, e, f, 200, 120, 40, w, angle); break;
        default: t.DrawThinLineAlpha(a, b, c, d, e); break;
        }
        // Checked after every operation, so a failure points to the one that left the batch
        // prepared.
        Check(!t.SpanBatch().IsPrepared());
    }
    const common::CRect dirty = t.GetDirtyRect();
    Check(dirty.position.x >= 0 && dirty.position.y >= 0);
    // Position plus size is the exclusive edge: x 30 with width 10 gives 40 and passes.
    Check(dirty.position.x + dirty.size.width <= 40 && dirty.position.y + dirty.size.height <= 30);
    return 0;
}
