// Seeds for debugger_frames_fuzz: a breakpoint file, and runs of the tool's requests with the
// selectors, edits and toggles the runner treats specially.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/seedwriter.h"

namespace {

// Builds two kinds of seed, told apart by their first byte: 0 for breakpoint file text, 1 for a
// run of requests. Frame appends one request to a run: a byte holding the message less 0x900
// (0x90C gives 12), both parameters as little-endian int32, a two-byte payload length, then the
// payload. The length field has only 16 bits, so a payload must stay below 65536 bytes. Edit makes
// the payload that the 0x910 requests carry.
void Frame(std::string& out, uint32_t message, int32_t wParam, int32_t lParam, const std::string& payload = "") {
    out += static_cast<char>(message - 0x900);
    for (int32_t v : {wParam, lParam})
        for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    out += payload;
}

// The leading length counts the body but not itself. For "42" the body is 4 zero bytes, 8 for page
// and slot, 2 of text and a NUL, so 15, and 19 bytes are returned.
std::string Edit(int32_t page, int32_t slot, const std::string& text) {
    std::string body(4, '\0');
    for (int32_t v : {page, slot})
        for (int i = 0; i < 4; ++i) body += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    body += text;
    body += '\0';
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(body.size() >> (8 * i));
    return out + body;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    std::vector<std::string> seeds;
    seeds.push_back(std::string(1, '\0') + "main.s\r\n4\r\n1\r\nv > 1\r\n2\r\ninc.s\r\nx\r\n0\r\n\r\n9\r\n");
    std::string reads(1, '\1');
    for (uint32_t m : {0x902u, 0x903u, 0x904u, 0x906u, 0x90Eu, 0x912u}) Frame(reads, m, 0, 0);
    Frame(reads, 0x90C, -1, 0);
    Frame(reads, 0x90D, 3, 2);
    Frame(reads, 0x913, 2, 0);
    // Selector -3 goes with lParam 0, the other two with 2.
    for (int32_t selector : {-3, -2, 3}) Frame(reads, 0x90F, selector, selector == -3 ? 0 : 2);
    Frame(reads, 0x909, 0, 0);
    Frame(reads, 0x90B, 0, 0);
    seeds.push_back(reads);
    std::string edits(1, '\1');
    Frame(edits, 0x910, 0, 0, Edit(4, 0, "42"));
    Frame(edits, 0x910, 0, 0, Edit(4, 2, "abcd"));
    Frame(edits, 0x910, 0, 0, Edit(4, 1, "true"));
    Frame(edits, 0x910, 0, 0, Edit(5, 0, "2.5"));
    Frame(edits, 0x907, 0, 7);
    Frame(edits, 0x908, 0, 7);
    Frame(edits, 0x905, 6, 0);
    Frame(edits, 0x905, 5, 0);
    seeds.push_back(edits);
    seedwriter::WriteNumbered(dir, seeds);
    return 0;
}
