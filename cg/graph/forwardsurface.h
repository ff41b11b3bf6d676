// A surface that stands in for another: every ISurface call goes to the surface the derived
// class names, and with none it answers null addresses, zero sizes, no colour and no alpha.
#pragma once

#include <cstdint>

#include "cg/graph/surface.h"
#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"

namespace graph {

// Marks a stand-in for a surface others may share (a background load's placeholder): its count
// says nothing of who else holds what it shows, so a holder that wants a surface of its own
// copies it instead of writing into it.
class IForwardSurfaceTag {
public:
    virtual ~IForwardSurfaceTag() = default;
};

// Derived::Target() returns the surface to ask: a plain pointer where it cannot change while
// the stand-in is in use, or a counted copy where another thread may replace it, so that the
// copy keeps it alive for the length of the call. Interface is ISurface or one derived from it.
template <typename Interface, typename Derived>
class TForwardSurface : public common::SuicideRefCounter<Interface> {
public:
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override {
        return Ask<uint8_t*>(nullptr, [&](ISurface* s) { return s->GetPixelAddress(x, y); });
    }
    uint8_t* GetAlphaAddress(int32_t x, int32_t y) override {
        return Ask<uint8_t*>(nullptr, [&](ISurface* s) { return s->GetAlphaAddress(x, y); });
    }
    int32_t GetWidth() override {
        return Ask<int32_t>(0, [](ISurface* s) { return s->GetWidth(); });
    }
    int32_t GetHeight() override {
        return Ask<int32_t>(0, [](ISurface* s) { return s->GetHeight(); });
    }
    int32_t GetBitsPerPixel() override {
        return Ask<int32_t>(0, [](ISurface* s) { return s->GetBitsPerPixel(); });
    }
    int32_t GetStride() override {
        return Ask<int32_t>(0, [](ISurface* s) { return s->GetStride(); });
    }
    int32_t GetAlphaStride() override {
        return Ask<int32_t>(0, [](ISurface* s) { return s->GetAlphaStride(); });
    }
    bool HasColour() override {
        return Ask<bool>(false, [](ISurface* s) { return s->HasColour(); });
    }
    bool HasAlpha() override {
        return Ask<bool>(false, [](ISurface* s) { return s->HasAlpha(); });
    }

private:
    static ISurface* Raw(ISurface* s) { return s; }
    template <typename T, int N>
    static ISurface* Raw(const common::CInterfacePtr<T, N>& s) {
        return s.Get();
    }

    template <typename R, typename F>
    R Ask(R none, F call) {
        const auto held = static_cast<Derived&>(*this).Target();
        ISurface* s = Raw(held);
        return s ? call(s) : none;
    }
};

inline bool IsForwardSurface(ISurface* surface) { return dynamic_cast<IForwardSurfaceTag*>(surface) != nullptr; }

}  // namespace graph
