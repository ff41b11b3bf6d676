#include "partsengine/gui/callscope.h"

#include <utility>
#include <vector>

#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guicontroller.h"
#include "partsengine/gui/guiscene.h"

namespace partsengine {

namespace {

// The engine runs on the main thread; a thread of its own keeps its own list.
struct SKept {
    std::vector<common::CInterfacePtr<CGUIView>> views;
    std::vector<std::shared_ptr<CGUIComponent>> components;
    std::vector<std::unique_ptr<CGUIController>> controllers;
    std::vector<std::unique_ptr<CGUIScene>> scenes;

    bool Empty() const { return views.empty() && components.empty() && controllers.empty() && scenes.empty(); }
};

thread_local int g_depth = 0;
thread_local bool g_freeing = false;
thread_local SKept g_kept;

// Each list is taken whole before it is freed, front to back (a widget's sub-part was kept
// before its owners): what the frees let go of goes at once (no scope is open any more) or, from a
// scope a destructor opens, into the next round.
template <class T>
void FreeList(std::vector<T>& list) {
    std::vector<T> taken;
    taken.swap(list);
    for (T& item : taken) item = T();
}

void FreeKept() {
    if (g_freeing) return;
    g_freeing = true;
    while (!g_kept.Empty()) {
        FreeList(g_kept.views);
        FreeList(g_kept.components);
        FreeList(g_kept.controllers);
        FreeList(g_kept.scenes);
    }
    g_freeing = false;
}

template <class T>
void Keep(std::vector<T>& list, T&& item) {
    if (g_depth > 0) list.push_back(std::move(item));
}

}  // namespace

CEngineCallScope::CEngineCallScope() { ++g_depth; }

CEngineCallScope::~CEngineCallScope() {
    if (--g_depth == 0) FreeKept();
}

bool CEngineCallScope::IsOpen() { return g_depth > 0; }

void ReleaseAfterCall(common::CInterfacePtr<CGUIView> view) {
    if (view.IsValid()) Keep(g_kept.views, std::move(view));
}

void ReleaseAfterCall(std::shared_ptr<CGUIComponent> component) {
    if (component) Keep(g_kept.components, std::move(component));
}

void ReleaseAfterCall(std::unique_ptr<CGUIController> controller) {
    if (controller) Keep(g_kept.controllers, std::move(controller));
}

void ReleaseAfterCall(std::unique_ptr<CGUIScene> scene) {
    if (scene) Keep(g_kept.scenes, std::move(scene));
}

}  // namespace partsengine
