/*
 * Exchanges framed messages with a tool process over a local stream socket. Bytes from the socket
 * pass through the frame reader, which cuts them into frames, and on into the link's queue, from
 * which Poll and Receive hand them out and Send picks its acknowledgement. Writing also reads when
 * the socket has no room, so the queue can grow during a send. StartTool makes a socket pair and
 * gives one end to the child. Kept links live in a locked table under their ids; PollToolLinks
 * delivers their frames to a callback and drops the links that have closed.
 */
#include "platform/toollink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/process.h"

namespace platform {
namespace {

// Starts at 1 so that 0 is free to mean no link, as KeepToolLink answers for a null one.
std::atomic<uint64_t> g_nextId{1};
constexpr size_t kToolFrameReserveStep = 8u << 20;

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int64_t GetI64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutI64(uint8_t* p, int64_t value) {
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Frame layout, low byte first: message at 0, wParam at 4, lParam at 12 and payload length at 20,
// 24 bytes in all. StartPayload reads the same offsets, so the two must change together.
void MakeHeader(uint8_t* h, uint32_t message, int64_t wParam, int64_t lParam, uint32_t length) {
    PutU32(h, message);
    PutI64(h + 4, wParam);
    PutI64(h + 12, lParam);
    PutU32(h + 20, length);
}

// Whole milliseconds, cut down: 0.9 ms left counts as 0, which callers take as expired. The upper
// bound keeps the value inside an int; the wait loops ask again after each wait, so a longer
// deadline is served in pieces.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000 * 1000));
}

std::mutex g_toolHookLock;
ToolStartHook g_toolHook;

std::mutex g_tableLock;
std::map<uint64_t, std::shared_ptr<CToolLink>> g_links;

std::shared_ptr<CToolLink> FindLink(uint64_t id) {
    std::lock_guard lk(g_tableLock);
    const auto it = g_links.find(id);
    return it == g_links.end() ? nullptr : it->second;
}

void Forget(uint64_t id) {
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the link closes without holding up the table.
    std::shared_ptr<CToolLink> gone;
    std::lock_guard lk(g_tableLock);
    const auto it = g_links.find(id);
    if (it == g_links.end()) return;
    gone = std::move(it->second);
    g_links.erase(it);
}

}  // namespace

// Takes bytes cut at arbitrary places; m_have counts header and payload together and returns to 0
// when a frame completes. If 30 bytes arrive for a frame with 10 bytes of payload, 24 fill the
// header, 6 start the payload, and a later call supplies the other 4. Once broken, it takes no
// more bytes, because the start of the next frame is unknown.
bool CToolFrameReader::Feed(const uint8_t* data, size_t size) {
    while (size > 0 && !m_broken) {
        if (m_have < kToolFrameHeaderSize) {
            const size_t take = std::min(size, kToolFrameHeaderSize - m_have);
            std::memcpy(m_header + m_have, data, take);
            m_have += take;
            data += take;
            size -= take;
            if (m_have < kToolFrameHeaderSize) break;
            if (!StartPayload()) break;
            if (m_have == 0) continue;  // a frame without payload is complete already
        }
        const size_t got = m_have - kToolFrameHeaderSize;
        const size_t take = std::min(size, static_cast<size_t>(m_length) - got);
        std::vector<uint8_t>& payload = m_current.payload;
        if (m_inPlace) {
            std::memcpy(payload.data() + got, data, take);
        } else {
            if (payload.capacity() < got + take) {
                // Room for what the peer announced, but at most a step ahead of what it has sent:
                // a length that is never followed by its bytes must not cost its size.
                const size_t step = std::max<size_t>(kToolFrameReserveStep, 2 * payload.capacity());
                // The step is 8 MiB or twice the present capacity, whichever is more. With 1000
                // bytes received of a much longer payload, room for 8 MiB + 1000 bytes is
                // reserved; when that is full it roughly triples, which keeps the copying down.
                payload.reserve(std::min<size_t>(m_length, got + take + step));
            }
            payload.insert(payload.end(), data, data + take);
        }
        data += take;
        size -= take;
        Commit(take);
    }
    return !m_broken;
}

bool CToolFrameReader::StartPayload() {
    m_current = SToolFrame{};
    m_current.message = GetU32(m_header);
    m_current.wParam = GetI64(m_header + 4);
    m_current.lParam = GetI64(m_header + 12);
    m_length = GetU32(m_header + 20);
    m_inPlace = false;
    if (m_length > kToolFrameMaxPayload) {
        m_broken = true;
        return false;
    }
    // Storage an earlier frame left, when the payload fits in it: sized at once (no allocation;
    // only bytes beyond its old size are cleared) and filled in place. Every byte is written
    // before the frame is handed out, so nothing of the earlier frame can show through.
    if (m_length > 0 && m_length <= m_spare.capacity()) {
        m_current.payload = std::move(m_spare);
        // A moved-from vector promises no particular capacity, and Recycle compares with it, so
        // the spare is made empty explicitly.
        m_spare = std::vector<uint8_t>();
        m_current.payload.resize(m_length);
        m_inPlace = true;
    }
    if (m_length == 0) Commit(0);
    return true;
}

// Empty unless a payload is being filled in place. What a caller writes here must be reported
// through Commit before it asks again, and Commit may then move the storage away, so the span is
// good for one write.
std::span<uint8_t> CToolFrameReader::Room() {
    if (!m_inPlace || m_have < kToolFrameHeaderSize) return {};
    const size_t got = m_have - kToolFrameHeaderSize;
    return std::span<uint8_t>(m_current.payload.data() + got, m_length - got);
}

// The count must not exceed what the payload still lacks: completion is tested for an exact match,
// and a count that jumped past it would not finish the frame.
void CToolFrameReader::Commit(size_t bytes) {
    m_have += bytes;
    if (m_have >= kToolFrameHeaderSize && m_have - kToolFrameHeaderSize == m_length) {
        m_ready.push_back(std::move(m_current));
        m_current = SToolFrame{};
        m_have = 0;
        m_inPlace = false;
    }
}

void CToolFrameReader::Recycle(std::vector<uint8_t>&& storage) {
    if (storage.capacity() > kToolFrameSpareLimit || storage.capacity() <= m_spare.capacity()) return;
    // Its bytes stay: a next payload of up to this size needs no clearing before it is filled.
    m_spare = std::move(storage);
}

bool CToolFrameReader::Next(SToolFrame& frame) {
    if (m_ready.empty()) return false;
    Recycle(std::move(frame.payload));
    frame = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

std::vector<uint8_t> EncodeToolFrame(uint32_t message, int64_t wParam, int64_t lParam,
                                     std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes(kToolFrameHeaderSize + payload.size());
    MakeHeader(bytes.data(), message, wParam, lParam, static_cast<uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(bytes.data() + kToolFrameHeaderSize, payload.data(), payload.size());
    return bytes;
}

// Writes block in the kernel (its wake-ups are far cheaper than polling for room), but never for
// long: every slice the writer looks for what the peer sent, so two sides writing at once cannot
// stall each other, and the deadline is kept to within a slice.
constexpr int kWriteSliceMs = 50;

// Takes ownership of fd. The time-out of 50 ms makes a blocked sendmsg return EAGAIN, which is
// what sends WriteFrame off to read.
CToolLink::CToolLink(int fd) : m_fd(fd), m_id(g_nextId.fetch_add(1)) {
    timeval slice{0, kWriteSliceMs * 1000};
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
}

CToolLink::~CToolLink() { Close(); }

bool CToolLink::MakePair(std::unique_ptr<CToolLink>& runner, std::unique_ptr<CToolLink>& tool) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    runner.reset(new CToolLink(fds[0]));
    tool.reset(new CToolLink(fds[1]));
    return true;
}

std::unique_ptr<CToolLink> CToolLink::Adopt(int fd) {
    if (fd < 0) return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    // A non-blocking descriptor would answer EAGAIN at once and make WriteFrame spin instead of
    // sleeping in the kernel. When this fails, the descriptor is left open for the caller.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<CToolLink>(new CToolLink(fd));
}

void CToolLink::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

// True means the link is still open, even if the wait ran out or was interrupted, so callers check
// their own deadline. On false, frames received before the close may still be queued.
bool CToolLink::ReadSome(int waitMs) {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    const int ready = poll(&p, 1, waitMs);
    if (ready < 0) {
        if (errno == EINTR) return true;
        Close();
        return false;
    }
    if (ready == 0) return true;
    uint8_t buffer[64 * 1024];
    for (;;) {
        // A payload that reuses earlier storage is received straight into it; everything else
        // goes through the buffer and the reader's checks.
        const std::span<uint8_t> room = m_reader.Room();
        uint8_t* into = room.empty() ? buffer : room.data();
        const size_t want = room.empty() ? sizeof buffer : room.size();
        const ssize_t n = recv(m_fd, into, want, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            Close();
            break;
        }
        if (!room.empty()) {
            m_reader.Commit(static_cast<size_t>(n));
        } else if (!m_reader.Feed(buffer, static_cast<size_t>(n))) {
            Close();
            break;
        }
        // Within the loop: a peer that writes as fast as this reads must not fill memory first.
        if (!QueueReady()) return false;
        if (static_cast<size_t>(n) < want) break;
    }
    // Also reached after a close or a broken header: frames completed before it are still queued
    // for the caller. The result is not needed, as an overflow closes the link and shows in m_fd.
    QueueReady();
    return m_fd >= 0;
}

// The cost added for each frame bounds a flood of empty ones too. A single frame may exceed the
// limit by itself, so a large payload still gets through when nothing else waits. On overflow the
// whole queue is thrown away with the link.
bool CToolLink::QueueReady() {
    SToolFrame frame;
    while (m_reader.Next(frame)) {
        m_queuedBytes += frame.payload.size() + kToolQueuedFrameCost;
        m_queue.push_back(std::move(frame));
        if (m_queue.size() > 1 && m_queuedBytes > kToolQueueMaxBytes) {
            DebuggerWrite("tool link " + std::to_string(m_id) + ": closed (the peer sent more than " +
                          std::to_string(kToolQueueMaxBytes) + " bytes of frames while they waited)\n");
            Close();
            DiscardQueued();
            return false;
        }
    }
    return true;
}

void CToolLink::Dequeue(std::deque<SToolFrame>::iterator at) {
    m_queuedBytes -= at->payload.size() + kToolQueuedFrameCost;
    m_queue.erase(at);
}

void CToolLink::DiscardQueued() {
    m_queue.clear();
    m_queuedBytes = 0;
}

// done counts through header and payload as one run. With 100 bytes of payload and 30 bytes taken
// by the first sendmsg, the header's 24 are finished, intoPayload is 6 and the next call offers
// the other 94. A frame that cannot be completed closes the link: the peer would read whatever
// came next as the rest of it.
bool CToolLink::WriteFrame(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                           std::chrono::steady_clock::time_point deadline) {
    uint8_t header[kToolFrameHeaderSize];
    MakeHeader(header, message, wParam, lParam, static_cast<uint32_t>(payload.size()));
    const size_t total = kToolFrameHeaderSize + payload.size();
    size_t done = 0;
    while (done < total) {
        if (m_fd < 0) return false;
        iovec parts[2];
        int count = 0;
        if (done < kToolFrameHeaderSize) parts[count++] = iovec{header + done, kToolFrameHeaderSize - done};
        const size_t intoPayload = done < kToolFrameHeaderSize ? 0 : done - kToolFrameHeaderSize;
        if (intoPayload < payload.size())
            parts[count++] = iovec{const_cast<uint8_t*>(payload.data()) + intoPayload, payload.size() - intoPayload};
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = static_cast<size_t>(count);
        const ssize_t n = sendmsg(m_fd, &msg, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A slice passed without room: the peer may be writing to us at the same time, so
            // take what it sent before waiting again.
            if (MillisecondsLeft(deadline) == 0) break;
            if (!ReadSome(0)) return false;
            continue;
        }
        break;
    }
    if (done < total) Close();
    return done == total;
}

// Returns true when the kernel has taken the whole frame, which does not say that the peer has
// read it. A payload over the limit is refused with the link left open.
bool CToolLink::Post(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                     std::chrono::milliseconds timeout) {
    if (m_fd < 0 || payload.size() > kToolFrameMaxPayload) return false;
    return WriteFrame(message, wParam, lParam, payload, std::chrono::steady_clock::now() + timeout);
}

bool CToolLink::Send(uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                     std::chrono::milliseconds timeout) {
    if (m_fd < 0 || payload.size() > kToolFrameMaxPayload) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Counted before the write, because WriteFrame may queue frames, the acknowledgement among
    // them. With 3 frames waiting and 2 read during the write, the search starts at index 3, so an
    // older frame of message 0 is not mistaken for the answer.
    const size_t queuedBefore = m_queue.size();
    if (!WriteFrame(message, wParam, lParam, payload, deadline)) return false;
    // The acknowledgement is the first frame of message 0 after what was queued before the send;
    // everything else stays queued in order.
    size_t looked = queuedBefore;
    for (;;) {
        for (; looked < m_queue.size(); ++looked) {
            if (m_queue[looked].message == kToolAckMessage) {
                Dequeue(m_queue.begin() + static_cast<std::ptrdiff_t>(looked));
                return true;
            }
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !ReadSome(left)) break;
    }
    // A late acknowledgement would be taken for the answer to the next send, so a link that missed
    // one cannot go on.
    Close();
    return false;
}

bool CToolLink::Poll(SToolFrame& frame) {
    // The caller's old payload storage first, so the frame read next can fill it.
    m_reader.Recycle(std::move(frame.payload));
    frame.payload.clear();
    if (m_queue.empty() && m_fd >= 0) ReadSome(0);
    if (m_queue.empty()) return false;
    m_queuedBytes -= m_queue.front().payload.size() + kToolQueuedFrameCost;
    frame = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

bool CToolLink::Receive(SToolFrame& frame, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Poll(frame)) return true;
        const int left = MillisecondsLeft(deadline);
        if (m_fd < 0 || left == 0) return false;
        // The peer may have sent its last frames and closed in one go, so the queue gets a final
        // look.
        if (!ReadSome(left)) return Poll(frame);
    }
}

void SetToolStartHook(ToolStartHook hook) {
    std::lock_guard lk(g_toolHookLock);
    g_toolHook = std::move(hook);
}

std::unique_ptr<CToolLink> StartTool(const std::vector<std::string>& argv) {
    if (argv.empty()) return nullptr;
    std::vector<std::string> args = argv;
    args.push_back("--link-fd=3");
    std::unique_ptr<CToolLink> runner, tool;
    if (!CToolLink::MakePair(runner, tool)) return nullptr;
    {
        std::unique_lock lk(g_toolHookLock);
        if (g_toolHook) {
            ToolStartHook hook = g_toolHook;
            lk.unlock();
            return hook(args, std::move(tool)) ? std::move(runner) : nullptr;
        }
    }
    if (!StartProgramWithDescriptor(args, tool->m_fd)) return nullptr;
    return runner;  // the tool's end closes here; the child holds its copy
}

uint64_t KeepToolLink(std::unique_ptr<CToolLink> link) {
    if (!link) return 0;
    const uint64_t id = link->Id();
    std::lock_guard lk(g_tableLock);
    g_links[id] = std::move(link);
    return id;
}

uint64_t StartToolLink(const std::vector<std::string>& argv) { return KeepToolLink(StartTool(argv)); }

bool SendToToolLink(uint64_t id, uint32_t message, int64_t wParam, int64_t lParam, std::span<const uint8_t> payload,
                    std::chrono::milliseconds timeout) {
    const std::shared_ptr<CToolLink> link = FindLink(id);
    if (!link) return false;
    if (link->Send(message, wParam, lParam, payload, timeout)) return true;
    DebuggerWrite("tool link " + std::to_string(id) + ": closed (no acknowledgement)\n");
    return false;
}

bool IsToolLinkOpen(uint64_t id) {
    const std::shared_ptr<CToolLink> link = FindLink(id);
    return link && link->IsOpen();
}

void CloseToolLink(uint64_t id) { Forget(id); }

void CloseEveryToolLink() {
    std::map<uint64_t, std::shared_ptr<CToolLink>> gone;
    std::lock_guard lk(g_tableLock);
    gone.swap(g_links);
}

namespace {
thread_local const SToolFrame* t_delivered = nullptr;
thread_local uint64_t t_deliveredLink = 0;

// The outer values are put back because a callback may poll again and deliver a nested frame;
// after that, DeliveredToolFrame must again answer with the frame the outer callback is handling.
void Deliver(const std::function<void(uint64_t id, const SToolFrame& frame)>& deliver, uint64_t id,
             const SToolFrame& frame) {
    const SToolFrame* outer = t_delivered;
    const uint64_t outerLink = t_deliveredLink;
    t_delivered = &frame;
    t_deliveredLink = id;
    deliver(id, frame);
    t_delivered = outer;
    t_deliveredLink = outerLink;
}
}  // namespace

bool WaitForToolLinks(std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    {
        std::lock_guard lk(g_tableLock);
        for (const auto& [id, link] : g_links) {
            if (!link->IsOpen()) continue;
            // Queued frames have already left the kernel, so poll would not report them and could
            // sleep through work that is waiting.
            if (link->HasQueued()) return true;
            fds.push_back(pollfd{link->Descriptor(), POLLIN, 0});
        }
    }
    if (fds.empty()) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    return poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) > 0;
}

