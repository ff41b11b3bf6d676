// The form (widget kind 13): a window inside the game screen. A title bar with an icon, a title and
// a close button; a client area showing the form's first layout-box child, scrolled by two bars
// when it does not fit; edges that resize it; a title bar that moves it and folds it on a double
// click; an icon that docks it beside another form of its form group when dropped on one of the
// other's edges. Fifteen sub-parts, all placed by the view.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "exfile/exreaderwrap.h"
#include "foundation/fileimage/fileimage.h"
#include "partsengine/widgets/guiview.h"

namespace partsengine {

class CGUIScrollbarView;
class CGUIFormGroupView;

inline constexpr int32_t kViewKindForm = 13;
// The height of a folded form: the title bar alone.
inline constexpr int32_t kFormFoldedHeight = 24;

class CGUIFormModel {
public:
    // 0 idle, 1 close requested, 2 Closing sent (the form hides on the next update).
    int32_t GetCloseStep() const { return m_closeStep; }
    void SetCloseStep(int32_t step) { m_closeStep = step; }

    int32_t GetWidth() const { return m_width; }
    // The stored height, kept while the form is folded.
    int32_t GetHeight() const { return m_height; }
    // What the form shows: the title bar alone while folded.
    int32_t GetShownHeight() const { return m_folded ? kFormFoldedHeight : m_height; }
    int32_t GetFoldedHeight() const { return m_foldedHeight; }
    int32_t GetMinWidth() const { return m_minWidth; }
    int32_t GetMinHeight() const { return m_minHeight; }
    int32_t GetMaxWidth() const { return m_maxWidth; }
    int32_t GetMaxHeight() const { return m_maxHeight; }
    // Each axis into [minimum, maximum], the minimum winning over a smaller maximum.
    int32_t ClampWidth(int32_t width) const;
    int32_t ClampHeight(int32_t height) const;
    void SetSize(int32_t width, int32_t height);
    void SetMinSize(int32_t width, int32_t height);
    void SetMaxSize(int32_t width, int32_t height);

    bool IsResizable() const { return m_resizable; }
    void SetResizable(bool value) { m_resizable = value; }
    int32_t GetTitleBarIncrease() const { return m_titleBarIncrease; }
    void SetTitleBarIncrease(int32_t value);
    std::string GetIcon() const { return m_icon; }
    void SetIcon(const std::string& name);
    std::string GetTitle() const { return m_title; }
    void SetTitle(const std::string& title);
    const std::array<int32_t, 3>& GetCaptionColour() const { return m_caption; }
    void SetCaptionColour(int32_t r, int32_t g, int32_t b);
    const std::array<int32_t, 3>& GetClientColour() const { return m_client; }
    void SetClientColour(int32_t r, int32_t g, int32_t b);
    bool IsFolded() const { return m_folded; }
    // Folding keeps the height to come back to; unfolding restores it.
    void SetFolded(bool folded);
    bool IsCloseButtonEnabled() const { return m_closeButton; }
    void SetCloseButtonEnabled(bool value);

    bool IsLayoutNeeded() const { return m_layoutNeeded; }
    void SetLayoutNeeded(bool value) { m_layoutNeeded = value; }

    bool SaveImage(fileimage::CFileImageMaker& out) const;
    // The same fields at every data version; what was read before a short end stays.
    bool LoadImage(fileimage::CFileImageAnalyser& in);
    bool WriteText(const std::string& prefix, std::string& output) const;
    // Stored as read, without clamping.
    bool ReadEX(const common::CEXTreeReader& reader);

private:
    int32_t m_closeStep = 0;
    int32_t m_width = 200;
    int32_t m_height = 200;
    int32_t m_foldedHeight = 200;
    int32_t m_minWidth = 50;
    int32_t m_minHeight = kFormFoldedHeight;
    int32_t m_maxWidth = 2000;
    int32_t m_maxHeight = 2000;
    bool m_resizable = false;
    int32_t m_titleBarIncrease = 0;
    std::string m_icon;
    std::string m_title;
    std::array<int32_t, 3> m_caption = {50, 50, 50};
    std::array<int32_t, 3> m_client = {120, 120, 120};
    bool m_folded = false;
    bool m_closeButton = true;
    bool m_layoutNeeded = true;
};

class CGUIFormView final : public CGUICompositeView {
public:
    // The sub-parts in the order they are made.
    enum ESubPart : int32_t {
        kBackground,
        kClient,
        kTitleText,
        kVScroll,
        kHScroll,
        kTitleBar,
        kCloseButton,
        kLeftEdge,
        kRightEdge,
        kTopEdge,
        kBottomEdge,
        kIcon,
        kDragLine,
        kVHighlight,
        kHHighlight,
        kSubPartCount
    };

    CGUIFormView(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component);

    int32_t GetStateType(int32_t) override { return kViewKindForm; }
    int32_t GetType() override { return kViewKindForm; }
    void Update(int32_t elapsed, CDrawState* state, int32_t widthChange, int32_t heightChange) override;
    // (width, shown height) in every state.
    void GetSize(int32_t* width, int32_t* height, int32_t) override;
    // The edges and the highlights always lie behind, whatever the caller asks.
    void CollectInputTargets(InputTargetList& front, InputTargetList& back, bool toBack) override;
    void UpdateSprites(DeferredPartsList& parts, bool defer) override;
    bool SaveImage(fileimage::CFileImageMaker& out) override { return m_model.SaveImage(out); }
    bool WriteText(const std::string& prefix, std::string& output, const IActivityContext*) override {
        return m_model.WriteText(prefix, output);
    }
    bool LoadImage(int32_t, fileimage::CFileImageAnalyser& in) override { return m_model.LoadImage(in); }
    bool ReadEX(int32_t, int32_t, const common::CEXTreeReader& reader, const IActivityContext*) override {
        return m_model.ReadEX(reader);
    }
    // The client area's picture, lent as an alpha clipper.
    std::shared_ptr<quabbit::CSprite> GetClipSprite() override;
    void NotifyEvent(IEventSender* sender, const IEventArgs* args) override;

