// Where diagnostic text leaves the process: the console (standard output), the debugger
// channel and the IDE's output window. Callers hand over finished bytes; nothing here formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A reader that does not take the output (a launcher that hung, a terminal paused with Ctrl+S, a
// pager left at its first page) never holds the caller for ever: a write waits for the reader at
// most kConsoleBoundMs, and what it has not taken by then is dropped and counted. While a stream
// stays stalled a write sends only what goes at once; the first text it takes again is preceded by
// a line that tells how many bytes were lost. A reader that went away costs the text, not the
// process (no SIGPIPE).
inline constexpr uint32_t kConsoleBoundMs = 2000;
// The end's own lines (the *AtOnce writes) wait at most this long, taking no lock.
inline constexpr uint32_t kAtOnceBoundMs = 100;

// Writes UTF-8 text to standard output as given (no line end added).
// Safe to call from any thread; one call's text is never split by another's.
void ConsoleWrite(std::string_view utf8);

// Writes UTF-8 text to standard error as given: for a start that failed, which a script or a
// desktop launcher reads there.
void ErrorWrite(std::string_view utf8);
// For a thread of the end, which must not wait on what the game's threads hold nor on a reader:
// straight to the stream, taking no lock, within kAtOnceBoundMs (at once on a stream already found
// stalled). A line a pipe takes whole (up to 4096 bytes) is never split by another writer's. False
// when not all of it went.
bool ErrorWriteAtOnce(std::string_view utf8);
bool ConsoleWriteAtOnce(std::string_view utf8);
// The debugger channel's form (nothing when it is off).
bool DebuggerWriteAtOnce(std::string_view utf8);

// The bytes dropped so far because nobody read them.
struct SDroppedOutput {
    uint64_t out = 0;  // standard output
    uint64_t err = 0;  // standard error
};
SDroppedOutput DroppedOutput();

// The debugger channel. Linux has no debugger output string, so the text goes to standard
// error, and only when TAMSEL_DEBUG_OUTPUT is set to anything but "" or "0" (read once).
// Thread-safe like ConsoleWrite.
void DebuggerWrite(std::string_view utf8);

// Tests: while a capture is set, the sink's text is appended to it instead of being written
// (the debugger capture receives text whatever TAMSEL_DEBUG_OUTPUT says). Null ends the
// capture. The string must outlive the capture.
void SetConsoleCapture(std::string* capture);
void SetDebuggerCapture(std::string* capture);

// The output window of the IDE that started the runner: the text and its NUL as message 0x400
// on the IDE link (platform/idelink.h). False when there is no link.
bool SendToIDEWindow(std::uintptr_t window, std::string_view cp932);

}  // namespace platform
