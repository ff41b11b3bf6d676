// A display of its own between a program and an X server, cut at a moment the test chooses: every
// connection closed on both sides at once, as when the server ends, and the display gone.
//   tamsel_display_cut SERVER [bytes=K] [request=OPCODE[/N][+M]] [ms=T]
// SERVER is the X server's display number. bytes=K cuts once K bytes have passed, both ways
// together; request=OPCODE/N+M just before the M-th request (default 0: that one itself) after
// the N-th (default the first) core request with that opcode would reach the server (CreateWindow
// 1, DestroyWindow 4, MapWindow 8, UnmapWindow 10, CreateColormap 78; "any": a request of any
// kind, every connection's counted together); ms=T cuts T milliseconds after the first connection came.
// SIGUSR1, SIGTERM, SIGINT and SIGHUP cut at once. Prints its display number on the first line
// once it listens, and "cut after N bytes" and "cut after R requests" (every connection's
// together) when it cut; then it ends (0; 2 when it could not start).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string SocketPath(int display) { return "/tmp/.X11-unix/X" + std::to_string(display); }
std::string LockPath(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

// Finds where the chosen request starts in the program's stream: the set-up block first, then
// requests, each with its length in its header (0 there: a 32-bit length follows).
class CRequestWatch {
public:
    static constexpr int kAny = 256;

    // `shared` counts the N for requests of any kind, over every connection.
    CRequestWatch(int opcode, int nth, int after, int& shared)
        : m_opcode(opcode), m_own(nth), m_left(opcode == kAny ? &shared : &m_own), m_after(after) {}

    // The requests that passed whole or in part.
    uint64_t Requests() const { return m_requests; }

    // How many of these bytes go before the chosen request; `n` when it does not start among them.
    size_t Scan(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            if (m_header.empty() && m_setUp) {
                if (m_opcode >= 0) {
                    if (!m_found && (m_opcode == kAny || p[i] == m_opcode) && --*m_left == 0) m_found = true;
                    if (m_found && m_after-- == 0) return i;
                }
                ++m_requests;
            }
            m_header.push_back(p[i]);
            Parse();
        }
        return n;
    }

private:
    uint32_t Word16(size_t at) const {
        return m_bigEndian ? (m_header[at] << 8 | m_header[at + 1]) : (m_header[at + 1] << 8 | m_header[at]);
    }
    uint32_t Word32(size_t at) const {
        return m_bigEndian ? (Word16(at) << 16 | Word16(at + 2)) : (Word16(at + 2) << 16 | Word16(at));
    }
    static uint32_t Pad(uint32_t n) { return (n + 3) & ~3u; }

    // A header complete: the rest of its unit is skipped.
    void Parse() {
        if (!m_setUp) {
            if (m_header.size() < 12) return;
            m_bigEndian = m_header[0] == 'B';
            m_skip = Pad(Word16(6)) + Pad(Word16(8));
            m_setUp = true;
            m_header.clear();
            return;
        }
        if (m_header.size() < 4) return;
        uint64_t length = uint64_t{Word16(2)} * 4;
        if (length == 0) {
            if (m_header.size() < 8) return;
            length = uint64_t{Word32(4)} * 4;
        }
        m_skip = length > m_header.size() ? length - m_header.size() : 0;
        m_header.clear();
    }

    int m_opcode;
    int m_own;
    int* m_left;
    int m_after;
    bool m_found = false;
    bool m_setUp = false;
    bool m_bigEndian = false;
    uint64_t m_skip = 0;
    uint64_t m_requests = 0;
    std::vector<uint8_t> m_header;
};

struct SDirection {
    int from = -1;
    int to = -1;
    std::string pending;
    bool toServer = false;
};

struct SConnection {
    SDirection up, down;
    std::unique_ptr<CRequestWatch> watch;
};

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int Listen(const sockaddr_un& address, socklen_t length) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    NonBlocking(fd);
    return fd;
}

// Takes a display number as an X server does: its lock file (one whose process is gone is
// taken over), the abstract socket the X library tries first, then the socket file.
int TakeDisplay(int listeners[2]) {
    mkdir("/tmp/.X11-unix", 01777);
    for (int n = 1; n < 1000; ++n) {
        const std::string lock = LockPath(n);
        int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) {
            if (errno != EEXIST) continue;
            char text[16] = {};
            const int old = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = old >= 0 ? read(old, text, sizeof text - 1) : -1;
            if (old >= 0) close(old);
            const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
            if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            unlink(lock.c_str());
            fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0) continue;
        }
        char pid[16];
        const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
        const bool written = write(fd, pid, static_cast<size_t>(size)) == size;
        close(fd);
        const std::string path = SocketPath(n);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The abstract name: a leading NUL, then the path, unterminated.
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        listeners[0] =
            written ? Listen(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) : -1;
        if (listeners[0] < 0) {
            unlink(lock.c_str());
            continue;
        }
        unlink(path.c_str());
        sockaddr_un file{};
        file.sun_family = AF_UNIX;
        std::memcpy(file.sun_path, path.data(), path.size());
        listeners[1] = Listen(file, sizeof file);
        if (listeners[1] < 0) {
            close(listeners[0]);
            unlink(lock.c_str());
            continue;
        }
        return n;
    }
    return -1;
}

int ConnectServer(int display) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath(display);
    std::memcpy(address.sun_path, path.data(), path.size());
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    NonBlocking(fd);
    return fd;
}

