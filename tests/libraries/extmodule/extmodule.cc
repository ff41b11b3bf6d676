// A small extension module the binding tests load and call: plain C exports of every argument
// and result kind a library function can declare.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "foundation/common/interface.h"
#include "foundation/common/values.h"

namespace {
IInterface* g_supplier = nullptr;
}  // namespace

extern "C" {

int32_t AddInts(int32_t a, int32_t b) { return a + b; }

// Floats travel in their own registers: mixing them with ints catches words passed as bits.
float Scale(int32_t a, float f, int32_t b, float g) { return static_cast<float>(a) * f + static_cast<float>(b) * g; }

bool IsPositive(int32_t v) { return v > 0; }

void Bump(int32_t* slot, float* fslot) {
    if (slot) *slot += 1;
    if (fslot) *fslot *= 2.0f;
}

int32_t TextLength(IString* text) {
    if (!text) return -1;
    const char* s = text->GetString();
    return s ? static_cast<int32_t>(std::strlen(s)) : -2;
}

void Shout(IString* text) {
    if (text) text->SetString("LOUD");
}

const char* Greeting() { return "hello from the module"; }
const char* Nothing() { return nullptr; }

// Each argument weighted by its position, so order and count both show.
int32_t Weighted26(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                   int32_t a9, int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14, int32_t a15,
                   int32_t a16, int32_t a17, int32_t a18, int32_t a19, int32_t a20, int32_t a21, int32_t a22,
                   int32_t a23, int32_t a24, int32_t a25, int32_t a26) {
    const int32_t v[] = {a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12, a13,
                         a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26};
    int32_t sum = 0;
    for (int32_t i = 0; i < 26; ++i) sum += (i + 1) * v[i];
    return sum;
}

// Declared with argument types the call refuses; they must never run.
int32_t Takes(void*) { return 1; }
int32_t Callback(void*) { return 1; }

// Stands for a reader that runs out of memory: what escapes a game's call must still end the
// runner with its own status and notice.
void Exhaust() { throw std::bad_alloc(); }

// One library call that stays long whatever the machine's speed: the main thread inside it
// outlasts every grace and backstop of the end.
void Stall(int32_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

void SetComponentSupplier(IInterface* supplier) { g_supplier = supplier; }
IInterface* SuppliedComponent() { return g_supplier; }
}
