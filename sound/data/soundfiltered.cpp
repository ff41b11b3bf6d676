/*
 * Turns PCM from a wrapped source into floats, runs a filter chain over them and writes PCM back,
 * then lets the chain's tail follow once the source runs dry. Read takes the frame layout from the
 * held format, pulls source bytes and passes them to Filter, which widens, filters and narrows.
 * Callers count bytes in output frames, so a mono source made stereo shows twice its own size and
 * position. Read, Seek and GetPosition share m_tailFramesOut, the count of tail frames handed out,
 * which a seek starts again.
 */
#include "sound/data/soundfiltered.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "sound/data/filterfactory.h"

namespace fenno {
namespace {

// 8-bit PCM is unsigned around 128, so byte 0 gives -128 and 255 gives 127; 16-bit is signed and
// little-endian, so bytes 00 80 give -32768. Values keep this integer scale and are not brought to
// -1..1.
float Widen(const uint8_t* p, uint32_t sampleBytes) {
    if (sampleBytes == 1) return static_cast<float>(static_cast<int32_t>(p[0]) - 128);
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)));
}

// Truncated toward zero and saturated: a loud peak stays a peak instead of wrapping into a click.
void Narrow(float value, uint32_t sampleBytes, uint8_t* p) {
    // std::clamp lets a NaN through, and converting one to an integer is undefined.
    if (std::isnan(value)) value = 0.0f;
    if (sampleBytes == 1) {
        p[0] = static_cast<uint8_t>(static_cast<int32_t>(std::clamp(value, -128.0f, 127.0f)) + 128);
        return;
    }
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f)));
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The chain is built from the format as the caller gave it, before the other constructor may make
// it stereo.
CSoundDataFiltered::CSoundDataFiltered(ISoundData* source, IWaveFormat* format, const std::string& filterSetName)
    : CSoundDataFiltered(source, format, BuildNamedFilterChain(filterSetName, format)) {}

CSoundDataFiltered::CSoundDataFiltered(ISoundData* source, IWaveFormat* format, FilterChain chain)
    : m_source(source, true), m_format(format, true), m_chain(std::move(chain)) {
    // Sample rate and bit depth stay: 16-bit mono at 22050 Hz goes from align 2 and 44100 bytes a
    // second to 4 and 88200.
    if (format && format->GetChannels() == 1 && ChainNeedsStereo(m_chain)) {
        m_upmix = true;
        format->SetChannels(2);
        format->SetBlockAlign(format->GetBlockAlign() * 2);
        format->SetAvgBytesPerSec(format->GetAvgBytesPerSec() * 2);
    }
}

bool CSoundDataFiltered::Reset() {
    m_source.Reset();
    m_format.Reset();
    m_chain.clear();
    m_tailFramesOut = 0;
    return true;
}

bool CSoundDataFiltered::Layout(SLayout& layout) const {
    IWaveFormat* format = m_format.Get();
    if (!format) return false;
    const int32_t channels = format->GetChannels();
    const int32_t bits = format->GetBitsPerSample();
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    // Frames are counted by the sample layout, not by the stated block align, so that a format
    // whose block align disagrees can never make a read write past the caller's buffer.
    layout.sampleBytes = static_cast<uint32_t>(bits / 8);
    layout.channels = static_cast<uint32_t>(channels);
    // frameBytes() multiplies the two fields set above, so they come first. Upmixed 16-bit mono
    // takes 2 source bytes for 4 output bytes.
    layout.sourceFrameBytes = m_upmix ? layout.sampleBytes : layout.frameBytes();
    return true;
}

// Worked out from the source's whole size, not its position, so Read can subtract what it has
// already given.
int64_t CSoundDataFiltered::TailFrames(const SLayout& layout) const {
    ISoundData* source = m_source.Get();
    if (!source) return 0;
    const uint32_t frames = source->GetSize() / layout.sourceFrameBytes;
    return ChainTailLength(m_chain, static_cast<int32_t>(std::min<uint32_t>(frames, INT32_MAX)));
}

