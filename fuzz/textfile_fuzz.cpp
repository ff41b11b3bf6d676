// The TextFile library's reader over any file: read line by line until its end, the lines are the
// file split at LF with every CR dropped and each cut at its first NUL, however the lines fall
// across the reader's buffer; read whole, the file up to its first NUL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "libraries/textfile/textfile.h"

namespace {

std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("textfile_fuzz_" + std::to_string(getpid()) + ".txt")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;

    const std::string file(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> expected;
    for (size_t at = 0; at < file.size();) {
        const size_t lf = file.find('\n', at);
        const size_t end = lf == std::string::npos ? file.size() : lf;
        std::string line;
        for (size_t i = at; i < end; ++i)
            if (file[i] != '\r') line += file[i];
        expected.push_back(UpToNul(line));
        at = end + 1;
    }

    textfile::CTextFileReader lines;
    if (!lines.Open(path)) __builtin_trap();
    std::vector<std::string> got;
    std::string line;
    while (!lines.IsEnd()) {
        if (!lines.ReadLine(line) || got.size() > size) __builtin_trap();
        got.push_back(line);
    }
    if (got != expected) __builtin_trap();
    lines.Close();

    textfile::CTextFileReader whole;
    std::string text;
    if (!whole.Open(path) || !whole.ReadAll(text) || text != UpToNul(file)) __builtin_trap();
    whole.Close();
    return 0;
}
