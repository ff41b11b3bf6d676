// A run-patch module for the tests: its result encodes the five values it was given, so a test
// can tell each arrived in its place. Built without RUNPATCH_EXPORT it has no "RunPatch".
#include <cstdint>
#include <cstring>

#ifdef RUNPATCH_EXPORT
extern "C" __attribute__((visibility("default"))) int RunPatch(std::uintptr_t instance, std::uintptr_t previous,
                                                               const char* commandLine, int show, const char* token) {
    if (!commandLine || !token) return -1;
    return static_cast<int>(instance) * 1000000 + static_cast<int>(previous) * 100000 +
           static_cast<int>(std::strlen(commandLine)) * 1000 + show * 100 + static_cast<int>(std::strlen(token));
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 7; }
#endif
