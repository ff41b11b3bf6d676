// Events turned into messages for scripts. Each scene keeps one message list: it observes every
// component and every layer's input controller, queues what they raise, and the script polls the
// front of the main queue once per frame. MouseEnter and DropEnter wait in a deferred queue that
// the scene appends after the frame's other messages. Both queues are part of the parts save
// image and are printed as a log for the parts debugging tool.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "partsengine/gui/events.h"
#include "partsengine/gui/messagevariable.h"

namespace partsengine {

class CGUIMessage {
public:
    // "%10d(%10d) : %s(%s)" with part number, tag A, event name and the values joined by ", ";
    // without tag A "%10d : %s(%s)". A type outside 0..30 prints "不明なイベント".
    std::string ToText(bool withTagA) const;
    // Part number, tag A, tag B, event type, variable count (int32 each), then the variables.
    void Save(fileimage::CFileImageMaker& out) const;

    bool operator==(const CGUIMessage& other) const = default;

    // 0 and -1, -1 for events without a part (an input controller's background events).
    int32_t partsNumber = 0;
    int32_t tagA = -1;
    int32_t tagB = -1;
    int32_t type = 0;
    std::vector<CGUIMessageVariable> variables;
};

// Tag B is absent before data version 41 (it reads -1), variable types are int32 before 39. The
// variable count is read one variable at a time, never reserved for. False when the data ends
// early; out then holds what was read.
bool LoadGUIMessage(int32_t dataVersion, fileimage::CFileImageAnalyser& in, CGUIMessage& out);

using GUIMessageQueue = std::deque<CGUIMessage>;

// Count (int32), then each message.
void SaveGUIMessages(const GUIMessageQueue& queue, fileimage::CFileImageMaker& out);
// Appends the messages read. A count of 0 or below reads none; a count larger than the data holds
// keeps the messages read before the data ran out and fails, without reserving for the count.
bool LoadGUIMessages(int32_t dataVersion, fileimage::CFileImageAnalyser& in, GUIMessageQueue& queue);
void DeleteGUIMessages(GUIMessageQueue& queue);

class CGUIMessageList : public IEventObserver {
public:
    CGUIMessageList() = default;
    CGUIMessageList(const CGUIMessageList&) = delete;
    CGUIMessageList& operator=(const CGUIMessageList&) = delete;
    virtual ~CGUIMessageList() = default;

    // Queues the event, stamped with the sender's part number and tags (0, -1, -1 without a
    // sender); MouseEnter and DropEnter go to the deferred queue.
    void Notify(IEventSender* sender, const IEventArgs* args) override;

    // The front of the main queue; null when it is empty.
    const CGUIMessage* GetFront() const;
    // 0, -1, -1 and -1 when the main queue is empty.
    int32_t GetFrontPartsNumber() const;
    int32_t GetFrontTagA() const;
    int32_t GetFrontTagB() const;
    int32_t GetFrontType() const;
    // The slot of that type of variable `index` of the front message, not converted; 0, 0.0,
    // false or "" when the queue is empty or the index is outside the message's variables.
    int32_t GetFrontIntVariable(int32_t index) const;
    float GetFrontFloatVariable(int32_t index) const;
    bool GetFrontBoolVariable(int32_t index) const;
    std::string GetFrontStringVariable(int32_t index) const;
    // Deletes the front message of the main queue, if any.
    void PopFront();
    // Empties both queues.
    void Clear();
    // The part's main-queue messages, then its deferred ones, then every other main-queue message
    // in its order. Nothing at all while the main queue is empty.
    void MovePartMessagesToFront(int32_t partsNumber);
    // End of a scene's frame: the deferred messages, in order, to the end of the main queue.
    void AppendDeferred();

    // Every message of the main queue, then of the deferred queue, each line ended by CR LF.
    std::string ToText(bool withTagA) const;

    // The two queues as the scene's record holds them: main, then deferred. Loading appends.
    void SaveImage(fileimage::CFileImageMaker& out) const;
    bool LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in);

    GUIMessageQueue& GetMainQueue() { return m_main; }
    const GUIMessageQueue& GetMainQueue() const { return m_main; }
    GUIMessageQueue& GetDeferredQueue() { return m_deferred; }
    const GUIMessageQueue& GetDeferredQueue() const { return m_deferred; }

private:
    const CGUIMessageVariable* FrontVariable(int32_t index) const;

    GUIMessageQueue m_main;
    GUIMessageQueue m_deferred;
};

}  // namespace partsengine
