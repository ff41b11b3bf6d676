// The common properties of a part whatever its kind (focus, kind, placement, geometry, look), and
// the CG of a parts view. Each function takes the part number first and gets or makes the part; a
// number below 1 gives no part: setters do nothing, getters answer their row's default.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guicomponent.h"
#include "partsengine/gui/guicontroller.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/guimodel.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using Part = std::shared_ptr<CGUIComponent>;

// The part named by argument 0, made when missing; empty below 1.
Part GetPart(const Args& args) { return GetOrCreatePart(args[0].ToInt()); }

// Brings a value into the range of a colour byte: 300 becomes 255 and -5 becomes 0.
int32_t Clamp255(int32_t value) { return std::clamp(value, 0, 255); }

// ---- Rows of one shape over a model field

template <bool CGUIModel::*Field>
void SetBool(CHLLValue& result, Args& args) {
    // The field is picked at compile time through the member pointer and written straight into the
    // model. A property whose change needs further work in the part must not use this template;
    // focusability and the clip area go through part methods for that reason.
    if (const Part part = GetPart(args)) part->GetModel().*Field = args[1].ToBool();
    result.InitVoid();
}

// Even this read makes the part when its number is 1 or more and it does not exist yet, so the
// answer is then the new model's initial value. False without a look at the model is the answer
// only when there is no part.
template <bool CGUIModel::*Field>
void GetBool(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitBool(part && part->GetModel().*Field);
}

// Stored exactly as the script gave it; no range is applied to scales or angles here.
template <float CGUIModel::*Field>
void SetFloat(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args)) part->GetModel().*Field = args[1].ToFloat();
    result.InitVoid();
}

// 0 answers for a missing part, for the scales as well.
template <float CGUIModel::*Field>
void GetFloat(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitFloat(part ? part->GetModel().*Field : 0.0f);
}

// The member pointer names a whole array of three channels, and Channel picks one: 0 is red, 1
// green and 2 blue in the rows below. Both are constants of the row, so no index comes from the
// script.
template <int32_t (CGUIModel::*Colour)[3], int Channel>
void GetChannel(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? (part->GetModel().*Colour)[Channel] : 0);
}

// Index follows the order x, y, width, height. For a rectangle at 10, 20 with the size 300 by 40,
// index 2 gives 300 and index 3 gives 40.
template <common::CRect CGUIModel::*Field, int Index>
void GetRectValue(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    int32_t value = 0;
    if (part) {
        // A reference is enough, as the four numbers are copied before anything else can change
        // the model.
        const common::CRect& r = part->GetModel().*Field;
        const int32_t values[4] = {r.position.x, r.position.y, r.size.width, r.size.height};
        value = values[Index];
    }
    result.InitInt(value);
}

// ---- Focus, save flag, kind

void SetPartsFocusable(CHLLValue& result, Args& args) {
    // Clearing it while the part holds the focus drops the focus.
    if (const Part part = GetPart(args)) part->SetInputEnabled(args[1].ToBool());
    result.InitVoid();
}

// The layer whose root or auxiliary part is the given one; null when none is.
CGUIController* FindLayerOfPart(CGUIControllerStack& stack, const CGUIComponent* layerPart) {
    // Compares addresses, not part numbers. The caller must not pass null: a layer without an
    // auxiliary part would then seem to own it. SetPartsFocus leaves before the call in that case.
    const auto owns = [layerPart](const CGUIController* c) {
        return c && (c->GetRootPart().get() == layerPart || c->GetAuxiliaryPart().get() == layerPart);
    };
    // The base controller is asked for separately from the indexed layers and wins if it matches.
    if (owns(stack.GetBaseController())) return stack.GetBaseController();
    for (size_t i = 0; i < stack.GetLayerCount(); ++i)
        if (owns(stack.GetLayerAt(i))) return stack.GetLayerAt(i);
    return nullptr;
}

