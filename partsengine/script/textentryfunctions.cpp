// The text-entry functions: the one-line text box. Each takes the part number first and makes
// the part a box of the kind (a part of another kind becomes a fresh one); a number below 1
// gives no box: setters do nothing, getters answer 0, false or "". Colours are kept as given.
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/textboxview.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using Property = textsurface::CTextSurfaceProperty;

// ---- The one-line text box

using TM = CGUITextBoxModel;

CGUITextBoxView* TextBox(const Args& args) {
    return static_cast<CGUITextBoxView*>(MainStack().GetWidgetView(args[0].ToInt(), kViewKindTextBox));
}

template <void (TM::*Set)(int32_t)>
void TextBoxSetInt(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToInt());
}

template <int32_t (TM::*Get)() const>
void TextBoxGetInt(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    result.InitInt(box ? (box->GetModel().*Get)() : 0);
}

template <void (TM::*Set)(bool)>
void TextBoxSetBool(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToBool());
}

template <bool (TM::*Get)() const>
void TextBoxGetBool(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    result.InitBool(box && (box->GetModel().*Get)());
}

template <void (TM::*Set)(const std::string&)>
void TextBoxSetString(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)(args[1].ToString());
}

template <const std::string& (TM::*Get)() const>
void TextBoxGetString(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    result.InitString(box ? (box->GetModel().*Get)() : std::string());
}

template <void (TM::*Set)(const SEntryColour&)>
void TextBoxSetColour(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) (box->GetModel().*Set)({args[1].ToInt(), args[2].ToInt(), args[3].ToInt()});
}

template <const SEntryColour& (TM::*Get)() const, size_t Channel>
void TextBoxGetColour(CHLLValue& result, Args& args) {
    auto* box = TextBox(args);
    result.InitInt(box ? (box->GetModel().*Get)()[Channel] : 0);
}

void TextBoxSetSize(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->GetModel().SetSize(args[1].ToInt(), args[2].ToInt());
}

void TextBoxSetTextProperty(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->GetModel().SetTextProperty(TextPropertyFrom(args, 1));
}

void TextBoxGetTextProperty(CHLLValue&, Args& args) {
    // All ten or none.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (auto* box = TextBox(args)) WriteTextProperty(args, 1, box->GetModel().GetTextProperty());
}

void TextBoxSetInputState(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->SetInputState(args[1].ToBool());
}

void TextBoxResetEditText(CHLLValue&, Args& args) {
    if (auto* box = TextBox(args)) box->ResetEditText();
}

constexpr SBodyRow kRows[] = {
    {kTextBox_SetSize, &TextBoxSetSize},
    {kTextBox_SetTextProperty, &TextBoxSetTextProperty},
    {kTextBox_GetTextProperty, &TextBoxGetTextProperty},
    {kTextBox_SetReadOnly, &TextBoxSetBool<&TM::SetReadOnly>},
    {kTextBox_IsReadOnly, &TextBoxGetBool<&TM::IsReadOnly>},
    {kTextBox_SetText, &TextBoxSetString<&TM::SetText>},
    {kTextBox_GetText, &TextBoxGetString<&TM::GetText>},
    {kTextBox_SetMaxCharCount, &TextBoxSetInt<&TM::SetMaxCharacters>},
    {kTextBox_GetMaxCharCount, &TextBoxGetInt<&TM::GetMaxCharacters>},
    {kTextBox_SetBackgroundColour, &TextBoxSetColour<&TM::SetBackgroundColour>},
    {kTextBox_GetBackgroundColourR, &TextBoxGetColour<&TM::GetBackgroundColour, 0>},
    {kTextBox_GetBackgroundColourG, &TextBoxGetColour<&TM::GetBackgroundColour, 1>},
    {kTextBox_GetBackgroundColourB, &TextBoxGetColour<&TM::GetBackgroundColour, 2>},
    {kTextBox_SetReadOnlyBackgroundColour, &TextBoxSetColour<&TM::SetReadOnlyBackgroundColour>},
    {kTextBox_GetReadOnlyBackgroundColourR, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 0>},
    {kTextBox_GetReadOnlyBackgroundColourG, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 1>},
    {kTextBox_GetReadOnlyBackgroundColourB, &TextBoxGetColour<&TM::GetReadOnlyBackgroundColour, 2>},
    {kTextBox_SetFrameColour, &TextBoxSetColour<&TM::SetFrameColour>},
    {kTextBox_GetFrameColourR, &TextBoxGetColour<&TM::GetFrameColour, 0>},
    {kTextBox_GetFrameColourG, &TextBoxGetColour<&TM::GetFrameColour, 1>},
    {kTextBox_GetFrameColourB, &TextBoxGetColour<&TM::GetFrameColour, 2>},
    {kTextBox_SetSelectionColour, &TextBoxSetColour<&TM::SetSelectionColour>},
    {kTextBox_GetSelectionColourR, &TextBoxGetColour<&TM::GetSelectionColour, 0>},
    {kTextBox_GetSelectionColourG, &TextBoxGetColour<&TM::GetSelectionColour, 1>},
    {kTextBox_GetSelectionColourB, &TextBoxGetColour<&TM::GetSelectionColour, 2>},
    {kTextBox_SetCGName, &TextBoxSetString<&TM::SetCGName>},
    {kTextBox_GetCGName, &TextBoxGetString<&TM::GetCGName>},
    {kTextBox_SetCharSpace, &TextBoxSetInt<&TM::SetCharacterSpacing>},
    {kTextBox_GetCharSpace, &TextBoxGetInt<&TM::GetCharacterSpacing>},
    {kTextBox_SetInputState, &TextBoxSetInputState},
    {kTextBox_GetInputState, &TextBoxGetBool<&TM::GetInputState>},
    {kTextBox_ResetEditText, &TextBoxResetEditText},
};

static_assert(std::size(kRows) == 376 - 345 + 1, "functions 345-376");

}  // namespace

std::span<const SBodyRow> TextEntryBodies() { return kRows; }

}  // namespace partsengine::script
