// Pictures drawn from a small text recipe, for game folders built from source (the bundled demo):
// gradients and filled shapes, blended one over the other onto a transparent canvas.
#pragma once

#include <string>

#include "tools/cgpack/cgpack.h"

namespace cgpack {

// One command a line; '#' starts a comment; colours are R G B A from 0 to 255:
//   size W H                         the canvas (first; 1..maxSide each), fully transparent
//   gradient X Y W H C1 C2 [h]       a fill from C1 at the top (left with h) to C2
//   rect X Y W H C                   a fill
//   round X Y W H RADIUS C           a rectangle with rounded corners, edges smoothed
//   ellipse CX CY RX RY C            an ellipse, edges smoothed
//   frame X Y W H RADIUS THICK C     the outline of a rounded rectangle
// Shapes are clipped to the canvas. False, with a message naming the line, on a bad recipe.
bool DrawRecipe(const std::string& recipe, Image& out, std::string& error, int32_t maxSide = 4096);

}  // namespace cgpack
