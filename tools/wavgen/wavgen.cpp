/*
 * Turns a wave description into the bytes of a WAV or Ogg Vorbis file held in memory. Both outputs
 * draw their samples from one level function, which yields a 16-bit value for a frame and channel;
 * the WAV path packs these into interleaved bytes and wraps them in RIFF chunks, while the Ogg
 * path scales them to floats and feeds the encoder block by block. For a tune, the text is first
 * parsed into notes with a pitch and a frame count, and a cursor created per output finds the note
 * under the current frame. That cursor is the one piece of state carried from sample to sample.
 */
#include "tools/wavgen/wavgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <vorbis/vorbisenc.h>

#include "tools/common/toolfile.h"

namespace wavgen {
namespace {

// Writes the low byte first, as RIFF requires whatever the host's byte order: 0x1234 becomes 34
// 12. Bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr double kPi = 3.14159265358979323846;

// A plucked tone `at` frames into a note of `length` frames: full level after 5 ms, falling to a
// fifth by its end, faded out over its last 5 ms so that notes join without clicks.
double NoteLevel(const SNote& note, uint32_t at, int rate) {
    // A rest has a pitch of 0 and is silent; it still takes up its frames in the tune.
    if (note.hz <= 0.0) return 0.0;
    const double t = double(at) / rate;
    // The 5 ms expressed in frames: 220.5 at 44100 Hz.
    const double edge = 0.005 * rate;
    // The exponent runs from 0 to nearly -1.6 over the note, and exp(-1.6) is about 0.2. The max()
    // avoids a division by zero for a note of no frames.
    double env = std::exp(-1.6 * double(at) / std::max<uint32_t>(note.frames, 1));
    if (at < edge) env *= at / edge;
    // The subtraction is unsigned, so `at` must be below note.frames; CNoteCursor::At ensures
    // this. In a note shorter than 10 ms both ramps overlap and their factors multiply.
    if (note.frames - at < edge) env *= (note.frames - at) / edge;
    // The fundamental and its octave are weighted 0.8 and 0.2, so their sum stays within [-1, 1]
    // and the scaling in Level16 cannot leave the 16-bit range.
    return env * (std::sin(2 * kPi * note.hz * t) * 0.8 + std::sin(4 * kPi * note.hz * t) * 0.2);
}

// The note a frame of a tune falls in. Frames are asked for in rising order, so the walk over
// the notes is done once for the whole tune, not once per frame.
class CNoteCursor {
public:
    // Keeps a reference and no copy, so the vector must outlive the cursor and stay unchanged
    // meanwhile. MakePcm and MakeOgg pass the notes of their own argument, which lasts for the
    // whole call.
    explicit CNoteCursor(const std::vector<SNote>& notes) : m_notes(notes) {}
    // The note holding `frame` and how far into it the frame lies; null past the last note.
    const SNote* At(uint32_t frame, uint32_t& into) {
        // A frame before the current note restarts the walk from the first note. Asking for the
        // same frame again, as happens for each further channel, moves nothing.
        if (frame < m_start) m_index = 0, m_start = 0;
        // With notes of 100 and 50 frames, frame 100 is already the second note with `into` 0. A
        // note of 0 frames is stepped over, because the frame is never below its end.
        while (m_index < m_notes.size() && frame >= m_start + m_notes[m_index].frames)
            m_start += m_notes[m_index++].frames;
        if (m_index == m_notes.size()) return nullptr;
        into = static_cast<uint32_t>(frame - m_start);
        return &m_notes[m_index];
    }

private:
    const std::vector<SNote>& m_notes;
    size_t m_index = 0;
    // The sum of the frames of the notes before m_index; the two must change together. It is 64
    // bits wide so that adding up 32-bit lengths does not wrap.
    uint64_t m_start = 0;
};

// The level of a sample in [-32768, 32767].
int32_t Level16(const SPcm& pcm, uint32_t frame, int channel, CNoteCursor& notes) {
    switch (pcm.wave) {
    case Wave::Notes: {
        uint32_t into = 0;
        const SNote* note = notes.At(frame, into);
        // Peaks at 12000 of 32767 and ignores the channel, so a tune sounds the same on every
        // channel. Frames past the last note are silent.
        return note ? static_cast<int32_t>(std::lround(12000.0 * NoteLevel(*note, into, pcm.rate))) : 0;
    }
    case Wave::Impulse: return frame == 0 ? 32767 : 0;
    case Wave::DC: return 16384;
    case Wave::Sine: {
        // At 44100 Hz one period of 441 Hz is exactly 100 frames.
        const double phase = 2.0 * 3.14159265358979323846 * 441.0 * frame / pcm.rate;
        // Each channel is shifted by half a radian from the one before, so the channels of a sine
        // differ.
        return static_cast<int32_t>(std::lround(16384.0 * std::sin(phase + channel * 0.5)));
    }
    case Wave::Counter: break;
    }
    // The count wraps at 16 bits and is then read as signed: frame 32767 gives 32767, frame 32768
    // gives -32768. Channel 1 runs 256 ahead of channel 0.
    return static_cast<int16_t>(static_cast<uint16_t>(frame + channel * 0x100));
}

// The pitch of a note name (A4 is 440 Hz); false for anything else.
bool NoteHz(const std::string& name, double& hz) {
    // Indexed by letter minus 'A', so A and B come first although they lie highest in an octave
    // that starts at C.
    static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G above C
    size_t i = 1;
    const bool letter = name[0] >= 'A' && name[0] <= 'G';
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) ++i;
    // Requires the octave digit to be the last character, which also keeps name[i] within the
    // text. Testing the letter before the next line keeps the index into kSteps in range.
    if (!letter || i + 1 != name.size() || name[i] < '0' || name[i] > '8') return false;
    // `i` is 2 just when an accidental was read. The result may leave 0..11, which the next line
    // absorbs: Cb4 gives -1 and so the pitch of B3, B#4 gives 12 and so that of C5.
    const int semitone = kSteps[name[0] - 'A'] + (i == 2 ? (name[1] == '#' ? 1 : -1) : 0);
    // MIDI numbering: C4 is 12 * 5 + 0 = 60 and A4 is 60 + 9 = 69, the reference in the formula
    // below, where 12 semitones double the frequency.
    const int midi = 12 * (name[i] - '0' + 1) + semitone;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

}  // namespace

// Notes are appended as they are read, so after a failure `notes` still holds those before the bad
// one; callers must go by the return value.
bool ParseNotes(const std::string& text, int rate, std::vector<SNote>& notes, std::string* error) {
    notes.clear();
    size_t at = 0;
    int count = 0;
    uint64_t total = 0;
    std::string word;
    // Captures `count` and `word` by reference, so the message names the note being read at the
    // time, counted from 1.
    auto fail = [&](const std::string& why) {
        if (error) *error = "note " + std::to_string(count) + ", \"" + word + "\": " + why;
        return false;
    };
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // For the last word find() returns npos, which min() turns into the end of the text.
        const size_t end = std::min(text.find(' ', at), text.size());
        word = text.substr(at, end - at);
        at = end;
        ++count;
        const size_t colon = word.find(':');
        if (colon == std::string::npos) return fail("no length (a note is NAME:MS, as C4:250 or R:100)");
        if (colon == 0) return fail("no name before the ':' (a note is NAME:MS, as C4:250 or R:100)");
        const std::string name = word.substr(0, colon), ms = word.substr(colon + 1);
        if (ms.empty()) return fail("no length after the ':' (a note is NAME:MS, as C4:250 or R:100)");
        // Five digits are enough for 60000 and keep std::stol from throwing on a huge number;
        // allowing digits alone also refuses signs and fractions.
        if (ms.size() > 5 || ms.find_first_not_of("0123456789") != std::string::npos)
            return fail("the length " + ms + " is no whole number of ms from 1 to 60000");
        const long length = std::stol(ms);
        if (length < 1 || length > 60000) return fail("the length " + ms + " is not from 1 to 60000 ms");
        SNote note;
        note.frames = static_cast<uint32_t>(length * rate / 1000);
        // The sum is the file's length in frames, which must not wrap nor pass what --frames takes.
        total += note.frames;
        if (total > kMaxFrames)
            return fail("the tune passes " + std::to_string(kMaxFrames) + " frames (" +
                        std::to_string(kMaxFrames / static_cast<uint64_t>(rate > 0 ? rate : 1)) + " s at " +
                        std::to_string(rate) + " Hz)");
        // A rest keeps the default pitch of 0, which NoteLevel renders as silence.
        if (name != "R") {
            if (!NoteHz(name, note.hz)) {
                // A lower-case letter is the likeliest slip; say so rather than list the form.
                std::string capital = name;
                // Computed for any first character, but meaningful only for a lower-case one,
                // which the condition below tests before using it: "c4" is answered with "C4",
                // while "h4" gets the general message.
                capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
                double hz = 0;
                if (name[0] >= 'a' && name[0] <= 'z' && (capital == "R" || NoteHz(capital, hz)))
                    return fail("the name " + name + " is no note: the letter is a capital (" + capital + ")");
                return fail("the name " + name + " is no note: a letter A..G, an optional # or b, an octave 0..8 (A4 " +
                            "is 440 Hz), or R for a rest");
            }
        }
        notes.push_back(note);
    }
    // Reached without an earlier error when the text is empty or holds nothing but spaces.
    if (notes.empty()) {
        if (error) *error = "the tune has no notes (a note is NAME:MS, as C4:250 or R:100)";
        return false;
    }
    return true;
}

