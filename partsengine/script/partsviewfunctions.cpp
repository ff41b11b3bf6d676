// The sprites of a parts view: CG, loop CG, text, gauges, numeral, rectangle and CG detection.
// Each function takes the part number first and the state slot last, makes the slot's sprite its
// kind (getters too: reading a CG name from a text slot leaves an empty CG sprite) and forwards to
// the parts view. A number below 1 gives no view and a slot outside 0..3 is refused by the
// low-level part with its trace line: either way the row's default answers and nothing changes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/partstypes.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/sprites/gauge.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/sprites/numeral.h"
#include "vm/hllvalue.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;
using V = CGUIPartsView;
using Property = textsurface::CTextSurfaceProperty;

// The parts view of argument 0 when the slot in the last argument exists; a refused slot reaches
// the low-level part, which writes its refusal line.
V* View(const Args& args, size_t stateArg, int32_t kind) {
    // The callers name the index of the state argument because it comes last in every row: 1 after
    // a lone part number, 2 after one value, 5 after the four numbers of an area. That index must
    // match the row's argument list, or another argument would be taken for the slot.
    V* view = MainStack().GetPartsView(args[0].ToInt());
    if (!view) return nullptr;
    const int32_t state = args[stateArg].ToInt();
    // From here on a returned view also means that the slot is in 0..kStateCount-1, so the callers
    // test only the pointer.
    if (state >= 0 && state < kStateCount) return view;
    // The call is made only for its refusal of the bad slot, so its result is dropped. The kind
    // matters on this path alone: for a slot in range it is not used here.
    if (const auto part = view->GetLLParts(); part.IsValid()) part->EnsureSpriteKind(kind, state);
    return nullptr;
}

// Read only after View() has accepted the slot, so the number it gives is in range. Each caller
// keeps that order through a short circuit, a conditional or an if.
int32_t StateOf(const Args& args, size_t stateArg) { return args[stateArg].ToInt(); }

// The out arguments are fixed at 1 to 4, in the order x, y, width, height. It therefore fits only
// rows that have the part at 0 and the area right after it.
void WriteRect(const Args& args, const common::CRect& r) {
    WriteInt(args[1], r.position.x);
    WriteInt(args[2], r.position.y);
    WriteInt(args[3], r.size.width);
    WriteInt(args[4], r.size.height);
}

// ---- Rows of one shape: (part, state) getters, (part, value, state) setters, surface areas

template <int32_t Kind, std::string (V::*Get)(int32_t)>
void GetString(CHLLValue& result, Args& args) {
    // Kind goes to View() only, which needs it for a refused slot. For a good slot the change of
    // sprite kind is left to the view's own method, so Kind and Get must belong to the same sprite
    // kind in a table row.
    V* view = View(args, 1, Kind);
    result.InitString(view ? (view->*Get)(StateOf(args, 1)) : std::string());
}

// The 0 for a refused part or slot cannot be told from a stored 0 by the script.
template <int32_t Kind, int32_t (V::*Get)(int32_t)>
void GetInt(CHLLValue& result, Args& args) {
    V* view = View(args, 1, Kind);
    result.InitInt(view ? (view->*Get)(StateOf(args, 1)) : 0);
}

// The short circuit gives false without calling the getter when there is no view.
template <int32_t Kind, bool (V::*Get)(int32_t)>
void GetBool(CHLLValue& result, Args& args) {
    V* view = View(args, 1, Kind);
    result.InitBool(view && (view->*Get)(StateOf(args, 1)));
}

// For actions without an answer: the result value is left as it came, whether the action ran or
// was refused.
template <int32_t Kind, void (V::*Do)(int32_t)>
void DoVoid(CHLLValue&, Args& args) {
    if (V* view = View(args, 1, Kind)) (view->*Do)(StateOf(args, 1));
}

// The body matches GetBool, but here the call changes the slot and the answer is what the action
// itself reports. False may thus come from the action or from a refused part or slot.
template <int32_t Kind, bool (V::*Do)(int32_t)>
void DoBool(CHLLValue& result, Args& args) {
    V* view = View(args, 1, Kind);
    result.InitBool(view && (view->*Do)(StateOf(args, 1)));
}

