// The parts view's flat sprite: loading flats by name (at once, paused or in the background),
// playback (pause, resume, start, seeks, labels, layer switches), facts of the loaded flat, the CG
// and sound pairs and the speed. Each function takes the part number first and the state slot
// last and makes the slot's sprite a flat sprite first; a number below 1 or a refused slot gives
// the row's default. Whether the flat exists asks the flat engine and needs no part.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/flat/flatsprite.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/sprites/llparts.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using S = CFlatSprite;

// The flat sprite of argument 0's part in the slot of the given argument; null when the part is
// no parts view or the slot is refused (the low-level part writes its refusal line).
S* Flat(const Args& args, size_t stateArg) {
    // The part number goes in unchecked. A null view ends the lookup before the state argument is
    // read, and callers must test the pointer they get.
    CGUIPartsView* view = MainStack().GetPartsView(args[0].ToInt());
    if (!view) return nullptr;
    const int32_t state = args[stateArg].ToInt();
    // Only states 0 to kStateCount - 1 reach the view; this range test keeps any other number out
    // of GetFlatSprite.
    if (state >= 0 && state < kStateCount) return view->GetFlatSprite(state);
    // A state such as -1 or kStateCount is still handed to the low-level part, if there is one,
    // just for its refusal line. The call's result is dropped and the caller gets null either way.
    if (const auto part = view->GetLLParts(); part.IsValid()) part->EnsureSpriteKind(kKindFlat, state);
    return nullptr;
}

// The name at the index of the list; "" outside it.
std::string NameAt(const std::vector<std::string>& names, int32_t index) {
    // With two names, index 1 gives the second, while 2 and -1 give the empty string. The script
    // can't tell that answer from a name that is itself empty.
    return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
}

// The name sits between part and state, so the state is argument 2. The index given to Flat must
// follow the row's argument layout in each body. False covers both a missing sprite and a Load
// that answers false.
void LoadFlat(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitBool(s && s->Load(args[1].ToString()));
}

// Pause has to come after Load and runs only when Load succeeded. After a failed load this body
// leaves the player alone and answers false.
void LoadFlatPaused(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    const bool loaded = s && s->Load(args[1].ToString());
    if (loaded) s->Player().Pause();
    result.InitBool(loaded);
}

// Passes on LoadAsync's own answer; nothing in this body waits for the flat.
void LoadFlatAsync(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitBool(s && s->LoadAsync(args[1].ToString()));
}

// A plain question, yet it goes through Flat like the setters, so asking for the name can turn the
// slot's sprite into a flat one.
void GetFlatName(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitString(s ? s->GetFlatName() : std::string());
}

// One body serves two rows: true pauses, false resumes. The result only says that a sprite was
// found, not that the playback state changed.
template <bool Paused>
void SetPaused(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    if (s) {
        // Paused is a compile-time constant, so each instance takes one fixed branch. With a plain
        // if both calls must still compile in both instances.
        if (Paused)
            s->Player().Pause();
        else
            s->Player().Resume();
    }
    result.InitBool(s != nullptr);
}

// False also stands for a missing sprite, so a script that loops until true must first be sure of
// its part and slot.
void IsFlatAtEnd(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitBool(s && s->Player().IsAtEnd());
}

void IsFlatPaused(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitBool(s && s->Player().IsPaused());
}

// A 0 can come from a missing sprite as well as from the player, so it is no proof that a flat is
// there.
void GetFlatCurrentFrame(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? s->Player().GetCurrentFrame() : 0);
}

// True means that Start was called. The two seeks below differ: their result is the player's own
// answer.
void StartFlat(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    if (s) s->Player().Start();
    result.InitBool(s != nullptr);
}

void SeekFlatToEnd(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitBool(s && s->Player().SeekToEnd());
}

// The frame goes to the player as it came, negative values included; whether it is accepted is the
// player's decision and becomes the result.
void SeekFlat(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitBool(s && s->Player().Seek(args[1].ToInt()));
}

void GetFlatEndFrame(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? s->Player().GetEndFrame() : 0);
}

// The value is given to the sprite, not to its player as in SeekFlat, and GetFlatStartSeek reads
// it back from there. The result stays untouched, as in the other rows with an unnamed result.
void SetFlatStartSeek(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 2)) s->SetStartSeek(args[1].ToInt());
}

