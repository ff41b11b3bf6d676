#include "plovengine/model/heightmap.h"

#include <string>

#include "foundation/common/trace.h"

namespace plovengine {

void CHeightMap::Build(const std::vector<ModelTriangle>& triangles) {
    if (triangles.empty()) return;
    common::TraceOutputLine("CHeightMap::Build: the model height grid (not built yet); " +
                            std::to_string(triangles.size()) + " triangles not kept");
}

}  // namespace plovengine
