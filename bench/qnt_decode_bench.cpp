// QNT decoding of a full-screen CG (1280 x 720) with alpha, as the CG manager does for most
// images it loads: inflate both parts, undo the prediction, fill a factory surface. The file is
// made by our encoder from a picture with gradients, flat areas, noise and a soft-edged alpha.
// Goal: 5 ms or less per decode.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodeqnt.h"
#include "cg/encodecg/encodeqnt.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/wembly/zlibcodec.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

std::vector<uint8_t> MakeFile(bool withAlpha) {
    common::CInterfacePtr<ISurface> surface(surfacefactory::NewSurface(kWidth, kHeight, true, withAlpha));
    benchdata::XorShift32 next{0x2545F491u};
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = surface->GetPixelAddress(0, y);
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = row + 4 * x;
            const uint32_t noise = next();
            const bool flat = ((x / 160) + (y / 120)) % 4 == 0;
            p[0] = flat ? 40 : static_cast<uint8_t>(x / 5 + (noise & 3));
            p[1] = flat ? 90 : static_cast<uint8_t>(y / 3 + ((noise >> 2) & 3));
            p[2] = flat ? 160 : static_cast<uint8_t>((x + y) / 8 + ((noise >> 4) & 7));
            // A character-like shape: opaque inside an ellipse, a soft rim, clear outside.
            const int64_t dx = x - kWidth / 2, dy = y - kHeight / 2;
            const int64_t d = dx * dx * 9 + dy * dy * 25;
            const int64_t r = int64_t{1800} * 1800;
            p[3] = d < r ? 255 : (d < r + r / 4 ? static_cast<uint8_t>(255 - ((d - r) * 255) / (r / 4)) : 0);
        }
    }
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncodeQNT());
    common::CInterfacePtr<IMemory> file(encoder->Encode(surface.Get(), 0));
    if (file.IsNull()) return {};
    return std::vector<uint8_t>(file->GetData(), file->GetData() + file->GetSize());
}

void DecodeQNT(benchmark::State& state, bool withAlpha) {
    if (surfacefactory::GetSurfaceFactory().IsNull()) surfacefactory::CreateSurfaceFactory();
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    const std::vector<uint8_t> file = MakeFile(withAlpha);
    if (file.empty()) {
        state.SkipWithError("encoding failed");
        return;
    }
    for (auto _ : state) {
        common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
        common::CInterfacePtr<ICGSurface> s(
            decoder->Decode(file.data(), static_cast<int32_t>(file.size()), factory.Get()));
        if (s.IsNull()) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(s->GetPixelAddress(kWidth - 1, kHeight - 1)[3]);
    }
    state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}

// The share of the decode that is zlib: both parts inflated, nothing else.
void InflateQNTParts(benchmark::State& state) {
    const std::vector<uint8_t> file = MakeFile(true);
    decodecg::SQNTHeader h;
    if (file.empty() || !decodecg::ParseQNTHeader(file.data(), static_cast<int32_t>(file.size()), h)) {
        state.SkipWithError("encoding failed");
        return;
    }
    const size_t samples = size_t{kWidth} * kHeight;
    std::vector<uint8_t> colour(samples * 3), alpha(samples);
    common::CInterfacePtr<IDecompressor> inflater = wembly::CreateZlibDecompressor();
    for (auto _ : state) {
        const bool ok =
            inflater->Decompress(colour.data(), static_cast<uint32_t>(colour.size()), file.data() + h.headerSize,
                                 static_cast<uint32_t>(h.colourSize)) &&
            inflater->Decompress(alpha.data(), static_cast<uint32_t>(alpha.size()),
                                 file.data() + h.headerSize + h.colourSize, static_cast<uint32_t>(h.alphaSize));
        if (!ok) {
            state.SkipWithError("inflating failed");
            return;
        }
        benchmark::DoNotOptimize(alpha.back());
    }
}

}  // namespace

BENCHMARK(InflateQNTParts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeQNT, colour_alpha_1280x720, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeQNT, colour_1280x720, false)->Unit(benchmark::kMillisecond);
