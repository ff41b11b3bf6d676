/*
 * Keeps a compressed Ogg Vorbis stream in memory and hands out 16-bit PCM from it on demand.
 * Loading fills the copy, and Open then starts a vorbisfile decoder that reads the copy through
 * the callbacks and m_cursor. Read decodes into a queue of chunks and delivers from its front,
 * while m_delivered tracks the PCM position separately from the compressed one. Seek moves the
 * decoder and empties the queue. Reset brings all of this back to the unloaded state, and each
 * load begins with it.
 */
#include "sound/data/sounddataogg.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <vorbis/vorbisfile.h>

#include "foundation/filesystem/filesystem.h"

namespace fenno {
namespace {

// The most bytes asked of the decoder in one call, and so the largest chunk in the queue.
constexpr int kDecodeStep = 4096;

// The decoder hands back the source pointer given to ov_open_callbacks, which is the sound object
// itself, so these functions only cast it and forward the call.
size_t ReadCallback(void* out, size_t size, size_t count, void* source) {
    return static_cast<CSoundDataOgg*>(source)->CallbackRead(out, size, count);
}
int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    return static_cast<CSoundDataOgg*>(source)->CallbackSeek(offset, whence);
}
// There is nothing to close: the bytes belong to the sound object, not to the decoder.
int CloseCallback(void*) { return 0; }
long TellCallback(void* source) { return static_cast<CSoundDataOgg*>(source)->CallbackTell(); }

}  // namespace

bool OggPcmBytes(int64_t totalSamples, int channels, long rate, uint32_t* bytes) {
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    // The byte rate must fit in an int32_t too, because Open stores it in one. Stereo at 44100 Hz
    // needs 44100 * 2 * 2 = 176400.
    if (totalSamples < 0 || channels <= 0 || channels > 255 || rate <= 0 ||
        static_cast<uint64_t>(rate) * static_cast<uint64_t>(channels) * 2u > kMax)
        return false;
    const uint64_t n = static_cast<uint64_t>(totalSamples);
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
    // For stereo the limit is 2147483647 / 4 = 536870911 frames.
    if (n > kMax / (static_cast<uint64_t>(channels) * 2u)) return false;
    if (bytes) *bytes = static_cast<uint32_t>(n * static_cast<uint64_t>(channels) * 2u);
    return true;
}

CSoundDataOgg::CSoundDataOgg() = default;

// Deleting the OggVorbis_File alone would leak what the decoder allocated inside it, so ov_clear
// has to run first.
CSoundDataOgg::~CSoundDataOgg() { CloseDecoder(); }

size_t CSoundDataOgg::CallbackRead(void* out, size_t size, size_t count) {
    if (size == 0 || m_cursor >= m_copy.size()) return 0;
    // Counts whole items as fread does; a remainder smaller than one item stays unread. The test
    // above keeps size from being 0 here.
    const size_t items = std::min(count, (m_copy.size() - m_cursor) / size);
    std::memcpy(out, m_copy.data() + m_cursor, items * size);
    m_cursor += items * size;
    return items;
}

int CSoundDataOgg::CallbackSeek(int64_t offset, int whence) {
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(m_cursor); break;
    case SEEK_END: base = static_cast<int64_t>(m_copy.size()); break;
    default: return -1;
    }
    // Clamped into the copy; computed so that a hostile offset cannot overflow.
    const int64_t size = static_cast<int64_t>(m_copy.size());
    // The base already lies between 0 and the size, so neither comparison can overflow. In a copy
    // of 1000 bytes with the cursor at 900, a step of 200 exceeds the 100 left and ends at 1000,
    // and the seek still reports success.
    int64_t target;
    if (offset > size - base)
        target = size;
    else if (offset < -base)
        target = 0;
    else
        target = base + offset;
    m_cursor = static_cast<size_t>(target);
    return 0;
}

long CSoundDataOgg::CallbackTell() { return static_cast<long>(m_cursor); }

// Leaves m_opened as it is; Reset is what clears it.
void CSoundDataOgg::CloseDecoder() {
    if (m_vorbis) {
        ov_clear(m_vorbis.get());
        m_vorbis.reset();
    }
}

bool CSoundDataOgg::Reset() {
    m_copy.clear();
    // clear alone would keep the capacity, and the compressed file may be large.
    m_copy.shrink_to_fit();
    CloseDecoder();
    m_opened = false;
    m_decoded.clear();
    m_frontUsed = 0;
    m_channels = m_rate = m_blockAlign = m_avgBytesPerSec = 0;
    m_totalSamples = 0;
    m_totalBytes = 0;
    m_delivered = 0;
    m_cursor = 0;
    return true;
}