// What is still queued goes out (the bytes before the cut were the program's), then the sockets
// close.
void Flush(SDirection& d) {
    if (d.to < 0) return;
    fcntl(d.to, F_SETFL, fcntl(d.to, F_GETFL) & ~O_NONBLOCK);
    size_t at = 0;
    while (at < d.pending.size()) {
        const ssize_t n = write(d.to, d.pending.data() + at, d.pending.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
}

void Close(SConnection& c) {
    for (const int fd : {c.up.from, c.up.to}) {
        if (fd < 0) continue;
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
    c.up.from = c.up.to = c.down.from = c.down.to = -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tamsel_display_cut SERVER [bytes=K] [request=OPCODE[/N][+M]] [ms=T]\n");
        return 2;
    }
    const int server = std::atoi(argv[1]);
    uint64_t limit = UINT64_MAX;
    int opcode = -1, nth = 1, after = 0;
    long ms = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("bytes=", 0) == 0) {
            limit = std::strtoull(a.c_str() + 6, nullptr, 10);
        } else if (a.rfind("ms=", 0) == 0) {
            ms = std::max(0L, std::strtol(a.c_str() + 3, nullptr, 10));
        } else if (a.rfind("request=", 0) == 0) {
            char* end = nullptr;
            if (a.compare(8, 3, "any") == 0) {
                opcode = CRequestWatch::kAny;
                end = argv[i] + 11;
            } else {
                opcode = static_cast<int>(std::strtol(a.c_str() + 8, &end, 10));
            }
            if (end && *end == '/') nth = std::max(1, static_cast<int>(std::strtol(end + 1, &end, 10)));
            if (end && *end == '+') after = std::max(0, std::atoi(end + 1));
        } else {
            std::fprintf(stderr, "tamsel_display_cut: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    int listeners[2] = {-1, -1};
    const int display = TakeDisplay(listeners);
    if (display < 0 || signalFd < 0) {
        std::fprintf(stderr, "tamsel_display_cut: no display number could be taken\n");
        return 2;
    }
    std::printf("%d\n", display);
    std::fflush(stdout);

    std::vector<std::unique_ptr<SConnection>> connections;
    int anyLeft = nth;
    uint64_t passed = 0;
    bool cut = limit == 0;
    std::vector<char> buffer(1 << 16);
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::time_point::max();
    while (!cut) {
        std::vector<pollfd> fds{{signalFd, POLLIN, 0}, {listeners[0], POLLIN, 0}, {listeners[1], POLLIN, 0}};
        std::vector<SDirection*> directions;
        for (auto& c : connections) {
            for (SDirection* d : {&c->up, &c->down}) {
                if (d->from < 0) continue;
                fds.push_back(d->pending.empty() ? pollfd{d->from, POLLIN, 0} : pollfd{d->to, POLLOUT, 0});
                directions.push_back(d);
            }
        }
        int wait = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            wait = static_cast<int>(left);
        }
        const int ready = poll(fds.data(), fds.size(), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (fds[0].revents) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) cut = true;
            continue;
        }
        for (int l = 1; l <= 2; ++l) {
            if (!fds[l].revents) continue;
            const int client = accept4(fds[l].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) continue;
            const int upstream = ConnectServer(server);
            if (upstream < 0) {
                close(client);
                continue;
            }
            if (ms >= 0 && connections.empty()) deadline = Clock::now() + std::chrono::milliseconds(ms);
            auto c = std::make_unique<SConnection>();
            c->up = {client, upstream, {}, true};
            c->down = {upstream, client, {}, false};
            c->watch = std::make_unique<CRequestWatch>(opcode, nth, after, anyLeft);
            connections.push_back(std::move(c));
        }
        for (size_t i = 0; i < directions.size() && !cut; ++i) {
            SDirection& d = *directions[i];
            const pollfd& p = fds[3 + i];
            if (!p.revents || d.from < 0) continue;
            SConnection* owner = nullptr;
            for (auto& c : connections)
                if (&c->up == &d || &c->down == &d) owner = c.get();
            if (!d.pending.empty()) {
                const ssize_t n = write(d.to, d.pending.data(), d.pending.size());
                if (n > 0)
                    d.pending.erase(0, static_cast<size_t>(n));
                else if (n < 0 && errno != EAGAIN)
                    Close(*owner);
                continue;
            }
            const ssize_t n = read(d.from, buffer.data(), buffer.size());
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                // One side went by itself: the other hears it as the end of its connection.
                Close(*owner);
                continue;
            }
            if (n < 0) continue;
            size_t take = static_cast<size_t>(n);
            if (limit - passed < take) take = static_cast<size_t>(limit - passed);
            if (d.toServer) take = owner->watch->Scan(reinterpret_cast<const uint8_t*>(buffer.data()), take);
            d.pending.append(buffer.data(), take);
            passed += take;
            if (take < static_cast<size_t>(n) || passed >= limit) cut = true;
        }
    }
    for (auto& c : connections) {
        Flush(c->up);
        Flush(c->down);
        Close(*c);
    }
    close(listeners[0]);
    close(listeners[1]);
    unlink(SocketPath(display).c_str());
    unlink(LockPath(display).c_str());
    uint64_t requests = 0;
    for (auto& c : connections) requests += c->watch->Requests();
    std::printf("cut after %llu bytes\ncut after %llu requests\n", static_cast<unsigned long long>(passed),
                static_cast<unsigned long long>(requests));
    return 0;
}
