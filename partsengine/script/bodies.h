// The PartsEngine library's function bodies, in groups that the dispatcher joins into one jump
// table. Each group lives in a file of its own; together they fill every row (a test checks).
#pragma once

#include <span>
#include <vector>

#include "partsengine/script/partsenginetable.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

// Reads its arguments by position (the dispatcher has checked that the call brings at least the
// row's count) and fills the result, which arrives void.
using FunctionBody = void (*)(vormelvm::CHLLValue& result, std::vector<vormelvm::CHLLArg>& args);

struct SBodyRow {
    EFunction number;
    FunctionBody body;
};

// Functions 0-67 but 24-54: parts numbers, layers, the frame update, input and event messages
// (framefunctions.cpp).
std::span<const SBodyRow> FrameBodies();
// Functions 68-143 and 637: a part's focus, kind, placement, geometry and look, and the parts
// view's CG (propertyfunctions.cpp).
std::span<const SBodyRow> PropertyBodies();
// Functions 782-784: the parts view's 3-D layer (layer3dfunctions.cpp).
std::span<const SBodyRow> Layer3DBodies();
std::span<const SBodyRow> PartsViewBodies();
// Functions 144-210: margins, links, the parts tree, input switches, sounds, parts motions
// (treefunctions.cpp).
std::span<const SBodyRow> TreeBodies();
// Functions 211-231: buttons (widgetfunctions.cpp).
std::span<const SBodyRow> WidgetBodies();
// Functions 24-54: activities (activityfunctions.cpp).
std::span<const SBodyRow> ActivityBodies();
// Functions 497-534: message windows (messagewindowfunctions.cpp), with the script callbacks the
// windows ask, installed with the jump table.
std::span<const SBodyRow> MessageWindowBodies();
void InstallMessageWindowScript();
// Functions 267-344: vertical and horizontal scroll bars (scrollbarfunctions.cpp).
std::span<const SBodyRow> ScrollbarBodies();
// Functions 377-401: list boxes (listboxfunctions.cpp).
std::span<const SBodyRow> ListBoxBodies();
// Functions 402-436: combo boxes (comboboxfunctions.cpp).
std::span<const SBodyRow> ComboBoxBodies();
// Functions 795-807: hit test, second scene, ID pool, parts save images (partsimagefunctions.cpp).
std::span<const SBodyRow> PartsImageBodies();
// Functions 232-266 and 491-496: check boxes and radio boxes (checkboxfunctions.cpp).
std::span<const SBodyRow> CheckBoxBodies();
// Functions 345-376, 437-476 and 535-572: text boxes, multi-line text boxes, spin boxes (textentryfunctions.cpp).
std::span<const SBodyRow> TextEntryBodies();
// Functions 774-781 and 785-794: construction and movie sprites, loading, state sounds
// (constructionmoviefunctions.cpp).
std::span<const SBodyRow> ConstructionMovieBodies();
// Functions 477-490, 573-586 and 633-636: layout boxes, panels and user components
// (containerfunctions.cpp).
std::span<const SBodyRow> ContainerBodies();
// Functions 587-632: forms and form groups (formfunctions.cpp).
std::span<const SBodyRow> FormBodies();
// Functions 734-773: the parts view's flat sprite (flatfunctions.cpp).
std::span<const SBodyRow> FlatBodies();

}  // namespace partsengine::script
