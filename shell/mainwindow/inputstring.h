// Text typed through the input method (IInputString): the window hands it every character it
// receives while collecting is on, and the object places the input method's composition text and
// font over the game view, following the view's place and scale in the client area. Main thread
// only; it lives as long as the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/shellapi/windowservices.h"
#include "platform/window.h"

namespace mainwindow {

class CInputString final : public IInputString {
public:
    void SetWindow(platform::window::Handle window) { m_window = window; }
    // The window's composition messages.
    void SetComposing(bool on) { m_composing = on; }

    void AppendText(const char* text) override;
    void SetViewTransform(int32_t offsetX, int32_t offsetY, float scaleX, float scaleY) override;
    void SetFont(int32_t size, const char* face, int32_t weight) override;
    void SetCompositionPos(int32_t x, int32_t y) override;
    void Begin() override;
    void End() override { m_enabled = false; }
    void OpenIME() override;
    void CloseIME() override;
    bool IsIMEOpen() override;
    const char* GetText() override { return m_text.c_str(); }
    void Clear() override { m_text.clear(); }
    bool IsComposing() override { return m_composing; }
    bool HasCandidates() override;

    // After a modal dialog: the stored font and place reach the input method again.
    void Reapply();

private:
    void ApplyFont();
    void ApplyPosition();

    std::string m_text;
    std::vector<std::string> m_candidates;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_enabled = false;
    bool m_composing = false;
    bool m_fontSet = false;
    int32_t m_fontSize = 0;
    std::string m_face;
    int32_t m_weight = 0;
    bool m_positionSet = false;
    int32_t m_x = 0;
    int32_t m_y = 0;
    platform::window::Handle m_window = 0;
};

}  // namespace mainwindow
