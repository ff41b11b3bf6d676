#include "platform/idelink.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/namedobjects.h"
#include "platform/toollink.h"

namespace platform {
namespace {

std::mutex g_lock;
std::uintptr_t g_ide = 0;  // the number the link was made for
bool g_tried = false;      // a connection was tried for g_ide (made or refused: never retried)
std::unique_ptr<CToolLink> g_link;
std::optional<uint32_t> g_peerUidForTests;

void Say(const std::string& what) { ErrorWrite("tamsel: the IDE link is not available: " + what + "\n"); }

// Under g_lock.
CToolLink* Link(std::uintptr_t ide) {
    if (ide == 0) return nullptr;
    if (ide != g_ide) {
        g_link.reset();
        g_ide = ide;
        g_tried = false;
    }
    if (g_tried) return g_link && g_link->IsOpen() ? g_link.get() : nullptr;
    g_tried = true;
    std::string folder;
    if (!process::GetRuntimeFolder(folder)) {
        Say("no private runtime folder");
        return nullptr;
    }
    const std::string path = folder + "/" + IDESocketName(ide);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        // Named with the folders it comes from: a long $TAMSEL_HOME or $XDG_RUNTIME_DIR is the
        // usual cause, and a shorter one the cure.
        Say("its socket path " + path + " has " + std::to_string(path.size()) + " bytes, more than the " +
            std::to_string(sizeof(address.sun_path) - 1) +
            " a Unix socket name may have (the runtime folder comes from $TAMSEL_HOME, else $XDG_RUNTIME_DIR)");
        return nullptr;
    }
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        Say("no IDE listens on its socket");
        return nullptr;
    }
    // Only an IDE of this user may receive the traces and file names.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer)) {
        close(fd);
        Say("the peer cannot be identified");
        return nullptr;
    }
    const uint32_t uid = g_peerUidForTests ? *g_peerUidForTests : static_cast<uint32_t>(peer.uid);
    if (uid != static_cast<uint32_t>(getuid())) {
        close(fd);
        Say("the socket belongs to another user");
        return nullptr;
    }
    g_link = CToolLink::Adopt(fd);
    if (!g_link) close(fd);
    return g_link.get();
}

}  // namespace

std::string IDESocketName(std::uintptr_t ide) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "ide-%llx", static_cast<unsigned long long>(ide));
    return buffer;
}

bool SendToIDE(std::uintptr_t ide, uint32_t message, int64_t wParam, std::span<const uint8_t> payload) {
    std::lock_guard lk(g_lock);
    CToolLink* link = Link(ide);
    if (!link) return false;
    if (link->Send(message, wParam, 0, payload)) {
        // The IDE's own frames have no reader here: kept, they would pile up send after send.
        link->DiscardQueued();
        return true;
    }
    Say("the IDE stopped answering");
    g_link.reset();
    return false;
}

bool SendToIDEWindow(std::uintptr_t window, std::string_view cp932) {
    std::vector<uint8_t> payload(cp932.begin(), cp932.end());
    payload.push_back(0);
    return SendToIDE(window, kIDETraceMessage, 0, payload);
}

bool OpenSourceInIDE(std::uintptr_t ide, int32_t line, std::string_view fileName) {
    std::vector<uint8_t> payload(fileName.begin(), fileName.end());
    payload.push_back(0);
    return SendToIDE(ide, kIDEOpenSourceMessage, line, payload);
}

void SetIDEPeerUidForTests(std::optional<uint32_t> uid) {
    std::lock_guard lk(g_lock);
    g_peerUidForTests = uid;
}

void ResetIDELinkForTests() {
    std::lock_guard lk(g_lock);
    g_link.reset();
    g_ide = 0;
    g_tried = false;
}

}  // namespace platform
