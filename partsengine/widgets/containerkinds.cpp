/*
 * Connects five container view classes to their kind numbers. The maker functions share one
 * signature, so RegisterContainerViewKinds can hand them to RegisterViewKind as plain function
 * pointers, and a view can be made from its number without naming its class. A maker returns a
 * newly allocated view and keeps no reference to it.
 */
#include "partsengine/widgets/containerkinds.h"

#include "partsengine/widgets/form.h"
#include "partsengine/widgets/formgroup.h"
#include "partsengine/widgets/layoutbox.h"
#include "partsengine/widgets/panel.h"
#include "partsengine/widgets/usercomponent.h"

namespace partsengine {

namespace {

CGUIView* MakeLayoutBox(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUILayoutBoxView(context, registry, component);
}

CGUIView* MakePanel(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIPanelView(context, registry, component);
}

CGUIView* MakeForm(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIFormView(context, registry, component);
}

CGUIView* MakeFormGroup(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIFormGroupView(context, registry, component);
}

CGUIView* MakeUserComponent(SPartsServices* context, CPartsRegistry* registry, CGUIComponent* component) {
    return new CGUIUserComponentView(context, registry, component);
}

}  // namespace

// A further container kind needs a maker with the same signature above and its own entry here. The
// number and the maker must belong together, because callers cast a view to its class on the
// strength of its kind.
void RegisterContainerViewKinds() {
    RegisterViewKind(kViewKindLayoutBox, MakeLayoutBox);
    RegisterViewKind(kViewKindPanel, MakePanel);
    RegisterViewKind(kViewKindForm, MakeForm);
    RegisterViewKind(kViewKindFormGroup, MakeFormGroup);
    RegisterViewKind(kViewKindUserComponent, MakeUserComponent);
}

}  // namespace partsengine
