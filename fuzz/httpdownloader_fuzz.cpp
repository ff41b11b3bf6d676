// HTTPDownloader's URL splitter and response readers from arbitrary bytes, checked against a
// plain model of the body; and the letter pairs, which must round-trip.
// Input: the URL up to the first NUL; then a count byte n and n operation bytes; the rest is the
// body. Each operation reads from the front, takes the text, or appends more of the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libraries/httpdownloader/httpdownloader.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckSplit(const std::string& url) {
    const httpdownloader::SURLParts parts = httpdownloader::SplitURL(url);
    Check(parts.host.find('/') == std::string::npos && parts.host.find(':') == std::string::npos);
    std::string rest = url;
    if (rest.rfind("http://", 0) == 0)
        rest.erase(0, 7);
    else if (rest.rfind("https://", 0) == 0)
        rest.erase(0, 8);
    Check(parts.tls == (url.size() - rest.size() == 8));
    Check(rest.compare(0, parts.host.size(), parts.host) == 0);
    // The host part is the host, or the host, ':' and the port text; the object follows a '/'.
    const size_t slash = rest.find('/');
    Check(parts.object == (slash == std::string::npos ? "" : rest.substr(slash + 1)));
    if (rest.substr(0, slash).find(':') == std::string::npos) Check(parts.port == (parts.tls ? 443u : 80u));
}

uint32_t LE32(const std::string& s) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t urlLength = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const std::string url(text, urlLength);
    CheckSplit(url);

    std::string decoded;
    Check(httpdownloader::DecodeLetterPairs(httpdownloader::EncodeLetterPairs(url), decoded) && decoded == url);
    Check(httpdownloader::DecodeLetterPairs(url, decoded) == (url.size() % 2 == 0));

    size_t at = urlLength + 1;
    if (at >= size) return 0;
    const size_t count = data[at++];
    const size_t opsAt = at;
    at = std::min(size, at + count);
    const std::string body(text + at, size - at);

    httpdownloader::CResponse response;
    std::string model;  // what the response must hold
    size_t fed = 0;
    auto feed = [&](size_t n) {
        n = std::min(n, body.size() - fed);
        response.Append(body.data() + fed, n);
        model.append(body, fed, n);
        fed += n;
    };
    feed(body.size() / 2);
    for (size_t i = opsAt; i < at; ++i) {
        switch (data[i] % 6) {
        case 0: {
            int32_t v = -1;
            const bool ok = response.ReadByte(v);
            Check(ok == !model.empty());
            if (ok) {
                Check(v == static_cast<uint8_t>(model[0]));
                model.erase(0, 1);
            }
            break;
        }
        case 1: {
            int32_t v = 0;
            const bool ok = response.ReadInt(v);
            Check(ok == (model.size() >= 4));
            if (ok) {
                Check(static_cast<uint32_t>(v) == LE32(model));
                model.erase(0, 4);
            }
            break;
        }
        case 2: {
            float v = 0;
            const bool ok = response.ReadFloat(v);
            Check(ok == (model.size() >= 4));
            if (ok) {
                uint32_t bits = 0;
                std::memcpy(&bits, &v, 4);
                Check(bits == LE32(model));
                model.erase(0, 4);
            }
            break;
        }
        case 3: {
            std::string s;
            const size_t end = model.find('\0');
            const bool ok = response.ReadString(s);
            Check(ok == (end != std::string::npos));
            if (ok) {
                Check(s == model.substr(0, end));
                model.erase(0, end + 1);
            }
            break;
        }
        case 4:
            Check(response.TakeText() == std::string(model.c_str()));
            model.clear();
            break;
        default: feed(data[i] / 6 + 1); break;
        }
        Check(response.Size() == model.size());
    }
    return 0;
}
