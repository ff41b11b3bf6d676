#include "foundation/common/trace.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/idewnd.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/outputlog.h"
#include "foundation/shellapi/processwide.h"
#include "platform/console.h"
#include "platform/cp932.h"

namespace common {
namespace {

std::string ToUtf8(std::string_view cp932) {
    std::string utf8;
    // A byte that does not convert comes out as the converter's replacement; the line still goes.
    platform::cp932::ToUtf8(cp932, utf8);
    return utf8;
}

void SendToOutputLog(std::string_view text) {
    if (!outputlog::ConnectOutputLogForTrace()) return;
    // A reference of our own: the sink stays alive while we write even if it is released
    // meanwhile, and no lock is held while the sink runs.
    const common::CInterfacePtr<IOutputLog> sink = outputlog::GetOutputLog();
    if (IOutputLog* log = sink.Get()) log->WriteDefault(std::string(text).c_str());
}

}  // namespace

void TraceOutput(std::string_view text) {
    platform::DebuggerWrite(ToUtf8(text));
    if (mainsystem::IsConsoleMode()) SendToConsole(text);
    SendToOutputWindow(text);
    SendToOutputLog(text);
}

void TraceOutput(const char* text) {
    if (text) TraceOutput(std::string_view(text));
}

void TraceOutputLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    TraceOutput(line);
}

void TraceOutputLine(const char* text) {
    if (text) TraceOutputLine(std::string_view(text));
}

void TraceOutputLineAtOnce(std::string_view text) {
    char line[1001];
    const size_t n = std::min(text.size(), sizeof line - 1);
    std::memcpy(line, text.data(), n);
    line[n] = '\n';
    const std::string_view whole(line, n + 1);
    platform::DebuggerWriteAtOnce(whole);
    if (mainsystem::IsConsoleMode()) platform::ConsoleWriteAtOnce(whole);
}

void SendToOutputWindow(std::string_view text) {
    IMainSystem* mainSystem = mainsystem::GetMainSystem();
    if (!mainSystem) return;
    auto* ide = static_cast<IIDEWnd*>(mainSystem->QueryInterface(&iid::IIDEWnd));
    if (!ide) return;
    const std::uintptr_t window = ide->GetIDEWindow();
    if (!window) return;
    platform::SendToIDEWindow(window, text);
}

void SendToConsole(std::string_view text) {
    // One line end, whatever the text ends with: a trace line already carries its own, and a
    // second one would leave an empty line after every line.
    const size_t kept = text.find_last_not_of("\r\n");
    std::string utf8 = ToUtf8(text.substr(0, kept == std::string_view::npos ? 0 : kept + 1));
    utf8 += '\n';
    platform::ConsoleWrite(utf8);
}

}  // namespace common
