// Functions 0-23 and 55-67: part numbers, the layer stack, the frame, input and the event-message
// queue, all on the main scene. Functions 24-54 (activities) come with the activity table.
#include <string>
#include <vector>

#include "partsengine/script/bodies.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/sprites/partsound.h"
#include "sound/engine/soundengine.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;

// ---- Parts and layers

void DeleteParts(CHLLValue&, Args& a) {
    // Numbers below 1 are dropped before the stack is asked to delete anything.
    if (const int32_t part = a[0].ToInt(); part >= 1) MainStack().DeleteComponent(part);
}

// Only takes a number from the registry; no part is made here. PushLayer treats a number below 1
// as a failure, and here such a number reaches the script unchanged.
void CreatePartsNumber(CHLLValue& r, Args&) { r.InitInt(MainStack().GetRegistry().AllocateSystemNumber()); }

void ExistsParts(CHLLValue& r, Args& a) { r.InitBool(FindPart(a[0].ToInt()) != nullptr); }

// The auxiliary part's number first, the root's second. A full stack takes no layer: both
// numbers go back and the answer is 0, a root no layer has.
void PushLayer(CHLLValue& r, Args& a) {
    const int32_t below = a[0].ToInt();
    CPartsRegistry& registry = MainStack().GetRegistry();
    // Two separate statements fix the order of the numbers. As arguments of a single call they
    // could be taken in either order.
    const int32_t auxiliary = registry.AllocateSystemNumber();
    const int32_t root = registry.AllocateSystemNumber();
    // The push is tried only when both numbers are 1 or more. If the registry gave 7 and then 0,
    // the test stops at the root and the block below runs without a push.
    if (auxiliary < 1 || root < 1 || !MainStack().PushControllerAbove(auxiliary, root, below)) {
        // Both go back whichever step failed, so the registry may be handed a number below 1 here.
        // Without this each refused push would use up two numbers.
        registry.ReleaseSystemNumber(auxiliary);
        registry.ReleaseSystemNumber(root);
        r.InitInt(0);
        return;
    }
    // The script learns only the root, and PopLayer, SetCurrentLayer and GetLayerIndex look the
    // layer up by it. The auxiliary number is not reported.
    r.InitInt(root);
}

// Argument 0 receives the list and argument 1 is the root. The store runs after the pop in every
// case, so if the pop adds nothing the script is handed an empty list.
void PopLayer(CHLLValue&, Args& a) {
    std::vector<int32_t> values;
    MainStack().PopControllerByRoot(values, a[1].ToInt());
    StoreInts(a[0], values);
}

void SetCurrentLayer(CHLLValue&, Args& a) { MainStack().SetCurrentByRoot(a[0].ToInt()); }

// A null controller gives 0, the same answer PushLayer gives for a refused layer.
void GetCurrentLayer(CHLLValue& r, Args&) {
    CGUIController* layer = MainStack().GetCurrentOrTopController();
    r.InitInt(layer ? layer->GetRootPartsNumber() : 0);
}

void MoveLayer(CHLLValue&, Args& a) { MainStack().MoveController(a[0].ToInt(), a[1].ToInt()); }

// Turns a root into an index; GetLayerAt goes the other way. Both pass the number on unchecked.
void GetLayerIndex(CHLLValue& r, Args& a) { r.InitInt(MainStack().GetIndexByRoot(a[0].ToInt())); }

void GetLayerAt(CHLLValue& r, Args& a) { r.InitInt(MainStack().GetRootNumberAt(a[0].ToInt())); }

void GetLayerCount(CHLLValue& r, Args&) { r.InitInt(static_cast<int32_t>(MainStack().GetLayerCount())); }

void GetBaseLayer(CHLLValue& r, Args&) { r.InitInt(MainStack().GetBaseRootNumber()); }

// ---- The frame and input

void UpdateParts(CHLLValue&, Args& a) {
    // Goes to the engine, not to the main stack as RefreshParts does. The argument types are fixed
    // by position: two integers, a bool, two floats.
    Engine().Update(a[0].ToInt(), a[1].ToInt(), a[2].ToBool(), a[3].ToFloat(), a[4].ToFloat());
}

void RefreshParts(CHLLValue&, Args& a) { MainStack().RefreshDrawStates(a[0].ToBool(), a[1].ToFloat(), a[2].ToFloat()); }

// Opens the session that EndInput closes. Nothing here checks that the calls are balanced, so the
// script has to pair them.
void BeginInput(CHLLValue&, Args&) { MainStack().OpenInputSession(); }

void EndInput(CHLLValue&, Args&) { MainStack().CloseInputSession(); }

void SetInputEnabled(CHLLValue&, Args& a) { MainStack().SetInputEnabled(a[0].ToBool()); }

void IsInputEnabled(CHLLValue& r, Args&) { r.InitBool(MainStack().IsInputEnabled()); }

// The focus belongs to a layer, so the answer can change when another layer becomes current
// although no part's focus was touched.
void GetFocusParts(CHLLValue& r, Args&) {
    CGUIController* layer = MainStack().GetCurrentOrTopController();
    r.InitInt(layer ? layer->GetFocusedPartsNumber() : 0);
}

// Read one step deeper than the focus, from the layer's input controller; again the layer is the
// current or top one.
void GetCursorParts(CHLLValue& r, Args&) {
    CGUIController* layer = MainStack().GetCurrentOrTopController();
    r.InitInt(layer ? layer->GetInputController().GetCursorPartsNumber() : 0);
}

void CaptureThumbnail(CHLLValue& r, Args& a) { r.InitBool(CaptureThumbnailCG(a[0].ToString(), a[1].ToInt())); }

