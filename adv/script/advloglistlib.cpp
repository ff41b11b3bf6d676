/*
 * Lets scripts fill, read, save and load the backlog. DispatchADVLogList hands the call's number
 * to advscript::Dispatch, which works from kFunctions; the body behind the row fetches the list
 * anew and passes the arguments on in the order the script gave them. The entries and the enabled
 * switch live in the CADVLogList, and nothing is kept here between calls.
 */
#include "adv/script/advloglistlib.h"

#include <iterator>

#include "adv/grenlow/advloglist.h"

namespace grenlow {
namespace {

using vormelvm::ArgAt;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// Like the other bodies that change the list, it gives a void result with or without a list, so a
// script is not told that nothing happened.
void ResetBody(CHLLValue& result, std::vector<CHLLArg>&) {
    if (CADVLogList* list = GetADVLogList()) list->Reset();
    result.InitVoid();
}

void AddTextBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    // The text comes first and the key second, as in the row's declaration; both are strings, so a
    // swap would still compile.
    if (CADVLogList* list = GetADVLogList()) list->AddText(ArgAt(args, 0).ToString(), ArgAt(args, 1).ToString());
    result.InitVoid();
}

void NewLineBody(CHLLValue& result, std::vector<CHLLArg>&) {
    if (CADVLogList* list = GetADVLogList()) list->NewLine();
    result.InitVoid();
}

void NextEntryBody(CHLLValue& result, std::vector<CHLLArg>&) {
    if (CADVLogList* list = GetADVLogList()) list->NextEntry();
    result.InitVoid();
}

void AddPairBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CADVLogList* list = GetADVLogList()) list->AddPair(ArgAt(args, 0).ToString(), ArgAt(args, 1).ToString());
    result.InitVoid();
}

void SetEnabledBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    if (CADVLogList* list = GetADVLogList()) list->SetEnabled(ArgAt(args, 0).ToBool());
    result.InitVoid();
}

void IsEnabledBody(CHLLValue& result, std::vector<CHLLArg>&) {
    const CADVLogList* list = GetADVLogList();
    // Also false without a list, so a script that asks first can spare itself the adding.
    result.InitBool(list && list->IsEnabled());
}

void GetEntryCountBody(CHLLValue& result, std::vector<CHLLArg>&) {
    const CADVLogList* list = GetADVLogList();
    result.InitInt(list ? list->GetEntryCount() : 0);
}

void GetLineCountBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    // The entry index is passed on unchecked, as in the lookups below; the list itself decides
    // what an index outside it gives.
    result.InitInt(list ? list->GetLineCount(ArgAt(args, 0).ToInt()) : 0);
}

void GetLineBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    // Entry first, then the line within that entry; the pair lookups take their two indices the
    // same way.
    result.InitString(list ? list->GetLine(ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToInt()) : std::string());
}

void GetPairCountBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    result.InitInt(list ? list->GetPairCount(ArgAt(args, 0).ToInt()) : 0);
}

void GetPairFirstBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    result.InitString(list ? list->GetPairFirst(ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToInt()) : std::string());
}

void GetPairSecondBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    result.InitString(list ? list->GetPairSecond(ArgAt(args, 0).ToInt(), ArgAt(args, 1).ToInt()) : std::string());
}

void SaveBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    const CADVLogList* list = GetADVLogList();
    // Works on a const list: saving fills the script's array and leaves the backlog as it is.
    // False means no list, or that SaveToArray failed.
    result.InitBool(list && list->SaveToArray(ArgAt(args, 0).GetArray()));
}

void LoadBody(CHLLValue& result, std::vector<CHLLArg>& args) {
    CADVLogList* list = GetADVLogList();
    // Takes the array that Save filled. The list is not const here, since loading changes it.
    result.InitBool(list && list->LoadFromArray(ArgAt(args, 0).GetArray()));
}

// The place of a row is its function number, from Reset at 0 to Load at 14, so a new row must
// stand where the library's table has it.
constexpr advscript::SFunction kFunctions[] = {
    {"void Reset()", &ResetBody},
    {"void AddText(string text, string key)", &AddTextBody},
    {"void NewLine()", &NewLineBody},
    {"void NextEntry()", &NextEntryBody},
    {"void AddPair(string first, string second)", &AddPairBody},
    {"void SetEnabled(bool enabled)", &SetEnabledBody},
    {"bool IsEnabled()", &IsEnabledBody},
    {"int GetEntryCount()", &GetEntryCountBody},
    {"int GetLineCount(int entry)", &GetLineCountBody},
    {"string GetLine(int entry, int line)", &GetLineBody},
    {"int GetPairCount(int entry)", &GetPairCountBody},
    {"string GetPairFirst(int entry, int pair)", &GetPairFirstBody},
    {"string GetPairSecond(int entry, int pair)", &GetPairSecondBody},
    {"bool Save(ref array<int> image)", &SaveBody},
    {"bool Load(ref array<int> image)", &LoadBody},
};
// Breaks the build if a declaration or its place differs from the table.
static_assert(vormelvm::RowsMatch(kGrenlowADVLogListLibrary, kFunctions),
              "the rows differ from the library's function table");

}  // namespace

std::span<const advscript::SFunction> ADVLogListFunctions() { return kFunctions; }

CHLLValue* DispatchADVLogList(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    return advscript::Dispatch(kFunctions, result, function, args);
}

}  // namespace grenlow
