// The FennoSoundEngine library's function table: its dispatcher's numbers and the declaration scripts
// include (tools/okbasm/include/fennosoundengine.s, written from it by okbasm --declarations).
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_FENNOSOUNDENGINE_FUNCTIONS(F) \
    F("void", SetPlayInBackground, "bool on") \
    F("int", FindFreeSetNumber, "int first, int end") \
    F("bool", SetExists, "int set") \
    F("bool", ConfigureSet, "int set, int guard, bool duplicates") \
    F("bool", PlayByNameInSet, "int set, string name, string filter") \
    F("bool", ReleaseSet, "int set") \
    F("bool", IsSetPlaying, "int set") \
    F("int", FindFreeHandle, "int first, int end") \
    F("bool", HasChannel, "int handle") \
    F("bool", LoadChannel, "int handle, string name, string filter, bool streaming") \
    F("bool", ReleaseChannel, "int handle") \
    F("bool", Play, "int handle") \
    F("bool", Stop, "int handle") \
    F("bool", IsPlaying, "int handle") \
    F("bool", SetLoopCount, "int handle, int count") \
    F("int", GetLoopCount, "int handle") \
    F("bool", Pause, "int handle") \
    F("bool", Resume, "int handle") \
    F("bool", IsPaused, "int handle") \
    F("bool", Fade, "int handle, int ms, float volume, bool stop, int type") \
    F("bool", StopFade, "int handle") \
    F("bool", IsFading, "int handle") \
    F("bool", Seek, "int handle, int ms") \
    F("int", GetPosition, "int handle") \
    F("int", GetLength, "int handle") \
    F("int", GetGroup, "int handle") \
    F("bool", SoundExists, "string name") \
    F("int", GetSoundLength, "string name") \
    F("int", GetSoundGroup, "string name") \
    F("float", GetGroupVolume, "int group") \
    F("int", MulDiv1000, "int a, int b") \
    F("int", GetGroupCount, "") \
    F("bool", GetGroupName, "int group, ref string name") \
    F("bool", GetVolume, "int group, ref int volume") \
    F("bool", GetDefaultVolume, "int group, ref int volume") \
    F("bool", GetMute, "int group, ref bool muted") \
    F("bool", SetGroupName, "int group, string name") \
    F("bool", SetVolume, "int group, int volume") \
    F("bool", SetMute, "int group, bool muted")
// clang-format on

namespace fenno {

// Numbers the functions in the order of the list above. The order is therefore part of the
// interface: inserting, removing or moving a row shifts the numbers after it, and declarations
// written from the old table no longer match. New functions disturb nothing when added at the end.
// kFunctionCount must stay last to follow the final function.
enum EFunction : uint32_t { TAMSEL_FENNOSOUNDENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Expands the same list as the enum, so a function's number and its row cannot drift apart; the
// array takes its length from the rows. In each row the name is a bare word, because the enum
// needs an identifier, while the types and parameters are strings.
inline constexpr vormelvm::SHllFunctionDecl kFennoSoundEngineFunctions[] = {
    TAMSEL_FENNOSOUNDENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Ties the names to the rows, so it must come after the array. Being inline, it is one object
// shared by every source that includes it.
inline constexpr vormelvm::SHllLibraryTable kFennoSoundEngineLibrary{
    "FennoSoundEngine", "fennosoundengine", kFennoSoundEngineFunctions,
    "A handle names one channel, a set number one multi-channel set; times are in ms."};

}  // namespace fenno