std::vector<uint8_t> MakePcm(const SPcm& pcm) {
    std::vector<uint8_t> out;
    const int bytes = pcm.bits / 8;
    // The cast makes the product size_t from the first factor on, so that it is not computed in 32
    // bits.
    out.reserve(static_cast<size_t>(pcm.frames) * pcm.channels * (bytes > 0 ? bytes : 1));
    CNoteCursor notes(pcm.notes);
    for (uint32_t f = 0; f < pcm.frames; ++f) {
        for (int c = 0; c < pcm.channels; ++c) {
            // 8-bit WAV samples are unsigned with silence at 128: the top byte of the 16-bit level
            // is moved up by 128, so a dc level of 16384 gives 64 + 128 = 192. The counter
            // bypasses Level16 because the shift would discard its low byte, the part that changes
            // with each frame.
            if (pcm.bits == 8) {
                if (pcm.wave == Wave::Counter)
                    out.push_back(static_cast<uint8_t>(f + c));
                else
                    out.push_back(static_cast<uint8_t>((Level16(pcm, f, c, notes) >> 8) + 128));
            } else {
                const uint32_t v = static_cast<uint16_t>(Level16(pcm, f, c, notes));
                for (int b = 0; b < bytes; ++b) out.push_back(b < 2 ? static_cast<uint8_t>(v >> (8 * b)) : 0);
            }
        }
    }
    return out;
}

