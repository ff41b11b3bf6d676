// The one way errors and notices reach the player. Texts are cp932.
//
// In console mode (switch C) a notice is written to the trace output between marker lines and
// never waits for the player. Otherwise the dialog forms the program installs show it (message
// boxes); with none installed the same framed text goes to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Asks yes or no under the caption (a question) and returns kIDYES or kIDNO. Where nobody can be
// asked (console mode, or no message box yet) it answers kIDYES and says so in the output.
inline constexpr int kIDYES = 6;
inline constexpr int kIDNO = 7;
int AskYesNo(std::string_view text, std::string_view caption);

// A plain notice.
void ShowMessage(std::string_view text);
void ShowMessage(const char* text);

// The console forms: what each of the above does where no dialog form is installed. A dialog
// form whose box could not be shown (no desktop) falls back to them, so that no notice is lost.
void ErrorOnConsole(std::string_view text);
int ErrorOkCancelOnConsole(std::string_view text);
int AskYesNoOnConsole(std::string_view text);
void ShowMessageOnConsole(std::string_view text);

// The dialog forms, installed by the program (the engines below it only call the functions above).
// Each member may be null; a null member keeps the console form.
struct SDialogForms {
    void (*error)(std::string_view text) = nullptr;
    int (*errorOkCancel)(std::string_view text) = nullptr;  // kIDOK or kIDCANCEL
    void (*showMessage)(std::string_view text) = nullptr;
    // The VM error dialog (CVMErrorDialog::Open): 1 continue, 0 stop.
    int (*vmError)(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
                   std::uintptr_t instance, std::uintptr_t parentWindow, bool& doNotShowAgain) = nullptr;
    int (*askYesNo)(std::string_view text, std::string_view caption) = nullptr;  // kIDYES or kIDNO
};
// Installs the forms (copied); null goes back to the console forms.
void SetDialogForms(const SDialogForms* forms);
SDialogForms GetDialogForms();

}  // namespace usernotice
