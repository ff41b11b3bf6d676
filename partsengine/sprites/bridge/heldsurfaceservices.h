// Loads make thousands of sprite surfaces in a row, each taking the surface factory and the graph
// under their process-wide locks. While a scope lives, surfaces made on its thread take the two
// the scope took once instead: nothing replaces them in the middle of a load. The CG questions
// asked for every part (does the CG exist, its information) are put to the CG manager once per
// name while a scope lives: nothing changes the CG sources in the middle of a load either.
#pragma once

#include <string>

namespace partsengine {

// Nests: the outermost scope takes and lets go.
class CHeldSurfaceServices {
public:
    CHeldSurfaceServices();
    ~CHeldSurfaceServices();
    CHeldSurfaceServices(const CHeldSurfaceServices&) = delete;
    CHeldSurfaceServices& operator=(const CHeldSurfaceServices&) = delete;
};

// Whether the CG manager finds the CG (false without a manager).
bool CGExistsForSurface(const std::string& name);

}  // namespace partsengine
