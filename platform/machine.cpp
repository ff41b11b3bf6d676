/*
 * Answers questions about the machine from /proc/meminfo, uname, the scheduler's affinity mask
 * and, for the desktop, SDL. QueryPhysicalMemory and GetNativeArchitecture only fetch the text;
 * ParseMeminfo and ArchitectureOfMachineName interpret it and can be called with any text. The
 * only thing remembered between calls is whether SDL's video part could be reached.
 */
#include "platform/machine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <thread>

#include <SDL.h>
#include <sched.h>
#include <sys/utsname.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/window.h"

namespace platform::machine {
namespace {

// The kB value of the line "<key> <spaces><digits> kB", or false.
bool FindKibibytes(std::string_view text, std::string_view key, uint64_t& bytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // Steps over the newline. For a last line without one this passes the end of the text,
        // which stops the loop.
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        uint64_t kib = 0;
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), kib);
        // The first line with the key decides, even when its number is bad. The limit keeps the
        // shift by 10 from overflowing; 16384 kB gives 16777216 bytes. What follows the digits is
        // not checked.
        if (ec != std::errc() || rest == line.data() || kib > (UINT64_MAX >> 10)) return false;
        bytes = kib << 10;
        return true;
    }
    return false;
}

}  // namespace

bool ParseMeminfo(std::string_view text, uint64_t& totalBytes, uint64_t& availableBytes) {
    uint64_t total = 0, available = 0;
    if (!FindKibibytes(text, "MemTotal:", total)) return false;
    // MemFree also steps in when MemAvailable is present but malformed.
    if (!FindKibibytes(text, "MemAvailable:", available) && !FindKibibytes(text, "MemFree:", available)) return false;
    totalBytes = total;
    availableBytes = available;
    return true;
}

bool QueryPhysicalMemory(uint64_t& totalBytes, uint64_t& availableBytes) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    std::string text;
    char buffer[4096];
    // The two lines come first; a bounded read keeps a strange file from growing without end.
    while (text.size() < 64 * 1024) {
        // A /proc file reports no useful size in advance, so reading goes on until nothing more
        // comes.
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        text.append(buffer, n);
    }
    std::fclose(f);
    return ParseMeminfo(text, totalBytes, availableBytes);
}

Architecture ArchitectureOfMachineName(std::string_view name) {
    if (name == "x86_64" || name == "amd64") return Architecture::X64;
    // Accepts i386 to i686; i786 would fall through to Other.
    if (name.size() == 4 && name[0] == 'i' && name.substr(2) == "86" && name[1] >= '3' && name[1] <= '6')
        return Architecture::X86;
    // The prefix takes in 32-bit names such as armv7l.
    if (name == "aarch64" || name == "arm64" || name.substr(0, 3) == "arm") return Architecture::Arm;
    if (name == "ia64") return Architecture::IA64;
    return Architecture::Other;
}

int32_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // This can fail when the kernel's mask is larger than cpu_set_t. The fallback counts the
    // hardware's threads, and since that may answer 0 when unknown, the result is raised to 1.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return std::max<int32_t>(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

Architecture GetNativeArchitecture() {
    utsname names{};
    if (uname(&names) != 0) return Architecture::Other;
    return ArchitectureOfMachineName(names.machine);
}

bool GetDesktopDisplayMode(SDisplayMode& mode) {
    if (CurrentBackend() == Backend::Headless) {
        mode = kHeadlessDesktop;
        return true;
    }
    if (window::DesktopGone()) return false;
    // SDL counts the starts of its video part, so the window's own start and end are not disturbed.
    static const bool ready = [] {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        // Written at most once, because the outcome is kept: after a failure, later calls answer
        // false without another try.
        DebuggerWrite(std::string("display mode: cannot reach the desktop: ") + SDL_GetError() + "\n");
        return false;
    }();
    SDL_DisplayMode desktop{};
    // The caller's mode is written only after this point, so a failure leaves it as it was.
    if (!ready || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    mode.width = desktop.w;
    mode.height = desktop.h;
    // Bytes per pixel, as the desktop stores it: a 24-bit colour in 4 bytes is a 32-bit desktop.
    mode.bitsPerPixel = static_cast<int32_t>(SDL_BYTESPERPIXEL(desktop.format)) * 8;
    return true;
}

}  // namespace platform::machine
