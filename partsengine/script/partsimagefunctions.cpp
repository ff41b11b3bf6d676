// Functions 795-807: a part's hit test, the second scene, the ID pool, the parts save images in
// script arrays, and the screen bounds of a part's sprites.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/common/trace.h"
#include "graphengine/quabbit/sprite.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/sprites/llparts.h"
#include "partsengine/widgets/messagewindowview.h"
#include "vm/machine.h"

namespace partsengine::script {

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;
using Args = std::vector<CHLLArg>;

// A refused image's message goes to the machine's error box, where the player may go on.
void ShowRefusal(const std::string& text) {
    if (vormelvm::IVMMachine* machine = vormelvm::GetMachine()) {
        machine->ErrorAskContinue(text);
    } else {
        common::TraceOutputLine(text);
    }
}

// A part function like the others: the part is made on first use (a new part is hit nowhere).
void HitTestParts(CHLLValue& r, Args& a) {
    const auto part = GetOrCreatePart(a[0].ToInt());
    r.InitBool(part && part->HitTest(a[1].ToInt(), a[2].ToInt(), a[3].ToInt()));
}

void ResetSubScene(CHLLValue&, Args&) { Engine().ResetSecondScene(); }

// The fifth argument is read and has no effect. Colour values are clamped to 0..255, as every
// other text colour a script sets.
void SetSubSceneMessageWindowTextColor(CHLLValue&, Args& a) {
    const auto part = a[0].ToInt() < 1 ? nullptr : Engine().FindSubSceneComponent(a[0].ToInt());
    // A view of kind 10 is the message window's own; a part of another kind keeps its view.
    if (!part || part->GetSpriteType(1) != kViewKindMessageWindow) return;
    auto* window = static_cast<CGUIMessageWindowView*>(part->GetViewPointer());
    textsurface::CTextSurfaceProperty property = window->GetModel().GetTextSurfaceProperty();
    property.colour.Set(a[1].ToInt(), a[2].ToInt(), a[3].ToInt(), 255);
    window->GetModel().SetTextSurfaceProperty(property);
}

void SetSubScenePartsShow(CHLLValue&, Args& a) {
    const auto part = a[0].ToInt() < 1 ? nullptr : Engine().FindSubSceneComponent(a[0].ToInt());
    if (part) part->GetModel().show = a[1].ToBool();
}

void CreateId(CHLLValue& r, Args&) { r.InitInt(Engine().AllocateScriptPartNumber()); }

void ReleaseId(CHLLValue&, Args& a) { Engine().ReleaseScriptPartNumber(a[0].ToInt()); }

void SavePartsImage(CHLLValue& r, Args& a) {
    r.InitBool(partsengine::SavePartsImage(Engine(), a[0].GetArray(), a[1].ToBool()));
}

void SaveSelectedPartsImage(CHLLValue& r, Args& a) {
    r.InitBool(partsengine::SaveSelectedPartsImage(Engine(), a[0].GetArray()));
}

void LoadPartsImage(CHLLValue& r, Args& a) {
    r.InitBool(partsengine::LoadPartsImage(Engine(), a[0].GetArray(), ShowRefusal));
}

void LoadSelectedPartsImage(CHLLValue& r, Args& a) {
    r.InitBool(partsengine::LoadSelectedPartsImage(Engine(), a[0].GetArray(), ShowRefusal));
}

void SavePartsTreeImage(CHLLValue& r, Args& a) {
    const int32_t part = a[0].ToInt();
    r.InitBool(part >= 1 && partsengine::SavePartsTreeImage(Engine(), part, a[1].GetArray()));
}

void LoadPartsTreeImage(CHLLValue& r, Args& a) {
    const int32_t part = a[0].ToInt();
    r.InitBool(part >= 1 && partsengine::LoadPartsTreeImage(Engine(), part, a[1].GetArray(), ShowRefusal));
}

// The engine sprites a part draws for the state: a parts view's state sprite; empty otherwise.
std::vector<std::shared_ptr<quabbit::CSprite>> StateEngineSprites(CGUIComponent& part, int32_t state) {
    std::vector<std::shared_ptr<quabbit::CSprite>> sprites;
    if (CGUIPartsView* view = part.GetPartsViewIfAny())
        if (const auto llparts = view->GetLLParts(); llparts.IsValid())
            if (const auto sprite = llparts->GetStateSprite(state); sprite.IsValid())
                sprite->CollectEngineSprites(sprites);
    return sprites;
}

// Top, bottom, left and right of the screen corners of what the part draws for the state; zeros
// for a part that does not exist (it is never made here). A widget view's bounds are its quad.
void GetPartsSpriteBounds(CHLLValue&, Args& a) {
    for (size_t i = 1; i <= 4; ++i) WriteInt(a[i], 0);
    const auto part = FindPart(a[0].ToInt());
    if (!part) return;
    const int32_t state = a[5].ToInt();
    std::vector<float> xs, ys;
    if (part->GetPartsViewIfAny()) {
        for (const auto& sprite : StateEngineSprites(*part, state)) {
            if (!sprite) continue;
            for (const quabbit::SCorner& c : sprite->m_viewCorners) {
                xs.push_back(c.x);
                ys.push_back(c.y);
            }
        }
    } else {
        float quad[8];
        part->GetScreenQuad(quad, state);
        for (int i = 0; i < 4; ++i) {
            xs.push_back(quad[2 * i]);
            ys.push_back(quad[2 * i + 1]);
        }
    }
    if (xs.empty()) return;
    // Corners come through a perspective projection: a corner meant to sit on pixel 100 can come
    // out as 99.99998, which plain truncation would turn into 99.
    const auto truncated = [](float v) {
        const float nearest = std::nearbyint(v);
        return static_cast<int32_t>(std::fabs(v - nearest) < 1.0f / 256 ? nearest : std::trunc(v));
    };
    WriteInt(a[1], truncated(*std::min_element(ys.begin(), ys.end())));
    WriteInt(a[2], truncated(*std::max_element(ys.begin(), ys.end())));
    WriteInt(a[3], truncated(*std::min_element(xs.begin(), xs.end())));
    WriteInt(a[4], truncated(*std::max_element(xs.begin(), xs.end())));
}

const SBodyRow kRows[] = {
    {kHitTestParts, &HitTestParts},
    {kResetSubScene, &ResetSubScene},
    {kSetSubSceneMessageWindowTextColor, &SetSubSceneMessageWindowTextColor},
    {kSetSubScenePartsShow, &SetSubScenePartsShow},
    {kCreateId, &CreateId},
    {kReleaseId, &ReleaseId},
    {kSavePartsImage, &SavePartsImage},
    {kSaveSelectedPartsImage, &SaveSelectedPartsImage},
    {kLoadPartsImage, &LoadPartsImage},
    {kLoadSelectedPartsImage, &LoadSelectedPartsImage},
    {kSavePartsTreeImage, &SavePartsTreeImage},
    {kLoadPartsTreeImage, &LoadPartsTreeImage},
    {kGetPartsSpriteBounds, &GetPartsSpriteBounds},
};

}  // namespace

std::span<const SBodyRow> PartsImageBodies() { return kRows; }

}  // namespace partsengine::script