bool CSoundDataFiltered::Read(void* buffer, uint32_t wanted, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    ISoundData* source = m_source.Get();
    SLayout layout;
    if (!source || !buffer || !Layout(layout)) return false;
    // Rounded down to whole frames: 4099 bytes at 4 a frame ask for 1024. The cap fits the int32_t
    // that Filter casts to.
    const uint32_t requestedFrames = std::min<uint32_t>(wanted / layout.frameBytes(), INT32_MAX);
    const uint32_t sourceWanted = requestedFrames * layout.sourceFrameBytes;
    // A request far past the end allocates only for what the source still has.
    uint32_t ask = sourceWanted;
    const int32_t at = source->GetPosition();
    if (at >= 0 && static_cast<uint32_t>(at) <= source->GetSize()) {
        const uint32_t left = source->GetSize() - static_cast<uint32_t>(at);
        ask = std::min(ask, left - left % layout.sourceFrameBytes);
    }
    try {
        CScratch<uint8_t> raw;
        raw->resize(ask);
        uint32_t got = 0;
        // Only the bytes delivered count: at the end of the data the source answers false.
        if (ask > 0) (void)source->Read(raw->data(), ask, &got);
        // Filter reads this many bytes of raw, which holds only ask.
        got = std::min(got, ask);
        const int64_t sourceFrames = got / layout.sourceFrameBytes;
        int64_t outFrames = requestedFrames;
        // Compared with sourceWanted, not ask, which was already cut to what is left. With 1000
        // frames wanted, 300 left in the source and a tail of 500, this read gives 800 and the
        // next returns false.
        if (got < sourceWanted) {
            // The source has ended: what is left of the tail follows it.
            const int64_t tailLeft = std::max<int64_t>(TailFrames(layout) - m_tailFramesOut.load(), 0);
            outFrames = std::min<int64_t>(requestedFrames, sourceFrames + tailLeft);
        }
        if (outFrames <= 0) return false;
        if (!Filter(layout, raw->data(), got, outFrames, static_cast<uint8_t*>(buffer))) return false;
        // Adds 0 while the source fills the request.
        m_tailFramesOut += outFrames - sourceFrames;
        if (delivered) *delivered = static_cast<uint32_t>(outFrames) * layout.frameBytes();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CSoundDataFiltered::Filter(const SLayout& layout, const uint8_t* raw, uint32_t sourceBytes, int64_t outFrames,
                                uint8_t* out) {
    const uint32_t bytes = layout.sampleBytes;
    const int32_t frames = static_cast<int32_t>(outFrames);
    const size_t n = static_cast<size_t>(outFrames);
    if (layout.channels == 1) {
        CScratch<float> scratch;
        std::vector<float>& samples = *scratch;
        // Room for the whole read up front: a tail growing the vector never moves it.
        samples.reserve(std::max(n, static_cast<size_t>(sourceBytes / bytes)));
        samples.resize(sourceBytes / bytes);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = Widen(raw + i * bytes, bytes);
        RunChainMono(m_chain, samples, frames);
        // Brings the vector to exactly n, whatever length the chain left, since the loop below
        // indexes all n.
        samples.resize(n, 0.0f);
        for (size_t i = 0; i < n; ++i) Narrow(samples[i], bytes, out + i * bytes);
        return true;
    }
    const size_t sourceFrames = sourceBytes / layout.sourceFrameBytes;
    CScratch<float> leftScratch, rightScratch;
    std::vector<float>& left = *leftScratch;
    std::vector<float>& right = *rightScratch;
    left.reserve(std::max(n, sourceFrames));
    right.reserve(std::max(n, sourceFrames));
    left.resize(sourceFrames);
    right.resize(sourceFrames);
    for (size_t i = 0; i < sourceFrames; ++i) {
        const uint8_t* frame = raw + i * layout.sourceFrameBytes;
        left[i] = Widen(frame, bytes);
        right[i] = m_upmix ? left[i] : Widen(frame + bytes, bytes);
    }
    RunChainStereo(m_chain, left, right, frames);
    // Both sides as long as the read: a side a filter left shorter is padded with silence.
    left.resize(n, 0.0f);
    right.resize(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        // Interleaved, left first: 16-bit frame 3 has its left sample at byte 12 and its right at
        // 14.
        Narrow(left[i], bytes, out + i * 2 * bytes);
        Narrow(right[i], bytes, out + i * 2 * bytes + bytes);
    }
    return true;
}

// The position is in output bytes, so 4000 in an upmixed sound is 2000 in the source.
bool CSoundDataFiltered::Seek(uint32_t position) {
    ISoundData* source = m_source.Get();
    if (!source) return false;
    m_tailFramesOut = 0;
    return source->Seek(m_upmix ? position / 2 : position);
}

bool CSoundDataFiltered::IsOpen() {
    ISoundData* source = m_source.Get();
    return source && source->IsOpen();
}

bool CSoundDataFiltered::GetFormat(IWaveFormat* format) {
    IWaveFormat* held = m_format.Get();
    if (!held || !format) return false;
    format->SetFormatTag(held->GetFormatTag());
    format->SetChannels(held->GetChannels());
    format->SetSamplesPerSec(held->GetSamplesPerSec());
    format->SetAvgBytesPerSec(held->GetAvgBytesPerSec());
    format->SetBlockAlign(held->GetBlockAlign());
    format->SetBitsPerSample(held->GetBitsPerSample());
    return true;
}

int32_t CSoundDataFiltered::GetPosition() {
    ISoundData* source = m_source.Get();
    if (!source) return -1;
    const int32_t at = source->GetPosition();
    if (at < 0) return at;
    SLayout layout;
    const int64_t tail = Layout(layout) ? m_tailFramesOut.load() * layout.frameBytes() : 0;
    // Summed in 64 bits and capped below. An upmixed 16-bit source at byte 1000 with 50 tail
    // frames out gives 2000 + 200 = 2200.
    const int64_t position = static_cast<int64_t>(at) * (m_upmix ? 2 : 1) + tail;
    return static_cast<int32_t>(std::min<int64_t>(position, std::numeric_limits<int32_t>::max()));
}

uint32_t CSoundDataFiltered::GetSize() {
    ISoundData* source = m_source.Get();
    if (!source || m_format.IsNull()) return 0;
    const int64_t size = static_cast<int64_t>(source->GetSize()) * (m_upmix ? 2 : 1);
    SLayout layout;
    // A format that Layout refuses counts no tail, so only the source's size remains.
    const int64_t tail = Layout(layout) ? TailFrames(layout) * layout.frameBytes() : 0;
    return static_cast<uint32_t>(std::min<int64_t>(size + tail, std::numeric_limits<uint32_t>::max()));
}

}  // namespace fenno
