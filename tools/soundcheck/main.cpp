// soundcheck: helpers of the sound engine's end-to-end tests.
//
//   soundcheck ex SOURCE.txt OUT.ex
//       EX text kept in UTF-8 (so that its Japanese keys stay readable in the source tree),
//       converted to cp932 and written as a binary image.
//   soundcheck compare CAPTURE.wav GOLDEN.txt
//       The capture (44100 Hz 16-bit stereo) against a golden list: lines "FRAMES LEFT RIGHT"
//       (FRAMES frames of that sample pair), '#' starts a comment. Exit 0 when they are equal,
//       1 with the first difference otherwise.
//   soundcheck hash CAPTURE.wav
//       Prints the capture's frame count and the FNV-1a hash of its samples ("FRAMES HASH"), for
//       captures no hand-made list describes (filtered sound); its golden is that line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/toolcli.h"
#include "tools/common/toolfile.h"
#include "tools/soundcheck/capture.h"
#include "tools/soundcheck/utf8ex.h"

namespace {

// The file's bytes; false after saying why on standard error.
bool ReadFile(const char* path, std::string& out) {
    std::string why;
    if (toolfile::ReadWhole(path, out, &why)) return true;
    std::fprintf(stderr, "soundcheck: %s\n", why.c_str());
    return false;
}

int Ex(const char* source, const char* output) {
    std::string utf8, error;
    std::vector<uint8_t> image;
    if (!ReadFile(source, utf8)) return 1;
    if (!soundcheck::EXImageFromUtf8(utf8, image, error)) {
        std::fprintf(stderr, "soundcheck: %s: %s\n", source, error.c_str());
        return 1;
    }
    if (!toolfile::WriteWhole(output, image, &error)) {
        std::fprintf(stderr, "soundcheck: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

int Compare(const char* wavPath, const char* goldenPath) {
    std::string wav, golden, error;
    if (!ReadFile(wavPath, wav) || !ReadFile(goldenPath, golden)) return 1;
    if (!soundcheck::CompareCapture(wav, golden, wavPath, goldenPath, error)) {
        std::fprintf(stderr, "soundcheck: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Hash(const char* wavPath) {
    std::string wav;
    if (!ReadFile(wavPath, wav)) return 1;
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || U32(wav, 40) != wav.size() - 44) {
        std::fprintf(stderr, "soundcheck: %s is not a capture\n", wavPath);
        return 1;
    }
    uint32_t hash = 2166136261u;
    for (size_t i = 44; i < wav.size(); ++i) hash = (hash ^ static_cast<uint8_t>(wav[i])) * 16777619u;
    std::printf("%zu %08x\n", (wav.size() - 44) / 4, hash);
    return 0;
}

}  // namespace

namespace {

constexpr char kUsage[] =
    "usage: soundcheck ex SOURCE.txt OUT.ex        UTF-8 EX text as a binary EX file\n"
    "       soundcheck compare CAPTURE.wav GOLDEN.txt  a capture against its golden levels\n"
    "       soundcheck hash CAPTURE.wav             frames and FNV-1a of the samples\n"
    "       soundcheck --help | --version\n"
    "Exit status: 0 done (compare: the capture matches); 1 an input could not be read or used (an\n"
    "  EX text's error, a file that is no capture), the capture differs from its golden list, or\n"
    "  the output could not be written; 2 bad command line.\n";

const toolcli::CTool kTool("soundcheck", kUsage);

}  // namespace

static int Run(int argc, char** argv) {
    int status = 0;
    if (kTool.AnswersStandardOptions(argc, argv, status)) return status;
    if (argc == 4 && std::string(argv[1]) == "ex") return Ex(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "compare") return Compare(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "hash") return Hash(argv[2]);
    return kTool.BadCommandLine("expected ex, compare or hash with their files");
}

int main(int argc, char** argv) {
    return toolcli::RunGuarded("soundcheck", [&] { return Run(argc, argv); });
}
