// A native call that runs for seconds at its bounds keeps the machine's loop, which takes an end
// another thread handed over, waiting: such a call looks for that end itself inside its loop.
// Engine cores use this (they never see the machine): on the main thread a handed-over end is
// run there (fatalend.h); elsewhere, or with none handed over, nothing happens.
#pragma once

#include <cstdint>

#include "foundation/thread/fatalend.h"

namespace fatalend {

// Runs a handed-over end now; a plain function, for walks that take a hook.
inline void TakeHandedOverEnd() {
    if (EndWaiting()) EndIfHandedOver();
}

// Counts the steps of a loop and looks every 2^16 of them (a relaxed load: cheap enough for the
// innermost loop).
class CEndWatch {
public:
    void Step() {
        if (++m_steps < kEvery) return;
        m_steps = 0;
        TakeHandedOverEnd();
    }
    // Steps that count as many at once (a cell of triangles read in one go).
    void Steps(uint32_t n) {
        m_steps += n;
        if (m_steps < kEvery) return;
        m_steps = 0;
        TakeHandedOverEnd();
    }

private:
    static constexpr uint32_t kEvery = 1u << 16;
    uint32_t m_steps = 0;
};

}  // namespace fatalend
