// One complete GUI world: its parts and layers (the controller stack) and the queue of event
// messages its parts raise for the script. The GUI engine has two: the main scene, where scripts
// make and find parts, and the second scene, drawn beneath it. Each keeps its table of loaded
// activities; the scene's record in the parts save image is read and written by partsimage.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/activitytable.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guimessage.h"

namespace partsengine {

class CGUIScene {
public:
    explicit CGUIScene(SPartsServices* services);
    // Every part deleted and both message queues emptied before the members go.
    virtual ~CGUIScene();
    CGUIScene(const CGUIScene&) = delete;
    CGUIScene& operator=(const CGUIScene&) = delete;

    bool Exists(int32_t number) const { return m_stack.FindComponent(number) != nullptr; }
    std::shared_ptr<CGUIComponent> GetOrCreateComponent(int32_t number) { return m_stack.GetOrCreateComponent(number); }
    std::shared_ptr<CGUIComponent> FindComponent(int32_t number) const { return m_stack.FindComponent(number); }
    std::shared_ptr<CGUIComponent> GetUnblockedComponent(int32_t number) {
        return m_stack.GetUnblockedComponent(number);
    }
    void ForEachComponent(const std::function<void(const std::shared_ptr<CGUIComponent>&)>& callback) const {
        m_stack.ForEachComponent(callback);
    }
    // Gets or makes the part and sets its tags.
    void SetPartTags(int32_t number, int32_t tagA, int32_t tagB);
    // -1 when the part does not exist.
    int32_t GetPartTagA(int32_t number) const;
    std::string GetMessagesText(bool withTagA) const { return m_messages.ToText(withTagA); }
    // A part's component record, the part got or made first; false when it cannot be. A loaded
    // record keeps the part where it is in the tree and takes the children it lists that exist.
    bool SaveTree(int32_t number, fileimage::CFileImageMaker& out);
    bool LoadTree(int32_t number, int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    // The stack's frame, then the frame's deferred messages after the others.
    void Update(const SLayerFrame& frame);

    CGUIMessageList& GetMessages() { return m_messages; }
    CGUIControllerStack& GetControllerStack() { return m_stack; }
    const CGUIControllerStack& GetControllerStack() const { return m_stack; }
    CActivityTable& GetActivities() { return m_activities; }

private:
    CGUIMessageList m_messages;
    CGUIControllerStack m_stack;
    CActivityTable m_activities;
};

}  // namespace partsengine
