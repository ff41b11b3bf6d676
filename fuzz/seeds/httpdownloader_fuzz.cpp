// Seeds for httpdownloader_fuzz: URLs of each shape, each followed by operations over a body of
// ints, floats and NUL-ended strings.
#include <string>

#include "fuzz/seeds/seedwriter.h"

namespace {

std::string Seed(const std::string& url, const std::string& ops, const std::string& body) {
    std::string s = url;
    s += '\0';
    s += static_cast<char>(ops.size());
    return s + ops + body;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    const std::string body = std::string("\x01\x00\x00\x00", 4) + std::string("\x00\x00\xC0\x3F", 4) +
                             std::string("name\0second\0", 12) + "tail";
    // 0 byte, 1 int, 2 float, 3 string, 4 take, 5+ append more
    const std::string ops = std::string("\x05\x01\x02\x03\x03\x00\x0B\x04", 8);
    seedwriter::Write(dir, "http", Seed("http://host/path/x", ops, body));
    seedwriter::Write(dir, "https-port", Seed("https://host:8443/a?b=c", ops, body));
    seedwriter::Write(dir, "bare-port", Seed("host:8080", std::string("\x01\x01\x01", 3), body));
    seedwriter::Write(dir, "bad-port", Seed("host:abc/x", std::string("\x03\x03\x03\x04", 4), body));
    seedwriter::Write(dir, "empty", Seed("", "", ""));
    return 0;
}
