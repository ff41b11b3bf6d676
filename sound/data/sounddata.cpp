/*
 * Recognises a sound by its leading bytes, builds the matching ISoundData object and loads it from
 * memory. The second half serves failures: it looks at the same bytes again and puts into words
 * why they did not load. DetectSoundDataType steers both halves, so the wording follows the same
 * choice of kind as the loading.
 */
#include "sound/data/sounddata.h"

#include <cstring>
#include <new>
#include <string>

#include "sound/data/sounddataogg.h"
#include "sound/data/sounddatawav.h"
#include "sound/data/waveformat.h"

namespace fenno {

int DetectSoundDataType(const void* bytes, uint32_t size) {
    // The WAVE check reads bytes 8 to 11, so 12 bytes are the least that can be compared. The
    // limit holds for Ogg as well.
    if (!bytes || size <= 11) return kSoundDataUnknown;
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (std::memcmp(p, "Ogg", 3) == 0) return kSoundDataOgg;
    if (std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0) return kSoundDataWav;
    return kSoundDataUnknown;
}

common::CInterfacePtr<ISoundData> CreateSoundDataFromMemory(const void* bytes, uint32_t size, IWaveFormat* format) {
    if (!format) return {};
    common::CInterfacePtr<ISoundData> data;
    switch (DetectSoundDataType(bytes, size)) {
    case kSoundDataOgg: data.Attach(new CSoundDataOgg); break;
    case kSoundDataWav: data.Attach(new CSoundDataWav); break;
    default: return {};
    }
    try {
        // The format is asked for only after a successful load, and a failure of either step drops
        // the object. A returned sound therefore comes with a format that was filled in.
        if (!data->LoadMemory(bytes, size) || !data->GetFormat(format)) return {};
    } catch (const std::bad_alloc&) {
        // A sound too large for memory is one that does not load.
        return {};
    }
    return data;
}

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    // Goes from the last byte to the first, since the lowest byte is stored first. The bytes 44 AC
    // (hex) give AC, then AC44, which is 44100.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The chunks of a RIFF/WAVE image as far as their headers are whole: what its "fmt " chunk says
// and whether a "data" chunk follows.
std::string DescribeWav(const uint8_t* p, uint64_t n) {
    std::string fmt;
    uint32_t fmtSize = 0;
    bool data = false;
    // The first chunk follows the 12-byte RIFF header. A chunk header is read only when all its 8
    // bytes are there, and the 64-bit offset cannot wrap on a large size.
    for (uint64_t at = 12; at + 8 <= n && !data;) {
        const uint32_t size = Le(p + at + 4, 4);
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            fmtSize = size;
            if (size >= 16 && at + 8 + 16 <= n) {
                CWaveFormat f;
                f.SetFormatTag(static_cast<int32_t>(Le(p + at + 8, 2)));
                f.SetChannels(static_cast<int32_t>(Le(p + at + 10, 2)));
                f.SetSamplesPerSec(static_cast<int32_t>(Le(p + at + 12, 4)));
                f.SetBitsPerSample(static_cast<int32_t>(Le(p + at + 22, 2)));
                fmt = DescribeWaveFormat(&f);
            }
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            data = true;
        } else if (size >= 0x80000000u) {
            // The WAV loader refuses such a size as negative, so the description stops at the same
            // place.
            break;
        }
        at += 8 + static_cast<uint64_t>(size);
    }
    std::string out = "WAV";
    if (!fmt.empty()) out += " (" + fmt + ")";
    // The first matching reason wins. A size still at 0 covers both a missing chunk and an empty
    // one, and a chunk of 18 bytes is reported by its size even when a "data" chunk follows.
    if (fmtSize == 0)
        out += " without a whole \"fmt \" chunk";
    else if (fmtSize != 16)
        out += " whose \"fmt \" chunk has " + std::to_string(fmtSize) + " bytes (only the 16-byte PCM form is read)";
    else if (fmt.empty())
        out += " whose \"fmt \" chunk is cut short";
    else if (!data)
        out += " without a whole \"data\" chunk";
    else
        out += " whose chunks cannot be walked";
    return out;
}

}  // namespace

std::string DescribeWaveFormat(IWaveFormat* format) {
    if (!format) return "no format";
    std::string out = "format tag " + std::to_string(format->GetFormatTag());
    if (format->GetFormatTag() != 1) out += " (not PCM)";
    return out + ", " + std::to_string(format->GetBitsPerSample()) + " bits, " + std::to_string(format->GetChannels()) +
           " channels, " + std::to_string(format->GetSamplesPerSec()) + " Hz";
}

std::string DescribeUnloadableSound(const void* bytes, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!p || size == 0) return "no bytes";
    switch (DetectSoundDataType(bytes, size)) {
    case kSoundDataOgg: return "Ogg data that does not decode as Vorbis";
    case kSoundDataWav: return DescribeWav(p, size);
    default: break;
    }
    // The MP3 marks are tested before the length, so even a very short piece is named by its kind.
    if (size >= 3 && std::memcmp(p, "ID3", 3) == 0) return "MP3 data, which is not taken";
    // An MPEG audio frame starts with eleven set bits: all of the first byte and the top three of
    // the second. FF FB passes, as FB & E0 is E0.
    if (size >= 2 && p[0] == 0xFF && (p[1] & 0xE0) == 0xE0) return "MPEG audio (MP3) data, which is not taken";
    if (size <= 11) return std::to_string(size) + " bytes, too short for a sound file";
    return "neither WAV (RIFF/WAVE) nor Ogg data";
}

}  // namespace fenno
