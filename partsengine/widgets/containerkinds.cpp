#include "partsengine/widgets/containerkinds.h"

#include "partsengine/widgets/layoutbox.h"

namespace partsengine {

namespace {

CGUIView* MakeLayoutBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUILayoutBoxView(context, registry, component);
}

}  // namespace

void RegisterContainerViewKinds() { RegisterViewKind(kViewKindLayoutBox, MakeLayoutBox); }

}  // namespace partsengine
