#include "platform/messagebox.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/noticebox.h"
#include "platform/termination.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// SDL's box answers nothing to the end of the process: it is shown from a thread of its own
// while the caller waits for either, and an end leaves it to go with the process.
struct SDLBox {
    std::vector<MessageBoxButton> buttons;
    std::string title, text;
    MessageBoxKind kind = MessageBoxKind::Information;
    SDL_Window* owner = nullptr;  // the game's window it belongs to (SDL centres it there)
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    int pressed = -1;
};

void ShowSDLBox(const std::shared_ptr<SDLBox>& state) {
    std::vector<SDL_MessageBoxButtonData> data;
    // SDL lays the buttons out in reverse of the array on most backends; keep the caller's order.
    for (auto it = state->buttons.rbegin(); it != state->buttons.rend(); ++it) {
        Uint32 flags = 0;
        if (it->isDefault) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (it->isEscape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, it->id, it->text.c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = state->kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                : state->kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
    box.window = state->owner;
    box.title = state->title.c_str();
    box.message = state->text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    const bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    std::lock_guard guard(state->lock);
    state->pressed = shown ? pressed : -1;
    state->answered = true;
    state->done.notify_all();
}

int CancelAnswer(const std::vector<MessageBoxButton>& buttons) {
    for (const MessageBoxButton& b : buttons)
        if (b.isEscape) return b.id;
    for (const MessageBoxButton& b : buttons)
        if (b.isDefault) return b.id;
    return buttons.front().id;
}

}  // namespace

int ShowMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text,
                   const std::vector<MessageBoxButton>& buttons) {
    if (CurrentBackend() != Backend::Real || buttons.empty() || window::DesktopGone()) return -1;
    // Our own box first: SDL2's draws with X core fonts, which cannot show Japanese text.
    noticebox::SNoticeBox own{title, text, {}, "", false};
    for (const MessageBoxButton& b : buttons) own.buttons.push_back({b.id, b.text, b.isDefault, b.isEscape, true});
    const int answer = noticebox::Show(own);
    if (answer != noticebox::kNoFont) return answer;
    if (EndPending()) return CancelAnswer(buttons);
    auto state = std::make_shared<SDLBox>();
    state->buttons = buttons;
    state->title = title;
    state->text = text;
    state->kind = kind;
    state->owner = window::sdl::BoxOwner();
    std::thread(ShowSDLBox, state).detach();
    std::unique_lock guard(state->lock);
    while (!state->done.wait_for(guard, std::chrono::milliseconds(50), [&] { return state->answered; }))
        if (EndPending()) return CancelAnswer(buttons);
    return state->pressed;
}

}  // namespace platform
