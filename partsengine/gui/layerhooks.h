// What the parts registry and the components need of the layers above them: the controller stack
// hears of every part the registry makes (it hangs the part under the current layer), and a
// layer's controller is told when one of its parts goes or moves inside the layer, so that it
// never keeps the focus on a part it no longer holds.
#pragma once

#include <memory>

namespace partsengine {

class CGUIComponent;

class IMakeGUIComponent {
public:
    virtual void OnComponentMade(const std::shared_ptr<CGUIComponent>& component) = 0;

protected:
    ~IMakeGUIComponent() = default;
};

class ILayerController {
public:
    // Takes the focus away from the part (and forgets it as the focused part) when it has it.
    virtual void ReleaseFocusOf(CGUIComponent& component) = 0;

protected:
    ~ILayerController() = default;
};

}  // namespace partsengine