const SToolFrame* DeliveredToolFrame(uint64_t& link) {
    link = t_delivered ? t_deliveredLink : 0;
    return t_delivered;
}

void PollToolLinks(const std::function<void(uint64_t id, const SToolFrame& frame)>& deliver) {
    // Shared copies, so the callback may close, add or poll links while the loop runs; the table
    // is unlocked by then.
    std::vector<std::shared_ptr<CToolLink>> links;
    {
        std::lock_guard lk(g_tableLock);
        for (const auto& [id, link] : g_links) links.push_back(link);
    }
    for (const std::shared_ptr<CToolLink>& link : links) {
        // Only what is queued now: a frame that arrives while one is handled waits its turn.
        std::vector<SToolFrame> frames;
        SToolFrame frame;
        // A flooding tool cannot hold the main loop: at most a batch per call.
        while (frames.size() < 256 && link->Poll(frame)) frames.push_back(std::move(frame));
        for (const SToolFrame& f : frames) Deliver(deliver, link->Id(), f);
        // A closed link reads no more, so this drains a finite queue, without the batch limit,
        // before the link is forgotten.
        if (!link->IsOpen()) {
            SToolFrame rest;
            while (link->Poll(rest)) Deliver(deliver, link->Id(), rest);
            Forget(link->Id());
        }
    }
}

}  // namespace platform
