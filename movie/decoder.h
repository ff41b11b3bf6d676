// An open OVEK movie: the file, everything read from its head (header, index, sound bytes) and the
// picture decoder. Pictures come out one at a time in file order; a seek request makes the next
// one come from another chunk, skipping forward to pictures that need nothing before that point.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/filesystem/filesystem.h"
#include "movie/header.h"
#include "movie/picture.h"
#include "movie/picturedecoder.h"

namespace ovek {

class COvekDecoder {
public:
    COvekDecoder();
    virtual ~COvekDecoder();
    COvekDecoder(const COvekDecoder&) = delete;
    COvekDecoder& operator=(const COvekDecoder&) = delete;

    // Opens the movie (a cp932 path) and reads its head: "OVEK", the header, an optional "TMNL"
    // chunk (skipped), the "SOND" chunk. False when anything is missing, short or refused (another
    // version than 3 or 5, a size above the limit: both with a trace line).
    bool Open(const std::string& path);
    // Decodes the next picture chunk into a buffer sized for the movie and stores its time stamp.
    // False at the end of the file, on a short read or an unknown tag, once closing was requested,
    // and while interrupted. A picture whose bit stream fails partway is still delivered (true).
    // With `chunks`, the call reads at most that many chunks, skipped ones included, and takes
    // those it read from it: false once it is spent.
    bool DecodeNextPicture(CPicture& picture, int32_t& timeStamp, uint32_t* chunks = nullptr);
    // The next DecodeNextPicture continues at this chunk offset; 0 asks for nothing. Any thread.
    void RequestSeek(uint32_t offset) { m_seek.store(offset); }
    // Carries out a requested seek now rather than in the next DecodeNextPicture, so that the
    // position (IsAtEnd) tells where decoding goes on. Only while no thread decodes.
    void ApplySeek();
    // Makes every later DecodeNextPicture fail (any thread); the file stays open until Close.
    void RequestClose() { m_closeRequested.store(true); }
    // Makes the DecodeNextPicture under way give up between chunks, and every later one fail,
    // until it is lifted (any thread): a thread skipping a long run of chunks is not waited for.
    void Interrupt(bool on) { m_interrupted.store(on); }
    // Closes the file. Only once no thread decodes any more.
    void Close();

    bool IsOpen() const { return m_file.IsOpen(); }
    bool IsCloseRequested() const { return m_closeRequested.load(); }
    // The decoding thread's position has reached the end of the file.
    bool IsAtEnd() const { return m_file.GetPosition() >= m_file.GetSize(); }
    const SOvekHeader& Header() const { return m_header; }
    const std::vector<uint8_t>& Sound() const { return m_sound; }
    CPictureDecoder& Pictures() { return m_pictures; }

private:
    bool ReadHead();

    filesystem::CFile m_file;
    SOvekHeader m_header;
    std::vector<uint8_t> m_sound;
    CPictureDecoder m_pictures;
    std::atomic<uint32_t> m_seek{0};
    int32_t m_skipState = 0;
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_interrupted{false};
    std::vector<uint8_t> m_data;  // the chunk being decoded, kept for its capacity
};

}  // namespace ovek
