// A device held by a static object and let go at exit, after the main thread's own objects are
// gone (as a game that releases its device from a static or an atexit handler): the draws it still
// keeps are drawn then, to the bytes they gave while the process ran, touching nothing the thread
// or the statics made after this one left behind. Exits 0 when all is well (run under the
// sanitizers, any touch of freed memory ends it otherwise).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphengine/device/softdevice.h"
#include "tests/graphengine/keptframe.h"

namespace {

struct SHeldToTheEnd {
    graphtest::CKeptFrame frame;
    std::vector<uint8_t> expected;
    ~SHeldToTheEnd() {
        if (expected.empty()) return;
        frame.Release();
        if (frame.Bytes() != expected) {
            std::fputs("the draws kept until exit were not drawn as before\n", stderr);
            std::_Exit(1);
        }
    }
};
// Made before main: let go after main's thread-locals and the statics made while it ran.
SHeldToTheEnd g_held;

}  // namespace

int main() {
    graphdevice::SetDrawThreads(4);  // draws are kept only with several draw threads
    if (!g_held.frame.Make()) {
        std::fputs("the device refused a step\n", stderr);
        return 1;
    }
    // Drawn and read back once: the bytes to expect, with this thread's buffers in use.
    g_held.frame.Queue();
    g_held.expected = g_held.frame.ReadBack();
    if (g_held.expected.empty()) {
        std::fputs("the frame could not be read back\n", stderr);
        return 1;
    }
    g_held.frame.Queue();  // kept until the device goes
    return 0;
}
