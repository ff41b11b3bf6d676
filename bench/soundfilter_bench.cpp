// A whole 60 s 44100 Hz 16-bit stereo sound through a reverb (early taps, a multi-comb and two
// all-passes) and a pitch effect (an octave down, mixed half and half), read in one block as a
// whole-sound buffer reads it. Yardstick: sox's reverb and pitch (-1200 cents, then rate back to
// 44100 Hz) over the same WAV in memory, when libsox is there. Both sides run once before they
// are timed: the first run in a process maps its working buffers (tens of thousands of page
// faults, slow on a virtual machine), which is not what each repetition is meant to show.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sound/data/sounddatawav.h"
#include "sound/data/soundfiltered.h"
#include "sound/filters/delays.h"
#include "sound/filters/pitch.h"
#include "sound/filters/reverb.h"
#include "tools/wavgen/wavgen.h"

#if TAMSEL_HAVE_SOX
#include <sox.h>
#endif

namespace {

using common::CInterfacePtr;
using fenno::IFilterProcess;

const std::vector<uint8_t>& Wav() {
    static const std::vector<uint8_t> wav = wavgen::MakeWav({wavgen::Wave::Sine, 2, 16, 44100, 60 * 44100});
    return wav;
}

template <class T, class... Args>
CInterfacePtr<IFilterProcess> New(Args... args) {
    return CInterfacePtr<IFilterProcess>(new T(args...));
}

fenno::FilterChain ReverbAndPitch() {
    fenno::FilterChain early{New<fenno::CMultiTapDelayProcess>(std::vector<int32_t>{0, 309, 573, 838},
                                                               std::vector<int32_t>{0, 220, 485, 1014}, 0.0f, 0.25f)};
    fenno::FilterChain reverb{
        New<fenno::CMultiCombFilterProcess>(std::vector<int32_t>{1279, 1632, 1808, 1896},
                                            std::vector<int32_t>{1367, 1543, 1720, 2072}, 0.2f, 0.7f),
        New<fenno::CAllPassFilterProcess>(220, 0.7f), New<fenno::CAllPassFilterProcess>(88, 0.7f)};
    fenno::FilterChain shift{New<fenno::CPitchShiftProcess>(0.5f, 2048, 1024)};
    return {New<fenno::CReverbProcess>(std::move(early), std::move(reverb), 0.35f, 882),
            New<fenno::CPitchProcess>(std::move(shift), fenno::FilterChain{}, 0.5f, 1.0f)};
}

// One whole read of the filtered sound into `out`; false when it fails.
bool ReadFiltered(std::vector<uint8_t>& out, benchmark::State* timing) {
    const std::vector<uint8_t>& wav = Wav();
    if (timing) timing->PauseTiming();
    CInterfacePtr<ISoundData> source(new fenno::CSoundDataWav);
    CInterfacePtr<IWaveFormat> format(new fenno::CWaveFormat);
    source->LoadMemory(wav.data(), static_cast<uint32_t>(wav.size()));
    source->GetFormat(format.Get());
    CInterfacePtr<ISoundData> filtered(new fenno::CSoundDataFiltered(source.Get(), format.Get(), ReverbAndPitch()));
    out.resize(filtered->GetSize());
    if (timing) timing->ResumeTiming();
    uint32_t got = 0;
    return filtered->Read(out.data(), static_cast<uint32_t>(out.size()), &got) && got == out.size();
}

void BM_FilterReverbPitch60s(benchmark::State& state) {
    std::vector<uint8_t> out;
    if (!ReadFiltered(out, nullptr)) state.SkipWithError("filtered read failed");
    for (auto _ : state) {
        if (!ReadFiltered(out, &state)) state.SkipWithError("filtered read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 60 * 44100);
}
BENCHMARK(BM_FilterReverbPitch60s)->Unit(benchmark::kMillisecond);

#if TAMSEL_HAVE_SOX
void AddEffect(sox_effects_chain_t* chain, const char* name, std::vector<char*> args, sox_signalinfo_t* signal,
               const sox_signalinfo_t* out) {
    sox_effect_t* e = sox_create_effect(sox_find_effect(name));
    sox_effect_options(e, static_cast<int>(args.size()), args.data());
    sox_add_effect(chain, e, signal, out);
    free(e);
}

// sox's reverb, pitch and rate over the WAV; false when the chain did not run through.
bool SoxReverbPitch(std::vector<uint8_t>& wav, benchmark::State& state) {
    sox_format_t* in = sox_open_mem_read(wav.data(), wav.size(), nullptr, nullptr, "wav");
    sox_format_t* out = in ? sox_open_write("", &in->signal, nullptr, "null", nullptr, nullptr) : nullptr;
    if (!in || !out) {
        state.SkipWithError("sox cannot open the buffer");
        if (in) sox_close(in);
        return false;
    }
    sox_effects_chain_t* chain = sox_create_effects_chain(&in->encoding, &out->encoding);
    sox_signalinfo_t signal = in->signal;
    AddEffect(chain, "input", {reinterpret_cast<char*>(in)}, &signal, &in->signal);
    AddEffect(chain, "reverb", {}, &signal, &in->signal);
    char cents[] = "-1200";
    AddEffect(chain, "pitch", {cents}, &signal, &in->signal);
    AddEffect(chain, "rate", {}, &signal, &out->signal);
    AddEffect(chain, "output", {reinterpret_cast<char*>(out)}, &signal, &out->signal);
    const int flowed = sox_flow_effects(chain, nullptr, nullptr);
    const uint64_t written = out->olength;
    sox_delete_effects_chain(chain);
    sox_close(out);
    sox_close(in);
    // The whole sound must have gone through (a pitch change keeps the length).
    if (flowed != SOX_SUCCESS || written < 60u * 44100 * 2) {
        state.SkipWithError("sox did not run the effects");
        return false;
    }
    return true;
}

void BM_SoxReverbPitch60s(benchmark::State& state) {
    static const bool started = sox_init() == SOX_SUCCESS;
    if (!started) {
        state.SkipWithError("sox_init failed");
        return;
    }
    std::vector<uint8_t> wav = Wav();
    if (!SoxReverbPitch(wav, state)) return;
    for (auto _ : state)
        if (!SoxReverbPitch(wav, state)) return;
    state.SetItemsProcessed(state.iterations() * 60 * 44100);
}
BENCHMARK(BM_SoxReverbPitch60s)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