void GetFlatStartSeek(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? s->GetStartSeek() : 0);
}

// A missing sprite gives 0, so 0 alone doesn't prove that the label was found.
void FindFlatScriptKeyFrame(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitInt(s ? s->Player().FindLabelFrame(args[1].ToString()) : 0);
}

// Takes the label itself, not a frame from FindFlatScriptKeyFrame. No result is written, so the
// script isn't told how the seek went.
void SeekFlatToScriptKey(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 2)) s->Player().SeekToLabel(args[1].ToString());
}

// Four numbers stand between part and state, which puts the state at argument 5.
// GetFlatSurfaceArea writes x, y, width and height to the same four places.
void SetFlatSurfaceArea(CHLLValue& result, Args& args) {
    S* s = Flat(args, 5);
    if (s) s->SetSurfaceArea(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
    result.InitBool(s != nullptr);
}

// Without a sprite this returns before any write, so the script's four variables keep their old
// values and are not zeroed.
void GetFlatSurfaceArea(CHLLValue&, Args& args) {
    S* s = Flat(args, 5);
    if (!s) return;
    const common::CRect& r = s->GetSurfaceArea();
    WriteInt(args[1], r.position.x);
    WriteInt(args[2], r.position.y);
    WriteInt(args[3], r.size.width);
    WriteInt(args[4], r.size.height);
}

void GetFlatImageCount(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? s->GetImageCount() : 0);
}

// The whole list is built to pick one name, so walking ten names by index builds it ten times.
// Without a sprite the list stays empty and NameAt answers "" for any index.
void GetFlatImageName(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    std::vector<std::string> names;
    if (s) s->GetImageNames(names);
    result.InitString(NameAt(names, args[1].ToInt()));
}

void GetFlatSoundCount(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? s->GetSoundCount() : 0);
}

// Same path as GetFlatImageName, on the sound names. Indexes count from 0: with three sounds, 0 to
// 2 give names and 3 gives "".
void GetFlatSoundName(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    std::vector<std::string> names;
    if (s) s->GetSoundNames(names);
    result.InitString(NameAt(names, args[1].ToInt()));
}

// Pairs: (part, name, other name, state) setters, (part, name, state) getters and removers,
// (part, state) clearers.
template <void (S::*Set)(const std::string&, const std::string&)>
void SetPair(CHLLValue&, Args& args) {
    // Set is a member pointer fixed at compile time, so one body serves CG and sound pairs. The
    // brackets around s->*Set are needed because a call binds tighter than ->*.
    if (S* s = Flat(args, 3)) (s->*Set)(args[1].ToString(), args[2].ToString());
}

// Get has to be a const method that returns its string by value; another signature does not
// compile as this template argument.
template <std::string (S::*Get)(const std::string&) const>
void GetPair(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitString(s ? (s->*Get)(args[1].ToString()) : std::string());
}

// The pair is named by argument 1 alone, the name that SetPair passes first.
template <void (S::*Remove)(const std::string&)>
void RemovePair(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 2)) (s->*Remove)(args[1].ToString());
}

// No name comes between part and state here, so the state moves up to argument 1.
template <void (S::*Clear)()>
void ClearPairs(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 1)) (s->*Clear)();
}

// No range check here: zero and negative speeds reach the sprite as given.
void SetFlatSpeed(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 2)) s->SetSpeed(args[1].ToFloat());
}

// The default is 1.0, not the 0 of the integer getters, so multiplying by it changes nothing when
// the sprite is missing.
void GetFlatSpeed(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitFloat(s ? s->GetSpeed() : 1.0f);
}

// Serves the frame rate, view width and view height rows. A script that divides by the answer must
// expect the 0 of a missing sprite.
template <int32_t (S::*Get)() const>
void GetHeaderValue(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    result.InitInt(s ? (s->*Get)() : 0);
}

// Layer name, then flag, then state: the state is argument 3 here but argument 2 in
// IsFlatLayerEnabled, which has no flag.
void SetFlatLayerEnabled(CHLLValue&, Args& args) {
    if (S* s = Flat(args, 3)) s->Player().SetLayerEnabled(args[1].ToString(), args[2].ToBool());
}

void IsFlatLayerEnabled(CHLLValue& result, Args& args) {
    S* s = Flat(args, 2);
    result.InitBool(s && s->Player().IsLayerEnabled(args[1].ToString()));
}

