// What a part keeps from one frame to the next so that an unchanged part costs little.
//
// What it saves: most parts change nothing between frames. A part whose parent state and own
// properties are those of last frame takes last frame's draw state instead of composing it again
// (the placement products, the colour and clip arithmetic, a copy of the 272-byte state); a part
// whose matrix did not move keeps its place in the draw order without projecting its origin.
//
// How it compares: numbers by their bits (NaNs and signed zeros told apart: a miss, never a wrong
// hit), shared objects by address, each memo holding the objects it compared so that an address
// cannot come back as another object. A draw state is named by its stamp (NextDrawStateStamp):
// whoever keeps a state gives it a fresh stamp at every change, so equal stamps mean equal states
// and a parent's state need not be compared field by field; stamp 0 means "unknown, compare".
//
// When it is invalid, and composed anew instead:
// - a part with links (scroll, alpha clip, on-cursor show, check box) or coordinates as rate: what
//   those read changes without the part's own properties changing;
// - a parent state without a projection of its own, or with an alpha clip: the default projection
//   changes in place, and the clip's sprite is asked each frame;
// - a draw state written from outside (CGUIComponent::GetDrawState sets its stamp to 0);
// - a field added to the draw state or the draw properties that the keys below do not cover: the
//   static_asserts on their sizes stop the build until it is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "partsengine/gui/guimodel.h"
#include "partsengine/sprites/drawstate.h"

namespace partsengine {

// A stamp no draw state had before. Whoever keeps a state gives it a fresh stamp at every change
// (equal stamps then mean equal states); main thread only.
uint64_t NextDrawStateStamp();

// Every field of two draw states equal bit for bit (floats by their bits, shared objects by
// address).
bool SameDrawState(const CDrawState& a, const CDrawState& b);
// to = from, sparing the holders' count updates where they are the same already.
void AssignDrawState(CDrawState& to, const CDrawState& from);

// What a part's draw state is composed from besides the parent state, for a part without links
// and without coordinates as rate; floats by their bits.
using SDrawInputs = std::array<uint32_t, 27>;
// The part's offsets that join its position.
struct SPartOffsets {
    float layoutX, layoutY, scriptX, scriptY;
};
// False, leaving the inputs unset, for a part that must be composed every frame.
bool GetPlainDrawInputs(const CGUIModel& m, const SPartOffsets& offsets, bool clipInheritance, SDrawInputs& inputs);

// The properties a draw state is composed from with the parent's, by their bits.
using SComposeKey = std::array<uint32_t, 22>;
SComposeKey MakeComposeKey(float x, float y, float scaleX, const SPartsDrawProperties& p, bool clipInheritance);

// The draw state last composed and what it came from. The parent's state is kept whole, so its
// projection cannot come back at the same address as another one.
class CComposeMemo {
public:
    // Whether a result composed under this parent may be kept (see the top of the file).
    static bool CanKeep(const CDrawState& parent, const SPartsDrawProperties& p) {
        return parent.projection && parent.alphaClipSource.expired() && !parent.alphaClipSprite && !p.alphaClipSource;
    }
    // The quick check, before any property is built: the parent's stamp and the plain inputs are
    // the ones kept.
    bool HoldsInputs(uint64_t parentStamp, const SDrawInputs& inputs) const {
        return parentStamp != 0 && m_valid && m_inputsValid && m_parentStamp == parentStamp &&
               SameBits(m_inputs, inputs);
    }
    // The full check: the same key, and the same parent by stamp or else field by field.
    bool Holds(const SComposeKey& key, const CDrawState& parent, uint64_t parentStamp) const {
        return m_valid && SameBits(m_key, key) &&
               ((parentStamp != 0 && parentStamp == m_parentStamp) || SameDrawState(m_parent, parent));
    }
    // The result into the part's state and stamp, unless the state holds it already.
    void CopyResultTo(CDrawState& state, uint64_t& stamp) const {
        if (stamp == m_resultStamp) return;
        AssignDrawState(state, m_result);
        stamp = m_resultStamp;
    }
    // Remembers the parent's stamp and the plain inputs (null: none) for the next quick check.
    void KeepInputs(uint64_t parentStamp, const SDrawInputs* inputs) {
        m_parentStamp = parentStamp;
        m_inputsValid = inputs != nullptr;
        if (inputs) m_inputs = *inputs;
    }
    void Keep(const CDrawState& parent, const SComposeKey& key, const CDrawState& result, uint64_t resultStamp) {
        m_parent = parent;
        m_key = key;
        m_result = result;
        m_resultStamp = resultStamp;
        m_valid = true;
    }
    void Forget() {
        if (m_valid) *this = CComposeMemo{};
    }

private:
    CDrawState m_parent;
    SComposeKey m_key{};
    CDrawState m_result;
    uint64_t m_parentStamp = 0;
    uint64_t m_resultStamp = 0;
    SDrawInputs m_inputs{};
    bool m_inputsValid = false;
    bool m_valid = false;
};

// The screen place a sort entry was last projected from: the matrix bits, the window scale and the
// projection (held; draw states never change a projection they share). A draw state with the
// stamp kept here has that matrix and projection.
class CSortMemo {
public:
    // The kept place when the state is the one it was projected from, by its stamp or else by its
    // matrix and projection (the stamp then kept too).
    bool Find(const CDrawState& state, uint64_t stamp, float windowScale, int32_t& x, int32_t& y);
    // Parts under the default projection are always projected: it can be replaced in place.
    void Keep(const CDrawState& state, uint64_t stamp, float windowScale, int32_t x, int32_t y);

private:
    using SKey = std::array<uint32_t, 17>;
    static SKey MakeKey(const CDrawState& state, float windowScale);

    SKey m_key{};
    uint64_t m_stamp = 0;
    std::shared_ptr<CProjection> m_projection;
    int32_t m_x = 0, m_y = 0;
    bool m_valid = false;
};

}  // namespace partsengine
