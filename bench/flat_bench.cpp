// Loading a flat through the flat engine: 200 PNG images (64 x 64 to 256 x 256) and 50 layers of
// 100 keys at data version 15, from codeFlat.zpk in a temporary game folder, the cache purged
// before every load (nothing else holds the flat). The yardstick does the unavoidable work of the
// same load alone: libpng decoding the same 200 files into fresh buffers and zlib inflating the
// same timeline block. Parsing, the archive and the look-up tables should be noise beside it.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/zpkfactory.h"
#include "bench/xorshift.h"
#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "partsengine/flat/flatengine.h"
#include "platform/files.h"
#include "tests/cg/imagefixtures.h"
#include "tests/support/shell_fakes.h"
#include "tools/flatpack/flatpack.h"
#include "tools/zpkpack/zpkpack.h"

namespace {

constexpr int kImages = 200;
constexpr int kLayers = 50;
constexpr int kKeys = 100;

cgfixture::SImage MakePicture(int32_t w, int32_t h, uint32_t seed) {
    cgfixture::SImage img{w, h, std::vector<cgfixture::SPixel>(static_cast<size_t>(w) * h)};
    benchdata::XorShift32 next{0x9E3779B9u ^ seed};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t n = next();
            cgfixture::SPixel& p = img.At(x, y);
            p.r = static_cast<uint8_t>(x + seed + (n & 7));
            p.g = static_cast<uint8_t>(y * 2 + ((n >> 3) & 7));
            p.b = static_cast<uint8_t>((x ^ y) + ((n >> 6) & 3));
            p.a = static_cast<uint8_t>(((x + y) & 0x3F) | 0xC0);
        }
    return img;
}

struct SFlatFiles {
    std::vector<std::vector<uint8_t>> pngs;
    std::vector<uint8_t> timelineBlock;  // int32 size + zlib stream, as in the file
    std::filesystem::path folder;
    std::unique_ptr<testing_shell::FakeHost> host;
    std::unique_ptr<partsengine::CFlatEngine> engine;

    SFlatFiles() {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        zpkfactory::CreateZPKFactory();
        std::vector<flatpack::SItem> items;
        for (int i = 0; i < kImages; ++i) {
            const int32_t w = 64 + (i * 37) % 193;
            const int32_t h = 64 + (i * 53) % 193;
            pngs.push_back(
                cgfixture::MakePNG(MakePicture(w, h, static_cast<uint32_t>(i)), {PNG_COLOR_TYPE_RGBA, 8, false}));
            items.push_back(flatpack::ImageItem("image" + std::to_string(i) + ".png", pngs.back(), i % 2, 15));
        }
        flatpack::STimeline timeline;
        for (int l = 0; l < kLayers; ++l) {
            flatpack::SLayer layer{
                "layer" + std::to_string(l), "image" + std::to_string(l) + ".png", 3, 0, kKeys, {}, {}, {}};
            for (int k = 0; k < kKeys; ++k) {
                flatpack::SGraphicKey key;
                key.x = static_cast<float>(k * 3 + l);
                key.y = static_cast<float>(k * 2);
                key.rotationZ = static_cast<float>(k);
                key.alpha = 255 - k;
                layer.frames.push_back({key});
            }
            timeline.layers.push_back(std::move(layer));
        }
        timelineBlock = flatpack::TimelineBlock(timeline, 15);
        flatpack::SHeader header;
        flatpack::SFlat flat;
        flat.chunks = {flatpack::HeaderChunk(header), flatpack::TimelineChunk(timeline),
                       flatpack::LibraryChunk(std::move(items))};

        folder = std::filesystem::temp_directory_path() / ("tamsel-flat-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string error;
        if (!zpkpack::WriteArchive((folder / "codeFlat.zpk").string(), {{"bench.flat", flatpack::WriteFlat(flat)}},
                                   zpkpack::SOptions(), &error))
            std::abort();
        std::string game;
        if (!platform::files::ToEnginePath(folder.string(), game)) std::abort();
        testing_shell::SHostSettings settings;
        settings.gameFolder = game;
        host = std::make_unique<testing_shell::FakeHost>(settings);
        host->Install();
        engine = std::make_unique<partsengine::CFlatEngine>();
        if (!engine->Initialize()) std::abort();
        // The archive is open: the other benchmarks of this program see no main system again.
        host.reset();
    }
    ~SFlatFiles() {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
};

SFlatFiles& Files() {
    static SFlatFiles files;
    return files;
}

void BM_FlatLoad(benchmark::State& state) {
    SFlatFiles& f = Files();
    for (auto _ : state) {
        // Nothing else holds the flat, so each load purges the last one and reads anew.
        partsengine::FlatDataPtr flat = f.engine->Load("bench");
        if (!flat || !flat->GetMainTimeLine()) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(flat.get());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// ---- yardstick ----

struct SPngRead {
    const uint8_t* cursor;
    size_t left;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<SPngRead*>(png_get_io_ptr(png));
    if (n > r->left) png_error(png, "short");
    std::copy(r->cursor, r->cursor + n, out);
    r->cursor += n;
    r->left -= n;
}

bool LibpngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
    SPngRead reader{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    pixels.resize(rowBytes * h);
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_FlatLoad_LibpngZlibYardstick(benchmark::State& state) {
    SFlatFiles& f = Files();
    int32_t unpacked = 0;
    std::memcpy(&unpacked, f.timelineBlock.data(), 4);
    for (auto _ : state) {
        for (const auto& png : f.pngs) {
            std::vector<uint8_t> pixels;
            if (!LibpngDecode(png, pixels)) {
                state.SkipWithError("libpng failed");
                return;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
        std::vector<uint8_t> timeline(static_cast<size_t>(unpacked));
        uLongf size = static_cast<uLongf>(unpacked);
        if (uncompress(timeline.data(), &size, f.timelineBlock.data() + 4,
                       static_cast<uLong>(f.timelineBlock.size() - 4)) != Z_OK ||
            size != static_cast<uLongf>(unpacked)) {
            state.SkipWithError("zlib failed");
            return;
        }
        benchmark::DoNotOptimize(timeline.data());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

BENCHMARK(BM_FlatLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLoad_LibpngZlibYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
