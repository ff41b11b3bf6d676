/*
 * Finds the format and the PCM range of a RIFF/WAVE sound, then reads that range piece by piece.
 * LoadFile keeps the file open and reads from it, while LoadMemory reads from its own copy; the
 * parsers for both walk the chunks until "data". After that, Read and Seek work on absolute
 * offsets, with m_dataStart as the zero point. An m_dataStart of -1 means that no data was found,
 * and a failed load puts it back to that.
 */
#include "sound/data/sounddatawav.h"

#include <algorithm>
#include <cstring>

namespace fenno {
namespace {

uint32_t U32(const uint8_t* p) {
    // Each byte is widened before the shift, since a top byte of 0x80 or more would overflow a
    // signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The body size of a plain PCM "fmt " chunk. Both parsers refuse any other size.
constexpr uint32_t kFmtSize = 16;

}  // namespace

CSoundDataWav::~CSoundDataWav() { m_file.Close(); }

// Reads 16 bytes from the body, so the caller must have checked that they are there.
void CSoundDataWav::SetFormatFromBody(const uint8_t* body) {
    m_format.SetFormatTag(U16(body));
    m_format.SetChannels(U16(body + 2));
    m_format.SetSamplesPerSec(static_cast<int32_t>(U32(body + 4)));
    m_format.SetAvgBytesPerSec(static_cast<int32_t>(U32(body + 8)));
    m_format.SetBlockAlign(U16(body + 12));
    m_format.SetBitsPerSample(U16(body + 14));
}

bool CSoundDataWav::LoadMemory(const void* bytes, uint32_t size) {
    Reset();
    if (!bytes || size == 0) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_copy.assign(p, p + size);
    if (ParseMemory()) return true;
    // The format keeps what was read before the failure.
    m_file.Close();
    // An empty copy is what makes IsOpen answer false for a sound from memory.
    m_copy.clear();
    m_dataSize = 0;
    m_dataStart = -1;
    m_readPosition = 0;
    return false;
}

bool CSoundDataWav::ParseMemory() {
    const uint8_t* p = m_copy.data();
    const uint64_t n = m_copy.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    if (n < 16) return false;
    // Offsets in 64 bits: a chunk size near 2 GiB cannot wrap the walk.
    uint64_t at = 12;
    while (at + 4 <= n) {
        if (at + 8 > n) return false;  // every chunk needs its whole header
        const uint8_t* id = p + at;
        // Read as signed, so sizes from 0x80000000 up become negative and can be refused below.
        const int32_t chunkSize = static_cast<int32_t>(U32(p + at + 4));
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize != static_cast<int32_t>(kFmtSize) || at + 8 + kFmtSize > n) return false;
            // The walk ends at "data", so only a "fmt " chunk in front of it counts.
            SetFormatFromBody(p + at + 8);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Only the bytes that are there: every user sizes its buffer by the data size.
            m_dataSize = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint32_t>(chunkSize), n - (at + 8)));
            // Counted from the start of the copy, headers included. With a 16-byte "fmt " chunk
            // directly before "data" this is 12 + 24 + 8 = 44.
            m_dataStart = static_cast<int32_t>(at + 8);
            m_readPosition = static_cast<uint32_t>(at + 8);
            return true;
        } else if (chunkSize < 0) {
            // A negative size would walk backwards, possibly for ever.
            return false;
        }
        at += 8 + static_cast<uint64_t>(static_cast<uint32_t>(chunkSize));
    }
    return false;
}

// The offset and size are ignored: the file is parsed from its start. It stays open after success,
// because Read fetches the PCM from it, and m_copy stays empty.
bool CSoundDataWav::LoadFile(const char* path, uint32_t /*offset*/, uint32_t /*size*/) {
    Reset();
    if (!path || !m_file.Open(path)) return false;
    if (ParseFile()) return true;
    m_file.Close();
    m_dataSize = 0;
    m_dataStart = -1;
    m_readPosition = 0;
    return false;
}

