// The tool link's acknowledged send beside its yardstick in the same run: the same frame bytes
// written over a bare socketpair and a one-byte answer read back. The tool side runs on a thread
// of its own in both, so wall time is what counts.
#include <cstdint>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/toollink.h"

namespace {

std::vector<uint8_t> Payload(size_t n) { return std::vector<uint8_t>(n, 0x5A); }

void BM_ToolLinkSend(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload(static_cast<size_t>(state.range(0)));
    std::unique_ptr<platform::CToolLink> runner, tool;
    if (!platform::CToolLink::MakePair(runner, tool)) return state.SkipWithError("no socketpair");
    std::thread t([&tool] {
        platform::SToolFrame f;
        while (tool->Receive(f, std::chrono::seconds(30))) {
            if (f.message == 0xFFFF) return;
            tool->Post(platform::kToolAckMessage, 0, 0, {});
        }
    });
    for (auto _ : state)
        if (!runner->Send(0x602, 0, 0, payload)) state.SkipWithError("send failed");
    runner->Post(0xFFFF, 0, 0, {});
    t.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ToolLinkSend)->Arg(64)->Arg(4 << 20)->UseRealTime();

// The yardstick: the same frame bytes written and read whole, then one byte back.
void BM_SocketpairWriteAnswer(benchmark::State& state) {
    const std::vector<uint8_t> frame =
        platform::EncodeToolFrame(0x602, 0, 0, Payload(static_cast<size_t>(state.range(0))));
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return state.SkipWithError("no socketpair");
    std::thread t([fd = fds[1], size = frame.size()] {
        std::vector<uint8_t> buffer(64 * 1024);
        for (;;) {
            size_t got = 0;
            while (got < size) {
                const ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), size - got));
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
            const uint8_t one = 1;
            if (write(fd, &one, 1) != 1) return;
        }
    });
    for (auto _ : state) {
        size_t done = 0;
        while (done < frame.size()) {
            const ssize_t n = write(fds[0], frame.data() + done, frame.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        uint8_t answer = 0;
        if (read(fds[0], &answer, 1) != 1) state.SkipWithError("no answer");
    }
    shutdown(fds[0], SHUT_RDWR);
    t.join();
    close(fds[0]);
    close(fds[1]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SocketpairWriteAnswer)->Arg(64)->Arg(4 << 20)->UseRealTime();

}  // namespace
