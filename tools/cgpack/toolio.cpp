#include "tools/cgpack/toolio.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cg/decodecg/decodecg.h"

namespace cgpack {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

bool LoadImage(const char* program, const std::string& path, Image& image) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes) || bytes.empty() || bytes.size() > INT32_MAX) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, path.c_str());
        return false;
    }
    common::CInterfacePtr<IDecodeCG2> decoder = decodecg::GetDecodeCG();
    common::CInterfacePtr<ICGSurface> surface(decoder->Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
    if (surface.IsNull()) {
        std::fprintf(stderr, "%s: %s is not an image the runner decodes\n", program, path.c_str());
        return false;
    }
    image = ImageFromSurface(surface.Get());
    return image.width > 0;
}

bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace cgpack