// Despite the row's name the string is stored as the layer click sound, and GetLayerText reads
// that same value back.
void SetLayerText(CHLLValue&, Args& a) { MainStack().SetLayerClickSound(a[0].ToString()); }

void GetLayerText(CHLLValue& r, Args&) { r.InitString(MainStack().GetLayerClickSound()); }

// The set the parts' sounds from files and memory play in.
void ReleasePartsSounds(CHLLValue&, Args&) {
    // The sound engine and its channel manager may each be null and are tested in that order;
    // without either of them nothing is released.
    fenno::CFennoSoundEngine* sound = fenno::GetSoundEngine();
    if (fenno::CSoundChannelManager* channels = sound ? sound->GetChannelManager() : nullptr)
        channels->Sets().ReleaseSet(kFlatSoundSet);
}

// ---- Event messages

CGUIMessageList& Messages() { return MainScene().GetMessages(); }

// The one message function here that also reaches the second scene: both queues are emptied, while
// the others work on the main scene's queue alone.
void ClearMessages(CHLLValue&, Args&) {
    Messages().Clear();
    Engine().GetSecondScene().GetMessages().Clear();
}

// The getters below read the front message and leave it in place, so a script reads all it needs
// before it pops. After the pop they speak of the next message.
void PopMessage(CHLLValue&, Args&) { Messages().PopFront(); }

// Changes which message is at the front, so values read before this call may belong to another
// message than those read after it.
void RaiseMessagesOfParts(CHLLValue&, Args& a) { Messages().MovePartMessagesToFront(a[0].ToInt()); }

void GetMessageParts(CHLLValue& r, Args&) { r.InitInt(Messages().GetFrontPartsNumber()); }

void GetMessageUserValue(CHLLValue& r, Args&) { r.InitInt(Messages().GetFrontTagA()); }

void GetMessageUserSubValue(CHLLValue& r, Args&) { r.InitInt(Messages().GetFrontTagB()); }

void GetMessageType(CHLLValue& r, Args&) { r.InitInt(Messages().GetFrontType()); }

// The index goes on unchecked, here and in the float, bool and string versions below. Choosing the
// version that fits the argument is up to the script.
void GetMessageArgInt(CHLLValue& r, Args& a) { r.InitInt(Messages().GetFrontIntVariable(a[0].ToInt())); }

void GetMessageArgFloat(CHLLValue& r, Args& a) { r.InitFloat(Messages().GetFrontFloatVariable(a[0].ToInt())); }

void GetMessageArgBool(CHLLValue& r, Args& a) { r.InitBool(Messages().GetFrontBoolVariable(a[0].ToInt())); }

void GetMessageArgString(CHLLValue& r, Args& a) { r.InitString(Messages().GetFrontStringVariable(a[0].ToInt())); }

// Writes two values at once to the part itself. The message getters above read their pair from the
// front message, not from here.
void SetPartsUserValues(CHLLValue&, Args& a) {
    if (const int32_t part = a[0].ToInt(); part >= 1) MainScene().SetPartTags(part, a[1].ToInt(), a[2].ToInt());
}

// Reads back the first of the two values only. A number below 1 gives -1 without asking the scene.
void GetPartsUserValue(CHLLValue& r, Args& a) {
    const int32_t part = a[0].ToInt();
    r.InitInt(part >= 1 ? MainScene().GetPartTagA(part) : -1);
}

// A body becomes callable only through its row here. The build doesn't count these rows, so a new
// body's row has to be checked by hand.
constexpr SBodyRow kBodies[] = {
    {kDeleteParts, &DeleteParts},
    {kCreatePartsNumber, &CreatePartsNumber},
    {kExistsParts, &ExistsParts},
    {kPushLayer, &PushLayer},
    {kPopLayer, &PopLayer},
    {kSetCurrentLayer, &SetCurrentLayer},
    {kGetCurrentLayer, &GetCurrentLayer},
    {kMoveLayer, &MoveLayer},
    {kGetLayerIndex, &GetLayerIndex},
    {kGetLayerAt, &GetLayerAt},
    {kGetLayerCount, &GetLayerCount},
    {kGetBaseLayer, &GetBaseLayer},
    {kUpdateParts, &UpdateParts},
    {kRefreshParts, &RefreshParts},
    {kBeginInput, &BeginInput},
    {kEndInput, &EndInput},
    {kSetInputEnabled, &SetInputEnabled},
    {kIsInputEnabled, &IsInputEnabled},
    {kGetFocusParts, &GetFocusParts},
    {kGetCursorParts, &GetCursorParts},
    {kCaptureThumbnail, &CaptureThumbnail},
    {kSetLayerText, &SetLayerText},
    {kGetLayerText, &GetLayerText},
    {kReleasePartsSounds, &ReleasePartsSounds},
    {kClearMessages, &ClearMessages},
    {kPopMessage, &PopMessage},
    {kRaiseMessagesOfParts, &RaiseMessagesOfParts},
    {kGetMessageParts, &GetMessageParts},
    {kGetMessageUserValue, &GetMessageUserValue},
    {kGetMessageUserSubValue, &GetMessageUserSubValue},
    {kGetMessageType, &GetMessageType},
    {kGetMessageArgInt, &GetMessageArgInt},
    {kGetMessageArgFloat, &GetMessageArgFloat},
    {kGetMessageArgBool, &GetMessageArgBool},
    {kGetMessageArgString, &GetMessageArgString},
    {kSetPartsUserValues, &SetPartsUserValues},
    {kGetPartsUserValue, &GetPartsUserValue},
};

}  // namespace

// The table is a constant of static storage; the span can be kept as long as the program runs.
std::span<const SBodyRow> FrameBodies() { return kBodies; }

}  // namespace partsengine::script