    CGUIFormModel& GetModel() { return m_model; }
    void SetSize(int32_t width, int32_t height) { m_model.SetSize(width, height); }
    CGUIComponent* GetSubPart(ESubPart index) const { return m_parts[index]; }
    // The bars as scroll-bar views (made so when they are not).
    CGUIScrollbarView* GetVerticalBar();
    CGUIScrollbarView* GetHorizontalBar();
    // The sub-part the current drag started on; null outside a drag.
    CGUIComponent* GetDraggedSubPart() const { return m_dragged; }
    // The sub-part another part was last dropped on.
    CGUIComponent* GetDroppedSubPart() const { return m_dropped; }
    // The client area's size after the last layout.
    int32_t GetClientWidth() const { return m_clientWidth; }
    int32_t GetClientHeight() const { return m_clientHeight; }

private:
    // The frame, in pixels. The client area lies below the title bar, inside a border on the other
    // three sides; the close button is as wide as the title bar is tall.
    static constexpr int32_t kTitleBarHeight = 20;
    static constexpr int32_t kBorder = 4;
    static constexpr int32_t kFrameWidth = 2 * kBorder;
    static constexpr int32_t kFrameHeight = kTitleBarHeight + kBorder;
    static constexpr int32_t kIconSize = 12;
    // The title's left-middle origin: after the icon, halfway down the bar.
    static constexpr int32_t kTitleTextX = 24;
    static constexpr int32_t kTitleTextY = kTitleBarHeight / 2;
    static constexpr int32_t kTitleFontSize = 14;
    static constexpr int32_t kBarWidth = 16;
    // Below this width or height a form shows no scroll bar.
    static constexpr int32_t kBarsFrom = 60;
    // An edge's thickness; it straddles the form's side, half out.
    static constexpr int32_t kEdge = 8;
    static constexpr int32_t kEdgeOut = kEdge / 2;

    // Sub-part helpers, shared by the files of the view.
    static void SetPanel(CGUIComponent* part, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    static void Detect(CGUIComponent* part, int32_t w, int32_t h);
    CGUIComponent* GetContent() const;
    CGUIFormGroupView* GetGroup() const;
    int32_t SubPartIndex(const IEventSender* sender) const;
    void TakeOverSettings();
    void StepClose();
    void ScrollByWheel(const IEventArgs* args);

    // ---- Layout (formlayout.cpp): sizes when the model changed, places every frame.
    void LayOut();
    // The client panel and the scroll bars, from the content's size.
    void LayOutClient();
    void LayOutBar(CGUIScrollbarView* bar, CGUIComponent* part, bool shown, int32_t length, int32_t total);
    void LayOutTitle();
    void LayOutIcon();
    void PlacePerFrame();
    // Where the sub-parts go for the origin offset (ox, oy).
    void PlaceSubParts(int32_t ox, int32_t oy);
    // The content under the client area, scrolled by the bars and clipped to the area.
    void ScrollContent(int32_t ox, int32_t oy);

    // ---- Edges and their highlight (formedges.cpp)
    static bool IsEdge(int32_t index) { return index >= kLeftEdge && index <= kBottomEdge; }
    // Edges and highlights take input and draw after the other sub-parts.
    static bool LiesBehind(int32_t index) { return IsEdge(index) || index == kVHighlight || index == kHHighlight; }
    void LayOutEdges(int32_t w, int32_t h);
    // Shown where the form may be resized from, all while the button is held.
    void ShowEdges();
    bool IsOverEdge(ESubPart edge, bool cursor, int32_t x, int32_t y) const;
    bool IsGrabbed(ESubPart edge) const { return m_grab[edge - kLeftEdge]; }
    bool IsAnyEdgeGrabbed() const { return m_grab[0] || m_grab[1] || m_grab[2] || m_grab[3]; }
    void HighlightEdgesUnderCursor();
    void GrabEdgesUnderCursor(int32_t index);

    // ---- Dragging and docking (formdock.cpp)
    void BeginDrag(int32_t index);
    void DragTo(int32_t index, const IEventArgs* args);
    void ResizeFromEdges(int64_t dx, int64_t dy);
    void MoveByTitleBar(int64_t dx, int64_t dy);
    // The line from where the icon drag started to the cursor, showing where the form docks.
    void StretchDockLine(const IEventArgs* args, int64_t dx, int64_t dy);
    void EndDrag();
    // The form that moves in a drag: its group's anchor, or the form itself.
    CGUIComponent* GetAnchorForm() const;

    CGUIFormModel m_model;
    std::array<CGUIComponent*, kSubPartCount> m_parts{};
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    // Drag state: the anchor form's start position, the start size, the edges held.
    float m_startX = 0.0f;
    float m_startY = 0.0f;
    int32_t m_startWidth = 0;
    int32_t m_startHeight = 0;
    std::array<bool, 4> m_grab = {false, false, false, false};  // left, right, top, bottom
    CGUIComponent* m_dragged = nullptr;
    CGUIComponent* m_dropped = nullptr;
};

}  // namespace partsengine
