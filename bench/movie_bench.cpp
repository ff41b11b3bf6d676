// Movie decoding: 300 pictures of a 1280 x 720 I/P/B movie that ovekpack encodes from generated
// colour bars (plain, and with grain at about 8 Mbit/s), decoded from the file at each vector level
// as the player's decode thread does; beside it, in the same run, FFmpeg's own decoder on the
// MPEG-1 stream `ffmpeg` encodes from the same source (size, count, GOP 15, two B pictures,
// 8 Mbit/s), its user time read from `ffmpeg -threads 1 -benchmark`. Skipped with a message when
// ffmpeg is absent. Also one 1280 x 720 pack of a picture for output. Run it on one core
// (taskset); the movies are made once and kept in the temporary folder.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "cg/graph/surface.h"
#include "movie/decoder.h"
#include "movie/kernels.h"
#include "platform/files.h"
#include "tools/ovekpack/ovekpack.h"

namespace {

constexpr int32_t kPictures = 300;

ovekpack::SEncodeOptions Options(bool grain) {
    ovekpack::SEncodeOptions o;
    o.width = 1280;
    o.height = 720;
    o.pictures = kPictures;
    o.fps = 25;
    o.grain = grain ? 8 : 0;
    o.scale = grain ? 6 : 4;  // grain at scale 6: about 330 kbit a picture, 8 Mbit/s at 25 a second
    return o;
}

struct SClip {
    std::string ovek;     // engine path of the OVEK movie
    std::string mpeg;     // native path of FFmpeg's MPEG-1 stream; empty without ffmpeg
    std::string problem;  // why the clip is missing
};

bool HaveFFmpeg() { return std::system("ffmpeg -hide_banner -version > /dev/null 2>&1") == 0; }

const SClip& Clip(bool grain) {
    static std::array<SClip, 2> clips;
    static std::array<bool, 2> made{};
    SClip& c = clips[grain ? 1 : 0];
    if (made[grain ? 1 : 0]) return c;
    made[grain ? 1 : 0] = true;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tamsel-movie-bench";
    std::filesystem::create_directories(dir);
    const std::string name = grain ? "bars-grain" : "bars";
    const std::filesystem::path ovk = dir / (name + ".ovk"), yuv = dir / (name + ".yuv"), m1v = dir / (name + ".m1v");
    const ovekpack::SEncodeOptions o = Options(grain);
    if (!std::filesystem::exists(ovk)) {
        ovekpack::SMovieFile movie;
        std::string error;
        if (!ovekpack::Encode(o, {}, movie, error) || !ovekpack::WriteFile(ovk.string(), ovekpack::WriteMovie(movie))) {
            c.problem = "cannot encode the movie: " + error;
            return c;
        }
    }
    if (!platform::files::ToEnginePath(ovk.string(), c.ovek)) c.problem = "no engine path for " + ovk.string();
    if (!HaveFFmpeg()) return c;
    if (!std::filesystem::exists(m1v)) {
        if (!ovekpack::WriteRawSource(o, yuv.string())) return c;
        const std::string command =
            "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 25 -i '" +
            yuv.string() + "' -c:v mpeg1video -b:v 8M -g 15 -bf 2 '" + m1v.string() + "'";
        const int status = std::system(command.c_str());
        std::filesystem::remove(yuv);
        if (status != 0) return c;
    }
    c.mpeg = m1v.string();
    return c;
}

void SetPerPicture(benchmark::State& state, int64_t pictures) {
    state.counters["per_picture"] = benchmark::Counter(
        static_cast<double>(pictures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every picture of the file, into buffers prepared as the player's are (zeroed, 16-aligned).
void BM_MovieDecode(benchmark::State& state) {
    const SClip& clip = Clip(state.range(1) != 0);
    if (clip.ovek.empty() || !clip.problem.empty()) {
        state.SkipWithError(clip.problem.c_str());
        return;
    }
    ovek::SetSimdLevel(static_cast<graph::SimdLevel>(state.range(0)));
    static std::array<ovek::CPicture, 4> pool;
    int64_t pictures = 0;
    for (auto _ : state) {
        for (ovek::CPicture& p : pool) p.reference.store(false);
        ovek::COvekDecoder decoder;
        if (!decoder.Open(clip.ovek)) {
            state.SkipWithError("the movie does not open");
            return;
        }
        pictures = 0;
        for (;;) {
            ovek::CPicture* picture = nullptr;
            for (ovek::CPicture& p : pool)
                if (!p.reference.load()) picture = &p;
            picture->Prepare(decoder.Header().width, decoder.Header().height);
            int32_t stamp = 0;
            if (!decoder.DecodeNextPicture(*picture, stamp)) break;
            ++pictures;
        }
        benchmark::DoNotOptimize(pool[0].luma.data());
    }
    ovek::SetSimdLevel(graph::SimdLevel::AVX2);
    if (pictures != kPictures) state.SkipWithError("not every picture decoded");
    SetPerPicture(state, pictures);
}
BENCHMARK(BM_MovieDecode)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"level", "grain"})
    ->Unit(benchmark::kMillisecond);

// The yardstick: FFmpeg's user time for the same pictures as MPEG-1.
void BM_MovieDecode_FFmpegYardstick(benchmark::State& state) {
    const SClip& clip = Clip(state.range(0) != 0);
    if (clip.mpeg.empty()) {
        state.SkipWithError("ffmpeg is not installed (Debian package ffmpeg): no yardstick");
        return;
    }
    for (auto _ : state) {
        const std::string command = "ffmpeg -hide_banner -threads 1 -benchmark -i '" + clip.mpeg + "' -f null - 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
        const size_t at = out.find("utime=");
        if (at == std::string::npos) {
            state.SkipWithError("ffmpeg printed no benchmark line");
            return;
        }
        state.SetIterationTime(std::atof(out.c_str() + at + 6));
    }
    SetPerPicture(state, kPictures);
}
BENCHMARK(BM_MovieDecode_FFmpegYardstick)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("grain")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One picture packed into a 1280 x 720 surface.
void BM_MoviePack(benchmark::State& state) {
    const SClip& clip = Clip(true);
    ovek::COvekDecoder decoder;
    if (clip.ovek.empty() || !decoder.Open(clip.ovek)) {
        state.SkipWithError("no movie");
        return;
    }
    ovek::CPicture picture;
    picture.Prepare(1280, 720);
    int32_t stamp = 0;
    decoder.DecodeNextPicture(picture, stamp);
    ovek::SetSimdLevel(static_cast<graph::SimdLevel>(state.range(0)));
    const common::CInterfacePtr<ISurface> target(surfacefactory::NewSurface(1280, 720, true, false));
    for (auto _ : state) {
        picture.PackForSurface(target->GetPixelAddress(0, 0), target->GetStride(), 1280, 720);
        benchmark::DoNotOptimize(target->GetPixelAddress(0, 0));
    }
    ovek::SetSimdLevel(graph::SimdLevel::AVX2);
}
BENCHMARK(BM_MoviePack)->DenseRange(0, 2)->ArgName("level")->Unit(benchmark::kMicrosecond);

}  // namespace
