// The PartsEngine library's function table: its dispatcher's 808 numbers and the declaration
// scripts include (tools/okbasm/include/partsengine.s, written from it by okbasm --declarations).
// Array arguments carry the element type the function reads or writes.
#pragma once

#include "vm/hlltable.h"

// clang-format off
#define TAMSEL_PARTSENGINE_FUNCTIONS(F) \
    F("void", DeleteParts, "int part") \
    F("int", CreatePartsNumber, "") \
    F("bool", ExistsParts, "int part") \
    F("int", PushLayer, "int part") \
    F("void", PopLayer, "array<int> values, int part") \
    F("void", SetCurrentLayer, "int part") \
    F("int", GetCurrentLayer, "") \
    F("void", MoveLayer, "int part, int index") \
    F("int", GetLayerIndex, "int part") \
    F("int", GetLayerAt, "int index") \
    F("int", GetLayerCount, "") \
    F("int", GetBaseLayer, "") \
    F("void", UpdateParts, "int elapsedMs, int speedUpMs, bool messageWindowShown, float effect1, float effect2") \
    F("void", RefreshParts, "bool messageWindowShown, float effect1, float effect2") \
    F("void", BeginInput, "") \
    F("void", EndInput, "") \
    F("void", SetInputEnabled, "bool enabled") \
    F("bool", IsInputEnabled, "") \
    F("int", GetFocusParts, "") \
    F("bool", CaptureThumbnail, "string cgName, int width") \
    F("void", SetLayerText, "string text") \
    F("string", GetLayerText, "") \
    F("int", GetCursorParts, "") \
    F("void", ReleasePartsSounds, "") \
    F("bool", ExistsActivity, "string name") \
    F("bool", AddActivity, "string name") \
    F("bool", DeleteActivity, "string name, array<int> values") \
    F("bool", GetActivityText, "ref string text, string name") \
    F("bool", LoadActivityText, "string name, string exText, bool withHiddenParts") \
    F("bool", LoadActivity, "string name, string fileName, bool withHiddenParts") \
    F("bool", SaveActivity, "string name, string fileName") \
    F("bool", ExistsActivityFile, "string fileName") \
    F("bool", AddActivityParts, "string name, string partName, int part") \
    F("bool", RemoveActivityParts, "string name, string partName") \
    F("bool", ClearActivityParts, "string name") \
    F("int", GetActivityPartsCount, "string name") \
    F("bool", GetActivityPartsAt, "int index, string name, ref string partName, ref int part") \
    F("bool", ExistsActivityPartsName, "string name, string partName") \
    F("bool", ExistsActivityPartsNumber, "string name, int part") \
    F("int", GetActivityPartsNumber, "string name, string partName") \
    F("string", GetActivityPartsName, "string name, int part") \
    F("int", GetActivityExtensionId, "string name") \
    F("void", SetActivityExtension, "string name, string exText") \
    F("string", GetActivityExtension, "string name") \
    F("void", SetActivityBackground, "string name, string image") \
    F("string", GetActivityBackground, "string name") \
    F("void", AddActivityClosedName, "string name, string partName") \
    F("bool", IsActivityClosedName, "string name, string partName") \
    F("void", AddActivityLockedName, "string name, string partName") \
    F("bool", IsActivityLockedName, "string name, string partName") \
    F("void", AddActivityEndKey, "string name, int key") \
    F("void", RemoveActivityEndKey, "string name, int key") \
    F("bool", ExistsActivityEndKey, "string name, int key") \
    F("int", GetActivityEndKeyCount, "string name") \
    F("int", GetActivityEndKeyAt, "string name, int index") \
    F("void", ClearMessages, "") \
    F("void", PopMessage, "") \
    F("void", RaiseMessagesOfParts, "int part") \
    F("int", GetMessageParts, "") \
    F("int", GetMessageUserValue, "") \
    F("int", GetMessageUserSubValue, "") \
    F("int", GetMessageType, "") \
    F("int", GetMessageArgInt, "int index") \
    F("float", GetMessageArgFloat, "int index") \
    F("bool", GetMessageArgBool, "int index") \
    F("string", GetMessageArgString, "int index") \
    F("void", SetPartsUserValues, "int part, int value, int subValue") \
    F("int", GetPartsUserValue, "int part") \
    F("void", SetPartsFocusable, "int part, bool focusable") \
    F("bool", IsPartsFocusable, "int part") \
    F("void", SetPartsFocus, "int part") \
    F("bool", IsPartsFocus, "int part") \
    F("void", SetPartsSaveFlag, "int part, bool save") \
    F("bool", IsPartsSaveFlag, "int part") \
    F("void", SetPartsKind, "int part, int kind, int state") \
    F("int", GetPartsKind, "int part, int state") \
    F("bool", IsInputParts, "int part") \
    F("void", SetPartsPosOffset, "int part, float dx, float dy") \
    F("void", SetPartsPos, "int part, float x, float y") \
    F("void", SetPartsZ, "int part, int z") \
    F("float", GetPartsX, "int part") \
    F("float", GetPartsY, "int part") \
    F("int", GetPartsZ, "int part") \
    F("void", GetPartsScreenPos, "int part, ref float x, ref float y") \
    F("float", GetPartsScreenX, "int part") \
    F("float", GetPartsScreenY, "int part") \
    F("int", GetPartsAbsoluteZ, "int part") \
    F("int", GetPartsMaxZ, "int part") \
    F("void", GetPartsScreenQuad, "int part, ref float x1, ref float y1, ref float x2, ref float y2, ref float x3, ref float y3, ref float x4, ref float y4, int state") \
    F("void", GetPartsScreenTopLeft, "int part, ref float x, ref float y, int state") \
    F("float", GetPartsScreenLeft, "int part, int state") \
    F("float", GetPartsScreenTop, "int part, int state") \
    F("void", SetPartsState, "int part, int state") \
    F("int", GetPartsState, "int part") \
    F("void", SetPartsStateLock, "int part, bool lock") \
    F("bool", IsPartsStateLock, "int part") \
    F("void", SetPartsOriginMode, "int part, int mode") \
    F("int", GetPartsOriginMode, "int part") \
    F("void", GetPartsSize, "int part, ref int width, ref int height, int state") \
    F("int", GetPartsWidth, "int part, int state") \
    F("int", GetPartsHeight, "int part, int state") \
    F("void", SetPartsShow, "int part, bool show") \
    F("bool", IsPartsShow, "int part") \
    F("void", SetPartsEditorShow, "int part, bool show") \
    F("bool", IsPartsEditorShow, "int part") \
    F("void", SetPartsMessageWindowShowLink, "int part, bool link") \
    F("bool", IsPartsMessageWindowShowLink, "int part") \
    F("void", SetPartsMessageWindowEffectLink, "int part, bool link") \
    F("bool", IsPartsMessageWindowEffectLink, "int part") \
    F("void", SetPartsAlpha, "int part, int alpha") \
    F("int", GetPartsAlpha, "int part") \
    F("void", SetPartsAddColor, "int part, int r, int g, int b") \
    F("int", GetPartsAddColorR, "int part") \
    F("int", GetPartsAddColorG, "int part") \
    F("int", GetPartsAddColorB, "int part") \
    F("void", SetPartsSubColorMode, "int part, bool on") \
    F("bool", IsPartsSubColorMode, "int part") \
    F("void", SetPartsMultiplyColor, "int part, int r, int g, int b") \
    F("int", GetPartsMultiplyColorR, "int part") \
    F("int", GetPartsMultiplyColorG, "int part") \
    F("int", GetPartsMultiplyColorB, "int part") \
    F("void", SetPartsDrawFilter, "int part, int filter") \
    F("int", GetPartsDrawFilter, "int part") \
    F("void", SetPartsScaleX, "int part, float x") \
    F("void", SetPartsScaleY, "int part, float y") \
    F("float", GetPartsScaleX, "int part") \
    F("float", GetPartsScaleY, "int part") \
    F("void", SetPartsRotateX, "int part, float angle") \
    F("void", SetPartsRotateY, "int part, float angle") \
    F("void", SetPartsRotateZ, "int part, float angle") \
    F("float", GetPartsRotateX, "int part") \
    F("float", GetPartsRotateY, "int part") \
    F("float", GetPartsRotateZ, "int part") \
    F("void", SetPartsClip, "int part, bool on") \
    F("bool", IsPartsClip, "int part") \
    F("void", SetPartsClipArea, "int part, int x, int y, int w, int h") \
    F("int", GetPartsClipAreaX, "int part") \
    F("int", GetPartsClipAreaY, "int part") \
    F("int", GetPartsClipAreaWidth, "int part") \
    F("int", GetPartsClipAreaHeight, "int part") \
    F("void", SetPartsFlipVertical, "int part, bool on") \
    F("void", SetPartsFlipHorizontal, "int part, bool on") \
    F("bool", IsPartsFlipVertical, "int part") \
    F("bool", IsPartsFlipHorizontal, "int part") \
    F("void", SetPartsMargin, "int part, int m1, int m2, int m3, int m4") \
    F("int", GetPartsMargin1, "int part") \
    F("int", GetPartsMargin2, "int part") \
    F("int", GetPartsMargin3, "int part") \
    F("int", GetPartsMargin4, "int part") \
    F("void", SetPartsAlphaClipper, "int part, int clipper") \
    F("int", GetPartsAlphaClipper, "int part") \
    F("void", SetPartsOnCursorShowLink, "int part, int link") \
    F("int", GetPartsOnCursorShowLink, "int part") \
    F("void", SetPartsScrollXLink, "int part, int link") \
    F("void", SetPartsScrollYLink, "int part, int link") \
    F("int", GetPartsScrollXLink, "int part") \
    F("int", GetPartsScrollYLink, "int part") \
    F("void", SetPartsScrollAlphaLink, "int part, int link") \
    F("int", GetPartsScrollAlphaLink, "int part") \
    F("void", SetPartsCheckBoxShowLink, "int part, int link") \
    F("int", GetPartsCheckBoxShowLink, "int part") \
    F("void", SetPartsTextureFilter, "int part, int mode") \
    F("int", GetPartsTextureFilter, "int part") \
    F("void", SetPartsTextureAddress, "int part, int mode") \
    F("int", GetPartsTextureAddress, "int part") \
    F("void", SetPartsMipmap, "int part, bool on") \
    F("bool", IsPartsMipmap, "int part") \
    F("void", SetPartsParent, "int part, int parent") \
    F("int", GetPartsParent, "int part") \
    F("bool", HasPartsChild, "int part, int child") \
    F("void", RemovePartsChildren, "int part") \
    F("void", AddPartsChild, "int parent, int child") \
    F("void", InsertPartsChild, "int part, int index, int child") \
    F("void", RemovePartsChild, "int part, int child") \
    F("int", GetPartsChildCount, "int part") \
    F("int", GetPartsChildIndex, "int part, int child") \
    F("int", GetPartsChildAt, "int part, int index") \
    F("void", SetPartsOnCursorThrough, "int part, bool on") \
    F("bool", IsPartsOnCursorThrough, "int part") \
    F("void", SetPartsClickAllowed, "int part, bool on") \
    F("bool", IsPartsClickAllowed, "int part") \
    F("void", SetPartsDebugName, "int part, string name") \
    F("string", GetPartsDebugName, "int part") \
    F("void", SetPartsDrag, "int part, bool on") \
    F("bool", IsPartsDrag, "int part") \
    F("void", SetPartsSwipe, "int part, int mode") \
    F("int", GetPartsSwipe, "int part") \
    F("void", EndLayerSwipe, "") \
    F("void", SetPartsLookAtUpdate, "int part, bool on") \
    F("bool", IsPartsLookAtUpdate, "int part") \
    F("void", SetPartsAnchor, "int part, bool a1, bool a2, bool a3, bool a4") \
    F("bool", IsPartsAnchor1, "int part") \
    F("bool", IsPartsAnchor2, "int part") \
    F("bool", IsPartsAnchor3, "int part") \
    F("bool", IsPartsAnchor4, "int part") \
    F("void", SetPartsSoundName, "int part, string name, int index") \
    F("string", GetPartsSoundName, "int part, int index") \
    F("void", SetPartsPixelHitTest, "int part, bool on") \
    F("bool", IsPartsPixelHitTest, "int part") \
    F("void", SetPartsPosRateMode, "int part, bool on") \
    F("bool", IsPartsPosRateMode, "int part") \
    F("void", SetPartsUpdateLock, "int part, bool lock") \
    F("bool", IsPartsUpdateLock, "int part") \
    F("void", SetPartsWheel, "int part, bool on") \
    F("void", ApplyPartsMotion, "int part, string motion, int timeMs, int fps") \
    F("int", GetMotionBeginFrame, "string motion") \
    F("int", GetMotionEndFrame, "string motion") \
    F("void", SuspendPartsTexture, "int part") \
    F("void", ResumePartsTexture, "int part") \
    F("void", SetPartsSpeedUp, "int part, bool on") \
    F("bool", IsPartsSpeedUp, "int part") \
    F("void", Button_SetSize, "int part, int width, int height") \
    F("void", Button_SetEnabled, "int part, bool enabled") \
    F("bool", Button_IsEnabled, "int part") \
    F("void", Button_SetColour, "int part, int r, int g, int b") \
    F("int", Button_GetColourR, "int part") \
    F("int", Button_GetColourG, "int part") \
    F("int", Button_GetColourB, "int part") \
    F("void", Button_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", Button_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", Button_SetCGName, "int part, string name") \
    F("string", Button_GetCGName, "int part") \
    F("void", Button_SetFlatName, "int part, string name") \
    F("string", Button_GetFlatName, "int part") \
    F("void", Button_SetText, "int part, string text") \
    F("string", Button_GetText, "int part") \
    F("void", Button_SetTextPosition, "int part, int position") \
    F("int", Button_GetTextPosition, "int part") \
    F("void", Button_SetCharSpace, "int part, int space") \
    F("int", Button_GetCharSpace, "int part") \
    F("void", Button_SetLineSpace, "int part, int space") \
    F("int", Button_GetLineSpace, "int part") \
    F("void", CheckBox_SetSize, "int part, int width, int height") \
    F("int", CheckBox_GetWidth, "int part") \
    F("int", CheckBox_GetHeight, "int part") \
    F("void", CheckBox_SetEnabled, "int part, bool enabled") \
    F("bool", CheckBox_IsEnabled, "int part") \
    F("void", CheckBox_SetChecked, "int part, bool checked") \
    F("bool", CheckBox_IsChecked, "int part") \
    F("void", CheckBox_SetColour, "int part, int r, int g, int b") \
    F("int", CheckBox_GetColourR, "int part") \
    F("int", CheckBox_GetColourG, "int part") \
    F("int", CheckBox_GetColourB, "int part") \
    F("void", CheckBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", CheckBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", CheckBox_SetCGName, "int part, string name") \
    F("string", CheckBox_GetCGName, "int part") \
    F("void", CheckBox_SetOverrideCGName, "int part, string name") \
    F("string", CheckBox_GetOverrideCGName, "int part") \
    F("void", CheckBox_SetOverrideCheckCGName, "int part, string name") \
    F("string", CheckBox_GetOverrideCheckCGName, "int part") \
    F("void", CheckBox_SetFlatName, "int part, string name") \
    F("string", CheckBox_GetFlatName, "int part") \
    F("void", CheckBox_SetOverrideFlatName, "int part, string name") \
    F("string", CheckBox_GetOverrideFlatName, "int part") \
    F("void", CheckBox_SetOverrideCheckFlatName, "int part, string name") \
    F("string", CheckBox_GetOverrideCheckFlatName, "int part") \
    F("void", CheckBox_SetText, "int part, string text") \
    F("string", CheckBox_GetText, "int part") \
    F("void", CheckBox_SetTextPosition, "int part, int position") \
    F("int", CheckBox_GetTextPosition, "int part") \
    F("void", CheckBox_SetButtonMode, "int part, bool buttonMode") \
    F("bool", CheckBox_IsButtonMode, "int part") \
    F("void", CheckBox_SetCharSpace, "int part, int space") \
    F("int", CheckBox_GetCharSpace, "int part") \
    F("void", CheckBox_SetLineSpace, "int part, int space") \
    F("int", CheckBox_GetLineSpace, "int part") \
    F("void", VScrollbar_SetSize, "int part, int width, int height") \
    F("void", VScrollbar_SetPrevButtonSize, "int part, int size") \
    F("void", VScrollbar_SetNextButtonSize, "int part, int size") \
    F("int", VScrollbar_GetPrevButtonSize, "int part") \
    F("int", VScrollbar_GetNextButtonSize, "int part") \
    F("void", VScrollbar_SetTotalScrollAmount, "int part, int amount") \
    F("void", VScrollbar_SetDisplayAmount, "int part, int amount") \
    F("void", VScrollbar_SetScrollPosition, "int part, int position") \
    F("void", VScrollbar_SetScrollRate, "int part, float rate") \
    F("void", VScrollbar_SetClickMoveAmount, "int part, int amount") \
    F("int", VScrollbar_GetTotalScrollAmount, "int part") \
    F("int", VScrollbar_GetDisplayAmount, "int part") \
    F("int", VScrollbar_GetScrollPosition, "int part") \
    F("float", VScrollbar_GetScrollRate, "int part") \
    F("int", VScrollbar_GetClickMoveAmount, "int part") \
    F("void", VScrollbar_SetCGName, "int part, string name") \
    F("string", VScrollbar_GetCGName, "int part") \
    F("void", VScrollbar_SetOverridePrevCGName, "int part, string name") \
    F("string", VScrollbar_GetOverridePrevCGName, "int part") \
    F("void", VScrollbar_SetOverrideNextCGName, "int part, string name") \
    F("string", VScrollbar_GetOverrideNextCGName, "int part") \
    F("void", VScrollbar_SetOverrideBarCGName, "int part, string name") \
    F("string", VScrollbar_GetOverrideBarCGName, "int part") \
    F("void", VScrollbar_SetOverrideBackgroundCGName, "int part, string name") \
    F("string", VScrollbar_GetOverrideBackgroundCGName, "int part") \
    F("void", VScrollbar_SetFlatName, "int part, string name") \
    F("string", VScrollbar_GetFlatName, "int part") \
    F("void", VScrollbar_SetOverridePrevFlatName, "int part, string name") \
    F("string", VScrollbar_GetOverridePrevFlatName, "int part") \
    F("void", VScrollbar_SetOverrideNextFlatName, "int part, string name") \
    F("string", VScrollbar_GetOverrideNextFlatName, "int part") \
    F("void", VScrollbar_SetOverrideBarFlatName, "int part, string name") \
    F("string", VScrollbar_GetOverrideBarFlatName, "int part") \
    F("void", VScrollbar_SetOverrideBackgroundFlatName, "int part, string name") \
    F("string", VScrollbar_GetOverrideBackgroundFlatName, "int part") \
    F("void", VScrollbar_SetTotalAmountLinkPart, "int part, int linkPart") \
    F("void", VScrollbar_SetDisplayAmountLinkPart, "int part, int linkPart") \
    F("int", VScrollbar_GetTotalAmountLinkPart, "int part") \
    F("int", VScrollbar_GetDisplayAmountLinkPart, "int part") \
    F("void", HScrollbar_SetSize, "int part, int width, int height") \
    F("void", HScrollbar_SetPrevButtonSize, "int part, int size") \
    F("void", HScrollbar_SetNextButtonSize, "int part, int size") \
    F("int", HScrollbar_GetPrevButtonSize, "int part") \
    F("int", HScrollbar_GetNextButtonSize, "int part") \
    F("void", HScrollbar_SetTotalScrollAmount, "int part, int amount") \
    F("void", HScrollbar_SetDisplayAmount, "int part, int amount") \
    F("void", HScrollbar_SetScrollPosition, "int part, int position") \
    F("void", HScrollbar_SetScrollRate, "int part, float rate") \
    F("void", HScrollbar_SetClickMoveAmount, "int part, int amount") \
    F("int", HScrollbar_GetTotalScrollAmount, "int part") \
    F("int", HScrollbar_GetDisplayAmount, "int part") \
    F("int", HScrollbar_GetScrollPosition, "int part") \
    F("float", HScrollbar_GetScrollRate, "int part") \
    F("int", HScrollbar_GetClickMoveAmount, "int part") \
    F("void", HScrollbar_SetCGName, "int part, string name") \
    F("string", HScrollbar_GetCGName, "int part") \
    F("void", HScrollbar_SetOverridePrevCGName, "int part, string name") \
    F("string", HScrollbar_GetOverridePrevCGName, "int part") \
    F("void", HScrollbar_SetOverrideNextCGName, "int part, string name") \
    F("string", HScrollbar_GetOverrideNextCGName, "int part") \
    F("void", HScrollbar_SetOverrideBarCGName, "int part, string name") \
    F("string", HScrollbar_GetOverrideBarCGName, "int part") \
    F("void", HScrollbar_SetOverrideBackgroundCGName, "int part, string name") \
    F("string", HScrollbar_GetOverrideBackgroundCGName, "int part") \
    F("void", HScrollbar_SetFlatName, "int part, string name") \
    F("string", HScrollbar_GetFlatName, "int part") \
    F("void", HScrollbar_SetOverridePrevFlatName, "int part, string name") \
    F("string", HScrollbar_GetOverridePrevFlatName, "int part") \
    F("void", HScrollbar_SetOverrideNextFlatName, "int part, string name") \
    F("string", HScrollbar_GetOverrideNextFlatName, "int part") \
    F("void", HScrollbar_SetOverrideBarFlatName, "int part, string name") \
    F("string", HScrollbar_GetOverrideBarFlatName, "int part") \
    F("void", HScrollbar_SetOverrideBackgroundFlatName, "int part, string name") \
    F("string", HScrollbar_GetOverrideBackgroundFlatName, "int part") \
    F("void", HScrollbar_SetTotalAmountLinkPart, "int part, int linkPart") \
    F("void", HScrollbar_SetDisplayAmountLinkPart, "int part, int linkPart") \
    F("int", HScrollbar_GetTotalAmountLinkPart, "int part") \
    F("int", HScrollbar_GetDisplayAmountLinkPart, "int part") \
    F("void", TextBox_SetSize, "int part, int width, int height") \
    F("void", TextBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", TextBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", TextBox_SetReadOnly, "int part, bool readOnly") \
    F("bool", TextBox_IsReadOnly, "int part") \
    F("void", TextBox_SetText, "int part, string text") \
    F("string", TextBox_GetText, "int part") \
    F("void", TextBox_SetMaxCharCount, "int part, int count") \
    F("int", TextBox_GetMaxCharCount, "int part") \
    F("void", TextBox_SetBackgroundColour, "int part, int r, int g, int b") \
    F("int", TextBox_GetBackgroundColourR, "int part") \
    F("int", TextBox_GetBackgroundColourG, "int part") \
    F("int", TextBox_GetBackgroundColourB, "int part") \
    F("void", TextBox_SetReadOnlyBackgroundColour, "int part, int r, int g, int b") \
    F("int", TextBox_GetReadOnlyBackgroundColourR, "int part") \
    F("int", TextBox_GetReadOnlyBackgroundColourG, "int part") \
    F("int", TextBox_GetReadOnlyBackgroundColourB, "int part") \
    F("void", TextBox_SetFrameColour, "int part, int r, int g, int b") \
    F("int", TextBox_GetFrameColourR, "int part") \
    F("int", TextBox_GetFrameColourG, "int part") \
    F("int", TextBox_GetFrameColourB, "int part") \
    F("void", TextBox_SetSelectionColour, "int part, int r, int g, int b") \
    F("int", TextBox_GetSelectionColourR, "int part") \
    F("int", TextBox_GetSelectionColourG, "int part") \
    F("int", TextBox_GetSelectionColourB, "int part") \
    F("void", TextBox_SetCGName, "int part, string name") \
    F("string", TextBox_GetCGName, "int part") \
    F("void", TextBox_SetCharSpace, "int part, int space") \
    F("int", TextBox_GetCharSpace, "int part") \
    F("void", TextBox_SetInputState, "int part, bool inputState") \
    F("bool", TextBox_GetInputState, "int part") \
    F("void", TextBox_ResetEditText, "int part") \
    F("void", ListBox_SetSize, "int part, int width, int height") \
    F("void", ListBox_SetLineHeight, "int part, int height") \
    F("int", ListBox_GetLineHeight, "int part") \
    F("void", ListBox_SetMargin, "int part, int x, int y") \
    F("int", ListBox_GetMarginX, "int part") \
    F("int", ListBox_GetMarginY, "int part") \
    F("void", ListBox_SetCGName, "int part, string name") \
    F("string", ListBox_GetCGName, "int part") \
    F("void", ListBox_SetScrollPosition, "int part, int index") \
    F("int", ListBox_GetScrollPosition, "int part") \
    F("void", ListBox_AddItem, "int part, string text") \
    F("void", ListBox_InsertItem, "int part, int index, string text") \
    F("void", ListBox_SetItemText, "int part, int index, string text") \
    F("int", ListBox_GetItemCount, "int part") \
    F("string", ListBox_GetItemText, "int part, int index") \
    F("void", ListBox_RemoveItem, "int part, int index") \
    F("void", ListBox_Clear, "int part") \
    F("int", ListBox_GetCursorIndex, "int part") \
    F("string", ListBox_GetCursorItemText, "int part") \
    F("void", ListBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", ListBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", ListBox_SetSelectedIndex, "int part, int index") \
    F("int", ListBox_GetSelectedIndex, "int part") \
    F("void", ListBox_SetCharSpace, "int part, int space") \
    F("int", ListBox_GetCharSpace, "int part") \
    F("void", ComboBox_SetSize, "int part, int width, int height") \
    F("void", ComboBox_SetMargin, "int part, int x, int y") \
    F("int", ComboBox_GetMarginX, "int part") \
    F("int", ComboBox_GetMarginY, "int part") \
    F("void", ComboBox_SetCGName, "int part, string name") \
    F("string", ComboBox_GetCGName, "int part") \
    F("void", ComboBox_SetText, "int part, string text") \
    F("string", ComboBox_GetText, "int part") \
    F("void", ComboBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", ComboBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", ComboBox_SetCharSpace, "int part, int space") \
    F("int", ComboBox_GetCharSpace, "int part") \
    F("void", ComboBox_SetListSize, "int part, int height") \
    F("void", ComboBox_SetListLineHeight, "int part, int height") \
    F("int", ComboBox_GetListSize, "int part") \
    F("int", ComboBox_GetListLineHeight, "int part") \
    F("void", ComboBox_SetListMargin, "int part, int x, int y") \
    F("int", ComboBox_GetListMarginX, "int part") \
    F("int", ComboBox_GetListMarginY, "int part") \
    F("void", ComboBox_SetListScrollPosition, "int part, int index") \
    F("int", ComboBox_GetListScrollPosition, "int part") \
    F("void", ComboBox_AddItem, "int part, string text") \
    F("void", ComboBox_InsertItem, "int part, int index, string text") \
    F("void", ComboBox_SetItemText, "int part, int index, string text") \
    F("int", ComboBox_GetItemCount, "int part") \
    F("string", ComboBox_GetItemText, "int part, int index") \
    F("void", ComboBox_RemoveItem, "int part, int index") \
    F("void", ComboBox_Clear, "int part") \
    F("void", ComboBox_SetListTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", ComboBox_GetListTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", ComboBox_SetSelectedIndex, "int part, int index") \
    F("int", ComboBox_GetSelectedIndex, "int part") \
    F("void", ComboBox_SetListCharSpace, "int part, int space") \
    F("int", ComboBox_GetListCharSpace, "int part") \
    F("bool", ComboBox_IsListOpen, "int part") \
    F("void", MultiTextBox_SetSize, "int part, int width, int height") \
    F("void", MultiTextBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", MultiTextBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", MultiTextBox_SetReadOnly, "int part, bool readOnly") \
    F("bool", MultiTextBox_IsReadOnly, "int part") \
    F("void", MultiTextBox_SetText, "int part, string text") \
    F("string", MultiTextBox_GetText, "int part") \
    F("void", MultiTextBox_SetMaxCharCount, "int part, int count") \
    F("int", MultiTextBox_GetMaxCharCount, "int part") \
    F("void", MultiTextBox_SetBackgroundColour, "int part, int r, int g, int b") \
    F("int", MultiTextBox_GetBackgroundColourR, "int part") \
    F("int", MultiTextBox_GetBackgroundColourG, "int part") \
    F("int", MultiTextBox_GetBackgroundColourB, "int part") \
    F("void", MultiTextBox_SetReadOnlyBackgroundColour, "int part, int r, int g, int b") \
    F("int", MultiTextBox_GetReadOnlyBackgroundColourR, "int part") \
    F("int", MultiTextBox_GetReadOnlyBackgroundColourG, "int part") \
    F("int", MultiTextBox_GetReadOnlyBackgroundColourB, "int part") \
    F("void", MultiTextBox_SetFrameColour, "int part, int r, int g, int b") \
    F("int", MultiTextBox_GetFrameColourR, "int part") \
    F("int", MultiTextBox_GetFrameColourG, "int part") \
    F("int", MultiTextBox_GetFrameColourB, "int part") \
    F("void", MultiTextBox_SetSelectionColour, "int part, int r, int g, int b") \
    F("int", MultiTextBox_GetSelectionColourR, "int part") \
    F("int", MultiTextBox_GetSelectionColourG, "int part") \
    F("int", MultiTextBox_GetSelectionColourB, "int part") \
    F("void", MultiTextBox_SetVerticalScrollbarShown, "int part, bool shown") \
    F("void", MultiTextBox_SetHorizontalScrollbarShown, "int part, bool shown") \
    F("bool", MultiTextBox_IsVerticalScrollbarShown, "int part") \
    F("bool", MultiTextBox_IsHorizontalScrollbarShown, "int part") \
    F("void", MultiTextBox_SetCGName, "int part, string name") \
    F("string", MultiTextBox_GetCGName, "int part") \
    F("void", MultiTextBox_SetCharSpace, "int part, int space") \
    F("int", MultiTextBox_GetCharSpace, "int part") \
    F("void", MultiTextBox_SetLineSpace, "int part, int space") \
    F("int", MultiTextBox_GetLineSpace, "int part") \
    F("void", MultiTextBox_SetPadding, "int part, int top, int bottom, int left, int right") \
    F("int", MultiTextBox_GetPaddingTop, "int part") \
    F("int", MultiTextBox_GetPaddingBottom, "int part") \
    F("int", MultiTextBox_GetPaddingLeft, "int part") \
    F("int", MultiTextBox_GetPaddingRight, "int part") \
    F("void", LayoutBox_SetLayoutType, "int part, int type") \
    F("int", LayoutBox_GetLayoutType, "int part") \
    F("void", LayoutBox_SetWrap, "int part, bool allowed, float size") \
    F("bool", LayoutBox_IsWrapAllowed, "int part") \
    F("float", LayoutBox_GetWrapSize, "int part") \
    F("void", LayoutBox_SetWrapSizeIsRate, "int part, bool isRate") \
    F("bool", LayoutBox_IsWrapSizeRate, "int part") \
    F("void", LayoutBox_SetAlignment, "int part, int alignment") \
    F("int", LayoutBox_GetAlignment, "int part") \
    F("void", LayoutBox_SetPadding, "int part, int top, int bottom, int left, int right") \
    F("int", LayoutBox_GetPaddingTop, "int part") \
    F("int", LayoutBox_GetPaddingBottom, "int part") \
    F("int", LayoutBox_GetPaddingLeft, "int part") \
    F("int", LayoutBox_GetPaddingRight, "int part") \
    F("bool", RadioBox_Contains, "int part, int checkBoxPart") \
    F("void", RadioBox_Clear, "int part") \
    F("void", RadioBox_AddCheckBox, "int part, int checkBoxPart") \
    F("void", RadioBox_RemoveCheckBox, "int part, int checkBoxPart") \
    F("int", RadioBox_GetCount, "int part") \
    F("int", RadioBox_GetCheckBoxAt, "int part, int index") \
    F("void", MessageWindow_SetActive, "int part, bool active") \
    F("void", MessageWindow_SetInactiveMulColour, "int part, int r, int g, int b") \
    F("int", MessageWindow_GetInactiveMulColourR, "int part") \
    F("int", MessageWindow_GetInactiveMulColourG, "int part") \
    F("int", MessageWindow_GetInactiveMulColourB, "int part") \
    F("void", MessageWindow_SetCGName, "int part, string name") \
    F("string", MessageWindow_GetCGName, "int part") \
    F("void", MessageWindow_SetFlatName, "int part, string name") \
    F("string", MessageWindow_GetFlatName, "int part") \
    F("void", MessageWindow_SetFlatCheckFrame, "int part, int frame") \
    F("int", MessageWindow_GetFlatCheckFrame, "int part") \
    F("bool", MessageWindow_IsFlatPastCheckFrame, "int part") \
    F("bool", MessageWindow_StartFlat, "int part") \
    F("bool", MessageWindow_SeekFlatToEnd, "int part") \
    F("void", MessageWindow_SetKeyWaitMarkCG, "int part, string name, int loopStart, int loopCount, int loopTime") \
    F("void", MessageWindow_GetKeyWaitMarkCG, "int part, ref string name, ref int loopStart, ref int loopCount, ref int loopTime") \
    F("void", MessageWindow_SetKeyWaitMarkFlatName, "int part, string name") \
    F("string", MessageWindow_GetKeyWaitMarkFlatName, "int part") \
    F("void", MessageWindow_SetKeyWaitMarkPos, "int part, int x, int y, int z") \
    F("int", MessageWindow_GetKeyWaitMarkX, "int part") \
    F("int", MessageWindow_GetKeyWaitMarkY, "int part") \
    F("int", MessageWindow_GetKeyWaitMarkZ, "int part") \
    F("void", MessageWindow_SetKeyWaitMarkShown, "int part, bool shown") \
    F("bool", MessageWindow_IsKeyWaitMarkShown, "int part") \
    F("void", MessageWindow_SetText, "int part, string text, int messageNumber, string readName, int readKey, int readPosition") \
    F("string", MessageWindow_GetText, "int part") \
    F("void", MessageWindow_ShowAllText, "int part") \
    F("bool", MessageWindow_IsTextShownCompletely, "int part") \
    F("void", MessageWindow_SetTextArea, "int part, int x, int y, int width, int height") \
    F("void", MessageWindow_GetTextArea, "int part, ref int x, ref int y, ref int width, ref int height") \
    F("void", MessageWindow_SetTextPosition, "int part, int position") \
    F("int", MessageWindow_GetTextPosition, "int part") \
    F("void", MessageWindow_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", MessageWindow_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", MessageWindow_SetCharSpeed, "int part, int speed") \
    F("int", MessageWindow_GetCharSpeed, "int part") \
    F("void", MessageWindow_SetSpacing, "int part, int charSpace, int lineSpace") \
    F("void", MessageWindow_GetSpacing, "int part, ref int charSpace, ref int lineSpace") \
    F("void", SpinBox_SetSize, "int part, int width, int height") \
    F("void", SpinBox_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight") \
    F("void", SpinBox_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight") \
    F("void", SpinBox_SetReadOnly, "int part, bool readOnly") \
    F("bool", SpinBox_IsReadOnly, "int part") \
    F("void", SpinBox_SetValue, "int part, float value") \
    F("float", SpinBox_GetValue, "int part") \
    F("void", SpinBox_SetDefaultValue, "int part, float value") \
    F("float", SpinBox_GetDefaultValue, "int part") \
    F("void", SpinBox_SetMaximum, "int part, float maximum") \
    F("float", SpinBox_GetMaximum, "int part") \
    F("void", SpinBox_SetMinimum, "int part, float minimum") \
    F("float", SpinBox_GetMinimum, "int part") \
    F("void", SpinBox_SetIncrement, "int part, float increment") \
    F("float", SpinBox_GetIncrement, "int part") \
    F("void", SpinBox_SetDecimalDigits, "int part, int digits") \
    F("int", SpinBox_GetDecimalDigits, "int part") \
    F("void", SpinBox_SetBackgroundColour, "int part, int r, int g, int b") \
    F("int", SpinBox_GetBackgroundColourR, "int part") \
    F("int", SpinBox_GetBackgroundColourG, "int part") \
    F("int", SpinBox_GetBackgroundColourB, "int part") \
    F("void", SpinBox_SetReadOnlyBackgroundColour, "int part, int r, int g, int b") \
    F("int", SpinBox_GetReadOnlyBackgroundColourR, "int part") \
    F("int", SpinBox_GetReadOnlyBackgroundColourG, "int part") \
    F("int", SpinBox_GetReadOnlyBackgroundColourB, "int part") \
    F("void", SpinBox_SetFrameColour, "int part, int r, int g, int b") \
    F("int", SpinBox_GetFrameColourR, "int part") \
    F("int", SpinBox_GetFrameColourG, "int part") \
    F("int", SpinBox_GetFrameColourB, "int part") \
    F("void", SpinBox_SetSelectionColour, "int part, int r, int g, int b") \
    F("int", SpinBox_GetSelectionColourR, "int part") \
    F("int", SpinBox_GetSelectionColourG, "int part") \
    F("int", SpinBox_GetSelectionColourB, "int part") \
    F("void", SpinBox_SetCGName, "int part, string name") \
    F("string", SpinBox_GetCGName, "int part") \
    F("void", SpinBox_SetCharSpace, "int part, int space") \
    F("int", SpinBox_GetCharSpace, "int part") \
    F("void", SpinBox_ResetEditText, "int part") \
    F("void", Panel_SetSize, "int part, int width, int height") \
    F("void", Panel_SetColour, "int part, int r, int g, int b, int a") \
    F("int", Panel_GetColourR, "int part") \
    F("int", Panel_GetColourG, "int part") \
    F("int", Panel_GetColourB, "int part") \
    F("int", Panel_GetColourA, "int part") \
    F("void", Panel_SetAlphaGradationTop, "int part, int width") \
    F("void", Panel_SetAlphaGradationBottom, "int part, int width") \
    F("void", Panel_SetAlphaGradationLeft, "int part, int width") \
    F("void", Panel_SetAlphaGradationRight, "int part, int width") \
    F("int", Panel_GetAlphaGradationTop, "int part") \
    F("int", Panel_GetAlphaGradationBottom, "int part") \
    F("int", Panel_GetAlphaGradationLeft, "int part") \
    F("int", Panel_GetAlphaGradationRight, "int part") \
    F("void", Form_Close, "int part") \
    F("void", Form_CancelClose, "int part") \
    F("void", Form_SetSize, "int part, int width, int height") \
    F("void", Form_SetMinSize, "int part, int width, int height") \
    F("int", Form_GetMinWidth, "int part") \
    F("int", Form_GetMinHeight, "int part") \
    F("void", Form_SetMaxSize, "int part, int width, int height") \
    F("int", Form_GetMaxWidth, "int part") \
    F("int", Form_GetMaxHeight, "int part") \
    F("void", Form_SetResizable, "int part, bool allow") \
    F("bool", Form_IsResizable, "int part") \
    F("void", Form_SetTitleBarIncrease, "int part, int amount") \
    F("int", Form_GetTitleBarIncrease, "int part") \
    F("void", Form_SetIcon, "int part, string name") \
    F("string", Form_GetIcon, "int part") \
    F("void", Form_SetTitle, "int part, string title") \
    F("string", Form_GetTitle, "int part") \
    F("void", Form_SetCaptionColour, "int part, int r, int g, int b") \
    F("int", Form_GetCaptionColourR, "int part") \
    F("int", Form_GetCaptionColourG, "int part") \
    F("int", Form_GetCaptionColourB, "int part") \
    F("void", Form_SetClientColour, "int part, int r, int g, int b") \
    F("int", Form_GetClientColourR, "int part") \
    F("int", Form_GetClientColourG, "int part") \
    F("int", Form_GetClientColourB, "int part") \
    F("void", Form_SetFolded, "int part, bool folded") \
    F("bool", Form_IsFolded, "int part") \
    F("void", Form_SetCloseButtonEnabled, "int part, bool enabled") \
    F("bool", Form_IsCloseButtonEnabled, "int part") \
    F("void", Form_SetVerticalScrollPosition, "int part, int position") \
    F("int", Form_GetVerticalScrollPosition, "int part") \
    F("int", Form_GetVerticalScrollTotal, "int part") \
    F("int", Form_GetVerticalScrollDisplayAmount, "int part") \
    F("void", Form_SetHorizontalScrollPosition, "int part, int position") \
    F("int", Form_GetHorizontalScrollPosition, "int part") \
    F("int", Form_GetHorizontalScrollTotal, "int part") \
    F("int", Form_GetHorizontalScrollDisplayAmount, "int part") \
    F("int", FormGroup_GetTableCount, "int part") \
    F("void", FormGroup_GetScreenSnap, "int part, int table, ref bool snap0, ref bool snap1, ref bool snap2, ref bool snap3") \
    F("int", FormGroup_GetVerticalListCount, "int part, int table") \
    F("int", FormGroup_GetPartCount, "int part, int table, int list") \
    F("int", FormGroup_GetPart, "int part, int table, int list, int index") \
    F("void", FormGroup_AddTable, "int part") \
    F("void", FormGroup_SetScreenSnap, "int part, int table, bool snap0, bool snap1, bool snap2, bool snap3") \
    F("void", FormGroup_AddVerticalList, "int part, int table") \
    F("void", FormGroup_AddPart, "int part, int table, int list, int member") \
    F("void", UserComponent_SetName, "int part, string name") \
    F("string", UserComponent_GetName, "int part") \
    F("void", UserComponent_SetData, "int part, string key, string value") \
    F("string", UserComponent_GetData, "int part, string key") \
    F("bool", PartsView_SetCG, "int part, string name, int deform, int state") \
    F("bool", PartsView_SetCGAsync, "int part, string name, int state") \
    F("string", PartsView_GetCGName, "int part, int state") \
    F("int", PartsView_GetCGDeform, "int part, int state") \
    F("bool", PartsView_SetCGSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetCGSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("bool", PartsView_SetLoopCG, "int part, string baseName, int startNumber, int count, int frameTime, int state") \
    F("bool", PartsView_SetLoopCGSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetLoopCGSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("string", PartsView_GetLoopCGName, "int part, int state") \
    F("int", PartsView_GetLoopCGStartNumber, "int part, int state") \
    F("int", PartsView_GetLoopCGCount, "int part, int state") \
    F("int", PartsView_GetLoopCGFrameTime, "int part, int state") \
    F("bool", PartsView_SetText, "int part, string text, int state") \
    F("string", PartsView_GetText, "int part, int state") \
    F("bool", PartsView_AddText, "int part, string text, int state") \
    F("bool", PartsView_DeleteFirstTextLine, "int part, int state") \
    F("bool", PartsView_SetTextSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetTextSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("void", PartsView_SetTextHighlight, "int part, int start, int count, int r, int g, int b, int state") \
    F("void", PartsView_AddTextHighlight, "int part, int start, int count, int r, int g, int b, int state") \
    F("void", PartsView_ClearTextHighlights, "int part, int state") \
    F("void", PartsView_SetTextShowLineBreaks, "int part, bool show, int state") \
    F("bool", PartsView_GetTextShowLineBreaks, "int part, int state") \
    F("void", PartsView_SetTextCharTime, "int part, int milliseconds, int state") \
    F("int", PartsView_GetTextCharTime, "int part, int state") \
    F("void", PartsView_SetTextPosition, "int part, int position, int state") \
    F("int", PartsView_GetTextPosition, "int part, int state") \
    F("void", PartsView_SetTextTagEnabled, "int part, bool enabled, int state") \
    F("bool", PartsView_GetTextTagEnabled, "int part, int state") \
    F("void", PartsView_ShowAllText, "int part, int state") \
    F("bool", PartsView_IsTextShownCompletely, "int part, int state") \
    F("bool", PartsView_SetTextProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight, int state") \
    F("void", PartsView_GetTextProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight, int state") \
    F("bool", PartsView_SetTextFontType, "int part, int fontType, int state") \
    F("bool", PartsView_SetTextFontSize, "int part, int fontSize, int state") \
    F("bool", PartsView_SetTextFontColour, "int part, int r, int g, int b, int state") \
    F("bool", PartsView_SetTextBoldWeight, "int part, float weight, int state") \
    F("bool", PartsView_SetTextEdgeColour, "int part, int r, int g, int b, int state") \
    F("bool", PartsView_SetTextEdgeWeight, "int part, float weight, int state") \
    F("bool", PartsView_SetTextCharSpace, "int part, int space, int state") \
    F("bool", PartsView_SetTextLineSpace, "int part, int space, int state") \
    F("int", PartsView_GetTextCharSpace, "int part, int state") \
    F("int", PartsView_GetTextLineSpace, "int part, int state") \
    F("void", PartsView_SetTextRubyProperty, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight, int state") \
    F("void", PartsView_GetTextRubyProperty, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight, int state") \
    F("void", PartsView_SetTextRubyCharSpace, "int part, int space, int state") \
    F("int", PartsView_GetTextRubyCharSpace, "int part, int state") \
    F("bool", PartsView_SetHGaugeCG, "int part, string name, int state") \
    F("string", PartsView_GetHGaugeCGName, "int part, int state") \
    F("bool", PartsView_SetHGaugeRate, "int part, float numerator, float denominator, int state") \
    F("float", PartsView_GetHGaugeNumerator, "int part, int state") \
    F("float", PartsView_GetHGaugeDenominator, "int part, int state") \
    F("void", PartsView_SetHGaugeReverse, "int part, bool reverse, int state") \
    F("bool", PartsView_IsHGaugeReverse, "int part, int state") \
    F("bool", PartsView_SetHGaugeSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetHGaugeSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("bool", PartsView_SetVGaugeCG, "int part, string name, int state") \
    F("string", PartsView_GetVGaugeCGName, "int part, int state") \
    F("bool", PartsView_SetVGaugeRate, "int part, float numerator, float denominator, int state") \
    F("float", PartsView_GetVGaugeNumerator, "int part, int state") \
    F("float", PartsView_GetVGaugeDenominator, "int part, int state") \
    F("void", PartsView_SetVGaugeReverse, "int part, bool reverse, int state") \
    F("bool", PartsView_IsVGaugeReverse, "int part, int state") \
    F("bool", PartsView_SetVGaugeSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetVGaugeSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("bool", PartsView_SetNumeralCG, "int part, string name, int state") \
    F("string", PartsView_GetNumeralCGName, "int part, int state") \
    F("bool", PartsView_SetNumeralCGWithWidths, "int part, string name, int w0, int w1, int w2, int w3, int w4, int w5, int w6, int w7, int w8, int w9, int w10, int w11, int state") \
    F("void", PartsView_GetNumeralWidthList, "int part, ref int w0, ref int w1, ref int w2, ref int w3, ref int w4, ref int w5, ref int w6, ref int w7, ref int w8, ref int w9, ref int w10, ref int w11, int state") \
    F("void", PartsView_SetNumeralFont, "int part, int fontType, int fontSize, int r, int g, int b, float weight, int edgeR, int edgeG, int edgeB, float edgeWeight, int state") \
    F("void", PartsView_GetNumeralFont, "int part, ref int fontType, ref int fontSize, ref int r, ref int g, ref int b, ref float weight, ref int edgeR, ref int edgeG, ref int edgeB, ref float edgeWeight, int state") \
    F("void", PartsView_SetNumeralFullWidth, "int part, bool fullWidth, int state") \
    F("bool", PartsView_IsNumeralFullWidth, "int part, int state") \
    F("bool", PartsView_SetNumeralValue, "int part, int value, int state") \
    F("int", PartsView_GetNumeralValue, "int part, int state") \
    F("bool", PartsView_SetNumeralCommaDisplay, "int part, bool comma, int state") \
    F("bool", PartsView_IsNumeralCommaDisplay, "int part, int state") \
    F("bool", PartsView_SetNumeralCharSpace, "int part, int space, int state") \
    F("int", PartsView_GetNumeralCharSpace, "int part, int state") \
    F("bool", PartsView_SetNumeralDigitCount, "int part, int digits, int state") \
    F("int", PartsView_GetNumeralDigitCount, "int part, int state") \
    F("bool", PartsView_SetNumeralSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetNumeralSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("void", PartsView_SetNumeralDisplayType, "int part, int type, int state") \
    F("int", PartsView_GetNumeralDisplayType, "int part, int state") \
    F("void", PartsView_SetNumeralZeroPadding, "int part, bool padding, int state") \
    F("bool", PartsView_IsNumeralZeroPadding, "int part, int state") \
    F("bool", PartsView_SetRectangleDetection, "int part, int width, int height, int state") \
    F("void", PartsView_SetRectangleDetectionQuad, "int part, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int state") \
    F("void", PartsView_GetRectangleDetectionQuad, "int part, ref int x1, ref int y1, ref int x2, ref int y2, ref int x3, ref int y3, ref int x4, ref int y4, int state") \
    F("bool", PartsView_SetRectangleDetectionSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetRectangleDetectionSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("bool", PartsView_SetCGDetection, "int part, string name, int state") \
    F("string", PartsView_GetCGDetectionName, "int part, int state") \
    F("bool", PartsView_SetCGDetectionSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetCGDetectionSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("bool", PartsView_LoadFlat, "int part, string name, int state") \
    F("bool", PartsView_LoadFlatPaused, "int part, string name, int state") \
    F("bool", PartsView_LoadFlatAsync, "int part, string name, int state") \
    F("string", PartsView_GetFlatName, "int part, int state") \
    F("bool", PartsView_PauseFlat, "int part, int state") \
    F("bool", PartsView_ResumeFlat, "int part, int state") \
    F("bool", PartsView_IsFlatAtEnd, "int part, int state") \
    F("bool", PartsView_IsFlatPaused, "int part, int state") \
    F("int", PartsView_GetFlatCurrentFrame, "int part, int state") \
    F("bool", PartsView_StartFlat, "int part, int state") \
    F("bool", PartsView_SeekFlatToEnd, "int part, int state") \
    F("bool", PartsView_SeekFlat, "int part, int frame, int state") \
    F("int", PartsView_GetFlatEndFrame, "int part, int state") \
    F("void", PartsView_SetFlatStartSeek, "int part, int frames, int state") \
    F("int", PartsView_GetFlatStartSeek, "int part, int state") \
    F("int", PartsView_FindFlatScriptKeyFrame, "int part, string label, int state") \
    F("void", PartsView_SeekFlatToScriptKey, "int part, string label, int state") \
    F("bool", PartsView_SetFlatSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetFlatSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("int", PartsView_GetFlatImageCount, "int part, int state") \
    F("string", PartsView_GetFlatImageName, "int part, int index, int state") \
    F("void", PartsView_SetFlatCGPair, "int part, string imageName, string cgName, int state") \
    F("string", PartsView_GetFlatCGPair, "int part, string imageName, int state") \
    F("void", PartsView_RemoveFlatCGPair, "int part, string imageName, int state") \
    F("void", PartsView_ClearFlatCGPairs, "int part, int state") \
    F("int", PartsView_GetFlatSoundCount, "int part, int state") \
    F("string", PartsView_GetFlatSoundName, "int part, int index, int state") \
    F("void", PartsView_SetFlatSoundPair, "int part, string soundName, string fileName, int state") \
    F("string", PartsView_GetFlatSoundPair, "int part, string soundName, int state") \
    F("void", PartsView_RemoveFlatSoundPair, "int part, string soundName, int state") \
    F("void", PartsView_ClearFlatSoundPairs, "int part, int state") \
    F("void", PartsView_SetFlatSpeed, "int part, float factor, int state") \
    F("float", PartsView_GetFlatSpeed, "int part, int state") \
    F("int", PartsView_GetFlatDataFPS, "int part, int state") \
    F("void", PartsView_SetFlatLayerEnabled, "int part, string layerName, bool enabled, int state") \
    F("bool", PartsView_IsFlatLayerEnabled, "int part, string layerName, int state") \
    F("int", PartsView_GetFlatViewWidth, "int part, int state") \
    F("int", PartsView_GetFlatViewHeight, "int part, int state") \
    F("string", PartsView_GetFlatDebugText, "int part, int state") \
    F("bool", PartsView_ExistsFlat, "string name") \
    F("bool", PartsView_ClearConstructionProcess, "int part, int state") \
    F("bool", PartsView_BuildConstruction, "int part, int state") \
    F("bool", PartsView_BuildConstructionAsync, "int part, int state") \
    F("bool", PartsView_SetConstructionSurfaceArea, "int part, int x, int y, int width, int height, int state") \
    F("void", PartsView_GetConstructionSurfaceArea, "int part, ref int x, ref int y, ref int width, ref int height, int state") \
    F("int", PartsView_GetConstructionProcessCount, "int part, int state") \
    F("void", PartsView_AddConstructionProcess, "int part, array<int> ints, array<float> floats, array<string> strings, array<int> vertices, int state") \
    F("void", PartsView_GetConstructionProcess, "int part, int index, array<int> ints, array<float> floats, array<string> strings, array<int> vertices, int state") \
    F("bool", PartsView_Create3DLayer, "int part, int state") \
    F("int", PartsView_Get3DLayerPluginNumber, "int part, int state") \
    F("bool", PartsView_Release3DLayer, "int part, int state") \
    F("bool", PartsView_SetMovie, "int part, string fileName, int soundChannel, int soundGroup, int r, int g, int b, int state") \
    F("bool", PartsView_ReleaseMovie, "int part, int state") \
    F("bool", PartsView_PlayMovie, "int part, int milliseconds, int state") \
    F("void", PartsView_StopMovie, "int part, int milliseconds, int state") \
    F("bool", PartsView_IsMovieEnd, "int part, int state") \
    F("int", PartsView_GetMovieLength, "int part, int state") \
    F("int", PartsView_GetMovieTime, "int part, int state") \
    F("bool", PartsView_IsStateLoading, "int part, int state") \
    F("bool", PartsView_IsLoading, "") \
    F("void", PartsView_PlayStateSound, "int part, int state") \
    F("bool", HitTestParts, "int part, int x, int y, int state") \
    F("void", ResetSubScene, "") \
    F("void", SetSubSceneMessageWindowTextColor, "int part, int r, int g, int b, int extra") \
    F("void", SetSubScenePartsShow, "int part, bool show") \
    F("int", CreateId, "") \
    F("void", ReleaseId, "int id") \
    F("bool", SavePartsImage, "array<int> image, bool packed") \
    F("bool", SaveSelectedPartsImage, "array<int> image") \
    F("bool", LoadPartsImage, "array<int> image") \
    F("bool", LoadSelectedPartsImage, "array<int> image") \
    F("bool", SavePartsTreeImage, "int part, array<int> image") \
    F("bool", LoadPartsTreeImage, "int part, array<int> image") \
    F("void", GetPartsSpriteBounds, "int part, ref int top, ref int bottom, ref int left, ref int right, int state")
// clang-format on

namespace partsengine {

// Expands the list once to number the functions by position: DeleteParts, the first row, is 0 and
// GetPartsSpriteBounds, the last, is 807. kFunctionCount follows the last row, so it equals the
// number of rows and serves as both the array size and the upper bound in range checks. Inserting,
// removing or moving a row renumbers the rows after it: a new row placed ahead of
// CreatePartsNumber would move that function from 1 to 2. Body rows are matched to functions by
// these numbers, so they must stay in step.
enum EFunction : uint32_t { TAMSEL_PARTSENGINE_FUNCTIONS(TAMSEL_HLL_ENUM) kFunctionCount };
// Expands the same list a second time, so that kFunctions[n] describes the function numbered n;
// keeping one list for both stops the numbers and the declarations drifting apart. The parameter
// strings matter at run time as well: the dispatcher counts their top-level commas to learn how
// many arguments a call must bring. Adding ", int state" to the DeleteParts string, for instance,
// would raise its minimum from 1 to 2 and make calls with a single argument fail. Being inline
// constexpr, the array is one shared object however many sources include this header.
inline constexpr vormelvm::SHllFunctionDecl kFunctions[] = {TAMSEL_PARTSENGINE_FUNCTIONS(TAMSEL_HLL_ROW)};
// Describes the whole library as a single object, which the dispatcher passes to HllNoFunction
// when a number has no row. It is built from kFunctions, so it has to be declared after that
// array.
inline constexpr vormelvm::SHllLibraryTable kLibrary{"PartsEngine", "partsengine", kFunctions, ""};
// Stops the build when a row is added or removed without this number being changed too, which
// makes a change in the library's size a deliberate step. It checks only the total: swapping two
// rows, or removing one and adding another, still passes although function numbers have changed.
static_assert(kFunctionCount == 808);

}  // namespace partsengine
