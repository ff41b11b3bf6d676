// The process's resident memory, for the working-set query of the foundation library.
#pragma once

#include <cstdint>

namespace platform {

// The resident set size of this process in bytes; false when it cannot be read.
bool QueryWorkingSetBytes(uint64_t& bytes);

}  // namespace platform
