// The link to the IDE that started the runner (switch H). The IDE listens on the Unix socket
// "ide-<number in lower-case hex>" in the per-user runtime folder; the runner connects on first
// use, accepts the peer only when it runs as the same user, and sends acknowledged tool-link
// frames: 0x400 with a trace text and its NUL, 0x401 (wParam = line) with a source file name and
// its NUL. One lock covers the link: traces come from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kIDETraceMessage = 0x400;
inline constexpr uint32_t kIDEOpenSourceMessage = 0x401;

// The socket's name for the IDE's number.
std::string IDESocketName(std::uintptr_t ide);
// A frame to the IDE; false when there is no link (no number, no listener, a peer of another
// user, a link that broke).
bool SendToIDE(std::uintptr_t ide, uint32_t message, int64_t wParam, std::span<const uint8_t> payload);
// Opens a source line in the IDE: 0x401 with the line and the name's bytes and NUL.
bool OpenSourceInIDE(std::uintptr_t ide, int32_t line, std::string_view fileName);

// Tests: the user id the peer is taken to have (nullopt: its real one), and a fresh start (the
// next use connects again).
void SetIDEPeerUidForTests(std::optional<uint32_t> uid);
void ResetIDELinkForTests();

}  // namespace platform
