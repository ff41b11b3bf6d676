// The machine's box for script errors that other engines find: the text is shown like the
// machine's own continuable errors (the player may go on or stop). Engines reach it through the
// main system, which answers the GUID by asking the machine, so they never include the machine.
#pragma once

#include <string_view>

#include "foundation/common/interface.h"
#include "foundation/shellapi/guids.h"

namespace vormelvm {

inline constexpr common::GUID kErrorMsgBoxGuid = iid::detail::Parse("{1B78EBFF-C05F-4298-BB76-8C3517E9C91B}");

class IErrorMsgBox {
public:
    virtual void Show(const char* text) = 0;
    virtual ~IErrorMsgBox() = default;
};

// Shows the text (cp932) through the box of the process-wide main system. Without a main system
// or a machine the text goes to the trace output instead, so it is never lost; false then.
bool ShowScriptError(std::string_view text);

}  // namespace vormelvm
