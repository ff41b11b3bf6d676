// What the GUI engine hands to every scene, registry, component and view it makes: the flat
// animation engine with its context word, and the construction worker. Each low-level part gets
// them for the sprites it makes. Any entry may be null (no flat animations, constructions built
// on the calling thread only).
#pragma once

namespace partsengine {

class CConstructionWorker;

struct SPartsServices {
    void* flatContext = nullptr;
    void* flatEngine = nullptr;
    CConstructionWorker* constructionWorker = nullptr;
};

}  // namespace partsengine
