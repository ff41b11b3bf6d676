// The IDE window that started the runner (switch H), as the main system answers it.
#pragma once

#include <cstdint>

class IIDEWnd {
public:
    // The IDE's window handle, 0 when the runner was not started by an IDE.
    virtual std::uintptr_t GetIDEWindow() = 0;
    virtual ~IIDEWnd() = default;
};
