// The private link between the runner and one of its debugging tools: a socketpair, one end
// handed to the tool as descriptor 3. Both sides speak frames:
//   u32 message, i64 wParam, i64 lParam, u32 n, n payload bytes (little-endian).
// A runner frame waits for the tool's acknowledgement (message 0, no payload); tool frames are
// not acknowledged. No global names are involved, so no other process can read or forge the data.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr size_t kToolFrameHeaderSize = 24;
// A frame announcing more is a broken or hostile peer: the link closes before any allocation.
inline constexpr uint32_t kToolFrameMaxPayload = 256u << 20;
// Frames that arrived but were not taken yet (each counted as its payload and
// kToolQueuedFrameCost): a peer that sends past this while its earlier frames wait, say while the
// runner waits for an acknowledgement, floods the link, which closes and drops them. One frame
// alone may always wait, whatever its size.
inline constexpr size_t kToolQueueMaxBytes = 64u << 20;
inline constexpr size_t kToolQueuedFrameCost = 64;
inline constexpr uint32_t kToolAckMessage = 0;
inline constexpr std::chrono::milliseconds kToolAckTimeout{5000};

struct SToolFrame {
    uint32_t message = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    std::vector<uint8_t> payload;
};

// Cuts a byte stream into frames. Payload storage grows with the bytes that actually arrived, so
// a length the peer announces but never sends costs nothing.
class CToolFrameReader {
public:
    // Takes the bytes; false once the stream is broken (an oversized frame), and from then on.
    bool Feed(const uint8_t* data, size_t size);
    // The next complete frame, in arrival order. The frame's old payload storage is kept for the
    // frames to come (see Recycle).
    bool Next(SToolFrame& frame);
    // Storage a frame's payload no longer needs: the next frame with a payload fills it instead of
    // allocating, so a stream of large frames reuses one buffer. Storage above 16 MiB is dropped.
    void Recycle(std::vector<uint8_t>&& storage);
    bool Broken() const { return m_broken; }
    // Where the current payload's next bytes go when it fills reused storage in place (empty
    // otherwise): a reader of the socket may receive into it and Commit what it received.
    std::span<uint8_t> Room();
    void Commit(size_t bytes);
    // True while part of a frame has arrived but not all of it.
    bool Partial() const { return m_have > 0; }

private:
    // The header is complete: its frame starts. False when it breaks the stream.
    bool StartPayload();

    uint8_t m_header[kToolFrameHeaderSize] = {};
    size_t m_have = 0;  // header bytes, then header + payload bytes of the current frame
    SToolFrame m_current;
    uint32_t m_length = 0;
    bool m_broken = false;
    bool m_inPlace = false;
    std::deque<SToolFrame> m_ready;
    std::vector<uint8_t> m_spare;
};
inline constexpr size_t kToolFrameSpareLimit = 16u << 20;

// The frame as bytes (header, then payload).
std::vector<uint8_t> EncodeToolFrame(uint32_t message, int64_t wParam, int64_t lParam,
                                     std::span<const uint8_t> payload);

// One end of a link. Not thread-safe: one thread uses an end.
class CToolLink;
std::unique_ptr<CToolLink> StartTool(const std::vector<std::string>& argv);

class CToolLink {
public:
    ~CToolLink();
    CToolLink(const CToolLink&) = delete;
    CToolLink& operator=(const CToolLink&) = delete;

    // Two connected ends (tests, and the runner's own ends before a tool is started).
    static bool MakePair(std::unique_ptr<CToolLink>& runner, std::unique_ptr<CToolLink>& tool);
    // The tool's side: the end a started tool received (its --link-fd argument).
    static std::unique_ptr<CToolLink> Adopt(int fd);

    // Non-zero, never reused within the process.
    uint64_t Id() const { return m_id; }
    bool IsOpen() const { return m_fd >= 0; }

