/*
 * Collects typed text and keeps the input method's font and composition point in step with the
 * scaled view. The setters store what they are given, return early when nothing changed, and
 * otherwise pass it on through ApplyFont and ApplyPosition. A change of the view's transform sends
 * both again, but only those that were set before.
 */
#include "shell/mainwindow/inputstring.h"

namespace mainwindow {
namespace pw = platform::window;

namespace {

// The input method's font record: a face name of at most 31 bytes, the Shift-JIS character set,
// fixed pitch in the default family.
constexpr uint8_t kShiftJISCharSet = 128;
constexpr uint8_t kFixedPitch = 1;
constexpr size_t kFaceBytes = 31;

}  // namespace

void CInputString::AppendText(const char* text) {
    if (m_enabled && text) m_text += text;
}

// Text left from an earlier session is emptied here; End keeps it, so it can still be read
// afterwards.
void CInputString::Begin() {
    m_enabled = true;
    Clear();
}

void CInputString::OpenIME() { pw::SetImeOpen(m_window, true); }

void CInputString::CloseIME() {
    pw::CancelComposition(m_window);
    pw::SetImeOpen(m_window, false);
}

bool CInputString::IsIMEOpen() { return pw::IsImeOpen(m_window); }

// Fetches the list anew on each call, so the answer is current and m_candidates holds the latest
// list.
bool CInputString::HasCandidates() {
    m_candidates = pw::GetCandidateList(m_window);
    return !m_candidates.empty();
}

void CInputString::ApplyFont() {
    pw::CompositionFont font;
    // The horizontal scale alone sizes the font: 24 at a scale of 1.5 becomes 36.
    const int32_t size =
        m_scaleX == 1.0f ? m_fontSize : static_cast<int32_t>(static_cast<float>(m_fontSize) * m_scaleX);
    // In a Windows font record a negative height asks for the character height, not the cell
    // height.
    font.height = -size;
    font.weight = m_weight;
    font.charSet = kShiftJISCharSet;
    font.pitchAndFamily = kFixedPitch;
    font.face = m_face.substr(0, kFaceBytes);
    pw::SetCompositionFont(m_window, font);
}

void CInputString::ApplyPosition() {
    // The offset is already in client pixels, so it is added after scaling: x 100 at scale 1.5
    // with offset 20 gives 170.
    const int32_t x = static_cast<int32_t>(static_cast<float>(m_x) * m_scaleX) + m_offsetX;
    const int32_t y = static_cast<int32_t>(static_cast<float>(m_y) * m_scaleY) + m_offsetY;
    pw::SetCompositionPoint(m_window, {x, y});
}

void CInputString::SetFont(int32_t size, const char* face, int32_t weight) {
    const std::string name = face ? face : "";
    // m_fontSet lets the first call through even when its values equal the initial ones (size 0,
    // empty name, weight 0).
    if (m_fontSet && size == m_fontSize && name == m_face && weight == m_weight) return;
    m_fontSize = size;
    m_face = name;
    m_weight = weight;
    m_fontSet = true;
    ApplyFont();
}

void CInputString::SetCompositionPos(int32_t x, int32_t y) {
    if (m_positionSet && x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    m_positionSet = true;
    ApplyPosition();
}

void CInputString::SetViewTransform(int32_t offsetX, int32_t offsetY, float scaleX, float scaleY) {
    if (offsetX == m_offsetX && offsetY == m_offsetY && scaleX == m_scaleX && scaleY == m_scaleY) return;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    Reapply();
}

void CInputString::Reapply() {
    if (m_fontSet) ApplyFont();
    if (m_positionSet) ApplyPosition();
}

}  // namespace mainwindow
