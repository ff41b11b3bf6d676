#include "platform/workingset.h"

#include <cstdio>

#include <unistd.h>

namespace platform {

// The second field of /proc/self/statm is the resident set in pages.
bool QueryWorkingSetBytes(uint64_t& bytes) {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return false;
    unsigned long long total = 0, resident = 0;
    const int fields = std::fscanf(f, "%llu %llu", &total, &resident);
    std::fclose(f);
    const long page = sysconf(_SC_PAGESIZE);
    if (fields != 2 || page <= 0) return false;
    bytes = static_cast<uint64_t>(resident) * static_cast<uint64_t>(page);
    return true;
}

}  // namespace platform