    // Runner side: sends a frame and waits up to `timeout` for the acknowledgement; frames the
    // tool sends meanwhile are queued for Poll. A timeout, a closed peer or a broken stream
    // closes the link and answers false.
    bool Send(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
              std::chrono::milliseconds timeout = kToolAckTimeout);
    // Sends a frame without waiting for an answer (the tool's side, and its acknowledgements).
    bool Post(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
              std::chrono::milliseconds timeout = kToolAckTimeout);
    // Drops the frames that wait (a side that takes none, such as the IDE link's).
    void DiscardQueued();
    // Reads what has arrived without blocking and hands out the next queued frame. The frame's
    // old payload is dropped and its storage kept for the frames to come, so a loop over one
    // SToolFrame receives large frames without allocating.
    bool Poll(SToolFrame& frame);
    // Waits up to `timeout` for the next frame (the same storage reuse).
    bool Receive(SToolFrame& frame, std::chrono::milliseconds timeout);
    void Close();
    // For waiting on several links at once: the socket, and whether frames are already queued.
    int Descriptor() const { return m_fd; }
    bool HasQueued() const { return !m_queue.empty(); }

private:
    friend std::unique_ptr<CToolLink> StartTool(const std::vector<std::string>& argv);
    explicit CToolLink(int fd);
    // Reads once (up to `waitMs`); false when the link closed.
    bool ReadSome(int waitMs);
    // Moves the reader's complete frames to the queue; false (the link closed, the queue dropped)
    // once the queue passes its bound.
    bool QueueReady();
    void Dequeue(std::deque<SToolFrame>::iterator at);
    // The frame's header and payload straight from the caller's storage (no copy into one buffer).
    bool WriteFrame(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                    std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    uint64_t m_id = 0;
    CToolFrameReader m_reader;
    std::deque<SToolFrame> m_queue;
    size_t m_queuedBytes = 0;
};

// Starts a tool from an argument vector (never a shell) with the tool's end of a new link as
// descriptor 3 and "--link-fd=3" appended; no other descriptor is inherited. Works on both
// backends. Null when it cannot start (a missing program leaves no trace but a debugger line).
std::unique_ptr<CToolLink> StartTool(const std::vector<std::string>& argv);

// Tests: while installed, StartTool makes a link pair, hands the tool's end to the hook (an
// in-process fake tool) and keeps the runner's end when the hook answers true.
using ToolStartHook = std::function<bool(const std::vector<std::string>& argv, std::unique_ptr<CToolLink> tool)>;
void SetToolStartHook(ToolStartHook hook);

// The runner's links, kept by id so the plug-ins hold a number (as they would a window) and the
// main loop can poll every link in one place. Main thread; the table itself is locked.
// Starts the tool and keeps its link; 0 when it did not start.
uint64_t StartToolLink(const std::vector<std::string>& argv);
// Keeps a link made elsewhere (tests); its id.
uint64_t KeepToolLink(std::unique_ptr<CToolLink> link);
// Send on a kept link; false for an unknown or closed one (a closed one is forgotten).
bool SendToToolLink(uint64_t id, uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                    std::chrono::milliseconds timeout = kToolAckTimeout);
bool IsToolLinkOpen(uint64_t id);
void CloseToolLink(uint64_t id);
void CloseEveryToolLink();
// Hands every frame that has arrived on any kept link to `deliver` (link id, frame), in arrival
// order per link; a link found closed is forgotten. Frames that arrive while `deliver` runs wait
// for the next call.
void PollToolLinks(const std::function<void(uint64_t id, const SToolFrame& frame)>& deliver);
// Waits up to `timeout` until a kept link has something to read (or queued); with no link open it
// just sleeps that long. True when something arrived.
bool WaitForToolLinks(std::chrono::milliseconds timeout);
// While PollToolLinks delivers a frame on this thread: that frame and its link's id (the window
// message it became carries neither the payload nor the sender). Null otherwise.
const SToolFrame* DeliveredToolFrame(uint64_t& link);

}  // namespace platform
