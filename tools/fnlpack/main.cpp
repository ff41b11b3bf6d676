// fnlpack: writes the demo glyph pack, whole or with one kind of damage.
//
//   fnlpack demo OUTPUT [--damage KIND]
//
// The demo pack is fnlpack::DemoFonts(). KIND is one of the names --help lists.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/fnlpack/fnlpack.h"

namespace {

int Usage() {
    std::fputs("usage: fnlpack demo OUTPUT [--damage KIND]\n  KIND:", stderr);
    for (fnlpack::EDamage d : fnlpack::kAllDamage) std::fprintf(stderr, " %s", fnlpack::DamageName(d));
    std::fputs("\n", stderr);
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return Usage();
    if (std::string(argv[1]) != "demo") return Usage();
    fnlpack::SPack pack;
    std::string error;
    if (!fnlpack::BuildPack(fnlpack::DemoFonts(), pack, &error)) {
        std::fprintf(stderr, "fnlpack: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = pack.bytes;
    if (argc == 5) {
        if (std::string(argv[3]) != "--damage") return Usage();
        bool found = false;
        for (fnlpack::EDamage d : fnlpack::kAllDamage) {
            if (argv[4] != std::string(fnlpack::DamageName(d))) continue;
            bytes = fnlpack::Damage(pack, d);
            found = true;
        }
        if (!found) return Usage();
        if (bytes.empty()) {
            std::fprintf(stderr, "fnlpack: the demo pack has nothing to damage that way\n");
            return 1;
        }
    }
    if (!WriteFile(argv[2], bytes)) {
        std::fprintf(stderr, "fnlpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