// Goes from the part up to its layer's root, from there to the controller that owns this root, and
// then moves the focus within that layer. A part that hangs under no known layer changes nothing.
void SetPartsFocus(CHLLValue& result, Args& args) {
    // Set first because of the early returns below; each of them must leave a valid void result.
    result.InitVoid();
    const Part part = GetPart(args);
    if (!part) return;
    CGUIComponent* layerPart = part->GetLayerRootComponent();
    if (!layerPart) return;
    CGUIController* layer = FindLayerOfPart(MainStack(), layerPart);
    if (!layer) return;
    // The clearing has to come before SetFocus, or it would take away the focus just given. Only
    // the part's own layer is cleared by this call.
    layer->ClearLayerFocus();
    if (const auto view = part->GetView(); view.IsValid()) view->SetFocus(true);
}

// A missing part becomes an empty view pointer, so one validity test covers both a missing part
// and a missing view.
void IsPartsFocus(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    const auto view = part ? part->GetView() : common::CInterfacePtr<CGUIView>();
    result.InitBool(view.IsValid() && view->HasFocus());
}

void SetPartsKind(CHLLValue& result, Args& args) {
    // A negative kind keeps the view (SetViewType ignores it): a part never goes without one.
    if (const Part part = GetPart(args)) part->SetViewType(args[1].ToInt(), args[2].ToInt());
    result.InitVoid();
}

// Answers -1 and not 0 for a missing part, because 0 is a kind of its own, as IsInputParts shows.
// Argument 1 is the state whose kind is asked for.
void GetPartsKind(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetSpriteType(args[1].ToInt()) : -1);
}

// Looks at state 1 only, whatever state the part is in now. The kinds 0 to 7 and 11 to 13 count as
// input parts, and so does rectangle detection. The lower bound keeps the -1 of a missing part out
// of the first range.
void IsInputParts(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    const int32_t kind = part ? part->GetSpriteType(1) : -1;
    result.InitBool((kind >= 0 && kind <= 7) || (kind >= 11 && kind <= 13) || kind == kKindRectangleDetection);
}

// ---- Placement

void SetPartsPosOffset(CHLLValue& result, Args& args) {
    // The offset is handed to the part and does not replace the x and y that SetPartsPos stores.
    if (const Part part = GetPart(args)) part->SetScriptOffset(args[1].ToFloat(), args[2].ToFloat());
    result.InitVoid();
}

void SetPartsPos(CHLLValue& result, Args& args) {
    // Stored as given, even while the part reads its coordinates as rates.
    if (const Part part = GetPart(args)) {
        // These are the same fields that the GetPartsX and GetPartsY rows read back, so a script
        // gets its own numbers again and not a screen position.
        part->GetModel().x = args[1].ToFloat();
        part->GetModel().y = args[2].ToFloat();
    }
    result.InitVoid();
}

// The depth is an integer in the model, so the float templates do not fit and it has bodies of its
// own.
void SetPartsZ(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args)) part->GetModel().z = args[1].ToInt();
    result.InitVoid();
}

// The part's own depth as set, which GetPartsAbsoluteZ does not promise to equal.
void GetPartsZ(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().z : 0);
}

// The outputs are zeroed before the part is looked up, so a number below 1 gives 0, 0. The other
// functions here that write through arguments leave them alone in that case.
void GetPartsScreenPos(CHLLValue& result, Args& args) {
    result.InitVoid();
    WriteFloat(args[1], 0.0f);
    WriteFloat(args[2], 0.0f);
    const Part part = GetPart(args);
    if (!part) return;
    float x = 0.0f, y = 0.0f;
    part->GetScreenPosition(&x, &y);
    WriteFloat(args[1], x);
    WriteFloat(args[2], y);
}

// Asks the part for the screen coordinate, while the GetPartsX row reads the stored model field.
void GetPartsScreenX(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitFloat(part ? part->GetScreenX() : 0.0f);
}

void GetPartsScreenY(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitFloat(part ? part->GetScreenY() : 0.0f);
}

// The value is worked out by the part, so it is asked for through a method and not read from the
// model's z.
void GetPartsAbsoluteZ(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetAbsoluteZ() : 0);
}

