/*
 * Passes a script error's text to the message box found through the main system, or to the trace
 * output when there is none.
 */
#include "vm/api/errormsgbox.h"

#include <string>

#include "foundation/common/trace.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"

namespace vormelvm {

bool ShowScriptError(std::string_view text) {
    IMainSystem* system = mainsystem::GetMainSystem();
    auto* box = system ? static_cast<IErrorMsgBox*>(system->QueryInterface(&kErrorMsgBoxGuid)) : nullptr;
    if (!box) {
        common::TraceOutputLine(text);
        return false;
    }
    // Show needs a terminating NUL, which a string_view does not promise.
    box->Show(std::string(text).c_str());
    return true;
}

}  // namespace vormelvm
