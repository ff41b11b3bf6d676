// TextFile line reading: a 1 MB cp932 text of 20,000 CR LF lines read line by line through the
// library's reader, as a script's ReadTextLine loop does. The reader cuts lines from a buffer
// filled by whole reads, so the time is the scan, not one read call per byte. Yardstick: the
// same file read with std::getline (lines cut at LF, the CR dropped by hand).
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "libraries/textfile/textfile.h"
#include "platform/files.h"

namespace {

// The file, written once per run into the temporary folder.
const std::string& TextPath() {
    static const std::string path = [] {
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "tamsel_textfile_bench.txt";
        std::ofstream out(file, std::ios::binary);
        std::string line;
        size_t written = 0;
        for (int i = 0; written < (1u << 20); ++i) {
            // Half-width text with a few double-byte characters ("あ" in cp932).
            line = "line " + std::to_string(i) + " \x82\xA0\x82\xA0 the quick brown fox jumps\r\n";
            out << line;
            written += line.size();
        }
        std::string engine;
        platform::files::ToEnginePath(file.string(), engine);
        return engine;
    }();
    return path;
}

void BM_TextFileReadLines1MB(benchmark::State& state) {
    const std::string& path = TextPath();
    size_t bytes = 0;
    for (auto _ : state) {
        textfile::CTextFileReader reader;
        if (!reader.Open(path)) {
            state.SkipWithError("cannot open the text file");
            return;
        }
        std::string line;
        size_t lines = 0;
        while (!reader.IsEnd()) {
            reader.ReadLine(line);
            bytes += line.size();
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
        reader.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TextFileReadLines1MB)->Unit(benchmark::kMillisecond);

void BM_GetlineReadLines1MB(benchmark::State& state) {
    TextPath();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tamsel_textfile_bench.txt";
    size_t bytes = 0;
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            bytes += line.size();
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_GetlineReadLines1MB)->Unit(benchmark::kMillisecond);

}  // namespace