// Expects m_copy to be filled. Both loaders call Reset when this fails, so a half-opened state
// does not stay.
bool CSoundDataOgg::Open() {
    CloseDecoder();
    m_vorbis = std::make_unique<OggVorbis_File>();
    std::memset(m_vorbis.get(), 0, sizeof(OggVorbis_File));
    m_cursor = 0;
    // The order is fixed by the ov_callbacks struct: read, seek, close, tell.
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    // The decoder keeps this pointer as its source, so the object must stay at its address while
    // the decoder is open.
    if (ov_open_callbacks(this, m_vorbis.get(), nullptr, 0, callbacks) != 0) {
        // A failed open leaves nothing for ov_clear to free.
        m_vorbis.reset();
        return false;
    }
    // With -1 the total covers the whole stream, not one section of it.
    const ogg_int64_t total = ov_pcm_total(m_vorbis.get(), -1);
    const vorbis_info* info = ov_info(m_vorbis.get(), -1);
    // A negative total is an error code, not a length.
    uint32_t bytes = 0;
    if (!info || !OggPcmBytes(total, info->channels, info->rate, &bytes)) {
        CloseDecoder();
        return false;
    }
    m_totalSamples = total;
    m_channels = info->channels;
    m_rate = static_cast<int32_t>(info->rate);
    m_blockAlign = m_channels * 2;
    // Cannot overflow, since OggPcmBytes has already held this product to the int32_t range.
    m_avgBytesPerSec = m_blockAlign * m_rate;
    m_totalBytes = bytes;
    m_opened = true;
    return true;
}

bool CSoundDataOgg::LoadMemory(const void* bytes, uint32_t size) {
    Reset();
    if (!bytes || size == 0) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_copy.assign(p, p + size);
    if (!Open()) {
        Reset();
        return false;
    }
    m_delivered = 0;
    return true;
}

bool CSoundDataOgg::LoadFile(const char* path, uint32_t offset, uint32_t size) {
    Reset();
    if (!path) return false;
    filesystem::CFile file;
    if (!file.Open(path)) return false;
    const uint32_t fileSize = file.GetSize();
    // An offset at or past the end leaves 0 bytes, which the next test refuses. A file of 1000
    // bytes read from offset 200 to the end gives 800.
    const uint32_t n = size != 0xFFFFFFFFu ? size : (offset < fileSize ? fileSize - offset : 0);
    bool ok = false;
    // An explicit size reaching past the end is refused, not shortened. The sum is taken in 64
    // bits so that it cannot wrap back below the file size.
    if (n != 0 && offset < fileSize && static_cast<uint64_t>(offset) + n <= fileSize) {
        m_copy.resize(n);
        ok = file.Seek(offset) && file.Read(m_copy.data(), n) && Open();
    }
    file.Close();
    if (!ok) {
        Reset();
        return false;
    }
    m_delivered = 0;
    return true;
}

// First decodes until the queue holds enough, then copies from its front. If 6000 bytes are wanted
// and two chunks of 4096 arrive, the first is used up and dropped, and m_frontUsed stands at 1904
// in the second for the next call.
bool CSoundDataOgg::Read(void* buffer, uint32_t wanted, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    if (!m_opened || m_delivered >= m_totalBytes) return false;
    const uint32_t n = std::min(m_totalBytes - m_delivered, wanted);
    if (n > 0 && !buffer) return false;
    size_t held = 0;
    for (const auto& chunk : m_decoded) held += chunk.size();
    // Part of the front chunk may already be delivered. m_frontUsed is 0 whenever the queue is
    // empty, so this cannot go below zero.
    held -= m_frontUsed;
    while (held < n) {
        std::vector<uint8_t> chunk(kDecodeStep);
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples, which is what
        // GetFormat announces.
        const long got = ov_read(m_vorbis.get(), reinterpret_cast<char*>(chunk.data()), kDecodeStep, 0, 2, 1, &section);
        // 0 is the end of the stream and a negative value an error. Either way, what is already
        // queued is still delivered.
        if (got <= 0) break;
        chunk.resize(static_cast<size_t>(got));
        held += chunk.size();
        m_decoded.push_back(std::move(chunk));
    }
    uint32_t copied = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (copied < n && !m_decoded.empty()) {
        auto& front = m_decoded.front();
        const size_t take = std::min<size_t>(front.size() - m_frontUsed, n - copied);
        std::memcpy(out + copied, front.data() + m_frontUsed, take);
        copied += static_cast<uint32_t>(take);
        m_frontUsed += take;
        if (m_frontUsed == front.size()) {
            m_decoded.pop_front();
            m_frontUsed = 0;
        }
    }
    // Nothing decodable before the stream's stated end is a failure, not an empty success:
    // a caller reading until false would otherwise never stop.
    if (copied == 0 && n > 0) return false;
    m_delivered += copied;
    if (delivered) *delivered = copied;
    return true;
}

bool CSoundDataOgg::Seek(uint32_t position) {
    if (!m_opened) return false;
    const int bitsTimesChannels = 16 * m_channels;
    // Turns bytes into frames, widened first so that the product cannot overflow. In stereo, byte
    // 176400 is 176400 * 8 / 32 = frame 44100.
    const ogg_int64_t sample =
        static_cast<ogg_int64_t>(position) * 8 / (bitsTimesChannels != 0 ? bitsTimesChannels : 32);
    ov_pcm_seek(m_vorbis.get(), sample);
    // Queued chunks belong to the old position and would otherwise be played before the new one.
    m_decoded.clear();
    m_frontUsed = 0;
    m_delivered = position;
    return true;
}

bool CSoundDataOgg::GetFormat(IWaveFormat* format) {
    if (!format) return false;
    format->SetFormatTag(1);
    format->SetChannels(m_channels);
    format->SetSamplesPerSec(m_rate);
    format->SetAvgBytesPerSec(m_avgBytesPerSec);
    format->SetBlockAlign(m_blockAlign);
    format->SetBitsPerSample(16);
    return true;
}

}  // namespace fenno