// The text is converted only once the view is known, so a refused call never touches argument 1
// beyond its place in the list.
template <int32_t Kind, bool (V::*Set)(const std::string&, int32_t)>
void SetString(CHLLValue& result, Args& args) {
    V* view = View(args, 2, Kind);
    result.InitBool(view && (view->*Set)(args[1].ToString(), StateOf(args, 2)));
}

// The return type is part of the member pointer's type, so setters that answer bool and setters
// that answer nothing need separate templates. A setter whose return type changes has to move to
// the other template in the table.
template <int32_t Kind, bool (V::*Set)(int32_t, int32_t)>
void SetIntBool(CHLLValue& result, Args& args) {
    V* view = View(args, 2, Kind);
    result.InitBool(view && (view->*Set)(args[1].ToInt(), StateOf(args, 2)));
}

// The counterpart of SetIntBool for setters without an answer; a refusal shows only in the
// low-level part's trace line, if the slot was the cause.
template <int32_t Kind, void (V::*Set)(int32_t, int32_t)>
void SetIntVoid(CHLLValue&, Args& args) {
    if (V* view = View(args, 2, Kind)) (view->*Set)(args[1].ToInt(), StateOf(args, 2));
}

// The value is read as a float, so a fraction such as 0.5 reaches the view whole; the integer
// templates would read it through ToInt().
template <int32_t Kind, bool (V::*Set)(float, int32_t)>
void SetFloatBool(CHLLValue& result, Args& args) {
    V* view = View(args, 2, Kind);
    result.InitBool(view && (view->*Set)(args[1].ToFloat(), StateOf(args, 2)));
}

// Argument 1 is read as a truth value, not as a number to be passed on.
template <int32_t Kind, void (V::*Set)(bool, int32_t)>
void SetFlagVoid(CHLLValue&, Args& args) {
    if (V* view = View(args, 2, Kind)) (view->*Set)(args[1].ToBool(), StateOf(args, 2));
}

// Kept apart from SetFlagVoid because this setter's own answer goes back to the script.
template <int32_t Kind, bool (V::*Set)(bool, int32_t)>
void SetFlagBool(CHLLValue& result, Args& args) {
    V* view = View(args, 2, Kind);
    result.InitBool(view && (view->*Set)(args[1].ToBool(), StateOf(args, 2)));
}

// The three channels take arguments 1 to 3, which puts the state at 4. They are handed on as
// given, without a clamp at this level.
template <int32_t Kind, bool (V::*Set)(int32_t, int32_t, int32_t, int32_t)>
void SetColour(CHLLValue& result, Args& args) {
    V* view = View(args, 4, Kind);
    result.InitBool(view && (view->*Set)(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), StateOf(args, 4)));
}

// The four numbers go on in the script's order and the state follows at 5, the same layout that
// GetArea uses for its out arguments. A script can therefore keep one argument order for both.
template <int32_t Kind, bool (V::*Set)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void SetArea(CHLLValue& result, Args& args) {
    V* view = View(args, 5, Kind);
    result.InitBool(view &&
                    (view->*Set)(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt(), StateOf(args, 5)));
}

// When the view is refused nothing is written, so the script's four variables keep their former
// values instead of turning to zero.
template <int32_t Kind, common::CRect (V::*Get)(int32_t)>
void GetArea(CHLLValue&, Args& args) {
    if (V* view = View(args, 5, Kind)) WriteRect(args, (view->*Get)(StateOf(args, 5)));
}

// ---- CG and loop CG

