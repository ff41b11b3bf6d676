// The message window functions. Each takes the part number first and makes the part a message
// window (getters too: a part of another kind loses its view and becomes a fresh window); a number
// below 1 gives no view, so setters do nothing and getters answer 0, false or "" (the flat check
// answers true). The getters with references write every argument that is one and skip the rest.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/messagewindowview.h"
#include "vm/hllvalue.h"
#include "vm/vm.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using M = CGUIMessageWindowModel;
using V = CGUIMessageWindowView;

// Bodies that play the flat or show text need this view; those that only read or write settings
// use Model. The cast holds because the kind asked for matches V.
V* Window(const Args& args) {
    return static_cast<V*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindMessageWindow));
}
// The pointer leads into the window view, so it is used within the call and never stored.
M* Model(const Args& args) {
    V* view = Window(args);
    return view ? &view->GetModel() : nullptr;
}

template <void (M::*Set)(int32_t)>
void SetInt(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToInt());
}

// T lets the same body serve getters of different integer types. The text position is a uint8_t,
// and the cast widens it without a sign: 200 stays 200.
template <typename T, T (M::*Get)() const>
void GetInt(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitInt(m ? static_cast<int32_t>((m->*Get)()) : 0);
}

template <void (M::*Set)(bool)>
void SetBool(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToBool());
}

template <void (M::*Set)(const std::string&)>
void SetString(CHLLValue&, Args& args) {
    if (M* m = Model(args)) (m->*Set)(args[1].ToString());
}

// These getters return a const reference. The conditional mixes it with a temporary, so the string
// is copied before it goes into the result.
template <const std::string& (M::*Get)() const>
void GetString(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitString(m ? (m->*Get)() : std::string());
}

template <int I>
void GetInactive(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitInt(m ? m->GetInactiveMulColour()[I] : 0);
}

// Field points at a data member and not a method, so x, y and z of the mark share this body.
template <int32_t M::SKeyWaitMark::*Field>
void GetMarkInt(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitInt(m ? m->GetKeyWaitMark().*Field : 0);
}

void SetActive(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetActive(args[1].ToBool());
}

