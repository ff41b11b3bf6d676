// Where finished frames go: the seam between the renderer and the main window. The window
// implements IPresentTarget (showing the frame on screen); the headless one keeps the last frame
// in memory, which is what golden-image tests read.
#pragma once

#include <cstdint>
#include <vector>

namespace graphdevice {

class IPresentTarget {
public:
    // A finished frame: width x height pixels, bytes R, G, B, A, rows `stride` bytes apart. The
    // bytes are valid for the call only.
    virtual void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) = 0;
    // True while the window shows nothing (minimised or hidden): nothing is drawn or shown, a lost
    // device is not reported.
    virtual bool IsMinimised() = 0;

protected:
    ~IPresentTarget() = default;
};

// Keeps a copy of the last presented frame, rows packed (stride width * 4).
class CMemoryPresentTarget : public IPresentTarget {
public:
    void PresentFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) override;
    bool IsMinimised() override { return m_minimised; }

    void SetMinimised(bool minimised) { m_minimised = minimised; }
    int32_t GetFrameCount() const { return m_frames; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }

private:
    std::vector<uint8_t> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_frames = 0;
    bool m_minimised = false;
};

}  // namespace graphdevice
