/*
 * Turns raised events into queued messages and moves those messages between two queues, text and
 * the save image. Notify stamps an event with its source and picks the queue by event type; the
 * front getters and PopFront work on m_main alone. A message in m_deferred therefore stays out of
 * their reach until AppendDeferred or MovePartMessagesToFront moves it across. Saving and loading
 * keep the two queues apart, so a restored list still has its waiting messages waiting.
 */
#include "partsengine/gui/guimessage.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/common/format.h"
#include "partsengine/sprites/loadbudget.h"

namespace partsengine {

namespace {

// Tag B joined the record with this data version.
constexpr int32_t kTagBVersion = 41;

// Asked only when Notify queues an event; loading puts a message back by its place in the data,
// whatever its type.
bool IsDeferredType(int32_t type) { return type == kEventMouseEnter || type == kEventDropEnter; }

}  // namespace

// The width of 10 pads on the left: part 12 with tag A 3 starts the line with "        12(
// 3) : ".
std::string CGUIMessage::ToText(bool withTagA) const {
    std::string values;
    for (size_t i = 0; i < variables.size(); ++i) {
        if (i) values += ", ";
        values += variables[i].ToText();
    }
    // Names and values go in whole: the formatter cuts a single conversion at 12287 characters.
    std::string text = withTagA ? common::FormatString("%10d(%10d) : ", partsNumber, tagA)
                                : common::FormatString("%10d : ", partsNumber);
    text += GetEventName(type);
    text += '(';
    text += values;
    text += ')';
    return text;
}

// Tag B is written unconditionally, so these bytes must be read back with a data version of at
// least 41; a lower one would take tag B for the type.
void CGUIMessage::Save(fileimage::CFileImageMaker& out) const {
    out.WriteInt32(partsNumber);
    out.WriteInt32(tagA);
    out.WriteInt32(tagB);
    out.WriteInt32(type);
    out.WriteInt32(static_cast<int32_t>(variables.size()));
    for (const CGUIMessageVariable& v : variables) v.Save(out);
}

bool LoadGUIMessage(int32_t dataVersion, fileimage::CFileImageAnalyser& in, CGUIMessage& out) {
    if (!in.ReadInt32(out.partsNumber) || !in.ReadInt32(out.tagA)) return false;
    if (dataVersion >= kTagBVersion) {
        if (!in.ReadInt32(out.tagB)) return false;
    } else {
        // Set explicitly, because the caller's message may still hold a tag from earlier use.
        out.tagB = -1;
    }
    int32_t count = 0;
    if (!in.ReadInt32(out.type) || !in.ReadInt32(count)) return false;
    out.variables.clear();
    // One at a time: the count is outside data and may claim far more than the bytes hold.
    for (int32_t i = 0; i < count; ++i) {
        CGUIMessageVariable v;
        // A variable of one stored byte is a whole value in memory: it costs a unit of the image's
        // load budget.
        if (!v.Load(dataVersion, in) || !TakePartsImageRecords(1)) return false;
        out.variables.push_back(std::move(v));
    }
    return true;
}

void SaveGUIMessages(const GUIMessageQueue& queue, fileimage::CFileImageMaker& out) {
    out.WriteInt32(static_cast<int32_t>(queue.size()));
    for (const CGUIMessage& m : queue) m.Save(out);
}

// The budget is charged per message on top of its variables: a message with 3 variables takes 4
// units. A message that fails partway is dropped, while those before it stay queued.
bool LoadGUIMessages(int32_t dataVersion, fileimage::CFileImageAnalyser& in, GUIMessageQueue& queue) {
    int32_t count = 0;
    if (!in.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        CGUIMessage m;
        if (!LoadGUIMessage(dataVersion, in, m) || !TakePartsImageRecords(1)) return false;
        queue.push_back(std::move(m));
    }
    return true;
}

void DeleteGUIMessages(GUIMessageQueue& queue) { queue.clear(); }

void CGUIMessageList::Notify(IEventSender* sender, const IEventArgs* args) {
    if (!args) return;
    CGUIMessage m;
    if (sender) {
        const SEventSource source = sender->GetEventSource();
        m.partsNumber = source.partsNumber;
        m.tagA = source.tagA;
        m.tagB = source.tagB;
    }
    // The type has to be in place before the queue is chosen from it below.
    m.type = args->GetType();
    m.variables = args->GetVariables();
    (IsDeferredType(m.type) ? m_deferred : m_main).push_back(std::move(m));
}

// The pointer survives further Notify calls, as appending to a deque leaves references to its
// elements valid, but not PopFront, Clear or MovePartMessagesToFront.
const CGUIMessage* CGUIMessageList::GetFront() const { return m_main.empty() ? nullptr : &m_main.front(); }

// 0 is also the number of a message without a part, so test GetFront for null to learn whether the
// queue is empty.
int32_t CGUIMessageList::GetFrontPartsNumber() const { return m_main.empty() ? 0 : m_main.front().partsNumber; }
int32_t CGUIMessageList::GetFrontTagA() const { return m_main.empty() ? -1 : m_main.front().tagA; }
int32_t CGUIMessageList::GetFrontTagB() const { return m_main.empty() ? -1 : m_main.front().tagB; }
int32_t CGUIMessageList::GetFrontType() const { return m_main.empty() ? -1 : m_main.front().type; }

// The bounds check shared by the typed getters: with 2 variables, indexes 0 and 1 give a pointer,
// -1 and 2 give null.
const CGUIMessageVariable* CGUIMessageList::FrontVariable(int32_t index) const {
    if (m_main.empty() || index < 0) return nullptr;
    const auto& variables = m_main.front().variables;
    return static_cast<size_t>(index) < variables.size() ? &variables[static_cast<size_t>(index)] : nullptr;
}

int32_t CGUIMessageList::GetFrontIntVariable(int32_t index) const {
    const CGUIMessageVariable* v = FrontVariable(index);
    return v ? v->intValue : 0;
}

float CGUIMessageList::GetFrontFloatVariable(int32_t index) const {
    const CGUIMessageVariable* v = FrontVariable(index);
    return v ? v->floatValue : 0.0f;
}

bool CGUIMessageList::GetFrontBoolVariable(int32_t index) const {
    const CGUIMessageVariable* v = FrontVariable(index);
    return v ? v->boolValue : false;
}

// Returned by value, so the text outlives a following PopFront.
std::string CGUIMessageList::GetFrontStringVariable(int32_t index) const {
    const CGUIMessageVariable* v = FrontVariable(index);
    return v ? v->stringValue : std::string();
}

void CGUIMessageList::PopFront() {
    if (!m_main.empty()) m_main.pop_front();
}

void CGUIMessageList::Clear() {
    DeleteGUIMessages(m_main);
    DeleteGUIMessages(m_deferred);
}

// For part 5, main [5a, 7b, 5c] and deferred [5d, 7e] become main [5a, 5c, 5d, 7b] and deferred
// [7e].
void CGUIMessageList::MovePartMessagesToFront(int32_t partsNumber) {
    if (m_main.empty()) return;
    const auto isPart = [partsNumber](const CGUIMessage& m) { return m.partsNumber == partsNumber; };
    GUIMessageQueue front, rest, deferredRest;
    for (CGUIMessage& m : m_main) (isPart(m) ? front : rest).push_back(std::move(m));
    for (CGUIMessage& m : m_deferred) (isPart(m) ? front : deferredRest).push_back(std::move(m));
    // Joined only after both passes, which is what lets the part's deferred messages overtake
    // other parts' main ones.
    std::move(rest.begin(), rest.end(), std::back_inserter(front));
    m_main = std::move(front);
    m_deferred = std::move(deferredRest);
}

void CGUIMessageList::AppendDeferred() {
    if (m_deferred.empty()) return;
    std::move(m_deferred.begin(), m_deferred.end(), std::back_inserter(m_main));
    // Moving the elements leaves emptied messages behind, which would be queued again next time
    // without this.
    m_deferred.clear();
}

std::string CGUIMessageList::ToText(bool withTagA) const {
    std::string text;
    for (const GUIMessageQueue* queue : {&m_main, &m_deferred})
        for (const CGUIMessage& m : *queue) {
            text += m.ToText(withTagA);
            text += "\r\n";
        }
    return text;
}

void CGUIMessageList::SaveImage(fileimage::CFileImageMaker& out) const {
    SaveGUIMessages(m_main, out);
    SaveGUIMessages(m_deferred, out);
}

// Nothing in the data labels the queues, so the order must match SaveImage. If the main queue
// fails, the deferred one is not read; messages already appended remain.
bool CGUIMessageList::LoadImage(int32_t dataVersion, fileimage::CFileImageAnalyser& in) {
    return LoadGUIMessages(dataVersion, in, m_main) && LoadGUIMessages(dataVersion, in, m_deferred);
}

}  // namespace partsengine
