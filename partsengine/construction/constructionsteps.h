// The step functions of the construction worker: each turns one record into operations of the
// run's bridge and traces its own failure ("【構築手順】..."). Commands 0..9, 11..17 and 19..29
// draw without the shape rasteriser (constructionsteps.cpp); 10, 18 and 30..127 are the shapes
// (shapesteps.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/sprites/bridge/spritesurface.h"

namespace partsengine {

// The blended shape steps' scratch surface, kept by one list's run: each step clears what it drew
// (its dirty box) instead of the next step making and zeroing a whole new surface.
class CShapeScratch {
public:
    // The scratch at the target's size, all zero, with an empty dirty box; null when none is made.
    CSpriteSurface* Take(int32_t w, int32_t h);
    // Zeroes the box drawn; dropped instead when the box cannot be trusted to hold every write.
    void GiveBack(bool clean);

private:
    std::unique_ptr<CSpriteSurface> m_surface;
    int32_t m_width = 0, m_height = 0;
};

// The step of the record's command; a command outside 0..127 does nothing and is true. False
// stops the rest of the list. Without a scratch, a blended shape makes its own.
bool RunConstructionStep(CSpriteSurface& bridge, const CConstructionProcess& step, CShapeScratch* scratch = nullptr);
// Commands 10, 18 and 30..127.
bool RunShapeStep(CSpriteSurface& target, const CConstructionProcess& step, CShapeScratch* scratch = nullptr);
// The text a shape step traces when its operation fails (cp932); empty for other commands.
std::string ShapeStepFailureText(const CConstructionProcess& step);

// The characters of a cp932 text: a lead byte and the byte after it, or one byte.
std::vector<std::string> SplitTextCharacters(const std::string& text);
// Width and height of a run of count dash characters with the spacing between them.
common::CSize MeasureDashRun(int32_t count, const textsurface::CTextSurfaceProperty& property,
                             int32_t characterSpacing);

}  // namespace partsengine
