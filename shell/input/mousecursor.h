// The mouse cursor over the game's window: hidden when the game asks, after the mouse rests
// (option 0), on key or joystick input (option 1) or when the script reports key input (option
// 2), and shown again when the mouse moves or the game withdraws its request. One object is shared
// by the input engine, the main window and its proxies, and the joystick; it counts its own
// show and hide calls, so the system's display counter only changes on real transitions. The
// player's options live in MouseCursorSetting.sav (docs/formats.md). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/windowservices.h"
#include "libraries/savedata/savedata.h"
#include "platform/window.h"

namespace suvo {

struct SMouseCursorOptions {
    bool hideWhenIdle = false;
    bool hideOnInput = false;
    bool hideOnScriptInput = false;
};

// MouseCursorSetting.sav: "TMC" and a NUL, an int32 version (0..2), then one int32 per option the
// version has. False for a file that is empty, lacks the magic, has a later version or is shorter
// than its version needs; options the version lacks become false.
bool ParseMouseCursorSetting(const std::vector<uint8_t>& bytes, SMouseCursorOptions& options);
// Version 2, 20 bytes.
std::vector<uint8_t> SerializeMouseCursorSetting(const SMouseCursorOptions& options);

class CMouseCursor final : public IMouseCursorConfig, public IHideMouseCursorByGame {
public:
    static constexpr const char* kFileName = "MouseCursorSetting.sav";
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kIdleDelayMs = 3000;
    // Key or joystick input hides the cursor at most once a second.
    static constexpr uint32_t kInputHideGapMs = 1000;

    explicit CMouseCursor(common::CInterfacePtr<ISaveData> saveData);
    ~CMouseCursor() override = default;

    // The main system's clock; times read 0 without one.
    void SetTimer(ITimer* timer) { m_timer = timer; }

    // On every mouse move over the window and every 200 ms.
    void Update(platform::window::Handle window);
    // A key (or a joystick) was used while the cursor was over the window.
    void OnInput();
    // The script reports that it handled key input.
    void OnScriptInput();
    // A menu of the window opened or closed.
    void SetMenuOpen(bool open) { m_menuOpen = open; }

    // The game's own request (IHideMouseCursorByGame).
    void Set(bool hide) override;
    bool Get() override { return m_hiddenByGame; }
    // The options 0..2 (IMouseCursorConfig).
    bool Set(int32_t id, int32_t value) override;
    bool Get(int32_t id, int32_t* value) override;

    // A missing file keeps the options; one that does not read keeps them too, is told once and
    // kept aside by the next save. Once loaded (or set by the player), every end of the game
    // writes the options.
    bool Load();
    // Writes version 2; a failure shows the save-failure notice.
    bool Save();

    void Show();
    void Hide();
    bool IsShown() const { return m_shown; }
    const SMouseCursorOptions& Options() const { return m_options; }

private:
    uint32_t Now() const;
    void Touch();
    void JoinEndStore();

    common::CInterfacePtr<ISaveData> m_saveData;
    SMouseCursorOptions m_options;
    bool m_menuOpen = false;
    bool m_hiddenIdle = false;
    platform::window::Point m_last{-1, -1};
    uint32_t m_lastMove = 0;
    uint32_t m_lastInputHide = 0;
    bool m_hiddenByInput = false;
    bool m_hiddenByRequest = false;
    bool m_hiddenByGame = false;
    bool m_shown = true;
    ITimer* m_timer = nullptr;
    endstore::CEntry m_endStore;  // last: it leaves first
};

}  // namespace suvo