// Covers the part's tree and not just the part, so it can differ from both depths above.
void GetPartsMaxZ(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetMaxZInTree() : 0);
}

// Eight floats go to arguments 1 to 8 as x and y in turn, corner after corner, and the state is
// read from 9. Without a part the script's variables stay as they were.
void GetPartsScreenQuad(CHLLValue& result, Args& args) {
    result.InitVoid();
    const Part part = GetPart(args);
    if (!part) return;
    float quad[8] = {};
    part->GetScreenQuad(quad, args[9].ToInt());
    for (size_t i = 0; i < 8; ++i) WriteFloat(args[i + 1], quad[i]);
}

// The state follows the two outputs at argument 3. The null tells the part that its third output
// is not wanted.
void GetPartsScreenTopLeft(CHLLValue& result, Args& args) {
    result.InitVoid();
    const Part part = GetPart(args);
    if (!part) return;
    float x = 0.0f, y = 0.0f;
    part->GetScreenTopLeft(&x, &y, nullptr, args[3].ToInt());
    WriteFloat(args[1], x);
    WriteFloat(args[2], y);
}

// Both rows make the same call and only pick another half of it: y for the top, x for the left.
// The state is argument 1 here, since there are no outputs before it.
template <bool Top>
void GetPartsScreenCorner(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    float x = 0.0f, y = 0.0f;
    if (part) part->GetScreenTopLeft(&x, &y, nullptr, args[1].ToInt());
    result.InitFloat(Top ? y : x);
}

// ---- State and origin

void SetPartsState(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    // The view keeps its state while the part's state lock is set.
    if (const auto view = part ? part->GetView() : common::CInterfacePtr<CGUIView>(); view.IsValid())
        view->SetState(args[1].ToInt());
    result.InitVoid();
}

// 0 stands for a missing part or view.
void GetPartsState(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    const auto view = part ? part->GetView() : common::CInterfacePtr<CGUIView>();
    result.InitInt(view.IsValid() ? view->GetState() : 0);
}

// The cast keeps the low eight bits: 256 is stored as 0 and -1 as 255.
void SetPartsOriginMode(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args)) part->GetModel().originMode = static_cast<uint8_t>(args[1].ToInt());
    result.InitVoid();
}

// A missing part answers 1 here, unlike most of the getters around it, which answer 0.
void GetPartsOriginMode(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().originMode : 1);
}

// Width and height go to arguments 1 and 2, with the state at 3. They are left untouched when
// there is no part or no view.
void GetPartsSize(CHLLValue& result, Args& args) {
    result.InitVoid();
    const Part part = GetPart(args);
    const auto view = part ? part->GetView() : common::CInterfacePtr<CGUIView>();
    if (!view.IsValid()) return;
    int32_t width = 0, height = 0;
    view->GetSize(&width, &height, args[3].ToInt());
    WriteInt(args[1], width);
    WriteInt(args[2], height);
}

// One body for both extents, with the state at argument 1. The view's validity is tested first in
// the chained conditional, so neither size method is called on an empty pointer.
template <bool Height>
void GetPartsExtent(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    const auto view = part ? part->GetView() : common::CInterfacePtr<CGUIView>();
    const int32_t state = args[1].ToInt();
    result.InitInt(!view.IsValid() ? 0 : Height ? view->GetHeight(state) : view->GetWidth(state));
}

// ---- Look

void SetPartsAlpha(CHLLValue& result, Args& args) {
    // Clamped before it is stored, so whatever the script gives, this row leaves a value from 0 to
    // 255 in the model: 400 is stored as 255.
    if (const Part part = GetPart(args)) part->GetModel().alpha = Clamp255(args[1].ToInt());
    result.InitVoid();
}

void GetPartsAlpha(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().alpha : 0);
}

// The channels go through the model's own method, not through a field template, and are not
// clamped at this level.
void SetPartsAddColor(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args))
        part->GetModel().SetAddColor(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
    result.InitVoid();
}

