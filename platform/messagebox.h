// Modal message boxes of the real backend (SDL2). Headless runs never show one: the call
// answers -1 at once, so nothing ever waits for a player who is not there.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageBoxKind { Error, Warning, Information };

struct MessageBoxButton {
    int id = 0;
    std::string text;        // UTF-8
    bool isDefault = false;  // Return presses it
    bool isEscape = false;   // Escape presses it
};

// Shows the box (UTF-8 texts) and returns the id of the pressed button; -1 on the headless
// backend or when no box can be shown (no display). The box is our own (platform/noticebox.h);
// SDL2's message box only when no font file is found. Either belongs to the game's window when it
// has one on the screen.
int ShowMessageBox(MessageBoxKind kind, const std::string& title, const std::string& text,
                   const std::vector<MessageBoxButton>& buttons);

}  // namespace platform