std::vector<uint8_t> FmtBody(int channels, int bits, int rate) {
    std::vector<uint8_t> body;
    // Bytes per frame over all channels: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate
    // of 176400.
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    // Format tag 1 means uncompressed PCM.
    Put16(body, 1);
    Put16(body, static_cast<uint32_t>(channels));
    Put32(body, static_cast<uint32_t>(rate));
    Put32(body, align * static_cast<uint32_t>(rate));
    Put16(body, align);
    Put16(body, static_cast<uint32_t>(bits));
    return body;
}

// Nine header fields and six for the loop, 4 bytes each: 60 bytes in a fixed order, so the zero
// fields must be written too.
std::vector<uint8_t> SmplBody(uint32_t start, uint32_t end) {
    std::vector<uint8_t> body;
    for (int i = 0; i < 7; ++i) Put32(body, 0);  // manufacturer ... SMPTE offset
    Put32(body, 1);                              // one loop
    Put32(body, 0);                              // no sampler data
    Put32(body, 0);                              // cue point id
    Put32(body, 0);                              // forward
    Put32(body, start);
    Put32(body, end);
    Put32(body, 0);  // fraction
    Put32(body, 0);  // endless
    return body;
}

std::vector<uint8_t> BuildRiff(const std::vector<SChunk>& chunks) {
    std::vector<uint8_t> body;
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    for (const auto& c : chunks) {
        // Pads a short id with spaces and cuts a long one, so that a chunk header is always 8
        // bytes.
        for (int i = 0; i < 4; ++i)
            body.push_back(i < static_cast<int>(c.id.size()) ? static_cast<uint8_t>(c.id[i]) : ' ');
        Put32(body, static_cast<uint32_t>(c.sizeField ? *c.sizeField : static_cast<int32_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
    }
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // Counts the bytes really present, "WAVE" and the chunk headers included, even where a chunk
    // states a false size of its own. A WAV without a loop gives 36 plus the length of its data.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> MakeWav(const SPcm& pcm, std::optional<std::pair<uint32_t, uint32_t>> loop) {
    std::vector<SChunk> chunks;
    chunks.push_back({"fmt ", FmtBody(pcm.channels, pcm.bits, pcm.rate), {}});
    // The loop goes before "data". The empty braces leave sizeField unset, so the headers carry
    // the true body lengths.
    if (loop) chunks.push_back({"smpl", SmplBody(loop->first, loop->second), {}});
    chunks.push_back({"data", MakePcm(pcm), {}});
    return BuildRiff(chunks);
}

std::vector<uint8_t> MakeOgg(const SPcm& pcm) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Nonzero means that the encoder has no mode for these channels and this rate. The info must
    // be cleared on this path as well, and the empty vector tells the caller.
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, 0.4f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x54414D53);
    ogg_page og;
    ogg_packet op;
    // Copies the page at once, because its pointers refer to memory of the stream that later calls
    // reuse.
    auto putPage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        // A Vorbis stream has to open with these three packets in this order. They are flushed
        // rather than paged out, so that the audio starts on a new page.
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comment);
        ogg_stream_packetin(&os, &code);
        while (ogg_stream_flush(&os, &og) != 0) putPage(og);
    }
    // Takes every block the encoder has ready, passes it through the bitrate stage and writes the
    // pages that have filled up. Part of a page may stay in the stream until a later call or the
    // final flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) putPage(og);
            }
        }
    };
    constexpr uint32_t kBlock = 1024;
    CNoteCursor notes(pcm.notes);
    for (uint32_t at = 0; at < pcm.frames; at += kBlock) {
        // The last block holds the remainder: 44100 frames make 43 blocks of 1024 and one of 68.
        const uint32_t n = std::min(kBlock, pcm.frames - at);
        // The encoder wants one float array per channel, not interleaved samples. It has to be
        // requested anew for each block, and the count reported once it is filled.
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (uint32_t i = 0; i < n; ++i)
            for (int c = 0; c < pcm.channels; ++c) buffer[c][i] = Level16(pcm, at + i, c, notes) / 32768.0f;
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Writing 0 frames marks the end of the stream; the drain after it collects the samples the
    // encoder was still holding back. With no frames at all, this is what ends the file properly.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og) != 0) putPage(og);
    ogg_stream_clear(&os);
    // Cleared in the reverse order of their setup: the block depends on the dsp state, and that on
    // the info, which therefore goes last.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    return toolfile::WriteWhole(path, bytes, why);
}

}  // namespace wavgen
