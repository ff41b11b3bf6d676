// The step functions of the construction worker: each turns one record into operations of the
// run's bridge and traces its own failure ("【構築手順】..."). Commands 0..9, 11..17 and 19..29
// draw without the shape rasteriser (constructionsteps.cpp); 10, 18 and 30..127 are the shapes
// (shapesteps.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cg/textsurface/textsurfaceproperty.h"
#include "partsengine/construction/constructionprocess.h"
#include "partsengine/sprites/bridge/spritesurface.h"

namespace partsengine {

// The step of the record's command; a command outside 0..127 does nothing and is true. False
// stops the rest of the list.
bool RunConstructionStep(CSpriteSurface& bridge, const CConstructionProcess& step);
// Commands 10, 18 and 30..127.
bool RunShapeStep(CSpriteSurface& target, const CConstructionProcess& step);
// The text a shape step traces when its operation fails (cp932); empty for other commands.
std::string ShapeStepFailureText(const CConstructionProcess& step);

// The characters of a cp932 text: a lead byte and the byte after it, or one byte.
std::vector<std::string> SplitTextCharacters(const std::string& text);
// Width and height of a run of count dash characters with the spacing between them.
common::CSize MeasureDashRun(int32_t count, const textsurface::CTextSurfaceProperty& property,
                             int32_t characterSpacing);

}  // namespace partsengine
