// A stand-in IDE for the IDE link's tests: listens on its socket in the runtime folder (a short
// test folder, testsupport::CShortTempFolder), accepts the runner, acknowledges every frame and
// keeps it. Not Ok when the socket cannot listen, its path too long among other reasons.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/idelink.h"
#include "platform/namedobjects.h"
#include "platform/toollink.h"

namespace testsupport {

class CIDEListener {
public:
    explicit CIDEListener(std::uintptr_t ide) {
        std::string folder;
        if (!platform::process::GetRuntimeFolder(folder)) return;
        const std::string path = folder + "/" + platform::IDESocketName(ide);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A cut name would listen somewhere else: such a folder is no place for the socket.
        if (path.size() >= sizeof(address.sun_path)) return;
        m_path = path;
        unlink(m_path.c_str());
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::strncpy(address.sun_path, m_path.c_str(), sizeof(address.sun_path) - 1);
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(m_fd, 4) != 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        m_thread = std::thread([this] { Loop(); });
    }
    ~CIDEListener() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    bool Ok() const { return m_fd >= 0; }
    std::vector<platform::SToolFrame> Frames() {
        std::lock_guard lk(m_lock);
        return m_frames;
    }
    int Accepted() const { return m_accepted; }

private:
    void Loop() {
        std::vector<std::unique_ptr<platform::CToolLink>> links;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 2) > 0) {
                const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    links.push_back(platform::CToolLink::Adopt(client));
                    ++m_accepted;
                }
            }
            for (auto& link : links) {
                platform::SToolFrame frame;
                if (!link || !link->IsOpen() || !link->Receive(frame, std::chrono::milliseconds(1))) continue;
                {
                    std::lock_guard lk(m_lock);
                    m_frames.push_back(frame);
                }
                link->Post(platform::kToolAckMessage, 0, 0, {});
            }
        }
    }

    std::string m_path;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_lock;
    std::vector<platform::SToolFrame> m_frames;
};

}  // namespace testsupport
