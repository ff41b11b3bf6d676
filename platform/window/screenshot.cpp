// The headless script's screenshots: the frame presented last, as a PNG in the screenshot folder.
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/window/core.h"

namespace platform::window {

namespace {

// Turns the last presented frame into a PNG file and counts the outcome. TakeScreenshot builds the
// path and calls WriteFramePng, which checks the frame, has Encode compress it into memory through
// libpng, and only then writes the file. Errors travel back as text in one string, which libpng's
// error callback also fills.
std::string g_shotFolder;

// libpng requires that this never returns. The text goes into the string given to
// png_create_write_struct, then the jump lands at the setjmp in Encode.
void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Given so that libpng does not fall back on printing warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

struct SPicture {
    std::vector<uint8_t> bytes;
    bool noMemory = false;
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<SPicture*>(png_get_io_ptr(png));
    // No exception may cross libpng's frames: its own error path takes the failure.
    if (!out->noMemory) {
        try {
            out->bytes.insert(out->bytes.end(), data, data + n);
        } catch (const std::bad_alloc&) {
            out->noMemory = true;
        }
    }
    // Raised outside the catch block, so that the jump does not leave an exception handler half
    // finished.
    if (out->noMemory) png_error(png, "out of memory");
}

// Nothing to flush in memory, but with a null here libpng would use its default, which takes the
// io pointer for a FILE.
void PngFlush(png_structp) {}

// Apart from main so that nothing with a destructor lives in the frame setjmp returns to. The
// picture is made in memory and goes to the disk through the writer, whole or not at all.
bool Encode(SPicture& out, const headless::Frame& frame, std::vector<png_byte>& row, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first; a later libpng error returns here with 1 and takes the same cleanup
    // as a failed info struct. That failure leaves no message, hence the empty test below.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (error.empty()) error = "out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t width = static_cast<size_t>(frame.width);
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint8_t* src = frame.pixels.data() + width * 4 * static_cast<size_t>(y);
        // Drops the fourth byte of each pixel: at width 2, source bytes 0-2 and 4-6 fill row bytes
        // 0-5.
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
    // Encode reads an empty string as "no message yet", so old text must not remain.
    error.clear();
    // The exact size match keeps Encode's row reads inside the buffer: 640 by 480 needs 1,228,800
    // bytes.
    if (frame.width < 1 || frame.height < 1 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
        error = "no frame has been presented yet";
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    SPicture picture;
    if (!Encode(picture, frame, row, error)) return false;
    files::CSafeFile file;
    // Each step runs only if the one before succeeded, so PutInPlace is not reached after a failed
    // write.
    if (file.CreateNative(nativePath) && file.Write(picture.bytes.data(), picture.bytes.size()) && file.PutInPlace() &&
        file.Close())
        return true;
    error = files::LastWriteError();
    return false;
}

}  // namespace headless

namespace core {

void TakeScreenshot(const std::string& name) {
    State& s = S();
    // Folder "shots" and name "menu" give "shots/menu.png"; with no folder set the path is just
    // "menu.png".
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
