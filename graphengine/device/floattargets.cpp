// Float targets drawn by programs that shade in float: the shadow map keeps its depths and their
// squares as half floats, not as the 8-bit steps of the other programs' colours.
#include <algorithm>
#include <cstring>

#include "graphengine/device/kernels.h"
#include "graphengine/device/softimpl.h"

namespace graphdevice::soft {

namespace {

// Blend factor for one float channel: sc and dc are that channel's own source and destination
// values, sa and da the two alphas. Nothing is clamped, so a source of 1.5 gives an inverse factor
// of -0.5. A blend value without a case counts as zero.
float Factor(D3D11_BLEND blend, float sc, float sa, float dc, float da) {
    switch (blend) {
    case D3D11_BLEND_ZERO: return 0.0f;
    case D3D11_BLEND_ONE: return 1.0f;
    case D3D11_BLEND_SRC_COLOR: return sc;
    case D3D11_BLEND_INV_SRC_COLOR: return 1.0f - sc;
    case D3D11_BLEND_SRC_ALPHA: return sa;
    case D3D11_BLEND_INV_SRC_ALPHA: return 1.0f - sa;
    case D3D11_BLEND_DEST_ALPHA: return da;
    case D3D11_BLEND_INV_DEST_ALPHA: return 1.0f - da;
    case D3D11_BLEND_DEST_COLOR: return dc;
    case D3D11_BLEND_INV_DEST_COLOR: return 1.0f - dc;
    }
    return 0.0f;
}

}  // namespace

// Shades and stores the span in pieces of at most kFloatSpan pixels, so that the shaded colours
// fit a fixed array on the stack. Both ways of storing move p on by one target pixel per shaded
// pixel, so a piece starts where the last one ended.
void ColourFloatSpan(const PixelProgram& program, const Span& span, DXGI_FORMAT format,
                     const D3D11_RENDER_TARGET_BLEND_DESC& blend, uint8_t* p) {
    const int32_t channels =
        format == DXGI_FORMAT_R16G16B16A16_FLOAT ? 4 : (format == DXGI_FORMAT_R16G16_FLOAT ? 2 : 1);
    const bool single = format == DXGI_FORMAT_R32_FLOAT;
    const uint32_t bytes = FormatBytes(format);
    float colours[kFloatSpan * 4];
    for (int32_t done = 0; done < span.n; done += kFloatSpan) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min(span.n - done, kFloatSpan);
        program.shadeFloat(part, colours);
        // With two channels the mask to match is (1 << 2) - 1 = 3, so the write bits of blue and
        // alpha do not matter. R32 floats stay out because FloatHalves stores 16-bit values.
        if (!blend.BlendEnable && !single &&
            (blend.RenderTargetWriteMask & ((1u << channels) - 1)) == (1u << channels) - 1) {
            // Every channel of every pixel written as it is (the shadow map, its blur, the Z map).
            kernel::FloatHalves(span.inputs->level, p, colours, part.n, channels);
            p += static_cast<size_t>(part.n) * bytes;
            continue;
        }
        for (int32_t i = 0; i < part.n; ++i, p += bytes) {
            const float* s = colours + static_cast<size_t>(i) * 4;
            // Channels the target lacks read as 0, and a missing alpha as 1, so a destination
            // alpha factor on a two-channel target is 1.
            float d[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // Only blending needs the old pixel; a masked store without it leaves the target
            // unread.
            if (blend.BlendEnable) {
                for (int32_t c = 0; c < channels; ++c) {
                    if (single) {
                        std::memcpy(&d[c], p, 4);
                    } else {
                        uint16_t h;
                        std::memcpy(&h, p + 2 * c, 2);
                        d[c] = HalfToFloat(h);
                    }
                }
            }
            for (int32_t c = 0; c < channels; ++c) {
                if (!(blend.RenderTargetWriteMask & (1u << c))) continue;
                float v = s[c];
                if (blend.BlendEnable) {
                    const bool alpha = c == 3;
                    v = s[c] * Factor(alpha ? blend.SrcBlendAlpha : blend.SrcBlend, s[c], s[3], d[c], d[3]) +
                        d[c] * Factor(alpha ? blend.DestBlendAlpha : blend.DestBlend, s[c], s[3], d[c], d[3]);
                }
                if (single) {
                    std::memcpy(p, &v, 4);
                } else {
                    const uint16_t h = FloatToHalf(v);
                    std::memcpy(p + 2 * c, &h, 2);
                }
            }
        }
    }
}

}  // namespace graphdevice::soft
