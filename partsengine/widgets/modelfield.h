// Setting a widget model's field from a script: the model notes a change (and so a rebuild of its
// look or layout) only when the value really differs.
#pragma once

#include "cg/textsurface/textsurfaceproperty.h"

namespace partsengine {

template <typename T>
void Assign(T& field, const T& value, bool& changed) {
    if (field == value) return;
    field = value;
    changed = true;
}

// Every field of two glyph styles, alphas included, compared as stored (a NaN weight differs from
// itself, so it always counts as a change).
inline bool SameTextStyle(const textsurface::CTextSurfaceProperty& p, const textsurface::CTextSurfaceProperty& q) {
    return p.fontType == q.fontType && p.size == q.size && p.colour.r == q.colour.r && p.colour.g == q.colour.g &&
           p.colour.b == q.colour.b && p.colour.a == q.colour.a && p.weight == q.weight && p.edge == q.edge &&
           p.edgeColour.r == q.edgeColour.r && p.edgeColour.g == q.edgeColour.g && p.edgeColour.b == q.edgeColour.b &&
           p.edgeColour.a == q.edgeColour.a;
}

}  // namespace partsengine
