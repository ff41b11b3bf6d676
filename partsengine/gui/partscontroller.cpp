#include "partsengine/gui/partscontroller.h"

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/partsservices.h"
#include "partsengine/sprites/llparts.h"

namespace partsengine {

void CPartsController::Reset() {
    m_pressed = false;
    m_clicked = false;
    m_inside = false;
    m_hoverTime = 0;
    m_focus = false;
    m_lastX = 0;
    m_lastY = 0;
}

common::CInterfacePtr<CLLParts> MakeLowLevelParts(const SPartsServices* services, CGUIComponent* component) {
    const SPartsServices none;
    const SPartsServices& s = services ? *services : none;
    return common::CInterfacePtr<CLLParts>(new CLLParts(component ? component->GetPartsNumber() : 0, component,
                                                        s.flatContext, s.flatEngine, s.constructionWorker));
}

}  // namespace partsengine
