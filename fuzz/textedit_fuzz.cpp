// Editing keys, typed and pasted text, script texts, maxima, wheel turns and frames from any bytes,
// into a one-line text box, a spin box's field or a multi-line text box (byte 0: bit 1 the
// multi-line box, else bit 0 the spin box). After every step the stored text holds at most the
// maximum characters (none for a maximum of 0 or less), and after a frame so does the edit text,
// with the caret on a character boundary inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "cg/graph/graph.h"
#include "cg/graph/surface.h"
#include "foundation/shellapi/usernotice.h"
#include "foundation/win32only/clipboard.h"
#include "partsengine/construction/constructionworker.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsregistry.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/constructionsprite.h"
#include "partsengine/sprites/drawstate.h"
#include "partsengine/sprites/text/textsprite.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/multitextboxview.h"
#include "partsengine/widgets/sjistext.h"
#include "partsengine/widgets/spinboxview.h"
#include "partsengine/widgets/textboxview.h"

namespace {

using namespace partsengine;

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool End() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A length byte, then up to that many bytes.
    std::string Text() {
        const size_t n = std::min<size_t>(Byte() % 24, m_size - std::min(m_at, m_size));
        std::string text(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

template <typename Box, typename Args>
void Send(Box* box, const Args& args) {
    box->NotifyEvent(box->GetBackgroundPart(), &args);
}

template <typename Box>
void Check(Box* box, bool afterFrame) {
    const auto& model = box->GetModel();
    const int32_t maximum = model.GetMaxCharacters();
    if (CountSJISCharacters(model.GetText()) > std::max(maximum, 0)) __builtin_trap();
    if (!afterFrame) return;
    // The edit text was the stored text at the frame (an observer may store another since).
    const std::string edit = box->GetLeftText() + box->GetRightText();
    if (CountSJISCharacters(edit) > std::max(maximum, 0)) __builtin_trap();
    if (SJISByteOffset(edit, box->GetCaretIndex()) != box->GetLeftText().size()) __builtin_trap();
    if (box->GetSelectionAnchor() > CountSJISCharacters(edit)) __builtin_trap();
}

template <typename Box>
void Frame(Box* box) {
    CDrawState state;
    box->Update(16, &state, 0, 0);
    Check(box, true);
}

constexpr int32_t kKeys[] = {1, 8, 13, 16, 17, 35, 36, 37, 38, 39, 40, 46, 65, 67, 86, 88};

template <typename Box>
void Edit(Box* box, CReader& in) {
    Frame(box);
    for (int steps = 0; !in.End() && steps < 400; ++steps) {
        const uint8_t op = in.Byte();
        const int32_t key = kKeys[in.Byte() % std::size(kKeys)];
        switch (op % 9) {
        case 0: Send(box, SKeyTriggerEventArgs(key)); break;
        case 1: Send(box, SKeyDownEventArgs(key)); break;
        case 2: Send(box, SKeyPressEventArgs(key)); break;
        case 3: Send(box, SKeyUpEventArgs(key)); break;
        case 4: box->InsertText(in.Text()); break;
        case 5: win32only::CClipboard().SetText(in.Text()); break;
        case 6: box->GetModel().SetMaxCharacters(static_cast<int8_t>(in.Byte())); break;
        case 7: box->GetModel().SetText(in.Text()); break;
        default:
            if constexpr (std::is_same_v<Box, CGUITextBoxView>) {
                if (op & 0x10) box->ResetEditText();
            } else {
                if (op & 0x10) Send(box, SMouseWheelEventArgs(op >> 5, 1));
            }
            Frame(box);
            break;
        }
        Check(box, false);
    }
    Frame(box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        // The clipboard of the process, never the desktop's.
        setenv("TAMSEL_HEADLESS", "1", 1);
        usernotice::SDialogForms forms;
        forms.error = [](std::string_view) {};
        usernotice::SetDialogForms(&forms);
        surfacefactory::CreateSurfaceFactory();
        graph::CreateGraphImplement();
        RegisterTextSpriteKind();
        RegisterConstructionSpriteKind();
        RegisterWidgetViewKinds();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    static CConstructionWorker worker;
    SPartsServices services;
    services.constructionWorker = &worker;
    CPartsRegistry registry(nullptr, &services);
    CReader in(data + 1, size - 1);
    if (data[0] & 2) {
        auto* box =
            static_cast<CGUIMultiTextBoxView*>(registry.GetOrCreateComponent(1)->GetWidgetView(kViewKindMultiTextBox));
        if (!box) __builtin_trap();
        Edit(box, in);
    } else if (data[0] & 1) {
        auto* spin = static_cast<CGUISpinBoxView*>(registry.GetOrCreateComponent(1)->GetWidgetView(kViewKindSpinBox));
        if (!spin || !spin->GetField()) __builtin_trap();
        spin->GetModel().SetDecimalDigits(static_cast<int8_t>(in.Byte()));
        Edit(spin->GetField(), in);
        CDrawState state;
        spin->Update(16, &state, 0, 0);
        const SFixedEventArgs fixed;
        spin->NotifyEvent(spin->GetFieldPart(), &fixed);
        const float value = spin->GetModel().GetValue();
        if (value < spin->GetModel().GetMinimum() || value > spin->GetModel().GetMaximum()) __builtin_trap();
    } else {
        auto* box = static_cast<CGUITextBoxView*>(registry.GetOrCreateComponent(1)->GetWidgetView(kViewKindTextBox));
        if (!box) __builtin_trap();
        Edit(box, in);
    }
    return 0;
}