bool CSoundDataWav::ParseFile() {
    uint8_t head[12];
    if (!m_file.Read(head, sizeof head)) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    for (;;) {
        uint8_t id[4];
        int32_t chunkSize = 0;
        if (!m_file.Read(id, 4) || !m_file.ReadInt(chunkSize)) return false;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint8_t body[kFmtSize];
            if (chunkSize != static_cast<int32_t>(kFmtSize) || !m_file.Read(body, kFmtSize)) return false;
            SetFormatFromBody(body);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Only the bytes that are there, as from memory.
            const uint32_t left = m_file.GetSize() - std::min(m_file.GetSize(), m_file.GetPosition());
            // Compared as unsigned, so a size of 0xFFFFFFFF is cut to the bytes left in the file
            // and not taken as negative.
            m_dataSize = std::min(static_cast<uint32_t>(chunkSize), left);
            // The file now stands at the first PCM byte, where the first Read without a Seek
            // begins.
            m_dataStart = static_cast<int32_t>(m_file.GetPosition());
            m_readPosition = m_file.GetPosition();
            return true;
        } else {
            if (chunkSize < 0) return false;
            // Added in 64 bits so that a sum past the 32-bit range is refused. Wrapped, it would
            // lead back to an earlier chunk and could repeat the walk without end.
            const uint64_t next = static_cast<uint64_t>(m_file.GetPosition()) + static_cast<uint32_t>(chunkSize);
            if (next > 0xFFFFFFFFu || !m_file.Seek(static_cast<uint32_t>(next))) return false;
        }
    }
}

// The result tells only how closing the file went; the rest is cleared in either case.
bool CSoundDataWav::Reset() {
    const bool closed = m_file.Close();
    m_dataSize = 0;
    m_dataStart = -1;
    m_format.SetFormatTag(0);
    m_format.SetChannels(0);
    m_format.SetSamplesPerSec(0);
    m_format.SetAvgBytesPerSec(0);
    m_format.SetBlockAlign(0);
    m_format.SetBitsPerSample(0);
    m_readPosition = 0;
    m_copy.clear();
    m_copy.shrink_to_fit();
    return closed;
}

// A sound has one source at a time, the open file or a copy that is not empty.
bool CSoundDataWav::IsOpen() { return m_file.IsOpen() || !m_copy.empty(); }

bool CSoundDataWav::Read(void* buffer, uint32_t wanted, uint32_t* delivered) {
    if (delivered) *delivered = 0;
    if (!IsOpen() || m_dataStart < 0) return false;
    // Cannot go negative: loading sets both offsets equal, and Read and Seek place the read
    // position at or after the start. A start of 44 and a read position of 1044 give 1000.
    const uint32_t position = m_readPosition - static_cast<uint32_t>(m_dataStart);
    if (position >= m_dataSize) return false;
    // The last read may be short. With 1500 bytes of data, position 1000 and 800 wanted, 500 are
    // delivered and the next call returns false.
    const uint32_t n = std::min(m_dataSize - position, wanted);
    if (n > 0 && !buffer) return false;
    if (m_file.IsOpen()) {
        // Reads at the file's own cursor, which must match m_readPosition. That is why Seek moves
        // both.
        if (n > 0 && !m_file.Read(buffer, n)) return false;
    } else {
        // A "data" size beyond the bytes loads, but a read never goes past them.
        if (static_cast<uint64_t>(m_readPosition) + n > m_copy.size()) return false;
        if (n > 0) std::memcpy(buffer, m_copy.data() + m_readPosition, n);
    }
    m_readPosition += n;
    if (delivered) *delivered = n;
    return true;
}

bool CSoundDataWav::Seek(uint32_t position) {
    // The end itself is no valid target, so in empty data every seek fails.
    if (!IsOpen() || m_dataStart < 0 || position >= m_dataSize) return false;
    const uint64_t target = static_cast<uint64_t>(m_dataStart) + position;
    if (target > 0xFFFFFFFFu) return false;
    // The file is moved first, so a failed seek leaves m_readPosition unchanged.
    if (m_file.IsOpen() && !m_file.Seek(static_cast<uint32_t>(target))) return false;
    m_readPosition = static_cast<uint32_t>(target);
    return true;
}

bool CSoundDataWav::GetFormat(IWaveFormat* format) {
    if (!format || !IsOpen()) return false;
    format->SetFormatTag(m_format.GetFormatTag());
    format->SetChannels(m_format.GetChannels());
    format->SetSamplesPerSec(m_format.GetSamplesPerSec());
    format->SetAvgBytesPerSec(m_format.GetAvgBytesPerSec());
    format->SetBlockAlign(m_format.GetBlockAlign());
    format->SetBitsPerSample(m_format.GetBitsPerSample());
    return true;
}

int32_t CSoundDataWav::GetPosition() {
    if (!IsOpen() || m_dataStart < 0) return -1;
    // Both offsets count from the start of the file or copy; the difference is the position within
    // the PCM data.
    return static_cast<int32_t>(m_readPosition - static_cast<uint32_t>(m_dataStart));
}

}  // namespace fenno
