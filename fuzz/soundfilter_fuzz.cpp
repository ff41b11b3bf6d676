// Filter sets from hostile EX text: every set (the children of "Ｅ＿音声加工", and every top-level
// tree read as a set) is built for a mono and a stereo format, run over short blocks, and played
// through filtered sound data from the main EX list. Nothing may crash, hand back a value that
// is not a finite number, grow a block past its request or deliver more than was asked.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exfile/exloader.h"
#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "sound/data/filterfactory.h"
#include "sound/data/sounddatawav.h"
#include "sound/data/soundfiltered.h"
#include "tests/support/shell_fakes.h"
#include "tools/wavgen/wavgen.h"

namespace {

constexpr size_t kMaxSets = 16;
constexpr int32_t kBlock = 256;
constexpr int32_t kRequest = 512;

void Check(const std::vector<float>& samples) {
    if (samples.size() > static_cast<size_t>(kRequest)) std::abort();
    for (float s : samples)
        if (!std::isfinite(s)) std::abort();
}

void RunBlocks(IEXTreeReader* set, fenno::CWaveFormat& format) {
    const fenno::FilterChain chain = fenno::BuildFilterChain(set, &format);
    std::vector<float> mono(kBlock), left(kBlock), right(kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
        mono[i] = left[i] = 20000.0f * std::sin(0.07f * static_cast<float>(i));
        right[i] = i == 0 ? -32768.0f : 0.0f;
    }
    for (int round = 0; round < 2; ++round) {
        fenno::RunChainMono(chain, mono, kRequest);
        fenno::RunChainStereo(chain, left, right, kRequest);
        Check(mono);
        Check(left);
        Check(right);
        mono.resize(kBlock / 2);
        left.resize(kBlock / 2);
        right.resize(kBlock / 2);
    }
}

void Play(const std::string& name, const wavgen::SPcm& pcm) {
    const std::vector<uint8_t> wav = wavgen::MakeWav(pcm);
    common::CInterfacePtr<ISoundData> source(new fenno::CSoundDataWav);
    common::CInterfacePtr<IWaveFormat> format(new fenno::CWaveFormat);
    if (!source->LoadMemory(wav.data(), static_cast<uint32_t>(wav.size())) || !source->GetFormat(format.Get())) return;
    common::CInterfacePtr<ISoundData> filtered(new fenno::CSoundDataFiltered(source.Get(), format.Get(), name));
    const uint32_t size = filtered->GetSize();
    std::vector<uint8_t> buffer(4096);
    uint64_t total = 0;
    for (int round = 0; round < 64; ++round) {
        const uint32_t want = round % 3 == 0 ? 4096 : 1000;
        uint32_t got = 0;
        if (!filtered->Read(buffer.data(), want, &got)) break;
        if (got > want || got == 0) std::abort();
        total += got;
    }
    if (total > size) std::abort();
    if (filtered->Seek(0)) {
        uint32_t got = 0;
        filtered->Read(buffer.data(), 4096, &got);
        if (got > 4096) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = mainexfile::CreateMainEXFile();
    (void)made;
    static const std::string kSets = common::Cp932("Ｅ＿音声加工");
    // Answers Emvo constants, so that values written as ::Name reach the filters too.
    static testing_shell::FakeHost* debugFile = [] {
        testing_shell::SHostSettings settings;
        settings.namedValues.ints = {{"I", 100000}};
        settings.namedValues.floats = {{"F", 0.5f}};
        return new testing_shell::FakeHost(settings);
    }();
    common::CInterfacePtr<exfile::CEXReader> reader(new exfile::CEXReader);
    (void)reader->LoadText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), debugFile);

    // Names of the sets under the filter key, and top-level trees as sets of their own.
    std::vector<std::string> names;
    common::CEXTreeReader sets(reader->GetTree(kSets.c_str()));
    for (int32_t i = 0; sets.Get() && i < sets.Get()->CountTrees() && names.size() < kMaxSets; ++i)
        names.push_back(sets.GetTreeName(i));
    std::vector<IEXTreeReader*> trees;
    for (const std::string& name : names) trees.push_back(sets.GetTree(name));
    common::CEXTreeReader root(reader.Get());
    for (int32_t i = 0; i < reader->CountTrees() && trees.size() < 2 * kMaxSets; ++i)
        trees.push_back(reader->GetTree(root.GetTreeName(i).c_str()));

    // Rates a broken sound file may state: ordinary, none, negative, huge.
    const int32_t rates[] = {22050, 0, -44100, 1 << 30};
    fenno::CWaveFormat mono, stereo;
    mono.SetChannels(1);
    mono.SetBitsPerSample(16);
    mono.SetSamplesPerSec(44100);
    stereo.SetChannels(2);
    stereo.SetBitsPerSample(8);
    stereo.SetSamplesPerSec(rates[size % 4]);
    for (IEXTreeReader* tree : trees) {
        RunBlocks(tree, mono);
        RunBlocks(tree, stereo);
    }

    mainexfile::GetEXReaderList()->AddBack(reader.Get());
    for (const std::string& name : names) {
        Play(name, {wavgen::Wave::Sine, 1, 16, 44100, 3000});
        Play(name, {wavgen::Wave::Counter, 2, 8, 22050, 1500});
    }
    mainexfile::GetEXReaderList()->Remove(reader.Get());
    return 0;
}
