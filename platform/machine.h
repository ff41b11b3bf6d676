// What the machine is: its physical memory, its processor architecture and the desktop's display
// mode. Read afresh at each call; nothing is kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::machine {

// Total and available physical memory in bytes (/proc/meminfo); false when it cannot be read.
bool QueryPhysicalMemory(uint64_t& totalBytes, uint64_t& availableBytes);
// The reader behind it, on the file's text: "MemTotal:" and "MemAvailable:" in kB (a kernel
// without MemAvailable: "MemFree:"). False, with the outputs untouched, when MemTotal or both
// of the others are missing or malformed.
bool ParseMeminfo(std::string_view text, uint64_t& totalBytes, uint64_t& availableBytes);

// The processors this process may run on (its affinity, e.g. under taskset), at least 1.
int32_t UsableProcessors();

enum class Architecture { X86, X64, Arm, IA64, Other };
// The machine's own architecture (the kernel's, not this program's build).
Architecture GetNativeArchitecture();
// From a kernel machine name ("x86_64", "i686", "aarch64", ...).
Architecture ArchitectureOfMachineName(std::string_view name);

struct SDisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};
// The headless backend's screen.
inline constexpr SDisplayMode kHeadlessDesktop{1920, 1080, 32};
// The desktop's current mode (the first display); the headless backend answers its fixed screen.
// False when the desktop cannot be reached.
bool GetDesktopDisplayMode(SDisplayMode& mode);

}  // namespace platform::machine