void GetFlatDebugText(CHLLValue& result, Args& args) {
    S* s = Flat(args, 1);
    std::string text;
    if (s) s->GetFlatDebugText(text);
    result.InitString(text);
}

// Argument 0 is the flat's name here and not a part number, so this body must not go through Flat.
void ExistsFlat(CHLLValue& result, Args& args) { result.InitBool(Engine().GetFlatEngine().Exists(args[0].ToString())); }

// Ties each function id to its body. Template bodies are listed by instance, so a row with the
// wrong instance still compiles but acts on the wrong setting.
constexpr SBodyRow kRows[] = {
    {kPartsView_LoadFlat, &LoadFlat},
    {kPartsView_LoadFlatPaused, &LoadFlatPaused},
    {kPartsView_LoadFlatAsync, &LoadFlatAsync},
    {kPartsView_GetFlatName, &GetFlatName},
    {kPartsView_PauseFlat, &SetPaused<true>},
    {kPartsView_ResumeFlat, &SetPaused<false>},
    {kPartsView_IsFlatAtEnd, &IsFlatAtEnd},
    {kPartsView_IsFlatPaused, &IsFlatPaused},
    {kPartsView_GetFlatCurrentFrame, &GetFlatCurrentFrame},
    {kPartsView_StartFlat, &StartFlat},
    {kPartsView_SeekFlatToEnd, &SeekFlatToEnd},
    {kPartsView_SeekFlat, &SeekFlat},
    {kPartsView_GetFlatEndFrame, &GetFlatEndFrame},
    {kPartsView_SetFlatStartSeek, &SetFlatStartSeek},
    {kPartsView_GetFlatStartSeek, &GetFlatStartSeek},
    {kPartsView_FindFlatScriptKeyFrame, &FindFlatScriptKeyFrame},
    {kPartsView_SeekFlatToScriptKey, &SeekFlatToScriptKey},
    {kPartsView_SetFlatSurfaceArea, &SetFlatSurfaceArea},
    {kPartsView_GetFlatSurfaceArea, &GetFlatSurfaceArea},
    {kPartsView_GetFlatImageCount, &GetFlatImageCount},
    {kPartsView_GetFlatImageName, &GetFlatImageName},
    {kPartsView_SetFlatCGPair, &SetPair<&S::SetCGPair>},
    {kPartsView_GetFlatCGPair, &GetPair<&S::GetCGPair>},
    {kPartsView_RemoveFlatCGPair, &RemovePair<&S::RemoveCGPair>},
    {kPartsView_ClearFlatCGPairs, &ClearPairs<&S::ClearCGPairs>},
    {kPartsView_GetFlatSoundCount, &GetFlatSoundCount},
    {kPartsView_GetFlatSoundName, &GetFlatSoundName},
    {kPartsView_SetFlatSoundPair, &SetPair<&S::SetSoundPair>},
    {kPartsView_GetFlatSoundPair, &GetPair<&S::GetSoundPair>},
    {kPartsView_RemoveFlatSoundPair, &RemovePair<&S::RemoveSoundPair>},
    {kPartsView_ClearFlatSoundPairs, &ClearPairs<&S::ClearSoundPairs>},
    {kPartsView_SetFlatSpeed, &SetFlatSpeed},
    {kPartsView_GetFlatSpeed, &GetFlatSpeed},
    {kPartsView_GetFlatDataFPS, &GetHeaderValue<&S::GetFrameRate>},
    {kPartsView_SetFlatLayerEnabled, &SetFlatLayerEnabled},
    {kPartsView_IsFlatLayerEnabled, &IsFlatLayerEnabled},
    {kPartsView_GetFlatViewWidth, &GetHeaderValue<&S::GetViewWidth>},
    {kPartsView_GetFlatViewHeight, &GetHeaderValue<&S::GetViewHeight>},
    {kPartsView_GetFlatDebugText, &GetFlatDebugText},
    {kPartsView_ExistsFlat, &ExistsFlat},
};

// 773 - 734 + 1 is 40, so a missing or extra row stops the build. Only the count is checked: a
// doubled or swapped id passes.
static_assert(std::size(kRows) == 773 - 734 + 1, "functions 734-773");

}  // namespace

// The array has static storage, so the span stays valid for the whole run and copies nothing.
std::span<const SBodyRow> FlatBodies() { return kRows; }

}  // namespace partsengine::script
