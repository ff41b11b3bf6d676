#include "partsengine/gui/inputcontroller.h"

#include "exfile/exreaderwrap.h"
#include "exfile/mainexfile.h"
#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "partsengine/gui/partscontroller.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/sprites/displayinfo.h"

namespace partsengine {

namespace {

// The main EX file's swipe start width; the default when absent or below 1.
int32_t ReadSwipeStartWidth() {
    // The list stays held while its tree face is read.
    const common::CInterfacePtr<IEXReaderList> list = mainexfile::GetEXReaderList();
    const common::CEXTreeReader ex(GetEXTreeFace(list.Get()));
    const int32_t width = ex.GetInt(common::Cp932("Ｅ＿スワイプ開始幅"), CGUIInputController::kDefaultSwipeStartWidth);
    return width < 1 ? CGUIInputController::kDefaultSwipeStartWidth : width;
}

}  // namespace

CGUIInputController::CGUIInputController(std::shared_ptr<CGUIComponent> background)
    : m_background(std::move(background)), m_subject(nullptr) {
    // Only mouse moves, wheel turns, clicks, double clicks, Dragged, the four key events and
    // Closing ever leave this subject.
    for (int32_t type : {kEventMouseEnter, kEventMouseLeave, kEventMouseOnCursor, kEventDragBegin, kEventDraging})
        m_subject.Block(type);
    for (int32_t type = kEventDragEnd; type <= kEventDropLeave; ++type) m_subject.Block(type);
    for (int32_t type = kEventFocus; type <= kEventSwipeEnd; ++type) m_subject.Block(type);
    Reset();
    BindBackgroundPart();
}

void CGUIInputController::ClearSlots() { m_slots.fill(m_backgroundTarget); }

void CGUIInputController::ClearPointerState() {
    m_clickedPartsNumber = 0;
    m_lastX = 0;
    m_lastY = 0;
    m_hadPosition = false;
    m_waitForRelease = false;
    m_dragThresholdReached = false;
    m_leftStartX = 0.0f;
    m_leftStartY = 0.0f;
    m_doubleClickCounter = kNoRecentClick;
}

void CGUIInputController::Reset() {
    ClearSlots();
    ClearPointerState();
    m_active = false;
    m_swipeStartWidth = ReadSwipeStartWidth();
}

void CGUIInputController::BindBackgroundPart() {
    if (!m_background) return;
    CGUIPartsView* view = m_background->GetPartsView();
    if (!view) return;
    m_backgroundTarget = view->GetPartsController();
    m_background->GetModel().z = 0;
    view->SetClickReported(false);
    m_background->GetModel().clickAllowed = true;
    FitBackgroundToView();
    m_background->Update(0, 0, nullptr, 0, 0);
    ClearSlots();
}

void CGUIInputController::FitBackgroundToView() {
    if (!m_background) return;
    CGUIPartsView* view = m_background->GetPartsView();
    const SDisplayInfo info = GetDisplayInfo();
    if (view) view->SetRectangleDetection(info.viewWidth, info.viewHeight, kStateNormal);
}

void CGUIInputController::Start() {
    ClearSlots();
    ClearPointerState();
}

void CGUIInputController::Stop() {
    for (const auto& slot : m_slots)
        if (slot) slot->Reset();
    ClearSlots();
    ClearPointerState();
}

void CGUIInputController::Update(int32_t, const std::vector<CPartsSortEntry*>&) {
    if (!m_active || m_updateTraced) return;
    m_updateTraced = true;
    common::TraceOutputLine(
        common::FormatString(common::Cp932("【GUI入力】レイヤ【%d】の入力処理はまだありません (not built yet)"),
                             m_background ? m_background->GetPartsNumber() : 0));
}

bool CGUIInputController::Save(fileimage::CFileImageMaker& out) const {
    out.WriteByte(m_active ? 1 : 0);
    out.WriteByte(m_hadPosition ? 1 : 0);
    out.WriteInt32(m_lastX);
    out.WriteInt32(m_lastY);
    return true;
}

bool CGUIInputController::Load(fileimage::CFileImageAnalyser& in) {
    Reset();
    uint8_t active = 0, hadPosition = 0;
    int32_t x = 0, y = 0;
    if (!in.ReadByte(active) || !in.ReadByte(hadPosition) || !in.ReadInt32(x) || !in.ReadInt32(y)) return false;
    m_active = active == 1;
    m_hadPosition = hadPosition == 1;
    m_lastX = x;
    m_lastY = y;
    return true;
}

}  // namespace partsengine
