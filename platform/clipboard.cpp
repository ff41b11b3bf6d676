/*
 * Stores and fetches one text, converting between cp932 and UTF-8 on the way to and from the
 * desktop. SetText and GetText first ask for the current backend: headless calls use the globals
 * under one mutex, real ones go to SDL once DesktopReady agrees. The test functions touch only the
 * globals.
 */
#include "platform/clipboard.h"

#include <mutex>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp932.h"
#include "platform/window.h"

namespace platform::clipboard {
namespace {

// Empty and Other both make GetText fail, while an empty string that was set counts as Text and
// succeeds.
enum class Content { Empty, Text, Other };

std::mutex g_clipboardLock;
Content g_content = Content::Empty;
std::string g_text;

// SDL's clipboard needs its video part; it is started once and kept (SDL counts the starts, so
// the window's own start and end are not disturbed).
bool DesktopReady() {
    if (window::DesktopGone()) return false;
    // The first answer is kept, so a failed start is not tried again; DesktopGone above is asked
    // on every call.
    static const bool ready = [] {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        DebuggerWrite(std::string("clipboard: cannot reach the desktop: ") + SDL_GetError() + "\n");
        return false;
    }();
    return ready;
}

}  // namespace

bool SetText(std::string_view cp932) {
    if (CurrentBackend() == Backend::Headless) {
        std::lock_guard lk(g_clipboardLock);
        g_content = Content::Text;
        g_text.assign(cp932);
        return true;
    }
    if (!DesktopReady()) return false;
    std::string utf8;
    cp932::ToUtf8(cp932, utf8);
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool GetText(std::string& cp932) {
    cp932.clear();
    if (CurrentBackend() == Backend::Headless) {
        std::lock_guard lk(g_clipboardLock);
        if (g_content != Content::Text) return false;
        cp932 = g_text;
        return true;
    }
    if (!DesktopReady() || !SDL_HasClipboardText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    cp932::FromUtf8(utf8, cp932);
    // SDL allocated this string, so SDL must free it.
    SDL_free(utf8);
    return true;
}

void ClearForTests() {
    std::lock_guard lk(g_clipboardLock);
    g_content = Content::Empty;
    g_text.clear();
}

void PutNonTextForTests() {
    std::lock_guard lk(g_clipboardLock);
    g_content = Content::Other;
    g_text.clear();
}

}  // namespace platform::clipboard
