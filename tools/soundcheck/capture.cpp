/*
 * Checks a captured sound file against a run-length list of expected levels. The header is
 * verified first; then each list line is expanded against the samples at the running position, and
 * the total length is compared last, so a wrong level is reported before a wrong length.
 */
#include "tools/soundcheck/capture.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>

namespace soundcheck {

namespace {

// Little-endian: 44 AC 00 00 reads as 44100. The casts keep bytes from 0x80 up from
// sign-extending. The caller must have checked the size.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

}  // namespace

bool CompareCapture(const std::string& wav, const std::string& golden, const std::string& wavName,
                    const std::string& goldenName, std::string& error) {
    // The capture writer's own layout: a 44-byte header, then the samples.
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || U32(wav, 24) != 44100 || U32(wav, 40) != wav.size() - 44) {
        error = wavName + " is not a 44100 Hz capture";
        return false;
    }
    // Counts single 16-bit samples; a frame is two, left then right.
    const uint64_t count = (wav.size() - 44) / 2;
    // Samples the list names so far (saturated: the sum of the counts may pass 64 bits).
    uint64_t expected = 0;
    std::istringstream lines(golden);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        long frames = 0, left = 0, right = 0;
        // Blank and comment-only lines end here, yet n counts them, so messages name the real
        // line.
        if (!(fields >> frames)) continue;
        if (!(fields >> left >> right) || frames < 0) {
            error = goldenName + ":" + std::to_string(n) + ": FRAMES LEFT RIGHT expected";
            return false;
        }
        const int16_t pair[2] = {static_cast<int16_t>(left), static_cast<int16_t>(right)};
        const uint64_t samples = static_cast<uint64_t>(frames) * 2;
        // Only the samples the capture holds are compared; the rest only count.
        const uint64_t end = expected < count ? std::min(count, expected + samples) : expected;
        // Each line adds an even number of samples, so i % 2 picks the channel: after "2 100 -100"
        // the next line starts at sample 4, a left one.
        for (uint64_t i = expected; i < end; ++i) {
            const auto got = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
                                                  static_cast<uint8_t>(wav[45 + 2 * i]) << 8);
            if (got != pair[i % 2]) {
                error = "frame " + std::to_string(i / 2) + " (" + (i % 2 ? "right" : "left") +
                        "): " + std::to_string(got) + ", expected " + std::to_string(pair[i % 2]);
                return false;
            }
        }
        // Subtracting from the maximum tests for overflow without causing it.
        expected = samples > std::numeric_limits<uint64_t>::max() - expected ? std::numeric_limits<uint64_t>::max()
                                                                             : expected + samples;
    }
    if (count != expected) {
        error = std::to_string(count / 2) + " frames, expected " + std::to_string(expected / 2);
        return false;
    }
    return true;
}

}  // namespace soundcheck
