// soundcheck's golden lists from any text, against a capture of eight frames: the list is
// walked in step with the capture, whatever counts its lines name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/soundcheck/capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string kCapture = [] {
        std::string wav = "RIFF";
        wav.resize(44, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<char>(v >> (8 * i));
        };
        put32(24, 44100);
        put32(40, 32);
        // Four frames of (0, 0), then four of (100, -100).
        for (int f = 0; f < 8; ++f)
            for (int16_t v : {int16_t(f < 4 ? 0 : 100), int16_t(f < 4 ? 0 : -100)}) {
                wav.push_back(static_cast<char>(v & 0xFF));
                wav.push_back(static_cast<char>((v >> 8) & 0xFF));
            }
        return wav;
    }();
    std::string error;
    const bool same = soundcheck::CompareCapture(kCapture, std::string(reinterpret_cast<const char*>(data), size),
                                                 "capture.wav", "golden.txt", error);
    if (same == !error.empty()) __builtin_trap();
    return 0;
}
