// Where diagnostic text leaves the process: the console (standard output), the debugger
// channel and the IDE's output window. Callers hand over finished bytes; nothing here formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Writes UTF-8 text to standard output as given (no line end added) and flushes it.
// Safe to call from any thread; one call's text is never split by another's.
void ConsoleWrite(std::string_view utf8);

// Writes UTF-8 text to standard error as given and flushes it: for a start that failed, which a
// script or a desktop launcher reads there.
void ErrorWrite(std::string_view utf8);
// Straight to the descriptor, taking no lock: for a thread that ends the process whatever the
// others hold.
void ErrorWriteAtOnce(std::string_view utf8);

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