void SetInactiveMulColour(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetInactiveMulColour(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

// The null test answers true by itself, so a script that waits for this frame isn't held up by a
// part number below 1.
void IsFlatPastCheckFrame(CHLLValue& result, Args& args) {
    V* v = Window(args);
    result.InitBool(!v || v->IsFlatPastCheckFrame());
}

// The result is the view's own answer, so false can mean a missing window or a start the view
// didn't make.
void StartFlat(CHLLValue& result, Args& args) {
    V* v = Window(args);
    result.InitBool(v && v->StartFlat());
}

void SeekFlatToEnd(CHLLValue& result, Args& args) {
    V* v = Window(args);
    result.InitBool(v && v->SeekFlatToEnd());
}

// A name and three numbers, in the places from which GetKeyWaitMarkCG hands out the name, loop
// start, loop count and loop time.
void SetKeyWaitMarkCG(CHLLValue&, Args& args) {
    if (M* m = Model(args))
        m->SetKeyWaitMarkLoopCG(args[1].ToString(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
}

void GetKeyWaitMarkCG(CHLLValue&, Args& args) {
    const M* m = Model(args);
    // Without a window no argument is written, so the script's variables keep their old values.
    if (!m) return;
    const auto& mark = m->GetKeyWaitMark();
    // A string needs its own write because WriteInt serves only the three numbers; the null test
    // covers an argument that is no string reference.
    if (IString* name = args[1].GetRefString()) name->SetString(mark.cgName.c_str());
    WriteInt(args[2], mark.loopStart);
    WriteInt(args[3], mark.loopCount);
    WriteInt(args[4], mark.loopTime);
}

// The name is a field of the mark and not a getter of the model, so the GetString template doesn't
// fit.
void GetKeyWaitMarkFlatName(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitString(m ? m->GetKeyWaitMark().flatName : std::string());
}

// The three values are set together but read back one by one through the GetMarkInt rows.
void SetKeyWaitMarkPos(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetKeyWaitMarkPos(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
}

void IsKeyWaitMarkShown(CHLLValue& result, Args& args) {
    const M* m = Model(args);
    result.InitBool(m && m->GetKeyWaitMark().shown);
}

// Goes to the view's SetMessage, while the GetText row reads the model. Setting the text on the
// model alone would leave the view out.
void SetText(CHLLValue&, Args& args) {
    if (V* v = Window(args))
        v->SetMessage(args[1].ToString(), args[2].ToInt(), args[3].ToString(), args[4].ToInt(), args[5].ToInt());
}

void ShowAllText(CHLLValue&, Args& args) {
    if (V* v = Window(args)) v->ShowAllText();
}

// False also stands for a missing window. A wait loop on this answer therefore needs a valid part
// number, unlike one on IsFlatPastCheckFrame.
void IsTextShownCompletely(CHLLValue& result, Args& args) {
    V* v = Window(args);
    result.InitBool(v && v->IsTextShownCompletely());
}

void SetTextArea(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetTextArea(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
}

// Writes arguments 1 to 4 as x, y, width and height, from four separate getters; with no window
// nothing is written.
void GetTextArea(CHLLValue&, Args& args) {
    const M* m = Model(args);
    if (!m) return;
    WriteInt(args[1], m->GetTextAreaX());
    WriteInt(args[2], m->GetTextAreaY());
    WriteInt(args[3], m->GetTextAreaWidth());
    WriteInt(args[4], m->GetTextAreaHeight());
}

// The mask wraps and doesn't clamp: 300 becomes 44 and -1 becomes 255, and GetTextPosition then
// reports that value.
void SetTextPosition(CHLLValue&, Args& args) {
    // The low eight bits are kept.
    if (M* m = Model(args)) m->SetTextPosition(static_cast<uint8_t>(args[1].ToInt() & 0xFF));
}

// The text arguments begin at 1, after the part number; GetTextProperty has to use the same start.
void SetTextProperty(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetTextSurfaceProperty(TextPropertyFrom(args, 1));
}

// No all-or-none test as in the list box version: the window is looked up first, then the
// arguments are handed to WriteTextProperty.
void GetTextProperty(CHLLValue&, Args& args) {
    if (const M* m = Model(args)) WriteTextProperty(args, 1, m->GetTextSurfaceProperty());
}

void SetSpacing(CHLLValue&, Args& args) {
    if (M* m = Model(args)) m->SetSpacing(args[1].ToInt(), args[2].ToInt());
}

// Character spacing goes to argument 1 and line spacing to argument 2.
void GetSpacing(CHLLValue&, Args& args) {
    const M* m = Model(args);
    if (!m) return;
    WriteInt(args[1], m->GetCharacterSpacing());
    WriteInt(args[2], m->GetLineSpacing());
}

// Mixes rows on the model with rows on the view. The GetInt rows must name the getter's exact
// return type, or the member pointer won't match.
constexpr SBodyRow kRows[] = {
    {kMessageWindow_SetActive, &SetActive},
    {kMessageWindow_SetInactiveMulColour, &SetInactiveMulColour},
    {kMessageWindow_GetInactiveMulColourR, &GetInactive<0>},
    {kMessageWindow_GetInactiveMulColourG, &GetInactive<1>},
    {kMessageWindow_GetInactiveMulColourB, &GetInactive<2>},
    {kMessageWindow_SetCGName, &SetString<&M::SetCGName>},
    {kMessageWindow_GetCGName, &GetString<&M::GetCGName>},
    {kMessageWindow_SetFlatName, &SetString<&M::SetFlatName>},
    {kMessageWindow_GetFlatName, &GetString<&M::GetFlatName>},
    {kMessageWindow_SetFlatCheckFrame, &SetInt<&M::SetFlatCheckFrame>},
    {kMessageWindow_GetFlatCheckFrame, &GetInt<int32_t, &M::GetFlatCheckFrame>},
    {kMessageWindow_IsFlatPastCheckFrame, &IsFlatPastCheckFrame},
    {kMessageWindow_StartFlat, &StartFlat},
    {kMessageWindow_SeekFlatToEnd, &SeekFlatToEnd},
    {kMessageWindow_SetKeyWaitMarkCG, &SetKeyWaitMarkCG},
    {kMessageWindow_GetKeyWaitMarkCG, &GetKeyWaitMarkCG},
    {kMessageWindow_SetKeyWaitMarkFlatName, &SetString<&M::SetKeyWaitMarkFlat>},
    {kMessageWindow_GetKeyWaitMarkFlatName, &GetKeyWaitMarkFlatName},
    {kMessageWindow_SetKeyWaitMarkPos, &SetKeyWaitMarkPos},
    {kMessageWindow_GetKeyWaitMarkX, &GetMarkInt<&M::SKeyWaitMark::x>},
    {kMessageWindow_GetKeyWaitMarkY, &GetMarkInt<&M::SKeyWaitMark::y>},
    {kMessageWindow_GetKeyWaitMarkZ, &GetMarkInt<&M::SKeyWaitMark::z>},
    {kMessageWindow_SetKeyWaitMarkShown, &SetBool<&M::SetKeyWaitMarkShown>},
    {kMessageWindow_IsKeyWaitMarkShown, &IsKeyWaitMarkShown},
    {kMessageWindow_SetText, &SetText},
    {kMessageWindow_GetText, &GetString<&M::GetText>},
    {kMessageWindow_ShowAllText, &ShowAllText},
    {kMessageWindow_IsTextShownCompletely, &IsTextShownCompletely},
    {kMessageWindow_SetTextArea, &SetTextArea},
    {kMessageWindow_GetTextArea, &GetTextArea},
    {kMessageWindow_SetTextPosition, &SetTextPosition},
    {kMessageWindow_GetTextPosition, &GetInt<uint8_t, &M::GetTextPosition>},
    {kMessageWindow_SetTextProperty, &SetTextProperty},
    {kMessageWindow_GetTextProperty, &GetTextProperty},
    {kMessageWindow_SetCharSpeed, &SetInt<&M::SetCharSpeed>},
    {kMessageWindow_GetCharSpeed, &GetInt<int32_t, &M::GetCharSpeed>},
    {kMessageWindow_SetSpacing, &SetSpacing},
    {kMessageWindow_GetSpacing, &GetSpacing},
};

// 534 - 497 + 1 is 38; a row too many or too few stops the build, a wrong pairing of id and body
// doesn't.
static_assert(std::size(kRows) == 534 - 497 + 1, "functions 497-534");

// Asks the script for the rate through the VM. On false *rate is left unwritten, so the caller
// must bring its own default.
bool SpeedRate(float* rate) {
    const CHLLArg result = vormelvm::CallGetMessageSpeedRate();
    // The validity test comes before ToFloat, so an invalid result is never turned into a rate.
    if (!result.IsValid()) return false;
    *rate = result.ToFloat();
    return true;
}

// The three numbers are handed to the call by reference, and its return value serves only to tell
// whether it succeeded. The pointers are dereferenced untested, so none may be null, and the
// colours count only after true.
bool ReadColour(int32_t* r, int32_t* g, int32_t* b) {
    return vormelvm::CallGetReadMessageTextColor(*r, *g, *b).IsValid();
}

}  // namespace

// Points at static data, so the span outlives any caller.
std::span<const SBodyRow> MessageWindowBodies() { return kRows; }

// Gives the message window its two ways into the script as plain function pointers. Their order in
// the braces must match the struct's fields: rate first, then colour. Both functions live for the
// whole run, so the pointers never go stale.
void InstallMessageWindowScript() { SetMessageWindowScript({&SpeedRate, &ReadColour}); }

}  // namespace partsengine::script
