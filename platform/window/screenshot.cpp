// The headless script's screenshots: the frame presented last, as a PNG in the screenshot folder.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/console.h"
#include "platform/window/core.h"

namespace platform::window {

namespace {

std::string g_shotFolder;

void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Apart from main so that nothing with a destructor lives in the frame setjmp returns to.
bool Encode(std::FILE* file, const headless::Frame& frame, std::vector<png_byte>& row, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (error.empty()) error = "out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t width = static_cast<size_t>(frame.width);
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* src = frame.pixels.data() + width * 4 * static_cast<size_t>(y);
        for (size_t x = 0; x < width; ++x) std::memcpy(&row[x * 3], src + x * 4, 3);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

namespace headless {

void SetScreenshotFolder(std::string nativeFolder) { g_shotFolder = std::move(nativeFolder); }

int32_t ScreenshotsWritten() { return core::S().shotsWritten; }

int32_t ScreenshotsFailed() { return core::S().shotsFailed; }

bool WriteFramePng(const Frame& frame, const std::string& nativePath, std::string& error) {
    error.clear();
    if (frame.width < 1 || frame.height < 1 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
        error = "no frame has been presented yet";
        return false;
    }
    std::FILE* file = std::fopen(nativePath.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    bool ok = Encode(file, frame, row, error);
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(nativePath.c_str());
    return ok;
}

}  // namespace headless

namespace core {

void TakeScreenshot(const std::string& name) {
    State& s = S();
    const std::string path = (g_shotFolder.empty() ? std::string() : g_shotFolder + "/") + name + ".png";
    std::string error;
    if (headless::WriteFramePng(s.frame, path, error)) {
        ++s.shotsWritten;
        return;
    }
    ++s.shotsFailed;
    ConsoleWrite("screenshot " + name + ": cannot write " + path + " (" + error + ")\n");
}

}  // namespace core

}  // namespace platform::window
