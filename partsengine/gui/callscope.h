// Script code runs from inside the parts engine: a message window asks the script for its text
// speed and read colour while it builds its text, in a frame, in a load or on the script's own
// call. That code may delete a part, give it another kind, pop a layer, reset a scene or load an
// image while the engine still stands in what it changes.
//
// While a call scope is open, what goes that way leaves at once (the registry, the stack or the
// part forgets it, and a part or layer that left does nothing more), but its memory is freed only
// when the outermost scope closes, so no caller further up runs on freed memory. Every way in
// from outside opens one: the library's calls, the frame, the loads and the public steps of a
// message window. Without an open scope everything goes at once, as before.
#pragma once

#include <memory>

#include "foundation/common/interfaceptr.h"

namespace partsengine {

class CGUIComponent;
class CGUIController;
class CGUIScene;
class CGUIView;

class CEngineCallScope {
public:
    CEngineCallScope();
    // The outermost scope frees what was kept: views first, then parts, layers and scenes, each of
    // which the ones before may still reach.
    ~CEngineCallScope();
    CEngineCallScope(const CEngineCallScope&) = delete;
    CEngineCallScope& operator=(const CEngineCallScope&) = delete;

    static bool IsOpen();
};

// Each takes over what it is given: kept while a scope is open, freed here otherwise. What is
// kept of one kind is freed in the order it was kept.
void ReleaseAfterCall(common::CInterfacePtr<CGUIView> view);
void ReleaseAfterCall(std::shared_ptr<CGUIComponent> component);
void ReleaseAfterCall(std::unique_ptr<CGUIController> controller);
void ReleaseAfterCall(std::unique_ptr<CGUIScene> scene);

}  // namespace partsengine