void SetPartsMultiplyColor(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args))
        part->GetModel().SetMulColor(args[1].ToInt(), args[2].ToInt(), args[3].ToInt());
    result.InitVoid();
}

// Narrowed to eight bits like the origin mode.
void SetPartsDrawFilter(CHLLValue& result, Args& args) {
    if (const Part part = GetPart(args)) part->GetModel().drawFilter = static_cast<uint8_t>(args[1].ToInt());
    result.InitVoid();
}

void GetPartsDrawFilter(CHLLValue& result, Args& args) {
    const Part part = GetPart(args);
    result.InitInt(part ? part->GetModel().drawFilter : 0);
}

// Passes through the part because more than the rectangle is involved: the clip flag may change
// too. The four reading rows take their numbers from clipRect.
void SetPartsClipArea(CHLLValue& result, Args& args) {
    // The same rectangle again changes nothing, not even the clip flag.
    if (const Part part = GetPart(args))
        part->SetClipArea(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt());
    result.InitVoid();
}

// ---- The CG of a parts view

void PartsView_SetCG(CHLLValue& result, Args& args) {
    // The state is argument 3, after the CG name and one integer. It is read before the part is
    // looked up so that the test below can come first.
    const int32_t state = args[3].ToInt();
    // A slot the part does not have is refused before anything is made or replaced.
    if (state < 0 || state >= kStateCount) {
        result.InitBool(false);
        return;
    }
    // Reached only with a slot in range. The low-level part is never asked about a bad one, so no
    // refusal line is traced here, unlike in the other functions of a parts view.
    CGUIPartsView* view = MainStack().GetPartsView(args[0].ToInt());
    result.InitBool(view && view->SetCG(args[1].ToString(), args[2].ToInt(), state));
}

using M = CGUIModel;

