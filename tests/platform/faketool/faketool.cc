// A stand-in debugging tool for the tool-link tests: started by the runner with --link-fd=N, it
// announces itself, asks once for data, writes the answer's payload to a file, acknowledges it,
// says it has closed and exits.
// Arguments: [<output file> <announce message> <request message>] --link-fd=N; without the first
// three it is the log viewer (0x600, 0x602) writing "received.bin" in the working folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toollink.h"

int main(int argc, char** argv) {
    const bool full = argc == 5;
    if ((argc != 2 && !full) || std::strncmp(argv[argc - 1], "--link-fd=", 10) != 0) return 2;
    const std::unique_ptr<platform::CToolLink> link = platform::CToolLink::Adopt(std::atoi(argv[argc - 1] + 10));
    if (!link) return 3;
    const char* outPath = full ? argv[1] : "received.bin";
    const auto announce = full ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)) : 0x600u;
    const auto request = full ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)) : 0x602u;
    if (!link->Post(announce, 0, 0, {}) || !link->Post(request, 0, 0, {})) return 4;
    platform::SToolFrame frame;
    for (;;) {
        if (!link->Receive(frame, std::chrono::seconds(20))) return 5;
        if (!link->Post(platform::kToolAckMessage, 0, 0, {})) return 6;
        if (frame.message == request) break;
    }
    std::FILE* out = std::fopen(outPath, "wb");
    if (!out) return 7;
    const bool written = std::fwrite(frame.payload.data(), 1, frame.payload.size(), out) == frame.payload.size();
    if (std::fclose(out) != 0 || !written) return 8;
    return link->Post(announce + 1, 0, 0, {}) ? 0 : 9;
}
