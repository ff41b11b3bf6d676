// The plain memory surface and the process-wide factory.
#include <cstdint>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

#include "cg/graph/surface.h"
#include "foundation/thread/slimlock.h"
namespace surfacefactory {

namespace {

// Spare bytes at the end of the store leave room to align the pixel base.
constexpr int64_t kStoreSlack = 40;
// A surface is one allocation; beyond this it is refused rather than attempted.
constexpr int64_t kMaxStoreBytes = int64_t{1} << 31;

}  // namespace

// Adding 15 and clearing the low four bits rounds up to a multiple of 16: width 4 gives 16, width
// 5 gives 20 + 15 = 35, hence 32. The sum is made in 64 bits, so the range test sees the true
// value rather than a wrapped one.
int32_t StrideForWidth(int32_t width) {
    if (width < 1) return -1;
    int64_t stride = (static_cast<int64_t>(width) * 4 + 15) & ~int64_t{15};
    if (stride > INT32_MAX) return -1;
    return static_cast<int32_t>(stride);
}

// Owns its pixels in m_store and addresses them through m_base, an aligned position inside that
// store. The store is never resized, which keeps m_base and the addresses handed out valid as long
// as the surface lives.
class CSurface : public common::SuicideRefCounter<ISurface> {
public:
    CSurface(int32_t width, int32_t height, int32_t stride, bool colour, bool alpha, std::vector<uint8_t>&& store)
        : m_width(width),
          m_height(height),
          m_stride(stride),
          m_hasColour(colour),
          m_hasAlpha(alpha),
          m_store(std::move(store)) {
        // Moves the base forward to the next multiple of 8: an address ending in 3 advances by 5,
        // an aligned one by 0. The shift is at most 7 bytes, well within kStoreSlack. As the
        // stride is a multiple of 16, every row start is 8-byte aligned too; 16-byte alignment is
        // not promised.
        auto addr = reinterpret_cast<uintptr_t>(m_store.data());
        m_base = m_store.data() + ((8 - (addr & 7)) & 7);
    }

    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        // Both products are made in ptrdiff_t. In a surface 5 wide (stride 32), pixel (2, 3) lies
        // at 8 + 96 = 104 bytes from the base.
        return m_base + static_cast<ptrdiff_t>(x) * 4 + static_cast<ptrdiff_t>(y) * m_stride;
    }
    uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetBitsPerPixel() override { return m_bitsPerPixel; }
    int32_t GetStride() override { return m_stride; }
    int32_t GetAlphaStride() override { return 0; }
    bool HasColour() override { return m_hasColour; }
    bool HasAlpha() override { return m_hasAlpha; }

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_bitsPerPixel = 32;
    int32_t m_stride;
    bool m_hasColour;
    bool m_hasAlpha;
    std::vector<uint8_t> m_store;
    uint8_t* m_base = nullptr;
};

ISurface* NewSurface(int32_t width, int32_t height, bool hasColour, bool hasAlpha) {
    if (width < 1 || height < 1) return nullptr;
    int32_t stride = StrideForWidth(width);
    if (stride < 0) return nullptr;
    // Widened before multiplying, so the size test below compares the real byte count, slack
    // included.
    int64_t bytes = static_cast<int64_t>(stride) * height + kStoreSlack;
    if (bytes > kMaxStoreBytes) return nullptr;
    // Covers both allocations, the pixels and the object; if the second one throws, the vector
    // frees the pixels by itself.
    try {
        std::vector<uint8_t> store(static_cast<size_t>(bytes), 0);
        return new CSurface(width, height, stride, hasColour, hasAlpha, std::move(store));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

class CSurfaceFactory : public common::SuicideRefCounter<ISurfaceFactory> {
public:
    ISurface* CreateSurface(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        if (bitsPerPixel != 32) return nullptr;
        return NewSurface(width, height, true, true);
    }
    ISurface* CreateColourSurface(int32_t width, int32_t height, int32_t bitsPerPixel) override {
        if (bitsPerPixel != 32) return nullptr;
        return NewSurface(width, height, true, false);
    }
    ISurface* CreateAlphaSurface(int32_t width, int32_t height) override {
        return NewSurface(width, height, false, true);
    }
};

namespace {

// A function-local static is built on first use, so the lock exists even for a caller that runs
// during static initialisation.
thread::CSlimRWLock& FactoryLock() {
    static thread::CSlimRWLock lock;
    return lock;
}
// Holds one reference; read and replaced only under FactoryLock.
ISurfaceFactory* g_factory = nullptr;

}  // namespace

bool CreateSurfaceFactory() {
    ISurfaceFactory* fresh = new CSurfaceFactory();
    ISurfaceFactory* old = nullptr;
    {
        std::unique_lock lk(FactoryLock());
        old = g_factory;
        g_factory = fresh;
    }
    // Released after the lock is dropped, so no destructor runs while it is held. Callers that
    // still hold a reference keep the old factory alive.
    if (old) old->Release();
    return true;
}

void ReleaseSurfaceFactory() {
    ISurfaceFactory* old = nullptr;
    {
        std::unique_lock lk(FactoryLock());
        old = g_factory;
        g_factory = nullptr;
    }
    if (old) old->Release();
}

common::CInterfacePtr<ISurfaceFactory> GetSurfaceFactory() {
    std::shared_lock lk(FactoryLock());
    // The reference is taken while the shared lock is held. Otherwise ReleaseSurfaceFactory could
    // drop the last one between reading g_factory and counting the new reference.
    return common::CInterfacePtr<ISurfaceFactory>(g_factory, true);
}

}  // namespace surfacefactory
