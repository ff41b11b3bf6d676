// The message window (widget kind 10): a background part (the window's flat, CG or drawn grey
// face, dimmed toward the game's brightness colour), a text part that types the message out at
// the script's speed (already-read messages in the script's read colour), and the key-wait mark.
#pragma once

#include <cstdint>
#include <string>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/messagewindowmodel.h"

namespace partsengine {

class CGUIPartsView;

inline constexpr int32_t kViewKindMessageWindow = 10;
// The size of a window without CG or flat, and the grey of its drawn face.
inline constexpr int32_t kMessageWindowDefaultWidth = 1024;
inline constexpr int32_t kMessageWindowDefaultHeight = 256;
inline constexpr int32_t kMessageWindowDefaultGrey = 200;

// What the window asks of the script. Engine code does not reach the script machine itself: the
// script library installs these. Each returns false when the call failed. The script's code may
// do anything meanwhile, to this window too: every step that asks opens a call scope
// (gui/callscope.h), and a build ends when the window was deleted or its part got another view.
struct SMessageWindowScript {
    bool (*speedRate)(float* rate) = nullptr;
    // In: the text colour; out: the read-message colour.
    bool (*readColour)(int32_t* r, int32_t* g, int32_t* b) = nullptr;
};
// Empty members (the default) mean a rate of 1.0 and the text colour kept.
void SetMessageWindowScript(const SMessageWindowScript& script);

// trunc(speed x rate) in single precision, saturated to 0..2^31-1; a rate that is not a number
// gives 0.
int32_t MessageCharTime(int32_t speed, float rate);

void RegisterMessageWindowViewKind();

class CGUIMessageWindowView final : public CGUICompositeView {
public:
    CGUIMessageWindowView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindMessageWindow; }
    int32_t GetType() override { return kViewKindMessageWindow; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // The flat's size, else the CG's, else 1024 x 256; a name that loads nothing leaves the outputs.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    // A restored window shows its whole text at once and never announces itself as created.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override;
    // The sub-parts' events go on with the window itself as their sender.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIMessageWindowModel& GetModel() { return m_model; }
    CGUIComponent* GetBackgroundPart() { return m_background; }
    CGUIComponent* GetTextPart() { return m_text; }
    CGUIComponent* GetKeyWaitMarkPart() { return m_mark; }
    const int32_t* GetBrightness() const { return m_brightness; }

    // Nothing for the same text and number; else the model decides the read flag and the text
    // part empties and restarts its clock until the next rebuild types the new text.
    void SetMessage(const std::string& text, int32_t number, const std::string& blockName, int32_t blockId,
                    int32_t messageIndex);
    void ShowAllText();
    bool IsTextShownCompletely();
    // The background flat's current frame against the check frame; flats do not play in parts
    // yet, so the frame is that of no flat (0).
    bool IsFlatPastCheckFrame() const;
    bool StartFlat();
    bool SeekFlatToEnd();

    // False when the script's code ended the window during the build (deleted, or another view).
    // A build asked for from inside one (the script showing the whole text) is left to the build
    // running: the whole text is shown when it ends.
    bool RebuildAll();
    void ApplyBrightness(const CDrawState* state);
    void LayoutSubParts();

private:
    // The view is still its part's, and the part still in its scene.
    bool IsStillShown() const;
    void BuildBackground(CGUIPartsView& view);
    // False when the window ended while the script was asked.
    bool BuildText(CGUIPartsView& view);
    void BuildKeyWaitMark(CGUIPartsView& view);

    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_text = nullptr;
    CGUIComponent* m_mark = nullptr;
    int32_t m_brightness[3] = {0, 0, 0};
    CGUIMessageWindowModel m_model;
    bool m_building = false;
    bool m_showAllAfterBuild = false;
};

}  // namespace partsengine
