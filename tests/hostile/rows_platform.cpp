// The platform's readers of outside bytes: the frames a debugging tool or the IDE sends over its
// link, and the machine's memory figures.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/idelink.h"
#include "platform/machine.h"
#include "platform/namedobjects.h"
#include "platform/toollink.h"
#include "tests/hostile/hostile.h"
#include "tests/support/tempdir.h"

namespace hostile {
namespace {

Bytes Frame(uint32_t message, uint32_t length) {
    Bytes out;
    Put32(out, message);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    Put32(out, length);
    return out;
}

// The frames as the link reads them from its socket, 64 KiB at a time, none taken out meanwhile.
Outcome ReadFrames(const Bytes& file, const std::string&) {
    platform::CToolFrameReader reader;
    for (size_t at = 0; at < file.size(); at += 65536)
        if (!reader.Feed(file.data() + at, std::min<size_t>(65536, file.size() - at))) return Outcome::kRefused;
    platform::SToolFrame frame;
    return reader.Next(frame) ? Outcome::kLoaded : Outcome::kRefused;
}

// Sixteen megabytes of empty frames: each queued frame costs about twice its 24 bytes.
Bytes ManyEmptyFrames() {
    const Bytes one = Frame(7, 0);
    Bytes out;
    out.reserve(one.size() * 700'000);
    for (int i = 0; i < 700'000; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

// A payload of 4 GiB − 1 announced, a kilobyte sent.
Bytes FrameAnnouncingFourGigabytes() {
    Bytes out = Frame(7, 0xFFFFFFFFu);
    out.resize(out.size() + 1024, 0x55);
    return out;
}

// The largest payload the link takes announced, a megabyte sent: storage grows with what came.
Bytes FrameAnnouncingItsBound() {
    Bytes out = Frame(7, platform::kToolFrameMaxPayload);
    out.resize(out.size() + (1u << 20), 0x55);
    return out;
}

// A peer that acknowledges nothing and writes the frame again and again, on a thread of its own,
// until its link closes; Stop tells how many bytes it got through.
class CFlood {
public:
    CFlood(int fd, const Bytes& frame)
        : m_thread([fd, frame, this] {
              while (!m_stop) {
                  // Whole frames: the tool's end gives up a write after a slice, mid-frame.
                  for (size_t at = 0; at < frame.size();) {
                      if (m_stop) return;
                      const ssize_t n = send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
                      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
                      if (n <= 0) return;
                      at += static_cast<size_t>(n);
                      m_sent += static_cast<uint64_t>(n);
                  }
              }
          }) {}
    ~CFlood() { Stop(); }
    uint64_t Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        return m_sent;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
    std::thread m_thread;
};

Bytes FrameOfAMegabyte() {
    const std::vector<uint8_t> payload(1u << 20, 0x55);
    return platform::EncodeToolFrame(0x500, 0, 0, payload);
}

// Loaded: the runner answered, or took in twice what it may keep waiting (the flood it read went
// to its memory, hundreds of megabytes within one wait).
Outcome FloodOutcome(bool answered, uint64_t flooded) {
    return answered || flooded > 2 * platform::kToolQueueMaxBytes ? Outcome::kLoaded : Outcome::kRefused;
}

// A tool floods its link while the runner waits for the acknowledgement of a frame it sent, as a
// debug plug-in waits (here up to a minute).
Outcome SendToAFloodingTool(const Bytes& file, const std::string&) {
    std::unique_ptr<platform::CToolLink> runner, tool;
    if (!platform::CToolLink::MakePair(runner, tool)) return Outcome::kRefused;
    CFlood flood(tool->Descriptor(), file);
    const bool answered = runner->Send(0x600, 0, 0, {}, std::chrono::minutes(1));
    runner->Close();
    return FloodOutcome(answered, flood.Stop());
}

// The same from the IDE of this user, listening on its socket: a trace line waits for its
// acknowledgement.
Outcome TraceToAFloodingIDE(const Bytes& file, const std::string&) {
    testsupport::CShortTempFolder root;
    platform::files::SetSpecialFolderRoot(root.Path());
    std::string folder;
    if (!root.Ok() || !platform::process::GetRuntimeFolder(folder)) return Outcome::kRefused;
    constexpr std::uintptr_t kIDE = 0x1a2b;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + platform::IDESocketName(kIDE);
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0)
        return Outcome::kRefused;
    std::unique_ptr<CFlood> flood;
    std::thread accepter([&] {
        const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) flood = std::make_unique<CFlood>(peer, file);
    });
    const std::vector<uint8_t> line = {'t', 'r', 'a', 'c', 'e', 0};
    const bool answered = platform::SendToIDE(kIDE, platform::kIDETraceMessage, 0, line);
    accepter.join();
    platform::ResetIDELinkForTests();
    close(listener);
    return FloodOutcome(answered, flood ? flood->Stop() : 0);
}

// Sixty-four megabytes of lines that name no figure, the key nowhere at a line's start.
Bytes MeminfoWithoutItsKeys() {
    const std::string line = "x MemTotal: 1 kB\n";
    Bytes out;
    out.reserve(64u << 20);
    while (out.size() + line.size() <= (64u << 20)) out.insert(out.end(), line.begin(), line.end());
    return out;
}

Outcome ParseMeminfo(const Bytes& file, const std::string&) {
    uint64_t total = 0, available = 0;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    return platform::machine::ParseMeminfo(text, total, available) ? Outcome::kLoaded : Outcome::kRefused;
}

HOSTILE_ROWS(Row{"tool-link/seven-hundred-thousand-empty-frames", ManyEmptyFrames, ReadFrames, Row::Expect::kLoaded},
             Row{"tool-link/tool-floods-frames-while-the-runner-waits", FrameOfAMegabyte, SendToAFloodingTool,
                 Row::Expect::kRefused},
             Row{"ide-link/ide-floods-frames-while-the-runner-waits", FrameOfAMegabyte, TraceToAFloodingIDE,
                 Row::Expect::kRefused},
             Row{"tool-link/payload-of-four-gigabytes-announced", FrameAnnouncingFourGigabytes, ReadFrames,
                 Row::Expect::kRefused},
             Row{"tool-link/payload-at-its-bound-a-megabyte-sent", FrameAnnouncingItsBound, ReadFrames,
                 Row::Expect::kRefused},
             Row{"machine-info/sixty-four-megabytes-without-its-keys", MeminfoWithoutItsKeys, ParseMeminfo,
                 Row::Expect::kRefused});

}  // namespace
}  // namespace hostile