// Plain fields are served by the templates, with the setter and the getter naming the same member.
// A property has its own function where it needs a part or view method, a clamp, a cast or a type
// the templates lack. When a setter moves from a template to a function, check that the getter
// still reads what it stores.
constexpr SBodyRow kRows[] = {
    {kSetPartsFocusable, &SetPartsFocusable},
    {kIsPartsFocusable, &GetBool<&M::inputEnabled>},
    {kSetPartsFocus, &SetPartsFocus},
    {kIsPartsFocus, &IsPartsFocus},
    {kSetPartsSaveFlag, &SetBool<&M::saveWalk>},
    {kIsPartsSaveFlag, &GetBool<&M::saveWalk>},
    {kSetPartsKind, &SetPartsKind},
    {kGetPartsKind, &GetPartsKind},
    {kIsInputParts, &IsInputParts},
    {kSetPartsPosOffset, &SetPartsPosOffset},
    {kSetPartsPos, &SetPartsPos},
    {kSetPartsZ, &SetPartsZ},
    {kGetPartsX, &GetFloat<&M::x>},
    {kGetPartsY, &GetFloat<&M::y>},
    {kGetPartsZ, &GetPartsZ},
    {kGetPartsScreenPos, &GetPartsScreenPos},
    {kGetPartsScreenX, &GetPartsScreenX},
    {kGetPartsScreenY, &GetPartsScreenY},
    {kGetPartsAbsoluteZ, &GetPartsAbsoluteZ},
    {kGetPartsMaxZ, &GetPartsMaxZ},
    {kGetPartsScreenQuad, &GetPartsScreenQuad},
    {kGetPartsScreenTopLeft, &GetPartsScreenTopLeft},
    {kGetPartsScreenLeft, &GetPartsScreenCorner<false>},
    {kGetPartsScreenTop, &GetPartsScreenCorner<true>},
    {kSetPartsState, &SetPartsState},
    {kGetPartsState, &GetPartsState},
    {kSetPartsStateLock, &SetBool<&M::stateFreeze>},
    {kIsPartsStateLock, &GetBool<&M::stateFreeze>},
    {kSetPartsOriginMode, &SetPartsOriginMode},
    {kGetPartsOriginMode, &GetPartsOriginMode},
    {kGetPartsSize, &GetPartsSize},
    {kGetPartsWidth, &GetPartsExtent<false>},
    {kGetPartsHeight, &GetPartsExtent<true>},
    {kSetPartsShow, &SetBool<&M::show>},
    {kIsPartsShow, &GetBool<&M::show>},
    {kSetPartsEditorShow, &SetBool<&M::shownInEditor>},
    {kIsPartsEditorShow, &GetBool<&M::shownInEditor>},
    {kSetPartsMessageWindowShowLink, &SetBool<&M::messageWindowShowLink>},
    {kIsPartsMessageWindowShowLink, &GetBool<&M::messageWindowShowLink>},
    {kSetPartsMessageWindowEffectLink, &SetBool<&M::messageWindowEffectLink>},
    {kIsPartsMessageWindowEffectLink, &GetBool<&M::messageWindowEffectLink>},
    {kSetPartsAlpha, &SetPartsAlpha},
    {kGetPartsAlpha, &GetPartsAlpha},
    {kSetPartsAddColor, &SetPartsAddColor},
    {kGetPartsAddColorR, &GetChannel<&M::addColor, 0>},
    {kGetPartsAddColorG, &GetChannel<&M::addColor, 1>},
    {kGetPartsAddColorB, &GetChannel<&M::addColor, 2>},
    {kSetPartsSubColorMode, &SetBool<&M::subtractMode>},
    {kIsPartsSubColorMode, &GetBool<&M::subtractMode>},
    {kSetPartsMultiplyColor, &SetPartsMultiplyColor},
    {kGetPartsMultiplyColorR, &GetChannel<&M::mulColor, 0>},
    {kGetPartsMultiplyColorG, &GetChannel<&M::mulColor, 1>},
    {kGetPartsMultiplyColorB, &GetChannel<&M::mulColor, 2>},
    {kSetPartsDrawFilter, &SetPartsDrawFilter},
    {kGetPartsDrawFilter, &GetPartsDrawFilter},
    {kSetPartsScaleX, &SetFloat<&M::scaleX>},
    {kSetPartsScaleY, &SetFloat<&M::scaleY>},
    {kGetPartsScaleX, &GetFloat<&M::scaleX>},
    {kGetPartsScaleY, &GetFloat<&M::scaleY>},
    {kSetPartsRotateX, &SetFloat<&M::rotationX>},
    {kSetPartsRotateY, &SetFloat<&M::rotationY>},
    {kSetPartsRotateZ, &SetFloat<&M::rotationZ>},
    {kGetPartsRotateX, &GetFloat<&M::rotationX>},
    {kGetPartsRotateY, &GetFloat<&M::rotationY>},
    {kGetPartsRotateZ, &GetFloat<&M::rotationZ>},
    {kSetPartsClip, &SetBool<&M::clip>},
    {kIsPartsClip, &GetBool<&M::clip>},
    {kSetPartsClipArea, &SetPartsClipArea},
    {kGetPartsClipAreaX, &GetRectValue<&M::clipRect, 0>},
    {kGetPartsClipAreaY, &GetRectValue<&M::clipRect, 1>},
    {kGetPartsClipAreaWidth, &GetRectValue<&M::clipRect, 2>},
    {kGetPartsClipAreaHeight, &GetRectValue<&M::clipRect, 3>},
    {kSetPartsFlipVertical, &SetBool<&M::flipTopBottom>},
    {kSetPartsFlipHorizontal, &SetBool<&M::flipLeftRight>},
    {kIsPartsFlipVertical, &GetBool<&M::flipTopBottom>},
    {kIsPartsFlipHorizontal, &GetBool<&M::flipLeftRight>},
    {kPartsView_SetCG, &PartsView_SetCG},
};

// 68 to 143 makes 76 rows, and 637 is the one more. The count alone is checked, not which numbers
// are present.
static_assert(std::size(kRows) == 77, "functions 68-143 and 637");

}  // namespace

// The table has static lifetime, so the span stays valid after the call.
std::span<const SBodyRow> PropertyBodies() { return kRows; }

}  // namespace partsengine::script
