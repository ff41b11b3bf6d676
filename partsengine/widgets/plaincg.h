// The drawn default look of a widget state that has no CG and no flat: a shaded face in the
// widget's colour with a bevelled frame, and for some states an arrow or a check mark. The look
// only appends its steps to the state's construction sprite; the widget makes the surface before
// and writes its caption after.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/common/formatconstants.h"
#include "partsengine/gui/partsview.h"

namespace partsengine {

class CConstructionSprite;

// A state's look is the flat or the CG of its name when one exists, else the drawn look.
bool WidgetFlatExists(const std::string& name);
bool WidgetCGExists(const std::string& name);
// Tells the game's author, once per picture name, that a widget asked for a picture no archive
// holds and what it shows instead.
void TellMissingPicture(const std::string& picture, const std::string& what);

// The 25 routines: five faces, four arrows in four states, the check mark in four states.
enum class EPlainLook : int32_t {
    kNone,
    kNormal,
    kOnCursor,
    kDown,
    kDisabled,
    kCheckedOnCursor,
    kUpArrowNormal,
    kUpArrowOnCursor,
    kUpArrowDown,
    kUpArrowDisabled,
    kDownArrowNormal,
    kDownArrowOnCursor,
    kDownArrowDown,
    kDownArrowDisabled,
    kLeftArrowNormal,
    kLeftArrowOnCursor,
    kLeftArrowDown,
    kLeftArrowDisabled,
    kRightArrowNormal,
    kRightArrowOnCursor,
    kRightArrowDown,
    kRightArrowDisabled,
    kCheckMarkNormal,
    kCheckMarkOnCursor,
    kCheckMarkDown,
    kCheckMarkDisabled,
};

// Pictures larger than this get no look at all.
using formatconst::kPlainLookMaxSize;

// A size the drawn look can be made at.
inline bool FitsPlainLook(int32_t w, int32_t h) {
    return w > 0 && h > 0 && w <= kPlainLookMaxSize && h <= kPlainLookMaxSize;
}

class CGUIPlainCG final : public IAddConstructionPartsProcess {
public:
    CGUIPlainCG() = default;
    CGUIPlainCG(EPlainLook look, int32_t r, int32_t g, int32_t b) : m_r(r), m_g(g), m_b(b) { SetLook(look); }
    virtual ~CGUIPlainCG() = default;

    // Makes the state's sprite a construction sprite and appends the routine's steps (none for
    // no routine, a size <= 0 or above kPlainLookMaxSize); clears the changed flag.
    bool AddProcesses(CLLParts& part, int32_t width, int32_t height, int32_t state) override;
    bool IsChanged() const { return m_changed; }

    void SetLook(EPlainLook look) {
        m_look = look;
        m_changed = true;
    }
    EPlainLook GetLook() const { return m_look; }
    void SetColour(int32_t r, int32_t g, int32_t b) { m_r = r, m_g = g, m_b = b; }

    // The routine's steps straight onto a construction sprite (what AddProcesses appends).
    void AddSteps(CConstructionSprite& sprite, int32_t width, int32_t height) const;

private:
    bool m_changed = false;
    EPlainLook m_look = EPlainLook::kNone;
    int32_t m_r = 0, m_g = 0, m_b = 0;
};

}  // namespace partsengine
