// What every seed generator does around its seeds: take the seed folder from the command line and
// write each seed into it as a file. A generator that cannot do its job stops the fuzz run, so
// failures end the program (2 for a wrong command line, 1 for a file that was not written).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace seedwriter {

// The folder named by the only argument.
inline std::string Folder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argc > 0 ? argv[0] : "seeds");
        std::exit(2);
    }
    return argv[1];
}

inline void Write(const std::string& dir, const std::string& name, const void* data, size_t size) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

inline void Write(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    Write(dir, name, bytes.data(), bytes.size());
}

inline void Write(const std::string& dir, const std::string& name, const std::string& bytes) {
    Write(dir, name, bytes.data(), bytes.size());
}

// Seeds that need no names of their own: "seed-0", "seed-1", ...
template <typename Bytes>
void WriteNumbered(const std::string& dir, const std::vector<Bytes>& seeds) {
    for (size_t i = 0; i < seeds.size(); ++i) Write(dir, "seed-" + std::to_string(i), seeds[i]);
}

// Says which seed could not be made and ends the program.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "cannot make %s\n", what.c_str());
    std::exit(1);
}

}  // namespace seedwriter
