// The Clipboard library: text onto the clipboard and back, through the one process-wide
// win32only::CClipboard its component start-up makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libraries/clipboard/clipboardtable.h"
#include "vm/hllvalue.h"

namespace clipboard {

// Component start-up: drops any previous object and makes a new one; true.
bool CreateClipboard();
// Teardown (also before a restart).
void ReleaseClipboard();

// The clipboard's text; "" when it cannot be reached, holds no text, or no object was made.
// The text box's paste reads it too.
std::string GetClipboardText();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "Clipboard" into the binding's table of built-in libraries.
bool RegisterClipboardLibrary();

}  // namespace clipboard
