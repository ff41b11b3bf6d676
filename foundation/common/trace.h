// The one way diagnostic lines leave the program. Texts are cp932, as everywhere in the engine.
#pragma once

#include <string_view>

namespace common {

// Sends the text to every trace target, each one skipped when absent:
//   1. the debugger output (as given, no line end added);
//   2. standard output in console mode (switch C), as one line: the line ends the text ends
//      with are replaced by one;
//   3. the output window of the IDE that started the runner (switch H);
//   4. the default channel of the debugging tools' output log, when one is connected (without
//      one, the main system is asked again only after the sink changes).
// The console and debugger receive the text converted to UTF-8. Any thread may call it.
void TraceOutput(std::string_view text);
void TraceOutput(const char* text);  // null traces nothing

// TraceOutput of the text followed by "\n".
void TraceOutputLine(std::string_view text);
void TraceOutputLine(const char* text);  // null traces nothing

// For a thread of the end of the process, which waits on nothing the game's threads may hold and
// on no reader: the line (ASCII: its bytes go as they are) and "\n" to the debugger channel and,
// in console mode, to the console, each written at once (platform::ConsoleWriteAtOnce). The IDE's
// window and the output log do not get it: their locks are the game's, their readers another
// program's. Allocates nothing (a line longer than 1000 bytes is cut).
void TraceOutputLineAtOnce(std::string_view text);

// The IDE-window target of the trace alone.
void SendToOutputWindow(std::string_view text);

// The console target alone, whatever the console mode: the text as UTF-8 with the line ends it
// ends with replaced by one.
void SendToConsole(std::string_view text);

}  // namespace common
