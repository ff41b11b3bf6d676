// Loads make thousands of sprite surfaces in a row, each taking the surface factory and the graph
// under their process-wide locks. While a scope lives, surfaces made on its thread take the two
// the scope took once instead: nothing replaces them in the middle of a load.
#pragma once

namespace partsengine {

// Nests: the outermost scope takes and lets go.
class CHeldSurfaceServices {
public:
    CHeldSurfaceServices();
    ~CHeldSurfaceServices();
    CHeldSurfaceServices(const CHeldSurfaceServices&) = delete;
    CHeldSurfaceServices& operator=(const CHeldSurfaceServices&) = delete;
};

}  // namespace partsengine
