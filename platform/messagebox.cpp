#include "platform/messagebox.h"

#include <SDL.h>

#include "platform/backend.h"
#include "platform/noticebox.h"
#include "platform/window.h"

namespace platform {
int ShowMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text,
                   const std::vector<MessageBoxButton>& buttons) {
    if (CurrentBackend() != Backend::Real || buttons.empty() || window::DesktopGone()) return -1;
    // Our own box first: SDL2's draws with X core fonts, which cannot show Japanese text.
    noticebox::SNoticeBox own{title, text, {}, "", false};
    for (const MessageBoxButton& b : buttons) own.buttons.push_back({b.id, b.text, b.isDefault, b.isEscape, true});
    const int answer = noticebox::Show(own);
    if (answer != noticebox::kNoFont) return answer;
    std::vector<SDL_MessageBoxButtonData> data;
    // SDL lays the buttons out in reverse of the array on most backends; keep the caller's order.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        Uint32 flags = 0;
        if (it->isDefault) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (it->isEscape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, it->id, it->text.c_str()});
    }
    Uint32 flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = nullptr;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
    return pressed;
}

}  // namespace platform