void SetLoopCG(CHLLValue& result, Args& args) {
    // A name followed by three integers fits none of the templates above, hence a body of its own
    // with the state at 5.
    V* view = View(args, 5, kKindLoopCG);
    result.InitBool(view && view->SetLoopCG(args[1].ToString(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt(),
                                            StateOf(args, 5)));
}

// ---- Rectangle detection

void SetRectangleDetection(CHLLValue& result, Args& args) {
    // Two integers before the state put the slot at argument 3.
    V* view = View(args, 3, kKindRectangleDetection);
    result.InitBool(view && view->SetRectangleDetection(args[1].ToInt(), args[2].ToInt(), StateOf(args, 3)));
}

// Arguments 1 to 8 become corners[0] to corners[7], and the state sits at 9.
// GetRectangleDetectionQuad uses the same places, so both must be changed together.
void SetRectangleDetectionQuad(CHLLValue&, Args& args) {
    V* view = View(args, 9, kKindRectangleDetection);
    if (!view) return;
    float corners[8];
    // The script gives whole numbers while the view keeps floats. The conversion is exact up to
    // 16777216; beyond that a value may be rounded, as 16777217 becomes 16777216.
    for (size_t i = 0; i < 8; ++i) corners[i] = static_cast<float>(args[i + 1].ToInt());
    view->SetRectangleDetectionCorners(corners, StateOf(args, 9));
}

// Corners written truncated toward zero; one beyond int's range saturates instead of overflowing.
int32_t TruncateCorner(float value) {
    // Only NaN differs from itself. It has to be caught first, because both range tests below are
    // false for it and the cast of a NaN to an integer is undefined.
    if (!(value == value)) return 0;
    // The bound is 2 to the 31st, which a float holds exactly, while INT32_MAX has no exact float.
    // The largest float below the bound is 2147483520, which still fits.
    if (value >= 2147483648.0f) return INT32_MAX;
    // The test is strict because -2147483648 itself is a valid int32_t and may go through the
    // cast.
    if (value < -2147483648.0f) return INT32_MIN;
    // The fraction is dropped toward zero on both sides: 99.9 gives 99 and -1.9 gives -1.
    return static_cast<int32_t>(value);
}

// The eight out arguments are written only when the part and the slot are accepted; otherwise they
// keep their values.
void GetRectangleDetectionQuad(CHLLValue&, Args& args) {
    V* view = View(args, 9, kKindRectangleDetection);
    if (!view) return;
    // Starting from zeros means that any corner the view leaves unfilled is written as 0 and not
    // as stray memory.
    float corners[8] = {};
    view->GetRectangleDetectionCorners(corners, StateOf(args, 9));
    for (size_t i = 0; i < 8; ++i) WriteInt(args[i + 1], TruncateCorner(corners[i]));
}

// ---- Text

template <void (V::*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
void TextHighlight(CHLLValue&, Args& args) {
    // One body serves both the setting and the adding row, since the two view methods share a
    // signature: five integers in the script's order, then the state at 6. The template parameter
    // alone decides which one runs.
    if (V* view = View(args, 6, kKindText))
        (view->*Set)(args[1].ToInt(), args[2].ToInt(), args[3].ToInt(), args[4].ToInt(), args[5].ToInt(),
                     StateOf(args, 6));
}

// A text property takes ten arguments starting at 1, so it fills 1 to 10 and the state lands at
// 11. The other three property functions for text and both for the numeral font share this layout.
void SetTextProperty(CHLLValue& result, Args& args) {
    V* view = View(args, 11, kKindText);
    result.InitBool(view && view->SetTextProperty(TextPropertyFrom(args, 1), StateOf(args, 11)));
}

// The view's property is spread over arguments 1 to 10 by WriteTextProperty. There is no check of
// the references beforehand here, unlike in GetTextRubyProperty.
void GetTextProperty(CHLLValue&, Args& args) {
    if (V* view = View(args, 11, kKindText)) WriteTextProperty(args, 1, view->GetTextProperty(StateOf(args, 11)));
}

// Same layout as SetTextProperty, but this row has no answer for the script.
void SetTextRubyProperty(CHLLValue&, Args& args) {
    if (V* view = View(args, 11, kKindText)) view->SetTextRubyProperty(TextPropertyFrom(args, 1), StateOf(args, 11));
}

// All ten must be references, or nothing is written.
void GetTextRubyProperty(CHLLValue&, Args& args) {
    // The check runs before View(), so a call that fails it leaves the part and the slot's sprite
    // as they were; the other getters may turn the slot into their kind.
    for (size_t i = 1; i <= 10; ++i)
        if (!args[i].IsReference()) return;
    if (V* view = View(args, 11, kKindText)) WriteTextProperty(args, 1, view->GetTextRubyProperty(StateOf(args, 11)));
}

// ---- Gauges

template <bool Vertical>
constexpr int32_t GaugeKind() {
    // Maps the template flag to the sprite kind that View() and EnsureSpriteKindAndGet() want. The
    // view's gauge methods take the flag itself, so the bodies below pass both forms and must
    // derive them from the same Vertical.
    return Vertical ? kKindVGauge : kKindHGauge;
}

// The flag is needed twice: as a kind for the refusal and as a bool that tells the view which
// gauge is meant.
template <bool Vertical>
void SetGaugeCG(CHLLValue& result, Args& args) {
    V* view = View(args, 2, GaugeKind<Vertical>());
    result.InitBool(view && view->SetGaugeCG(Vertical, args[1].ToString(), StateOf(args, 2)));
}

// An empty string answers a refused part or slot.
template <bool Vertical>
void GetGaugeCGName(CHLLValue& result, Args& args) {
    V* view = View(args, 1, GaugeKind<Vertical>());
    result.InitString(view ? view->GetGaugeCGName(Vertical, StateOf(args, 1)) : std::string());
}

// The two floats go to the view in the script's order, and no quotient is formed here.
template <bool Vertical>
void SetGaugeRate(CHLLValue& result, Args& args) {
    V* view = View(args, 3, GaugeKind<Vertical>());
    result.InitBool(view && view->SetGaugeRate(Vertical, args[1].ToFloat(), args[2].ToFloat(), StateOf(args, 3)));
}

// The rate is read from the slot's sprite made a gauge of the kind; the view has no getter for it.
template <bool Vertical, bool Denominator>
void GetGaugeRate(CHLLValue& result, Args& args) {
    // Stays 0 when the view, its low-level part or the sprite is missing, so every path ends in
    // one InitFloat.
    float value = 0.0f;
    if (V* view = View(args, 1, GaugeKind<Vertical>())) {
        const auto part = view->GetLLParts();
        // Asking for the sprite converts the slot if needed, so reading a rate is not free of
        // effects. The empty pointer in the other branch gives both branches the same type.
        const auto sprite = part.IsValid() ? part->EnsureSpriteKindAndGet(GaugeKind<Vertical>(), StateOf(args, 1))
                                           : common::CInterfacePtr<CSprite>();
        // The cast is unchecked and holds only because the slot was just made a gauge of this
        // kind; both gauge kinds share the one class. A null sprite stays null through the cast
        // and fails the test.
        if (const auto* gauge = static_cast<const CGaugeSprite*>(sprite.Get()))
            value = Denominator ? gauge->GetDenominator() : gauge->GetNumerator();
    }
    result.InitFloat(value);
}

// Has no answer; only the flag and the slot are forwarded.
template <bool Vertical>
void SetGaugeReverse(CHLLValue&, Args& args) {
    if (V* view = View(args, 2, GaugeKind<Vertical>()))
        view->SetGaugeReverse(Vertical, args[1].ToBool(), StateOf(args, 2));
}

// A refused part or slot reads as not reversed.
template <bool Vertical>
void IsGaugeReverse(CHLLValue& result, Args& args) {
    V* view = View(args, 1, GaugeKind<Vertical>());
    result.InitBool(view && view->GetGaugeReverse(Vertical, StateOf(args, 1)));
}

// SetArea cannot be used here, because the gauge method takes the direction flag in front of the
// four numbers.
template <bool Vertical>
void SetGaugeArea(CHLLValue& result, Args& args) {
    V* view = View(args, 5, GaugeKind<Vertical>());
    result.InitBool(view && view->SetGaugeArea(Vertical, args[1].ToInt(), args[2].ToInt(), args[3].ToInt(),
                                               args[4].ToInt(), StateOf(args, 5)));
}

// Follows GetArea: x, y, width and height go to arguments 1 to 4, or nothing is written on
// refusal.
template <bool Vertical>
void GetGaugeArea(CHLLValue&, Args& args) {
    if (V* view = View(args, 5, GaugeKind<Vertical>())) WriteRect(args, view->GetGaugeArea(Vertical, StateOf(args, 5)));
}

// ---- Numeral

void SetNumeralCGWithWidths(CHLLValue& result, Args& args) {
    // Argument 1 is the CG name, 2 to 13 are the twelve widths and 14 is the state.
    V* view = View(args, 14, kKindNumeral);
    // The widths go straight to the numeral sprite, so the pointer is fetched here and tested
    // apart from the view.
    CNumeralSprite* sprite = view ? view->GetNumeralSprite(StateOf(args, 14)) : nullptr;
    if (sprite) {
        // The vector's size drives the loop: widths[0] comes from argument 2 and widths[11] from
        // argument 13, the last one before the state.
        std::vector<int32_t> widths(12);
        for (size_t i = 0; i < widths.size(); ++i) widths[i] = args[i + 2].ToInt();
        sprite->SetCGWithWidths(args[1].ToString(), widths);
    }
    // The answer says that the part and the slot were accepted; it carries no word from the sprite
    // about the CG.
    result.InitBool(view != nullptr);
}

// A list never set reads as twelve zeros.
void GetNumeralWidthList(CHLLValue&, Args& args) {
    // Without a name argument the widths start at 1 here, so the state is at 13 and not at 14 as
    // in the setter.
    V* view = View(args, 13, kKindNumeral);
    if (!view) return;
    std::vector<int32_t> widths = view->GetNumeralWidthList(StateOf(args, 13));
    // Brings the list to exactly twelve entries, padding a short one with zeros and cutting a long
    // one, so the indexing below stays in bounds.
    widths.resize(12, 0);
    for (size_t i = 0; i < 12; ++i) WriteInt(args[i + 1], widths[i]);
}

// The ten property values and the state use the text property's layout, with the numeral kind for
// a refused slot.
void SetNumeralFont(CHLLValue&, Args& args) {
    if (V* view = View(args, 11, kKindNumeral))
        view->SetNumeralFontProperty(TextPropertyFrom(args, 1), StateOf(args, 11));
}

// Writes the same ten places that SetNumeralFont reads, so a script can read a font, change one
// value and set it again.
void GetNumeralFont(CHLLValue&, Args& args) {
    if (V* view = View(args, 11, kKindNumeral))
        WriteTextProperty(args, 1, view->GetNumeralFontProperty(StateOf(args, 11)));
}

// Short names for the table below. They must be constants, since they serve as template arguments.
constexpr int32_t kCG = kKindCG;
constexpr int32_t kLoop = kKindLoopCG;
constexpr int32_t kText = kKindText;
constexpr int32_t kNum = kKindNumeral;
constexpr int32_t kRect = kKindRectangleDetection;
constexpr int32_t kCGDet = kKindCGDetection;

// Pairs each function number with its body. The template chosen fixes how many arguments are read
// and where the state lies, and the compiler checks only the signature of the view's method. A row
// with the wrong shape would still compile if that signature fits, so compare it with the
// function's argument list.
constexpr SBodyRow kRows[] = {
    // CG (637 is with the properties)
    {kPartsView_SetCGAsync, &SetString<kCG, &V::SetCGAsync>},
    {kPartsView_GetCGName, &GetString<kCG, &V::GetCGName>},
    {kPartsView_GetCGDeform, &GetInt<kCG, &V::GetCGDeform>},
    {kPartsView_SetCGSurfaceArea, &SetArea<kCG, &V::SetCGArea>},
    {kPartsView_GetCGSurfaceArea, &GetArea<kCG, &V::GetCGArea>},
    // Loop CG
    {kPartsView_SetLoopCG, &SetLoopCG},
    {kPartsView_SetLoopCGSurfaceArea, &SetArea<kLoop, &V::SetLoopCGArea>},
    {kPartsView_GetLoopCGSurfaceArea, &GetArea<kLoop, &V::GetLoopCGArea>},
    {kPartsView_GetLoopCGName, &GetString<kLoop, &V::GetLoopCGName>},
    {kPartsView_GetLoopCGStartNumber, &GetInt<kLoop, &V::GetLoopCGStartNumber>},
    {kPartsView_GetLoopCGCount, &GetInt<kLoop, &V::GetLoopCGCount>},
    {kPartsView_GetLoopCGFrameTime, &GetInt<kLoop, &V::GetLoopCGFrameTime>},
    // Text
    {kPartsView_SetText, &SetString<kText, &V::SetText>},
    {kPartsView_GetText, &GetString<kText, &V::GetText>},
    {kPartsView_AddText, &SetString<kText, &V::AddText>},
    {kPartsView_DeleteFirstTextLine, &DoBool<kText, &V::DeleteTextFirstLine>},
    {kPartsView_SetTextSurfaceArea, &SetArea<kText, &V::SetTextSurfaceArea>},
    {kPartsView_GetTextSurfaceArea, &GetArea<kText, &V::GetTextSurfaceArea>},
    {kPartsView_SetTextHighlight, &TextHighlight<&V::SetTextHighlight>},
    {kPartsView_AddTextHighlight, &TextHighlight<&V::AddTextHighlight>},
    {kPartsView_ClearTextHighlights, &DoVoid<kText, &V::ClearTextHighlights>},
    {kPartsView_SetTextShowLineBreaks, &SetFlagVoid<kText, &V::SetTextShowLineBreaks>},
    {kPartsView_GetTextShowLineBreaks, &GetBool<kText, &V::GetTextShowLineBreaks>},
    {kPartsView_SetTextCharTime, &SetIntVoid<kText, &V::SetTextCharTime>},
    {kPartsView_GetTextCharTime, &GetInt<kText, &V::GetTextCharTime>},
    {kPartsView_SetTextPosition, &SetIntVoid<kText, &V::SetTextPosition>},
    {kPartsView_GetTextPosition, &GetInt<kText, &V::GetTextPosition>},
    {kPartsView_SetTextTagEnabled, &SetFlagVoid<kText, &V::SetTextTagEnabled>},
    {kPartsView_GetTextTagEnabled, &GetBool<kText, &V::GetTextTagEnabled>},
    {kPartsView_ShowAllText, &DoVoid<kText, &V::ShowAllText>},
    {kPartsView_IsTextShownCompletely, &GetBool<kText, &V::IsTextShownCompletely>},
    {kPartsView_SetTextProperty, &SetTextProperty},
    {kPartsView_GetTextProperty, &GetTextProperty},
    {kPartsView_SetTextFontType, &SetIntBool<kText, &V::SetTextFontType>},
    {kPartsView_SetTextFontSize, &SetIntBool<kText, &V::SetTextFontSize>},
    {kPartsView_SetTextFontColour, &SetColour<kText, &V::SetTextFontColour>},
    {kPartsView_SetTextBoldWeight, &SetFloatBool<kText, &V::SetTextBoldWeight>},
    {kPartsView_SetTextEdgeColour, &SetColour<kText, &V::SetTextEdgeColour>},
    {kPartsView_SetTextEdgeWeight, &SetFloatBool<kText, &V::SetTextEdgeWeight>},
    {kPartsView_SetTextCharSpace, &SetIntBool<kText, &V::SetTextCharSpace>},
    {kPartsView_SetTextLineSpace, &SetIntBool<kText, &V::SetTextLineSpace>},
    {kPartsView_GetTextCharSpace, &GetInt<kText, &V::GetTextCharSpace>},
    {kPartsView_GetTextLineSpace, &GetInt<kText, &V::GetTextLineSpace>},
    {kPartsView_SetTextRubyProperty, &SetTextRubyProperty},
    {kPartsView_GetTextRubyProperty, &GetTextRubyProperty},
    {kPartsView_SetTextRubyCharSpace, &SetIntVoid<kText, &V::SetTextRubyCharSpace>},
    {kPartsView_GetTextRubyCharSpace, &GetInt<kText, &V::GetTextRubyCharSpace>},
    // Horizontal gauge
    {kPartsView_SetHGaugeCG, &SetGaugeCG<false>},
    {kPartsView_GetHGaugeCGName, &GetGaugeCGName<false>},
    {kPartsView_SetHGaugeRate, &SetGaugeRate<false>},
    {kPartsView_GetHGaugeNumerator, &GetGaugeRate<false, false>},
    {kPartsView_GetHGaugeDenominator, &GetGaugeRate<false, true>},
    {kPartsView_SetHGaugeReverse, &SetGaugeReverse<false>},
    {kPartsView_IsHGaugeReverse, &IsGaugeReverse<false>},
    {kPartsView_SetHGaugeSurfaceArea, &SetGaugeArea<false>},
    {kPartsView_GetHGaugeSurfaceArea, &GetGaugeArea<false>},
    // Vertical gauge
    {kPartsView_SetVGaugeCG, &SetGaugeCG<true>},
    {kPartsView_GetVGaugeCGName, &GetGaugeCGName<true>},
    {kPartsView_SetVGaugeRate, &SetGaugeRate<true>},
    {kPartsView_GetVGaugeNumerator, &GetGaugeRate<true, false>},
    {kPartsView_GetVGaugeDenominator, &GetGaugeRate<true, true>},
    {kPartsView_SetVGaugeReverse, &SetGaugeReverse<true>},
    {kPartsView_IsVGaugeReverse, &IsGaugeReverse<true>},
    {kPartsView_SetVGaugeSurfaceArea, &SetGaugeArea<true>},
    {kPartsView_GetVGaugeSurfaceArea, &GetGaugeArea<true>},
    // Numeral
    {kPartsView_SetNumeralCG, &SetString<kNum, &V::SetNumeralCG>},
    {kPartsView_GetNumeralCGName, &GetString<kNum, &V::GetNumeralCGName>},
    {kPartsView_SetNumeralCGWithWidths, &SetNumeralCGWithWidths},
    {kPartsView_GetNumeralWidthList, &GetNumeralWidthList},
    {kPartsView_SetNumeralFont, &SetNumeralFont},
    {kPartsView_GetNumeralFont, &GetNumeralFont},
    {kPartsView_SetNumeralFullWidth, &SetFlagVoid<kNum, &V::SetNumeralFullWidth>},
    {kPartsView_IsNumeralFullWidth, &GetBool<kNum, &V::GetNumeralFullWidth>},
    {kPartsView_SetNumeralValue, &SetIntBool<kNum, &V::SetNumeralValue>},
    {kPartsView_GetNumeralValue, &GetInt<kNum, &V::GetNumeralValue>},
    {kPartsView_SetNumeralCommaDisplay, &SetFlagBool<kNum, &V::SetNumeralComma>},
    {kPartsView_IsNumeralCommaDisplay, &GetBool<kNum, &V::GetNumeralComma>},
    {kPartsView_SetNumeralCharSpace, &SetIntBool<kNum, &V::SetNumeralSpacing>},
    {kPartsView_GetNumeralCharSpace, &GetInt<kNum, &V::GetNumeralSpacing>},
    {kPartsView_SetNumeralDigitCount, &SetIntBool<kNum, &V::SetNumeralDigitCount>},
    {kPartsView_GetNumeralDigitCount, &GetInt<kNum, &V::GetNumeralDigitCount>},
    {kPartsView_SetNumeralSurfaceArea, &SetArea<kNum, &V::SetNumeralArea>},
    {kPartsView_GetNumeralSurfaceArea, &GetArea<kNum, &V::GetNumeralArea>},
    {kPartsView_SetNumeralDisplayType, &SetIntVoid<kNum, &V::SetNumeralDisplayType>},
    {kPartsView_GetNumeralDisplayType, &GetInt<kNum, &V::GetNumeralDisplayType>},
    {kPartsView_SetNumeralZeroPadding, &SetFlagVoid<kNum, &V::SetNumeralZeroPadding>},
    {kPartsView_IsNumeralZeroPadding, &GetBool<kNum, &V::GetNumeralZeroPadding>},
    // Rectangle detection
    {kPartsView_SetRectangleDetection, &SetRectangleDetection},
    {kPartsView_SetRectangleDetectionQuad, &SetRectangleDetectionQuad},
    {kPartsView_GetRectangleDetectionQuad, &GetRectangleDetectionQuad},
    {kPartsView_SetRectangleDetectionSurfaceArea, &SetArea<kRect, &V::SetRectangleDetectionArea>},
    {kPartsView_GetRectangleDetectionSurfaceArea, &GetArea<kRect, &V::GetRectangleDetectionArea>},
    // CG detection
    {kPartsView_SetCGDetection, &SetString<kCGDet, &V::SetCGDetectionCG>},
    {kPartsView_GetCGDetectionName, &GetString<kCGDet, &V::GetCGDetectionCGName>},
    {kPartsView_SetCGDetectionSurfaceArea, &SetArea<kCGDet, &V::SetCGDetectionArea>},
    {kPartsView_GetCGDetectionSurfaceArea, &GetArea<kCGDet, &V::GetCGDetectionArea>},
};

// The three ranges give 12 + 75 + 9 = 96 rows. Only the number is checked: a row entered twice in
// place of another would pass.
static_assert(std::size(kRows) == (649 - 638 + 1) + (724 - 650 + 1) + (733 - 725 + 1), "functions 638-733");

}  // namespace

// The span refers to the table itself, which lives as long as the program, so the caller may keep
// it.
std::span<const SBodyRow> PartsViewBodies() { return kRows; }

}  // namespace partsengine::script
