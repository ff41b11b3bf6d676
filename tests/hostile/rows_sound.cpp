// Sound data, loop points and filter sets, read as the sound engine reads them: a whole sound is
// made from an archive entry and filled at its stated size, loop points are read from the entry,
// a filter set is built from the main EX list by its name.
#include <filesystem>
#include <fstream>
#include <string>

#include "exfile/exloader.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "libraries/savedata/savedata.h"
#include "platform/console.h"
#include "platform/files.h"
#include "sound/data/filterfactory.h"
#include "sound/data/sounddata.h"
#include "sound/data/soundfiles.h"
#include "sound/data/waveformat.h"
#include "sound/output/dsound.h"
#include "sound/volume/volume.h"
#include "tests/hostile/hostile.h"
#include "tools/exbin/exbin.h"
#include "tools/wavgen/wavgen.h"

namespace hostile {
namespace {

// The whole-sound buffer's fill: a buffer of the data's stated size, then one read of it.
Outcome LoadWholeSound(const Bytes& file, const std::string&) {
    common::CInterfacePtr<IWaveFormat> format(new fenno::CWaveFormat);
    common::CInterfacePtr<ISoundData> sound =
        fenno::CreateSoundDataFromMemory(file.data(), static_cast<uint32_t>(file.size()), format.Get());
    if (!sound.IsValid() || sound->GetSize() == 0 || sound->GetSize() > fenno::ds::DSBSIZE_MAX)
        return Outcome::kRefused;
    std::vector<uint8_t> block(sound->GetSize());
    uint32_t got = 0;
    return sound->Read(block.data(), sound->GetSize(), &got) && got == block.size() ? Outcome::kLoaded
                                                                                    : Outcome::kRefused;
}

// A data chunk stating the largest size a buffer takes over four bytes.
Bytes WavStatingMoreThanItHolds() {
    return wavgen::BuildRiff({{"fmt ", wavgen::FmtBody(2, 16, 44100), {}}, {"data", {1, 2, 3, 4}, 0x0FFFFFFF}});
}

// The Ogg page CRC: polynomial 0x04C11DB7, most significant bit first, no reflection.
uint32_t OggCrc(const Bytes& page) {
    uint32_t crc = 0;
    for (uint8_t b : page) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A short sound whose last page says it ends a trillion samples in.
Bytes OggOfAbsurdLength() {
    wavgen::SPcm pcm;
    pcm.frames = 4410;
    Bytes ogg = wavgen::MakeOgg(pcm);
    size_t last = 0;
    for (size_t i = 0; i + 27 <= ogg.size(); ++i)
        if (ogg[i] == 'O' && ogg[i + 1] == 'g' && ogg[i + 2] == 'g' && ogg[i + 3] == 'S') last = i;
    const uint64_t granule = uint64_t{1} << 40;
    for (int k = 0; k < 8; ++k) ogg[last + 6 + k] = static_cast<uint8_t>(granule >> (8 * k));
    for (int k = 0; k < 4; ++k) ogg[last + 22 + k] = 0;
    const uint32_t crc = OggCrc(Bytes(ogg.begin() + static_cast<std::ptrdiff_t>(last), ogg.end()));
    for (int k = 0; k < 4; ++k) ogg[last + 22 + k] = static_cast<uint8_t>(crc >> (8 * k));
    return ogg;
}

// A million chunks of one byte before the loop chunk.
Bytes WavOfManyChunks() {
    std::vector<wavgen::SChunk> chunks = {{"fmt ", wavgen::FmtBody(2, 16, 44100), {}}};
    chunks.reserve(1'000'002);
    for (int i = 0; i < 1'000'000; ++i) chunks.push_back({"pad ", {0}, {}});
    chunks.push_back({"smpl", wavgen::SmplBody(1, 2), {}});
    return wavgen::BuildRiff(chunks);
}

Outcome ReadLoopPoints(const Bytes& file, const std::string&) {
    int32_t start = 0, end = 0;
    fenno::ReadLoopPointsFromMemory(file.data(), file.size(), start, end);
    return start == 1 && end == 2 ? Outcome::kLoaded : Outcome::kRefused;
}

void PutName(Bytes& b, const std::string& name) {
    Put32(b, static_cast<uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
}

// The fault read: a filter set of 200,000 entries, each asked for by its place among all before
// it. Every entry is a gain filter.
Bytes FilterSetOfManyEntries() {
    const uint32_t entries = 200'000;
    const std::string kind = common::Cp932("種類");
    const std::string gain = common::Cp932("ゲイン");
    Bytes value;
    PutName(value, "");  // the tree's name field
    Put32(value, 0);     // the root: no value, one child
    Put32(value, 1);
    PutName(value, "set");
    Put32(value, 0);
    Put32(value, entries);
    for (uint32_t i = 0; i < entries; ++i) {
        PutName(value, "f" + std::to_string(i));
        Put32(value, 0);  // no value, one child: the kind
        Put32(value, 1);
        PutName(value, kind);
        Put32(value, 1);  // a value
        Put32(value, 3);  // string
        Put32(value, 4);  // size
        PutName(value, "");
        PutName(value, gain);
        Put32(value, 0);  // no children
    }
    exbin::SEntry entry;
    entry.name = common::Cp932("Ｅ＿音声加工");
    Bytes body;
    Put32(body, 6);
    Put32(body, static_cast<uint32_t>(4 + entry.name.size() + value.size()));
    PutName(body, entry.name);
    body.insert(body.end(), value.begin(), value.end());
    return exbin::BuildImageFromBody(body, 1);
}

Outcome BuildFilterSet(const Bytes& file, const std::string&) {
    std::string quiet;
    platform::SetConsoleCapture(&quiet);
    mainexfile::CreateMainEXFile();
    common::CInterfacePtr<IEXReader> reader =
        exfile::CreateEXReaderFromBinary(reinterpret_cast<const char*>(file.data()), static_cast<int32_t>(file.size()));
    if (reader.IsNull() || !mainexfile::GetEXReaderList()->AddBack(reader.Get())) return Outcome::kRefused;
    common::CInterfacePtr<IWaveFormat> format(new fenno::CWaveFormat);
    format->SetChannels(2);
    format->SetBitsPerSample(16);
    format->SetSamplesPerSec(44100);
    const bool built = !fenno::BuildNamedFilterChain("set", format.Get()).empty();
    platform::SetConsoleCapture(nullptr);
    return built ? Outcome::kLoaded : Outcome::kRefused;
}

// Volume.sav of the save folder: a whole image (two groups) and then 300 MB of zeros that take no
// disk. The file is a few hundred bytes at most; it was read whole.
Bytes VolumeImage() { return Bytes{0, 2, 50, 0, 0, 60, 1, 0}; }

Outcome LoadVolumeFile(const Bytes& file, const std::string& scratch) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    std::string folder;
    platform::files::ToEnginePath(scratch, folder);
    savedata::SetSaveFolder(folder + "\\");
    const std::string path = scratch + "/" + fenno::CSoundVolumeManager::kSaveName;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::filesystem::resize_file(path, 300u << 20);
    fenno::CSoundVolumeManager volumes;
    volumes.SetGroupCount(2);
    return volumes.Load() ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"volume-sav/three-hundred-megabytes", VolumeImage, LoadVolumeFile, Row::Expect::kRefused},
             Row{"wav/data-stated-past-the-bytes", WavStatingMoreThanItHolds, LoadWholeSound, Row::Expect::kLoaded},
             Row{"ogg/last-page-claiming-a-trillion-samples", OggOfAbsurdLength, LoadWholeSound},
             Row{"loop-points/chunks-by-the-million", WavOfManyChunks, ReadLoopPoints, Row::Expect::kLoaded},
             Row{"sound-filter/set-of-many-entries", FilterSetOfManyEntries, BuildFilterSet, Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
