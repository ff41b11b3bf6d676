// The one way errors and notices reach the player. Texts are cp932.
//
// In console mode (switch C) a notice is written to the trace output between marker lines and
// never waits for the player. Without console mode a message box would be shown; until the
// window layer provides one, the same framed text is written to standard output instead.
#pragma once

#include <string_view>

namespace usernotice {

inline constexpr int kIDOK = 1;
inline constexpr int kIDCANCEL = 2;

// Shows the error; returns false, so that a caller can return it as its own failure.
bool Error(std::string_view text);
bool Error(const char* text);  // null shows an empty text

// Asks OK or Cancel and returns the button (kIDOK or kIDCANCEL). Where nobody can be asked
// (console mode, or no message box yet) it answers kIDOK and says so in the output.
int ErrorOkCancel(std::string_view text);
int ErrorOkCancel(const char* text);

// A plain notice.
void ShowMessage(std::string_view text);
void ShowMessage(const char* text);

}  // namespace usernotice
