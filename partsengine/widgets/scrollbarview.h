// The scroll bar (widget kinds 2 vertical and 3 horizontal, one view whose orientation is a
// flag): a bar sliding along a track between a previous and a next button, moved by dragging
// the bar, clicking the track and pressing the buttons. It reports its position with one Scroll
// event per frame in which it moved; parts follow it through their scroll links. Other widgets
// own bars as sub-parts and drive them through GetModel().
#pragma once

#include <array>
#include <cstdint>

#include "partsengine/widgets/guiview.h"
#include "partsengine/widgets/plaincg.h"
#include "partsengine/widgets/scrollbarmodel.h"

namespace partsengine {

class CGUIPartsView;

inline constexpr int32_t kViewKindVScrollbar = 2;
inline constexpr int32_t kViewKindHScrollbar = 3;

// Kind 2 makes a vertical bar, kind 3 a horizontal one.
void RegisterScrollbarViewKinds();

class CGUIScrollbarView final : public CGUICompositeView {
public:
    CGUIScrollbarView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return GetType(); }
    int32_t GetType() override { return m_vertical ? kViewKindVScrollbar : kViewKindHScrollbar; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // (width, length) upright, (length, width) lying.
    void GetSize(int32_t* width, int32_t* height, int32_t state) override;
    int32_t GetScrollPosition() override { return m_model.GetScrollPosition(); }
    float GetScrollRate() override { return m_model.GetScrollRate(); }
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext* context) override {
        return m_model.WriteText(prefix, output, context);
    }
    // A restored bar sends no Scroll for the position it was restored at.
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) override;
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext* context) override;
    // Passes everything on, then drags the bar and steps with the buttons.
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    // The arrows and button words of the orientation.
    void SetHorizontal() { SetOrientation(false); }
    void SetVertical() { SetOrientation(true); }
    bool IsVertical() const { return m_vertical; }

    CGUIScrollbarModel& GetModel() { return m_model; }
    // The length along the bar's axis of a part in its current state; the default for 0 or a
    // number no part has.
    int32_t GetLinkedPartLength(int32_t part, int32_t defaultValue);
    std::string GetBackgroundCGName() const { return m_model.GetBackgroundCGName(); }
    // The total and display amounts as seen from outside: through their links.
    int32_t GetTotalScrollAmount() {
        return GetLinkedPartLength(m_model.GetTotalAmountLink(), m_model.GetTotalScrollAmount());
    }
    int32_t GetDisplayAmount() {
        return GetLinkedPartLength(m_model.GetDisplayAmountLink(), m_model.GetDisplayAmount());
    }
    int32_t GetBarLength() const { return m_barLength; }

    CGUIComponent* GetBackgroundPart() const { return m_background; }
    CGUIComponent* GetPrevButtonPart() const { return m_prev; }
    CGUIComponent* GetNextButtonPart() const { return m_next; }
    CGUIComponent* GetBarPart() const { return m_bar; }

private:
    void SetOrientation(bool vertical);
    int32_t ComputeBarLength() const;
    void Layout();
    void RebuildButton(CGUIComponent* part, int32_t size, const std::string& cg, const std::string& flat,
                       std::array<CGUIPlainCG, 4>& looks);
    void RebuildBar();
    void BuildBarState(CGUIPartsView& view, int32_t state);
    void RebuildBackground();
    void SyncSubParts(const CDrawState* state);
    void Place();
    // The cursor along the axis in view coordinates; 0 when it cannot be read.
    int32_t CursorAlongAxis() const;
    void BeginDrag(bool onTrack);
    void Drag();
    void EndDrag();

    bool m_vertical = true;
    CGUIComponent* m_background = nullptr;
    CGUIComponent* m_prev = nullptr;
    CGUIComponent* m_next = nullptr;
    CGUIComponent* m_bar = nullptr;
    int32_t m_dragStart = 0;
    float m_dragStartRate = 0.0f;
    int32_t m_reportedPosition = 0;
    float m_reportedRate = 0.0f;
    CGUIScrollbarModel m_model;
    int32_t m_barLength = 0;
    // Normal, on cursor, pressed and disabled of the previous, then of the next button.
    std::array<CGUIPlainCG, 4> m_prevLooks;
    std::array<CGUIPlainCG, 4> m_nextLooks;
};

}  // namespace partsengine
